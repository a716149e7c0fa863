// CZoomBarWnd: the zoom bar's drawing and its drag.
#include "editor/panels/ZoomBarWnd.h"

#include "editor/modifier/SchematicModifier.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "window/SchematicWnd.h"

#include <algorithm>
#include <cmath>

namespace
{
// The thumb's radius; the track keeps it inside the window.
constexpr int kThumbRadius = 7;
// 7 + 3 = 10: at either end of the track the thumb stays 3 pixels inside the window.
constexpr int kTrackMargin = kThumbRadius + 3;
}

CZoomBarWnd::~CZoomBarWnd()
{
    SetModifier(nullptr);
}

int CZoomBarWnd::GetTrackLeft() const
{
    return kTrackMargin;
}

int CZoomBarWnd::GetTrackRight() const
{
    // In a window narrower than 20 pixels the right end is held at the left one, so the track has
    // length 0, never a negative one.
    return std::max(GetTrackLeft(), GetClientRect().Width() - kTrackMargin);
}

int CZoomBarWnd::PositionToX(double position) const
{
    // In a window 220 wide the track runs from 10 to 210, so position 0.25 gives x 60.
    return GetTrackLeft() + static_cast<int>(std::lround(position * (GetTrackRight() - GetTrackLeft())));
}

double CZoomBarWnd::XToPosition(int x) const
{
    const int span = GetTrackRight() - GetTrackLeft();
    // A track without length would mean dividing by zero.
    if (span <= 0)
        return 0.0;
    // During a drag the mouse may be far outside: on a track from 10 to 210, x 260 would give 1.25
    // and is held at 1.
    return std::clamp(static_cast<double>(x - GetTrackLeft()) / span, 0.0, 1.0);
}

void CZoomBarWnd::InvalidateSlider()
{
    // The zoom may be set before the window exists.
    if (IsCreated())
        Invalidate(true);
}

void CZoomBarWnd::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* pGraphics = paint.Get();
    if (!pGraphics)
        return;
    gfx::Graphics& g = *pGraphics;
    const CRect client = GetClientRect();
    gfx::SolidBrush face{ gfx::Color(0xFFE6E6E6) };
    g.FillRectangle(&face, gfx::Rect(0, 0, client.Width(), client.Height()));
    const float middle = client.Height() / 2.0f;
    gfx::Pen track(gfx::Color(0xFFA4A4A4), 3.0f);
    g.DrawLine(&track, static_cast<float>(GetTrackLeft()), middle, static_cast<float>(GetTrackRight()), middle);
    const float x = static_cast<float>(PositionToX(GetSlider().GetPosition()));
    gfx::Pen filled(gfx::Color(0xFF4078FF), 3.0f);
    g.DrawLine(&filled, static_cast<float>(GetTrackLeft()), middle, x, middle);
    g.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
    const gfx::RectF thumb(x - kThumbRadius, middle - kThumbRadius, 2.0f * kThumbRadius, 2.0f * kThumbRadius);
    gfx::SolidBrush knob{ gfx::Color(m_dragging ? 0xFFC8D8FF : 0xFFFFFFFF) };
    gfx::Pen edge(gfx::Color(0xFF606060), 1.0f);
    g.FillEllipse(&knob, thumb);
    g.DrawEllipse(&edge, thumb);
}

void CZoomBarWnd::ZoomToPoint(CPoint point)
{
    CSchematicModifier* pModel = GetModifier();
    if (!pModel)
        return;
    const double zoom = GetSlider().PositionToZoom(XToPosition(point.x));
    // The zoom goes to the model; the slider itself is not changed here.
    pModel->SetZoom(static_cast<float>(zoom), true);
}

void CZoomBarWnd::OnLButtonDown(unsigned /*flags*/, CPoint point)
{
    if (!GetModifier())
        return;
    m_dragging = true;
    // Moves and the release still arrive when the mouse leaves the bar.
    SetCapture();
    ZoomToPoint(point);
    Invalidate(true);
}

void CZoomBarWnd::OnMouseMove(unsigned /*flags*/, CPoint point)
{
    if (m_dragging)
        ZoomToPoint(point);
}

void CZoomBarWnd::OnLButtonUp(unsigned /*flags*/, CPoint point)
{
    if (!m_dragging)
        return;
    ZoomToPoint(point);
    // Cleared before the capture is released, because the release reports a capture change and
    // OnCaptureChanged must find no drag to end.
    m_dragging = false;
    if (GetCapture() == this)
        ReleaseCapture();
    Invalidate(true);
    // The keys stay the schematic's.
    if (CSchematicModifier* pModel = GetModifier())
    {
        if (CSchematicWnd* pWnd = pModel->GetWindow())
            pWnd->SetFocus();
    }
}

void CZoomBarWnd::OnCaptureChanged(CWnd* pNewWnd)
{
    // Losing the capture ends the drag without a button release; the zoom reached so far stays,
    // and the thumb is redrawn in its resting colour.
    if (pNewWnd != this && m_dragging)
    {
        m_dragging = false;
        Invalidate(true);
    }
}
