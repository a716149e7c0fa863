// The drag accumulators: press, captured moves, release and set.
#include "components/gui/InstDragAccumulators.h"

#include "components/gui/DrawSupport.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "platform/file/Archive.h"
#include "platform/window/Pointer.h"
#include "platform/window/Window.h"

#include <algorithm>

// Turns a captured left-button drag into one or two limited values and tells the outputs about
// each step. L2R_Mouse sends the press to Press, which takes the starting values and coordinates,
// then captured moves to Move, which recomputes every value from that start, and the button-up to
// Release. Set stores a value from an input without a drag. All of them work on m_axes, and new
// values are stored before the value outputs fire, because listeners read them back through the
// R2L getters.
CInstMouseDragAcu::CInstMouseDragAcu(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                     int axisCount, bool vertical)
    : CInst(pSynth, pParent, pSymbol, x, y), m_axisCount(axisCount), m_vertical(vertical)
{
}

CInstMouseDragAcu::~CInstMouseDragAcu()
{
    // Deletion can come in the middle of a drag, so the session is told while this object still
    // exists.
    m_drag.Abandon(this);
}

float CInstMouseDragAcu::EventCoord(const MouseEvent* pEvent, int axis) const
{
    // With two axes the index picks the coordinate, 0 for x and 1 for y; m_vertical counts only
    // for a single axis.
    const bool useY = m_axisCount == 2 ? axis == 1 : m_vertical;
    return useY ? pEvent->m_y : pEvent->m_x;
}

float CInstMouseDragAcu::Clamped(int axis, float value)
{
    const float max = PullFloat(this, MaxInput(axis), NewTriggerId());
    const float min = PullFloat(this, MinInput(axis), NewTriggerId());
    // The order decides what happens when the limits cross: with min 10 and max 5, a value of 7
    // becomes 5 and then 10.
    value = std::min(value, max);
    return std::max(value, min);
}

void CInstMouseDragAcu::Fire(int outIndex, uint32_t triggerId)
{
    GetOutputAt(static_cast<short>(outIndex))->L2R_TriggerId(triggerId);
}

void CInstMouseDragAcu::FireValues()
{
    for (int axis = 0; axis < m_axisCount; axis++)
        Fire(axis, NewTriggerId());
}

void CInstMouseDragAcu::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    if (inIndex != 0)
        return;
    // A second button-down during a drag is ignored, so it cannot replace the anchors; moves and
    // releases count only while the session is active.
    if (pEvent->m_kind == MouseLDown && !m_dragging)
        Press(passId, pEvent);
    else if (pEvent->m_kind == MouseMoveCaptured && m_drag.IsActive())
        Move(pEvent);
    else if (pEvent->m_kind == MouseLUpCaptured && m_drag.IsActive())
        Release(passId, pEvent);
}

void CInstMouseDragAcu::Press(uint32_t passId, MouseEvent* pEvent)
{
    for (int axis = 0; axis < m_axisCount; axis++)
    {
        CDragAxis& a = m_axes[axis];
        a.anchor = a.value;
        a.pressCoord = EventCoord(pEvent, axis);
        // Remembered so that the first move sees a scale change only if the scale really differs
        // from the one at the press.
        a.lastScale = PullFloat(this, ScaleInput(axis), NewTriggerId());
    }
    pEvent->m_handled = 1;
    m_drag.Begin(this, pEvent);
    // Set before the output fires, so that a listener pulling the dragging output reads true.
    m_dragging = true;
    Fire(DraggingOutput(), passId);
    m_drag.TakePressPoint(PullInt(this, CursorInput(), NewTriggerId()));
    m_screen = GetMonitorRectAt(m_drag.GetPressPoint());
}

void CInstMouseDragAcu::Move(MouseEvent* pEvent)
{
    for (int axis = 0; axis < m_axisCount; axis++)
    {
        // A new scale re-anchors; the press coordinate stays, so the value
        // jumps.
        CDragAxis& a = m_axes[axis];
        const float scale = PullFloat(this, ScaleInput(axis), NewTriggerId());
        if (scale != a.lastScale)
        {
            // Example: pressed at 10 with anchor 0 and scale 0.1, the pointer at 30 gives 2. If
            // the scale turns 0.2, the anchor becomes 2 and the same pointer gives 20 × 0.2 + 2 =
            // 6.
            a.anchor = a.value;
            a.lastScale = scale;
        }
    }
    // Fires while m_axes still holds the old values, so a listener can read them before the loop
    // below replaces them.
    Fire(BeforeOutput(), NewTriggerId());
    for (int axis = 0; axis < m_axisCount; axis++)
    {
        CDragAxis& a = m_axes[axis];
        // Only the result is limited, not the distance. With anchor 0.5, scale 0.01 and max 1, a
        // drag of 80 units stays at 1 and must come back below 50 units before the value falls.
        a.value = Clamped(axis, (EventCoord(pEvent, axis) - a.pressCoord) * a.lastScale + a.anchor);
    }
    // Needs the new values, since it may copy them into the anchors.
    KeepDragging();
    FireValues();
    Fire(AfterOutput(), NewTriggerId());
    pEvent->m_handled = 1;
}

void CInstMouseDragAcu::KeepDragging()
{
    const int mode = m_drag.GetCursorMode();
    if (mode == 0 || (m_axisCount == 1 && mode != 1))
        return;
    const CPoint cursor = CWnd::GetCursorPos();
    const CRect desktop = GetMonitorRects().front();
    bool atEdge = false;
    if (m_axisCount == 2)
        atEdge = cursor.x == 0 || cursor.x > desktop.Width() - 5 || cursor.y == 0 || cursor.y > desktop.Height() - 5;
    else if (m_vertical)
        atEdge = cursor.y <= m_screen.top || cursor.y > m_screen.bottom - 5;
    else
        atEdge = cursor.x == 0 || cursor.x > desktop.Width() - 5;
    if (!atEdge)
        return;
    // After the jump to the press point the distance starts again near 0, so the value reached
    // must become the anchor or it would fall back to the old one.
    for (int axis = 0; axis < m_axisCount; axis++)
        m_axes[axis].anchor = m_axes[axis].value;
    WarpPointer(m_drag.GetPressPoint());
}

void CInstMouseDragAcu::Release(uint32_t passId, MouseEvent* pEvent)
{
    // The release coordinate is not used: the values stay as the last move left them, though the
    // value outputs fire again.
    m_drag.End(this);
    Fire(BeforeOutput(), NewTriggerId());
    FireValues();
    Fire(AfterOutput(), NewTriggerId());
    Fire(AfterDragOutput(), NewTriggerId());
    pEvent->m_handled = 1;
    // Cleared before the dragging output fires, so that a pull in response reads false.
    m_dragging = false;
    Fire(DraggingOutput(), passId);
    m_drag.RestoreCursor();
}

void CInstMouseDragAcu::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    for (int axis = 0; axis < m_axisCount; axis++)
    {
        if (inIndex == SetInput(axis))
            Set(axis, triggerId);
    }
}

void CInstMouseDragAcu::Set(int axis, uint32_t triggerId)
{
    CDragAxis& a = m_axes[axis];
    // Remembers the trigger id per axis, so that one trigger arriving twice sets the value once.
    if (!StoreIfChanged(triggerId, a.lastSet))
        return;
    // The anchor is left alone, so during a drag the next move computes from the old anchor and
    // replaces the value set here.
    a.value = Clamped(axis, PullFloat(this, SetInput(axis), triggerId));
    Fire(axis, triggerId);
    if (m_axisCount == 2)
        Fire(BeforeOutput(), triggerId);
}

float CInstMouseDragAcu::R2L_GetFloat(uint32_t, int outIndex)
{
    return outIndex >= 0 && outIndex < m_axisCount ? m_axes[outIndex].value : 0.0f;
}

int CInstMouseDragAcu::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    // The cast cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(R2L_GetFloat(triggerId, outIndex));
}

bool CInstMouseDragAcu::R2L_GetBoolean(uint32_t, int outIndex)
{
    return outIndex == DraggingOutput() && m_dragging;
}

void CInstMouseDragAcu::SaveData(CArchive& ar)
{
    // No count is written, so LoadData must read the same number of floats in the same axis order.
    for (int axis = 0; axis < m_axisCount; axis++)
        ar << m_axes[axis].value;
}

void CInstMouseDragAcu::LoadData(CArchive& ar, int)
{
    for (int axis = 0; axis < m_axisCount; axis++)
        ar >> m_axes[axis].value;
}

CString CInstMouseDragAcuX::GetDescription()
{
    return "Manages the mapping between horizontal mouse dragging and a change of value between two limits.\nUse "
           "this to provide interaction that is only dependent on the X-coord motion of the mouse";
}

CString CInstMouseDragAcuY::GetDescription()
{
    return "Manages the mapping between vertical mouse dragging and a change of value between two limits.\nUse "
           "this to provide interaction that is only dependent on the Y-coord motion of the mouse";
}

CString CInstMouseDragAcuXY::GetDescription()
{
    return "Manages the mapping between mouse dragging and change of values between two pairs of limits.\nUse "
           "this to provide interaction that is dependent on the X and Y-coord motion of the mouse";
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMouseDragAcuX", &CreateInst<CInstMouseDragAcuX> },      // 110
    { "CInstMouseDragAcuY", &CreateInst<CInstMouseDragAcuY> },      // 108
    { "CInstMouseDragAcuXY", &CreateInst<CInstMouseDragAcuXY> },    // 111
};
}

void RegisterDragAccumulatorKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
