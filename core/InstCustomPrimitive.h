// CInstCustomPrimitive: a module whose contents come from a built-in
// "MODULE" resource each time it is constructed and are never written to a
// schematic; only its instance header is stored. The kinds that use it name
// their resource; the pseudo connectors are PseudoConnectors.h.
#pragma once
#include "core/InstCustom.h"

class CInstCustomPrimitive : public CInstCustom
{
public:
    // Loads the resource's module record (nothing registers for the
    // after-load pass meanwhile) and places the module at (x, y). Its
    // connectors are those of the contents, not of the descriptor. A missing
    // resource leaves an empty module, silently.
    CInstCustomPrimitive(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int resourceId);

// Overrides of CInstCustom: the instance header of a plain component, so a
// copy or a reloaded schematic rebuilds the contents from the resource.
    void SaveBin(CArchive& ar) override;
    void LoadBin(CArchive& ar, int version) override;
    CInstCustom* Duplicate(CInstCustom* pTarget) override;
    // A plain module's places, one grid unit lower and to the right.
    void UpdateConnectors() override;
};
