// The View's text methods: drawString and measureString, with the script's
// font drawn at its size times the grid step.
#include "ruby/RubyView.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyDrawResources.h"

namespace
{

// The script's font at its size in pixels of this view.
gfx::Font ScaledFont(const gfx::Font& font, float step)
{
    // Only the size changes; family, style and unit are carried over. A font of size 2 at a step
    // of 12 is drawn at 24.
    return gfx::Font(&font.Family(), font.GetSize() * step, font.GetStyle(), font.GetUnit());
}

// The brush must be one of the five brush classes: anything else draws
// nothing (it is not taken for a brush).
VALUE ViewDrawString(VALUE self, VALUE textValue, VALUE fontValue, VALUE formatValue, VALUE position,
                     VALUE brushValue)
{
    // StringValue raises a TypeError for a value that is not a string and has no to_str. This and
    // the brush check come before the surface is asked for, so wrong types raise even when nothing
    // could be drawn.
    const CString text = TextFromRubyString(StringValue(textValue));
    // Any wrapped object passes this check; only a brush draws.
    if (!RB_TYPE_P(brushValue, T_DATA))
        rb_raise(rb_eTypeError, "wrong argument type %s (expected Data)", rb_obj_classname(brushValue));
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    const gfx::Font* pFont = FontFromRuby(fontValue);
    const gfx::Brush* pBrush = BrushFromRuby(brushValue);
    // A missing format is no reason to stop, unlike in ViewMeasureString.
    if (!g || !pFont || !pBrush)
        return Qnil;
    const gfx::StringFormat* pFormat = StringFormatFromRuby(formatValue);
    const gfx::Font font = ScaledFont(*pFont, step);
    // A rectangle is tried first, then a point; a position that is neither draws nothing. Both
    // conversions apply the step, as ScaledFont does for the size, so text and position grow
    // together.
    if (const auto rect = RubyArrayToRect(position, step))
        g->DrawString(text.GetString(), text.GetLength(), &font, *rect, pFormat, pBrush);
    else if (const auto point = RubyArrayToPoint(position, step))
    {
        // The point form gets a default format in place of a missing one, while the rectangle form
        // passes the null pointer on.
        const gfx::StringFormat plain;
        g->DrawString(text.GetString(), text.GetLength(), &font, *point, pFormat ? pFormat : &plain, pBrush);
    }
    return Qnil;
}

// Measures in pixels with the same scaled font as ViewDrawString and divides by the step, so the
// result is in the script's units. The format is required here, and a zero step is refused because
// of that division.
VALUE ViewMeasureString(VALUE self, VALUE textValue, VALUE fontValue, VALUE formatValue, VALUE position)
{
    const CString text = RubyValueToText(textValue);
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    const gfx::Font* pFont = FontFromRuby(fontValue);
    const gfx::StringFormat* pFormat = StringFormatFromRuby(formatValue);
    if (!g || !pFont || !pFormat || step == 0)
        return Qnil;
    const gfx::Font font = ScaledFont(*pFont, step);
    gfx::RectF box;
    // Only the rectangle form fills these two; for a point the script reads 0 for both chars and
    // lines.
    int chars = 0;
    int lines = 0;
    if (const auto rect = RubyArrayToRect(position, step))
        g->MeasureString(text.GetString(), text.GetLength(), &font, *rect, pFormat, &box, &chars, &lines);
    else if (const auto point = RubyArrayToPoint(position, step))
        g->MeasureString(text.GetString(), text.GetLength(), &font, *point, pFormat, &box);
    else
        return Qnil;
    // The keys are strings, not symbols, so scripts read result["width"]. With a step of 10, a box
    // 45 pixels wide is reported as 4.5, both under "width" and as the third number of "bounds".
    const VALUE result = rb_hash_new();
    rb_hash_aset(result, rb_str_new_cstr("width"), DBL2NUM(box.Width / step));
    rb_hash_aset(result, rb_str_new_cstr("height"), DBL2NUM(box.Height / step));
    rb_hash_aset(result, rb_str_new_cstr("bounds"),
                 rb_ary_new_from_args(4, DBL2NUM(box.X / step), DBL2NUM(box.Y / step), DBL2NUM(box.Width / step),
                                      DBL2NUM(box.Height / step)));
    rb_hash_aset(result, rb_str_new_cstr("chars"), INT2NUM(chars));
    rb_hash_aset(result, rb_str_new_cstr("lines"), INT2NUM(lines));
    return result;
}

}

// The counts leave out self and must follow the signatures above: five values for drawing, four
// for measuring.
void DefineRubyViewTextMethods(VALUE viewClass)
{
    rb_define_method(viewClass, "drawString", ViewDrawString, 5);
    rb_define_method(viewClass, "measureString", ViewMeasureString, 4);
}
