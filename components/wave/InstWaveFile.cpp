// The looping wave player: its load, saved tables and code text.
#include "components/wave/InstWaveFile.h"

#include "audio/Synth.h"
#include "core/InstInput.h"
#include "core/RecordChecks.h"
#include "platform/file/Archive.h"
#include "platform/mem/LowMemory.h"
#include "platform/wave/WaveFile.h"

#include <algorithm>
#include <vector>

// Plays two in-memory sample tables in a loop through generated assembler text. The constructor
// builds that text once, with the addresses of the counter and of both tables written in as
// numbers, so a later load only changes table contents and the code stays as it is. A trigger on
// input 0 fills the tables from a wave file. Saving and loading pass the same frames through the
// archive, so the sound returns without the file.
CInstWaveFile::CInstWaveFile(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = BuildText();
    RebuildCode();
}

CInstWaveFile::~CInstWaveFile() = default;

CString CInstWaveFile::BuildText() const
{
    const int counter = static_cast<int32_t>(LowAddress32(&m_counter));
    CString text;
    // The mask wraps the index to 0..65535 and the shift makes it a byte offset: counter 65537
    // gives index 1, offset 4.
    text.AppendFormat("mov eax,%d;\r\nmov eax,[eax];\r\nand eax,65535;\r\nshl eax,2;\r\n", counter);
    text.AppendFormat("push eax;\r\nadd eax,%d;\r\nfld [eax];\r\nfstp out%d[0];\r\npop eax;\r\n",
                      static_cast<int32_t>(LowAddress32(m_left)), 0);
    text.AppendFormat("push eax;\r\nadd eax,%d;\r\nfld [eax];\r\nfstp out%d[0];\r\npop eax;\r\n",
                      static_cast<int32_t>(LowAddress32(m_right)), 1);
    // Advances only after both reads, so left and right come from the same frame.
    text.AppendFormat("mov eax,%d;\r\ninc [eax];\r\n", counter);
    return text;
}

void CInstWaveFile::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex == 0)
        Load();
}

void CInstWaveFile::Load()
{
    // The path is used as given, without the document folder.
    const CString path = GetInputAt(0)->R2L_GetString(NewTriggerId());
    m_pWave = std::make_unique<CWaveFile>();
    // On failure the previous path, tables and frame count stay in place.
    if (m_pWave->Open(path) != kWaveOk)
        return;
    m_path = path;
    m_sampleRate = static_cast<int32_t>(m_pWave->GetFormat()->samplesPerSec);
    m_channels = m_pWave->GetFormat()->channels;
    m_dataSize = m_pWave->GetSize();
    // Four bytes make a frame, so 10 bytes give 2 frames and the rest is dropped.
    const int frames = static_cast<int>(std::min<uint32_t>(m_dataSize / 4, kFrames));
    std::vector<uint8_t> raw(static_cast<size_t>(frames) * 4);
    uint32_t read = 0;
    if (m_pWave->Rewind() != kWaveOk || m_pWave->Read(raw.data(), static_cast<uint32_t>(raw.size()), &read) != kWaveOk)
        read = 0;
    // A short read shortens the wave; a failed one gives 0 frames and silent tables.
    m_frames = static_cast<int32_t>(read / 4);
    std::fill(std::begin(m_left), std::end(m_left), 0.0f);
    std::fill(std::begin(m_right), std::end(m_right), 0.0f);
    // Read as 16-bit stereo whatever the format says.
    for (int j = 0; j < m_frames; j++)
    {
        const uint8_t* p = raw.data() + 4 * j;
        m_left[j] = static_cast<float>(static_cast<int16_t>(p[0] | p[1] << 8) / 32767.0);
        m_right[j] = static_cast<float>(static_cast<int16_t>(p[2] | p[3] << 8) / 32767.0);
    }
}

void CInstWaveFile::SaveData(CArchive& ar)
{
    ar << m_frames;
    for (int j = 0; j < m_frames; j++)
        ar << m_left[j] << m_right[j];
}

void CInstWaveFile::LoadData(CArchive& ar, int /*version*/)
{
    int32_t frames = 0;
    ar >> frames;
    // An empty record leaves the tables untouched.
    if (frames <= 0)
        return;
    // The tables hold kFrames frames: a larger count is a damaged file.
    CheckCountWithin(ar, frames, kFrames, 8, "looping wave frame count", GetParent());
    std::fill(std::begin(m_left), std::end(m_left), 0.0f);
    std::fill(std::begin(m_right), std::end(m_right), 0.0f);
    for (int j = 0; j < frames; j++)
        ar >> m_left[j] >> m_right[j];
    m_frames = frames;
}
