// CInstAllInProp, CInstAllOutProp: the editor module's side of a property
// binding.
#include "core/PropertyConnectors.h"

#include "core/PropertyBinding.h"

CInstAllInProp::CInstAllInProp(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                               CPropertyBinding* pBinding)
    : CInstAllIn(pSynth, pParent, pSymbol, x, y), m_binding(pBinding)
{
}

// The trigger id is the only thing handed on, so the binding gives the same number whichever
// editor input or output index asks.
float CInstAllInProp::R2L_GetFloat(uint32_t triggerId, int)
{
    return m_binding->GetOwnerFloat(triggerId);
}

int CInstAllInProp::R2L_GetInt(uint32_t triggerId, int)
{
    return m_binding->GetOwnerInt(triggerId);
}

bool CInstAllInProp::R2L_GetBoolean(uint32_t triggerId, int)
{
    return m_binding->GetOwnerBoolean(triggerId);
}

ArgbColour* CInstAllInProp::R2L_GetColor(uint32_t triggerId, int)
{
    return m_binding->GetOwnerColor(triggerId);
}

// Text is the one pull that passes m_inIndex, because the binding's answer differs per editor
// input; the output index and the context are dropped.
CString CInstAllInProp::R2L_GetString(uint32_t triggerId, int, void*)
{
    return m_binding->GetOwnerString(triggerId, m_inIndex);
}

CInstAllOutProp::CInstAllOutProp(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                 CPropertyBinding* pBinding)
    : CInstAllOut(pSynth, pParent, pSymbol, x, y), m_binding(pBinding)
{
}

// No value comes with the call and the input index is dropped; the binding gets only the trigger
// id and reads the edited value itself.
void CInstAllOutProp::L2R_TriggerId(uint32_t triggerId, int)
{
    m_binding->SetOwnerValue(triggerId);
}

namespace
{
void KeepTarget(CPropertyBinding* pBinding)
{
    // A null binding is simply skipped here, whereas the pulls and L2R_TriggerId dereference
    // m_binding directly and need it set.
    if (pBinding)
        pBinding->SetKeepTarget(true);
}
}

void CInstAllInProp::KeepPropertyPanel()
{
    KeepTarget(m_binding);
}

void CInstAllOutProp::KeepPropertyPanel()
{
    KeepTarget(m_binding);
}
