/*
 * Gives scripts a pen class and a custom line cap class over the native gfx objects. Each method
 * fetches the native object with Self, converts the Ruby arguments and applies them at once. Style
 * names go through tables with a fallback value, while a colour, brush or cap that cannot be
 * converted leaves the pen as it was. Marshalling goes through PenDumpText and PenFromDumpText,
 * which carry colour and width alone, so dashes, caps, joins and transforms are lost on a round
 * trip.
 */
#include "ruby/RubyPen.h"

#include "platform/crt/CrtNumber.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyDrawResources.h"
#include "ruby/RubyDrawTypes.h"

namespace
{

using PenClass = RubyDrawClass<gfx::Pen>;
using CapClass = RubyDrawClass<gfx::CustomLineCap>;

gfx::Color ColorOrBlack(VALUE value)
{
    // Used when a pen is constructed, where some colour is needed; PenSetColor instead ignores a
    // value that is no colour.
    return gfx::Color(ColorFromRuby(value).value_or(gfx::Color::Black));
}

// A pen that fills with a brush has no colour of its own: opaque black.
gfx::Color PenColor(const gfx::Pen& pen)
{
    gfx::Color color(gfx::Color::Black);
    // The colour is set again on failure, so nothing GetColor may have written counts.
    if (pen.GetColor(&color) != gfx::Ok)
        color = gfx::Color(gfx::Color::Black);
    return color;
}

VALUE PenAllocate(VALUE klass)
{
    // A black pen of width 1 stands ready before initialize runs, so the methods have a native pen
    // even if a subclass skips super.
    return PenClass::Wrap(klass, new gfx::Pen(gfx::Color(gfx::Color::Black), 1.0f));
}

VALUE PenInitialize(int argc, VALUE* argv, VALUE self)
{
    gfx::Pen& pen = PenClass::Self(self);
    // Replaces the whole pen, so a second call to initialize also drops styles set earlier.
    // Arguments after the second are ignored.
    pen = gfx::Pen(ColorOrBlack(argc > 0 ? argv[0] : Qnil), 1.0f);
    if (argc > 1)
        pen.SetWidth(RubyNumToFloat(argv[1]));
    return self;
}

// The copy takes the colour and the width; everything else keeps its default.
VALUE PenInitializeCopy(VALUE self, VALUE source)
{
    const gfx::Pen& from = PenClass::Self(source);
    // The new pen is built from the source before the assignment, so copying a pen onto itself
    // works. A pen with a brush is copied as black.
    PenClass::Self(self) = gfx::Pen(PenColor(from), from.GetWidth());
    return self;
}

VALUE PenSetWidth(VALUE self, VALUE width)
{
    // rb_num2dbl raises TypeError for a value that is no number, before the pen is touched.
    PenClass::Self(self).SetWidth(RubyNarrow(rb_num2dbl(width)));
    return Qnil;
}

VALUE PenSetColor(VALUE self, VALUE color)
{
    gfx::Pen& pen = PenClass::Self(self);
    // A value that is no colour leaves the current colour or brush in place.
    if (const auto argb = ColorFromRuby(color))
        pen.SetColor(gfx::Color(*argb));
    return Qnil;
}

VALUE PenSetBrush(VALUE self, VALUE brush)
{
    gfx::Pen& pen = PenClass::Self(self);
    const RubyDrawTool tool = MakeRubyDrawTool(brush, 1.0f);
    // An argument that yields no brush changes nothing.
    if (tool.brush)
        pen.SetBrush(tool.brush);
    return Qnil;
}

// Each value is listed under its number as text and its upper-case name. The numbers are cast
// straight to gfx::LineCap, so they must match that enum. Flat is not listed because callers pass
// it as the fallback. The two entries for 255 must stay last, as kStartCapNames cuts them off by
// position.
const RubyEnumName kCapNames[] = {
    { "1", 1 }, { "SQUARE", 1 }, { "2", 2 }, { "ROUND", 2 }, { "3", 3 }, { "TRIANGLE", 3 },
    { "16", 16 }, { "NOANCHOR", 16 }, { "17", 17 }, { "SQUAREANCHOR", 17 }, { "18", 18 }, { "ROUNDANCHOR", 18 },
    { "19", 19 }, { "DIAMONDANCHOR", 19 }, { "20", 20 }, { "ARROWANCHOR", 20 }, { "255", 255 }, { "CUSTOM", 255 },
};
// 18 entries less 2 leaves 16, so the start cap list ends at ARROWANCHOR.
constexpr size_t kStartCapNames = std::size(kCapNames) - 2;     // no custom start cap by name

// Plain miter is missing here because JoinArgument passes it as the fallback.
const RubyEnumName kJoinNames[] = { { "1", 1 }, { "BEVEL", 1 }, { "2", 2 }, { "ROUND", 2 }, { "3", 3 }, { "MITERCLIPPED", 3 } };
// The strokes inside a custom cap take these plain caps; the anchor names of kCapNames are not
// offered.
const RubyEnumName kStrokeCapNames[] = { { "1", 1 }, { "SQUARE", 1 }, { "2", 2 }, { "ROUND", 2 }, { "3", 3 }, { "TRIANGLE", 3 } };

VALUE PenSetDashStyle(VALUE self, VALUE name)
{
    const int style = RubyEnumArgument(name, RubyEnumCase::Upper,
        { { "1", 1 }, { "DASH", 1 }, { "2", 2 }, { "DOT", 2 }, { "3", 3 }, { "DASHDOT", 3 }, { "4", 4 }, { "DASHDOTDOT", 4 } },
        gfx::DashStyleSolid);
    PenClass::Self(self).SetDashStyle(static_cast<gfx::DashStyle>(style));
    return Qnil;
}

VALUE PenSetAlignment(VALUE self, VALUE name)
{
    // Inset is the one named choice; centre is the fallback, so passing another name is how a
    // script goes back to it.
    const int alignment = RubyEnumArgument(name, RubyEnumCase::Upper, { { "1", 1 }, { "INSET", 1 } }, gfx::PenAlignmentCenter);
    PenClass::Self(self).SetAlignment(static_cast<gfx::PenAlignment>(alignment));
    return Qnil;
}

VALUE PenSetEndCap(VALUE self, VALUE name)
{
    const int cap = RubyEnumArgument(name, RubyEnumCase::Upper, kCapNames, std::size(kCapNames), gfx::LineCapFlat);
    PenClass::Self(self).SetEndCap(static_cast<gfx::LineCap>(cap));
    return Qnil;
}

VALUE PenSetStartCap(VALUE self, VALUE name)
{
    // The shorter count makes "CUSTOM" and "255" unknown here, though PenSetEndCap accepts them.
    const int cap = RubyEnumArgument(name, RubyEnumCase::Upper, kCapNames, kStartCapNames, gfx::LineCapFlat);
    PenClass::Self(self).SetStartCap(static_cast<gfx::LineCap>(cap));
    return Qnil;
}

VALUE PenSetDashCap(VALUE self, VALUE name)
{
    // Dash caps have no square form, so "1" and "SQUARE" are left out and the fallback is flat.
    const int cap = RubyEnumArgument(name, RubyEnumCase::Upper, { { "2", 2 }, { "ROUND", 2 }, { "3", 3 }, { "TRIANGLE", 3 } },
                                     gfx::DashCapFlat);
    PenClass::Self(self).SetDashCap(static_cast<gfx::DashCap>(cap));
    return Qnil;
}

gfx::LineJoin JoinArgument(VALUE name)
{
    // Shared by pens and custom caps, so both accept the same join names.
    return static_cast<gfx::LineJoin>(
        RubyEnumArgument(name, RubyEnumCase::Upper, kJoinNames, std::size(kJoinNames), gfx::LineJoinMiter));
}

VALUE PenSetLineJoin(VALUE self, VALUE name)
{
    PenClass::Self(self).SetLineJoin(JoinArgument(name));
    return Qnil;
}

VALUE PenSetCustomStartCap(VALUE self, VALUE cap)
{
    gfx::Pen& pen = PenClass::Self(self);
    // An argument that is no cap object is ignored, and the pen keeps its start cap.
    if (const gfx::CustomLineCap* pCap = LineCapFromRuby(cap))
        pen.SetCustomStartCap(pCap);
    return Qnil;
}

VALUE PenSetCustomEndCap(VALUE self, VALUE cap)
{
    gfx::Pen& pen = PenClass::Self(self);
    if (const gfx::CustomLineCap* pCap = LineCapFromRuby(cap))
        pen.SetCustomEndCap(pCap);
    return Qnil;
}

VALUE PenSetMiterLimit(VALUE self, VALUE limit)
{
    PenClass::Self(self).SetMiterLimit(RubyNumToFloat(limit));
    return Qnil;
}

VALUE PenScaleTransform(VALUE self, VALUE sx, VALUE sy)
{
    // Scales add up across calls: 2 and then 3 make 6, until resetTransform. Prepending applies
    // the new scale ahead of the transform already there.
    PenClass::Self(self).ScaleTransform(RubyNumToFloat(sx), RubyNumToFloat(sy), gfx::MatrixOrderPrepend);
    return Qnil;
}

VALUE PenResetTransform(VALUE self)
{
    PenClass::Self(self).ResetTransform();
    return Qnil;
}

VALUE PenGetWidth(VALUE self)
{
    return DBL2NUM(PenClass::Self(self).GetWidth());
}

VALUE PenDump(VALUE self, VALUE /*level*/)
{
    return RubyStringFromText(PenDumpText(PenClass::Self(self)));
}

VALUE PenLoad(VALUE /*klass*/, VALUE text)
{
    StringValue(text);
    // The unique_ptr deletes this pen on return, so the Ruby object must not hold on to the
    // pointer passed below.
    const std::unique_ptr<gfx::Pen> pPen = PenFromDumpText(TextFromRubyString(text));
    return RubyPenFromPen(pPen.get());
}

VALUE CapNew(VALUE /*klass*/, VALUE fill, VALUE stroke, VALUE inset)
{
    const gfx::GraphicsPath* pFill = PathFromRuby(fill);
    // The fill path wins: when fill is a path, stroke is not even looked at, so at most one path
    // reaches the cap.
    const gfx::GraphicsPath* pStroke = pFill ? nullptr : PathFromRuby(stroke);
    return CapClass::Wrap(new gfx::CustomLineCap(pFill, pStroke, gfx::LineCapFlat, RubyNumToFloat(inset)));
}

VALUE CapSetWidthScale(VALUE self, VALUE scale)
{
    CapClass::Self(self).SetWidthScale(RubyNumToFloat(scale));
    return Qnil;
}

gfx::LineCap StrokeCapArgument(VALUE name)
{
    return static_cast<gfx::LineCap>(
        RubyEnumArgument(name, RubyEnumCase::Upper, kStrokeCapNames, std::size(kStrokeCapNames), gfx::LineCapFlat));
}

VALUE CapSetStrokeCaps(VALUE self, VALUE start, VALUE end)
{
    CapClass::Self(self).SetStrokeCaps(StrokeCapArgument(start), StrokeCapArgument(end));
    return Qnil;
}

VALUE CapSetStrokeJoin(VALUE self, VALUE name)
{
    CapClass::Self(self).SetStrokeJoin(JoinArgument(name));
    return Qnil;
}

}

// Taken by value because SplitField eats the text field by field. "255:255:0:0:2.500000" gives
// alpha 255, red 255, green 0, blue 0, and leaves "2.500000" for the width.
std::unique_ptr<gfx::Pen> PenFromDumpText(CString text)
{
    uint8_t channels[4] = {};
    for (uint8_t& channel : channels)
        channel = static_cast<uint8_t>(CrtAtoi(SplitField(text, ':').GetString()));
    // The channel order is alpha, red, green, blue and must match PenDumpText. Numbers above 255
    // have wrapped to a byte by now: 256 is 0.
    auto pPen = std::make_unique<gfx::Pen>(gfx::Color(channels[0], channels[1], channels[2], channels[3]), 1.0f);
    pPen->SetWidth(RubyNarrow(CrtAtof(text.GetString())));
    return pPen;
}

CString PenDumpText(const gfx::Pen& pen)
{
    const gfx::Color c = PenColor(pen);
    CString text;
    // %f writes six decimals, so finer parts of the width are lost. A pen with a brush is written
    // as "255:0:0:0:" and its width.
    text.Format("%d:%d:%d:%d:%f", c.GetA(), c.GetR(), c.GetG(), c.GetB(), static_cast<double>(pen.GetWidth()));
    return text;
}

void DefineRubyPenClasses()
{
    const VALUE c = PenClass::Define();
    rb_define_method(c, "_dump", PenDump, 1);
    rb_define_singleton_method(c, "_load", PenLoad, 1);
    rb_define_method(c, "setWidth", PenSetWidth, 1);
    rb_define_method(c, "setColor", PenSetColor, 1);
    rb_define_method(c, "setBrush", PenSetBrush, 1);
    rb_define_method(c, "setDashStyle", PenSetDashStyle, 1);
    rb_define_method(c, "setAlignment", PenSetAlignment, 1);
    rb_define_method(c, "setEndCap", PenSetEndCap, 1);
    rb_define_method(c, "setStartCap", PenSetStartCap, 1);
    rb_define_method(c, "setCustomEndCap", PenSetCustomEndCap, 1);
    rb_define_method(c, "setCustomStartCap", PenSetCustomStartCap, 1);
    rb_define_method(c, "setDashCap", PenSetDashCap, 1);
    rb_define_method(c, "setLineJoin", PenSetLineJoin, 1);
    rb_define_method(c, "setMiterLimit", PenSetMiterLimit, 1);
    rb_define_method(c, "scaleTransform", PenScaleTransform, 2);
    rb_define_method(c, "resetTransform", PenResetTransform, 0);
    rb_define_method(c, "getWidth", PenGetWidth, 0);
    rb_define_method(c, "initialize_copy", PenInitializeCopy, 1);
    rb_define_method(c, "initialize", PenInitialize, -1);
    // Class#new calls this allocator first and then initialize, so PenInitialize finds a pen to
    // replace.
    rb_define_alloc_func(c, PenAllocate);

    const VALUE cap = CapClass::Define();
    // A cap is made from its paths in CapNew alone. Removing the allocator makes allocate, dup and
    // clone raise instead of giving an object with no native cap.
    rb_undef_alloc_func(cap);
    rb_define_singleton_method(cap, "new", CapNew, 3);
    rb_define_method(cap, "setWidthScale", CapSetWidthScale, 1);
    rb_define_method(cap, "setStrokeCaps", CapSetStrokeCaps, 2);
    rb_define_method(cap, "setStrokeJoin", CapSetStrokeJoin, 1);
}
