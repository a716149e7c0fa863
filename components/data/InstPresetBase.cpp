// CInstPresetBase: collection, linked-input reads and the change report
// shared by the preset parameter kinds.
#include "components/data/InstPresetBase.h"

#include "audio/Synth.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

// A preset parameter answers the collection call by adding itself. The list holds plain pointers
// and takes no ownership, and a null list is ignored. CollectPresetParams sends this call down an
// output and filters what comes back.
void CInstPresetBase::L2R_GetPresetInsts(CObArray* pList, int)
{
    if (pList)
        pList->Add(this);
}

bool CInstPresetBase::IsLinked(int inIndex)
{
    // An index without a connector counts as not linked, so LinkedBoolean falls back to dflt there
    // instead of reading through null.
    CInstInput* pInput = GetInputConnector(inIndex);
    return pInput && pInput->GetLinkCount() > 0;
}

bool CInstPresetBase::LinkedBoolean(int inIndex, bool dflt)
{
    return IsLinked(inIndex) ? GetInputConnector(inIndex)->R2L_GetBoolean(NewTriggerId()) : dflt;
}

void CInstPresetBase::ReportChange(float value)
{
    if (m_busy)
        return;
    m_busy = true;
    GetInputConnector(0)->R2L_PresetChange(value, this);
    m_busy = false;
}

void CInstPresetBase::FireUnlessSilent(int outIndex)
{
    CSynth* pSynth = GetSynth();
    if (pSynth == nullptr || pSynth->GetSilentChanges() != 0)
        return;
    GetOutputAt(static_cast<short>(outIndex))->L2R_TriggerId(NewTriggerId());
}

std::vector<CInstPresetBase*> CollectPresetParams(CInstOutput* pOutput)
{
    CObArray found;
    pOutput->L2R_GetPresetInsts(&found);
    std::vector<CInstPresetBase*> params;
    for (CObject* p : found)
    {
        // The list is typed as CObject, so the cast drops whatever else was added; the order of
        // arrival is kept.
        if (auto* pParam = dynamic_cast<CInstPresetBase*>(p))
            params.push_back(pParam);
    }
    return params;
}

namespace
{
constexpr int kOptsInput = 6;
constexpr int kOptNoMute = 1;
constexpr int kOptNoKillVoices = 2;
constexpr int kOptNoRecompile = 4;

int Opts(CInst* pInst)
{
    return pInst->GetInputConnector(kOptsInput)->R2L_GetInt(pInst->NewTriggerId());
}
}

void SuspendForPresets(CInst* pInst, bool fire)
{
    if (CSynth* pSynth = pInst->GetSynth())
    {
        const int opts = Opts(pInst);
        // The option bits switch things off while the engine's arguments switch them on, hence the
        // negations. Opts 5 (4 + 1) suspends without muting, still kills voices, and makes
        // ResumeAfterPresets skip the recompile.
        pSynth->SuspendAudio(fire, !(opts & kOptNoMute), !(opts & kOptNoKillVoices));
    }
}

void ResumeAfterPresets(CInst* pInst, bool fire, bool redraw)
{
    if (CSynth* pSynth = pInst->GetSynth())
        pSynth->ResumeAudio(fire, redraw, !(Opts(pInst) & kOptNoRecompile));
}

void FireAfterPresets(CInst* pInst, int outIndex, uint32_t triggerId)
{
    // The lock is held until the function returns, so the trigger at the end also runs under it.
    CGlobalAudioLock lock;
    if (CSynth* pSynth = pInst->GetSynth())
        pSynth->ClearBlockSuspended();
    pInst->GetOutputAt(static_cast<short>(outIndex))->L2R_TriggerId(triggerId);
}
