/*
 * Gives scripts solid, texture, hatch and gradient brushes, each object wrapping one native brush.
 * The solid brush is allocated first and then initialized in the usual Ruby way; the others are
 * made whole by a singleton new, which returns nil when a needed argument does not convert.
 * Setters turn script values into native ones and pass them on, and several leave the brush as it
 * was when nothing usable came in. Methods common to several classes are written once and find the
 * native brush through Transformable or Gradient, which pick the wrapper by the receiver's data
 * type.
 */
#include "ruby/RubyBrushes.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Image.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyDrawResources.h"
#include "ruby/RubyDrawTypes.h"

#include <string>
#include <vector>

namespace
{

using SolidClass = RubyDrawClass<gfx::SolidBrush>;
using TextureClass = RubyDrawClass<gfx::TextureBrush>;
using HatchClass = RubyDrawClass<gfx::HatchBrush>;
using PathGradientClass = RubyDrawClass<gfx::PathGradientBrush>;
using LinearClass = RubyDrawClass<gfx::LinearGradientBrush>;

// ---- Brush

VALUE SolidAllocate(VALUE klass)
{
    // The object holds a real brush from allocation on. Ruby's dup and clone allocate and then
    // call initialize_copy without initialize, so that method needs a brush to set the colour on.
    return SolidClass::Wrap(klass, new gfx::SolidBrush(gfx::Color(gfx::Color::Black)));
}

VALUE SolidInitialize(int argc, VALUE* argv, VALUE self)
{
    // No argument, or one that is not a colour, gives black; arguments after the first are
    // ignored.
    const auto argb = argc > 0 ? ColorFromRuby(argv[0]) : std::nullopt;
    SolidClass::Self(self).SetColor(gfx::Color(argb.value_or(gfx::Color::Black)));
    return self;
}

VALUE SolidInitializeCopy(VALUE self, VALUE source)
{
    // Copies the colour into the brush the allocator made, so the two objects share no native
    // brush and a later setColor on one leaves the other alone.
    SolidClass::Self(self).SetColor(SolidClass::Self(source).GetColorValue());
    return self;
}

VALUE SolidSetColor(VALUE self, VALUE color)
{
    gfx::SolidBrush& brush = SolidClass::Self(self);
    if (const auto argb = ColorFromRuby(color))
        brush.SetColor(gfx::Color(*argb));
    return Qnil;
}

// ---- What the texture and gradient brushes share

// The receiver as a brush with a transform: TypeError for anything else.
gfx::TransformableBrush& Transformable(VALUE self)
{
    // Each script class wraps its own native type under its own data type, so the pointer has to
    // be taken out through the matching wrapper before it can become the shared base. What matches
    // neither test goes to LinearClass, whose check raises for a wrong receiver.
    if (rb_typeddata_is_kind_of(self, &TextureClass::type))
        return TextureClass::Self(self);
    if (rb_typeddata_is_kind_of(self, &PathGradientClass::type))
        return PathGradientClass::Self(self);
    return LinearClass::Self(self);
}

gfx::GradientBrush& Gradient(VALUE self)
{
    // A texture brush is no gradient, so it has no branch here and ends in the LinearClass check.
    if (rb_typeddata_is_kind_of(self, &PathGradientClass::type))
        return PathGradientClass::Self(self);
    return LinearClass::Self(self);
}

VALUE BrushRotateTransform(VALUE self, VALUE angle)
{
    // Prepending makes the newest transform act first on a point. After a translate by 10, a scale
    // by 2 takes x = 1 to 2 and then to 12; appending would give 22. The scale and translate
    // methods follow the same order.
    Transformable(self).RotateTransform(RubyNumToFloat(angle), gfx::MatrixOrderPrepend);
    return Qnil;
}

VALUE BrushScaleTransform(VALUE self, VALUE sx, VALUE sy)
{
    Transformable(self).ScaleTransform(RubyNumToFloat(sx), RubyNumToFloat(sy), gfx::MatrixOrderPrepend);
    return Qnil;
}

VALUE BrushTranslateTransform(VALUE self, VALUE dx, VALUE dy)
{
    Transformable(self).TranslateTransform(RubyNumToFloat(dx), RubyNumToFloat(dy), gfx::MatrixOrderPrepend);
    return Qnil;
}

VALUE BrushResetTransform(VALUE self)
{
    Transformable(self).ResetTransform();
    return Qnil;
}

// Leaves resetTransform to the caller, because the path gradient registers it only after its own
// setters and the registration order is kept.
void DefineTransformMethods(VALUE c)
{
    rb_define_method(c, "rotateTransform", BrushRotateTransform, 1);
    rb_define_method(c, "scaleTransform", BrushScaleTransform, 2);
    rb_define_method(c, "translateTransform", BrushTranslateTransform, 2);
}

// Pairs (factor, position): every element that converts as a point.
VALUE GradientSetBlend(VALUE self, VALUE pairs)
{
    gfx::GradientBrush& brush = Gradient(self);
    const auto points = RubyArrayToPoints(pairs, 1.0f);
    if (!points || points->empty())
        return Qnil;
    // Splits the points into parallel arrays, X as factor and Y as position: [[0, 0], [1, 0.5]]
    // gives factors 0, 1 and positions 0, 0.5.
    std::vector<float> factors, positions;
    for (const gfx::PointF& p : *points)
    {
        factors.push_back(p.X);
        positions.push_back(p.Y);
    }
    brush.SetBlend(factors.data(), positions.data(), static_cast<int>(factors.size()));
    return Qnil;
}

VALUE GradientSetTriangular(VALUE self, VALUE focus, VALUE scale)
{
    Gradient(self).SetBlendTriangularShape(RubyNumToFloat(focus), RubyNumToFloat(scale));
    return Qnil;
}

VALUE GradientSetBell(VALUE self, VALUE focus, VALUE scale)
{
    Gradient(self).SetBlendBellShape(RubyNumToFloat(focus), RubyNumToFloat(scale));
    return Qnil;
}

// Pairs (colour, position): every array of two or more whose first is a Color.
VALUE GradientSetInterpolationColors(VALUE self, VALUE pairs)
{
    gfx::GradientBrush& brush = Gradient(self);
    if (!RB_TYPE_P(pairs, T_ARRAY))
        return Qnil;
    std::vector<gfx::Color> colors;
    std::vector<float> positions;
    // The length is read again on each pass, so a list that shrinks meanwhile is not read past its
    // end.
    for (long i = 0; i < RARRAY_LEN(pairs); ++i)
    {
        const VALUE pair = RARRAY_AREF(pairs, i);
        if (!RB_TYPE_P(pair, T_ARRAY) || RARRAY_LEN(pair) < 2)
            continue;
        // Both vectors grow only inside this branch, which keeps them the same length for the
        // single count passed below. With colours in the first and third of three pairs and a
        // number in the second, two colours and their two positions remain.
        if (const auto argb = ColorFromRuby(RARRAY_AREF(pair, 0)))
        {
            colors.emplace_back(*argb);
            positions.push_back(RubyNumToFloat(RARRAY_AREF(pair, 1)));
        }
    }
    if (!colors.empty())
        brush.SetInterpolationColors(colors.data(), positions.data(), static_cast<int>(colors.size()));
    return Qnil;
}

void DefineGradientMethods(VALUE c)
{
    rb_define_method(c, "setBlend", GradientSetBlend, 1);
    rb_define_method(c, "setBlendTriangularShape", GradientSetTriangular, 2);
    rb_define_method(c, "setBlendBellShape", GradientSetBell, 2);
    rb_define_method(c, "setInterpolationColors", GradientSetInterpolationColors, 1);
}

// Each mode is listed by name and by digit, in lower case to match the RubyEnumCase::Lower lookup.
// Text not found here becomes the caller's default, which is tile for the texture brush.
const RubyEnumName kFlipNames[] = {
    { "flipx", 1 }, { "1", 1 }, { "flipy", 2 }, { "2", 2 }, { "flipxy", 3 }, { "3", 3 }, { "clamp", 4 }, { "4", 4 },
};

// ---- TextureBrush

VALUE TextureNew(VALUE /*klass*/, VALUE bitmap)
{
    const gfx::Bitmap* pBitmap = BitmapFromRuby(bitmap);
    if (!pBitmap)
        return Qnil;
    return TextureClass::Wrap(new gfx::TextureBrush(pBitmap, gfx::WrapModeTile));
}

VALUE TextureSetWrapMode(VALUE self, VALUE name)
{
    gfx::TextureBrush& brush = TextureClass::Self(self);
    const int mode = RubyEnumArgument(name, RubyEnumCase::Lower, kFlipNames, std::size(kFlipNames), gfx::WrapModeTile);
    brush.SetWrapMode(static_cast<gfx::WrapMode>(mode));
    return Qnil;
}

// ---- HatchBrush

VALUE HatchNew(int argc, VALUE* argv, VALUE /*klass*/)
{
    // The count test comes first, so argv[0] and argv[1] are read only when both were passed.
    // Without a foreground colour the result is nil.
    const auto fore = argc >= 2 ? ColorFromRuby(argv[1]) : std::nullopt;
    if (!fore)
        return Qnil;
    CString name = RubyValueToText(argv[0]);
    // RubyHatchStyle compares upper-case text only, so "cross" has to become "CROSS" to give 4.
    name.MakeUpper();
    // A background is read only with exactly three arguments. Otherwise, or if it is not a colour,
    // the value 0 is used, whose alpha of 0 makes the gaps transparent.
    const auto back = argc == 3 ? ColorFromRuby(argv[2]) : std::nullopt;
    const auto style = static_cast<gfx::HatchStyle>(RubyHatchStyle(name.GetString()));
    return HatchClass::Wrap(new gfx::HatchBrush(style, gfx::Color(*fore), gfx::Color(back.value_or(0))));
}

// ---- PathGradientBrush

VALUE PathGradientNew(VALUE /*klass*/, VALUE shape)
{
    // A path object is tried first; anything else must be an array that yields at least one point,
    // or the result is nil.
    if (const gfx::GraphicsPath* pPath = PathFromRuby(shape))
        return PathGradientClass::Wrap(new gfx::PathGradientBrush(pPath));
    const auto points = RubyArrayToPoints(shape, 1.0f);
    if (!points || points->empty())
        return Qnil;
    return PathGradientClass::Wrap(
        new gfx::PathGradientBrush(points->data(), static_cast<int>(points->size()), gfx::WrapModeClamp));
}

VALUE PathGradientSetWrapMode(VALUE self, VALUE name)
{
    gfx::PathGradientBrush& brush = PathGradientClass::Self(self);
    const CString text = RubyValueToText(name);
    int mode = gfx::WrapModeClamp;      // the empty text clamps too
    if (!text.IsEmpty())
    {
        // The name is already text here, for the empty test, and goes back to a Ruby string
        // because the lookup takes a VALUE. "NoTile" gives 4 like "clamp", while an unknown word
        // gives tile, not the clamp that empty text gives.
        mode = RubyEnumArgument(RubyStringFromText(text), RubyEnumCase::Lower,
            { { "flipx", 1 }, { "1", 1 }, { "flipy", 2 }, { "2", 2 }, { "flipxy", 3 }, { "3", 3 }, { "clamp", 4 },
              { "4", 4 }, { "notile", 4 } },
            gfx::WrapModeTile);
    }
    brush.SetWrapMode(static_cast<gfx::WrapMode>(mode));
    return Qnil;
}

VALUE PathGradientSetSurroundColors(VALUE self, VALUE list)
{
    gfx::PathGradientBrush& brush = PathGradientClass::Self(self);
    if (!RB_TYPE_P(list, T_ARRAY))
        return Qnil;
    std::vector<gfx::Color> colors;
    for (long i = 0; i < RARRAY_LEN(list); ++i)
    {
        if (const auto argb = ColorFromRuby(RARRAY_AREF(list, i)))
            colors.emplace_back(*argb);
    }
    // A variable, since the call takes the count by address. Elements that are not colours were
    // skipped, so it can be smaller than the list, and at 0 the old colours stay.
    int count = static_cast<int>(colors.size());
    if (count > 0)
        brush.SetSurroundColors(colors.data(), &count);
    return Qnil;
}

VALUE PathGradientSetCenterColor(VALUE self, VALUE color)
{
    gfx::PathGradientBrush& brush = PathGradientClass::Self(self);
    if (const auto argb = ColorFromRuby(color))
        brush.SetCenterColor(gfx::Color(*argb));
    return Qnil;
}

VALUE PathGradientSetFocusScales(VALUE self, VALUE sx, VALUE sy)
{
    PathGradientClass::Self(self).SetFocusScales(RubyNumToFloat(sx), RubyNumToFloat(sy));
    return Qnil;
}

VALUE PathGradientSetCenterPoint(VALUE self, VALUE x, VALUE y)
{
    PathGradientClass::Self(self).SetCenterPoint(gfx::PointF(RubyNumToFloat(x), RubyNumToFloat(y)));
    return Qnil;
}

// ---- LinearGradientBrush

VALUE LinearNew(VALUE /*klass*/, VALUE rect, VALUE color1, VALUE color2, VALUE angle, VALUE scalable)
{
    const auto area = RubyArrayToRect(rect, 1.0f);
    const auto from = ColorFromRuby(color1);
    const auto to = ColorFromRuby(color2);
    // The rectangle and both colours must convert, or the script gets nil; the angle is converted
    // only after this test.
    if (!area || !from || !to)
        return Qnil;
    // Only true itself makes the angle scalable: 1 or a string, though truthy in Ruby, counts as
    // false.
    return LinearClass::Wrap(new gfx::LinearGradientBrush(*area, gfx::Color(*from), gfx::Color(*to),
                                                          RubyNumToFloat(angle), scalable == Qtrue));
}

VALUE LinearSetWrapMode(VALUE self, VALUE name)
{
    gfx::LinearGradientBrush& brush = LinearClass::Self(self);
    // Each name listed gives mode 1, "flipxy" included. Other text, such as "flipy", "2" or
    // "clamp", gives tile, unlike in the texture brush's table.
    const int mode = RubyEnumArgument(name, RubyEnumCase::Lower,
        { { "flipx", 1 }, { "1", 1 }, { "flip", 1 }, { "flipxy", 1 } }, gfx::WrapModeTile);
    brush.SetWrapMode(static_cast<gfx::WrapMode>(mode));
    return Qnil;
}

// Classes whose objects only their own new makes.
VALUE DefineWithOwnNew(VALUE c)
{
    // Without an allocator, allocate and dup raise a TypeError, so no object of these classes
    // exists without a native brush. The caller must then define a singleton new, which, unlike
    // the inherited one, can return nil.
    rb_undef_alloc_func(c);
    return c;
}

}

int RubyHatchStyle(const char* upperText)
{
    static const char* const kNames[] = {
        "VERTICAL", "FORWARDDIAGONAL", "BACKWARDDIAGONAL", "CROSS", "DIAGONALCROSS", "05PERCENT", "10PERCENT",
        "20PERCENT", "25PERCENT", "30PERCENT", "40PERCENT", "50PERCENT", "60PERCENT", "70PERCENT", "75PERCENT",
        "80PERCENT", "90PERCENT", "LIGHTDOWNWARDDIAGONAL", "LIGHTUPWARDDIAGONAL", "DARKDOWNWARDDIAGONAL",
        "DARKUPWARDDIAGONAL", "WIDEDOWNWARDDIAGONAL", "WIDEUPWARDDIAGONAL", "LIGHTVERTICAL", "LIGHTHORIZONTAL",
        "NARROWVERTICAL", "NARROWHORIZONTAL", "DARKVERTICAL", "DARKHORIZONTAL", "DASHEDDOWNWARDDIAGONAL",
        "DASHEDUPWARDDIAGONAL", "DASHEDHORIZONTAL", "DASHEDVERTICAL", "SMALLCONFETTI", "LARGECONFETTI", "ZIGZAG",
        "WAVE", "DIAGONALBRICK", "HORIZONTALBRICK", "WEAVE", "PLAID", "DIVOT", "DOTTEDGRID", "DOTTEDDIAMOND",
        "SHINGLE", "TRELLIS", "SPHERE", "SMALLGRID", "SMALLCHECKERBOARD", "LARGECHECKERBOARD", "OUTLINEDDIAMOND",
        "SOLIDDIAMOND",
    };
    // The position in the list is the style's value, so a name left out would shift those after
    // it; this stops the build if the count no longer fits the enum.
    static_assert(std::size(kNames) == gfx::HatchStyleMax);
    const std::string text = upperText;
    for (size_t i = 0; i < std::size(kNames); ++i)
    {
        const int value = static_cast<int>(i) + 1;
        // Numbers are compared as text and mean the style's value, not a percentage: "10" gives
        // 10, which is 30PERCENT, while "10PERCENT" gives 7. "07" matches nothing and ends as
        // horizontal.
        if (text == std::to_string(value) || text == kNames[i])
            return value;
    }
    // Shorter spellings of two listed styles, tried only after the whole list has failed.
    if (text == "DOWNWARDDIAGONAL")
        return gfx::HatchStyleForwardDiagonal;
    if (text == "UPWARDDIAGONAL")
        return gfx::HatchStyleBackwardDiagonal;
    return gfx::HatchStyleHorizontal;
}

void DefineRubyBrushClasses()
{
    const VALUE solid = SolidClass::Define();
    rb_define_method(solid, "initialize_copy", SolidInitializeCopy, 1);
    rb_define_method(solid, "initialize", SolidInitialize, -1);
    // The only brush class here with an allocator, so Ruby's own new runs it and then initialize.
    rb_define_alloc_func(solid, SolidAllocate);
    rb_define_method(solid, "setColor", SolidSetColor, 1);

    const VALUE texture = DefineWithOwnNew(TextureClass::Define());
    rb_define_singleton_method(texture, "new", TextureNew, 1);
    rb_define_method(texture, "setWrapMode", TextureSetWrapMode, 1);
    DefineTransformMethods(texture);
    rb_define_method(texture, "resetTransform", BrushResetTransform, 0);

    const VALUE hatch = DefineWithOwnNew(HatchClass::Define());
    rb_define_singleton_method(hatch, "new", HatchNew, -1);

    const VALUE path = DefineWithOwnNew(PathGradientClass::Define());
    rb_define_singleton_method(path, "new", PathGradientNew, 1);
    DefineGradientMethods(path);
    rb_define_method(path, "setWrapMode", PathGradientSetWrapMode, 1);
    DefineTransformMethods(path);
    rb_define_method(path, "setSurroundColors", PathGradientSetSurroundColors, 1);
    rb_define_method(path, "setCenterColor", PathGradientSetCenterColor, 1);
    rb_define_method(path, "setFocusScales", PathGradientSetFocusScales, 2);
    rb_define_method(path, "setCenterPoint", PathGradientSetCenterPoint, 2);
    rb_define_method(path, "resetTransform", BrushResetTransform, 0);

    const VALUE linear = DefineWithOwnNew(LinearClass::Define());
    rb_define_singleton_method(linear, "new", LinearNew, 5);
    DefineGradientMethods(linear);
    rb_define_method(linear, "setWrapMode", LinearSetWrapMode, 1);
    DefineTransformMethods(linear);
    rb_define_method(linear, "resetTransform", BrushResetTransform, 0);
}
