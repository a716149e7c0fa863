// Small components that change how the module holding them looks or
// behaves: Tooltip Help (170, the module's help text), Custom Dialog (285),
// After Duplicate (551), Developer (405, read by CInstCustom::IsHighLevel)
// and the edition flag (526).
#pragma once
#include "core/Inst.h"

class CVQCustomDlg;

// Main thread (editing, loading, duplicating).
class CInstMHelp : public CInst
{
public:
    static constexpr int kTypeId = 170;
    using CInst::CInst;
    bool TriggerOnConnect(int) override { return false; }
    CString GetDisplayName() override { return "Tooltip Help"; }
    CString GetDescription() override;
};

// Show (input 3) runs the custom dialog window (CVQCustomDlg) modally with
// the view on output 0; the engine knows it as its current custom dialog
// while it is up. Main thread.
class CInstCustomDlg : public CInst
{
public:
    using CInst::CInst;
    ~CInstCustomDlg() override;
    // Input 3 opens the dialog and returns when it closes; the others and a
    // Show while the dialog is up do nothing.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // The open dialog repaints whole.
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;
    // The window shown, or null.
    CVQCustomDlg* GetOpenDialog() const { return m_pDialog; }
    CString GetDisplayName() override { return "Custom Dialog"; }
    CString GetDescription() override { return "Used for creating a custom dialog box"; }
    void OnEditMouse(MouseEvent* pEvent) override;
    bool HitTestControl(float x, float y) override;
    // The dialog shows the view at 8 pixels per grid unit from its origin.
    bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex) override;
    // What the dialog's painting draws: output 0's links at scale 8.
    void DrawForDialog(gfx::Graphics& graphics);

private:
    // The client size the dialog opens with: Width and Height (grid units)
    // at 8 pixels each when they are usable, else the dialog's default.
    void DialogSize(uint32_t triggerId, int* pWidth, int* pHeight);

    CVQCustomDlg* m_pDialog = nullptr;      // on the stack of the Show call
    bool* m_pAlive = nullptr;               // the Show call's flag: cleared when this goes first
};

class CInstAfterDuplicate : public CInst
{
public:
    using CInst::CInst;
    // One trigger out of output 0; the module calls it on its contents
    // after a copy made outside a document load.
    void AfterDuplicate() override;
    bool TriggerOnConnect(int) override { return false; }
    CString GetDisplayName() override { return "After Duplicate"; }
    CString GetDescription() override
    {
        return "Sends one trigger through the output after a module containing it is duplicated";
    }
};

class CInstLowLevel : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Developer"; }
    CString GetDescription() override { return "Place inside a module to make it only show in developer mode"; }
};

class CInstVQHX : public CInst
{
public:
    using CInst::CInst;
    bool IsHidden() const { return m_hide; }
    // Input 0 pulled with the trigger id; the value is also answered.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void SaveData(CArchive& ar) override;
    // One byte from version 115; older files carry nothing.
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override;
    CString GetDescription() override;

private:
    bool m_hide = false;
};
