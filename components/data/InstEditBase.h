// CInstEditBase: the base of the components that hold one text shown in a
// value box (the data constants, later the item editors): the text, the box
// width, the change trigger and the saved record. Drawing the box and the
// in-place edit box belong to the edit-box layer and are not here.
#pragma once
#include "core/InstProperty.h"

// The module property base the edit components stand on.
using CInstPropertyBase = CInstProperty;

class CInstEditBase : public CInstPropertyBase
{
public:
    CInstEditBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

// Own operations
    // Unless suppressed: a fresh trigger id into m_lastTriggerId, sent from
    // output 0. Derived classes parse the text first.
    virtual void FireChanged();
    // Asks for a redraw of the whole component (a deferred one).
    void RequestRedraw();
    const CString& GetText() const { return m_text; }
    float GetBoxWidth() const { return m_width; }

// Overrides of CInst
    // The record of the property base follows the width.
    void SaveData(CArchive& ar) override;
    // Width from version 4 (and the connectors follow it), then the
    // property record.
    void LoadData(CArchive& ar, int version) override;
    // The box is w - 4 wide (at least 1); outputs sit at its right edge.
    void Resize(float w, float h) override;
    bool IsResizable() override { return true; }
    void Disable() override;
    void StopRunning() override;
    // Element 0 becomes the text and is committed; an empty list changes
    // nothing.
    void SetEditText(CStringArray* pText) override;
    // A new array of one element, the text; the caller owns it.
    CStringArray* GetEditText() override;
    void SetEditTextRaw(const CString& text) override;
    // The engine's pending-redraw callback.
    void RestoreEditState() override;

protected:
    // The float, integer and string boxes share one editor module.
    int GetEditorModuleId() const override { return 184; }

protected:
    CString m_text;                 // what the box shows
    uint8_t m_itemEditor = 0;       // 1: edits an item of a reference context
    int32_t m_itemIndex = 0;
    uint8_t m_suppressFire = 0;     // while 1 FireChanged sends nothing
    uint32_t m_lastTriggerId = 0xFFFFFFFF;     // last sent from output 0 (or taken from input)
    uint32_t m_lastPullId = 0xFFFFFFFF;        // last pull answered
    float m_width = 10.0f;          // box width, grid units
    uint8_t m_redrawPending = 0;    // waiting in the engine's pending-redraw list
};
