// CSelectionBand: showing, moving and hiding a framed rectangle.
#include "window/SelectionBand.h"

#include "platform/window/Window.h"

CRect RectFToClientRect(const gfx::RectF& r)
{
    return CRect(static_cast<int>(r.X + 0.5f), static_cast<int>(r.Y + 0.5f), static_cast<int>(r.GetRight() + 0.5f),
                 static_cast<int>(r.GetBottom() + 0.5f));
}

CPoint RoundPointF(const gfx::PointF& p)
{
    return CPoint(static_cast<int>(p.X + 0.5f), static_cast<int>(p.Y + 0.5f));
}

void CSelectionBand::InvalidateArea() const
{
    if (m_pWnd && m_pWnd->IsCreated())
        m_pWnd->InvalidateRect(RectFToClientRect(m_rect), true);
}

void CSelectionBand::Clear(bool repaint)
{
    m_active = false;
    if (repaint)
        InvalidateArea();
    m_rect = gfx::RectF();
}

void CSelectionBand::Set(bool show, const gfx::RectF& rect, bool repaint)
{
    if (!show)
    {
        if (m_active)
            Clear(true);
        return;
    }
    const bool same = m_rect.X == rect.X && m_rect.Y == rect.Y && m_rect.Width == rect.Width &&
        m_rect.Height == rect.Height;
    if (m_active && same)
        return;
    if (m_active && repaint)
        InvalidateArea();
    m_rect = rect;
    m_active = true;
    if (repaint)
        InvalidateArea();
}
