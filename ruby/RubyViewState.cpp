// The View's surface settings: smoothing, text quality and the clip. They
// last for the rest of the draw call; the engine puts them back after it.
#include "ruby/RubyView.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyDrawResources.h"

namespace
{

// Answers 1 when antialiasing was on before the call and 0 for any other previous mode, or nil
// without a surface. It also sets the text hint, so a hint chosen earlier with
// setTextRenderingHint is lost; a script that wants both must set the smoothing first.
VALUE ViewSetSmoothingMode(VALUE self, VALUE modeValue)
{
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    if (!g)
        return Qnil;
    const bool off =
        RubyEnumArgument(modeValue, RubyEnumCase::Upper, { { "0", 0 }, { "NONE", 0 }, { "OFF", 0 } }, 1) == 0;
    // Read before the mode is changed, since the answer describes the state the call replaced.
    const bool wasOn = g->GetSmoothingMode() == gfx::SmoothingModeAntiAlias;
    g->SetSmoothingMode(off ? gfx::SmoothingModeNone : gfx::SmoothingModeAntiAlias);
    g->SetTextRenderingHint(off ? gfx::TextRenderingHintSystemDefault : gfx::TextRenderingHintAntiAlias);
    return INT2FIX(wasOn ? 1 : 0);
}

// Several spellings share one number, and line by line the numbers go unchanged into
// gfx::TextRenderingHint, so they must stay equal to that enum's values.
const RubyEnumName s_hintNames[] = {
    { "0", 0 }, { "NONE", 0 }, { "OFF", 0 }, { "DEFAULT", 0 },
    { "1", 1 }, { "SINGLEBITPERPIXELGRIDFIT", 1 }, { "SBPPGRIDFIT", 1 },
    { "2", 2 }, { "SINGLEBITPERPIXEL", 2 }, { "SBPP", 2 },
    { "3", 3 }, { "ANTIALIASGRIDFIT", 3 }, { "AAGRIDFIT", 3 },
    { "4", 4 }, { "ANTIALIAS", 4 }, { "AA", 4 },
    { "5", 5 }, { "CLEARTYPEGRIDFIT", 5 }, { "CLEARTYPE", 5 },
};

VALUE ViewSetTextRenderingHint(VALUE self, VALUE hintValue)
{
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    if (!g)
        return Qnil;
    const int hint = RubyEnumArgument(hintValue, RubyEnumCase::Upper, s_hintNames, std::size(s_hintNames), 4);
    // The previous hint goes back in the same numbering as the table above: after "AA" was set,
    // the next call answers 4.
    const int previous = int(g->GetTextRenderingHint());
    g->SetTextRenderingHint(gfx::TextRenderingHint(hint));
    return INT2FIX(previous);
}

// Replace, mode 0, has no name here; it can only come from the 0 passed as the last argument of
// RubyEnumArgument.
const RubyEnumName s_combineNames[] = {
    { "1", 1 }, { "INTERSECT", 1 }, { "2", 2 }, { "UNION", 2 }, { "3", 3 }, { "XOR", 3 },
    { "4", 4 }, { "EXCLUDE", 4 }, { "5", 5 }, { "COMPLEMENT", 5 },
};

// The area is a path, a list of points (joined by lines) or a rectangle.
VALUE ViewCombineClip(VALUE self, VALUE area, VALUE modeValue)
{
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    if (!g)
        return Qnil;
    const auto mode = gfx::CombineMode(
        RubyEnumArgument(modeValue, RubyEnumCase::Upper, s_combineNames, std::size(s_combineNames), 0));
    // Nil lifts the clip only in replace mode; with a combining mode it goes on to the conversions
    // below.
    if (mode == gfx::CombineModeReplace && NIL_P(area))
    {
        g->ResetClip();
        return Qnil;
    }
    // A path carries no step yet and is converted to pixels here, while the point and rectangle
    // conversions below take the step themselves. The converted path is a temporary that lives
    // until SetClip has returned.
    if (const gfx::GraphicsPath* pPath = PathFromRuby(area))
    {
        g->SetClip(RubyViewPathInPixels(*pPath, step).get(), mode);
        return Qnil;
    }
    // Points are tried before the rectangle, and an empty list counts as no points. An area that
    // fits neither form leaves the clip as it was.
    const auto points = RubyArrayToPoints(area, step);
    if (points && !points->empty())
    {
        gfx::GraphicsPath lines(gfx::FillModeAlternate);
        lines.AddLines(points->data(), int(points->size()));
        g->SetClip(&lines, mode);
    }
    else if (const auto rect = RubyArrayToRect(area, step))
        g->SetClip(*rect, mode);
    return Qnil;
}

// Replaces the clip as long as RubyEnumArgument turns the nil mode into its last argument, 0. A
// nil area then resets the clip.
VALUE ViewSetClip(VALUE self, VALUE area)
{
    return ViewCombineClip(self, area, Qnil);
}

VALUE ViewResetClip(VALUE self)
{
    float step = 1.0f;
    if (gfx::Graphics* g = RubyViewSurface(self, &step))
        g->ResetClip();
    return Qnil;
}

VALUE FloatArray(float x, float y, float width, float height)
{
    return rb_ary_new_from_args(4, DBL2NUM(x), DBL2NUM(y), DBL2NUM(width), DBL2NUM(height));
}

VALUE ViewGetClip(VALUE self)
{
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    if (!g)
        return Qnil;
    // The surface answers in pixels and the script counts in grid steps: with a step of 10, a clip
    // at X 50 and 200 wide is reported as 5 and 20.
    gfx::RectF bounds;
    if (!g->IsClipEmpty() && g->GetClipBounds(&bounds) == gfx::Ok && step != 0)
        return FloatArray(bounds.X / step, bounds.Y / step, bounds.Width / step, bounds.Height / step);
    // An empty clip, a failed query or a zero step, which cannot be divided by, reports the view's
    // own rectangle, handed on as stored.
    const RubyViewData& view = *RubyViewDataOf(self);
    return FloatArray(view.x, view.y, view.width, view.height);
}

}

// The last number counts the script's arguments without self and must match the C++ signature:
// ViewCombineClip takes self and two values, so 2.
void DefineRubyViewStateMethods(VALUE viewClass)
{
    rb_define_method(viewClass, "setSmoothingMode", ViewSetSmoothingMode, 1);
    rb_define_method(viewClass, "setTextRenderingHint", ViewSetTextRenderingHint, 1);
    rb_define_method(viewClass, "setClip", ViewSetClip, 1);
    rb_define_method(viewClass, "combineClip", ViewCombineClip, 2);
    rb_define_method(viewClass, "resetClip", ViewResetClip, 0);
    rb_define_method(viewClass, "getClip", ViewGetClip, 0);
}
