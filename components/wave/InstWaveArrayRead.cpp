// The wave array readers: their code texts and the following of the array
// on input 0.
#include "components/wave/InstWaveArrayRead.h"

#include "audio/Synth.h"
#include "components/wave/InstWaveRead.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/mem/LowMemory.h"

#include <cmath>
#include <cstring>

namespace
{
int Operand(const void* p)
{
    return static_cast<int32_t>(LowAddress32(p));
}

uint32_t FloatBits(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

// Declarations, register saves and the null check of the data table.
CString ArrayHead(const char* declarations, const uint32_t* pBaseTable)
{
    CString text = declarations;
    text += "push eax;\r\npush ebx;\r\n";
    text.AppendFormat("mov eax,%d;\r\nmov eax,[eax];\r\ncmp eax,0;\r\njz end;", Operand(pBaseTable));
    return text;
}

// Wave index lanes clamped to 0..n-1 (bound lanes at EAX) and rounded.
CString WaveIndexClamp(const uint32_t* pWaveBound)
{
    CString text;
    text.AppendFormat("mov eax,%d;\r\n", Operand(pWaveBound));
    text += "movaps xmm0,in1;\r\nminps xmm0,[eax];\r\nmaxps xmm0,zero;\r\nmovaps waveindex,xmm0;\r\n";
    return text;
}

CString RoundWaveIndex()
{
    CString text;
    for (int lane = 0; lane < 4; lane++)
        text.AppendFormat("fld waveindex[%d];\r\nfistp waveindex[%d];\r\n", lane, lane);
    return text;
}

// Each lane's data address and bound from the tables. The words move
// through integer registers: an address whose bits form a signalling NaN
// would be changed by a pass through the x87 stack.
CString TableLookUp(const uint32_t* pBaseTable, const uint32_t* pMaxTable)
{
    CString text;
    for (int lane = 0; lane < 4; lane++)
    {
        text.AppendFormat("mov eax,waveindex[%d];\r\nshl eax,2;\r\nmov ebx,eax;\r\n", lane);
        text.AppendFormat("mov eax,%d;\r\nmov eax,[eax];\r\nadd eax,ebx;\r\nmov eax,[eax];\r\nmov base[%d],eax;\r\n",
                          Operand(pBaseTable), lane);
        text.AppendFormat("mov eax,%d;\r\nmov eax,[eax];\r\nadd eax,ebx;\r\nmov eax,[eax];\r\nmov max[%d],eax;\r\n",
                          Operand(pMaxTable), lane);
    }
    return text;
}

// Sample index lanes clamped to 0..each wave's bound and rounded.
CString SampleIndexClamp()
{
    CString text = "movaps xmm0,in2;\r\nminps xmm0,max;\r\nmaxps xmm0,zero;\r\nmovaps protected,xmm0;\r\n";
    for (int lane = 0; lane < 4; lane++)
        text.AppendFormat("fld protected[%d];\r\nfistp offset[%d];\r\n", lane, lane);
    return text;
}

// EAX = the lane's sample address (stride 1 << shift); an empty slot skips
// to "skip<lane>:".
CString LaneSampleAddress(int lane, int shift)
{
    CString text;
    text.AppendFormat("mov eax,base[%d];\r\ncmp eax,0;\r\njz skip%d;", lane, lane);
    text.AppendFormat("mov ebx,eax;\r\nmov eax,offset[%d];\r\nshl eax,%d;\r\nadd eax,ebx;\r\n", lane, shift);
    return text;
}

const char* const kDeclarations = "float waveindex=0;\r\nfloat base=0;\r\nfloat offset=0;\r\nfloat max=0;\r\n"
                                  "float protected=0;\r\nfloat zero=0;\r\n";
const char* const kTail = "end:pop ebx;\r\npop eax;\r\n";
}

// ---- CInstWaveArrayReaderBase ----

CInstWaveArrayReaderBase::CInstWaveArrayReaderBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x,
                                                   int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_waveBound = static_cast<uint32_t*>(LowCalloc(4, sizeof(uint32_t), 16));
}

CInstWaveArrayReaderBase::~CInstWaveArrayReaderBase()
{
    LeaveWaves();
    LowFree(m_pBase);
    LowFree(m_pMax);
    LowFree(m_waveBound);
}

float CInstWaveArrayReaderBase::GetMaxEntry(size_t i) const
{
    float value = 0.0f;
    if (i < m_tableSize)
        std::memcpy(&value, &m_pMax[i], 4);
    return value;
}

void CInstWaveArrayReaderBase::OnInputLinkChanged(int inIndex)
{
    if (inIndex == 0)
        UpdateFromArray();
}

void CInstWaveArrayReaderBase::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex == 0)
        UpdateFromArray();
}

void CInstWaveArrayReaderBase::Disable()
{
    CInstDynBase2::Disable();
    CGlobalAudioLock lock;
    for (size_t i = 0; i < m_waves.size(); i++)
    {
        if (!m_waves[i])
            continue;
        m_waves[i]->RemoveUser(this);
        if (i < m_tableSize)
            m_pBase[i] = m_pMax[i] = 0;
    }
    m_waves.clear();
    m_hasArray = false;
}

void CInstWaveArrayReaderBase::Enable()
{
    CInstDynBase2::Enable();
    UpdateFromArray();
}

void CInstWaveArrayReaderBase::LeaveWaves()
{
    for (MemBuffer* pWave : m_waves)
    {
        if (pWave)
            pWave->RemoveUser(this);
    }
    m_waves.clear();
}

void CInstWaveArrayReaderBase::UpdateFromArray()
{
    MemBufferArray* pArray = GetInputAt(0)->R2L_GetMemArray(NewTriggerId());
    LeaveWaves();
    m_hasArray = pArray != nullptr;
    if (pArray)
        m_waves.assign(pArray->begin(), pArray->end());
    CGlobalAudioLock lock;
    if (m_waves.empty())
    {
        SetTables(nullptr, nullptr, 0, 0.0f);
        return;
    }
    int lastChannels = 0;
    for (const MemBuffer* pWave : m_waves)
    {
        if (pWave)
            lastChannels = pWave->channels;
    }
    // The stride follows the variant, so the variant comes before the bounds.
    if (lastChannels > 0 && FollowChannels(lastChannels))
    {
        ++m_variantSwitches;
        m_codeText = BuildText();
        RebuildCode();
        RecompileAndRelinkOutputs(this);
    }
    const size_t n = m_waves.size();
    auto* pBase = static_cast<uint32_t*>(LowCalloc(n, sizeof(uint32_t), 16));
    auto* pMax = static_cast<uint32_t*>(LowCalloc(n, sizeof(uint32_t), 16));
    for (size_t i = 0; i < n; i++)
    {
        MemBuffer* pWave = m_waves[i];
        if (!pWave)
            continue;
        pWave->AddUser(this);
        const int32_t bound = Bound(*pWave);
        // A record smaller than one step is read as an empty slot.
        if (bound < 0 || !pWave->data)
            continue;
        pBase[i] = LowAddress32(pWave->data);
        pMax[i] = FloatBits(static_cast<float>(bound));
    }
    SetTables(pBase, pMax, n, static_cast<float>(n - 1));
}

void CInstWaveArrayReaderBase::SetTables(uint32_t* pBase, uint32_t* pMax, size_t count, float waveBound)
{
    CGlobalAudioLock lock;
    uint32_t* pOldBase = m_pBase;
    uint32_t* pOldMax = m_pMax;
    m_pBase = pBase;
    m_pMax = pMax;
    m_tableSize = count;
    m_baseTable = pBase ? LowAddress32(pBase) : 0;
    m_maxTable = pMax ? LowAddress32(pMax) : 0;
    for (int lane = 0; lane < 4; lane++)
        m_waveBound[lane] = FloatBits(waveBound);
    LowFree(pOldBase);
    LowFree(pOldMax);
}

void CInstWaveArrayReaderBase::DropMem(MemBuffer* pBlock)
{
    if (!m_hasArray)
        return;
    // One entry per call: a record twice in the array is registered twice.
    for (size_t i = 0; i < m_waves.size(); i++)
    {
        if (m_waves[i] != pBlock)
            continue;
        CGlobalAudioLock lock;
        if (i < m_tableSize)
            m_pBase[i] = m_pMax[i] = 0;
        m_waves[i] = nullptr;
        return;
    }
}

// ---- CInstMemArrayToStream2 ----

CInstMemArrayToStream2::CInstMemArrayToStream2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstWaveArrayReaderBase(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = BuildText();
    RebuildCode();
}

int32_t CInstMemArrayToStream2::Bound(const MemBuffer& wave) const
{
    // From the variant's frame, not the wave's own channels: every load of
    // the code stays inside its wave.
    return (wave.size >> (m_channels == 2 ? 3 : 2)) - 1;
}

bool CInstMemArrayToStream2::FollowChannels(int channels)
{
    if (channels == m_channels)
        return false;
    m_channels = channels;
    return true;
}

CString CInstMemArrayToStream2::BuildText() const
{
    CString declarations = kDeclarations;
    declarations += "float malc=0;\r\n";
    CString text = ArrayHead(declarations.GetString(), &m_baseTable);
    text += WaveIndexClamp(m_waveBound);
    // Lanes whose wave index lies in 0..n-1 (xmm1 keeps the mask to the end).
    text += "movaps xmm1,in1;\r\nmovaps xmm3,[eax];\r\nmovaps malc,xmm3;\r\ncmpps xmm1,malc,2;\r\n"
            "movaps xmm2,in1;\r\ncmpps xmm2,zero,5;\r\nandps xmm1,xmm2;\r\n";
    text += RoundWaveIndex();
    text += TableLookUp(&m_baseTable, &m_maxTable);
    text += SampleIndexClamp();
    const bool stereo = m_channels == 2;
    for (int lane = 0; lane < 4; lane++)
    {
        text += LaneSampleAddress(lane, stereo ? 3 : 2);
        if (stereo)
            text.AppendFormat("fld [eax];\r\nfstp out0[%d];\r\nadd eax,4;\r\nfld [eax];\r\nfstp out1[%d];\r\n", lane,
                              lane);
        else
            text.AppendFormat("fld [eax];\r\nfst out0[%d];\r\nfstp out1[%d];\r\n", lane, lane);
        text.AppendFormat("skip%d:", lane);
    }
    text += "movaps xmm4,out0;\r\nmovaps xmm5,out1;\r\nandps xmm4,xmm1;\r\nandps xmm5,xmm1;\r\n"
            "movaps out0,xmm4;\r\nmovaps out1,xmm5;\r\n";
    return text + kTail;
}

// ---- CInstMemArrayToStream ----

CInstMemArrayToStream::CInstMemArrayToStream(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstWaveArrayReaderBase(pSynth, pParent, pSymbol, x, y)
{
    // Until input 0 first changes: wave 0 a ramp (its bound reaches the
    // first value of wave 1), wave 1 the first half of a half sine.
    m_builtIn = static_cast<float*>(LowCalloc(512, sizeof(float), 16));
    for (int i = 0; i < 256; i++)
    {
        m_builtIn[i] = static_cast<float>(i / 256.0);
        m_builtIn[256 + i] = static_cast<float>(std::sin(3.1415 * i / 256.0));
    }
    auto* pBase = static_cast<uint32_t*>(LowCalloc(2, sizeof(uint32_t), 16));
    auto* pMax = static_cast<uint32_t*>(LowCalloc(2, sizeof(uint32_t), 16));
    pBase[0] = LowAddress32(m_builtIn);
    pBase[1] = LowAddress32(m_builtIn + 256);
    pMax[0] = FloatBits(256.0f);
    pMax[1] = FloatBits(128.0f);
    SetTables(pBase, pMax, 2, 1.0f);
    m_codeText = BuildText();
    RebuildCode();
}

CInstMemArrayToStream::~CInstMemArrayToStream()
{
    // The tables may still point into the built-in waves: they go first.
    SetTables(nullptr, nullptr, 0, 0.0f);
    LowFree(m_builtIn);
}

CString CInstMemArrayToStream::BuildText() const
{
    CString text = ArrayHead(kDeclarations, &m_baseTable);
    text += WaveIndexClamp(m_waveBound);
    text += RoundWaveIndex();
    text += TableLookUp(&m_baseTable, &m_maxTable);
    text += SampleIndexClamp();
    for (int lane = 0; lane < 4; lane++)
    {
        text += LaneSampleAddress(lane, 2);
        text.AppendFormat("fld [eax];\r\nfstp out0[%d];\r\nskip%d:", lane, lane);
    }
    return text + kTail;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMemArrayToStream2", &CreateInst<CInstMemArrayToStream2> },     // 452
    { "CInstMemArrayToStream", &CreateInst<CInstMemArrayToStream> },       // 363
};
}

void RegisterWaveArrayReadKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
