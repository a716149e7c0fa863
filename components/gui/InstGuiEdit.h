// CInstGuiEdit: the Edit Control of front panels. It shows a text in the
// area of its View; a press on it, or a Start trigger, opens an edit window
// (CVQGuiEdit) over the area, and the text goes out while the user types,
// or only when the edit ends when Trig is set. Main thread.
#pragma once
#include "core/InstDrawBase.h"
#include "texteditor/InPlaceEdit.h"

class CInstFactory;

class CInstGuiEdit : public CInstDrawBase, public IGuiEditOwner
{
public:
    using CInstDrawBase::CInstDrawBase;
    // The edit window is closed first.
    ~CInstGuiEdit() override;

    const CString& GetText() const { return m_text; }
    bool IsEditWindowOpen() const { return m_window.IsCreated(); }
    CVQGuiEdit& GetEditWindow() { return m_window; }

    // Opens the edit window over the area (nothing without an engine, an
    // area, a window area or while one is open).
    void StartEditing();
    // Unless held: a fresh trigger out of Current Text.
    virtual void FireChanged();

// The edit window's calls (IGuiEditOwner)
    void OnTextChanged() override;
    void OnEditEnded(const CString& before, const CString& after, uint8_t tabbed, uint8_t clickedOutside) override;

// Overrides of CInst
    // While editing the window shows the text; without an area nothing is
    // drawn. The call always goes on down output 0.
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale, int inIndex,
                  void* pContext, const Area* pClip) override;
    // Down the chain first, else inside the area (edges included).
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    int L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y) override;
    // Set (5) takes a new text once per trigger id; Start (7) opens the
    // window.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    // Is Editing: the window is open and not closing.
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    void SetEditTextRaw(const CString& text) override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Edit Control"; }
    CString GetDescription() override { return "Allows you to put an edit box on the front panel of a module"; }

private:
    void SendOut(int outIndex);

    uint32_t m_lastSetTrigger = 0xFFFFFFFF;
    CVQGuiEdit m_window { this };
    CString m_text;
    uint8_t m_holdChanges = 0;
    uint8_t m_triggerOnFinish = 0;
    uint8_t m_notEditing = 1;
};

void RegisterGuiEditKinds(CInstFactory& factory);
