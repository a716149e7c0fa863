// CVQEditView: owner notifications, the end of the edit on focus loss, the
// keys that belong to the frame, the wheel.
#include "texteditor/VQEditView.h"

#include "texteditor/TextEditFrame.h"

CVQEditView::CVQEditView()
{
    m_buffer.ResetEmpty(0);
}

CVQEditView::~CVQEditView()
{
    DestroyWindow();
    UnbindBuffer();
    m_buffer.FreeAllLines();
}

void CVQEditView::SetText(const CString& text)
{
    m_buffer.ReplaceAll(this, text);
}

void CVQEditView::OnEditDone(int action, const CString& text)
{
    CCrystalEditView::OnEditDone(action, text);
    NotifyOwner();
}

bool CVQEditView::OnCommand(unsigned id, unsigned code, CWnd* pFrom)
{
    const bool handled = CCrystalEditView::OnCommand(id, code, pFrom);
    switch (id)
    {
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
        NotifyOwner();
        break;
    default:
        break;
    }
    return handled;
}

void CVQEditView::OnKillFocus(CWnd* pNewWnd)
{
    CCrystalEditView::OnKillFocus(pNewWnd);
    // The focus going to the view's own frame comes straight back (the
    // display's focus events may reach the frame after the view took the
    // focus): the edit goes on.
    auto* pFrame = dynamic_cast<CTextEditFrame*>(GetParent());
    if (pFrame && pNewWnd != pFrame)
        pFrame->EndEdit(0, 0);
}

void CVQEditView::OnKeyDown(unsigned vk, unsigned repeat, unsigned flags)
{
    auto* pFrame = dynamic_cast<CTextEditFrame*>(GetParent());
    if (pFrame && (vk == VK_TAB || vk == VK_ESCAPE))
        pFrame->OnKeyDown(vk, repeat, flags);
    else
        CCrystalEditView::OnKeyDown(vk, repeat, flags);
}

bool CVQEditView::OnMouseWheel(unsigned, short delta, CPoint)
{
    SetTopLine(WheelTopLine(delta));
    return true;
}

void CVQEditView::OnLButtonDown(unsigned flags, CPoint point)
{
    auto* pFrame = dynamic_cast<CTextEditFrame*>(GetParent());
    if (pFrame && !GetClientRect().PtInRect(point))
        pFrame->EndEdit(0, 1);
    else
        CCrystalEditView::OnLButtonDown(flags, point);
}

void CVQEditView::OnLButtonUp(unsigned flags, CPoint point)
{
    CCrystalEditView::OnLButtonUp(flags, point);
    if (IsCreated() && dynamic_cast<CTextEditFrame*>(GetParent()))
        SetCapture();
}
