// CSelectionBand: a framed rectangle of the schematic window (the connector
// a link drag would land on, the connector under the pointer). It only keeps
// the rectangle and invalidates what changes; the window's painting draws it.
#pragma once
#include "platform/graphics/Types.h"
#include "platform/window/WindowTypes.h"

class CWnd;

class CSelectionBand
{
public:
    // pWnd (not owned) is invalidated; null: nothing is.
    explicit CSelectionBand(CWnd* pWnd) : m_pWnd(pWnd) {}

    // Hidden; with repaint its old area is invalidated. The rectangle
    // becomes zero.
    void Clear(bool repaint);
    // show false: as Clear (repaint) when active, else nothing. The same
    // rectangle again changes nothing; a new one replaces the old, each
    // area invalidated with repaint.
    void Set(bool show, const gfx::RectF& rect, bool repaint);

    bool IsActive() const { return m_active; }
    const gfx::RectF& GetRect() const { return m_rect; }

private:
    void InvalidateArea() const;

    CWnd* m_pWnd;
    bool m_active = false;
    gfx::RectF m_rect;      // client pixels
};

// Each edge rounded (add 0.5, truncate).
CRect RectFToClientRect(const gfx::RectF& r);
// Each coordinate rounded as the edges are: add 0.5, truncate toward zero,
// so -0.7 gives 0 (not -1, as flooring would).
CPoint RoundPointF(const gfx::PointF& p);
