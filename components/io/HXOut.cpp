// CInstHXOut: the host output's build and relink through CStreamProgram,
// its source pointers, its build report and its place in the engine's
// host-output slot.
#include "components/io/HXOut.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/base/Exception.h"
#include "platform/ui/MessageService.h"
#include "settings/AppSettings.h"

CInstHXOut::CInstHXOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y),
      m_program(GetSynth())
{
    JoinEngine();
    AddToRunningList();
    RegisterAfterLoad();
}

CInstHXOut::~CInstHXOut()
{
    // A closing engine drops its slots with itself.
    if (!IsDocumentClosing())
        StopRunning();
    if (CSynth* pEngine = GetSynth())
        pEngine->RemoveAfterLoad(this);
}

void CInstHXOut::JoinEngine()
{
    if (CSynth* pEngine = GetSynth())
        pEngine->SetHostOut(this);
}

void CInstHXOut::StartRunning()
{
    JoinEngine();
}

void CInstHXOut::StopRunning()
{
    CInst::StopRunning();
    CSynth* pEngine = GetSynth();
    // Test and clear under one hold of the (recursive) lock: the host side
    // never meets a half-registered component.
    CGlobalAudioLock lock;
    if (pEngine && pEngine->GetHostOut() == this)
        pEngine->SetHostOut(nullptr);
}

// ---- Building

CStreamRootList CInstHXOut::Roots()
{
    CStreamRootList roots;
    for (int i = 0; i < GetInputCount(); i++)
        roots.push_back({ GetInputAt(short(i)), nullptr });
    if (CSynth* pEngine = GetSynth())
        pEngine->AppendTapRoots(roots);
    return roots;
}

const float* CInstHXOut::GetSourcePointer(int channel) const
{
    return channel >= 0 && channel < kChannels ? m_sources[channel] : nullptr;
}

CStreamProgram::EBuildResult CInstHXOut::AssembleAndLink(uint32_t passId)
{
    const CStreamProgram::EBuildResult result = m_program.AssembleCode(passId, Roots(), GetMaxCodeSize());
    const uint8_t* pData = m_program.GetDataArea();
    for (int i = 0; i < kChannels; i++)
    {
        // Whatever the input's type: an unlinked input reads offset 0,
        // which stays 0.0.
        CInstInput* pInput = i < GetInputCount() ? GetInputAt(short(i)) : nullptr;
        m_sources[i] = pData && pInput ? reinterpret_cast<const float*>(pData + pInput->R2L_GetOffset()) : nullptr;
    }
    return result;
}

void CInstHXOut::Build()
{
    CSynth* pEngine = GetSynth();
    if (!pEngine)
        return;
    const uint32_t passId = pEngine->NewTriggerId();
    CStreamProgram::EBuildResult result = CStreamProgram::buildOk;
    bool memoryError = false;
    {
        // The engine's recompile holds the lock already; it is recursive.
        CGlobalAudioLock lock;
        const CStreamRootList roots = Roots();
        const int dataSize = m_program.AllocateOffsets(passId, roots);
        // The counter is the host's: a new layout does not restart it.
        const uint32_t counter = m_program.GetSampleCounter();
        try
        {
            m_program.ReplaceSoundProcess(dataSize);
            m_program.SetSampleCounter(counter);
            pEngine->UpdateSamplePositions();
            result = AssembleAndLink(passId);
            m_program.InitSound(passId, roots);
            m_program.RunInitCode();
        }
        catch (const CException&)
        {
            // No memory for the new data area: the old group stays, with
            // no code over it.
            m_program.ClearBuilt();
            memoryError = true;
        }
    }
    if (memoryError)
        ShowMessage("Memory error");
    m_failureReport.Report(result);
    SendTrigger(passId);
}

int CInstHXOut::L2R_ReLink(uint32_t passId, int /*inIndex*/)
{
    CSynth* pEngine = GetSynth();
    if (!pEngine || pEngine->IsRebuilding() || passId == m_lastPassId)
        return 0;
    m_lastPassId = passId;
    CStreamProgram::EBuildResult result;
    {
        // Same layout: offsets, voice group and initial values stay.
        CGlobalAudioLock lock;
        result = AssembleAndLink(passId);
        m_program.RunInitCode();
    }
    m_failureReport.Report(result);
    SendTrigger(pEngine->NewTriggerId());
    return 0;
}

void CInstHXOut::SendTrigger(uint32_t triggerId)
{
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(triggerId);
}

// ---- Pulls and walks

CString CInstHXOut::R2L_GetString(uint32_t /*triggerId*/, int /*outIndex*/, void* /*pContext*/)
{
    CString report;
    report.Format("Data Size=%d\r\n", m_program.GetDataSize());
    return report + ProgramReportTail(*this, m_program);
}

void CInstHXOut::L2R_LinkChanged(uint32_t passId, int /*inIndex*/)
{
    if (passId == m_passId)
        return;
    m_passId = passId;
    MakeInputsMono(*this);
}

void CInstHXOut::AfterDuplicate()
{
    if (GetSynth())
        L2R_LinkChanged(NewTriggerId(), 0);
}
