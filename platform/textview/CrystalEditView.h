// CCrystalEditView: the editable text view. Typed characters replace the
// selection, Enter starts a line with the indent of the one above,
// Backspace and Delete remove, and cut, copy, paste, undo and redo run as
// commands (menu ids or their keys). Each edit ends its undo group, which
// tells the view (OnEditDone). Text dragged with the mouse drops inside the
// view through its CEditDropTargetImpl. Main thread.
#pragma once
#include "platform/textview/CrystalTextView.h"
#include "platform/textview/EditDropTargetImpl.h"

class CCrystalEditView : public CCrystalTextView
{
public:
    CCrystalEditView();

    bool GetAutoIndent() const { return m_autoIndent; }
    void SetAutoIndent(bool on) { m_autoIndent = on; }
    bool GetOverwriteMode() const { return m_overwrite; }
    void SetOverwriteMode(bool on) { m_overwrite = on; }

    // The selection replaced by text as one undo group (a drop, a paste).
    bool ReplaceSelection(const CString& text, int action);

// ---- Commands
    virtual void OnEditCut();
    virtual void OnEditPaste();
    virtual void OnEditUndo();
    virtual void OnEditRedo();
    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override;

// ---- Window
    void OnChar(unsigned ch, unsigned repeat, unsigned flags) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnMouseMove(unsigned flags, CPoint point) override;
    void OnLButtonUp(unsigned flags, CPoint point) override;

private:
    // Removes the selection (no group end); false when there is none.
    bool DeleteSelection(int action);
    void DeleteAtCaret(bool backwards);

    CEditDropTargetImpl m_dropTarget;
    bool m_autoIndent = true;
    bool m_overwrite = false;
    bool m_dragging = false;
};
