/*
 * Draws two arcs and a dot over a wireless component's ordinary picture. The shapes are fixed
 * tables in grid units, chosen by the end of the link and scaled to pixels only when drawn. Both
 * wrappers draw the component first, so the mark lies on top.
 */
#include "core/WirelessMark.h"

#include "core/Inst.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"

namespace
{
constexpr float kPenWidth = 0.2f;

// One arc or the dot, in grid units from the component's corner.
struct ArcShape { float x, y, w, h, start, sweep; };
// dotX and dotY are the upper-left corner of the dot's bounding box, not its centre.
struct MarkShape { ArcShape outer, inner; float dotX, dotY; };

constexpr float kDotSize = 0.27f;

const MarkShape& ShapeOf(WirelessEnd end)
{
    // Angles are in degrees, clockwise from the right: 100 plus a sweep of 160 ends at 260,
    // passing 180, the left side. Arcs and dot share the centre height 1.0, for the dot 0.865 +
    // 0.27 / 2.
    static const MarkShape receiver = { { 0.5f, 0.25f, 1.0f, 1.5f, 100.0f, 160.0f },
                                        { 0.9f, 0.55f, 0.5f, 0.9f, 95.0f, 170.0f }, 1.14f, 0.865f };
    static const MarkShape sender = { { 5.5f, 0.25f, 1.0f, 1.5f, 280.0f, 160.0f },
                                      { 5.6f, 0.55f, 0.5f, 0.9f, 275.0f, 170.0f }, 5.59f, 0.865f };
    return end == WirelessEnd::Receiver ? receiver : sender;
}

void DrawArcShape(gfx::Graphics& graphics, const gfx::Pen& pen, const ArcShape& a, float x, float y, float s)
{
    graphics.DrawArc(&pen, x + a.x * s, y + a.y * s, a.w * s, a.h * s, a.start, a.sweep);
}
}

void DrawWirelessMark(gfx::Graphics& graphics, WirelessEnd end, float x, float y, float s, bool linked)
{
    const gfx::Color colour(linked ? kWirelessLinkedColour : kWirelessUnlinkedColour);
    // The line thickens with the zoom: at 10 pixels per unit it is 2 pixels wide.
    const gfx::Pen pen(colour, kPenWidth * s);
    const gfx::SolidBrush brush(colour);
    const MarkShape& shape = ShapeOf(end);
    DrawArcShape(graphics, pen, shape.outer, x, y, s);
    DrawArcShape(graphics, pen, shape.inner, x, y, s);
    graphics.FillEllipse(&brush, x + shape.dotX * s, y + shape.dotY * s, kDotSize * s, kDotSize * s);
}

void DrawWithWirelessMark(CInst& inst, WirelessEnd end, bool linked, gfx::Graphics& graphics, float scale,
                          CInst* pHost, const gfx::RectF* pClip)
{
    // The qualified call runs CInst's own version, so an override of Draw can call this function
    // without recursing.
    inst.CInst::Draw(graphics, scale, pHost, pClip);
    DrawWirelessMark(graphics, end, inst.GetX() * scale, inst.GetY() * scale, scale, linked);
}

void DrawZoomedWithWirelessMark(CInst& inst, WirelessEnd end, bool linked, gfx::Graphics& graphics, float px,
                                float py, float zoom)
{
    inst.CInst::DrawZoomed(graphics, px, py, zoom);
    DrawWirelessMark(graphics, end, px, py, zoom, linked);
}
