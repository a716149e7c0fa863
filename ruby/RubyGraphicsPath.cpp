/*
 * Gives scripts a path class over gfx::GraphicsPath: methods that append shapes, change the path,
 * list its points and test hits. The add methods turn script arrays into points or rectangles and
 * return nil; an array that cannot be read leaves the path as it was. Widening and hit tests work
 * at a larger scale, because script coordinates are small. widen scales the path itself up and
 * back down, while the hit tests scale a copy, so asking never alters the script's path.
 */
#include "ruby/RubyGraphicsPath.h"

#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Matrix.h"
#include "ruby/RubyDrawResources.h"
#include "ruby/RubyDrawTypes.h"

#include <vector>

namespace
{

using PathClass = RubyDrawClass<gfx::GraphicsPath>;

// Small grid-unit coordinates are scaled by this before widening and hit
// tests.
constexpr float kPrecisionScale = 8.0f;

// Transforms the path in place, so a caller that wants to keep the original passes a copy or
// scales back with the inverse factor.
void ScalePath(gfx::GraphicsPath& path, float factor)
{
    gfx::Matrix matrix;
    matrix.Scale(factor, factor);
    path.Transform(&matrix);
}

VALUE PathNew(VALUE /*klass*/)
{
    return PathClass::Wrap(new gfx::GraphicsPath(gfx::FillModeWinding));
}

VALUE PathAddRectangle(VALUE self, VALUE rect)
{
    gfx::GraphicsPath& path = PathClass::Self(self);
    if (const auto r = RubyArrayToRect(rect, 1.0f))
        path.AddRectangle(*r);
    return Qnil;
}

VALUE PathAddLine(VALUE self, VALUE from, VALUE to)
{
    gfx::GraphicsPath& path = PathClass::Self(self);
    const auto p1 = RubyArrayToPoint(from, 1.0f);
    const auto p2 = RubyArrayToPoint(to, 1.0f);
    // Both points must be readable; with one alone no line is added.
    if (p1 && p2)
        path.AddLine(*p1, *p2);
    return Qnil;
}

VALUE PathAddEllipse(VALUE self, VALUE rect)
{
    gfx::GraphicsPath& path = PathClass::Self(self);
    if (const auto r = RubyArrayToRect(rect, 1.0f))
        path.AddEllipse(*r);
    return Qnil;
}

VALUE PathAddArc(VALUE self, VALUE rect, VALUE start, VALUE sweep)
{
    gfx::GraphicsPath& path = PathClass::Self(self);
    // Without a readable rectangle the angles are not even converted, so whatever they hold has no
    // effect.
    if (const auto r = RubyArrayToRect(rect, 1.0f))
        path.AddArc(*r, RubyNumToFloat(start), RubyNumToFloat(sweep));
    return Qnil;
}

VALUE PathAddPie(VALUE self, VALUE rect, VALUE start, VALUE sweep)
{
    gfx::GraphicsPath& path = PathClass::Self(self);
    if (const auto r = RubyArrayToRect(rect, 1.0f))
        path.AddPie(*r, RubyNumToFloat(start), RubyNumToFloat(sweep));
    return Qnil;
}

// The points of a point-list method's first argument: at least one, else none.
std::vector<gfx::PointF> PointsArgument(int argc, VALUE* argv)
{
    if (argc < 1)
        return {};
    // A first argument that is not a list of points becomes an empty vector, which the callers
    // take as nothing to add.
    return RubyArrayToPoints(argv[0], 1.0f).value_or(std::vector<gfx::PointF>());
}

VALUE PathAddCurve(int argc, VALUE* argv, VALUE self)
{
    gfx::GraphicsPath& path = PathClass::Self(self);
    const std::vector<gfx::PointF> points = PointsArgument(argc, argv);
    const int count = static_cast<int>(points.size());
    if (points.empty())
        return Qnil;
    // The number of arguments picks the form: points alone, points and a float, or points, two
    // integers and a float. Arguments past the fourth are ignored.
    if (argc == 1)
        path.AddCurve(points.data(), count);
    else if (argc == 2)
        path.AddCurve(points.data(), count, RubyNumToFloat(argv[1]));
    else if (argc >= 4)     // three arguments name no form of the curve
        path.AddCurve(points.data(), count, RubyNumToInt(argv[1]), RubyNumToInt(argv[2]), RubyNumToFloat(argv[3]));
    return Qnil;
}

VALUE PathAddClosedCurve(int argc, VALUE* argv, VALUE self)
{
    gfx::GraphicsPath& path = PathClass::Self(self);
    const std::vector<gfx::PointF> points = PointsArgument(argc, argv);
    if (points.empty())
        return Qnil;
    // Here any second argument is used as the float, and further ones are ignored.
    if (argc == 1)
        path.AddClosedCurve(points.data(), static_cast<int>(points.size()));
    else
        path.AddClosedCurve(points.data(), static_cast<int>(points.size()), RubyNumToFloat(argv[1]));
    return Qnil;
}

// The member function is a template argument, so each use yields a plain function of the kind Ruby
// takes as a callback; addBeziers, addPolygon and addLines share this body. The status of the call
// is not passed on: the script gets nil either way.
template <gfx::Status (gfx::GraphicsPath::*Add)(const gfx::PointF*, int)>
VALUE PathAddPoints(int argc, VALUE* argv, VALUE self)
{
    gfx::GraphicsPath& path = PathClass::Self(self);
    const std::vector<gfx::PointF> points = PointsArgument(argc, argv);
    if (!points.empty())
        (path.*Add)(points.data(), static_cast<int>(points.size()));
    return Qnil;
}

VALUE PathAddPath(VALUE self, VALUE other, VALUE connect)
{
    gfx::GraphicsPath& path = PathClass::Self(self);
    if (const gfx::GraphicsPath* pOther = PathFromRuby(other))
    {
        const gfx::GraphicsPath copy(*pOther);      // the path may be added to itself
        // Connects for true itself and nothing else; 1 or a string counts as false here.
        path.AddPath(&copy, connect == Qtrue);
    }
    return Qnil;
}

VALUE PathCloseFigure(VALUE self)
{
    PathClass::Self(self).CloseFigure();
    return Qnil;
}

VALUE PathFlatten(VALUE self, VALUE flatness)
{
    // The null matrix means the points are flattened where they are, without a transform.
    PathClass::Self(self).Flatten(nullptr, RubyNumToFloat(flatness));
    return Qnil;
}

// Returns the points as [x, y] pairs in path order, without their types, so a script cannot tell
// curve control points from line ends. The argument is required by the registration but not used.
VALUE PathGetPathData(VALUE self, VALUE /*ignored*/)
{
    const gfx::GraphicsPath& path = PathClass::Self(self);
    const VALUE list = rb_ary_new_capa(path.GetPointCount());
    for (const gfx::PointF& p : path.Points())
        rb_ary_push(list, rb_ary_new_from_args(2, DBL2NUM(p.X), DBL2NUM(p.Y)));
    return list;
}

// Replaces the path by the outline the pen would draw along it. Without arguments, or when the
// first one gives no pen, the path keeps its shape.
VALUE PathWiden(int argc, VALUE* argv, VALUE self)
{
    gfx::GraphicsPath& path = PathClass::Self(self);
    if (argc == 0)
        return Qnil;
    // Checked before the path is scaled, so that an exception here leaves it at its own size. The
    // second argument has no other use.
    if (argc == 2)
        RubyCheckWrapped(argv[1]);
    ScalePath(path, kPrecisionScale);
    {
        const RubyDrawTool tool = MakeRubyDrawTool(argv[0], kPrecisionScale);
        // The flatness of 0.25 applies at the enlarged scale, which is 0.25 / 8 = 0.03125 in the
        // script's units. The pen is made at the same scale, so its width matches the path.
        if (tool.pen)
            path.Widen(tool.pen, nullptr, 0.25f);
    }
    // Must run whether or not there was a pen, or the path would stay eight times too large. The
    // factor 1/8 is exact in binary.
    ScalePath(path, 1.0f / kPrecisionScale);
    return Qnil;
}

VALUE PathIsVisible(int argc, VALUE* argv, VALUE self)
{
    const gfx::GraphicsPath& path = PathClass::Self(self);
    if (argc == 0)
        return Qfalse;
    // The point is brought to the scale of the copy below: [1.5, 2] is tested as (12, 16).
    const auto point = RubyArrayToPoint(argv[0], kPrecisionScale);
    if (!point)
        return Qfalse;
    gfx::GraphicsPath scaled(path);
    ScalePath(scaled, kPrecisionScale);
    return scaled.IsVisible(*point) ? Qtrue : Qfalse;
}

// On a view its grid step; else the precision scale.
float OutlineScale(int argc, VALUE* argv)
{
    if (argc < 3 || !RubyIsClass(argv[2], "View"))
        return kPrecisionScale;
    const float step = RubyNumToFloat(rb_funcall(argv[2], rb_intern("gridStep"), 0));
    // A step of 0, a negative one or NaN fails the comparison and falls back to the precision
    // scale, so the path is never scaled to nothing.
    return step > 0.0f ? step : kPrecisionScale;
}

VALUE PathIsOutlineVisible(int argc, VALUE* argv, VALUE self)
{
    const gfx::GraphicsPath& path = PathClass::Self(self);
    if (argc < 2)
        return Qfalse;
    // Asked for first because it may call the view's gridStep, which can raise, and no pen or path
    // copy exists yet. Point, pen and path must all use this one scale, or the pen's width would
    // not fit the distances tested.
    const float scale = OutlineScale(argc, argv);
    const auto point = RubyArrayToPoint(argv[0], scale);
    const RubyDrawTool tool = MakeRubyDrawTool(argv[1], scale);
    if (!point || !tool.pen)
        return Qfalse;
    gfx::GraphicsPath scaled(path);
    ScalePath(scaled, scale);
    return scaled.IsOutlineVisible(*point, tool.pen) ? Qtrue : Qfalse;
}

VALUE PathGetBounds(VALUE self)
{
    gfx::RectF bounds;
    PathClass::Self(self).GetBounds(&bounds);
    // Returned as [x, y, width, height]. No pen is passed to GetBounds, so line width does not
    // count.
    return rb_ary_new_from_args(4, DBL2NUM(bounds.X), DBL2NUM(bounds.Y), DBL2NUM(bounds.Width), DBL2NUM(bounds.Height));
}

}

void DefineRubyGraphicsPathClass()
{
    const VALUE c = PathClass::Define();
    // Paths come from the singleton new, which wraps a finished gfx object, so a script's allocate
    // raises instead of giving an empty shell.
    rb_undef_alloc_func(c);
    rb_define_singleton_method(c, "new", PathNew, 0);
    rb_define_method(c, "addRectangle", PathAddRectangle, 1);
    rb_define_method(c, "addLine", PathAddLine, 2);
    rb_define_method(c, "addEllipse", PathAddEllipse, 1);
    rb_define_method(c, "addArc", PathAddArc, 3);
    rb_define_method(c, "addPie", PathAddPie, 3);
    // An argument count of -1 makes Ruby pass argc and argv, so these methods check the number of
    // arguments themselves and do not raise when it is unexpected.
    rb_define_method(c, "addCurve", PathAddCurve, -1);
    rb_define_method(c, "addClosedCurve", PathAddClosedCurve, -1);
    rb_define_method(c, "addBeziers", PathAddPoints<&gfx::GraphicsPath::AddBeziers>, -1);
    rb_define_method(c, "addPolygon", PathAddPoints<&gfx::GraphicsPath::AddPolygon>, -1);
    rb_define_method(c, "addLines", PathAddPoints<&gfx::GraphicsPath::AddLines>, -1);
    rb_define_method(c, "addPath", PathAddPath, 2);
    rb_define_method(c, "closeFigure", PathCloseFigure, 0);
    rb_define_method(c, "flatten", PathFlatten, 1);
    rb_define_method(c, "getPathData", PathGetPathData, 1);
    rb_define_method(c, "widen", PathWiden, -1);
    rb_define_method(c, "isVisible", PathIsVisible, -1);
    rb_define_method(c, "isOutlineVisible", PathIsOutlineVisible, -1);
    rb_define_method(c, "getBounds", PathGetBounds, 0);
}
