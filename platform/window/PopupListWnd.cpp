// CVQGuiPopupList: placement, painting and pointer tracking of the popup
// list window.
#include "platform/window/PopupListWnd.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Shows a list of texts in a popup window over a control and reports the outcome through two
// callbacks. Open measures the items, places the window and captures the mouse; moves then change
// the highlight or start a scroll timer, and releasing the button ends in Close. m_hot and m_first
// are indexes into m_items, so the item in a visible row is m_first plus that row. Painting and
// hit testing depend on the m_rows and m_itemHeight that Open has set.
constexpr gfx::ARGB kFrameColour = 0xFF696969;     // the 3-D dark shadow
constexpr gfx::ARGB kArrowColour = 0xFF000000;
constexpr int kArrowSize = 8;                      // the scroll arrows' column and height
constexpr int kScrollZone = 50;                    // pixels per scrolled row beyond the list

// COLORREF 0x00BBGGRR as opaque ARGB.
gfx::Color FromColorRef(uint32_t c)
{
    // Red and blue change places and alpha becomes full: 0x000000FF, red, turns into 0xFFFF0000.
    return gfx::Color(0xFF000000 | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}
}

CVQGuiPopupList::CVQGuiPopupList(std::function<void()> onPick, std::function<void()> onClose)
    : m_onPick(std::move(onPick)), m_onClose(std::move(onClose))
{
}

CVQGuiPopupList::~CVQGuiPopupList()
{
    DestroyWindow();
}

// The largest m_first that still fills all rows: 20 items in 8 rows give 12, and a list that fits
// gives 0.
int CVQGuiPopupList::MaxFirst() const
{
    return std::max(0, static_cast<int>(m_items.size()) - m_rows);
}

// The first of several equal texts is highlighted. When none matches, the highlight is cleared and
// the scroll position stays.
void CVQGuiPopupList::SetSelection(const CString& text)
{
    m_hot = -1;
    for (size_t i = 0; i < m_items.size(); i++)
    {
        if (m_items[i] == text)
        {
            m_hot = static_cast<int32_t>(i);
            break;
        }
    }
    // Puts the highlight near the middle: with 8 rows and 20 items, item 10 gives a first item of
    // 6, and item 18 is held to 12.
    if (m_hot >= 0)
        m_first = std::clamp(m_hot - m_rows / 2, 0, MaxFirst());
}

// Close leaves m_hot alone, so the pick handler can still ask for the text.
CString CVQGuiPopupList::GetHotText() const
{
    if (m_hot >= 0 && m_hot < static_cast<int32_t>(m_items.size()))
        return m_items[static_cast<size_t>(m_hot)];
    return CString();
}

bool CVQGuiPopupList::Open(CWnd* pParent, const CRect& rect, const CString& face, int style)
{
    if (!pParent || !pParent->IsCreated())
        return false;
    const CPoint topLeft = pParent->ClientToScreen(CPoint(rect.left, rect.top));
    m_face = face.IsEmpty() ? CString("Arial") : face;
    // The control's height serves as the font size in pixels, at least 1.
    m_fontSize = static_cast<float>(std::max(1, rect.Height()));
    m_fontStyle = style == 1 ? gfx::FontStyleBold : style == 2 ? gfx::FontStyleItalic : gfx::FontStyleRegular;
    const int count = static_cast<int>(m_items.size());
    m_rows = std::min(count, m_maxRows);

    // Measured on a scratch surface: the size comes before the window.
    gfx::Bitmap scratch(1, 1, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(&scratch);
    const gfx::Font font(m_face.GetString(), m_fontSize, m_fontStyle, gfx::UnitPixel);
    float widest = 0;
    float tallest = 0;
    for (const CString& item : m_items)
    {
        gfx::RectF bounds;
        // An empty item is measured as a space so that it still contributes a row height.
        g.MeasureString(item.IsEmpty() ? " " : item.GetString(), -1, &font, gfx::PointF(0, 0), &bounds);
        widest = std::max(widest, bounds.Width);
        tallest = std::max(tallest, bounds.Height);
    }
    m_itemHeight = static_cast<int32_t>(std::ceil(tallest));
    // The text is drawn 2 pixels from the left, and the 4 extra pixels leave the same margin on
    // the right.
    int width = static_cast<int>(std::ceil(widest)) + 4;
    if (m_rows < count)
        width += kArrowSize;
    width = std::max(width, rect.Width());
    const int height = m_rows * m_itemHeight + 2;

    // The row of the highlighted item, so that it lies over the control.
    const int half = m_rows / 2;
    int row = half;
    // Keeps the highlighted item at the row where it will be painted. With 20 items and 8 rows,
    // item 10 gives first 6 and row 4. Item 18 has only 1 item below it, so first is 12 and row 18
    // - 20 + 8 = 6. An item before the middle uses its own index as the row, and without a
    // highlight the middle row is taken.
    if (m_hot >= 0 && m_hot >= half)
    {
        m_first = std::min(count - m_rows, m_hot - half);
        const unsigned below = static_cast<unsigned>(count - m_hot - 1);
        row = below < static_cast<unsigned>(m_rows - half - 1) ? m_hot - count + m_rows : half;
    }
    else if (m_hot >= 0)
        row = m_hot;
    m_openRow = row;
    // The pointer counts as inside from the start, so a release without any move picks the current
    // highlight.
    m_inside = 1;
    m_scrollStep = 0;
    m_scrolling = false;

    // The window is raised by the rows above the highlight: at y 300 with row 4 and rows of 20
    // pixels, its top is 220.
    const CRect place(topLeft.x, topLeft.y - row * m_itemHeight, topLeft.x + width,
                      topLeft.y - row * m_itemHeight + height);
    // A window still open from an earlier call is reused and only moved.
    if (!IsCreated() && !CreatePopup(pParent, place))
        return false;
    MoveWindow(place);
    ShowWindow(true);
    // With the capture, moves and the button release outside the window arrive here too; scrolling
    // beyond the edges and closing on an outside release need that.
    SetCapture();
    Invalidate(true);
    UpdateWindow();
    return true;
}

void CVQGuiPopupList::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* g = paint.Get();
    if (!g)
        return;
    const CRect r = GetClientRect();
    gfx::SolidBrush back{FromColorRef(m_bkColour)};
    g->FillRectangle(&back, gfx::Rect(0, 0, r.Width(), r.Height()));
    const gfx::Font font(m_face.GetString(), m_fontSize, m_fontStyle, gfx::UnitPixel);
    const int count = static_cast<int>(m_items.size());
    // The second condition keeps the index inside the list even if fewer items remain than there
    // are rows.
    for (int i = 0; i < m_rows && m_first + i < count; i++)
    {
        const int index = m_first + i;
        const bool hot = index == m_hot;
        gfx::SolidBrush rowBack{FromColorRef(hot ? m_hotBkColour : m_bkColour)};
        g->FillRectangle(&rowBack, gfx::Rect(0, i * m_itemHeight, r.Width(), m_itemHeight));
        gfx::SolidBrush ink{FromColorRef(hot ? m_hotTextColour : m_textColour)};
        g->DrawString(m_items[static_cast<size_t>(index)].GetString(), -1, &font,
                      gfx::PointF(2.0f, static_cast<float>(i * m_itemHeight)), &ink);
    }
    // The arrows are drawn after the rows, whose backgrounds span the full width and would cover
    // them. Each appears only while there is more to see in its direction.
    if (m_rows < count)
    {
        gfx::SolidBrush arrow{gfx::Color(kArrowColour)};
        const float x = static_cast<float>(r.Width() - kArrowSize);
        const float s = static_cast<float>(kArrowSize);
        if (m_first > 0)
        {
            const gfx::PointF up[] = { { x + s / 2, 1 }, { x + s - 1, s - 2 }, { x + 1, s - 2 } };
            g->FillPolygon(&arrow, up, 3);
        }
        if (m_first < count - m_rows)
        {
            const float y = static_cast<float>(r.Height() - kArrowSize);
            const gfx::PointF down[] = { { x + 1, y + 1 }, { x + s - 1, y + 1 }, { x + s / 2, y + s - 2 } };
            g->FillPolygon(&arrow, down, 3);
        }
    }
    // The frame comes last so that no row background paints over it.
    gfx::Pen frame{gfx::Color(kFrameColour), 1.0f};
    g->DrawRectangle(&frame, gfx::Rect(0, 0, r.Width() - 1, r.Height() - 1));
}

void CVQGuiPopupList::OnMouseMove(unsigned /*flags*/, CPoint point)
{
    const CRect r = GetClientRect();
    if (r.PtInRect(point))
    {
        if (m_scrolling)
        {
            KillTimer(kScrollTimer);
            m_scrolling = false;
        }
        m_inside = 1;
        // An empty list leaves the row height at 0, which must not be divided by.
        if (m_itemHeight != 0)
        {
            // The window is 2 pixels higher than its rows. With 8 rows of 20 pixels, y 161 would
            // give row 8 and is held to 7.
            const int hot = std::min(point.y / m_itemHeight, m_rows - 1) + m_first;
            if (hot != m_hot)
            {
                m_hot = hot;
                Invalidate(false);
                UpdateWindow();
            }
        }
        return;
    }
    if (m_hot != -1)
    {
        m_hot = -1;
        Invalidate(false);
        UpdateWindow();
    }
    // Releasing the button now closes the list without a pick.
    m_inside = 0;
    if (point.x < r.left || point.x >= r.right)
        return;
    // Beyond the top or bottom edge: one row per 50 pixels of distance,
    // at least one.
    if (point.y < 0)
        m_scrollStep = std::min(-1, point.y / kScrollZone);
    else
        m_scrollStep = std::max(1, point.y / kScrollZone);
    // The timer is started once; further moves only change the step it uses. Above the list, y -30
    // gives a step of -1 and y -120 a step of -2.
    if (!m_scrolling)
    {
        SetTimer(kScrollTimer, kScrollMs);
        m_scrolling = true;
    }
}

void CVQGuiPopupList::OnTimer(TimerId id)
{
    if (id != kScrollTimer)
        return;
    const int before = m_first;
    // At either end the position no longer changes and nothing is repainted, but the timer runs on
    // until the pointer returns or the list closes.
    m_first = std::clamp(m_first + m_scrollStep, 0, MaxFirst());
    if (m_scrollStep != 0 && before != m_first)
    {
        Invalidate(false);
        UpdateWindow();
    }
}

void CVQGuiPopupList::OnLButtonUp(unsigned /*flags*/, CPoint /*point*/)
{
    Close(m_inside != 0);
}

void CVQGuiPopupList::Cancel()
{
    // Without a window there is nothing to cancel, and the close handler is not called.
    if (IsCreated())
        Close(false);
}

void CVQGuiPopupList::Close(bool pick)
{
    // Releases the capture only if this window still holds it, so another window's capture is left
    // alone.
    if (GetCapture() == this)
        ReleaseCapture();
    m_scrolling = false;
    DestroyWindow();
    // The handlers may delete the owner (and with it this window): nothing
    // of this object is touched after them.
    std::function<void()> onPick = pick ? m_onPick : nullptr;
    // Both handlers are copied before either runs, since the pick handler may already delete this
    // object and m_onClose with it. The pick is reported before the close.
    std::function<void()> onClose = m_onClose;
    if (onPick)
        onPick();
    if (onClose)
        onClose();
}
