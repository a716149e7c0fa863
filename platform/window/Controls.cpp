// The layer's own dialog controls.
#include "platform/window/Controls.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "platform/window/Beep.h"
#include "platform/window/Dialog.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>

#include <utility>

namespace
{
// Draws the dialog controls with the graphics layer and turns mouse and keys into commands for the
// parent window. Setters store a value and invalidate; OnPaint then draws the whole control from
// the stored values. Buttons and the list box report through SendCommand with their control
// number, after their own state is up to date, because the parent may destroy them during that
// call. In the list box, user selection passes through Select and scrolling through ScrollTo,
// which keep the indices in range.
constexpr gfx::ARGB kFace = 0xFFF0F0F0;
constexpr gfx::ARGB kFacePressed = 0xFFD8D8D8;
constexpr gfx::ARGB kBorder = 0xFF7A7A7A;
constexpr gfx::ARGB kText = 0xFF000000;
constexpr gfx::ARGB kBoxFace = 0xFFFFFFFF;
constexpr gfx::ARGB kSelectedFace = 0xFF3269C3;
constexpr gfx::ARGB kSelectedText = 0xFFFFFFFF;
constexpr gfx::ARGB kTrough = 0xFFE0E0E0;
constexpr gfx::ARGB kThumb = 0xFF8A8A8A;
constexpr float kTextSize = 12.0f;     // pixels
constexpr int kBoxSize = 13;           // the check box's square
constexpr int kBoxGap = 5;             // between the square and the text
// The section header's font: a 13-pixel character cell is an 11-pixel em.
const char* const kHeaderFace = "Tahoma";
constexpr float kHeaderEm = 11.0f;

gfx::Font ControlFont(int style = gfx::FontStyleRegular)
{
    return gfx::Font("Arial", kTextSize, style, gfx::UnitPixel);
}

// The system's 0x00BBGGRR as opaque ARGB.
gfx::ARGB FromColorRef(uint32_t colour)
{
    // The two layouts hold red and blue in opposite order: 0x00FF8000 has r 0x00, g 0x80 and b
    // 0xFF and becomes 0xFF0080FF. The top byte of the input is ignored.
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// oneLine: no wrapping; what does not fit ends in "...".
void DrawText(gfx::Graphics& g, const CString& text, const gfx::RectF& rect, gfx::ARGB colour, bool centred,
              int style = gfx::FontStyleRegular, bool oneLine = false)
{
    const gfx::Font font = ControlFont(style);
    gfx::StringFormat format(oneLine ? gfx::StringFormatFlagsNoWrap : 0);
    if (oneLine)
        format.SetTrimming(gfx::StringTrimmingEllipsisCharacter);
    // Text is centred vertically in every case; centred adds the horizontal direction.
    format.SetLineAlignment(gfx::StringAlignmentCenter);
    if (centred)
        format.SetAlignment(gfx::StringAlignmentCenter);
    gfx::SolidBrush brush{gfx::Color(colour)};
    g.DrawString(text.GetString(), -1, &font, rect, &format, &brush);
}

// Hands the address to the desktop's default program for it. GLib wants the error pointer to start
// null and leaves the caller to free the error; callers here get just the yes or no.
bool OpenWithDesktop(const CString& address)
{
    GError* pError = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(address.GetString(), nullptr, &pError);
    if (pError)
        g_error_free(pError);
    return opened;
}

// One opener for all links, made on first use. It returns a reference so that SetOpener can
// replace it.
CStaticLink::Opener& LinkOpener()
{
    static CStaticLink::Opener opener = &OpenWithDesktop;
    return opener;
}
}

// ---- CStaticText

void CStaticText::SetText(const CString& text)
{
    m_text = text;
    Invalidate(true);
}

void CStaticText::OnPaint()
{
    CPaintGraphics paint(this);
    if (!paint.Get())
        return;
    paint.Get()->Clear(gfx::Color(kFace));
    const gfx::Font font = ControlFont();
    gfx::SolidBrush brush{gfx::Color(kText)};
    const CRect r = GetClientRect();
    // No format is passed, so DrawText's vertical centring does not apply here.
    paint.Get()->DrawString(m_text.GetString(), -1, &font,
                            gfx::RectF(0, 0, static_cast<float>(r.Width()), static_cast<float>(r.Height())), nullptr,
                            &brush);
}

// ---- CSectionHeader

void CSectionHeader::SetText(const CString& text)
{
    m_text = text;
    Invalidate(true);
}

void CSectionHeader::SetBold(bool bold)
{
    m_bold = bold;
    Invalidate(true);
}

void CSectionHeader::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    Invalidate(true);
}

void CSectionHeader::SetColours(uint32_t backColour, uint32_t textColour)
{
    m_backColour = backColour;
    m_textColour = textColour;
    Invalidate(true);
}

void CSectionHeader::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* g = paint.Get();
    if (!g)
        return;
    g->Clear(gfx::Color(kFace));
    const gfx::Font font(kHeaderFace, kHeaderEm, m_bold ? gfx::FontStyleBold : gfx::FontStyleRegular, gfx::UnitPixel);
    if (!m_transparent)
    {
        // An opaque background lies behind the text only, as text drawn
        // with a background colour does.
        gfx::RectF box;
        g->MeasureString(m_text.GetString(), -1, &font, gfx::PointF(0, 0), &box);
        gfx::SolidBrush back{gfx::Color(FromColorRef(m_backColour))};
        g->FillRectangle(&back, box);
    }
    gfx::SolidBrush ink{gfx::Color(FromColorRef(m_textColour))};
    // Drawn from the same origin at which the box above was measured, so the background lies
    // exactly behind the text.
    g->DrawString(m_text.GetString(), -1, &font, gfx::PointF(0, 0), &ink);
}

// ---- CButton

void CButton::SetText(const CString& text)
{
    m_text = text;
    Invalidate(true);
}

// For code, not for clicks: it sends the parent no command, and on a radio button it leaves the
// others of the group as they are. CheckRadio clears those.
void CButton::SetCheck(int check)
{
    m_checked = check != 0;
    Invalidate(true);
}

void CButton::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* g = paint.Get();
    if (!g)
        return;
    const CRect r = GetClientRect();
    const float w = static_cast<float>(r.Width()), h = static_cast<float>(r.Height());
    gfx::Pen border{gfx::Color(kBorder)};
    if (m_style == Style::Push)
    {
        g->Clear(gfx::Color(m_pressed ? kFacePressed : kFace));
        // The half pixel puts the one-pixel line on pixel centres: with w 80 it runs from 0.5 to
        // 79.5 and fills columns 0 and 79 fully.
        g->DrawRectangle(&border, gfx::RectF(0.5f, 0.5f, w - 1, h - 1));
        DrawText(*g, m_text, gfx::RectF(0, 0, w, h), kText, true);
        return;
    }
    g->Clear(gfx::Color(kFace));
    // Centres the box on the control's height: h 23 gives top 5.
    const float top = (h - kBoxSize) / 2;
    gfx::SolidBrush box{gfx::Color(m_pressed ? kFacePressed : kBoxFace)};
    if (m_style == Style::Radio)
    {
        // A round box with a dot when checked.
        g->SetSmoothingMode(gfx::SmoothingModeHighQuality);
        g->FillEllipse(&box, gfx::RectF(0, top, kBoxSize, kBoxSize));
        g->DrawEllipse(&border, gfx::RectF(0.5f, top + 0.5f, kBoxSize - 1, kBoxSize - 1));
        if (m_checked)
        {
            gfx::SolidBrush dot{gfx::Color(kText)};
            // The dot is 13 - 7 = 6 pixels wide, from 3.5 to 9.5, so its centre at 6.5 is that of
            // the box.
            g->FillEllipse(&dot, gfx::RectF(3.5f, top + 3.5f, kBoxSize - 7, kBoxSize - 7));
        }
        DrawText(*g, m_text, gfx::RectF(kBoxSize + kBoxGap, 0, w - kBoxSize - kBoxGap, h), kText, false);
        return;
    }
    g->FillRectangle(&box, gfx::RectF(0, top, kBoxSize, kBoxSize));
    g->DrawRectangle(&border, gfx::RectF(0.5f, top + 0.5f, kBoxSize - 1, kBoxSize - 1));
    if (m_checked)
    {
        g->SetSmoothingMode(gfx::SmoothingModeHighQuality);
        gfx::Pen tick{gfx::Color(kText), 2.0f};
        // The two strokes meet at 5.5, top + 9.5, the low point of the tick.
        g->DrawLine(&tick, 3.0f, top + 6.5f, 5.5f, top + 9.5f);
        g->DrawLine(&tick, 5.5f, top + 9.5f, 10.0f, top + 3.5f);
    }
    const float textLeft = kBoxSize + kBoxGap;
    DrawText(*g, m_text, gfx::RectF(textLeft, 0, w - textLeft, h), kText, false);
}

void CButton::OnLButtonDown(unsigned, CPoint)
{
    m_pressed = true;
    // With the capture the button also gets a release outside its rectangle, and can draw itself
    // unpressed again.
    SetCapture();
    SetFocus();
    Invalidate(true);
}

void CButton::OnLButtonUp(unsigned, CPoint point)
{
    // Kept before the flag is cleared: a release whose press began elsewhere must not click.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (GetCapture() == this)
        ReleaseCapture();
    Invalidate(true);
    // Released off the button: no click, as with the system's buttons.
    if (wasPressed && GetClientRect().PtInRect(point))
        Click();
}

void CButton::OnKeyDown(unsigned vk, unsigned, unsigned)
{
    // Space clicks the focused button itself. Return and Escape go to the parent, so Return does
    // not click the button that has the focus.
    if (vk == VK_SPACE)
        Click();
    else if ((vk == VK_RETURN || vk == VK_ESCAPE) && GetParent())
        GetParent()->OnKeyDown(vk, 1, 0);
}

void CButton::Click()
{
    // The check changes before the command is sent, so the parent's handler reads the new state. A
    // click on a radio button that is already checked keeps it checked and still sends the
    // command.
    if (m_style == Style::CheckBox)
        SetCheck(m_checked ? 0 : 1);
    else if (m_style == Style::Radio)
        CheckRadio();
    // The parent may end and destroy everything: nothing after this.
    if (GetParent())
        GetParent()->SendCommand(static_cast<unsigned>(GetDlgCtrlID()), 0, this);
}

void CButton::CheckRadio()
{
    if (CWnd* pParent = GetParent())
        for (CWnd* pSibling : pParent->GetChildren())
        {
            auto* pButton = dynamic_cast<CButton*>(pSibling);
            // Clears the other radio buttons with the same parent and the same m_group; check
            // boxes, push buttons and other groups are left alone.
            if (pButton && pButton != this && pButton->m_style == Style::Radio && pButton->m_group == m_group)
                pButton->SetCheck(0);
        }
    SetCheck(1);
}

// ---- CStaticLink

void CStaticLink::SetOpener(Opener opener)
{
    // An empty opener brings the desktop's back. The change applies to all links, including those
    // already made.
    LinkOpener() = opener ? std::move(opener) : Opener(&OpenWithDesktop);
}

void CStaticLink::SetText(const CString& text)
{
    m_text = text;
    Invalidate(true);
}

void CStaticLink::OnPaint()
{
    CPaintGraphics paint(this);
    if (!paint.Get())
        return;
    paint.Get()->Clear(gfx::Color(kFace));
    const CRect r = GetClientRect();
    DrawText(*paint.Get(), m_text,
             gfx::RectF(0, 0, static_cast<float>(r.Width()), static_cast<float>(r.Height())),
             FromColorRef(m_visited ? m_visitedColour : m_unvisitedColour), false, gfx::FontStyleUnderline);
}

void CStaticLink::OnLButtonUp(unsigned, CPoint)
{
    // A link without an address of its own opens its text.
    const CString address = m_address.IsEmpty() ? m_text : m_address;
    if (address.IsEmpty())
        return;
    if (!LinkOpener()(address))
    {
        // Nothing opened: the link is not visited.
        MessageBeep();
        return;
    }
    m_visited = true;
    Invalidate(true);
}

void CStaticLink::OnMouseMove(unsigned, CPoint)
{
    SetCursor(CursorShape::Hand);
}

namespace
{
// Places OK one button and one margin left of Cancel. With clientWidth 300, width 75 and margin
// 10, Cancel spans 215 to 290 and OK 130 to 205, leaving a gap of 10.
CRect OkRect(int clientWidth, int top, int width, int height, int margin)
{
    const int okRight = clientWidth - 2 * margin - width;
    return CRect(okRight - width, top, okRight, top + height);
}

CRect CancelRect(int clientWidth, int top, int width, int height, int margin)
{
    const int cancelRight = clientWidth - margin;
    return CRect(cancelRight - width, top, cancelRight, top + height);
}
}

void CreateOkCancelButtons(CWnd* pDialog, CButton& ok, CButton& cancel, int clientWidth, int top, int width,
                           int height, int margin)
{
    // The control numbers IDOK and IDCANCEL are what the dialog receives as commands when the
    // buttons are clicked.
    ok.CreateChild(pDialog, int(IDOK), OkRect(clientWidth, top, width, height, margin));
    ok.SetText("OK");
    cancel.CreateChild(pDialog, int(IDCANCEL), CancelRect(clientWidth, top, width, height, margin));
    cancel.SetText("Cancel");
}

void PlaceOkCancelButtons(CButton& ok, CButton& cancel, int clientWidth, int top, int width, int height, int margin)
{
    // Uses the same rectangles as the creation, so a resized dialog keeps its layout.
    ok.MoveWindow(OkRect(clientWidth, top, width, height, margin));
    cancel.MoveWindow(CancelRect(clientWidth, top, width, height, margin));
}

// ---- CListBox

namespace
{
// Rows are drawn indented by this text.
const char* const kRowIndent = "  ";
}

CListBox::~CListBox()
{
    // Both windows go while the list is still whole: after this body m_tip is destroyed and
    // CListBox's overrides can no longer be called.
    m_tip.DestroyWindow();
    DestroyWindow();
}

int CListBox::WidthForText(const CString& text)
{
    // A one-pixel bitmap is enough, since it only lends a Graphics to measure with; no window is
    // needed.
    gfx::Bitmap scratch(1, 1, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(&scratch);
    const gfx::Font font = ControlFont();
    // Indent and font are those OnPaint uses, so the measure agrees with what is drawn.
    const CString row = kRowIndent + text;
    gfx::RectF box;
    g.MeasureString(row.GetString(), row.GetLength(), &font, gfx::PointF(0.0f, 0.0f), &box);
    // The border's pixel at each side.
    return static_cast<int>(std::ceil(box.Width)) + 2;
}

bool CListBox::IsRowCut(int index) const
{
    if (index < 0 || index >= GetCount())
        return false;
    // The same width as in OnPaint, less the scroll bar when it shows. A row that fits exactly is
    // not cut.
    const int rowWidth = GetClientRect().Width() - (HasScrollBar() ? CVScrollBar::kWidth : 0);
    return WidthForText(m_items[size_t(index)].text) > rowWidth;
}

void CListBox::ShowTipOfRow(int index)
{
    // Index -1 means no tip. IsRowCut is also false for an index out of range, so callers may pass
    // a place below the last row unchecked.
    if (!IsRowCut(index))
        index = -1;
    // The row's place in the window: with m_top 10, row 12 starts two row heights down.
    const int top = (index - m_top) * kRowHeight;
    m_tip.ShowForPart(this, index, GetText(index), CRect(0, top, GetClientRect().Width(), top + kRowHeight));
}

intptr_t CListBox::OnMouseLeave()
{
    ShowTipOfRow(-1);
    return 0;
}

void CListBox::AddString(const CString& text, const CString& alsoFoundAs)
{
    m_items.push_back({ text, alsoFoundAs });
    Invalidate();
}

void CListBox::ResetContent()
{
    m_items.clear();
    m_selection = -1;
    m_top = 0;
    Invalidate();
}

void CListBox::SetCurSel(int index)
{
    // An index out of range clears the selection. The parent is not told; Select does that for the
    // user's choices.
    m_selection = (index >= 0 && index < GetCount()) ? index : -1;
    // Scrolls only when the row is out of view, and then brings it near the middle: with 10
    // visible rows, row 50 gives top 45.
    if (m_selection >= 0 && (m_selection < m_top || m_selection >= m_top + VisibleRows()))
        ScrollTo(m_selection - VisibleRows() / 2);
    Invalidate();
}

CString CListBox::GetText(int index) const
{
    return (index >= 0 && index < GetCount()) ? m_items[size_t(index)].text : CString();
}

int CListBox::VisibleRows() const
{
    // Counts whole rows: a list three and a half rows high gives 3. The minimum of 1 keeps paging
    // and scrolling working in a very low window.
    return std::max(1, GetClientRect().Height() / kRowHeight);
}

CVScrollBar CListBox::ScrollBar() const
{
    // Built anew from the present sizes and m_top, so there is no second copy to keep in step. One
    // obtained before ScrollTo shows the old position.
    return CVScrollBar(GetClientRect(), GetCount(), VisibleRows(), m_top);
}

void CListBox::ScrollTo(int top)
{
    // The rows move under the pointer: the tip shows again on its next move.
    if (top != m_top)
        ShowTipOfRow(-1);
    // The last page stays full: 30 rows with 10 visible allow tops 0 to 20, and a list that fits
    // stays at 0.
    m_top = std::clamp(top, 0, std::max(0, GetCount() - VisibleRows()));
    Invalidate();
}

void CListBox::Select(int index)
{
    // A click below the last row keeps the selection, and choosing the selected row again sends no
    // second kSelChange.
    if (index < 0 || index >= GetCount() || index == m_selection)
        return;
    SetCurSel(index);
    if (GetParent())
        GetParent()->SendCommand(static_cast<unsigned>(GetDlgCtrlID()), kSelChange, this);
}

void CListBox::MoveTo(int index)
{
    index = std::clamp(index, 0, GetCount() - 1);
    if (index < 0)
        return;
    // Scrolls just far enough: with 10 visible rows from top 5, row 15 gives top 6. This comes
    // before Select, because SetCurSel would otherwise find the row out of view and centre it.
    if (index < m_top)
        ScrollTo(index);
    else if (index >= m_top + VisibleRows())
        ScrollTo(index - VisibleRows() + 1);
    Select(index);
}

int CListBox::FindPrefix(const std::string& prefix, int start) const
{
    const int count = GetCount();
    for (int step = 0; step < count; step++)
    {
        // Starts with the row at start and wraps round: with 5 rows, start 5 begins at row 0. The
        // added count keeps the index from being negative.
        const int index = ((start + step) % count + count) % count;
        for (const CString* pName : { &m_items[size_t(index)].text, &m_items[size_t(index)].alsoFoundAs })
        {
            // Ignores case for ASCII letters only; other bytes must match exactly. A row is found
            // by its text or by alsoFoundAs.
            if (size_t(pName->GetLength()) >= prefix.size() &&
                g_ascii_strncasecmp(pName->GetString(), prefix.c_str(), prefix.size()) == 0)
                return index;
        }
    }
    return -1;
}

void CListBox::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* g = paint.Get();
    if (!g)
        return;
    const CRect r = GetClientRect();
    const CVScrollBar bar = ScrollBar();
    const float rowWidth = float(r.Width() - (bar.IsShown() ? CVScrollBar::kWidth : 0));
    g->Clear(gfx::Color(kBoxFace));
    // One row more than the whole ones, to fill the part of a row left at the bottom.
    for (int row = 0; row < VisibleRows() + 1 && m_top + row < GetCount(); row++)
    {
        const int index = m_top + row;
        const gfx::RectF rowRect(0.0f, float(row * kRowHeight), rowWidth, float(kRowHeight));
        const bool selected = index == m_selection;
        if (selected)
        {
            gfx::SolidBrush hot{ gfx::Color(kSelectedFace) };
            g->FillRectangle(&hot, rowRect);
        }
        DrawText(*g, kRowIndent + m_items[size_t(index)].text, rowRect, selected ? kSelectedText : kText, false,
                 gfx::FontStyleRegular, true);
    }
    bar.Draw(*g, kTrough, kThumb);
    gfx::Pen border{ gfx::Color(kBorder) };
    // Drawn last, so that neither the selected row's fill nor the scroll bar covers it.
    g->DrawRectangle(&border, gfx::RectF(0.5f, 0.5f, float(r.Width()) - 1, float(r.Height()) - 1));
}

void CListBox::OnSize(int, int)
{
    // A taller list shows more rows: the top comes back as far as it can.
    ScrollTo(m_top);
}

void CListBox::OnLButtonDown(unsigned, CPoint point)
{
    ShowTipOfRow(-1);
    SetFocus();
    const CVScrollBar bar = ScrollBar();
    if (bar.Contains(point))
    {
        // Press gives the new top and sets m_thumbGrab, which is negative when there is nothing to
        // drag.
        ScrollTo(bar.Press(point.y, &m_thumbGrab));
        // The capture keeps the drag going when the pointer leaves the list.
        if (m_thumbGrab >= 0)
            SetCapture();
        return;
    }
    Select(m_top + point.y / kRowHeight);
}

void CListBox::OnMouseMove(unsigned, CPoint point)
{
    // During a drag the moves belong to the thumb, wherever the pointer is; rows get no tip.
    if (m_thumbGrab >= 0)
    {
        ScrollTo(ScrollBar().Drag(point.y, m_thumbGrab));
        return;
    }
    ShowTipOfRow(ScrollBar().Contains(point) ? -1 : m_top + point.y / kRowHeight);
}

void CListBox::OnLButtonUp(unsigned, CPoint)
{
    if (m_thumbGrab < 0)
        return;
    m_thumbGrab = -1;
    if (GetCapture() == this)
        ReleaseCapture();
}

void CListBox::OnLButtonDblClk(unsigned, CPoint point)
{
    // Two quick presses on the scroll bar must not accept the dialog.
    if (ScrollBar().Contains(point))
        return;
    const int index = m_top + point.y / kRowHeight;
    // Tested here because Select ignores a bad index silently, and IDOK would still be sent for a
    // double click below the last row.
    if (index < 0 || index >= GetCount())
        return;
    Select(index);
    // The parent may end and destroy everything: nothing after this.
    if (GetParent())
        GetParent()->SendCommand(unsigned(IDOK), 0, this);
}

bool CListBox::OnMouseWheel(unsigned, short delta, CPoint)
{
    // A wheel notch of 120 moves three rows; a positive delta goes towards the start. ScrollTo
    // keeps the result in range.
    ScrollTo(m_top - delta / 40);
    return true;
}

void CListBox::OnKeyDown(unsigned vk, unsigned repeat, unsigned flags)
{
    // One row less than the visible ones, so a row of the old page remains in view; at least 1, so
    // the key still moves.
    const int page = std::max(VisibleRows() - 1, 1);
    switch (vk)
    {
    // With nothing selected m_selection is -1, so Down goes to row 0; the max in the Up case leads
    // there too.
    case VK_DOWN: MoveTo(m_selection + 1); break;
    case VK_UP: MoveTo(std::max(m_selection - 1, 0)); break;
    case VK_NEXT: MoveTo(m_selection + page); break;
    case VK_PRIOR: MoveTo(std::max(m_selection - page, 0)); break;
    case VK_HOME: MoveTo(0); break;
    case VK_END: MoveTo(GetCount() - 1); break;
    default:
        // Return and Escape are the dialog's.
        if (GetParent())
            GetParent()->OnKeyDown(vk, repeat, flags);
        break;
    }
}

void CListBox::OnChar(unsigned ch, unsigned, unsigned)
{
    // Control characters and Delete are not part of a name.
    if (ch < 0x20 || ch == 0x7F || GetCount() == 0)
        return;
    // Microseconds to milliseconds, from a clock that does not jump when the system time is set.
    // The pause is counted from the last key, so steady typing keeps extending the prefix.
    const int64_t now = g_get_monotonic_time() / 1000;
    if (now - m_typedAtMs > kTypeAheadMs)
        m_typed.clear();
    m_typedAtMs = now;
    m_typed += char(ch);
    // A longer prefix may still fit the selected row; a first letter moves on.
    int found = FindPrefix(m_typed, m_typed.size() > 1 ? std::max(m_selection, 0) : m_selection + 1);
    // The same letter again steps through the rows beginning with it.
    if (found < 0 && m_typed.find_first_not_of(m_typed[0]) == std::string::npos)
        found = FindPrefix(m_typed.substr(0, 1), m_selection + 1);
    // With no match the selection stays, and the typed letters are kept until a long enough pause
    // clears them.
    if (found >= 0)
        MoveTo(found);
}
