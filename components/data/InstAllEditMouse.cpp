// CInstAllEdit: the Boolean click, the handle drag of Float and Int and the
// handle's drawing.
#include "components/data/InstAllEdit.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbElement.h"
#include "core/InstCustom.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "platform/window/KeyState.h"
#include "texteditor/EditChangeNotify.h"

#include <cmath>
#include <cstdlib>

namespace
{

// Handles mouse edits of the value box and paints its drag handle. A click flips a Boolean at
// once. For Float and Int, a press inside the rectangle from GetEditRect captures the mouse and
// stores the start value and position, and OnDrag then works out the value anew from that start on
// each captured move and once more on release. Both edits store the value and text first and
// trigger the output after, so that whatever pulls in response sees the new value. Event positions
// and component sizes are in grid units, which Zoom turns into pixels.
int Round(float v)
{
    return static_cast<int>(v + 0.5f);
}

// 10 to a whole power, by repeated multiplication.
float PowerOfTen(int n)
{
    // An n of 0 or below leaves 1. OnDrag passes 0 to 7, so the loop stays short.
    float r = 1.0f;
    for (int i = 0; i < n; i++)
        r *= 10.0f;
    return r;
}

// Without a parent the zoom is 1, so grid units and pixels coincide.
float Zoom(CInst* pInst)
{
    CInstCustom* pParent = pInst->GetParent();
    return pParent ? pParent->GetZoom() : 1.0f;
}

}

// The result is a strip in pixels, one grid unit wide, along the right end of the edit area. With
// the area starting at pixel 40, m_width 8 and zoom 4, right is 40 + 32 - 1 = 71 and left is 67.
// The left edge is derived from the right one, so right must be set first. On false, pRect is left
// untouched.
bool CInstAllEdit::GetEditRect(CRect* pRect) const
{
    const CNamedArea* pArea = FindEditArea();
    if (!pArea || !pRect)
        return false;
    auto* self = const_cast<CInstAllEdit*>(this);
    const float z = Zoom(self);
    const float l = (self->GetX() + pArea->m_x) * z;
    const float t = (self->GetY() + pArea->m_y) * z;
    pRect->right = Round(l + m_width * z) - 1;
    pRect->top = Round(t) + 1;
    pRect->bottom = Round(t + pArea->m_height * z) - 1;
    pRect->left = pRect->right - Round(z);
    return true;
}

// The answer is inverted: 0 means the point hits. A Boolean is hit everywhere, and a Float or Int
// without an edit area nowhere. The point is in zoomed pixels, like the rectangle.
int CInstAllEdit::IsOutsideEditRect(int px, int py)
{
    if (m_type == ConnBoolean)
        return 0;
    // Only Float and Int have a handle.
    if (m_type != ConnFloat && m_type != ConnInt)
        return 1;
    CRect handle;
    return GetEditRect(&handle) && handle.PtInRect(CPoint(px, py)) ? 0 : 1;
}

float CInstAllEdit::EditInset(float zoom) const
{
    return m_type == ConnString ? 0.0f : zoom;
}

// Float text is rebuilt from the value on each call; the other types return the stored text as it
// is.
CString CInstAllEdit::DisplayText()
{
    if (m_type == ConnFloat)
        FormatValue();
    return m_text;
}

// ---- Mouse

void CInstAllEdit::OnEditMouse(MouseEvent* pEvent)
{
    if (!pEvent)
        return;
    if (m_type == ConnBoolean)
    {
        if (pEvent->m_kind == MouseLDown)
            ToggleBoolean();
        return;
    }
    if (m_type != ConnFloat && m_type != ConnInt)
    {
        CInstEditBase::OnEditMouse(pEvent);
        return;
    }
    CSynth* pSynth = GetSynth();
    // A press starts a drag only while no instance holds the mouse capture; otherwise it is
    // dropped below, since m_dragging is 0.
    if (pEvent->m_kind == MouseLDown && m_dragging == 0 && !(pSynth && pSynth->GetCaptureInst()))
    {
        const float z = Zoom(this);
        CRect handle;
        const CPoint press(static_cast<int>(pEvent->m_x * z), static_cast<int>(pEvent->m_y * z));
        if (GetEditRect(&handle) && handle.PtInRect(press))
        {
            if (pSynth)
                pSynth->CaptureMouse();
            // A rate of 0 means that Shift held from the very start keeps the value where it was.
            m_lastRate = 0;
            m_dragging = 1;
            m_dragStartValue = m_type == ConnFloat ? m_floatValue : static_cast<float>(m_intValue);
            m_dragStartX = pEvent->m_x;
            m_dragStartY = pEvent->m_y;
            return;
        }
        CInstEditBase::OnEditMouse(pEvent);
        return;
    }
    if (m_dragging == 0)
        return;
    if (pEvent->m_kind == MouseMoveCaptured)
        OnDrag(*pEvent);
    else if (pEvent->m_kind == MouseLUpCaptured)
    {
        // Cleared before the last OnDrag, so the redraw requested there paints the handle in its
        // resting colour.
        m_dragging = 0;
        if (pSynth)
            pSynth->ReleaseMouse();
        OnDrag(*pEvent);
    }
}

void CInstAllEdit::ToggleBoolean()
{
    // The old text is copied before the flip because the change notification needs both texts.
    const CString before = m_text;
    m_boolValue = m_boolValue != 0 ? 0 : 1;
    m_text = m_boolValue != 0 ? "True" : "False";
    m_lastTriggerId = NewTriggerId();
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(m_lastTriggerId);
    if (m_isProperty != 0 && GetPropertyTarget())
        TriggerPropertyTarget(NewTriggerId());
    // The click is an edit of its own: the window records it as one.
    if (CWnd* pWindow = GetSchematicWindow(GetSynth()))
    {
        // The flag is up only while the notification runs and must drop again on the way out.
        m_suppressFire = 1;
        SendEditChangeNotify(pWindow, kEditBoxNotifyId, pWindow, this, before, m_text, 0, 0);
        m_suppressFire = 0;
    }
}

void CInstAllEdit::OnDrag(const MouseEvent& event)
{
    // Distances become eighths of a pixel: 8 pixels make one vertical step. Vertical travel counts
    // the steps, and horizontal travel sets how much each is worth.
    const float z = Zoom(this);
    const float h = (event.m_x - m_dragStartX) * z * 0.125f;
    const float v = (event.m_y - m_dragStartY) * z * 0.125f;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool isFloat = m_type == ConnFloat;
    float rate = 0;
    // Within 8 pixels of the press height the rate stays 0, which puts the value back to its
    // start.
    if (std::fabs(v) > 1.0f)
    {
        // Control allows only powers of ten, one more for every 4 units of h: h = 9 gives 9 / 4 =
        // 2 and a rate of 100, and h = -9 gives 0.01 for a Float. An Int never goes below 1.
        const int steps = static_cast<int>(h) / 4;
        if (control)
        {
            if (h > 0)
                rate = std::min(PowerOfTen(std::min(steps, 6)), 100000.0f);
            else if (!isFloat || h == 0)
                rate = 1;
            else
                rate = 1.0f / std::min(PowerOfTen(std::min(-steps, 7)), 1000000.0f);
        }
        else if (isFloat)
            rate = h > 0 ? h : h == 0 ? 0.0f : std::pow(10.0f, h / 10.0f);
        else
            rate = h > 0 ? std::min(std::pow(10.0f, h / 4.0f), 100000.0f) : 1.0f;
    }
    // Shift freezes the last rate, so the mouse can move sideways without changing the step size.
    if (GetKeyState(VK_SHIFT) < 0)
        rate = m_lastRate;
    // Up is negative, so subtracting raises the value. For a Float with h = 10 and v = -3.4, n is
    // -3 and the rate 10, giving start + 30. Starting from the pressed value keeps moves from
    // adding up.
    const float n = std::trunc(v);
    if (isFloat)
        m_floatValue = m_dragStartValue - n * rate;
    else
        m_intValue = static_cast<int32_t>(m_dragStartValue - std::trunc(n * rate - 0.5f));
    m_lastRate = rate;
    FormatValue();
    CSynth* pSynth = GetSynth();
    if (pSynth)
        pSynth->RequestRedraw(this, false, 0, 0, 0, 0, false);
    m_lastTriggerId = NewTriggerId();
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(m_lastTriggerId);
    if (m_isProperty != 0 && GetPropertyTarget())
        TriggerPropertyTarget(m_lastTriggerId);
    if (CRedrawTarget* pTarget = pSynth ? pSynth->GetSchematicWnd() : nullptr)
        pTarget->UpdateNavigator(1);
}

// ---- Drawing

void CInstAllEdit::DrawZoomed(gfx::Graphics& graphics, float x, float y, float z)
{
    CInstEditBase::DrawZoomed(graphics, x, y, z);
    // The zoom must be positive because the handle drawing divides by it.
    if ((m_type == ConnFloat || m_type == ConnInt) && FindEditArea() && z > 0)
        DrawDragHandle(graphics, x, y, z);
}

void CInstAllEdit::DrawDragHandle(gfx::Graphics& graphics, float x, float y, float z)
{
    // The grid origin of the box drawing: y is one row above the component.
    const float px = x / z, py = y / z + 1;
    const gfx::RectF r((px + m_width) * z, py * z, z, 2 * z);
    gfx::LinearGradientBrush fill(r, gfx::Color(0xFF808080), gfx::Color(0xFFE7E7E7), 270.0f);
    graphics.FillRectangle(&fill, r);
    gfx::Pen outline(gfx::Color(0xFF808080), 0.125f * z);
    graphics.DrawRectangle(&outline, r);
    // The grey frame is already drawn, so the outline pen can be recoloured here for the arrow's
    // shaft.
    const gfx::ARGB darkColour = m_dragging != 0 ? DragColour() : 0xFF404040;
    outline.SetColor(gfx::Color(darkColour));
    gfx::Pen dark(gfx::Color(darkColour), 0.3f * z);
    gfx::Pen white(gfx::Color(0xFFFFFFFF), 0.3f * z);
    gfx::Pen light(gfx::Color(0xFFE1E1E1), 0.3f * z);
    for (gfx::Pen* pPen : { &dark, &white, &light })
        pPen->SetEndCap(gfx::LineCapArrowAnchor);
    const float cx = r.X + r.Width / 2, h = r.Height, top = r.Y, bottom = r.Y + h;
    // Above zoom 5 there is room for two arrowheads with a highlight one pixel to the left, drawn
    // first so that the dark lines stay on top. At smaller zooms a single line stands for them.
    if (z > 5)
    {
        graphics.DrawLine(&white, cx - 1, top + h / 5, cx - 1, top + h / 10);
        graphics.DrawLine(&light, cx - 1, bottom - h / 5, cx - 1, bottom - h / 10);
        graphics.DrawLine(&outline, cx, top + h / 5, cx, bottom - h / 5);
        graphics.DrawLine(&dark, cx, top + h / 5, cx, top + h / 10);
        graphics.DrawLine(&dark, cx, bottom - h / 5, cx, bottom - h / 10);
    }
    else
        graphics.DrawLine(&outline, cx, top + h / 10, cx, bottom - h / 10);
}
