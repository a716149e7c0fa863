/*
 * Reads, moves, resizes and marks the objects on a module's front panel. Each object keeps its own
 * rectangle in grid units; the functions hold no state and convert between those units and pixels
 * at the scale or zoom passed in. Every operation on a component first narrows the pointer with a
 * dynamic_cast, so a null or unrelated one ends there.
 */
#include "window/PanelObjects.h"

#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "drawing/GraphicsQualityGuard.h"
#include "drawing/RoundRect.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"

namespace
{
CInstGuiObject* AsGuiObject(CInst* pObject)
{
    return dynamic_cast<CInstGuiObject*>(pObject);
}

// The grip: a short line up the right edge, the quarter arc of the corner
// and a short line along the bottom edge.
void DrawResizeGrip(gfx::Graphics& graphics, const gfx::RectF& r, float s)
{
    const float right = r.X + r.Width;
    const float bottom = r.Y + r.Height;
    gfx::GraphicsPath grip;
    // The three pieces meet end to end. With s = 12 and the corner at (100, 50), the first line
    // runs from (100, 42) to (100, 44), the arc from there to (94, 50), and the last line on to
    // (92, 50).
    grip.AddLine(right, bottom - 2.0f * s / 3.0f, right, bottom - s / 2.0f);
    grip.AddArc(right - s, bottom - s, s, s, 0.0f, 90.0f);
    grip.AddLine(right - s / 2.0f, bottom, right - 2.0f * s / 3.0f, bottom);
    gfx::Pen pen(gfx::Color(kGuiGripColour), 0.25f * s);
    graphics.DrawPath(&pen, &grip);
}
}

bool IsGuiObject(CInst* pObject)
{
    return AsGuiObject(pObject) != nullptr;
}

gfx::RectF GuiObjectGetRect(CInst* pObject)
{
    gfx::RectF r;
    if (CInstGuiObject* p = AsGuiObject(pObject))
        p->GetPanelRect(&r.X, &r.Y, &r.Width, &r.Height);
    return r;
}

gfx::RectF GuiObjectGetScaledRect(CInst* pObject, float scale)
{
    const gfx::RectF r = GuiObjectGetRect(pObject);
    return gfx::RectF(r.X * scale, r.Y * scale, r.Width * scale, r.Height * scale);
}

void GuiObjectMoveBy(CInst* pObject, float dx, float dy, float zoom)
{
    CInstGuiObject* p = AsGuiObject(pObject);
    if (p && zoom != 0.0f)
        p->MoveOrigin(dx / zoom, dy / zoom);
}

void OffsetGuiItems(const std::vector<CInst*>& objects, float dx, float dy, float zoom)
{
    for (CInst* p : objects)
        GuiObjectMoveBy(p, dx, dy, zoom);
}

bool GuiObjectResize(CInst* pObject, float width, float height, float scale)
{
    auto* pStart = dynamic_cast<CInstModStart*>(pObject);
    // Both sides must reach one grid unit: at scale 8 a width of 7 pixels is 0.875, so the call is
    // refused whatever the height.
    if (!pStart || scale == 0.0f || width / scale < 1.0f || height / scale < 1.0f)
        return false;
    // A copy, since the comparison at the end needs the size from before SetArea.
    const Area was = pStart->GetArea();
    pStart->SetArea(was.x, was.y, width / scale, height / scale, true);
    // (SetArea refreshes the panel.)
    const Area& now = pStart->GetArea();
    return now.width != was.width || now.height != was.height;
}

void GuiObjectDrawSelection(CInst* pObject, gfx::Graphics& graphics, float scale, bool selected, bool withHandle)
{
    // Otherwise a foreign component, whose rectangle is all zero, would be marked at the panel's
    // origin.
    if (!AsGuiObject(pObject))
        return;
    const float s = scale;
    const gfx::RectF r = GuiObjectGetScaledRect(pObject, s);
    GraphicsQualityGuard quality(graphics);
    if (!selected)
    {
        gfx::Pen pen(gfx::Color(kGuiUnselectedColour), 0.1875f * s);
        pen.SetDashStyle(gfx::DashStyleDash);
        DrawRoundRectPath(graphics, &pen, r.X, r.Y, r.Width, r.Height, s);
        return;
    }
    gfx::Pen pen(gfx::Color(kGuiSelectedColour), 0.25f * s);
    DrawRoundRectPath(graphics, &pen, r.X, r.Y, r.Width, r.Height, s);
    if (withHandle)
        DrawResizeGrip(graphics, r, s);
}

CString GuiObjectGetParentCaption(CInst* pObject)
{
    CInstGuiObject* p = AsGuiObject(pObject);
    return p && p->GetParent() ? p->GetParent()->GetCaption() : CString();
}
