// Geometry shared by paths, regions, pens and brushes: arcs and cardinal
// splines as cubic Beziers, flattening, point-in-polygon and distances.
// Internal to platform/graphics; callers use GraphicsPath.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Types.h"

#include <vector>

namespace gfx
{
class Matrix;
}

namespace gfx::detail
{

struct Pt
{
    double x = 0;
    double y = 0;
};

inline Pt operator+(Pt a, Pt b) { return { a.x + b.x, a.y + b.y }; }
inline Pt operator-(Pt a, Pt b) { return { a.x - b.x, a.y - b.y }; }
inline Pt operator*(Pt a, double k) { return { a.x * k, a.y * k }; }
double Length(Pt v);

// One figure of a flattened path.
struct Polyline
{
    std::vector<Pt> pts;
    bool closed = false;
};

// Appends the cubic Bezier control points (three per segment, the start
// point excluded) of the arc of the ellipse inside (x, y, w, h) from
// startDeg sweeping sweepDeg. Angles are those of the drawing model: polar
// angles of the points on the ellipse, clockwise in a y-down space. The
// arc's start point is returned in *start.
void ArcToBeziers(double x, double y, double w, double h, double startDeg, double sweepDeg,
    Pt* start, std::vector<Pt>& controls);

// Control points of the cardinal spline through pts: for segment i the two
// inner points are p[i] + t/3 (p[i+1] - p[i-1]) and p[i+1] - t/3 (p[i+2] -
// p[i]), with the end points repeated (open) or wrapped (closed). Appends
// three points per segment from `first` for `segments` segments.
void CardinalToBeziers(const std::vector<Pt>& pts, bool closed, double tension, int first,
    int segments, std::vector<Pt>& controls);

// Appends the flattened curve p0..p3 (p0 excluded) within tolerance.
void FlattenBezier(Pt p0, Pt p1, Pt p2, Pt p3, double tolerance, std::vector<Pt>& out);

// The figures of a path given as points and types, flattened, after an
// optional transform.
std::vector<Polyline> FlattenPath(const std::vector<PointF>& points, const std::vector<uint8_t>& types,
    const Matrix* matrix, double tolerance);

// Inside test over every figure, each taken as closed.
bool PointInPolylines(const std::vector<Polyline>& figures, FillMode mode, Pt p);

double DistanceToSegment(Pt p, Pt a, Pt b);

// Bounds of the points of the figures; false when there are none.
bool PolylineBounds(const std::vector<Polyline>& figures, RectF* bounds);

} // namespace gfx::detail
