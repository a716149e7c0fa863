// Wavetable File: the "vawt" reader, loading and saving.
#include "components/wave/InstWavetableFile.h"

#include "catalogue/ConnType.h"
#include "components/wave/InstWaveFileMem.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/RecordChecks.h"
#include "platform/file/Archive.h"
#include "platform/file/File.h"
#include "platform/ui/MessageService.h"
#include "platform/wave/LittleEndian.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The index of the first NaN or infinite value, or -1.
long long FirstNonFinite(const std::vector<float>& values)
{
    const auto it = std::find_if(values.begin(), values.end(), [](float v) { return !std::isfinite(v); });
    return it == values.end() ? -1 : static_cast<long long>(it - values.begin());
}

// Reads a 12-byte header, "vawt", a 32-bit wave size and a 16-bit wave count, then the samples as
// floats. The last two header bytes are not used. The results are written only after every check
// has passed; pRefusal is set only for a non-finite value.
bool ReadVawtBody(CFile& in, int32_t* pWaveSize, int32_t* pWaveCount, std::vector<float>* pSamples,
                  CString* pRefusal)
{
    uint8_t head[12];
    if (in.Read(head, sizeof head) != sizeof head || std::memcmp(head, "vawt", 4) != 0)
        return false;
    const int32_t size = static_cast<int32_t>(LoadLe32(head + 4));
    int16_t count;
    std::memcpy(&count, head + 8, 2);
    if (size <= 0 || count <= 0)
        return false;
    // Multiplied in 64 bits, so a large size and count cannot overflow before the limit check. A
    // file of 64 waves of 2048 samples gives 131072 samples, 524288 bytes.
    const long long total = static_cast<long long>(size) * count;
    if (total > static_cast<long long>(kMaxMemDataBytes / 4))
        return false;
    // The counts must be backed by the bytes the file holds before any
    // memory is taken: a damaged header would otherwise ask for gigabytes.
    if (in.GetLength() - in.GetPosition() < static_cast<uint64_t>(total) * 4)
        return false;
    std::vector<float> samples(static_cast<size_t>(total));
    if (in.Read(samples.data(), samples.size() * 4) != samples.size() * 4)
        return false;
    // A table holding NaN or infinity would play it: the old table stays.
    const long long bad = FirstNonFinite(samples);
    // The position counts from 0 across all waves: with a wave size of 2048, value 2050 is the
    // third sample of the second wave.
    if (bad >= 0)
    {
        pRefusal->Format("The wavetable file \"%s\" is not loaded: its value %lld is not a finite number.",
                         in.GetFilePath().GetString(), bad);
        return false;
    }
    *pWaveSize = size;
    *pWaveCount = count;
    pSamples->swap(samples);
    return true;
}
}

// Answers true only when the whole table was read. pRefusal may be null; otherwise it is always
// overwritten, and stays empty for a missing file, a bad header or a failed read, so the caller
// can tell a quiet failure from one to show.
bool ReadVawtFile(const std::string& path, int32_t* pWaveSize, int32_t* pWaveCount, std::vector<float>* pSamples,
                  CString* pRefusal)
{
    CString refusal;
    CFile in;
    CFileException error(CFileException::none, 0, std::string());
    bool read = false;
    if (!in.OpenForReading(path.c_str(), &error))
    {
        // A missing file is passed over quietly, as it always was.
        if (error.m_cause != CFileException::fileNotFound && error.m_cause != CFileException::badPath)
            refusal.Format("The wavetable file is not loaded: %s.", error.GetErrorMessage());
    }
    else
    {
        try
        {
            read = ReadVawtBody(in, pWaveSize, pWaveCount, pSamples, &refusal);
        }
        catch (const CException&)
        {
            read = false;       // the disk failed under the read
        }
    }
    if (pRefusal)
        *pRefusal = refusal;
    return read;
}

void CInstWavetableFileMem::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // A new path on input 0 alone loads nothing; the file is read on a trigger at input 1.
    if (inIndex == 1)
        Load(triggerId);
}

int CInstWavetableFileMem::R2L_GetInt(uint32_t, int outIndex)
{
    switch (outIndex)
    {
    case 1: return m_waveSize;
    case 2: return m_waveCount;
    default: return 0;
    }
}

void CInstWavetableFileMem::Load(uint32_t triggerId)
{
    const CString path = GetInputAt(0)->R2L_GetString(NewTriggerId());
    int32_t size = 0, count = 0;
    std::vector<float> samples;
    // A refused file changes nothing and sends nothing.
    CString refusal;
    if (!ReadVawtFile(path.GetString(), &size, &count, &samples, &refusal))
    {
        if (!refusal.IsEmpty())
            ShowMessage(refusal);
        return;
    }
    // The new counts are set before Publish because the triggers it sends may make receivers pull
    // them from outputs 1 and 2 at once. The old ones are kept for the case that sample memory
    // runs out.
    const int32_t oldSize = m_waveSize, oldCount = m_waveCount;
    m_waveSize = size;
    m_waveCount = count;
    const bool published = Publish(samples, [&] {
        for (short i = 0; i < 3; i++)
            GetOutputAt(i)->L2R_TriggerId(triggerId);
    });
    if (!published)
    {
        // Publish fails before it announces anything, so the old counts come back with the old
        // block still in place.
        m_waveSize = oldSize;
        m_waveCount = oldCount;
        return;
    }
    // Reached only after a successful load, so a refused file leaves the earlier path.
    m_path = path;
}

// Copies the samples into sample memory and swaps the block in; false means no memory, with the
// old block and output type untouched. The type is set before Replace so that it is already right
// when announce runs.
bool CInstWavetableFileMem::Publish(const std::vector<float>& samples, const std::function<void()>& announce)
{
    void* pData = CopyToMemData(samples);
    if (!pData)
        return false;
    GetOutputAt(0)->SetType(ConnMemMono);
    m_mem.Replace(pData, static_cast<int32_t>(samples.size() * 4), 0, announce);
    return true;
}

// Writes the wave size, the total sample count and the samples. A single 0 stands for no table,
// and LoadData stops after reading it. The wave count is not stored.
void CInstWavetableFileMem::SaveData(CArchive& ar)
{
    const MemBuffer* pMem = m_mem.Get();
    if (!pMem || m_waveSize == 0)
    {
        ar << int32_t(0);
        return;
    }
    const int32_t total = pMem->size / 4;
    ar << m_waveSize << total;
    ar.Write(pMem->data, size_t(total) * 4);
}

void CInstWavetableFileMem::LoadData(CArchive& ar, int /*version*/)
{
    int32_t size = 0, total = 0;
    ar >> size;
    if (size == 0)
        return;
    ar >> total;
    if (size < 0)
        ThrowRecordError("wavetable of wave size %d", size);
    // The count comes from the record, so it is checked before the vector is sized from it.
    CheckCountWithin(ar, total, static_cast<long long>(kMaxMemDataBytes / 4), 4, "wavetable sample count",
                     GetParent());
    std::vector<float> samples(static_cast<size_t>(total));
    if (total > 0)
        ar.Read(samples.data(), samples.size() * 4);
    // The empty function means that loading a record sends no triggers. A total of 0 publishes no
    // block but still sets the wave size.
    if (total > 0 && !Publish(samples, {}))
        ThrowRecordError("wavetable of %d samples does not fit in sample memory", total);
    m_waveSize = size;
    // Rebuilds the count that SaveData left out: 131072 samples at a wave size of 2048 give 64
    // waves. The size is above 0 here, so the division is defined.
    m_waveCount = total / size;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstWavetableFileMem", &CreateInst<CInstWavetableFileMem> },     // 445
};
}

void RegisterWavetableFileKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
