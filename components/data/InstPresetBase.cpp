// CInstPresetBase: collection, linked-input reads and the change report
// shared by the preset parameter kinds.
#include "components/data/InstPresetBase.h"

#include "audio/Synth.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

void CInstPresetBase::L2R_GetPresetInsts(CObArray* pList, int)
{
    if (pList)
        pList->Add(this);
}

bool CInstPresetBase::IsLinked(int inIndex)
{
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
