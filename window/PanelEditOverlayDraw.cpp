// CPanelEditOverlay's drawing over a module's panel in the schematic
// window: what lies on the panel is clipped to its area; the area's frame,
// edge lines, the marks of objects outside it and its edge grips are not.
#include "window/PanelEditOverlay.h"

#include "drawing/RoundRect.h"
#include "drawing/TextHelpers.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "window/PanelObjects.h"

#include <algorithm>

namespace
{
void Line(gfx::Graphics& g, const gfx::Pen& pen, float x1, float y1, float x2, float y2)
{
    g.DrawLine(&pen, x1, y1, x2, y2);
}

// Where an object lies against one axis of the area: -1 before it, 1 past
// it, 0 overlapping.
int Side(float low, float high, float extent)
{
    if (high <= 0.0f)
        return -1;
    if (low >= extent)
        return 1;
    return 0;
}
}

void CPanelEditOverlay::Draw(gfx::Graphics& g, float zoom, float scrollX, float scrollY) const
{
    if (!m_module.IsModule())
        return;
    const float z = zoom;
    const gfx::RectF p = m_module.GetPanelRect(z);
    const float w = 0.25f * z, m = 0.125f * z;
    const gfx::PointF s = ViewToPanelF(gfx::PointF(scrollX, scrollY), z);
    const gfx::GraphicsState outer = g.Save();
    g.TranslateTransform(-s.X, -s.Y);

    // On the panel: clipped to the area.
    const gfx::GraphicsState onPanel = g.Save();
    g.IntersectClip(gfx::RectF(0.0f, 0.0f, p.Width, p.Height));
    const bool single = m_selection.size() == 1;
    for (CInst* pItem : m_items)
    {
        const bool selected = IsSelected(pItem);
        GuiObjectDrawSelection(pItem, g, z, selected, selected && single);
    }
    for (const CGuiItemRef& layer : m_layers)
        CInstRef(layer.GetItem()).DrawGuiBounds(g, z);
    const gfx::RectF b = GetSelectionBounds(z);
    if (m_selection.size() >= 2)
    {
        gfx::Pen dashed(gfx::Color(kPanelMultiFrameColour), 0.2f * z);
        dashed.SetDashStyle(gfx::DashStyleDash);
        DrawRoundRectPath(g, &dashed, b.X, b.Y, b.Width, b.Height, z);
    }
    if (!m_selection.empty())
    {
        // A light text over its dark shadow one pixel lower.
        const CString text = GetReadoutText(z);
        gfx::RectF q = GetReadoutRect(z);
        q.Offset(0.0f, 1.0f);
        DrawTextInRect(g, text, "Arial", ReadoutEmSize(z), kPanelReadoutShadow, 0, 1, &q, 1, true);
        q.Offset(0.0f, -1.0f);
        DrawTextInRect(g, text, "Arial", ReadoutEmSize(z), kPanelReadoutText, 0, 1, &q, 1, true);
    }
    g.Restore(onPanel);

    // The area's frame and, on edges that do not follow the panel's, lines.
    g.SetSmoothingMode(gfx::SmoothingModeNone);
    const gfx::RectF f(-w, -w, p.Width + 2 * w, p.Height + 2 * w);
    gfx::Pen frame(gfx::Color(kPanelAreaFrameColour), w);
    frame.SetAlignment(gfx::PenAlignmentInset);
    g.DrawRectangle(&frame, f);
    gfx::Pen edge(gfx::Color(kPanelEdgeLineColour), w);
    if (!m_module.GetPanelOption(kPanelEdgeLeft))
        Line(g, edge, f.X + m, f.Y, f.X + m, f.GetBottom());
    if (!m_module.GetPanelOption(kPanelEdgeTop))
        Line(g, edge, f.X, f.Y + m, f.GetRight(), f.Y + m);
    if (!m_module.GetPanelOption(kPanelEdgeRight))
        Line(g, edge, f.GetRight() - m, f.Y, f.GetRight() - m, f.GetBottom());
    if (!m_module.GetPanelOption(kPanelEdgeBottom))
        Line(g, edge, f.X, f.GetBottom() - m, f.GetRight(), f.GetBottom() - m);
    DrawOffAreaMarks(g, z);
    DrawEdgeGrips(g, f, z);
    g.Restore(outer);
}

void CPanelEditOverlay::DrawOffAreaMarks(gfx::Graphics& g, float z) const
{
    const gfx::RectF p = m_module.GetPanelRect(z);
    const float w = 0.25f * z, m = 0.125f * z;
    const float width = p.Width, height = p.Height;
    gfx::Pen red(gfx::Color(kPanelOffAreaColour), w);
    for (CInst* pItem : m_items)
    {
        const gfx::RectF r = GuiObjectGetScaledRect(pItem, z);
        const int h = Side(r.X, r.GetRight(), width);
        const int v = Side(r.Y, r.GetBottom(), height);
        if (h == 0 && v == 0)
            continue;
        // The mark lies m outside the edge it is on.
        const float x = h < 0 ? -m : width + m;
        const float y = v < 0 ? -m : height + m;
        if (h != 0 && v != 0)
        {
            // Beyond a corner: an L of one unit along both edges.
            const float cornerX = h < 0 ? 0.0f : width, cornerY = v < 0 ? 0.0f : height;
            Line(g, red, x, cornerY, x, cornerY + (v < 0 ? z : -z));
            Line(g, red, cornerX, y, cornerX + (h < 0 ? z : -z), y);
        }
        else if (h != 0)
        {
            // Beside one edge: its extent, at least one unit, inside the edge.
            const float top = std::min(std::max(r.Y, 0.0f), height - z);
            const float bottom = std::max(std::min(r.GetBottom(), height), z);
            Line(g, red, x, top, x, bottom);
        }
        else
        {
            const float left = std::min(std::max(r.X, 0.0f), width - z);
            const float right = std::max(std::min(r.GetRight(), width), z);
            Line(g, red, left, y, right, y);
        }
    }
}

void CPanelEditOverlay::DrawEdgeGrips(gfx::Graphics& g, const gfx::RectF& f, float z) const
{
    const float w = 0.25f * z, m = 0.125f * z;
    const gfx::GraphicsState state = g.Save();
    g.IntersectClip(f);
    g.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
    gfx::Pen grip(gfx::Color(kPanelGripColour), m);
    const float cx = f.X + f.Width / 2, cy = f.Y + f.Height / 2;
    for (float offset : { -3 * m, -m, m, 3 * m })
    {
        Line(g, grip, f.X, cy + offset, f.X + w, cy + offset);
        Line(g, grip, f.GetRight() - w - 1, cy + offset, f.GetRight(), cy + offset);
        Line(g, grip, cx + offset, f.Y, cx + offset, f.Y + w);
        Line(g, grip, cx + offset, f.GetBottom() - w - 1, cx + offset, f.GetBottom());
    }
    g.Restore(state);
}
