// The item editors: a data constant fixed to its type and kind.
#include "components/data/InstEditItems.h"

#include "catalogue/ConnType.h"
#include "core/InstFactory.h"

// Builds three fixed-type editors on one shared constructor, to which each passes its own
// ConnString, ConnFloat or ConnInt. The type is set there through the base class's SetType,
// because the override in CInstEditItem does nothing and would leave it unset. The table at the
// end pairs each class name with its creator for the factory.
CInstEditItem::CInstEditItem(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int type)
    : CInstAllEdit(pSynth, pParent, pSymbol, x, y)
{
    // The constant's own type switch takes the constant kinds' descriptors;
    // the item editor keeps its own.
    CInstAllEdit::SetType(type);
    // Must follow SetType: in the other order the item would end up with the descriptor of a data
    // constant.
    m_pSymbol = pSymbol;
    m_itemEditor = 1;
}

CString CInstEditItem::GetDescription()
{
    switch (GetValueType())
    {
    case ConnFloat: return "Floating point data component";
    case ConnInt: return "Integer data component";
    default: return "Text string data component";
    }
}

CInstEditString::CInstEditString(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstEditItem(pSynth, pParent, pSymbol, x, y, ConnString)
{
}

CInstEditFloat::CInstEditFloat(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstEditItem(pSynth, pParent, pSymbol, x, y, ConnFloat)
{
}

CInstEditInt::CInstEditInt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstEditItem(pSynth, pParent, pSymbol, x, y, ConnInt)
{
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstEditString", &CreateInst<CInstEditString> },      // 117
    { "CInstEditFloat", &CreateInst<CInstEditFloat> },        // 118
    { "CInstEditInt", &CreateInst<CInstEditInt> },            // 119
};
}

void RegisterEditItemKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
