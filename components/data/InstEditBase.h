// CInstEditBase: the base of the components that hold one text shown in a
// value box (the data constants, later the item editors): the text, the box
// width, the change trigger, the saved record, the drawing of the box and
// the in-place edit box (CVQEdit) laid over it while the user types.
#pragma once
#include "core/InstProperty.h"
#include "texteditor/InPlaceEdit.h"

class CNamedArea;

// The module property base the edit components stand on.
using CInstPropertyBase = CInstProperty;

// An edit component's redraw after its edit ends: drawn again when it is in
// view, and out of the engine's pending-redraw list (its flag cleared).
void RestoreEditRedraw(CInst& inst, uint8_t& redrawPending);

class CInstEditBase : public CInstPropertyBase, public IEditBoxOwner
{
public:
    CInstEditBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // An open edit box is closed first (without telling anyone).
    ~CInstEditBase() override;

// Own operations
    // Unless suppressed: a fresh trigger id into m_lastTriggerId, sent from
    // output 0. Derived classes parse the text first.
    virtual void FireChanged();
    // Asks for a redraw of the whole component (a deferred one).
    void RequestRedraw();
    // Opens the in-place edit box over the value box (nothing without an
    // "editArea", without a window to lay it on, or while one is open).
    virtual void BeginEdit();
    // The open edit box; null when none.
    CVQEdit* GetEditBox() const { return m_editBox; }
    // The value box's "editArea" of the kind; null when it has none.
    CNamedArea* FindEditArea() const;

// The edit box's calls (IEditBoxOwner)
    // Every change of the box's text: taken and committed (a trigger).
    void OnEditChanged() override;
    // Once, when the box ends: EditChangeNotify to the schematic window.
    void SendEditNotify(const CString& before, const CString& after, uint8_t tabbed,
                        uint8_t clickedOutside) override;
    void EditBoxClosed() override { m_editBox = nullptr; }
    const CString& GetText() const { return m_text; }
    float GetBoxWidth() const { return m_width; }

// Overrides of CInst
    // The record of the property base follows the width.
    void SaveData(CArchive& ar) override;
    // The box at (x, y - 1) and the caption above it.
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    // The frame, the value field and its text; (x, y) one grid row above
    // the component.
    void DrawZoomed(gfx::Graphics& graphics, float x, float y, float zoom) override;
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    // A left press opens the edit box.
    void OnEditMouse(MouseEvent* pEvent) override;
    // Inside the value field (left and top edges in, right and bottom out).
    bool HitTestControl(float x, float y) override;
    int IsOutsideEditRect(int px, int py) override { return 1; }
    bool HasEditControl() override { return true; }
    void ShowEditControl() override { BeginEdit(); }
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
    // Pixels the edit box leaves free at the right of the value field.
    virtual float EditInset(float zoom) const { return zoom; }
    // The text the value field shows.
    virtual CString DisplayText() { return m_text; }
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
    CVQEdit* m_editBox = nullptr;   // the open edit box (it deletes itself)
};
