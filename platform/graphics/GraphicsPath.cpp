// GraphicsPath: building figures, transforming, flattening, bounds and hit
// tests. Text outlines (AddString) are in GraphicsPathText.cpp; the stroke
// outline behind Widen and IsOutlineVisible is detail/StrokeOutline.cpp.
#include "platform/graphics/GraphicsPath.h"

#include "platform/graphics/Matrix.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/detail/PathGeometry.h"
#include "platform/graphics/detail/StrokeOutline.h"

#include <cmath>

namespace gfx
{

using detail::Pt;

namespace
{

// The count must not be negative and the points must be readable; the curve methods check both
// before calling.
std::vector<Pt> ToPts(const PointF* points, int count)
{
    std::vector<Pt> pts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        pts[size_t(i)] = { points[i].X, points[i].Y };
    return pts;
}

std::vector<PointF> ToPointFs(const std::vector<Pt>& pts)
{
    std::vector<PointF> out;
    out.reserve(pts.size());
    for (Pt p : pts)
        out.emplace_back(REAL(p.x), REAL(p.y));
    return out;
}

bool Finite(REAL v)
{
    return std::isfinite(v);
}

} // namespace

GraphicsPath::GraphicsPath(FillMode fillMode) : m_fillMode(fillMode)
{
}

GraphicsPath::GraphicsPath(const PointF* points, const uint8_t* types, int count, FillMode fillMode)
    : m_fillMode(fillMode)
{
    // A null array is accepted only with a count of zero. On failure the path stays empty and
    // carries the error status.
    if (count < 0 || (count > 0 && (!points || !types)))
    {
        SetStatus(InvalidParameter);
        return;
    }
    m_points.assign(points, points + count);
    m_types.assign(types, types + count);
    // A path has to open with a start point, so the first type is forced to one while its flag
    // bits, such as the close flag, are kept.
    if (count > 0)
        m_types[0] = uint8_t((m_types[0] & ~PathPointTypePathTypeMask) | PathPointTypeStart);
    // Later items continue the last figure unless the given data is empty or ends with a closed
    // one.
    m_newFigure = count == 0 || (m_types.back() & PathPointTypeCloseSubpath) != 0;
}

// The fill mode also returns to alternate, whatever the constructor was given.
Status GraphicsPath::Reset()
{
    m_points.clear();
    m_types.clear();
    m_fillMode = FillModeAlternate;
    m_newFigure = true;
    return Ok;
}

Status GraphicsPath::SetFillMode(FillMode mode)
{
    if (mode != FillModeAlternate && mode != FillModeWinding)
        return SetStatus(InvalidParameter);
    m_fillMode = mode;
    return Ok;
}

Status GraphicsPath::StartFigure()
{
    // Nothing is stored until the next item arrives, so repeated calls leave no empty figures
    // behind.
    m_newFigure = true;
    return Ok;
}

// Closing is a flag on the figure's last point, with no extra point added. The next item then has
// to start a figure of its own.
void GraphicsPath::CloseCurrent()
{
    if (!m_types.empty())
        m_types.back() |= PathPointTypeCloseSubpath;
    m_newFigure = true;
}

Status GraphicsPath::CloseFigure()
{
    // When a new figure is pending, the last stored point belongs to an earlier figure. Without
    // this test, StartFigure followed by CloseFigure would close that earlier one.
    if (!m_newFigure)
        CloseCurrent();
    return Ok;
}

Status GraphicsPath::CloseAllFigures()
{
    for (size_t i = 0; i < m_types.size(); ++i)
    {
        // A figure ends at the last point of the path or just before the next start point. For the
        // types start, line, start, line, the points at index 1 and 3 get the flag.
        bool last = i + 1 == m_types.size()
            || (m_types[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart;
        if (last)
            m_types[i] |= PathPointTypeCloseSubpath;
    }
    m_newFigure = true;
    return Ok;
}

// Puts down the first point of an item. It becomes a start point when a figure is due, a joining
// line when the open figure ends elsewhere, and nothing when the figure already ends there. Lines
// (0,0)-(10,0) and (10,0)-(10,10) thus store three points, not four.
void GraphicsPath::BeginOpenItem(const PointF& first)
{
    if (m_newFigure || m_points.empty())
    {
        m_points.push_back(first);
        m_types.push_back(PathPointTypeStart);
        m_newFigure = false;
    }
    else if (!m_points.back().Equals(first))
    {
        m_points.push_back(first);
        m_types.push_back(PathPointTypeLine);
    }
}

// Each segment takes three entries, two control points and an end point; its beginning is the
// point already last in the path. BeginOpenItem must therefore run first.
void GraphicsPath::AddBezierControls(const std::vector<PointF>& controls)
{
    for (const PointF& p : controls)
    {
        m_points.push_back(p);
        m_types.push_back(PathPointTypeBezier);
    }
}

Status GraphicsPath::AddLine(const PointF& p1, const PointF& p2)
{
    BeginOpenItem(p1);
    m_points.push_back(p2);
    m_types.push_back(PathPointTypeLine);
    return Ok;
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2)
{
    return AddLine(PointF(x1, y1), PointF(x2, y2));
}

Status GraphicsPath::AddLines(const PointF* points, int count)
{
    // A single point is allowed and gives a lone start point, or a joining line when a figure is
    // open.
    if (!points || count < 1)
        return SetStatus(InvalidParameter);
    BeginOpenItem(points[0]);
    for (int i = 1; i < count; ++i)
    {
        m_points.push_back(points[i]);
        m_types.push_back(PathPointTypeLine);
    }
    return Ok;
}

Status GraphicsPath::AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    return AddArc(rect.X, rect.Y, rect.Width, rect.Height, startAngle, sweepAngle);
}

Status GraphicsPath::AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    // The negated comparison also rejects NaN sizes.
    if (!(width > 0 && height > 0) || !Finite(x) || !Finite(y) || !Finite(startAngle) || !Finite(sweepAngle))
        return SetStatus(InvalidParameter);
    Pt start;
    std::vector<Pt> controls;
    // The arc's start comes back apart from its control points, so that BeginOpenItem can join it
    // to an open figure with a straight line.
    detail::ArcToBeziers(x, y, width, height, startAngle, sweepAngle, &start, controls);
    BeginOpenItem(PointF(REAL(start.x), REAL(start.y)));
    AddBezierControls(ToPointFs(controls));
    return Ok;
}

Status GraphicsPath::AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4)
{
    BeginOpenItem(p1);
    AddBezierControls({ p2, p3, p4 });
    return Ok;
}

Status GraphicsPath::AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4)
{
    return AddBezier(PointF(x1, y1), PointF(x2, y2), PointF(x3, y3), PointF(x4, y4));
}

Status GraphicsPath::AddBeziers(const PointF* points, int count)
{
    // One starting point plus three for each segment: 4, 7 or 10 points are accepted, 5 or 6 are
    // not.
    if (!points || count < 4 || (count - 1) % 3 != 0)
        return SetStatus(InvalidParameter);
    BeginOpenItem(points[0]);
    AddBezierControls(std::vector<PointF>(points + 1, points + count));
    return Ok;
}

Status GraphicsPath::AddCurve(const PointF* points, int count)
{
    return AddCurve(points, count, 0.5f);
}

Status GraphicsPath::AddCurve(const PointF* points, int count, REAL tension)
{
    // The open curve runs through every point, which takes one segment fewer than there are
    // points.
    return AddCurve(points, count, 0, count - 1, tension);
}

Status GraphicsPath::AddCurve(const PointF* points, int count, int offset, int numberOfSegments, REAL tension)
{
    // Segment i runs from point i to i + 1, so with 5 points and an offset of 1 at most 3 segments
    // remain.
    if (!points || count < 2 || offset < 0 || numberOfSegments < 1 || offset + numberOfSegments > count - 1
        || !Finite(tension))
        return SetStatus(InvalidParameter);
    std::vector<Pt> controls;
    // The whole array is passed along with the offset and segment count, not a cut-out part, while
    // the figure itself starts at points[offset].
    detail::CardinalToBeziers(ToPts(points, count), false, tension, offset, numberOfSegments, controls);
    BeginOpenItem(points[offset]);
    AddBezierControls(ToPointFs(controls));
    return Ok;
}

Status GraphicsPath::AddClosedCurve(const PointF* points, int count)
{
    return AddClosedCurve(points, count, 0.5f);
}

Status GraphicsPath::AddClosedCurve(const PointF* points, int count, REAL tension)
{
    if (!points || count < 3 || !Finite(tension))
        return SetStatus(InvalidParameter);
    std::vector<Pt> controls;
    // A closed curve has as many segments as points, since the last one leads back to the first
    // point.
    detail::CardinalToBeziers(ToPts(points, count), true, tension, 0, count, controls);
    // Set before the first point is added, so that the curve does not get joined to a figure left
    // open by earlier items.
    m_newFigure = true;
    BeginOpenItem(points[0]);
    AddBezierControls(ToPointFs(controls));
    CloseCurrent();
    return Ok;
}

Status GraphicsPath::AddRectangle(const RectF& rect)
{
    if (!Finite(rect.X) || !Finite(rect.Y) || !Finite(rect.Width) || !Finite(rect.Height))
        return SetStatus(InvalidParameter);
    if (rect.Width == 0 || rect.Height == 0)
        return Ok;      // nothing to enclose
    PointF corners[4] = { PointF(rect.X, rect.Y), PointF(rect.GetRight(), rect.Y),
        PointF(rect.GetRight(), rect.GetBottom()), PointF(rect.X, rect.GetBottom()) };
    // This makes the first corner a start point in AddLines. Closing the figure supplies the
    // fourth side, so the first corner is not repeated.
    m_newFigure = true;
    AddLines(corners, 4);
    CloseCurrent();
    return Ok;
}

Status GraphicsPath::AddRectangles(const RectF* rects, int count)
{
    if (!rects || count < 0)
        return SetStatus(InvalidParameter);
    // Rectangles of zero width or height add nothing and the loop goes on to the next one.
    for (int i = 0; i < count; ++i)
        AddRectangle(rects[i]);
    return Ok;
}

Status GraphicsPath::AddEllipse(const RectF& rect)
{
    return AddEllipse(rect.X, rect.Y, rect.Width, rect.Height);
}

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL width, REAL height)
{
    if (!(width > 0 && height > 0) || !Finite(x) || !Finite(y))
        return SetStatus(InvalidParameter);
    // Without a fresh figure, AddArc would draw a line from the last point to the start of the
    // ellipse.
    m_newFigure = true;
    AddArc(x, y, width, height, 0, 360);
    CloseCurrent();
    return Ok;
}

Status GraphicsPath::AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    return AddPie(rect.X, rect.Y, rect.Width, rect.Height, startAngle, sweepAngle);
}

Status GraphicsPath::AddPie(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    // AddArc makes the same checks, but by then the centre would already be stored; testing here
    // leaves the path unchanged on failure.
    if (!(width > 0 && height > 0) || !Finite(x) || !Finite(y) || !Finite(startAngle) || !Finite(sweepAngle))
        return SetStatus(InvalidParameter);
    m_newFigure = true;
    BeginOpenItem(PointF(x + width / 2, y + height / 2));
    // The arc finds the centre as the last point and joins it by a line, and closing adds the
    // second straight side. For a 100 by 100 box at the origin, angle 0 and sweep 90, the outline
    // goes (50,50), (100,50), along the arc, and back.
    AddArc(x, y, width, height, startAngle, sweepAngle);
    CloseCurrent();
    return Ok;
}

Status GraphicsPath::AddPolygon(const PointF* points, int count)
{
    if (!points || count < 3)
        return SetStatus(InvalidParameter);
    m_newFigure = true;
    AddLines(points, count);
    CloseCurrent();
    return Ok;
}

Status GraphicsPath::AddPath(const GraphicsPath* path, bool connect)
{
    if (!path)
        return SetStatus(InvalidParameter);
    // Appending to the arrays being read would make the loop's end move away with each step, so a
    // path added to itself is copied first.
    if (path == this)
    {
        GraphicsPath copy(*path);
        return AddPath(&copy, connect);
    }
    for (size_t i = 0; i < path->m_points.size(); ++i)
    {
        uint8_t type = path->m_types[i];
        // Connecting turns the added path's first start point into a line, but only when there is
        // an open figure to continue. Its flag bits are kept.
        if (i == 0 && connect && !m_newFigure && !m_points.empty())
            type = uint8_t((type & ~PathPointTypePathTypeMask) | PathPointTypeLine);
        m_points.push_back(path->m_points[i]);
        m_types.push_back(type);
    }
    // Whether the next item continues the figure now depends on how the added path ended; an empty
    // one changes nothing.
    if (!path->m_points.empty())
        m_newFigure = path->m_newFigure;
    return Ok;
}

Status GraphicsPath::Transform(const Matrix* matrix)
{
    // No matrix means no change and counts as success.
    if (!matrix)
        return Ok;
    if (!m_points.empty())
        matrix->TransformPoints(m_points.data(), int(m_points.size()));
    return Ok;
}

Status GraphicsPath::Flatten(const Matrix* matrix, REAL flatness)
{
    // The result is held separately because the path's own arrays are the input and are cleared
    // just below.
    std::vector<detail::Polyline> figures = detail::FlattenPath(m_points, m_types, matrix, flatness);
    m_points.clear();
    m_types.clear();
    for (const detail::Polyline& f : figures)
    {
        for (size_t i = 0; i < f.pts.size(); ++i)
        {
            m_points.emplace_back(REAL(f.pts[i].x), REAL(f.pts[i].y));
            m_types.push_back(i == 0 ? PathPointTypeStart : PathPointTypeLine);
        }
        if (f.closed)
            m_types.back() |= PathPointTypeCloseSubpath;
    }
    return Ok;
}

Status GraphicsPath::Widen(const Pen* pen, const Matrix* matrix, REAL flatness)
{
    if (!pen)
        return SetStatus(InvalidParameter);
    // The matrix goes to the flattening alone, so the pen's outline is built around the figures
    // that come out of it.
    std::vector<detail::Polyline> figures = detail::FlattenPath(m_points, m_types, matrix, flatness);
    std::vector<detail::Polyline> outline = detail::StrokeOutline(figures, *pen, flatness);
    m_points.clear();
    m_types.clear();
    for (const detail::Polyline& f : outline)
    {
        for (size_t i = 0; i < f.pts.size(); ++i)
        {
            m_points.emplace_back(REAL(f.pts[i].x), REAL(f.pts[i].y));
            m_types.push_back(i == 0 ? PathPointTypeStart : PathPointTypeLine);
        }
        m_types.back() |= PathPointTypeCloseSubpath;
    }
    // The outline of a stroke can overlap itself, and in alternate mode such overlaps would turn
    // into holes.
    m_fillMode = FillModeWinding;
    m_newFigure = true;
    return Ok;
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const
{
    if (!bounds)
        return SetStatus(InvalidParameter);
    // Measuring the flattened figures follows the curve itself; Bezier control points can lie well
    // outside it.
    std::vector<detail::Polyline> figures = detail::FlattenPath(m_points, m_types, matrix, 0.1);
    if (detail::PolylineBounds(figures, bounds) && pen)
    {
        // The pen straddles the line, so a width of 4 adds 2 on each side. Without any bounds to
        // measure, the pen is ignored.
        REAL half = pen->GetWidth() / 2;
        bounds->Inflate(half, half);
    }
    return Ok;
}

bool GraphicsPath::IsVisible(const PointF& point, const Graphics*) const
{
    std::vector<detail::Polyline> figures = detail::FlattenPath(m_points, m_types, nullptr, 0.1);
    // The path's own fill mode decides whether overlapping figures count as inside.
    return detail::PointInPolylines(figures, m_fillMode, { point.X, point.Y });
}

bool GraphicsPath::IsOutlineVisible(const PointF& point, const Pen* pen, const Graphics*) const
{
    if (!pen)
        return false;
    // Uses the same steps and winding rule as Widen, but on temporary figures, so the path stays
    // as it is.
    std::vector<detail::Polyline> figures = detail::FlattenPath(m_points, m_types, nullptr, 0.1);
    std::vector<detail::Polyline> outline = detail::StrokeOutline(figures, *pen, 0.1);
    return detail::PointInPolylines(outline, FillModeWinding, { point.X, point.Y });
}

Status GraphicsPath::GetPathPoints(PointF* points, int count) const
{
    // A larger buffer is fine; only as many entries as the path has points are written.
    if (!points || count < GetPointCount())
        return SetStatus(InsufficientBuffer);
    std::copy(m_points.begin(), m_points.end(), points);
    return Ok;
}

Status GraphicsPath::GetPathTypes(uint8_t* types, int count) const
{
    if (!types || count < GetPointCount())
        return SetStatus(InsufficientBuffer);
    std::copy(m_types.begin(), m_types.end(), types);
    return Ok;
}

Status GraphicsPath::GetLastPoint(PointF* lastPoint) const
{
    // An empty path has no last point, so this is an error and the output is left untouched.
    if (!lastPoint || m_points.empty())
        return SetStatus(InvalidParameter);
    *lastPoint = m_points.back();
    return Ok;
}

} // namespace gfx
