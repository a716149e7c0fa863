// CStreamProgram: offsets, measuring, assembling, initial values and the
// per-sample runs of one stream program.
#include "audio/StreamProgram.h"

#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "codegen/CodeWalkPlan.h"
#include "codegen/CompileEntry.h"
#include "codegen/InstructionEffects.h"
#include "codegen/TableReadsAhead.h"
#include "codegen/ValueCarry.h"
#include "core/Inst.h"
#include "core/InstInput.h"
#include "platform/mem/ExecMemory.h"
#include "platform/mem/GeneratedCode.h"
#include "platform/mem/LowMemory.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint8_t kRet = 0xC3;
constexpr int kEmptyBufferSize = 16;
const char* const kPrologue = "push ebp;mov ebp,edi;";
const char* const kEpilogue = "pop ebp;ret;";

// The bytes of a wrapper text (no labels, no jumps: they do not depend on
// where they go), assembled once: the glue grammar costs more to set up
// than a build of some hundred components does.
struct CWrapperBytes
{
    std::vector<uint8_t> bytes;
    bool assembled = false;

    explicit CWrapperBytes(const char* text)
    {
        const int32_t size = AssembleCodeSize(text);
        if (size < 0)
            return;
        bytes.resize(size_t(size));
        int32_t position = 0;
        assembled = ::AssembleCode(text, nullptr, nullptr, bytes.data(), size, &position) && position == size;
    }
    int Size() const { return int(bytes.size()); }
    // Appends the bytes at *pPos when they fit capacity.
    bool Append(uint8_t* pCode, int capacity, int32_t* pPos) const
    {
        if (!assembled || *pPos > capacity - Size())
            return false;
        std::memcpy(pCode + *pPos, bytes.data(), bytes.size());
        *pPos += Size();
        return true;
    }
};

const CWrapperBytes& Prologue()
{
    static const CWrapperBytes s_bytes(kPrologue);
    return s_bytes;
}

const CWrapperBytes& Epilogue()
{
    static const CWrapperBytes s_bytes(kEpilogue);
    return s_bytes;
}

CStreamProgram* s_pCompiling = nullptr;     // main thread only

void RecordCodeWalk(const CStreamRootList& roots, CCodeWalkPlan& plan)
{
    plan.Clear();
    for (const CStreamRoot& root : roots)
    {
        if (root.pInput)
            plan.RecordInput(root.pInput);
        else if (root.pInst)
            plan.RecordRoot(root.pInst);
    }
}

bool SameRoots(const CStreamRootList& a, const CStreamRootList& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CStreamRoot& x, const CStreamRoot& y)
                      { return x.pInput == y.pInput && x.pInst == y.pInst; });
}

// Marks the program whose buffer is being written for the glue assemblers
// of the components, and forgets it however the compile ends.
class CCompilingScope
{
public:
    explicit CCompilingScope(CStreamProgram* pProgram) : m_pPrevious(s_pCompiling) { s_pCompiling = pProgram; }
    ~CCompilingScope() { s_pCompiling = m_pPrevious; }
    CCompilingScope(const CCompilingScope&) = delete;
    CCompilingScope& operator=(const CCompilingScope&) = delete;

private:
    CStreamProgram* m_pPrevious;
};
}

// ---- CExecBuffer

void CStreamProgram::CExecBuffer::Resize(int newSize)
{
    newSize = std::max(newSize, 1);
    // A size the block holds keeps the block: a build whose code shrank
    // (CarryStoredValues) does not move it, nor the next build of its size.
    if (pData && newSize <= capacity)
    {
        if (newSize > size)
            std::memset(pData + size, 0, size_t(newSize - size));
        size = newSize;
        return;
    }
    auto* pNew = static_cast<uint8_t*>(AllocExecutable(size_t(newSize)));
    const int kept = pData ? std::min(size, newSize) : 0;
    if (kept > 0)
        std::memcpy(pNew, pData, size_t(kept));
    std::memset(pNew + kept, 0, size_t(newSize - kept));
    FreeExecutable(pData);
    pData = pNew;
    size = newSize;
    capacity = newSize;
}

void CStreamProgram::CExecBuffer::Free()
{
    FreeExecutable(pData);
    pData = nullptr;
    size = 0;
    capacity = 0;
}

// ---- Life cycle

CStreamProgram::CStreamProgram(CSynth* pSynth)
    : m_pSynth(pSynth)
{
    m_pSoundProcess = new CSoundProcess(pSynth);
    m_dataSize = m_pSoundProcess->GetDataSize();
    m_main.Resize(kEmptyBufferSize);
    m_init.Resize(kEmptyBufferSize);
    ClearBuilt();
}

CStreamProgram::~CStreamProgram()
{
    if (m_pSoundProcess)
        m_pSoundProcess->Destroy(nullptr);
    m_main.Free();
    m_init.Free();
}

uint8_t* CStreamProgram::GetDataArea() const
{
    return m_pSoundProcess ? m_pSoundProcess->GetDataArea() : nullptr;
}

CStreamProgram* CStreamProgram::GetCompiling()
{
    return s_pCompiling;
}

void CStreamProgram::ClearBuilt()
{
    m_built = false;
    m_mainX87Free = false;
    m_main.pData[0] = kRet;
    m_init.pData[0] = kRet;
}

// ---- Offsets and voices

int CStreamProgram::AllocateOffsets(uint32_t passId, const CStreamRootList& roots)
{
    // The walk is recorded once for the offsets and every code section.
    if (!m_pPlan)
        m_pPlan = std::make_unique<CCodeWalkPlan>();
    RecordCodeWalk(roots, *m_pPlan);
    m_planKept = true;
    m_lanesKept = true;
    m_planPass = passId;
    m_planRoots = roots;
    int offset = CSoundProcess::kFirstFreeOffset;
    if (m_pPlan->ReplaysOffsets())
    {
        m_pPlan->AllocateOffsets(passId, offset);
        return offset;
    }
    for (const CStreamRoot& root : roots)
    {
        if (root.pInput)
            root.pInput->R2L_AllocateOffsets(passId, offset);
        else if (root.pInst)
            root.pInst->R2L_AllocateOffsets(passId, offset, -1);
    }
    return offset;
}

void CStreamProgram::ReplaceSoundProcess(int dataSize)
{
    // Build the new group first: when its memory cannot be had the old one
    // (and the code that uses it) stays.
    auto* pNew = new CSoundProcess(m_pSynth, dataSize);
    if (m_pSoundProcess)
        m_pSoundProcess->Destroy(nullptr);
    m_pSoundProcess = pNew;
    m_dataSize = pNew->GetDataSize();
    *pNew->LaneCell(CSoundProcess::kLaneMaskOffset, 0) = -1;
    m_sampleCounter = 0;
}

// ---- Measuring and assembling

void CStreamProgram::CompileSection(uint32_t passId, const CCodeWalkPlan& plan, int section, uint8_t* pCode,
                                    int& position)
{
    plan.Compile(passId, int(LowAddress32(GetDataArea())), section, pCode, position);
}

bool CStreamProgram::AssembleProgram(uint32_t passId, const CCodeWalkPlan& plan, const int* sections,
                                     int sectionCount, CExecBuffer& buffer, int capacity)
{
    buffer.Resize(capacity);
    buffer.pData[0] = kRet;
    m_glueNames.RemoveAll();
    m_glueAddresses.clear();
    m_compileCapacity = capacity;
    int32_t position = 0;
    if (!Prologue().Append(buffer.pData, capacity, &position))
        return false;
    const int32_t bodyStart = position;
    for (int i = 0; i < sectionCount; i++)
        CompileSection(passId, plan, sections[i], buffer.pData, position);
    m_lastBodyEmpty = position == bodyStart;
    // The measured bound was checked against the capacity before anything
    // was written; a position past it means a component wrote more than it
    // declared, and the program is not used.
    if (!Epilogue().Append(buffer.pData, capacity, &position))
        return false;
    // Variables passed from one component's text to the next are read from
    // the register that stored them (the per-sample program only: the
    // initialisation runs once); the program only shrinks.
    // Then each oscillator's table reads are issued ahead of the work on
    // the reads before them, into the room the measured bound leaves.
    if (&buffer == &m_main)
    {
        position = CarryStoredValues(buffer.pData, position);
        position = ScheduleTableReadsAhead(buffer.pData, position, capacity);
    }
    buffer.Resize(position);
    return true;
}

CStreamProgram::EBuildResult CStreamProgram::AssembleCode(uint32_t passId, const CStreamRootList& roots,
                                                          int workingSize)
{
    ClearBuilt();
    if (!m_pSoundProcess)
        return buildNoVoices;

    // The graph is walked once into a list (by the offset pass of this
    // build when there was one); the sizes and the bytes of every section
    // come from that list.
    if (!m_pPlan)
        m_pPlan = std::make_unique<CCodeWalkPlan>();
    if (!m_planKept || m_planPass != passId || !SameRoots(m_planRoots, roots))
    {
        RecordCodeWalk(roots, *m_pPlan);
        m_lanesKept = false;
    }
    m_planKept = false;
    const CCodeWalkPlan& plan = *m_pPlan;
    const uint32_t measureId = m_pSynth ? m_pSynth->NewTriggerId() : CInst::NewProcessTriggerId();
    static const int kMainSections[] = { 2, 1, 3 };
    static const int kInitSections[] = { 0 };
    const int64_t wrappers = int64_t(Prologue().Size()) + Epilogue().Size();
    int64_t mainBound = wrappers;
    for (int section : kMainSections)
        mainBound += plan.Measure(measureId, section);
    const int64_t initBound = wrappers + int64_t(plan.Measure(measureId, 0));
    m_measuredMain = int(std::min<int64_t>(mainBound, INT32_MAX));
    m_measuredInit = int(std::min<int64_t>(initBound, INT32_MAX));
    if (mainBound > workingSize)
        return buildMainTooLarge;
    if (initBound > workingSize)
        return buildInitTooLarge;

    CCompilingScope scope(this);
    EBuildResult result = buildOk;
    const bool mainBuilt = AssembleProgram(passId, plan, kMainSections, 3, m_main, int(mainBound));
    m_mainEmpty = m_lastBodyEmpty;
    if (!mainBuilt || !AssembleProgram(passId, plan, kInitSections, 1, m_init, int(initBound)))
        result = buildFailed;
    m_compileCapacity = 0;
    if (result != buildOk)
    {
        m_main.Resize(kEmptyBufferSize);
        m_init.Resize(kEmptyBufferSize);
        ClearBuilt();
        return result;
    }
    // Code that cannot touch the x87 state runs its spans without the
    // per-sample test of it.
    m_mainX87Free = CodeLeavesX87Alone(m_main.pData, m_main.size);
    m_built = true;
    return buildOk;
}

// ---- Initial values and running

void CStreamProgram::InitSound(uint32_t passId, const CStreamRootList& roots)
{
    if (!m_pSoundProcess)
        return;
    // The offset pass's list of this build when it stands for the lanes'
    // walk; else one walk into a list of their own. The four lanes of each
    // root come from the list.
    const bool kept = m_lanesKept && m_pPlan && m_planPass == passId && SameRoots(m_planRoots, roots);
    m_lanesKept = false;
    if (kept && m_pPlan->ReplaysLanes())
    {
        m_pPlan->InitLanesFromWalk(passId, m_pSoundProcess, CSoundProcess::kLaneCount);
        return;
    }
    CCodeWalkPlan plan;
    plan.ClearLanes();
    for (const CStreamRoot& root : roots)
    {
        if (root.pInput)
            plan.RecordLaneInput(root.pInput);
        else if (root.pInst)
            plan.RecordLaneRoot(root.pInst);
    }
    plan.InitLanes(passId, m_pSoundProcess, CSoundProcess::kLaneCount);
}

void CStreamProgram::RunInitCode()
{
    if (m_built && m_pSoundProcess)
        RunGeneratedCode(m_init.pData, m_pSoundProcess->GetDataArea(), 0);
}

void CStreamProgram::RunOneSample()
{
    RunSamples(1);
}

void CStreamProgram::RunSpan(int count, const GeneratedTap* pTaps, int tapCount)
{
    if (!m_built || !m_pSoundProcess || count <= 0)
        return;
    tapCount = std::clamp(tapCount, 0, kMaxSpanTaps);
    if (m_mainEmpty)
    {
        for (int t = 0; t < tapCount; t++)
        {
            uint32_t value;
            std::memcpy(&value, pTaps[t].source, sizeof value);
            // Silence (the usual case here) in one call.
            if (value == 0)
                std::memset(pTaps[t].dest, 0, sizeof value * size_t(count));
            else
                std::fill_n(static_cast<uint32_t*>(pTaps[t].dest), count, value);
        }
        AdvanceCounter(uint32_t(count));
        return;
    }
    uint8_t* pData = m_pSoundProcess->GetDataArea();
    GeneratedTap shifted[kMaxSpanTaps];
    const GeneratedTap* pChunkTaps = pTaps;
    uint32_t done = 0;
    while (done < uint32_t(count))
    {
        if (m_sampleCounter > kCounterWrap)
            m_sampleCounter -= kCounterWrap;
        // Counters run up to kCounterWrap itself; the next one is 1.
        const uint32_t chunk = std::min(uint32_t(count) - done, kCounterWrap - m_sampleCounter + 1);
        if (done > 0)
        {
            // Only at the counter's wrap, once in about six hours.
            for (int t = 0; t < tapCount; t++)
                shifted[t] = { pTaps[t].source, static_cast<uint32_t*>(pTaps[t].dest) + done };
            pChunkTaps = shifted;
        }
        (m_mainX87Free ? RunGeneratedSpanX87Free : RunGeneratedSpan)(m_main.pData, pData, m_sampleCounter, chunk,
                                                                    pChunkTaps, uint32_t(tapCount));
        m_sampleCounter += chunk;
        done += chunk;
    }
    if (m_sampleCounter > kCounterWrap)
        m_sampleCounter -= kCounterWrap;
}

void CStreamProgram::AdvanceCounterWrapping(uint32_t count)
{
    while (count > 0)
    {
        if (m_sampleCounter > kCounterWrap)
            m_sampleCounter -= kCounterWrap;
        const uint32_t chunk = std::min(count, kCounterWrap - m_sampleCounter + 1);
        m_sampleCounter += chunk;
        count -= chunk;
    }
    if (m_sampleCounter > kCounterWrap)
        m_sampleCounter -= kCounterWrap;
}

void CStreamProgram::RunSamples(int count)
{
    if (!m_built || !m_pSoundProcess || count <= 0)
        return;
    uint8_t* pData = m_pSoundProcess->GetDataArea();
    uint32_t left = uint32_t(count);
    while (left > 0)
    {
        if (m_sampleCounter > kCounterWrap)
            m_sampleCounter -= kCounterWrap;
        // Counters run up to kCounterWrap itself; the next one is 1.
        const uint32_t chunk = std::min(left, kCounterWrap - m_sampleCounter + 1);
        RunGeneratedSamples(m_main.pData, pData, m_sampleCounter, chunk);
        m_sampleCounter += chunk;
        left -= chunk;
    }
    if (m_sampleCounter > kCounterWrap)
        m_sampleCounter -= kCounterWrap;
}
