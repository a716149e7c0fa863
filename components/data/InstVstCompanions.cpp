// The plug-in component's companions: capability and parameter queries,
// the last changed parameter, and the exporter's plug-in defaults.
#include "components/data/InstVstCompanions.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

// ---- CInstVstCanDo ----

CInstVstCanDo::CInstVstCanDo(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    // The request is made in the constructor, so it holds for each instance however it is created.
    RegisterAfterLoad();
}

// Both pulls share the caller's trigger id: the text comes from input 1 and goes to whatever is
// linked into input 0. A missing connector gives false, the same result as a plug-in that answers
// no.
bool CInstVstCanDo::Ask(uint32_t triggerId)
{
    CInstInput* pPlugin = GetInputConnector(0);
    CInstInput* pText = GetInputConnector(1);
    if (!pPlugin || !pText)
        return false;
    return pPlugin->R2L_GetVstCanDo(triggerId, pText->R2L_GetString(triggerId));
}

void CInstVstCanDo::AfterDuplicate()
{
    // The answer is stored without comparing it with the old one, and output 1 fires even if
    // nothing changed, so components to the right start from a current value. The push gets an id
    // of its own, apart from the one used for the query.
    const uint32_t id = NewTriggerId();
    m_answer = Ask(id);
    if (GetOutputCount() > 1)
        GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

void CInstVstCanDo::L2R_TriggerId(uint32_t triggerId, int)
{
    // Output 1 fires only when the answer flips. With m_answer false, a new text that also yields
    // false ends here, while one that yields true is stored and pushed. Storing comes first
    // because a triggered component may pull R2L_GetBoolean at once.
    const bool answer = Ask(triggerId);
    if (answer == m_answer)
        return;
    m_answer = answer;
    if (GetOutputCount() > 1)
        GetOutputAt(1)->L2R_TriggerId(triggerId);
}

// ---- CInstVstParameter ----

void CInstVstParameter::FireAll(uint32_t triggerId)
{
    for (int i = 0; i < 4 && i < GetOutputCount(); i++)
        GetOutputAt(short(i))->L2R_TriggerId(triggerId);
}

void CInstVstParameter::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Only a new index re-reads the parameter; triggers on the plug-in input stop here.
    if (inIndex != 1)
        return;
    CInstInput* pPlugin = GetInputConnector(0);
    CInstInput* pIndex = GetInputConnector(1);
    if (pPlugin && pIndex)
    {
        // The record is copied into m_info, so later pulls don't depend on the returned pointer. A
        // null result keeps the previous record, yet the outputs still fire.
        if (const VstParamInfo* pInfo = pPlugin->R2L_GetVstParamInfo(triggerId, pIndex->R2L_GetInt(triggerId)))
            m_info = *pInfo;
    }
    FireAll(triggerId);
}

void CInstVstParameter::L2R_SetVstParameter(uint32_t triggerId, int index, float value, int)
{
    // The wanted index is pulled afresh for each change, so the comparison follows input 1 even if
    // it has sent no trigger. Without that connector the change is dropped.
    CInstInput* pIndex = GetInputConnector(1);
    if (!pIndex || index != pIndex->R2L_GetInt(triggerId))
        return;
    m_info.value = value;
    if (GetOutputCount() > 0)
        GetOutputAt(0)->L2R_TriggerId(triggerId);
}

float CInstVstParameter::R2L_GetFloat(uint32_t, int outIndex)
{
    return outIndex == 0 ? m_info.value : 0.0f;
}

CString CInstVstParameter::R2L_GetString(uint32_t, int outIndex, void*)
{
    // Outputs 1 to 3 carry the strings, while output 0 is the float answered by R2L_GetFloat.
    switch (outIndex)
    {
    case 1: return m_info.name;
    case 2: return m_info.display;
    case 3: return m_info.label;
    default: return CString();
    }
}

// ---- CInstVstParameterChange ----

void CInstVstParameterChange::L2R_SetVstParameter(uint32_t triggerId, int index, float, int)
{
    // Successive changes to one parameter are reported once: after the indices 5, 5, 7 the output
    // has fired for the first 5 and for the 7.
    if (index == m_lastIndex)
        return;
    m_lastIndex = index;
    if (GetOutputCount() > 0)
        GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// ---- CInstVSTPluginInfo ----

bool CInstVSTPluginInfo::HasLinks(int inIndex)
{
    CInstInput* pInput = GetInputConnector(inIndex);
    return pInput && pInput->GetLinkCount() > 0;
}

CString CInstVSTPluginInfo::ReadString(int inIndex)
{
    CInstInput* pInput = GetInputConnector(inIndex);
    // Each read runs under a new trigger id, so it counts as a separate pull.
    return pInput ? pInput->R2L_GetString(NewTriggerId()) : CString();
}

bool CInstVSTPluginInfo::IsTypeConnected()
{
    return HasLinks(0);
}

bool CInstVSTPluginInfo::IsEffect()
{
    CInstInput* pInput = GetInputConnector(0);
    // Type 0 means effect, and a missing connector counts as one too.
    return !pInput || pInput->R2L_GetInt(NewTriggerId()) == 0;
}

CString CInstVSTPluginInfo::GetString1() { return ReadString(1); }
CString CInstVSTPluginInfo::GetString2() { return ReadString(2); }
CString CInstVSTPluginInfo::GetString4() { return ReadString(4); }
CString CInstVSTPluginInfo::GetString5() { return ReadString(5); }

CString CInstVSTPluginInfo::GetInt3AsString()
{
    // An unlinked input gives an empty string, which keeps "not provided" apart from a linked 0,
    // returned as "0". The check also guarantees that the connector dereferenced below exists.
    if (!HasLinks(3))
        return CString();
    CString text;
    text.Format("%d", GetInputConnector(3)->R2L_GetInt(NewTriggerId()));
    return text;
}

bool CInstVSTPluginInfo::GetFlagInput()
{
    CInstInput* pInput = GetInputConnector(6);
    // False can mean a flag that is off or a missing connector; IsFlagInputConnected tells whether
    // anything is linked.
    return pInput && pInput->R2L_GetBoolean(NewTriggerId());
}

bool CInstVSTPluginInfo::IsFlagInputConnected()
{
    return HasLinks(6);
}

// ---- Registration

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstVstCanDo", &CreateInst<CInstVstCanDo> },                       // 141
    { "CInstVstParameter", &CreateInst<CInstVstParameter> },               // 142
    { "CInstVstParameterChange", &CreateInst<CInstVstParameterChange> },   // 143
    { "CInstVSTPluginInfo", &CreateInst<CInstVSTPluginInfo> },             // 427
};
}

void RegisterVstCompanionKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
