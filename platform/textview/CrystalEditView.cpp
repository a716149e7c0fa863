// CCrystalEditView: typing, deleting, the edit commands and text drags.
#include "platform/textview/CrystalEditView.h"

#include "platform/window/Clipboard.h"
#include "platform/window/KeyState.h"

// Turns characters, keys, command ids and mouse drags into edits of the bound buffer. An edit
// removes the selection or a range, inserts any new text at the cursor, moves the cursor to the
// resulting position and then closes the undo group, so that its steps are undone together.
// Shortcut keys are sent as commands and come back through OnCommand, which calls the same
// handlers as a menu would. A drag starts from the pending press, becomes real in OnMouseMove and
// is dropped in OnLButtonUp.
CCrystalEditView::CCrystalEditView() : m_dropTarget(this)
{
}

bool CCrystalEditView::DeleteSelection(int action)
{
    CTextPos start, end;
    GetSelection(&start, &end);
    if (!IsSelection() || !GetBuffer() || !GetBuffer()->DeleteText(this, start, end, action))
        return false;
    // Callers insert at the cursor next, so it must stand where the removed text began.
    SetCursorPos(start);
    return true;
}

bool CCrystalEditView::ReplaceSelection(const CString& text, int action)
{
    CCrystalTextBuffer* pBuffer = GetBuffer();
    if (!pBuffer || pBuffer->IsReadOnly())
        return false;
    DeleteSelection(action);
    // Stays the result when text is empty, as in a cut.
    CTextPos end = GetCursorPos();
    if (!text.IsEmpty())
        pBuffer->InsertText(this, GetCursorPos(), text, &end, action);
    SetCursorPos(end);
    // Comes after both steps; closing between them would split the replacement into two undos.
    pBuffer->CloseUndoGroup(this);
    return true;
}

void CCrystalEditView::DeleteAtCaret(bool backwards)
{
    CCrystalTextBuffer* pBuffer = GetBuffer();
    CTextPos start, end;
    if (!pBuffer || pBuffer->IsReadOnly() || !Caret().DeletionRange(*this, backwards, &start, &end))
        return;
    // The action is stored with the undo record and handed to OnEditDone when the group closes.
    pBuffer->DeleteText(this, start, end, backwards ? CE_ACTION_BACKSPACE : CE_ACTION_DELETE);
    SetCursorPos(start);
    pBuffer->CloseUndoGroup(this);
}

// ---- Typing

void CCrystalEditView::OnChar(unsigned ch, unsigned, unsigned)
{
    CCrystalTextBuffer* pBuffer = GetBuffer();
    // With Control down the key belongs to the shortcuts in OnKeyDown, not to the text.
    if (!pBuffer || pBuffer->IsReadOnly() || GetKeyState(VK_CONTROL) < 0)
        return;
    if (ch == '\r')
    {
        CString text("\r\n");
        if (m_autoIndent)
        {
            // The indent is copied before the selection is deleted, since LineText gives a
            // reference to a line that the edit may change. A line of "\t  x" yields CR LF, a tab
            // and two spaces; an all-blank line is copied whole.
            const std::string& above = LineText(GetCursorPos().line);
            const size_t blanks = above.find_first_not_of(" \t");
            text += CString(above.substr(0, blanks == std::string::npos ? above.size() : blanks));
        }
        DeleteSelection(CE_ACTION_TYPING);
        CTextPos end;
        pBuffer->InsertText(this, GetCursorPos(), text, &end, CE_ACTION_TYPING);
        SetCursorPos(end);
        pBuffer->CloseUndoGroup(this);
        return;
    }
    // Other control characters are keys, not text.
    if (!IsTypedChar(ch, false))
        return;
    const char c = static_cast<char>(ch);
    // A deleted selection already made room, so overwriting applies only without one.
    if (!DeleteSelection(CE_ACTION_TYPING) && m_overwrite)
    {
        const CTextPos at = GetCursorPos();
        // At the line end there is nothing to overwrite, and the line break is kept. In "abc" with
        // the cursor at column 1, typing X gives "aXc".
        if (at.col < LineLength(at.line))
            pBuffer->DeleteText(this, at, CTextPos{ at.line, at.col + 1 }, CE_ACTION_TYPING);
    }
    CTextPos end;
    pBuffer->InsertText(this, GetCursorPos(), CString(&c, 1), &end, CE_ACTION_TYPING);
    SetCursorPos(end);
    pBuffer->CloseUndoGroup(this);
}

void CCrystalEditView::OnKeyDown(unsigned vk, unsigned repeat, unsigned flags)
{
    switch (EditKeyOf(vk, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0))
    {
    case EditKey::Backspace:
    case EditKey::Delete:
        // Both keys share this case; vk tells the direction.
        DeleteAtCaret(vk == VK_BACK);
        return;
    case EditKey::Overwrite:
        m_overwrite = !m_overwrite;
        return;
    case EditKey::Cut:
        SendCommand(ID_EDIT_CUT);
        return;
    case EditKey::Paste:
        SendCommand(ID_EDIT_PASTE);
        return;
    case EditKey::Undo:
        SendCommand(ID_EDIT_UNDO);
        return;
    case EditKey::Redo:
        SendCommand(ID_EDIT_REDO);
        return;
    default:
        CCrystalTextView::OnKeyDown(vk, repeat, flags);
        return;
    }
}

// ---- Commands

void CCrystalEditView::OnEditCut()
{
    if (!IsSelection())
        return;
    // Copied first, because the replacement removes the selection. In a read-only buffer the text
    // is copied and nothing is removed.
    SetClipboardText(GetSelectedText());
    ReplaceSelection(CString(), CE_ACTION_CUT);
}

void CCrystalEditView::OnEditPaste()
{
    CString text;
    // Empty clipboard text is ignored, or the paste would just delete the selection.
    if (GetClipboardText(&text) && !text.IsEmpty())
        ReplaceSelection(text, CE_ACTION_PASTE);
}

void CCrystalEditView::OnEditUndo()
{
    CTextPos caret;
    if (GetBuffer() && GetBuffer()->Undo(&caret))
        SetCursorPos(caret);
}

void CCrystalEditView::OnEditRedo()
{
    CTextPos caret;
    if (GetBuffer() && GetBuffer()->Redo(&caret))
        SetCursorPos(caret);
}

bool CCrystalEditView::OnCommand(unsigned id, unsigned code, CWnd* pFrom)
{
    switch (id)
    {
    case ID_EDIT_CUT:
        OnEditCut();
        return true;
    case ID_EDIT_PASTE:
        OnEditPaste();
        return true;
    case ID_EDIT_UNDO:
        OnEditUndo();
        return true;
    case ID_EDIT_REDO:
        OnEditRedo();
        return true;
    default:
        return CCrystalTextView::OnCommand(id, code, pFrom);
    }
}

// ---- Dragging text

void CCrystalEditView::OnMouseMove(unsigned flags, CPoint point)
{
    // A press turns into a drag only at another text position, so a slight movement within one
    // position remains a click.
    if (m_dragPending && PositionAt(point) != m_dragFrom)
        m_dragging = true;
    CCrystalTextView::OnMouseMove(flags, point);
}

void CCrystalEditView::OnLButtonUp(unsigned flags, CPoint point)
{
    // A pending press that never became a drag keeps m_dragPending for the base class.
    if (m_dragPending && m_dragging)
    {
        m_dragging = false;
        m_dragPending = false;
        CTextPos start, end;
        GetSelection(&start, &end);
        // A refused drop continues to the base class with both flags already cleared.
        if (m_dropTarget.Drop(start, end, PositionAt(point)))
            return;
    }
    m_dragging = false;
    CCrystalTextView::OnLButtonUp(flags, point);
}
