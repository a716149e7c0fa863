// The View's bitmap methods: a whole bitmap or a section of it, at a
// position or into a rectangle, with an opacity and a turn about a centre.
#include "ruby/RubyView.h"

#include "core/InstCustom.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageAttributes.h"
#include "platform/graphics/Matrix.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyDrawResources.h"

#include <optional>

namespace
{

// A rectangle, or a point sized so that one bitmap pixel is one screen
// pixel at the default zoom.
std::optional<gfx::RectF> Destination(VALUE position, const gfx::Bitmap& bitmap, float step)
{
    if (const auto rect = RubyArrayToRect(position, step))
        return rect;
    const auto point = RubyArrayToPoint(position, step);
    const float zoom = GetDefaultModuleZoom();
    if (!point || zoom <= 0)
        return std::nullopt;
    const float perPixel = step / zoom;
    return gfx::RectF(point->X, point->Y, float(bitmap.GetWidth()) * perPixel, float(bitmap.GetHeight()) * perPixel);
}

// Argument index of argv, or nil when it was not given.
VALUE Argument(int argc, const VALUE* argv, int index)
{
    return index < argc ? argv[index] : Qnil;
}

// While it lives the world transform turns by angle degrees about a centre
// (in the view's pixels); it puts the transform back.
class CTurnAbout
{
public:
    CTurnAbout(gfx::Graphics* g, float angle, gfx::PointF centre) : m_g(g), m_turned(angle != 0)
    {
        if (!m_turned)
            return;
        g->GetTransform(&m_saved);
        m_saved.TransformPoints(&centre);
        g->TranslateTransform(-centre.X, -centre.Y, gfx::MatrixOrderAppend);
        g->RotateTransform(angle, gfx::MatrixOrderAppend);
        g->TranslateTransform(centre.X, centre.Y, gfx::MatrixOrderAppend);
    }
    ~CTurnAbout()
    {
        if (m_turned)
            m_g->SetTransform(&m_saved);
    }
    CTurnAbout(const CTurnAbout&) = delete;
    CTurnAbout& operator=(const CTurnAbout&) = delete;

private:
    gfx::Graphics* m_g;
    bool m_turned;
    gfx::Matrix m_saved;
};

// The attributes that scale every pixel's alpha by alpha / 255.
void SetOpacity(gfx::ImageAttributes* pAttributes, float alpha)
{
    gfx::ColorMatrix matrix {};
    for (int i = 0; i < 5; i++)
        matrix.m[i][i] = 1.0f;
    matrix.m[3][3] = alpha / 255.0f;
    pAttributes->SetColorMatrix(&matrix);
}

struct BitmapDraw
{
    gfx::Graphics* g;
    gfx::Bitmap* bitmap;
    gfx::RectF destination;
    std::optional<gfx::RectF> source;       // none: the whole bitmap, drawn plainly at full opacity
    float alpha;
    float angle;
    gfx::PointF centre;
};

void DrawBitmap(const BitmapDraw& d)
{
    const CTurnAbout turn(d.g, d.angle, d.centre);
    const bool opaque = d.alpha > 254.5f;
    if (opaque && !d.source)
    {
        d.g->DrawImage(d.bitmap, d.destination);
        return;
    }
    const gfx::RectF source =
        d.source.value_or(gfx::RectF(0, 0, float(d.bitmap->GetWidth()), float(d.bitmap->GetHeight())));
    gfx::ImageAttributes attributes;
    if (!opaque)
        SetOpacity(&attributes, d.alpha);
    d.g->DrawImage(d.bitmap, d.destination, source.X, source.Y, source.Width, source.Height, gfx::UnitPixel,
                   opaque ? nullptr : &attributes);
}

// (bitmap, [source,] destination, alpha, angle, centre): the arguments after
// the destination start at extrasAt.
VALUE DrawBitmapCall(int argc, VALUE* argv, VALUE self, bool section)
{
    float step = 1.0f;
    gfx::Graphics* g = RubyViewSurface(self, &step);
    gfx::Bitmap* pBitmap = argc > 0 ? BitmapFromRuby(argv[0]) : nullptr;
    const int destinationAt = section ? 2 : 1;
    if (!g || !pBitmap || argc <= destinationAt)
        return Qnil;
    const auto destination = Destination(argv[destinationAt], *pBitmap, step);
    if (!destination)
        return Qnil;
    BitmapDraw d { g, pBitmap, *destination, std::nullopt, 255.0f, 0.0f, {} };
    if (section)
    {
        d.source = RubyArrayToRect(argv[1], 1.0f);
        if (!d.source)
            d.source = gfx::RectF(0, 0, float(pBitmap->GetWidth()), float(pBitmap->GetHeight()));
    }
    const VALUE alpha = Argument(argc, argv, destinationAt + 1);
    const VALUE angle = Argument(argc, argv, destinationAt + 2);
    d.alpha = NIL_P(alpha) ? 255.0f : RubyNumToFloat(alpha);
    d.angle = NIL_P(angle) ? 0.0f : RubyNumToFloat(angle);
    const auto centre = RubyArrayToPoint(Argument(argc, argv, destinationAt + 3), step);
    d.centre = centre.value_or(gfx::PointF(destination->X + destination->Width / 2,
                                           destination->Y + destination->Height / 2));
    DrawBitmap(d);
    return Qnil;
}

VALUE ViewDrawBitmap(int argc, VALUE* argv, VALUE self)
{
    return DrawBitmapCall(argc, argv, self, false);
}

VALUE ViewDrawBitmapSection(int argc, VALUE* argv, VALUE self)
{
    return DrawBitmapCall(argc, argv, self, true);
}

}

void DefineRubyViewImageMethods(VALUE viewClass)
{
    rb_define_method(viewClass, "drawBitmap", ViewDrawBitmap, -1);
    rb_define_method(viewClass, "drawBitmapSection", ViewDrawBitmapSection, -1);
}
