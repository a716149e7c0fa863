// Graphics: outlines and fills. Every shape becomes a GraphicsPath; pens
// become Cairo strokes, with the caps Cairo lacks (triangle, anchors,
// custom, or different caps at the two ends) added as filled shapes in one
// coverage mask so that their seams do not show.
#include "platform/graphics/Graphics.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/detail/BrushPattern.h"
#include "platform/graphics/detail/GraphicsContext.h"
#include "platform/graphics/detail/RegionNode.h"
#include "platform/graphics/detail/StrokeOutline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gfx
{

using detail::Pt;

namespace
{

// Caps without a Cairo counterpart come out as butt; StrokePath draws those as separate shapes.
cairo_line_cap_t CairoCap(LineCap cap)
{
    return cap == LineCapSquare ? CAIRO_LINE_CAP_SQUARE : cap == LineCapRound ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT;
}

// Any join other than bevel and round becomes a miter, which is then subject to the miter limit
// that StrokePath sets.
cairo_line_join_t CairoJoin(LineJoin join)
{
    return join == LineJoinBevel ? CAIRO_LINE_JOIN_BEVEL : join == LineJoinRound ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER;
}

// Collects what a brush needs to build its pattern. It reads cr's current matrix, so it must run
// after the drawing matrix is set and before a pen transform changes it.
detail::PatternContext PatternContextOf(cairo_t* cr, const detail::GraphicsContext& g)
{
    detail::PatternContext pc;
    cairo_get_matrix(cr, &pc.userToDevice);
    pc.interpolation = g.s.interpolation;
    pc.originX = g.s.originX;
    pc.originY = g.s.originY;
    // Undo the half-pixel shift of shapes for pixel-aligned textures.
    cairo_matrix_t shapes = g.CairoMatrix(true), plain = g.CairoMatrix(false);
    if (cairo_matrix_invert(&plain) == CAIRO_STATUS_SUCCESS)
    {
        cairo_matrix_t m;
        // Cairo applies the first operand first, so m goes through the shape matrix and back
        // through the plain one, leaving just their difference in world units. If both scale by 2
        // and shapes are shifted by half a pixel, x becomes 2x + 0.5 and then x + 0.25.
        cairo_matrix_multiply(&m, &shapes, &plain);
        cairo_matrix_t now;
        cairo_get_matrix(cr, &now);
        // The correction applies only while cr carries exactly the shape matrix. Under another
        // matrix, userToWorld keeps its default.
        if (now.xx == shapes.xx && now.yx == shapes.yx && now.xy == shapes.xy && now.yy == shapes.yy
            && now.x0 == shapes.x0 && now.y0 == shapes.y0)
            pc.userToWorld = Matrix(REAL(m.xx), REAL(m.yx), REAL(m.xy), REAL(m.yy), REAL(m.x0), REAL(m.y0));
    }
    return pc;
}

// Sets the brush (or colour) as cr's source; false when it cannot paint.
bool SetSource(cairo_t* cr, const detail::GraphicsContext& g, const Brush* brush, Color color)
{
    // The brush takes precedence; the colour counts only when there is no brush.
    cairo_pattern_t* p = brush ? detail::CreateBrushPattern(*brush, PatternContextOf(cr, g)) : detail::CreateColorPattern(color);
    if (!p)
        return false;
    cairo_set_source(cr, p);
    // cairo_set_source holds a reference of its own, so the one from creation is given up here;
    // keeping it would leak a pattern on every drawing call.
    cairo_pattern_destroy(p);
    return true;
}

// A pen without a brush is painted in its plain colour, which is why both are fetched and handed
// on.
bool SetPenSource(cairo_t* cr, const detail::GraphicsContext& g, const Pen& pen)
{
    Color color;
    pen.GetColor(&color);
    return SetSource(cr, g, pen.PeekBrush(), color);
}

// One end of an open line, as the cap code needs it. For a line from (0, 0) to (10, 0) the start
// has the direction (-1, 0) and the end (1, 0).
struct FigureEnd
{
    Pt point;
    Pt direction;   // unit, pointing out of the line
};

// A zero vector has no direction; it yields (1, 0) instead of a division by zero.
Pt Unit(Pt v)
{
    double len = detail::Length(v);
    return len > 0 ? v * (1 / len) : Pt{ 1, 0 };
}

// The two ends of every open figure, with their outward directions taken
// from the first and last distinct points (Bezier control points count).
void OpenFigureEnds(const GraphicsPath& path, std::vector<FigureEnd>& starts, std::vector<FigureEnd>& ends)
{
    const std::vector<PointF>& pts = path.Points();
    const std::vector<uint8_t>& types = path.Types();
    size_t begin = 0;
    for (size_t i = 0; i < pts.size(); ++i)
    {
        // A figure ends where the next point starts a new one or the path runs out. The mask is
        // needed because the type byte also carries flags such as the closing one.
        bool last = i + 1 == pts.size() || (types[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart;
        if (!last)
            continue;
        bool closed = (types[i] & PathPointTypeCloseSubpath) != 0;
        // Closed figures have no ends, and a single point gives no direction, so both are passed
        // over.
        if (!closed && i > begin)
        {
            Pt first{ pts[begin].X, pts[begin].Y }, final{ pts[i].X, pts[i].Y };
            // Repeated points at the start would give a zero direction, so they are skipped. For
            // (0, 0), (0, 0), (10, 0) the index a moves on to the third point and the start
            // direction is (-1, 0).
            size_t a = begin + 1;
            while (a < i && pts[a].Equals(pts[begin]))
                ++a;
            // The same search backwards from the last point; begin is the lower limit, so b cannot
            // run into the previous figure.
            size_t b = i - 1;
            while (b > begin && pts[b].Equals(pts[i]))
                --b;
            Pt next{ pts[a].X, pts[a].Y }, prev{ pts[b].X, pts[b].Y };
            // If all the points coincide, a stops at i and the length is zero; such a figure gets
            // no cap at either end.
            if (detail::Length(first - next) > 0)
            {
                starts.push_back({ first, Unit(first - next) });
                ends.push_back({ final, Unit(final - prev) });
            }
        }
        begin = i + 1;
    }
}

// Looks at the closing flag on the last point of each figure. One open figure is enough for false,
// and so is an empty path. StrokePath allows an inset pen only when this holds.
bool AllFiguresClosed(const GraphicsPath& path)
{
    const std::vector<uint8_t>& types = path.Types();
    for (size_t i = 0; i < types.size(); ++i)
    {
        bool last = i + 1 == types.size() || (types[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart;
        if (last && !(types[i] & PathPointTypeCloseSubpath))
            return false;
    }
    return !types.empty();
}

// A custom cap's paths in world units at one end of a line.
void DrawCustomCap(cairo_t* cr, const CustomLineCap& cap, const FigureEnd& end, double width)
{
    double s = width * cap.GetWidthScale();
    // The cap's y axis points out of the line and its x axis lies across it, both scaled by s.
    // With direction (1, 0), s = 4 and the line ending at (10, 0), the cap point (1, 2) lands at
    // (18, 4).
    Pt ex{ -end.direction.y * s, end.direction.x * s }, ey = end.direction * s;
    Matrix toWorld(REAL(ex.x), REAL(ex.y), REAL(ey.x), REAL(ey.y), REAL(end.point.x), REAL(end.point.y));
    if (const GraphicsPath* fill = cap.GetFillPath())
    {
        // The cap's path is copied, because the cap keeps its shape in its own units for other
        // ends and other widths.
        GraphicsPath p(*fill);
        p.Transform(&toWorld);
        cairo_new_path(cr);
        detail::AppendPath(cr, p);
        cairo_fill(cr);
    }
    if (const GraphicsPath* stroke = cap.GetStrokePath())
    {
        GraphicsPath p(*stroke);
        p.Transform(&toWorld);
        cairo_new_path(cr);
        detail::AppendPath(cr, p);
        // The path was already brought to world units, so the line width is the pen's own and is
        // not multiplied by the cap's scale.
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    }
}

// Cairo has a single cap setting for both ends of a line, so two different caps need separate
// shapes even when Cairo knows each of them.
bool NeedsOwnCaps(const Pen& pen)
{
    return pen.GetStartCap() != pen.GetEndCap() || !detail::IsNativeCap(pen.GetStartCap());
}

// How far a custom cap reaches from its line's end, in pen widths.
double CustomCapReach(const CustomLineCap* cap)
{
    if (!cap)
        return 0;
    double reach = 0;
    // The sum of |x| and |y| is at least the true distance, so the estimate holds whichever way
    // the line points. An absent path counts as an empty list.
    for (const GraphicsPath* p : { cap->GetFillPath(), cap->GetStrokePath() })
        for (const PointF& q : p ? p->Points() : std::vector<PointF>())
            reach = std::max(reach, double(std::fabs(q.X) + std::fabs(q.Y)));
    // The added 1 leaves room for the cap's own stroke. A farthest point of (1, 2) at scale 1
    // gives 3 + 1 = 4 pen widths.
    return reach * cap->GetWidthScale() + 1;
}

// The device pixels a stroke can touch, or false when they are not known
// (a transformed pen).
bool StrokeBounds(const detail::GraphicsContext& g, const Pen& pen, const GraphicsPath& path, RectF* bounds)
{
    // A pen transform makes the line's thickness depend on its direction, so no margin is worked
    // out and the caller draws without bounds.
    if (!pen.Transform().IsIdentity())
        return false;
    // Miter joins, anchor and arrow caps reach a few widths past the points.
    double reach = std::max(double(pen.GetMiterLimit()), 2.0) + 2;
    reach = std::max({ reach, CustomCapReach(pen.GetCustomStartCap()), CustomCapReach(pen.GetCustomEndCap()) });
    // The reach is counted in pen widths and becomes a world distance here. A width of 3 with a
    // miter limit of 10 and no custom caps gives 3 * 12 = 36. A negative width counts as zero.
    return g.DeviceBounds(path, std::max(double(pen.GetWidth()), 0.0) * reach, bounds);
}

} // namespace

Status Graphics::StrokePath(const Pen* pen, const GraphicsPath& path)
{
    // The outline calls below all end here. Equal caps that Cairo knows take the short way with a
    // single cairo_stroke; other caps take the longer way through a coverage mask.
    if (!pen)
        return SetStatus(InvalidParameter);
    RectF bounds;
    const bool bounded = StrokeBounds(*m_ctx, *pen, path, &bounds);
    detail::DrawScope scope(*m_ctx, true, false, bounded ? &bounds : nullptr);
    if (!scope.Draw())
        return SetStatus(scope.GetStatus());
    cairo_t* cr = scope.Cr();
    // Set before the pen transform further down, because the brush context reads cr's matrix and
    // Cairo ties a pattern to the matrix in force when it is set.
    if (!SetPenSource(cr, *m_ctx, *pen))
        return SetStatus(InvalidParameter);

    const bool hairline = pen->GetWidth() <= 0;
    cairo_matrix_t world;
    // Kept so that the caps can be drawn without the pen transform that is applied in between.
    cairo_get_matrix(cr, &world);
    // The width in world units; a hairline is one device pixel.
    double scale = std::sqrt(std::fabs(world.xx * world.yy - world.xy * world.yx));
    // The scale is the square root of the area factor, a mean of both directions: stretching by 4
    // across and 1 down gives 2, so a hairline is 0.5 world units wide. The floor of 1e-9 prevents
    // a division by zero under a collapsed matrix.
    const double width = hairline ? 1.0 / std::max(scale, 1e-9) : pen->GetWidth();
    const std::vector<REAL> dashes = pen->DashUnits();
    // An open figure has no inside, so if the path holds even one, the inset setting is passed
    // over and the whole path is stroked centred.
    const bool inset = pen->GetAlignment() == PenAlignmentInset && AllFiguresClosed(path);
    const bool ownCaps = NeedsOwnCaps(*pen);

    cairo_new_path(cr);
    detail::AppendPath(cr, path);
    if (inset)
    {
        // Inside closed figures only: twice the width, clipped to the fill.
        cairo_set_fill_rule(cr, path.GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        // The preserving form is needed because the same path is stroked afterwards; a plain
        // cairo_clip would clear it.
        cairo_clip_preserve(cr);
    }
    // A stroke lies half on each side of its path. For an inset pen of width 3, a stroke of 6 puts
    // 3 inside, and the clip removes the 3 outside.
    cairo_set_line_width(cr, inset ? 2 * width : width);
    cairo_set_line_join(cr, CairoJoin(pen->GetLineJoin()));
    cairo_set_miter_limit(cr, pen->GetMiterLimit());
    if (!dashes.empty())
    {
        // Dash lengths scale with the width; at least a device pixel each
        // so that thin pens still show their pattern.
        double unit = std::max(width, 1.0 / std::max(scale, 1e-9));
        // Dashes of 3 and 1 become 6 and 2 for a width of 2. For a width of 0.25 at scale 1 the
        // unit is raised to 1, so they stay 3 and 1.
        std::vector<double> lengths;
        for (REAL d : dashes)
            lengths.push_back(d * unit);
        // The offset uses the same unit as the lengths, so the pattern starts at the same place in
        // its cycle at any width.
        cairo_set_dash(cr, lengths.data(), int(lengths.size()), pen->GetDashOffset() * unit);
        // Cairo uses one setting for the ends of dashes and of lines, so on a dashed pen the dash
        // cap decides it.
        cairo_set_line_cap(cr, pen->GetDashCap() == DashCapRound ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    }
    else
    {
        // With separate cap shapes the body must stop flat at the end point, or Cairo's cap would
        // stick out beneath the drawn one.
        cairo_set_line_cap(cr, ownCaps ? CAIRO_LINE_CAP_BUTT : CairoCap(pen->GetStartCap()));
    }
    if (!pen->Transform().IsIdentity())
    {
        // Cairo converts path points when they are added, so a transform applied now changes the
        // shape of the pen and leaves the path where it is.
        cairo_matrix_t shape = detail::ToCairo(pen->Transform());
        cairo_transform(cr, &shape);
        cairo_set_line_width(cr, inset ? 2 * width : width);
    }
    if (!ownCaps)
    {
        cairo_stroke(cr);
        return Ok;
    }

    // Body and caps into one coverage mask, added so that touching edges
    // do not leave a seam, then the pen's paint through it.
    cairo_pattern_t* source = cairo_get_source(cr);
    // cairo_get_source only lends its pattern. The extra reference keeps it alive while the group
    // below uses a source of its own.
    cairo_pattern_reference(source);
    // The group needs only alpha: it records how much of each pixel is covered, and the colour
    // comes in when the mask is painted.
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    // Where body and cap each cover half of a pixel, the usual operator would give 0.5 + 0.5 * 0.5
    // = 0.75 and show a line; adding gives the full 1, and larger sums stop there.
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    cairo_stroke(cr);
    // The end points and directions are in world units, so the pen transform has to be gone before
    // the caps are placed.
    cairo_set_matrix(cr, &world);
    std::vector<FigureEnd> starts, ends;
    OpenFigureEnds(path, starts, ends);
    auto drawCap = [&](LineCap cap, const CustomLineCap* custom, const FigureEnd& end)
    {
        if (cap == LineCapCustom && custom)
        {
            DrawCustomCap(cr, *custom, end, width);
            return;
        }
        // The last argument is a tenth of a device pixel in world units, 0.05 at a scale of 2, so
        // it follows the zoom. A custom cap setting without a cap object also comes this way.
        detail::Polyline shape = detail::CapPolygon(cap, end.point, end.direction, width, 0.1 / std::max(scale, 1e-9));
        // Some caps add nothing to the body; an empty outline is skipped.
        if (shape.pts.empty())
            return;
        cairo_new_path(cr);
        detail::AppendPolylines(cr, { shape });
        cairo_fill(cr);
    };
    for (const FigureEnd& e : starts)
        drawCap(pen->GetStartCap(), pen->GetCustomStartCap(), e);
    for (const FigureEnd& e : ends)
        drawCap(pen->GetEndCap(), pen->GetCustomEndCap(), e);
    // Ending the group also brings back the state from before it, so the adding operator and the
    // black source do not affect the painting that follows.
    cairo_pattern_t* coverage = cairo_pop_group(cr);
    cairo_set_source(cr, source);
    cairo_mask(cr, coverage);
    cairo_pattern_destroy(coverage);
    cairo_pattern_destroy(source);
    return Ok;
}

// The fill calls below all end here. A fill has no pen width, so its bounds need no margin.
Status Graphics::FillShape(const Brush* brush, const GraphicsPath& path)
{
    if (!brush)
        return SetStatus(InvalidParameter);
    RectF bounds;
    const bool bounded = m_ctx->DeviceBounds(path, 0, &bounds);
    detail::DrawScope scope(*m_ctx, true, false, bounded ? &bounds : nullptr);
    if (!scope.Draw())
        return SetStatus(scope.GetStatus());
    cairo_t* cr = scope.Cr();
    // The brush is known to be present, so the colour argument is just a placeholder.
    if (!SetSource(cr, *m_ctx, brush, Color()))
        return SetStatus(InvalidParameter);
    cairo_new_path(cr);
    detail::AppendPath(cr, path);
    // The fill mode travels with the path, which is why callers that offer a choice build their
    // path with it.
    cairo_set_fill_rule(cr, path.GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    return Ok;
}

// ---- outlines ----

Status Graphics::DrawLine(const Pen* pen, const PointF& p1, const PointF& p2)
{
    GraphicsPath path;
    path.AddLine(p1, p2);
    return StrokePath(pen, path);
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    return DrawLine(pen, PointF(x1, y1), PointF(x2, y2));
}

Status Graphics::DrawLine(const Pen* pen, int x1, int y1, int x2, int y2)
{
    return DrawLine(pen, PointF(REAL(x1), REAL(y1)), PointF(REAL(x2), REAL(y2)));
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, int count)
{
    GraphicsPath path;
    // A single point is accepted and draws nothing. A null array goes on to the check below, which
    // also refuses counts of zero or less.
    if (points && count == 1)
        return Ok;
    if (path.AddLines(points, count) != Ok || count < 2)
        return SetStatus(InvalidParameter);
    return StrokePath(pen, path);
}

Status Graphics::DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    GraphicsPath path;
    if (path.AddArc(rect, startAngle, sweepAngle) != Ok)
        return SetStatus(InvalidParameter);
    return StrokePath(pen, path);
}

Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    return DrawArc(pen, RectF(x, y, width, height), startAngle, sweepAngle);
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4)
{
    GraphicsPath path;
    path.AddBezier(p1, p2, p3, p4);
    return StrokePath(pen, path);
}

Status Graphics::DrawBezier(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4)
{
    return DrawBezier(pen, PointF(x1, y1), PointF(x2, y2), PointF(x3, y3), PointF(x4, y4));
}

Status Graphics::DrawBeziers(const Pen* pen, const PointF* points, int count)
{
    GraphicsPath path;
    if (path.AddBeziers(points, count) != Ok)
        return SetStatus(InvalidParameter);
    return StrokePath(pen, path);
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& rect)
{
    GraphicsPath path;
    path.AddRectangle(rect);
    return StrokePath(pen, path);
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height)
{
    return DrawRectangle(pen, RectF(x, y, width, height));
}

Status Graphics::DrawRectangle(const Pen* pen, const Rect& rect)
{
    return DrawRectangle(pen, RectF(rect));
}

Status Graphics::DrawRectangles(const Pen* pen, const RectF* rects, int count)
{
    GraphicsPath path;
    // All rectangles go into one path and are stroked once, so where outlines cross, a
    // half-transparent pen does not paint the pixels twice.
    if (path.AddRectangles(rects, count) != Ok)
        return SetStatus(InvalidParameter);
    return StrokePath(pen, path);
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& rect)
{
    GraphicsPath path;
    if (path.AddEllipse(rect) != Ok)
        return SetStatus(InvalidParameter);
    return StrokePath(pen, path);
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height)
{
    return DrawEllipse(pen, RectF(x, y, width, height));
}

Status Graphics::DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    GraphicsPath path;
    if (path.AddPie(rect, startAngle, sweepAngle) != Ok)
        return SetStatus(InvalidParameter);
    return StrokePath(pen, path);
}

Status Graphics::DrawPie(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    return DrawPie(pen, RectF(x, y, width, height), startAngle, sweepAngle);
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, int count)
{
    GraphicsPath path;
    if (path.AddPolygon(points, count) != Ok)
        return SetStatus(InvalidParameter);
    return StrokePath(pen, path);
}

Status Graphics::DrawCurve(const Pen* pen, const PointF* points, int count)
{
    return DrawCurve(pen, points, count, 0.5f);
}

Status Graphics::DrawCurve(const Pen* pen, const PointF* points, int count, REAL tension)
{
    // The whole curve has one segment fewer than points: 4 points give 3 segments from offset 0.
    return DrawCurve(pen, points, count, 0, count - 1, tension);
}

Status Graphics::DrawCurve(const Pen* pen, const PointF* points, int count, int offset, int numberOfSegments,
    REAL tension)
{
    GraphicsPath path;
    if (path.AddCurve(points, count, offset, numberOfSegments, tension) != Ok)
        return SetStatus(InvalidParameter);
    return StrokePath(pen, path);
}

Status Graphics::DrawClosedCurve(const Pen* pen, const PointF* points, int count)
{
    return DrawClosedCurve(pen, points, count, 0.5f);
}

Status Graphics::DrawClosedCurve(const Pen* pen, const PointF* points, int count, REAL tension)
{
    GraphicsPath path;
    if (path.AddClosedCurve(points, count, tension) != Ok)
        return SetStatus(InvalidParameter);
    return StrokePath(pen, path);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    if (!path)
        return SetStatus(InvalidParameter);
    return StrokePath(pen, *path);
}

// ---- fills ----

Status Graphics::FillRectangle(const Brush* brush, const RectF& rect)
{
    GraphicsPath path;
    path.AddRectangle(rect);
    return FillShape(brush, path);
}

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height)
{
    return FillRectangle(brush, RectF(x, y, width, height));
}

Status Graphics::FillRectangle(const Brush* brush, const Rect& rect)
{
    return FillRectangle(brush, RectF(rect));
}

Status Graphics::FillRectangles(const Brush* brush, const RectF* rects, int count)
{
    // Under the winding rule an area covered by two rectangles counts 2 and is filled; the
    // alternate rule would leave it as a hole.
    GraphicsPath path(FillModeWinding);
    if (path.AddRectangles(rects, count) != Ok)
        return SetStatus(InvalidParameter);
    return FillShape(brush, path);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, int count, FillMode fillMode)
{
    GraphicsPath path(fillMode);
    if (path.AddPolygon(points, count) != Ok)
        return SetStatus(InvalidParameter);
    return FillShape(brush, path);
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& rect)
{
    GraphicsPath path;
    if (path.AddEllipse(rect) != Ok)
        return SetStatus(InvalidParameter);
    return FillShape(brush, path);
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height)
{
    return FillEllipse(brush, RectF(x, y, width, height));
}

Status Graphics::FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    GraphicsPath path;
    if (path.AddPie(rect, startAngle, sweepAngle) != Ok)
        return SetStatus(InvalidParameter);
    return FillShape(brush, path);
}

Status Graphics::FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    return FillPie(brush, RectF(x, y, width, height), startAngle, sweepAngle);
}

Status Graphics::FillClosedCurve(const Brush* brush, const PointF* points, int count)
{
    return FillClosedCurve(brush, points, count, FillModeAlternate, 0.5f);
}

Status Graphics::FillClosedCurve(const Brush* brush, const PointF* points, int count, FillMode fillMode, REAL tension)
{
    GraphicsPath path(fillMode);
    if (path.AddClosedCurve(points, count, tension) != Ok)
        return SetStatus(InvalidParameter);
    return FillShape(brush, path);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    if (!path)
        return SetStatus(InvalidParameter);
    return FillShape(brush, *path);
}

Status Graphics::FillRegion(const Brush* brush, const Region* region)
{
    if (!brush || !region)
        return SetStatus(InvalidParameter);
    // The region limits a fill of its bounds, as a clip would.
    GraphicsState state = Save();
    // Intersecting keeps the caller's clip in force. SetClip turns the region into device space,
    // while the bounds taken below stay in world units for FillShape.
    SetClip(region, CombineModeIntersect);
    RectF bounds;
    region->GetBounds(&bounds);
    Status s = Ok;
    // An empty region is no error; nothing is drawn and the result is Ok.
    if (!bounds.IsEmptyArea())
    {
        GraphicsPath path;
        path.AddRectangle(bounds);
        s = FillShape(brush, path);
    }
    // Reached on each way after the Save. A return before it would leave the clip narrowed to the
    // region and an entry behind in the saved states.
    Restore(state);
    return s;
}

} // namespace gfx
