// Graphics: DrawString and MeasureString over detail/TextLayout. Font
// sizes become world units through the font's unit and the page unit.
#include "platform/graphics/Graphics.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StringFormat.h"
#include "platform/graphics/detail/BrushPattern.h"
#include "platform/graphics/detail/GraphicsContext.h"
#include "platform/graphics/detail/TextLayout.h"

namespace gfx
{

// Draws and measures text through one function, so both use the same layout. The DrawString and
// MeasureString overloads reduce their arguments to a rectangle, with a point becoming a rectangle
// of zero size, and end in TextCall. It builds the layout, fills the results that were asked for,
// and paints only when it is given a brush.
Status Graphics::TextCall(const char* text, int length, const Font* font, const RectF& layout,
    const StringFormat* format, const Brush* brush, RectF* bounds, int* fitted, int* lines) const
{
    // A length of -1 is let through to the layout; anything below it is refused.
    if (!text || !font || !font->IsAvailable() || length < -1)
        return SetStatus(InvalidParameter);
    detail::TextRequest request;
    request.text = text;
    request.length = length;
    request.family = font->Family().GetName();
    request.style = font->GetStyle();
    // A world-unit size is used as it is. Other sizes go through pixels: an em of 16 pixels with a
    // page unit of 2 pixels gives 8 units.
    request.emSize = font->GetUnit() == UnitWorld ? font->GetSize() : font->GetEmPixels(96) / PageUnitPixels();
    request.format = format;
    request.layout = layout;
    // Measuring takes the hint from the context too, so its results fit what a draw with the same
    // state produces.
    request.hint = m_ctx->s.textHint;
    detail::TextLayout textLayout(request);
    if (bounds)
        *bounds = textLayout.Bounds();
    if (fitted)
        *fitted = textLayout.CharactersFitted();
    if (lines)
        *lines = textLayout.LinesFilled();
    // Without a brush this is a measuring call and ends before the drawing context is touched.
    if (!brush)
        return Ok;

    detail::DrawScope scope(*m_ctx, false);
    // When the scope declines to draw, its own status becomes the result of the call.
    if (!scope.Draw())
        return SetStatus(scope.GetStatus());
    cairo_t* cr = scope.Cr();
    detail::PatternContext pc;
    // Read from the scope's context just before painting, so the brush pattern is built for the
    // transform in force.
    cairo_get_matrix(cr, &pc.userToDevice);
    pc.interpolation = m_ctx->s.interpolation;
    pc.originX = m_ctx->s.originX;
    pc.originY = m_ctx->s.originY;
    cairo_pattern_t* pattern = detail::CreateBrushPattern(*brush, pc);
    if (!pattern)
        return SetStatus(InvalidParameter);
    cairo_set_source(cr, pattern);
    // cairo_set_source takes its own reference, so ours can be dropped before the text is drawn.
    cairo_pattern_destroy(pattern);
    textLayout.Draw(cr);
    return Ok;
}

Status Graphics::DrawString(const char* text, int length, const Font* font, const RectF& layoutRect,
    const StringFormat* format, const Brush* brush)
{
    // Has to be caught here: TextCall would take a null brush for a measuring call and return Ok
    // with nothing drawn.
    if (!brush)
        return SetStatus(InvalidParameter);
    return TextCall(text, length, font, layoutRect, format, brush, nullptr, nullptr, nullptr);
}

Status Graphics::DrawString(const char* text, int length, const Font* font, const PointF& origin, const Brush* brush)
{
    return DrawString(text, length, font, origin, nullptr, brush);
}

Status Graphics::DrawString(const char* text, int length, const Font* font, const PointF& origin,
    const StringFormat* format, const Brush* brush)
{
    return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

Status Graphics::MeasureString(const char* text, int length, const Font* font, const RectF& layoutRect,
    const StringFormat* format, RectF* boundingBox, int* codepointsFitted, int* linesFilled) const
{
    // The box is required, while the two counts may be null and are then skipped.
    if (!boundingBox)
        return SetStatus(InvalidParameter);
    return TextCall(text, length, font, layoutRect, format, nullptr, boundingBox, codepointsFitted, linesFilled);
}

Status Graphics::MeasureString(const char* text, int length, const Font* font, const SizeF& layoutRectSize,
    const StringFormat* format, SizeF* size, int* codepointsFitted, int* linesFilled) const
{
    if (!size)
        return SetStatus(InvalidParameter);
    RectF box;
    // The rectangle starts at 0,0 since only the size is wanted. If the call fails, box keeps its
    // default value and size is still written from it.
    Status s = TextCall(text, length, font, RectF(0, 0, layoutRectSize.Width, layoutRectSize.Height), format, nullptr,
        &box, codepointsFitted, linesFilled);
    *size = SizeF(box.Width, box.Height);
    return s;
}

Status Graphics::MeasureString(const char* text, int length, const Font* font, const PointF& origin,
    const StringFormat* format, RectF* boundingBox) const
{
    return MeasureString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, boundingBox);
}

Status Graphics::MeasureString(const char* text, int length, const Font* font, const RectF& layoutRect,
    RectF* boundingBox) const
{
    return MeasureString(text, length, font, layoutRect, nullptr, boundingBox);
}

Status Graphics::MeasureString(const char* text, int length, const Font* font, const PointF& origin,
    RectF* boundingBox) const
{
    return MeasureString(text, length, font, origin, nullptr, boundingBox);
}

} // namespace gfx
