// CInstMonoToFloat: its one-store program, the send on change and its place
// in the engine's tap list A.
#include "components/stream/MonoToFloat.h"

#include "components/stream/MonoToGraph.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/mem/LowMemory.h"

// Generated code keeps overwriting m_sampled, and a trigger compares that float with m_lastSent,
// which is the value handed out when the output is read. The constructor builds the code before
// the component joins the engine's list, so the engine is not given a tap without a program.
// StopRunning and the destructor take it off the list again, and Enable and Disable go through the
// same pair.
CInstMonoToFloat::CInstMonoToFloat(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    // The address of m_sampled is written into the program as a number, so the code is valid only
    // for this object at this place in memory. The cast merely drops volatile for the address
    // helper.
    m_codeText.Format("mov eax,%u;\r\nfld in0[0];\r\nfstp [eax];\r\n",
                      LowAddress32(const_cast<float*>(&m_sampled)));
    RebuildCode();
    StartRunning();
    RegisterAfterLoad();
    AddToRunningList();
}

CInstMonoToFloat::~CInstMonoToFloat()
{
    // The engine was given this pointer, so it has to be withdrawn before the object goes.
    if (CSynth* pEngine = GetSynth())
        pEngine->RemoveMonoToFloat(this);
}

void CInstMonoToFloat::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    m_triggerId = triggerId;
    const uint32_t id = RenewTriggerId(m_triggerId);
    // Read once into a local: the audio thread may store a new value at any moment, and the value
    // compared must be the one kept.
    const float sampled = m_sampled;
    // m_lastSent starts at 0, so a first sample of 0 sends nothing.
    if (sampled == m_lastSent)
        return;
    // Stored before the trigger goes out, because a receiver that reads back during the trigger
    // gets m_lastSent.
    m_lastSent = sampled;
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(id);
}

void CInstMonoToFloat::StartRunning()
{
    if (CSynth* pEngine = GetSynth())
        pEngine->AddMonoToFloat(this);
}

void CInstMonoToFloat::StopRunning()
{
    CInstDynBase2::StopRunning();
    if (CSynth* pEngine = GetSynth())
        pEngine->RemoveMonoToFloat(this);
}

void CInstMonoToFloat::Enable()
{
    CInstDynBase2::Enable();
    StartRunning();
}

void CInstMonoToFloat::Disable()
{
    // The reverse order of Enable: off the engine's list first, then the base class.
    StopRunning();
    CInstDynBase2::Disable();
}

int CInstMonoToFloat::L2R_ReLink(uint32_t passId, int /*inIndex*/)
{
    if (CSynth* pEngine = GetSynth())
        pEngine->RelinkRunningOutput(passId);
    return 0;
}

void CInstMonoToFloat::L2R_LinkChanged(uint32_t /*passId*/, int /*inIndex*/)
{
    if (CInstInput* pInput = GetInputAt(0))
        pInput->R2L_SetInOutType(NewTriggerId(), ConnMono);
}

void CInstMonoToFloat::AfterDuplicate()
{
    if (GetSynth())
        L2R_LinkChanged(NewTriggerId(), 0);
}

static const CInstClassRow s_streamTapClasses[] =
{
    { "CInstMonoToGraph", &CreateInst<CInstMonoToGraph> },      // 159
    { "CInstMonoToFloat", &CreateInst<CInstMonoToFloat> },      // 227
    { "CInstMonoToGraph2", &CreateInst<CInstMonoToGraph2> },    // 233, 553, 554, 555
};

void RegisterStreamTapKinds(CInstFactory& factory)
{
    factory.AddClasses(s_streamTapClasses);
}
