// CInstRunOnce: rebuilding and calculating, its own compile of the section
// (sections 2, 1, 3, measured before it is written) and the timed runs.
#include "components/stream/InstRunOnce.h"

#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "codegen/Comp.h"
#include "codegen/DisassemblyListing.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/mem/GeneratedCode.h"
#include "platform/mem/LowMemory.h"
#include "platform/ui/MessageService.h"

#include <x86intrin.h>

#include <algorithm>
#include <cstring>

namespace
{
// The x86 near return instruction, one byte long.
constexpr uint8_t kRet = 0xC3;

void FireOutput(CInst* pInst, int outIndex, uint32_t triggerId)
{
    if (CInstOutput* pOutput = pInst->GetOutputAt(short(outIndex)))
        pOutput->L2R_TriggerId(triggerId);
}
}

// Each buffer starts as a lone return, so it already holds a complete routine before the first
// compile.
CInstRunOnce::CInstRunOnce(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y), m_main(kBufferSize), m_init(kBufferSize)
{
    m_main.Data()[0] = kRet;
    m_init.Data()[0] = kRet;
    RegisterAfterLoad();
}

CInstRunOnce::~CInstRunOnce()
{
    m_compiled = false;
    // While the engine deletes its components, the group's registered
    // components may be gone already: it is then left alone.
    if (m_pGroup && !(GetSynth() && GetSynth()->IsClosing()))
        m_pGroup->Destroy(this);
}

CString CInstRunOnce::GetDescription()
{
    return "Allows you to analyse the signal that would be produced by a section of Poly components. You specify a "
           "number of samples and then the Recalc trigger tells the component when to start the calculation.\n"
           "The result is a graph of the samples and a graph of the number of cpu cycles used for each sample.\n"
           "The code used to process the signal is also an output";
}

// ---- Outputs

FloatVector* CInstRunOnce::R2L_GetFloatArray(uint32_t /*triggerId*/, int outIndex)
{
    // The callers get pointers to the members themselves, whose contents the next RunSamples
    // replaces. Output 1 is the text from R2L_GetString and has no array.
    if (outIndex == 0)
        return &m_samples;
    if (outIndex == 2)
        return &m_cycles;
    return nullptr;
}

CString CInstRunOnce::R2L_GetString(uint32_t /*triggerId*/, int /*outIndex*/, void* /*pContext*/)
{
    return "***** Init ***** \r\n" + DisassembleCode(m_init.Data(), 100) + "***** Sample Rate ***** \r\n"
         + DisassembleCode(m_main.Data(), 4000);
}

void CInstRunOnce::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Input 1 holds the sample count and so restarts the calculation too; triggers on other inputs
    // are ignored.
    if (inIndex != 1 && inIndex != 2)
        return;
    // The arrays are announced only after Calculate has filled them. Output 1 needs no call here
    // because vCompile, which Calculate runs, fires it.
    Calculate();
    FireOutput(this, 0, triggerId);
    FireOutput(this, 2, triggerId);
}

// ---- Links

void CInstRunOnce::L2R_GetCompileInsts(CObArray* pList, uint32_t /*passId*/, int /*inIndex*/)
{
    // Behind a voice source the section belongs to the engine's program.
    if (pList->GetSize() > 0)
    {
        // Only the first entry of the list decides. A null entry or one without a symbol counts as
        // kind 0, so this component is still added.
        auto* pFirst = static_cast<CInst*>(pList->GetAt(0));
        const int kind = pFirst && pFirst->GetSymbol() ? pFirst->GetSymbol()->m_kindId : 0;
        if (kind == 13 || kind == 366)
            return;
    }
    pList->Add(this);
}

void CInstRunOnce::AfterDuplicate()
{
    // The qualified call goes straight to the base class and skips the override below with its
    // ConnPoly step.
    CInst::L2R_LinkChanged(NewTriggerId(), 0);
}

void CInstRunOnce::L2R_LinkChanged(uint32_t passId, int /*inIndex*/)
{
    if (!StoreIfChanged(passId, m_linkChangePass))
        return;
    // Type-adaptive components feeding the Signal input become poly.
    if (CInstInput* pSignal = GetInputAt(0))
        pSignal->R2L_SetInOutType(NewTriggerId(), ConnPoly);
}

int CInstRunOnce::L2R_ReLink(uint32_t passId, int /*inIndex*/)
{
    // Storing the pass id makes L2R_RelinkInLinksChanged return early for the same pass, which
    // avoids a second rebuild.
    m_relinkPass = passId;
    OnInputLinkChanged(0);
    return 0;
}

void CInstRunOnce::OnInputLinkChanged(int /*inIndex*/)
{
    Rebuild();
}

int CInstRunOnce::L2R_RelinkInLinksChanged(uint32_t passId, int inIndex)
{
    if (passId == m_relinkPass || inIndex != 0)
        return 0;
    m_relinkPass = passId;
    Rebuild();
    return 0;
}

void CInstRunOnce::Disable()
{
    m_compiled = false;
    if (m_pGroup)
        m_pGroup->Clear(this);
    CInst::Disable();
}

// ---- Compiling

void CInstRunOnce::PrepareGroup(uint32_t triggerId)
{
    // The offset is passed by reference through the section. Allocation has to come before the new
    // group, which is constructed from the final offset. Pointers into the old group's data must
    // not be kept across this call.
    int offset = CSoundProcess::kFirstFreeOffset;
    if (CInstInput* pSignal = GetInputAt(0))
        pSignal->R2L_AllocateOffsets(triggerId, offset);
    if (m_pGroup)
        m_pGroup->Destroy(this);
    m_pGroup = new CSoundProcess(nullptr, offset);
}

void CInstRunOnce::Rebuild()
{
    PrepareGroup(NewTriggerId());
    std::vector<CInstInput*> inputs;
    for (int i = 0; i < GetInputCount(); i++)
        inputs.push_back(GetInputAt(short(i)));
    {
        // The inner block releases the lock before Calculate takes it for itself. Calculate then
        // makes a new group and compiles the section again for that one.
        CGlobalAudioLock lock;
        CComp::CompileAll(NewTriggerId(), inputs, m_init.Data(), m_main.Data(), kBufferSize, m_pGroup);
    }
    m_compiled = true;
    Calculate();
    for (int k = 0; k < 3; k++)
        FireOutput(this, k, NewTriggerId());
}

void CInstRunOnce::CompileRoutine(uint32_t passId, int dataBase, const int* pSections, int sectionCount,
                                  CExecMemory& buffer, int* pSize)
{
    std::vector<CInstInput*> signal;
    if (CInstInput* pSignal = GetInputAt(0))
        signal.push_back(pSignal);
    // A section too large for the buffer is not written (CComp reports it).
    CComp::CompileRoutine(passId, signal, pSections, sectionCount, buffer.Data(), kBufferSize, dataBase, pSize);
    if (*pSize > CComp::kReportLimit)
        ShowMessage("CInstRunOnce::vCompile> error: using more than 90000 bytes", MB_OK);
}

// Builds two routines for the group behind dataBase: m_main, run once per sample, and m_init, run
// once before the first sample.
void CInstRunOnce::vCompile(int triggerId, int dataBase)
{
    static const int kMainSections[] = { 2, 1, 3 };
    static const int kInitSections[] = { 0 };
    CompileRoutine(uint32_t(triggerId), dataBase, kMainSections, 3, m_main, &m_mainSize);
    CompileRoutine(uint32_t(triggerId), dataBase, kInitSections, 1, m_init, &m_initSize);
    m_compiled = true;
    // The listing depends only on the code, so it can be announced before any sample has been
    // calculated.
    FireOutput(this, 1, NewTriggerId());
    // When Calculate is the caller, m_busy is set and this returns at once, which ends the
    // recursion. For another caller it performs a full calculation.
    Calculate();
    FireOutput(this, 0, uint32_t(triggerId));
}

// ---- Calculating

void CInstRunOnce::Calculate()
{
    if (m_busy)
        return;
    // Held until the function returns, so it covers the compile and all the timed runs.
    CGlobalAudioLock lock;
    m_busy = true;
    const uint32_t id = NewTriggerId();
    CInst::L2R_LinkChanged(id, 0);
    PrepareGroup(id);
    // The data base is taken from the group just made; compiling before PrepareGroup would tie the
    // code to the destroyed one.
    vCompile(int(id), CComp::DataBase(m_pGroup));
    m_busy = false;
    m_pGroup->Clear(this);
    if (!m_compiled)
        return;

    const uint32_t runId = NewTriggerId();
    CInstInput* pCount = GetInputAt(1);
    // A missing input, zero or a negative count gives 1, so RunSamples never gets a negative size
    // or empty arrays.
    m_sampleCount = std::max(1, pCount ? pCount->R2L_GetInt(runId) : 0);
    CInstInput* pSignal = GetInputAt(0);
    for (int lane = 0; lane < CSoundProcess::kLaneCount && pSignal; lane++)
        pSignal->R2L_InitSound(runId, m_pGroup, lane);
    RunSamples(m_sampleCount);
}

void CInstRunOnce::RunSamples(int count)
{
    m_samples.assign(size_t(count), 0.0f);
    m_cycles.assign(size_t(count), 0.0f);
    CInstInput* pSignal = GetInputAt(0);
    const int source = pSignal ? pSignal->R2L_GetOffset() : 0;
    uint8_t* pData = m_pGroup->GetDataArea();
    // An offset outside the group's data reads nothing (the sample stays 0).
    const bool sourceInside = source >= 0 && source + 4 <= m_pGroup->GetDataSize();
    // Set before either routine runs, so both find the mask filled in for every lane.
    for (int lane = 0; lane < CSoundProcess::kLaneCount; lane++)
        *m_pGroup->LaneCell(CSoundProcess::kLaneMaskOffset, lane) = -1;

    RunGeneratedCode(m_init.Data(), pData, 0);
    for (int i = 0; i < count; i++)
    {
        // The measured span includes the call through RunGeneratedCode; copying the sample comes
        // after the second reading and is not counted.
        const uint64_t before = __rdtsc();
        RunGeneratedCode(m_main.Data(), pData, uint32_t(i));
        const uint64_t after = __rdtsc();
        // Copies one float, four bytes, per sample. With a data size of 4096, offset 4092 is the
        // last one accepted, since 4092 + 4 = 4096.
        if (sourceInside)
            std::memcpy(&m_samples[size_t(i)], pData + source, sizeof(float));
        // Unsigned subtraction of the low halves survives a wrap: from 0xFFFFFFF0 to 0x100000010
        // it computes 0x10 - 0xFFFFFFF0 = 0x20, or 32 cycles. A span of 2^31 cycles or more does
        // not fit the signed value, and above 2^24 the float rounds.
        m_cycles[size_t(i)] = float(int32_t(uint32_t(after) - uint32_t(before)));
    }
    m_runsDone = count;
}

// ---- Registration

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstRunOnce", &CreateInst<CInstRunOnce> },      // 145
};
}

void RegisterRunOnceKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
