// CVScrollBar: the bar's geometry and drawing.
#include "platform/window/ScrollBar.h"

#include "platform/graphics/Brush.h"

#include <algorithm>

namespace
{
// Turns a row count, the rows that fit and the top row into pixels and back, in whole numbers.
// ThumbRect is the one source of the thumb's place for Press, Drag and Draw. Press and Drag only
// answer a new top row, which the owner has to store and pass to the next bar it builds.
constexpr int kMinThumb = 16;
}

CVScrollBar::CVScrollBar(const CRect& client, int rows, int visible, int top)
    : m_client(client), m_rows(std::max(rows, 0)), m_visible(std::max(visible, 1)), m_top(top)
{
}

bool CVScrollBar::Contains(CPoint point) const
{
    return IsShown() && point.x >= m_client.right - kWidth && m_client.PtInRect(point);
}

CRect CVScrollBar::ThumbRect() const
{
    if (!IsShown())
        return CRect();
    const int height = m_client.Height();
    // A 200-pixel bar with 100 rows, 10 visible and top 45 gets a thumb of 20; 180 pixels of
    // travel over 90 top rows put it 90 down. In a bar shorter than kMinThumb the thumb fills the
    // height.
    const int thumb = std::max(height * m_visible / m_rows, std::min(kMinThumb, height));
    const int maxTop = std::max(MaxTop(), 1);
    const int y = m_client.top + (height - thumb) * std::clamp(m_top, 0, maxTop) / maxTop;
    return CRect(m_client.right - kWidth, y, m_client.right, y + thumb);
}

int CVScrollBar::Press(int y, int* pGrab) const
{
    const CRect thumb = ThumbRect();
    // One row of the old page stays in view.
    const int page = std::max(m_visible - 1, 1);
    *pGrab = -1;
    if (y < thumb.top)
        return std::max(m_top - page, 0);
    if (y >= thumb.bottom)
        return std::min(m_top + page, MaxTop());
    *pGrab = y - thumb.top;
    return m_top;
}

int CVScrollBar::Drag(int y, int grab) const
{
    // The thumb's top follows the pointer; its travel spans the rows.
    const int travel = m_client.Height() - ThumbRect().Height();
    if (travel <= 0)
        return m_top;
    // Half the travel is added to round to the nearest row: with travel 180, MaxTop 90 and grab 5,
    // a pointer 95 down gives (90 * 90 + 90) / 180 = 45.
    return std::clamp(((y - m_client.top - grab) * MaxTop() + travel / 2) / travel, 0, MaxTop());
}

void CVScrollBar::Draw(gfx::Graphics& graphics, gfx::ARGB trough, gfx::ARGB thumb) const
{
    if (!IsShown())
        return;
    gfx::SolidBrush troughBrush{ gfx::Color(trough) };
    graphics.FillRectangle(&troughBrush, float(m_client.right - kWidth), float(m_client.top), float(kWidth),
                           float(m_client.Height()));
    const CRect r = ThumbRect();
    gfx::SolidBrush thumbBrush{ gfx::Color(thumb) };
    graphics.FillRectangle(&thumbBrush, float(r.left + 2), float(r.top + 1), float(r.Width() - 4),
                           float(r.Height() - 2));
}
