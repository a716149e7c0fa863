// Graphics: drawing images. Every form maps a source rectangle of image
// pixels onto a parallelogram in world units; image attributes recolour a
// copy of the source first. Edges are crisp: the picture is extended by its
// own edge pixels under the filter and cut at the destination.
#include "platform/graphics/Graphics.h"

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageAttributes.h"
#include "platform/graphics/detail/BitmapStore.h"
#include "platform/graphics/detail/BrushPattern.h"
#include "platform/graphics/detail/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace gfx
{

namespace
{

// A copy of an area of the picture as a surface of its own, recoloured by
// the attributes when given; its edges then extend only its own pixels.
cairo_surface_t* CopyArea(const detail::BitmapStore& store, const Rect& area, const ImageAttributes* attributes)
{
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.Width, area.Height);
    uint8_t* data = cairo_image_surface_get_data(out);
    int stride = cairo_image_surface_get_stride(out);
    store.ForPixelRead();
    for (int y = 0; y < area.Height; ++y)
    {
        const uint8_t* src = store.Row(area.Y + y);
        auto* dst = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < area.Width; ++x)
        {
            uint32_t argb = detail::ReadPixel(src, area.X + x, store.Format());
            dst[x] = detail::Premultiply(attributes ? attributes->Apply(argb) : argb);
        }
    }
    cairo_surface_mark_dirty(out);
    return out;
}

Matrix RectToRect(const RectF& source, const RectF& dest)
{
    Matrix m;
    m.Translate(-source.X, -source.Y);
    m.Scale(dest.Width / source.Width, dest.Height / source.Height, MatrixOrderAppend);
    m.Translate(dest.X, dest.Y, MatrixOrderAppend);
    return m;
}

} // namespace

Status Graphics::DrawImageQuad(Image* image, const Matrix& sourceToWorld, const RectF& source,
    const ImageAttributes* attributes)
{
    detail::BitmapStore* store = image ? image->GetStore() : nullptr;
    if (!store || !(source.Width > 0 && source.Height > 0))
        return SetStatus(InvalidParameter);
    if (store->IsLocked())
        return SetStatus(WrongState);
    // Only the part of the source inside the image is drawn.
    RectF visible;
    if (!RectF::Intersect(visible, source, RectF(0, 0, REAL(store->Width()), REAL(store->Height()))))
        return Ok;
    detail::DrawScope scope(*m_ctx, false);
    if (!scope.Draw())
        return SetStatus(scope.GetStatus());
    cairo_t* cr = scope.Cr();
    cairo_matrix_t m = detail::ToCairo(sourceToWorld);
    cairo_transform(cr, &m);

    cairo_surface_t* surface;
    double ox = 0, oy = 0;
    bool recolour = attributes && (attributes->HasColorMatrix() || attributes->HasColorKey());
    bool whole = visible.Equals(RectF(0, 0, REAL(store->Width()), REAL(store->Height())));
    if (recolour || !whole)
    {
        Rect area(int(std::floor(visible.X)), int(std::floor(visible.Y)), 0, 0);
        area.Width = std::min(store->Width(), int(std::ceil(visible.GetRight()))) - area.X;
        area.Height = std::min(store->Height(), int(std::ceil(visible.GetBottom()))) - area.Y;
        surface = CopyArea(*store, area, recolour ? attributes : nullptr);
        ox = area.X;
        oy = area.Y;
    }
    else
    {
        surface = cairo_surface_reference(store->SourceSurface());
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_surface_destroy(surface);
    cairo_matrix_t shift;
    cairo_matrix_init_translate(&shift, -ox, -oy);
    cairo_pattern_set_matrix(pattern, &shift);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, detail::FilterFor(m_ctx->s.interpolation));
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);

    // Axis-aligned pictures get pixel-exact edges; turned ones smooth ones.
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    bool axisAligned = std::fabs(ctm.xy) < 1e-9 && std::fabs(ctm.yx) < 1e-9;
    cairo_set_antialias(cr, axisAligned ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GOOD);
    cairo_rectangle(cr, visible.X, visible.Y, visible.Width, visible.Height);
    cairo_fill(cr);
    return Ok;
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y)
{
    if (!image)
        return SetStatus(InvalidParameter);
    REAL w = REAL(image->GetWidth()) * 96 / image->GetHorizontalResolution();
    REAL h = REAL(image->GetHeight()) * 96 / image->GetVerticalResolution();
    return DrawImage(image, RectF(x, y, w, h));
}

Status Graphics::DrawImage(Image* image, const PointF& point)
{
    return DrawImage(image, point.X, point.Y);
}

Status Graphics::DrawImage(Image* image, const RectF& destRect)
{
    if (!image)
        return SetStatus(InvalidParameter);
    return DrawImage(image, destRect, 0, 0, REAL(image->GetWidth()), REAL(image->GetHeight()), UnitPixel);
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height)
{
    return DrawImage(image, RectF(x, y, width, height));
}

Status Graphics::DrawImage(Image* image, const Rect& destRect)
{
    return DrawImage(image, RectF(destRect));
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL srcX, REAL srcY, REAL srcWidth, REAL srcHeight,
    Unit srcUnit)
{
    if (!image)
        return SetStatus(InvalidParameter);
    double k = detail::UnitToPixels(srcUnit);
    RectF dest(x, y, REAL(srcWidth * k * 96 / image->GetHorizontalResolution()),
        REAL(srcHeight * k * 96 / image->GetVerticalResolution()));
    return DrawImage(image, dest, srcX, srcY, srcWidth, srcHeight, srcUnit, nullptr);
}

Status Graphics::DrawImage(Image* image, const RectF& destRect, REAL srcX, REAL srcY, REAL srcWidth,
    REAL srcHeight, Unit srcUnit, const ImageAttributes* attributes)
{
    if (!image)
        return SetStatus(InvalidParameter);
    double k = detail::UnitToPixels(srcUnit);
    RectF source(REAL(srcX * k), REAL(srcY * k), REAL(srcWidth * k), REAL(srcHeight * k));
    if (!(source.Width > 0 && source.Height > 0) || destRect.Width == 0 || destRect.Height == 0)
        return SetStatus(InvalidParameter);
    return DrawImageQuad(image, RectToRect(source, destRect), source, attributes);
}

Status Graphics::DrawImage(Image* image, const Rect& destRect, int srcX, int srcY, int srcWidth, int srcHeight,
    Unit srcUnit, const ImageAttributes* attributes)
{
    return DrawImage(image, RectF(destRect), REAL(srcX), REAL(srcY), REAL(srcWidth), REAL(srcHeight), srcUnit,
        attributes);
}

Status Graphics::DrawImage(Image* image, const PointF* destPoints, int count)
{
    if (!image)
        return SetStatus(InvalidParameter);
    return DrawImage(image, destPoints, count, 0, 0, REAL(image->GetWidth()), REAL(image->GetHeight()), UnitPixel);
}

Status Graphics::DrawImage(Image* image, const PointF* destPoints, int count, REAL srcX, REAL srcY, REAL srcWidth,
    REAL srcHeight, Unit srcUnit, const ImageAttributes* attributes)
{
    if (!image || !destPoints || count != 3)
        return SetStatus(InvalidParameter);
    double k = detail::UnitToPixels(srcUnit);
    RectF source(REAL(srcX * k), REAL(srcY * k), REAL(srcWidth * k), REAL(srcHeight * k));
    Matrix m(source, destPoints);
    if (m.GetLastStatus() != Ok || !m.IsInvertible())
        return SetStatus(InvalidParameter);
    return DrawImageQuad(image, m, source, attributes);
}

Status Graphics::DrawCachedBitmap(CachedBitmap* cachedBitmap, int x, int y)
{
    if (!cachedBitmap || !cachedBitmap->GetBitmap())
        return SetStatus(InvalidParameter);
    const Bitmap* bitmap = cachedBitmap->GetBitmap();
    detail::DrawScope scope(*m_ctx, false);
    if (!scope.Draw())
        return SetStatus(scope.GetStatus());
    cairo_t* cr = scope.Cr();
    // Device pixels, moved by the world translation only.
    Matrix device = m_ctx->DeviceMatrix();
    cairo_set_matrix(cr, &m_ctx->base);
    cairo_translate(cr, std::round(x + device.OffsetX()), std::round(y + device.OffsetY()));
    cairo_set_source_surface(cr, bitmap->GetStore()->SourceSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, bitmap->GetWidth(), bitmap->GetHeight());
    cairo_fill(cr);
    return Ok;
}

} // namespace gfx
