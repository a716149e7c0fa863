// Graphics: the drawing surface of the layer: world and page transforms,
// saved states, clip regions, shapes with pens and brushes, images and
// text. Made on a Bitmap here, or on a Cairo context by the window layer
// (GraphicsCairo.h). Not thread-safe: one thread at a time per object.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Types.h"

#include <memory>

namespace gfx
{

class Brush;
class CachedBitmap;
class Font;
class GraphicsPath;
class Image;
class ImageAttributes;
class Pen;
class Region;
class StringFormat;

namespace detail
{
struct GraphicsContext;
}

class Graphics : public StatusHolder
{
public:
    // Draws into the image (a Bitmap of any supported format); the image
    // must outlive the Graphics. An image without pixels gives a Graphics
    // whose calls fail with InvalidParameter.
    explicit Graphics(Image* image);
    static Graphics* FromImage(Image* image);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    Status Flush(FlushIntention intention = FlushIntentionFlush);

    // ---- quality settings ----
    // Default and HighSpeed mean none; HighQuality and AntiAlias* mean
    // anti-aliased.
    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const;
    Status SetTextRenderingHint(TextRenderingHint hint);
    TextRenderingHint GetTextRenderingHint() const;
    Status SetPixelOffsetMode(PixelOffsetMode mode);
    PixelOffsetMode GetPixelOffsetMode() const;
    Status SetCompositingMode(CompositingMode mode);
    CompositingMode GetCompositingMode() const;
    Status SetCompositingQuality(CompositingQuality quality);
    CompositingQuality GetCompositingQuality() const;
    Status SetInterpolationMode(InterpolationMode mode);
    InterpolationMode GetInterpolationMode() const;
    Status SetTextContrast(unsigned contrast);
    unsigned GetTextContrast() const;
    // Origin of hatch patterns, in device pixels.
    Status SetRenderingOrigin(int x, int y);
    Status GetRenderingOrigin(int* x, int* y) const;

    // ---- page transform: world units -> device pixels at 96 dpi ----
    Status SetPageUnit(Unit unit);
    Unit GetPageUnit() const;
    Status SetPageScale(REAL scale);
    REAL GetPageScale() const;
    REAL GetDpiX() const { return 96; }
    REAL GetDpiY() const { return 96; }
    // Device pixels per world unit before the world transform.
    double PageUnitPixels() const;

    // ---- world transform ----
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    Status TransformPoints(CoordinateSpace destSpace, CoordinateSpace srcSpace, PointF* points, int count) const;

    // ---- states: transform, clip and settings ----
    GraphicsState Save();
    Status Restore(GraphicsState state);        // drops the states saved after it too
    GraphicsContainer BeginContainer();
    Status EndContainer(GraphicsContainer state);

    // ---- clip: kept in device space, so later transforms do not move it ----
    Status SetClip(const Graphics* g, CombineMode mode = CombineModeReplace);
    Status SetClip(const RectF& rect, CombineMode mode = CombineModeReplace);
    Status SetClip(const Rect& rect, CombineMode mode = CombineModeReplace);
    Status SetClip(const GraphicsPath* path, CombineMode mode = CombineModeReplace);
    Status SetClip(const Region* region, CombineMode mode = CombineModeReplace);
    Status IntersectClip(const RectF& rect);
    Status IntersectClip(const Region* region);
    Status ExcludeClip(const RectF& rect);
    Status ExcludeClip(const Region* region);
    Status ResetClip();
    Status TranslateClip(REAL dx, REAL dy);
    // The clip in world units.
    Status GetClip(Region* region) const;
    // Bounds of the clip in world units (the huge infinite rectangle when
    // there is no clip); the visible bounds are cut to the surface.
    Status GetClipBounds(RectF* rect) const;
    Status GetClipBounds(Rect* rect) const;
    Status GetVisibleClipBounds(RectF* rect) const;
    bool IsClipEmpty() const;
    bool IsVisibleClipEmpty() const;
    bool IsVisible(const PointF& point) const;
    bool IsVisible(REAL x, REAL y) const { return IsVisible(PointF(x, y)); }
    bool IsVisible(const RectF& rect) const;

    // Fills the clip with the colour, replacing what was there.
    Status Clear(const Color& color);

    // ---- outlines ----
    Status DrawLine(const Pen* pen, const PointF& p1, const PointF& p2);
    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawLine(const Pen* pen, int x1, int y1, int x2, int y2);
    Status DrawLines(const Pen* pen, const PointF* points, int count);
    Status DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
    Status DrawBezier(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
    Status DrawBeziers(const Pen* pen, const PointF* points, int count);
    Status DrawRectangle(const Pen* pen, const RectF& rect);
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawRectangle(const Pen* pen, const Rect& rect);
    Status DrawRectangles(const Pen* pen, const RectF* rects, int count);
    Status DrawEllipse(const Pen* pen, const RectF& rect);
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status DrawPolygon(const Pen* pen, const PointF* points, int count);
    Status DrawCurve(const Pen* pen, const PointF* points, int count);
    Status DrawCurve(const Pen* pen, const PointF* points, int count, REAL tension);
    Status DrawCurve(const Pen* pen, const PointF* points, int count, int offset, int numberOfSegments, REAL tension);
    Status DrawClosedCurve(const Pen* pen, const PointF* points, int count);
    Status DrawClosedCurve(const Pen* pen, const PointF* points, int count, REAL tension);
    Status DrawPath(const Pen* pen, const GraphicsPath* path);

    // ---- fills ----
    Status FillRectangle(const Brush* brush, const RectF& rect);
    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillRectangle(const Brush* brush, const Rect& rect);
    Status FillRectangles(const Brush* brush, const RectF* rects, int count);
    Status FillPolygon(const Brush* brush, const PointF* points, int count, FillMode fillMode = FillModeAlternate);
    Status FillEllipse(const Brush* brush, const RectF& rect);
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status FillClosedCurve(const Brush* brush, const PointF* points, int count);
    Status FillClosedCurve(const Brush* brush, const PointF* points, int count, FillMode fillMode, REAL tension = 0.5f);
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    Status FillRegion(const Brush* brush, const Region* region);

    // ---- images ----
    // At the image's pixel size (one pixel per world unit).
    Status DrawImage(Image* image, REAL x, REAL y);
    Status DrawImage(Image* image, const PointF& point);
    Status DrawImage(Image* image, const RectF& destRect);
    Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);
    Status DrawImage(Image* image, const Rect& destRect);
    // A part of the image: x, y, width, height of the source in image
    // pixels (srcUnit UnitPixel); through the attributes when given.
    Status DrawImage(Image* image, REAL x, REAL y, REAL srcX, REAL srcY, REAL srcWidth, REAL srcHeight, Unit srcUnit);
    Status DrawImage(Image* image, const RectF& destRect, REAL srcX, REAL srcY, REAL srcWidth, REAL srcHeight,
        Unit srcUnit, const ImageAttributes* attributes = nullptr);
    Status DrawImage(Image* image, const Rect& destRect, int srcX, int srcY, int srcWidth, int srcHeight,
        Unit srcUnit, const ImageAttributes* attributes = nullptr);
    // Into the parallelogram destPoints[0] (top-left), [1] (top-right),
    // [2] (bottom-left); count must be 3.
    Status DrawImage(Image* image, const PointF* destPoints, int count);
    Status DrawImage(Image* image, const PointF* destPoints, int count, REAL srcX, REAL srcY, REAL srcWidth,
        REAL srcHeight, Unit srcUnit, const ImageAttributes* attributes = nullptr);
    // At device pixel (x, y) plus the world transform's translation.
    Status DrawCachedBitmap(CachedBitmap* cachedBitmap, int x, int y);

    // ---- text: 8-bit (Windows-1252), length -1 up to the first NUL ----
    Status DrawString(const char* text, int length, const Font* font, const RectF& layoutRect,
        const StringFormat* format, const Brush* brush);
    Status DrawString(const char* text, int length, const Font* font, const PointF& origin, const Brush* brush);
    Status DrawString(const char* text, int length, const Font* font, const PointF& origin,
        const StringFormat* format, const Brush* brush);
    Status MeasureString(const char* text, int length, const Font* font, const RectF& layoutRect,
        const StringFormat* format, RectF* boundingBox, int* codepointsFitted = nullptr,
        int* linesFilled = nullptr) const;
    Status MeasureString(const char* text, int length, const Font* font, const SizeF& layoutRectSize,
        const StringFormat* format, SizeF* size, int* codepointsFitted = nullptr, int* linesFilled = nullptr) const;
    Status MeasureString(const char* text, int length, const Font* font, const PointF& origin,
        const StringFormat* format, RectF* boundingBox) const;
    Status MeasureString(const char* text, int length, const Font* font, const RectF& layoutRect,
        RectF* boundingBox) const;
    Status MeasureString(const char* text, int length, const Font* font, const PointF& origin,
        RectF* boundingBox) const;

private:
    friend std::unique_ptr<Graphics> MakeGraphics(std::unique_ptr<detail::GraphicsContext> context);
    explicit Graphics(std::unique_ptr<detail::GraphicsContext> context);

    Status CombineClip(const Region& deviceRegion, CombineMode mode);
    Status StrokePath(const Pen* pen, const GraphicsPath& path);
    Status FillShape(const Brush* brush, const GraphicsPath& path);
    Status DrawImageQuad(Image* image, const Matrix& sourceToWorld, const RectF& source,
        const ImageAttributes* attributes);
    Status TextCall(const char* text, int length, const Font* font, const RectF& layout, const StringFormat* format,
        const Brush* brush, RectF* bounds, int* fitted, int* lines) const;

    std::unique_ptr<detail::GraphicsContext> m_ctx;
};

} // namespace gfx
