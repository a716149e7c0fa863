// The item editors String, Float and Int (CInstEditString, CInstEditFloat,
// CInstEditInt): value boxes of one fixed type that a module counts as its
// variables. They behave as the data constants of their type (typing,
// dragging, triggers, pulls, stream lanes, record) but keep their own kind
// and type, and their edit box spares the right-most grid square whatever
// the type.
#pragma once
#include "components/data/InstAllEdit.h"

class CInstEditItem : public CInstAllEdit
{
public:
    CInstEditItem(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int type);

    // The type is fixed.
    void SetType(int type) override {}
    bool IsGenericInput(int) override { return false; }
    bool IsGenericOutput(int) override { return false; }
    CString GetDescription() override;

protected:
    float EditInset(float zoom) const override { return zoom; }
    uint32_t DragColour() const override { return 0xFF008400; }
};

class CInstEditString : public CInstEditItem
{
public:
    CInstEditString(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
};

class CInstEditFloat : public CInstEditItem
{
public:
    CInstEditFloat(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
};

class CInstEditInt : public CInstEditItem
{
public:
    CInstEditInt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
};

void RegisterEditItemKinds(CInstFactory& factory);
