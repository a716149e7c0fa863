// The View's shape methods: rectangles, ellipses, pies, arcs, lines, round
// rectangles, curves and point lists, and paths; all in grid units.
#include "ruby/RubyView.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyDrawResources.h"

#include <memory>

namespace
{

// A brush fills; without one, a pen outlines; with neither nothing is drawn.
template <class Fill, class Outline>
void FillOrOutline(VALUE toolValue, float step, Fill fill, Outline outline)
{
    // The tool is a local that lives until the callback returns, so the pointer passed on must not
    // be kept. At most one callback runs, and it runs before this function returns; that is what
    // lets callers capture their locals by reference.
    const RubyDrawTool tool = MakeRubyDrawTool(toolValue, step);
    if (tool.brush)
        fill(tool.brush);
    else if (tool.pen)
        outline(tool.pen);
}

// Only a pen draws; a brush draws nothing.
template <class Outline>
void OutlineOnly(VALUE toolValue, float step, Outline outline)
{
    const RubyDrawTool tool = MakeRubyDrawTool(toolValue, step);
    // The brush is tested as well, so a tool that carries both draws nothing here, while
    // FillOrOutline would fill with it.
    if (!tool.brush && tool.pen)
        outline(tool.pen);
}

// The pattern of the shape methods: fetch the surface, which also sets step, convert the geometry
// with that step, and draw only if both succeeded. The order matters, since converting first would
// use a step of 1. A detached view or an unusable rectangle is passed over silently, and the
// script gets nil either way.
VALUE ViewDrawRectangle(VALUE self, VALUE tool, VALUE rectValue)
{
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    const auto rect = RubyArrayToRect(rectValue, step);
    if (g && rect)
        FillOrOutline(tool, step, [&](const gfx::Brush* b) { g->FillRectangle(b, *rect); },
                      [&](const gfx::Pen* p) { g->DrawRectangle(p, *rect); });
    return Qnil;
}

VALUE ViewDrawEllipse(VALUE self, VALUE tool, VALUE rectValue)
{
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    const auto rect = RubyArrayToRect(rectValue, step);
    if (g && rect)
        FillOrOutline(tool, step, [&](const gfx::Brush* b) { g->FillEllipse(b, *rect); },
                      [&](const gfx::Pen* p) { g->DrawEllipse(p, *rect); });
    return Qnil;
}

VALUE ViewDrawPie(VALUE self, VALUE tool, VALUE rectValue, VALUE startValue, VALUE sweepValue)
{
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    const auto rect = RubyArrayToRect(rectValue, step);
    // Angles are converted without the step: a pie keeps its opening at every zoom while its
    // rectangle grows.
    const float start = RubyNumToFloat(startValue);
    const float sweep = RubyNumToFloat(sweepValue);
    if (g && rect)
        FillOrOutline(tool, step, [&](const gfx::Brush* b) { g->FillPie(b, *rect, start, sweep); },
                      [&](const gfx::Pen* p) { g->DrawPie(p, *rect, start, sweep); });
    return Qnil;
}

VALUE ViewDrawArc(VALUE self, VALUE tool, VALUE rectValue, VALUE startValue, VALUE sweepValue)
{
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    const auto rect = RubyArrayToRect(rectValue, step);
    // An arc encloses no area, so a brush has nothing to fill. The angles are read inside the
    // callback, hence only when a pen really draws.
    if (g && rect)
        OutlineOnly(tool, step, [&](const gfx::Pen* p) {
            g->DrawArc(p, *rect, RubyNumToFloat(startValue), RubyNumToFloat(sweepValue));
        });
    return Qnil;
}

VALUE ViewDrawLine(VALUE self, VALUE tool, VALUE from, VALUE to)
{
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    const auto p1 = RubyArrayToPoint(from, step);
    const auto p2 = RubyArrayToPoint(to, step);
    // Both ends must convert; one bad point drops the whole line.
    if (g && p1 && p2)
        OutlineOnly(tool, step, [&](const gfx::Pen* p) { g->DrawLine(p, *p1, *p2); });
    return Qnil;
}

// Four corner arcs in boxes of corner c joined by the straight edges, which
// keep their offsets e = c / 2 even when c is clamped to a narrow width.
std::unique_ptr<gfx::GraphicsPath> RoundRectPath(const gfx::RectF& r, float corner)
{
    float c = corner;
    // Taken before the clamp below, so e follows the corner asked for and not the one used for the
    // arc boxes.
    const float e = c / 2;
    if (r.Width < c)
        c = r.Width;
    const float x = r.X;
    const float y = r.Y;
    const float w = r.Width;
    const float h = r.Height;
    auto path = std::make_unique<gfx::GraphicsPath>(gfx::FillModeAlternate);
    // The pieces run clockwise from the left edge, and each must start where the last one ended to
    // form a single outline. For a 100 by 60 rectangle at (0, 0) with corner 20, e is 10: this arc
    // ends at (10, 0), the top edge runs to (90, 0), and the next arc sits in the box that starts
    // at x = 80.
    path->AddArc(x, y, c, c, 180, 90);
    path->AddLine(x + e, y, x + w - e, y);
    path->AddArc(x + w - c, y, c, c, 270, 90);
    path->AddLine(x + w, y + e, x + w, y + h - e);
    path->AddArc(x + w - c, y + h - c, c, c, 0, 90);
    path->AddLine(x + w - e, y + h, x + e, y + h);
    path->AddArc(x, y + h - c, c, c, 90, 90);
    path->AddLine(x, y + h - e, x, y + e);
    // Joins the end of the left edge to the first arc, so a pen draws a proper join there instead
    // of two line ends.
    path->CloseFigure();
    return path;
}

VALUE ViewDrawRoundRect(VALUE self, VALUE tool, VALUE rectValue, VALUE cornerValue)
{
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    const auto rect = RubyArrayToRect(rectValue, step);
    if (!g || !rect)
        return Qnil;
    // The corner is converted with the step, as the rectangle is. The path is thus built in the
    // view's pixels and needs no RubyViewPathInPixels.
    const auto path = RoundRectPath(*rect, RubyNumToFloat(cornerValue, step));
    FillOrOutline(tool, step, [&](const gfx::Brush* b) { g->FillPath(b, path.get()); },
                  [&](const gfx::Pen* p) { g->DrawPath(p, path.get()); });
    return Qnil;
}

// ---- Point lists: (tool, points, extras...)

enum class PointShape { Curve, ClosedCurve, Beziers, Polygon, Lines };

// Reads the fourth script argument, after tool, points and tension. Without it, or with anything
// that does not map to 1, the mode is alternate.
gfx::FillMode FillModeArgument(int argc, const VALUE* argv)
{
    if (argc < 4)
        return gfx::FillModeAlternate;
    const int mode = RubyEnumArgument(argv[3], RubyEnumCase::Upper, { { "1", 1 }, { "WINDING", 1 } }, 0);
    return mode == 1 ? gfx::FillModeWinding : gfx::FillModeAlternate;
}

// Draws with a pen; the number of script arguments selects the form of the call. The caller has
// made sure of at least two arguments and one point.
void OutlinePoints(gfx::Graphics* g, const gfx::Pen* pen, PointShape shape, const std::vector<gfx::PointF>& pts,
                   int argc, const VALUE* argv)
{
    const int n = int(pts.size());
    switch (shape)
    {
    case PointShape::Curve:
        // Three arguments add a tension. Five give the first segment, the number of segments and
        // the tension, so (pen, points, 1, 2, 0.5) draws two segments starting at the second
        // point. Four are the brush's form, tension and fill mode, and draw nothing with a pen.
        if (argc == 2)
            g->DrawCurve(pen, pts.data(), n);
        else if (argc == 3)
            g->DrawCurve(pen, pts.data(), n, RubyNumToFloat(argv[2]));
        else if (argc >= 5)
            g->DrawCurve(pen, pts.data(), n, RubyNumToInt(argv[2]), RubyNumToInt(argv[3]), RubyNumToFloat(argv[4]));
        break;
    case PointShape::ClosedCurve:
        // A third argument is the tension; a fourth, the fill mode, has no meaning for an outline
        // and is ignored.
        if (argc == 2)
            g->DrawClosedCurve(pen, pts.data(), n);
        else
            g->DrawClosedCurve(pen, pts.data(), n, RubyNumToFloat(argv[2]));
        break;
    case PointShape::Beziers: g->DrawBeziers(pen, pts.data(), n); break;
    case PointShape::Polygon: g->DrawPolygon(pen, pts.data(), n); break;
    case PointShape::Lines: g->DrawLines(pen, pts.data(), n); break;
    }
}

void FillPoints(gfx::Graphics* g, const gfx::Brush* brush, PointShape shape, const std::vector<gfx::PointF>& pts,
                int argc, const VALUE* argv)
{
    const int n = int(pts.size());
    switch (shape)
    {
    // An open curve has no inside, so with a brush both kinds are filled as the closed one.
    case PointShape::Curve:
    case PointShape::ClosedCurve:
        // The caller rules out fewer than two arguments, so the other branch has argv[2]. Scripts
        // give tension before fill mode, while the call takes them the other way round.
        if (argc == 2)
            g->FillClosedCurve(brush, pts.data(), n);
        else
            g->FillClosedCurve(brush, pts.data(), n, FillModeArgument(argc, argv), RubyNumToFloat(argv[2]));
        break;
    case PointShape::Polygon: g->FillPolygon(brush, pts.data(), n, gfx::FillModeAlternate); break;
    // These have no filled form. As FillOrOutline prefers the brush, they are not outlined either.
    case PointShape::Beziers:
    case PointShape::Lines: break;
    }
}

// The shape is a template argument because rb_define_method takes a bare function pointer, with no
// room for extra data; each instance becomes one script method.
template <PointShape shape>
VALUE ViewDrawPoints(int argc, VALUE* argv, VALUE self)
{
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    if (!g || argc < 2)
        return Qnil;
    const auto points = RubyArrayToPoints(argv[1], step);
    // Stops an empty list, so the calls below get at least one point; whether that is enough for
    // the shape is left to the surface.
    if (!points || points->empty())
        return Qnil;
    FillOrOutline(argv[0], step, [&](const gfx::Brush* b) { FillPoints(g, b, shape, *points, argc, argv); },
                  [&](const gfx::Pen* p) { OutlinePoints(g, p, shape, *points, argc, argv); });
    return Qnil;
}

// (tool, path) or (path, tool): a copy of the path in pixels.
VALUE ViewDrawPath(VALUE self, VALUE first, VALUE second)
{
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    // Which argument is the path decides the order. If both are paths, the first is drawn and the
    // second is taken as the tool; if neither is, the lookup below gives null and nothing is
    // drawn.
    const bool pathFirst = PathFromRuby(first) != nullptr;
    const gfx::GraphicsPath* pPath = PathFromRuby(pathFirst ? first : second);
    if (!g || !pPath)
        return Qnil;
    const VALUE tool = pathFirst ? second : first;
    // Only the geometry is scaled here; the tool gets the step separately through FillOrOutline.
    const auto scaled = RubyViewPathInPixels(*pPath, step);
    FillOrOutline(tool, step, [&](const gfx::Brush* b) { g->FillPath(b, scaled.get()); },
                  [&](const gfx::Pen* p) { g->DrawPath(p, scaled.get()); });
    return Qnil;
}

}

// The counts leave out self, and Ruby raises an ArgumentError when a script passes a different
// number. The point-list methods use -1 to receive argc and argv, since their extras are optional.
void DefineRubyViewShapeMethods(VALUE viewClass)
{
    rb_define_method(viewClass, "drawRectangle", ViewDrawRectangle, 2);
    rb_define_method(viewClass, "drawEllipse", ViewDrawEllipse, 2);
    rb_define_method(viewClass, "drawPie", ViewDrawPie, 4);
    rb_define_method(viewClass, "drawArc", ViewDrawArc, 4);
    rb_define_method(viewClass, "drawLine", ViewDrawLine, 3);
    rb_define_method(viewClass, "drawRoundRect", ViewDrawRoundRect, 3);
    rb_define_method(viewClass, "drawCurve", ViewDrawPoints<PointShape::Curve>, -1);
    rb_define_method(viewClass, "drawClosedCurve", ViewDrawPoints<PointShape::ClosedCurve>, -1);
    rb_define_method(viewClass, "drawBeziers", ViewDrawPoints<PointShape::Beziers>, -1);
    rb_define_method(viewClass, "drawPolygon", ViewDrawPoints<PointShape::Polygon>, -1);
    rb_define_method(viewClass, "drawLines", ViewDrawPoints<PointShape::Lines>, -1);
    rb_define_method(viewClass, "drawPath", ViewDrawPath, 2);
}
