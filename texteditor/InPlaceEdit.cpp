// CInPlaceEdit, CVQEdit, CVQGuiEdit: the end of an in-place edit, told once.
#include "texteditor/InPlaceEdit.h"

#include "platform/thread/MainLoop.h"
#include "texteditor/EditChangeNotify.h"

// ---- CInPlaceEdit

bool CInPlaceEdit::Create(CWnd* pParent, const CRect& rect, int controlId, bool visible)
{
    return CreateChild(pParent, controlId, rect, visible);
}

int CInPlaceEdit::OnCreate()
{
    // Clearing the flag here lets a box that is created again report its end again.
    m_notified = 0;
    CEditChild::SetFont("Arial", GetClientRect().Height(), false, false);
    return 0;
}

void CInPlaceEdit::SetFont(const CString& face, int style, float height)
{
    // Adding 0.5 before the truncation rounds to the nearest pixel: 12.4 gives 12 and 12.5 gives
    // 13.
    const int pixels = height != 0 ? static_cast<int>(height + 0.5f)
                                   : static_cast<int>(GetClientRect().Height() + 0.5f);
    CEditChild::SetFont(face, pixels, style == 1, style == 2);
}

void CInPlaceEdit::EndEdit(uint8_t /*tabbed*/, uint8_t /*clickedOutside*/)
{
    if (!IsCreated())
        return;
    if (m_notified == 0)
    {
        // Set before the parent is told, because a handler that moves the focus can lead through
        // OnKillFocus back into EndEdit, and that inner call must not report twice.
        m_notified = 1;
        if (CWnd* pParent = GetParent())
        {
            InPlaceEditNotify record;
            record.hwndFrom = this;
            record.idFrom = GetDlgCtrlID();
            CWnd::SendNotify(pParent, static_cast<uintptr_t>(GetDlgCtrlID()), record);
        }
    }
    if (GetCapture() == this)
        ReleaseCapture();
    // The keys go back to the window the box lay on.
    CWnd* pParent = GetParent();
    // Parent and focus are read while the window still exists. The focus is handed back only if
    // the box had it, so a user who has moved to another window is not pulled back.
    const bool hadFocus = HasFocus();
    DestroyWindow();
    if (hadFocus && pParent && pParent->IsCreated())
        pParent->SetFocus();
}

void CInPlaceEdit::OnKeyDown(unsigned vk, unsigned repeat, unsigned flags)
{
    switch (vk)
    {
    case VK_RETURN:
        if (IsMultiLine())
            CEditChild::OnKeyDown(vk, repeat, flags);
        else
            EndEdit(0, 0);
        return;
    case VK_TAB:
        EndEdit(1, 0);
        return;
    case VK_ESCAPE:
        // Restored first, so that the final text EndEdit reads is the one from focus.
        SetText(m_textAtFocus);
        EndEdit(0, 0);
        return;
    default:
        // The box's own keys only: copy, cut and paste act on it, every
        // other shortcut of the program does nothing here.
        CEditChild::OnKeyDown(vk, repeat, flags);
        return;
    }
}

void CInPlaceEdit::OnChar(unsigned ch, unsigned repeat, unsigned flags)
{
    if (ch == '\t' || ch == 0x1B || (ch == '\r' && !IsMultiLine()))
    {
        if (GetCapture() == this)
            ReleaseCapture();
        return;
    }
    CEditChild::OnChar(ch, repeat, flags);
}

void CInPlaceEdit::OnSetFocus(CWnd* pOldWnd)
{
    CEditChild::OnSetFocus(pOldWnd);
    m_textAtFocus = GetText();
    // With the mouse captured, presses outside the box reach OnLButtonDown too, with a point
    // outside the client rectangle.
    SetCapture();
}

void CInPlaceEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEditChild::OnKillFocus(pNewWnd);
    EndEdit(0, 0);
}

void CInPlaceEdit::OnLButtonDown(unsigned flags, CPoint point)
{
    if (GetClientRect().PtInRect(point))
        CEditChild::OnLButtonDown(flags, point);
    else
        EndEdit(0, 1);
}

void CInPlaceEdit::OnLButtonUp(unsigned flags, CPoint point)
{
    CEditChild::OnLButtonUp(flags, point);
    // Captured again after the base handling, so the next press outside still ends the edit.
    if (IsCreated())
        SetCapture();
}

// ---- CVQEdit

int CVQEdit::OnCreate()
{
    const int result = CInPlaceEdit::OnCreate();
    m_ending = 0;
    return result;
}

void CVQEdit::OnTextChanged()
{
    if (m_owner)
        m_owner->OnEditChanged();
}

void CVQEdit::EndEdit(uint8_t tabbed, uint8_t clickedOutside)
{
    const CString text = GetText();
    if (m_ending != 0)
        return;
    // Only the call that finds m_deleting clear disposes of the box. With both flags set before
    // the owner is called, a nested EndEdit returns at once, and an Abandon from the owner's
    // handler just clears m_owner and leaves the deletion to this call.
    const bool deletes = m_deleting == 0;
    m_deleting = 1;
    m_ending = 1;
    if (m_owner)
        m_owner->SendEditNotify(m_textAtFocus, text, tabbed, clickedOutside);
    CInPlaceEdit::EndEdit(tabbed, clickedOutside);
    if (deletes)
    {
        if (m_owner)
            m_owner->EditBoxClosed();
        m_owner = nullptr;
        DeleteLater();
    }
}

void CVQEdit::Abandon()
{
    m_owner = nullptr;
    // If DestroyWindow takes the focus away, the resulting EndEdit returns here without telling
    // the owner or the parent.
    m_ending = 1;
    if (m_deleting != 0)
        return;
    m_deleting = 1;
    if (GetCapture() == this)
        ReleaseCapture();
    DestroyWindow();
    DeleteLater();
}

void CVQEdit::DeleteLater()
{
    // The handler that ended the edit may still be on the stack.
    PostToMainThread([this] { delete this; });
}

// ---- CVQGuiEdit

int CVQGuiEdit::OnCreate()
{
    const int result = CInPlaceEdit::OnCreate();
    m_ending = 0;
    return result;
}

void CVQGuiEdit::OnTextChanged()
{
    if (m_owner)
        m_owner->OnTextChanged();
}

void CVQGuiEdit::EndEdit(uint8_t tabbed, uint8_t clickedOutside)
{
    const CString text = GetText();
    // The owner is told at most once per created window, while the base runs on every call and
    // does nothing once the window is gone. The object is not deleted, and OnCreate clears
    // m_ending for the next edit.
    if (m_ending == 0 && IsCreated())
    {
        m_ending = 1;
        if (m_owner)
            m_owner->OnEditEnded(m_textAtFocus, text, tabbed, clickedOutside);
    }
    CInPlaceEdit::EndEdit(tabbed, clickedOutside);
}
