// CInstCustomPrimitive: construction from a built-in module record, the
// instance header in place of the module record, and its connector places.
#include "core/InstCustomPrimitive.h"

#include "core/InstInput.h"
#include "core/InstOutput.h"

CInstCustomPrimitive::CInstCustomPrimitive(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                           int resourceId)
    : CInstCustom(pSynth, pParent, pSymbol, x, y)
{
    // The contents give the module its connectors: drop the ones the base
    // made from the kind's descriptor (nothing links to them yet).
    for (CObject* p : m_inputs)
        delete static_cast<CInstInput*>(p);
    m_inputs.RemoveAll();
    for (CObject* p : m_outputs)
        delete static_cast<CInstOutput*>(p);
    m_outputs.RemoveAll();

    CLoadingPaused loading(pSynth);
    if (!LoadResourceRecord(resourceId))
        return;
    m_x = static_cast<uint16_t>(x);
    m_y = static_cast<uint16_t>(y);
    SetModuleId(0);
    CInstCustom::AfterDuplicate();
}

void CInstCustomPrimitive::SaveBin(CArchive& ar)
{
    CInst::SaveBin(ar);
}

void CInstCustomPrimitive::LoadBin(CArchive& ar, int version)
{
    CInst::LoadBin(ar, version);
}

CInstCustom* CInstCustomPrimitive::Duplicate(CInstCustom* pTarget)
{
    CInst* pCopy = CInst::Duplicate(pTarget);
    return pCopy && pCopy->IsModule() ? static_cast<CInstCustom*>(pCopy) : nullptr;
}

void CInstCustomPrimitive::UpdateConnectors()
{
    CInstCustom::UpdateConnectors();
    // One grid unit lower and to the right of a plain module's places.
    for (int i = 0; i < GetInputCount(); i++)
        GetInputAt(static_cast<short>(i))->SetOffset(GetBoxOffsetX() + 1, 2 * i + 3);
    for (int i = 0; i < GetOutputCount(); i++)
        GetOutputAt(static_cast<short>(i))->SetOffset(GetPanelWidth() + GetBoxOffsetX() + 1, 2 * i + 3);
}
