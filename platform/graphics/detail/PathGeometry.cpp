// Arcs, cardinal splines and flattening for paths; inside tests and
// distances for hit tests, regions and pens.
#include "platform/graphics/detail/PathGeometry.h"

#include "platform/graphics/Matrix.h"

#include <algorithm>
#include <cmath>

namespace gfx::detail
{

// Turns curves into cubic Beziers, cubics into polylines, and answers geometric questions on the
// polylines. The two spline builders append control points without the start point, which the
// caller must already have. FlattenPath transforms the points first and then flattens through
// FlattenBezier, so its tolerance is measured in the transformed space. The tests and bounds work
// on its result in doubles, and nothing is kept between calls.
double Length(Pt v)
{
    return std::hypot(v.x, v.y);
}

namespace
{

// The parameter t of the ellipse point (rx cos t, ry sin t) that lies in the
// direction of the polar angle theta, kept in theta's turn.
double PolarToParameter(double thetaRad, double rx, double ry)
{
    // On a circle t equals theta. With rx 2, ry 1 and theta 45 degrees, tan t is 2, so t is about
    // 63.4 degrees, the point (0.894, 0.894).
    double t = std::atan2(rx * std::sin(thetaRad), ry * std::cos(thetaRad));
    // atan2 stays within half a turn of 0, so whole turns are added back: 450 degrees gives 90,
    // then 450 again. Without this a sweep across the seam would run the wrong way.
    return t + 2 * M_PI * std::round((thetaRad - t) / (2 * M_PI));
}

} // namespace

void ArcToBeziers(double x, double y, double w, double h, double startDeg, double sweepDeg,
    Pt* start, std::vector<Pt>& controls)
{
    double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    sweepDeg = std::clamp(sweepDeg, -360.0, 360.0);
    double ts = PolarToParameter(startDeg * M_PI / 180, rx, ry);
    double te;
    if (std::fabs(sweepDeg) >= 360)
        te = ts + (sweepDeg > 0 ? 2 * M_PI : -2 * M_PI);
    else
        te = PolarToParameter((startDeg + sweepDeg) * M_PI / 180, rx, ry);

    auto at = [&](double t) { return Pt{ cx + rx * std::cos(t), cy + ry * std::sin(t) }; };
    auto slope = [&](double t) { return Pt{ -rx * std::sin(t), ry * std::cos(t) }; };
    *start = at(ts);
    if (sweepDeg == 0)
        return;

    // One piece per quarter turn at most: 270 degrees on a circle gives 3. The small subtraction
    // keeps rounding noise from adding a piece.
    int n = std::max(1, int(std::ceil(std::fabs(te - ts) / (M_PI / 2) - 1e-9)));
    double step = (te - ts) / n;
    // Handle length for a circular piece, about 0.5523 for a quarter turn. A negative sweep makes
    // it negative, which turns the handles along the direction of travel.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < n; ++i)
    {
        // The last piece ends on te itself, so step errors do not add up at the arc's end.
        double a = ts + i * step, b = (i == n - 1) ? te : a + step;
        controls.push_back(at(a) + slope(a) * k);
        controls.push_back(at(b) - slope(b) * k);
        controls.push_back(at(b));
    }
}

void CardinalToBeziers(const std::vector<Pt>& pts, bool closed, double tension, int first,
    int segments, std::vector<Pt>& controls)
{
    int n = int(pts.size());
    auto p = [&](int i) -> Pt
    {
        // The double remainder brings negative indices into range: -1 becomes n - 1. Points must
        // not be empty when segments are asked for.
        if (closed)
            return pts[size_t(((i % n) + n) % n)];
        return pts[size_t(std::clamp(i, 0, n - 1))];
    };
    // Tension 0 puts the inner points on the ends, giving straight lines. For open points (0,0),
    // (6,0), (6,6) and tension 0.5, segment 0 gets (1,0) and (5,-1).
    double k = tension / 3.0;
    for (int i = first; i < first + segments; ++i)
    {
        controls.push_back(p(i) + (p(i + 1) - p(i - 1)) * k);
        controls.push_back(p(i + 1) - (p(i + 2) - p(i)) * k);
        controls.push_back(p(i + 1));
    }
}

void FlattenBezier(Pt p0, Pt p1, Pt p2, Pt p3, double tolerance, std::vector<Pt>& out)
{
    double m = std::max(Length(p0 - p1 * 2 + p2), Length(p1 - p2 * 2 + p3));
    tolerance = std::max(tolerance, 1e-4);
    // The chord error of n equal steps is at most 0.75 m / n², where m is the larger second
    // difference. With m 12 and tolerance 0.25 that gives 6 steps. A line with evenly spaced
    // points has m 0 and is raised to 1 step.
    int n = int(std::ceil(std::sqrt(0.75 * m / tolerance)));
    n = std::clamp(n, 1, 1000);
    for (int i = 1; i <= n; ++i)
    {
        double t = double(i) / n, u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({ a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y });
    }
}

std::vector<Polyline> FlattenPath(const std::vector<PointF>& points, const std::vector<uint8_t>& types,
    const Matrix* matrix, double tolerance)
{
    std::vector<Polyline> figures;
    size_t n = std::min(points.size(), types.size());
    std::vector<Pt> pts(n);
    for (size_t i = 0; i < n; ++i)
    {
        pts[i] = { points[i].X, points[i].Y };
        if (matrix)
            matrix->TransformPoint(pts[i].x, pts[i].y);
    }
    for (size_t i = 0; i < n; ++i)
    {
        uint8_t kind = types[i] & PathPointTypePathTypeMask;
        // A point after a closed figure opens a new one even without a start type.
        if (kind == PathPointTypeStart || figures.empty() || figures.back().closed)
        {
            figures.emplace_back();
            figures.back().pts.push_back(pts[i]);
        }
        else if (kind == PathPointTypeBezier && i + 2 < n && !figures.back().pts.empty())
        {
            // The start point is passed by value, so it survives when the vector it came from
            // grows. After the skip, the close flag is read from the curve's last point.
            FlattenBezier(figures.back().pts.back(), pts[i], pts[i + 1], pts[i + 2], tolerance, figures.back().pts);
            i += 2;
        }
        else
        {
            figures.back().pts.push_back(pts[i]);
        }
        if (types[i] & PathPointTypeCloseSubpath)
            figures.back().closed = true;
    }
    return figures;
}

bool PointInPolylines(const std::vector<Polyline>& figures, FillMode mode, Pt p)
{
    int winding = 0;
    for (const Polyline& f : figures)
    {
        size_t n = f.pts.size();
        if (n < 3)
            continue;
        for (size_t i = 0; i < n; ++i)
        {
            Pt a = f.pts[i], b = f.pts[(i + 1) % n];
            double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            // Counts edges crossed by a ray towards larger x. Each edge includes its lower y and
            // excludes its upper, so a vertex shared by two edges going the same way counts once.
            if (a.y <= p.y && b.y > p.y && side > 0)
                ++winding;
            else if (b.y <= p.y && a.y > p.y && side < 0)
                --winding;
        }
    }
    // Each crossing changes winding by one, so its lowest bit is also the parity of the crossings.
    return mode == FillModeWinding ? winding != 0 : (winding & 1) != 0;
}

double DistanceToSegment(Pt p, Pt a, Pt b)
{
    Pt d = b - a;
    double len2 = d.x * d.x + d.y * d.y;
    // Clamping keeps the nearest point on the segment: for p (5,3) and the segment (0,0) to (4,0),
    // t is 1.25, cut to 1. A segment without length measures to a.
    double t = len2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0, 1.0) : 0.0;
    return Length(p - (a + d * t));
}

bool PolylineBounds(const std::vector<Polyline>& figures, RectF* bounds)
{
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    for (const Polyline& f : figures)
        for (Pt q : f.pts)
        {
            // The first point seeds all four sides; starting from 0 would pull the origin into the
            // box. A single point gives an empty rectangle but still returns true.
            if (!any)
            {
                l = r = q.x;
                t = b = q.y;
                any = true;
            }
            l = std::min(l, q.x);
            r = std::max(r, q.x);
            t = std::min(t, q.y);
            b = std::max(b, q.y);
        }
    *bounds = any ? RectF(REAL(l), REAL(t), REAL(r - l), REAL(b - t)) : RectF();
    return any;
}

} // namespace gfx::detail
