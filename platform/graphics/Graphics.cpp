// Graphics: construction on bitmaps and Cairo contexts, settings, page and
// world transforms, saved states and the clip. Drawing calls are in
// GraphicsDraw.cpp, GraphicsImage.cpp and GraphicsText.cpp.
#include "platform/graphics/Graphics.h"

#include "platform/graphics/GraphicsCairo.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/detail/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace gfx
{

using detail::GraphicsContext;

namespace
{

// Maps all four corners and takes the extremes, because a rotation or flip can make any corner the
// outermost. The result is an upright box, so it can be larger than the shape: a 10 by 10 square
// turned by 45 degrees gives a box about 14.14 wide and high.
RectF TransformedBounds(const Matrix& m, const RectF& r)
{
    double xs[4] = { r.X, r.GetRight(), r.X, r.GetRight() };
    double ys[4] = { r.Y, r.Y, r.GetBottom(), r.GetBottom() };
    double l = 1e300, t = 1e300, rr = -1e300, b = -1e300;
    for (int i = 0; i < 4; ++i)
    {
        m.TransformPoint(xs[i], ys[i]);
        l = std::min(l, xs[i]);
        t = std::min(t, ys[i]);
        rr = std::max(rr, xs[i]);
        b = std::max(b, ys[i]);
    }
    return RectF(REAL(l), REAL(t), REAL(rr - l), REAL(b - t));
}

} // namespace

// The constructor is private and this function is its friend, so the object is made with a plain
// new; std::make_unique could not reach the constructor.
std::unique_ptr<Graphics> MakeGraphics(std::unique_ptr<GraphicsContext> context)
{
    return std::unique_ptr<Graphics>(new Graphics(std::move(context)));
}

// With a null cr the result is still an object, not a null pointer; the constructor sees the
// missing context and records InvalidParameter.
std::unique_ptr<Graphics> CreateGraphicsForCairo(cairo_t* cr, int width, int height)
{
    auto context = std::make_unique<GraphicsContext>();
    if (cr)
    {
        // The Graphics takes a reference of its own, so the pointer stays valid even if the caller
        // drops its reference first.
        context->cr = cairo_reference(cr);
        cairo_get_matrix(cr, &context->base);
        context->extent = RectF(0, 0, REAL(std::max(width, 0)), REAL(std::max(height, 0)));
    }
    return MakeGraphics(std::move(context));
}

cairo_surface_t* GetBitmapSurface(const Bitmap& bitmap)
{
    return bitmap.GetStore() ? bitmap.GetStore()->SourceSurface() : nullptr;
}

Graphics::Graphics(std::unique_ptr<GraphicsContext> context) : m_ctx(std::move(context))
{
    if (!m_ctx->cr)
        SetStatus(InvalidParameter);
}

// The context object is made before the image is checked, because the methods read through m_ctx
// without a null test. On failure cr stays null.
Graphics::Graphics(Image* image) : m_ctx(std::make_unique<GraphicsContext>())
{
    detail::BitmapStore* store = image ? image->GetStore() : nullptr;
    if (!store)
    {
        SetStatus(InvalidParameter);
        return;
    }
    m_ctx->target = store;
    m_ctx->cr = cairo_create(store->BeginDrawing());
    // The bitmap's own pixels are the device space, so there is no outer matrix to carry along as
    // there is with a caller's Cairo context.
    cairo_matrix_init_identity(&m_ctx->base);
    m_ctx->extent = RectF(0, 0, REAL(store->Width()), REAL(store->Height()));
}

// The caller owns the result. It is not null for an unusable image; the failure shows in the
// object's status.
Graphics* Graphics::FromImage(Image* image)
{
    return new Graphics(image);
}

Graphics::~Graphics() = default;

// The intention is ignored. Flushing makes Cairo finish pending drawing, which is needed before
// other code reads the surface's memory directly; without a context there is nothing to do and the
// answer is still Ok.
Status Graphics::Flush(FlushIntention)
{
    if (m_ctx->cr)
        cairo_surface_flush(cairo_get_target(m_ctx->cr));
    return Ok;
}

// ---- settings ----

Status Graphics::SetSmoothingMode(SmoothingMode mode)
{
    // This setter and the ones below check before they store, so a rejected value leaves the
    // earlier setting in force.
    if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8)
        return SetStatus(InvalidParameter);
    m_ctx->s.smoothing = mode;
    return Ok;
}

SmoothingMode Graphics::GetSmoothingMode() const
{
    return m_ctx->s.smoothing;
}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint)
{
    if (hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit)
        return SetStatus(InvalidParameter);
    m_ctx->s.textHint = hint;
    return Ok;
}

TextRenderingHint Graphics::GetTextRenderingHint() const
{
    return m_ctx->s.textHint;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode)
{
    if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf)
        return SetStatus(InvalidParameter);
    m_ctx->s.pixelOffset = mode;
    return Ok;
}

PixelOffsetMode Graphics::GetPixelOffsetMode() const
{
    return m_ctx->s.pixelOffset;
}

Status Graphics::SetCompositingMode(CompositingMode mode)
{
    if (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy)
        return SetStatus(InvalidParameter);
    m_ctx->s.compositing = mode;
    return Ok;
}

CompositingMode Graphics::GetCompositingMode() const
{
    return m_ctx->s.compositing;
}

Status Graphics::SetCompositingQuality(CompositingQuality quality)
{
    if (quality < CompositingQualityDefault || quality > CompositingQualityAssumeLinear)
        return SetStatus(InvalidParameter);
    m_ctx->s.compositingQuality = quality;
    return Ok;
}

CompositingQuality Graphics::GetCompositingQuality() const
{
    return m_ctx->s.compositingQuality;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode)
{
    if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic)
        return SetStatus(InvalidParameter);
    // Default is resolved when it is stored, so after setting InterpolationModeDefault the getter
    // returns InterpolationModeBilinear.
    m_ctx->s.interpolation = mode == InterpolationModeDefault ? InterpolationModeBilinear : mode;
    return Ok;
}

InterpolationMode Graphics::GetInterpolationMode() const
{
    return m_ctx->s.interpolation;
}

Status Graphics::SetTextContrast(unsigned contrast)
{
    // Accepts 0 to 12. A negative int passed by a caller wraps to a huge unsigned value and is
    // refused here too.
    if (contrast > 12)
        return SetStatus(InvalidParameter);
    m_ctx->s.textContrast = contrast;
    return Ok;
}

unsigned Graphics::GetTextContrast() const
{
    return m_ctx->s.textContrast;
}

Status Graphics::SetRenderingOrigin(int x, int y)
{
    m_ctx->s.originX = x;
    m_ctx->s.originY = y;
    return Ok;
}

Status Graphics::GetRenderingOrigin(int* x, int* y) const
{
    // Both pointers are required; if either is null, neither value is written.
    if (!x || !y)
        return SetStatus(InvalidParameter);
    *x = m_ctx->s.originX;
    *y = m_ctx->s.originY;
    return Ok;
}

// ---- page and world transforms ----

Status Graphics::SetPageUnit(Unit unit)
{
    // UnitWorld is not a page unit, so only the values above it up to UnitMillimeter are accepted.
    if (unit == UnitWorld || unit < UnitWorld || unit > UnitMillimeter)
        return SetStatus(InvalidParameter);
    m_ctx->s.pageUnit = unit;
    return Ok;
}

Unit Graphics::GetPageUnit() const
{
    return m_ctx->s.pageUnit;
}

Status Graphics::SetPageScale(REAL scale)
{
    // Written as a negated comparison so that NaN, for which scale > 0 is false, is refused along
    // with zero and negatives. Infinity passes the first test and needs the second.
    if (!(scale > 0) || !std::isfinite(scale))
        return SetStatus(InvalidParameter);
    m_ctx->s.pageScale = scale;
    return Ok;
}

REAL Graphics::GetPageScale() const
{
    return m_ctx->s.pageScale;
}

double Graphics::PageUnitPixels() const
{
    return m_ctx->PageFactor();
}

// Only invertible matrices are stored, because GetClip, GetVisibleClipBounds and TransformPoints
// need to go back from device to world units.
Status Graphics::SetTransform(const Matrix* matrix)
{
    if (!matrix || !matrix->IsInvertible())
        return SetStatus(InvalidParameter);
    m_ctx->s.world = *matrix;
    return Ok;
}

Status Graphics::GetTransform(Matrix* matrix) const
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    *matrix = m_ctx->s.world;
    return Ok;
}

Status Graphics::ResetTransform()
{
    return m_ctx->s.world.Reset();
}

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    // The product is built in a copy, so a refused one leaves the world transform as it was.
    // ScaleTransform(0, 1), for example, would flatten everything onto a line; the product has no
    // inverse and is dropped.
    Matrix m = m_ctx->s.world;
    m.Multiply(matrix, order);
    if (!m.IsInvertible())
        return SetStatus(InvalidParameter);
    m_ctx->s.world = m;
    return Ok;
}

// Like the scale and rotate calls below, this builds a one-step matrix and leaves the order and
// the invertibility test to MultiplyTransform.
Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    Matrix t;
    t.Translate(dx, dy);
    return MultiplyTransform(&t, order);
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order)
{
    Matrix t;
    t.Scale(sx, sy);
    return MultiplyTransform(&t, order);
}

Status Graphics::RotateTransform(REAL angle, MatrixOrder order)
{
    Matrix t;
    t.Rotate(angle);
    return MultiplyTransform(&t, order);
}

Status Graphics::TransformPoints(CoordinateSpace destSpace, CoordinateSpace srcSpace, PointF* points, int count) const
{
    if (!points || count < 0)
        return SetStatus(InvalidParameter);
    // Each space to device: world through both transforms, page through
    // the page transform.
    auto toDevice = [this](CoordinateSpace space)
    {
        // Starts as the identity, which is already right for device space, so that space needs no
        // branch.
        Matrix m;
        if (space == CoordinateSpaceWorld)
            m = m_ctx->DeviceMatrix();
        else if (space == CoordinateSpacePage)
            m.Scale(REAL(m_ctx->PageFactor()), REAL(m_ctx->PageFactor()));
        return m;
    };
    // Points go from the source space to device space and from there to the destination, and are
    // changed in place. With a page factor of 2, page point (10, 5) becomes device point (20, 10).
    Matrix m = toDevice(srcSpace), back = toDevice(destSpace);
    if (!back.IsInvertible())
        return SetStatus(InvalidParameter);
    back.Invert();
    // Appended, so that the way to device space acts first and the way back second; the other
    // order would give wrong points as soon as the two matrices do not commute.
    m.Multiply(&back, MatrixOrderAppend);
    return m.TransformPoints(points, count);
}

// ---- saved states ----

GraphicsState Graphics::Save()
{
    // Tokens count up and are not reused after a restore, so an old token cannot match a state
    // saved later.
    unsigned token = m_ctx->nextState++;
    m_ctx->saved.emplace_back(token, m_ctx->s);
    return token;
}

Status Graphics::Restore(GraphicsState state)
{
    auto& saved = m_ctx->saved;
    auto it = std::find_if(saved.begin(), saved.end(), [state](const auto& e) { return e.first == state; });
    if (it == saved.end())
        return Ok;      // unknown or already restored: nothing to do
    // Copied out before the erase, which destroys the entry. With tokens 1, 2 and 3 saved,
    // Restore(2) brings back state 2 and drops 2 and 3; a later Restore(3) finds nothing and
    // changes nothing.
    m_ctx->s = it->second;
    saved.erase(it, saved.end());
    // The restored state brings its own clip. Each place here that changes s.clip calls
    // ClipChanged afterwards, and new code that touches the clip must do the same.
    m_ctx->ClipChanged();
    return Ok;
}

// A container is a plain saved state with a token from the same sequence; the transform, clip and
// settings carry on unchanged inside it.
GraphicsContainer Graphics::BeginContainer()
{
    return Save();
}

Status Graphics::EndContainer(GraphicsContainer state)
{
    return Restore(state);
}

// ---- clip ----

Status Graphics::CombineClip(const Region& deviceRegion, CombineMode mode)
{
    // The region must already be in device space; the SetClip overloads convert theirs before they
    // call this.
    if (mode < CombineModeReplace || mode > CombineModeComplement)
        return SetStatus(InvalidParameter);
    m_ctx->s.clip.Combine(&deviceRegion, mode);
    m_ctx->ClipChanged();
    return Ok;
}

Status Graphics::SetClip(const Graphics* g, CombineMode mode)
{
    if (!g)
        return SetStatus(InvalidParameter);
    // The other object's clip is already in device space, so it is taken as it stands and neither
    // object's transform is applied.
    return CombineClip(g->m_ctx->s.clip, mode);
}

Status Graphics::SetClip(const RectF& rect, CombineMode mode)
{
    // The rectangle becomes a region before the transform, because after a rotation a RectF could
    // no longer describe it. With a page factor of 2 and no world transform, (10, 10, 20, 20) is
    // stored as (20, 20, 40, 40).
    Region r(rect);
    Matrix m = m_ctx->DeviceMatrix();
    r.Transform(&m);
    return CombineClip(r, mode);
}

Status Graphics::SetClip(const Rect& rect, CombineMode mode)
{
    return SetClip(RectF(rect), mode);
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode)
{
    if (!path)
        return SetStatus(InvalidParameter);
    Region r(path);
    Matrix m = m_ctx->DeviceMatrix();
    r.Transform(&m);
    return CombineClip(r, mode);
}

Status Graphics::SetClip(const Region* region, CombineMode mode)
{
    if (!region)
        return SetStatus(InvalidParameter);
    // Works on a copy, so the caller's region stays in world units.
    Region r(*region);
    Matrix m = m_ctx->DeviceMatrix();
    r.Transform(&m);
    return CombineClip(r, mode);
}

Status Graphics::IntersectClip(const RectF& rect)
{
    return SetClip(rect, CombineModeIntersect);
}

Status Graphics::IntersectClip(const Region* region)
{
    return SetClip(region, CombineModeIntersect);
}

Status Graphics::ExcludeClip(const RectF& rect)
{
    return SetClip(rect, CombineModeExclude);
}

Status Graphics::ExcludeClip(const Region* region)
{
    return SetClip(region, CombineModeExclude);
}

Status Graphics::ResetClip()
{
    m_ctx->s.clip.MakeInfinite();
    m_ctx->ClipChanged();
    return Ok;
}

Status Graphics::TranslateClip(REAL dx, REAL dy)
{
    double vx = dx, vy = dy;
    // The offset is a distance, so it goes through as a vector and the transform's translation is
    // left out: under a scale of 2 and a shift of 100, a dx of 5 moves the clip by 10 pixels, not
    // 110.
    m_ctx->DeviceMatrix().TransformVector(vx, vy);
    m_ctx->s.clip.Translate(REAL(vx), REAL(vy));
    m_ctx->ClipChanged();
    return Ok;
}

Status Graphics::GetClip(Region* region) const
{
    if (!region)
        return SetStatus(InvalidParameter);
    *region = m_ctx->s.clip;
    Matrix m = m_ctx->DeviceMatrix();
    // An infinite clip has no edges to convert and is handed back as it is.
    if (!region->IsInfinite() && m.IsInvertible())
    {
        m.Invert();
        region->Transform(&m);
    }
    return Ok;
}

Status Graphics::GetClipBounds(RectF* rect) const
{
    if (!rect)
        return SetStatus(InvalidParameter);
    // The clip is converted to world units first and measured afterwards. GetVisibleClipBounds
    // measures in device space and converts the box, so under a rotation the two can differ.
    Region world;
    GetClip(&world);
    return world.GetBounds(rect);
}

Status Graphics::GetClipBounds(Rect* rect) const
{
    if (!rect)
        return SetStatus(InvalidParameter);
    Region world;
    GetClip(&world);
    return world.GetBounds(rect);
}

Status Graphics::GetVisibleClipBounds(RectF* rect) const
{
    if (!rect)
        return SetStatus(InvalidParameter);
    RectF device;
    m_ctx->s.clip.GetBounds(&device);
    // A clip wholly off the surface is not an error: the caller gets an empty rectangle and Ok.
    if (!RectF::Intersect(device, device, m_ctx->extent))
    {
        *rect = RectF();
        return Ok;
    }
    Matrix m = m_ctx->DeviceMatrix();
    if (!m.IsInvertible())
        return SetStatus(InvalidParameter);
    m.Invert();
    *rect = TransformedBounds(m, device);
    return Ok;
}

bool Graphics::IsClipEmpty() const
{
    return m_ctx->s.clipEmpty;
}

bool Graphics::IsVisibleClipEmpty() const
{
    if (m_ctx->s.clipEmpty)
        return true;
    // A clip can hold area and still miss the surface: on a 100 by 100 bitmap a clip at x = 200 is
    // not empty, but nothing of it is visible.
    Region visible(m_ctx->extent);
    visible.Intersect(&m_ctx->s.clip);
    return visible.IsEmpty();
}

bool Graphics::IsVisible(const PointF& point) const
{
    double x = point.X, y = point.Y;
    m_ctx->DeviceMatrix().TransformPoint(x, y);
    if (!m_ctx->extent.Contains(REAL(x), REAL(y)))
        return false;
    return m_ctx->s.clip.IsVisible(REAL(x), REAL(y));
}

bool Graphics::IsVisible(const RectF& rect) const
{
    // Compares bounding boxes only, unlike the point test above, which asks the clip itself. False
    // means that the boxes do not meet; true can also come from a rectangle that lies in a gap of
    // the clip.
    RectF device = TransformedBounds(m_ctx->DeviceMatrix(), rect), clip;
    if (!RectF::Intersect(device, device, m_ctx->extent))
        return false;
    m_ctx->s.clip.GetBounds(&clip);
    return RectF::Intersect(device, device, clip);
}

Status Graphics::Clear(const Color& color)
{
    detail::DrawScope scope(*m_ctx, false, true);
    if (!scope.Draw())
        return SetStatus(scope.GetStatus());
    cairo_t* cr = scope.Cr();
    // Cairo takes components from 0 to 1 that are not multiplied by alpha, so 128 becomes about
    // 0.502 and the colour goes in unchanged otherwise.
    cairo_set_source_rgba(cr, color.GetR() / 255.0, color.GetG() / 255.0, color.GetB() / 255.0, color.GetA() / 255.0);
    cairo_paint(cr);
    return Ok;
}

} // namespace gfx
