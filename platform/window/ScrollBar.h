// CVScrollBar: the vertical scroll bar a self-drawn list or view keeps at
// the right edge of its client area: where the thumb lies for the rows in
// view, what a press on the bar does, where a dragged thumb takes the top
// row, and its drawing. The owner keeps the top row and calls these.
#pragma once
#include "platform/graphics/Graphics.h"
#include "platform/window/WindowTypes.h"

class CVScrollBar
{
public:
    static constexpr int kWidth = 12;

    // client: the owner's client area; rows: all of them; visible: how many
    // fit; top: the first in view.
    CVScrollBar(const CRect& client, int rows, int visible, int top);

    // Only while the rows do not all fit.
    bool IsShown() const { return m_rows > m_visible; }
    bool Contains(CPoint point) const;
    int MaxTop() const { return m_rows > m_visible ? m_rows - m_visible : 0; }
    CRect ThumbRect() const;
    // A press at y on the bar: above or below the thumb a page up or down
    // (the new top; *pGrab -1); on the thumb the top stays and *pGrab is
    // where in the thumb it was taken, for Drag.
    int Press(int y, int* pGrab) const;
    // The top row for the thumb taken at grab and moved to y.
    int Drag(int y, int grab) const;
    void Draw(gfx::Graphics& graphics, gfx::ARGB trough, gfx::ARGB thumb) const;

private:
    CRect m_client;
    int m_rows;
    int m_visible;
    int m_top;
};
