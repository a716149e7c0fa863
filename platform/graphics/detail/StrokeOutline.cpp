// Stroke outlines as unions of polygons: one quadrilateral per segment,
// join and cap shapes, each wound counter-clockwise in a y-down space.
#include "platform/graphics/detail/StrokeOutline.h"

#include "platform/graphics/Pen.h"

#include <algorithm>
#include <cmath>

namespace gfx::detail
{

namespace
{

// Builds the area of a stroke as a pile of overlapping polygons rather than one outline.
// StrokeOutline cuts the figures into dashes if the pen has any, removes repeated points, then
// adds a body per segment, a join per inner corner and caps at open ends. They all pass through
// AddOriented, which gives them the same sign of area, so overlaps add up instead of cancelling
// under a non-zero fill. Directions are unit vectors throughout, and offsets are scaled from them
// by the width or half of it.
double SignedArea(const Polyline& p)
{
    double a = 0;
    for (size_t i = 0; i < p.pts.size(); ++i)
    {
        Pt u = p.pts[i], v = p.pts[(i + 1) % p.pts.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

// Takes the polygon by value so it can reverse and move it. Fewer than three points enclose
// nothing and are dropped, which is also how the empty polygon of a flat cap disappears.
void AddOriented(std::vector<Polyline>& out, Polyline poly)
{
    if (poly.pts.size() < 3)
        return;
    if (SignedArea(poly) < 0)
        std::reverse(poly.pts.begin(), poly.pts.end());
    poly.closed = true;
    out.push_back(std::move(poly));
}

Polyline Circle(Pt c, double r, double tolerance)
{
    Polyline p;
    double t = std::clamp(tolerance / std::max(r, 1e-9), 1e-6, 1.0);
    // A chord of an n-sided polygon misses its circle by r (1 - cos(pi / n)); solving for n gives
    // this. Radius 10 and tolerance 0.1 need 23 sides. The lower clamp on t keeps acos from
    // returning 0, and the cap at 256 takes precedence over the tolerance for very large circles.
    int n = std::max(8, int(std::ceil(M_PI / std::acos(1 - t))));
    n = std::min(n, 256);
    for (int i = 0; i < n; ++i)
    {
        double a = 2 * M_PI * i / n;
        p.pts.push_back({ c.x + r * std::cos(a), c.y + r * std::sin(a) });
    }
    p.closed = true;
    return p;
}

// A quarter turn that keeps the length: (1,0) becomes (0,1), so a unit direction gives a unit
// normal.
Pt Normal(Pt d)
{
    return { -d.y, d.x };
}

Pt Unit(Pt v)
{
    double len = Length(v);
    // A vector without length gets a fixed direction, which avoids dividing by zero when the two
    // normals of a reversal cancel out in AddJoin.
    return len > 0 ? v * (1 / len) : Pt{ 1, 0 };
}

// Drops repeated points so every segment has a direction.
std::vector<Pt> Distinct(const std::vector<Pt>& pts)
{
    std::vector<Pt> out;
    for (Pt p : pts)
        if (out.empty() || Length(p - out.back()) > 1e-9)
            out.push_back(p);
    return out;
}

void AddJoin(std::vector<Polyline>& out, Pt v, Pt d1, Pt d2, double half, LineJoin join, double miterLimit,
    double tolerance)
{
    // The cross product is near zero for a reversal too, so the dot product must be positive
    // before the join is skipped.
    double cross = d1.x * d2.y - d1.y * d2.x;
    if (std::fabs(cross) < 1e-12 && d1.x * d2.x + d1.y * d2.y > 0)
        return;     // straight on
    if (join == LineJoinRound)
    {
        AddOriented(out, Circle(v, half, tolerance));
        return;
    }
    // The outer side is where the turn opens.
    double side = cross > 0 ? -1 : 1;
    // For directions (1,0) then (0,1), cross is 1 and side is -1, so with half 5 the wedge runs
    // from v to (0,-5) and (5,0) relative to it. The inner side needs nothing, as the segment
    // bodies overlap there.
    Pt a = v + Normal(d1) * (half * side), b = v + Normal(d2) * (half * side);
    Polyline wedge;
    wedge.pts = { v, a, b };
    if (join == LineJoinMiter || join == LineJoinMiterClipped)
    {
        Pt bis = Unit(Normal(d1) + Normal(d2));
        double cosHalf = bis.x * Normal(d1).x + bis.y * Normal(d1).y;
        // The tip lies half / cosHalf from v. In the right-angle case the ratio is about 1.414 and
        // the tip is (5,-5); a smaller limit leaves the plain three-point wedge.
        if (std::fabs(cosHalf) > 1e-9 && 1 / std::fabs(cosHalf) <= miterLimit)
            wedge.pts = { v, a, v + bis * (half * side / cosHalf), b };
    }
    AddOriented(out, wedge);
}

} // namespace

bool IsNativeCap(LineCap cap)
{
    return cap == LineCapFlat || cap == LineCapSquare || cap == LineCapRound;
}

// The winding of the result depends on the shape, so a caller that wants a union must orient it,
// as StrokeOutline does.
Polyline CapPolygon(LineCap cap, Pt end, Pt dir, double width, double tolerance)
{
    Polyline p;
    Pt n = Normal(dir);
    double h = width / 2;
    switch (cap)
    {
    case LineCapSquare:
        p.pts = { end + n * h, end + n * h + dir * h, end - n * h + dir * h, end - n * h };
        break;
    case LineCapRound:
        // A full circle is enough: the half facing the line falls inside the stroke body.
        p = Circle(end, h, tolerance);
        break;
    case LineCapTriangle:
        p.pts = { end + n * h, end + dir * h, end - n * h };
        break;
    case LineCapSquareAnchor:
        p.pts = { end + n * width - dir * width, end + n * width + dir * width, end - n * width + dir * width,
            end - n * width - dir * width };
        break;
    case LineCapRoundAnchor:
        p = Circle(end, width, tolerance);
        break;
    case LineCapDiamondAnchor:
        p.pts = { end + n * width, end + dir * width, end - n * width, end - dir * width };
        break;
    case LineCapArrowAnchor:
        p.pts = { end, end - dir * (2 * width) + n * width, end - dir * (2 * width) - n * width };
        break;
    default:
        break;
    }
    p.closed = !p.pts.empty();
    return p;
}

std::vector<Polyline> ApplyDashes(const std::vector<Polyline>& figures, const std::vector<REAL>& units,
    double width, double offsetUnits)
{
    double period = 0;
    for (REAL u : units)
        period += u * width;
    // Without a positive period the walk below could not advance, so the figures go back uncut.
    // The negated test also catches a NaN period.
    if (units.empty() || !(period > 0))
        return figures;
    std::vector<Polyline> out;
    for (const Polyline& f : figures)
    {
        std::vector<Pt> pts = f.pts;
        // Repeats the first point so the closing edge is dashed as well. The dashes themselves
        // come out as open runs.
        if (f.closed && !pts.empty())
            pts.push_back(pts.front());
        // Position within the pattern at the figure's start.
        double pos = std::fmod(offsetUnits * width, period);
        // fmod keeps the sign of the offset: with units 3 and 1, width 2 and offset -1, -2 becomes
        // 6, the start of the gap.
        if (pos < 0)
            pos += period;
        size_t index = 0;
        while (pos >= units[index] * width)
        {
            pos -= units[index] * width;
            index = (index + 1) % units.size();
        }
        double left = units[index] * width - pos;     // of the current dash or gap
        bool on = index % 2 == 0;
        Polyline current;
        if (on && !pts.empty())
            current.pts.push_back(pts.front());
        for (size_t i = 1; i < pts.size(); ++i)
        {
            Pt a = pts[i - 1], b = pts[i];
            double segment = Length(b - a), done = 0;
            // With units 3 and 1 and width 2, a line of length 20 gives dashes 0 to 6, 8 to 14 and
            // 16 to 20. A cut exactly at a segment's end waits for the next segment, where left is
            // 0; the doubled point this leaves is removed by Distinct.
            while (segment - done > left)
            {
                done += left;
                Pt cut = a + (b - a) * (done / segment);
                if (on)
                {
                    current.pts.push_back(cut);
                    out.push_back(current);
                    current.pts.clear();
                }
                else
                {
                    current.pts = { cut };
                }
                on = !on;
                index = (index + 1) % units.size();
                left = units[index] * width;
            }
            // What remains of the dash or gap carries into the next segment, so a dash bends round
            // a corner and keeps the vertex.
            left -= segment - done;
            if (on)
                current.pts.push_back(b);
        }
        // The last dash may be cut short by the figure's end; a single point has no direction and
        // is left out.
        if (on && current.pts.size() >= 2)
            out.push_back(current);
    }
    return out;
}

std::vector<Polyline> StrokeOutline(const std::vector<Polyline>& figures, const Pen& pen, double tolerance)
{
    // A pen width of zero or less is drawn one unit wide.
    const double width = pen.GetWidth() > 0 ? pen.GetWidth() : 1.0;
    const double half = width / 2;
    std::vector<Polyline> runs = figures;
    std::vector<REAL> dashes = pen.DashUnits();
    const bool dashed = !dashes.empty();
    if (dashed)
        runs = ApplyDashes(figures, dashes, width, pen.GetDashOffset());

    std::vector<Polyline> out;
    for (const Polyline& run : runs)
    {
        std::vector<Pt> pts = Distinct(run.pts);
        // Dashes are stroked as open runs, and so is a closed figure with only two distinct
        // points.
        bool closed = run.closed && !dashed && pts.size() > 2;
        // A closed figure may repeat its first point at the end. The wrap-around segment already
        // covers that edge, and keeping the point would give a segment without length.
        if (closed && Length(pts.front() - pts.back()) < 1e-9)
            pts.pop_back();
        if (pts.size() == 1)
        {
            continue;   // a lone point draws nothing
        }
        size_t segments = closed ? pts.size() : pts.size() - 1;
        for (size_t i = 0; i < segments; ++i)
        {
            Pt a = pts[i], b = pts[(i + 1) % pts.size()];
            Pt n = Normal(Unit(b - a)) * half;
            Polyline quad;
            // For (0,0) to (10,0) and half 2 the corners are (0,2), (10,2), (10,-2), (0,-2). Their
            // signed area is -40, so AddOriented reverses them.
            quad.pts = { a + n, b + n, b - n, a - n };
            AddOriented(out, quad);
        }
        // A closed run has a join at each point, an open one only between its ends: three open
        // points give one join, at index 1.
        size_t firstJoin = closed ? 0 : 1, lastJoin = closed ? pts.size() : pts.size() - 1;
        for (size_t i = firstJoin; i < lastJoin; ++i)
        {
            // Adding the size before subtracting 1 keeps the unsigned index from wrapping below
            // zero at i = 0.
            Pt prev = pts[(i + pts.size() - 1) % pts.size()], v = pts[i], next = pts[(i + 1) % pts.size()];
            AddJoin(out, v, Unit(v - prev), Unit(next - v), half, pen.GetLineJoin(), pen.GetMiterLimit(), tolerance);
        }
        if (!closed)
        {
            bool figureStart = !dashed, figureEnd = !dashed;
            LineCap dashCap = pen.GetDashCap() == DashCapRound ? LineCapRound
                : pen.GetDashCap() == DashCapTriangle             ? LineCapTriangle
                                                                  : LineCapFlat;
            LineCap startCap = figureStart ? pen.GetStartCap() : dashCap;
            LineCap endCap = figureEnd ? pen.GetEndCap() : dashCap;
            // Each cap faces away from its neighbouring point: for (0,0) to (10,0) the start
            // direction is (-1,0) and the end direction (1,0).
            AddOriented(out, CapPolygon(startCap, pts.front(), Unit(pts.front() - pts[1]), width, tolerance));
            AddOriented(out, CapPolygon(endCap, pts.back(), Unit(pts.back() - pts[pts.size() - 2]), width, tolerance));
        }
    }
    return out;
}

} // namespace gfx::detail
