// CLinkRef: the editor's reference to one link, with the link's geometry
// (ends, bend points, the curve through them, its polyline and bounds), the
// hit tests and bend-point edits the window's gestures make, and the
// highlight pulse. LinkEnds (window/LinkEnds.h) names a link by its two
// ends. The drawing itself is the link's own (core/LinkDrawing.cpp).
#pragma once
#include "platform/graphics/Types.h"
#include "window/InstRef.h"
#include "window/LinkEnds.h"

#include <vector>

namespace gfx
{
class Graphics;
}

class CLink;

// Points are at a scale: pixels per grid unit (the module's zoom gives view
// points). Bend points are stored as 16-bit grid units; pixels convert by
// dividing by the zoom, adding 0.5 and truncating. Every operation on an
// empty reference changes nothing and answers the "none" value given.
// Main thread only; a reference is dropped when its link goes.
class CLinkRef
{
public:
    CLinkRef() = default;
    explicit CLinkRef(CLink* pLink) : m_pLink(pLink) {}

    CLink* Get() const { return m_pLink; }
    bool IsEmpty() const { return m_pLink == nullptr; }
    bool RefersTo(const CLink* pLink) const { return m_pLink == pLink; }
    // Two references are equal when they name the same link (pulse aside).
    bool operator==(const CLinkRef& other) const { return m_pLink == other.m_pLink; }
    bool operator!=(const CLinkRef& other) const { return m_pLink != other.m_pLink; }

// ---- The link (none: false, -1)
    bool HasBendPoints() const;
    bool HasError() const;
    int GetOutputPosition() const;
    int GetInputPosition() const;
    int GetOutputType() const;
    int GetInputType() const;
    // The owners of both ends with the output's combined index and the
    // input's index; the default record for none.
    LinkEnds GetLinkEnds() const;

// ---- Points at a scale (none: (0, 0), empty)
    gfx::PointF GetStartPoint(float scale) const;
    gfx::PointF GetEndPoint(float scale) const;
    std::vector<gfx::PointF> GetBendPoints(float scale) const;
    // Start, the bend points in order, end.
    std::vector<gfx::PointF> GetPathPoints(float scale) const;
    // The drawn line as a polyline: the two ends for a straight link, else
    // the curve through the path points ("Link Curvature" tension)
    // flattened to within one grid unit. None: two points at (0, 0).
    std::vector<gfx::PointF> GetFlattenedPath(float scale) const;
    // The rectangle round the drawn line (zero for none).
    gfx::RectF GetBounds(float scale) const;

// ---- Bend-point edits (pixels at the zoom)
    // Replaces the points; an empty list leaves the link straight.
    void SetBendPoints(const std::vector<gfx::PointF>& points, float zoom);
    // Each coordinate clamped to the board's 0 .. 32767 grid units.
    void MoveBendPoint(int index, float x, float y, float zoom);
    // Removing the last one leaves the link straight.
    void RemoveBendPoint(int index);
    // By whole grid units (the offsets truncated).
    void OffsetBendPoints(float dx, float dy);
    // The other link's stored points, unchanged (a straight link makes
    // this one straight).
    void CopyBendPointsFrom(const CLinkRef& other);
    // A new point where the click lies on the line, within one grid unit,
    // placed between the bend points that surround it along the line; its
    // index, or -1 (nothing changed) for a click off the line. A full list
    // refuses the point but the index is still answered.
    int InsertBendPoint(float x, float y, float zoom);

// ---- Hit tests at a scale
    // The first bend point whose square [p - half, p + half) on both axes
    // holds the point: its index and scaled position; -1 and (0, 0) else.
    int HitTestBendPoint(float x, float y, float half, float scale, gfx::PointF* pOut) const;
    // The first segment of the flattened line that passes strictly closer
    // than the tolerance (measured square to the segment, within its
    // length): its index, the foot point and its parameter t (0 .. 1 along
    // the segment); -1 and (0, 0) else.
    int HitTestSegment(float x, float y, float tolerance, float scale, gfx::PointF* pOut, float* pT) const;

// ---- Highlight pulse: 10, 20 .. 100, then 90, 80, 70, 80 .. 100 and round
    void StepPulse();
    int GetPulse() const { return m_pulse; }
    bool IsPulseRising() const { return m_pulseRising; }
    // The link drawn at the scale with the pulse as its fade, the view moved
    // by (-originX, -originY) for the drawing.
    void Draw(gfx::Graphics& graphics, float originX, float originY, float scale, bool dragging, float endX,
              float endY) const;

private:
    CLink* m_pLink = nullptr;   // not owned
    int m_pulse = 0;
    bool m_pulseRising = true;
};
