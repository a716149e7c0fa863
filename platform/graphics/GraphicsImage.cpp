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
#include "platform/graphics/detail/RegionNode.h"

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
    // The caller owns the returned surface and must destroy it. The area has to lie inside the
    // picture, because no coordinate is checked here.
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.Width, area.Height);
    uint8_t* data = cairo_image_surface_get_data(out);
    int stride = cairo_image_surface_get_stride(out);
    store.ForPixelRead();
    for (int y = 0; y < area.Height; ++y)
    {
        const uint8_t* src = store.Row(area.Y + y);
        // Rows are reached through the stride Cairo reports, which need not equal four bytes times
        // the width.
        auto* dst = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < area.Width; ++x)
        {
            uint32_t argb = detail::ReadPixel(src, area.X + x, store.Format());
            // The colour change works on the pixel as read, and premultiplying comes last because
            // Cairo's ARGB32 format stores colour already multiplied by alpha.
            dst[x] = detail::Premultiply(attributes ? attributes->Apply(argb) : argb);
        }
    }
    // The pixels were written behind Cairo's back, so it must be told before the surface is used
    // as a source.
    cairo_surface_mark_dirty(out);
    return out;
}

// The device rectangle a clip of whole-pixel rectangles leaves, or false
// when the clip is anything else (paths, differences, unions).
bool WholePixelClip(const detail::RegionNode& n, RectF* area)
{
    // An infinite clip leaves the area as the caller seeded it, which is the full target bitmap.
    if (n.kind == detail::RegionNode::Infinite)
        return true;
    if (n.kind == detail::RegionNode::RectLeaf)
    {
        // A fractional edge, such as X = 10.5, would need partial coverage, which a plain pixel
        // loop cannot give.
        const RectF& r = n.rect;
        if (r.X != std::floor(r.X) || r.Y != std::floor(r.Y) || r.Width != std::floor(r.Width)
            || r.Height != std::floor(r.Height))
            return false;
        // A clip that misses the area still counts as understood: the area becomes empty and the
        // result stays true, so the caller draws nothing.
        if (!RectF::Intersect(*area, *area, r))
            *area = RectF();
        return true;
    }
    // Both operands narrow the same area in turn. On a 100 by 100 target, (0,0,10,10) and
    // (5,5,10,10) leave (5,5,5,5). If the second operand fails, the area may already be narrowed,
    // so it means nothing after a false result.
    if (n.kind == detail::RegionNode::Combined && n.op == CombineModeIntersect)
        return WholePixelClip(*n.a, area) && WholePixelClip(*n.b, area);
    return false;
}

// One premultiplied pixel over another, rounded as the compositor rounds
// (so the result is the same as drawing the picture through Cairo).
inline uint32_t Over(uint32_t src, uint32_t dst)
{
    // Two channels are handled per multiplication, each in a 16-bit lane; the largest value, 255 *
    // 255 + 128 = 65153, still fits. Adding 128 and then the value's own high byte divides by 255
    // with rounding. Half-transparent red 0x80800000 over white has inverse 127, so each white
    // channel becomes 127 and the result is 0xFFFF7F7F.
    const uint32_t inverse = 255 - (src >> 24);
    uint32_t rb = (dst & 0x00FF00FF) * inverse + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    uint32_t ag = ((dst >> 8) & 0x00FF00FF) * inverse + 0x00800080;
    // Alpha and green stay in the high bytes of their lanes here and are shifted down only when
    // the source is added.
    ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
    rb += src & 0x00FF00FF;
    ag = (ag >> 8) + ((src >> 8) & 0x00FF00FF);
    // Saturate each channel (sums of premultiplied values stay in range
    // for valid pixels; damaged ones must not spill into the next channel).
    rb |= 0x10000100 - ((rb >> 8) & 0x00010001);
    // A sum of 0x120 has its carry bit set, so 0x100 - 1 = 0xFF is merged in and the channel
    // becomes 255. Without a carry, the merged bit lies outside the final mask and vanishes.
    ag |= 0x10000100 - ((ag >> 8) & 0x00010001);
    return (rb & 0x00FF00FF) | ((ag & 0x00FF00FF) << 8);
}

// A cached picture blended at whole device pixels into a premultiplied
// bitmap under a rectangular clip: the same pixels as the Cairo call below,
// without its set-up, which costs more than the blending for small pictures
// (a view of thousands of kept component pictures).
bool BlendCachedBitmap(detail::GraphicsContext& g, const Bitmap& bitmap, int x, int y)
{
    // False means nothing was touched and the caller must draw through Cairo; true means the job
    // is finished, even when no pixel was visible. The base matrix must be the identity, since
    // device coordinates are used directly as pixel indices into the target.
    detail::BitmapStore* target = g.target;
    const detail::BitmapStore* source = bitmap.GetStore();
    if (!target || !source || target->IsLocked() || target->Format() != PixelFormat32bppPARGB
        || source->Format() != PixelFormat32bppPARGB || g.s.compositing != CompositingModeSourceOver
        || g.base.xx != 1 || g.base.yy != 1 || g.base.xy != 0 || g.base.yx != 0 || g.base.x0 != 0 || g.base.y0 != 0)
        return false;
    RectF area(0, 0, REAL(target->Width()), REAL(target->Height()));
    if (!g.s.clipEmpty && !WholePixelClip(g.s.clip.Root(), &area))
        return false;
    const Matrix device = g.DeviceMatrix();
    // This rounding must match the one in DrawCachedBitmap, or a picture would shift when the
    // other route is taken. With x = 10 and a translation of 2.5, both give 13.
    const double left = std::round(x + device.OffsetX());
    const double top = std::round(y + device.OffsetY());
    RectF dest(REAL(left), REAL(top), REAL(source->Width()), REAL(source->Height()));
    if (g.s.clipEmpty || !RectF::Intersect(dest, dest, area) || dest.Width <= 0 || dest.Height <= 0)
        return true;
    const int x0 = int(dest.X), y0 = int(dest.Y), w = int(dest.Width), h = int(dest.Height);
    // Where the clip or target edge cuts off the left or top, the source starts further in. With
    // left = -3 and a width of 10, x0 is 0, w is 7 and sx is 3.
    const int sx = x0 - int(left), sy = y0 - int(top);
    cairo_surface_t* src = source->SourceSurface();
    cairo_surface_t* dst = target->BeginDrawing();
    // Cairo requires a flush before the pixels of a surface are accessed directly, so that pending
    // drawing has reached memory.
    cairo_surface_flush(src);
    cairo_surface_flush(dst);
    const uint8_t* srcData = cairo_image_surface_get_data(src);
    uint8_t* dstData = cairo_image_surface_get_data(dst);
    const int srcStride = cairo_image_surface_get_stride(src);
    const int dstStride = cairo_image_surface_get_stride(dst);
    for (int row = 0; row < h; ++row)
    {
        const auto* s = reinterpret_cast<const uint32_t*>(srcData + size_t(sy + row) * size_t(srcStride)) + sx;
        auto* d = reinterpret_cast<uint32_t*>(dstData + size_t(y0 + row) * size_t(dstStride)) + x0;
        for (int i = 0; i < w; ++i)
        {
            const uint32_t p = s[i];
            // A premultiplied zero adds nothing, and an opaque pixel simply replaces the target,
            // so only the partly transparent ones pay for the blend.
            if (p == 0)
                continue;
            d[i] = (p >> 24) == 0xFF ? p : Over(p, d[i]);
        }
    }
    // Only the blended rectangle is reported as changed, and this comes before the target is told
    // that drawing has ended.
    cairo_surface_mark_dirty_rectangle(dst, x0, y0, w, h);
    target->DrawingDone();
    return true;
}

// Moves the source corner to the origin, scales, then moves to the destination; appending keeps
// that order. From (10,0,20,20) to (100,50,40,40), the point (30,20) becomes (20,20), then
// (40,40), then (140,90). The source size must not be zero. A negative destination size gives a
// negative scale and so mirrors the picture.
Matrix RectToRect(const RectF& source, const RectF& dest)
{
    Matrix m;
    m.Translate(-source.X, -source.Y);
    m.Scale(dest.Width / source.Width, dest.Height / source.Height, MatrixOrderAppend);
    m.Translate(dest.X, dest.Y, MatrixOrderAppend);
    return m;
}

} // namespace

// The common end of the DrawImage forms. The source is in image pixels, and the matrix carries
// those pixels into world units.
Status Graphics::DrawImageQuad(Image* image, const Matrix& sourceToWorld, const RectF& source,
    const ImageAttributes* attributes)
{
    detail::BitmapStore* store = image ? image->GetStore() : nullptr;
    // Written as a negated comparison so that a NaN size is rejected too.
    if (!store || !(source.Width > 0 && source.Height > 0))
        return SetStatus(InvalidParameter);
    if (store->IsLocked())
        return SetStatus(WrongState);
    // Only the part of the source inside the image is drawn.
    RectF visible;
    // A source entirely outside the image is not an error; it succeeds without drawing.
    if (!RectF::Intersect(visible, source, RectF(0, 0, REAL(store->Width()), REAL(store->Height()))))
        return Ok;
    detail::DrawScope scope(*m_ctx, false);
    if (!scope.Draw())
        return SetStatus(scope.GetStatus());
    cairo_t* cr = scope.Cr();
    cairo_matrix_t m = detail::ToCairo(sourceToWorld);
    // From here on, user space is measured in source pixels, so the rectangle filled below is
    // simply the visible source area.
    cairo_transform(cr, &m);

    cairo_surface_t* surface;
    double ox = 0, oy = 0;
    bool recolour = attributes && (attributes->HasColorMatrix() || attributes->HasColorKey());
    bool whole = visible.Equals(RectF(0, 0, REAL(store->Width()), REAL(store->Height())));
    // A partial source is copied even without recolouring, because padding must repeat the edge of
    // that part and not let the filter reach its neighbours in the full image.
    if (recolour || !whole)
    {
        // The copy is rounded outwards to whole pixels. A visible X of 2.5 and width of 3 covers
        // pixels 2 to 5, so the area starts at 2 and is 4 wide.
        Rect area(int(std::floor(visible.X)), int(std::floor(visible.Y)), 0, 0);
        area.Width = std::min(store->Width(), int(std::ceil(visible.GetRight()))) - area.X;
        area.Height = std::min(store->Height(), int(std::ceil(visible.GetBottom()))) - area.Y;
        surface = CopyArea(*store, area, recolour ? attributes : nullptr);
        ox = area.X;
        oy = area.Y;
    }
    else
    {
        // Taking a reference gives both branches one reference to release, and the pattern keeps
        // its own.
        surface = cairo_surface_reference(store->SourceSurface());
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_surface_destroy(surface);
    cairo_matrix_t shift;
    // A pattern matrix maps user space to pattern space, hence the minus signs: source pixel ox
    // must read column 0 of the copy.
    cairo_matrix_init_translate(&shift, -ox, -oy);
    cairo_pattern_set_matrix(pattern, &shift);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, detail::FilterFor(m_ctx->s.interpolation));
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);

    // Axis-aligned pictures get pixel-exact edges; turned ones smooth ones.
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    // Only the skew terms are tested, so a quarter turn counts as turned while plain scaling and
    // mirroring do not.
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
    // The natural size follows the image's resolution at 96 units per inch: 200 pixels at 192 dpi
    // become 100 units.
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
    // The source size is turned into pixels and then into units at the image's resolution, so the
    // part keeps the scale it has when the whole image is drawn at its natural size.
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
    // Negative destination sizes pass, since they mirror; a zero size would collapse the mapping
    // so that it had no inverse.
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
    // The three points give the places of the source's top-left, top-right and bottom-left
    // corners; the fourth corner follows from them.
    if (!image || !destPoints || count != 3)
        return SetStatus(InvalidParameter);
    double k = detail::UnitToPixels(srcUnit);
    RectF source(REAL(srcX * k), REAL(srcY * k), REAL(srcWidth * k), REAL(srcHeight * k));
    Matrix m(source, destPoints);
    // Points on one line, such as (0,0), (10,0) and (20,0), enclose no area and leave a matrix
    // without an inverse.
    if (m.GetLastStatus() != Ok || !m.IsInvertible())
        return SetStatus(InvalidParameter);
    return DrawImageQuad(image, m, source, attributes);
}

Status Graphics::DrawCachedBitmap(CachedBitmap* cachedBitmap, int x, int y)
{
    if (!cachedBitmap || !cachedBitmap->GetBitmap())
        return SetStatus(InvalidParameter);
    const Bitmap* bitmap = cachedBitmap->GetBitmap();
    if (BlendCachedBitmap(*m_ctx, *bitmap, x, y))
        return Ok;
    detail::DrawScope scope(*m_ctx, false);
    if (!scope.Draw())
        return SetStatus(scope.GetStatus());
    cairo_t* cr = scope.Cr();
    // Device pixels, moved by the world translation only.
    Matrix device = m_ctx->DeviceMatrix();
    // Replacing the matrix drops world scaling and rotation, so one bitmap pixel covers one unit
    // of the base matrix.
    cairo_set_matrix(cr, &m_ctx->base);
    cairo_translate(cr, std::round(x + device.OffsetX()), std::round(y + device.OffsetY()));
    // Cairo fixes the source's position by the matrix in force at this call, so the translation
    // has to come first.
    cairo_set_source_surface(cr, bitmap->GetStore()->SourceSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, bitmap->GetWidth(), bitmap->GetHeight());
    cairo_fill(cr);
    return Ok;
}

} // namespace gfx
