// CTextEditFrame: creation, focus and capture, the end of the edit and the
// painting without a window.
#include "texteditor/TextEditFrame.h"

namespace
{
constexpr int kViewId = 3;
}

CTextEditFrame::~CTextEditFrame()
{
    m_closing = true;
    DestroyWindow();
}

bool CTextEditFrame::Create(CWnd* pParent, const CRect& rect, int controlId, float zoom)
{
    m_zoom = zoom;
    return CreateChild(pParent, controlId, rect, false);
}

void CTextEditFrame::SetViewFont(float zoom)
{
    CTextViewFont font;
    font.face = "Courier New";
    font.height = static_cast<int>(2 * zoom + 0.5f);
    font.weight = 400;
    m_frameView.SetFont(font);
}

int CTextEditFrame::OnCreate()
{
    m_ending = 0;
    const CRect client = GetClientRect();
    if (!m_frameView.CreateChild(this, kViewId, client, false))
        return -1;
    SetViewFont(m_zoom);
    m_frameView.ShowWindow(true);
    return 0;
}

CString CTextEditFrame::GetText() const
{
    const CCrystalTextBuffer* pBuffer = m_frameView.GetBuffer();
    if (!pBuffer)
        pBuffer = const_cast<CCrystalEditView&>(m_frameView).FindBuffer();
    return pBuffer ? pBuffer->GetAllText() : CString();
}

void CTextEditFrame::SetTopLine(int line)
{
    // A frame that never had a window binds its view here, so that the
    // scroll position is kept for its painting.
    if (!m_frameView.GetBuffer())
        m_frameView.BindBuffer();
    m_frameView.SetTopLine(line);
}

void CTextEditFrame::DrawToGraphics(gfx::Graphics& graphics, int left, int top, int right, int bottom, float size)
{
    if (IsCreated())
        return;
    SetViewFont(size);
    if (!m_frameView.GetBuffer())
        m_frameView.BindBuffer();
    m_frameView.m_viewRect = CRect(left, top, right, bottom);
    m_frameView.PaintTo(graphics, left, top, right, bottom, true);
    m_overflow = m_frameView.GetTopLine() + m_frameView.GetScreenLines() < m_frameView.LineCount() ? 1 : 0;
    m_frameView.m_viewRect = CRect();
    // The view stays bound (the kit would detach it): its top line is the
    // scroll position the component keeps.
}

void CTextEditFrame::EndEdit(uint8_t tabbed, uint8_t clickedOutside)
{
    if (!IsCreated() || m_closing)
        return;
    const CString text = GetText();
    if (m_ending == 0)
    {
        m_ending = 1;
        TellOwnerEnded(m_textAtFocus, text, tabbed, clickedOutside);
    }
    if (!IsCreated())
        return;
    m_closing = true;
    if (GetCapture() == this || GetCapture() == &m_frameView)
        ReleaseCapture();
    CWnd* pParent = GetParent();
    const bool hadFocus = HasFocus() || m_frameView.HasFocus();
    DestroyWindow();
    m_closing = false;
    // The keys go back to the window the frame lay on.
    if (hadFocus && pParent && pParent->IsCreated())
        pParent->SetFocus();
}

void CTextEditFrame::Detach()
{
    ForgetOwner();
    m_ending = 1;
    EndEdit(0, 0);
}

// ---- Messages

void CTextEditFrame::OnSetFocus(CWnd* pOldWnd)
{
    // The focus coming back from the frame's own view keeps the text the
    // edit started from.
    if (pOldWnd != &m_frameView)
        m_textAtFocus = GetText();
    // The view holds both the keys and the mouse: the display sends the
    // keys of a window that holds the mouse only to that window. The view
    // hands presses outside back to the frame.
    // The display tells the frame at once that it lost the focus to its
    // view: that is no end of the edit.
    m_passingFocus = true;
    m_frameView.SetFocus();
    m_passingFocus = false;
    m_frameView.SetCapture();
}

void CTextEditFrame::OnKillFocus(CWnd* pNewWnd)
{
    if (pNewWnd != &m_frameView && !m_passingFocus)
        EndEdit(0, 0);
}

void CTextEditFrame::OnLButtonDown(unsigned flags, CPoint point)
{
    if (!GetClientRect().PtInRect(point))
        EndEdit(0, 1);
    else if (m_ending == 0)
        m_frameView.OnLButtonDown(flags, point);
}

void CTextEditFrame::OnLButtonDblClk(unsigned flags, CPoint point)
{
    if (m_ending == 0)
        m_frameView.OnLButtonDblClk(flags, point);
}

void CTextEditFrame::OnLButtonUp(unsigned flags, CPoint point)
{
    if (m_ending == 0)
        m_frameView.OnLButtonUp(flags, point);
    // The view keeps the mouse so that the next press outside still ends
    // the edit.
    if (IsCreated() && m_ending == 0)
        m_frameView.SetCapture();
}

void CTextEditFrame::OnMouseMove(unsigned flags, CPoint point)
{
    m_frameView.OnMouseMove(flags, point);
    if (IsCreated() && m_ending == 0 && GetCapture() != &m_frameView)
        m_frameView.SetCapture();
}

void CTextEditFrame::OnKeyDown(unsigned vk, unsigned, unsigned)
{
    if (vk == VK_TAB)
        EndEdit(1, 0);
    else if (vk == VK_ESCAPE)
        EndEdit(0, 0);
}

void CTextEditFrame::OnChar(unsigned ch, unsigned, unsigned)
{
    if ((ch == '\t' || ch == 0x1B) && (GetCapture() == this || GetCapture() == &m_frameView))
        ReleaseCapture();
}
