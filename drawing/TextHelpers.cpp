// DrawTextInRect and MeasureTextRect.
#include "drawing/TextHelpers.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/StringFormat.h"

void DrawTextInRect(gfx::Graphics& graphics, CString text, const char* family, float emSize, gfx::ARGB colour,
                    int hAlign, int vAlign, const gfx::RectF* pLayout, int fontStyle, bool antiAlias)
{
    const gfx::Font font(family, emSize, fontStyle, gfx::UnitPixel);
    gfx::StringFormat format(0, 0);
    format.SetAlignment(static_cast<gfx::StringAlignment>(hAlign));
    format.SetLineAlignment(static_cast<gfx::StringAlignment>(vAlign));
    if (antiAlias)
        graphics.SetTextRenderingHint(gfx::TextRenderingHintAntiAlias);
    gfx::SolidBrush brush{gfx::Color(colour)};
    // Without a layout the rectangle is empty and lies at the origin, so the alignments place the
    // text relative to (0, 0). The length -1 means that the text ends at its terminating zero.
    graphics.DrawString(text.GetString(), -1, &font, pLayout ? *pLayout : gfx::RectF(), &format, &brush);
    if (antiAlias)
        graphics.SetTextRenderingHint(gfx::TextRenderingHintSystemDefault);
}

void MeasureTextRect(gfx::RectF* pResult, gfx::Graphics& graphics, CString text, const char* family, float emSize,
                     int fontStyle, float layoutWidth)
{
    *pResult = gfx::RectF();
    const gfx::Font font(family, emSize, fontStyle, gfx::UnitPixel);
    // The result was cleared before this test, so a caller always gets a defined rectangle, never
    // its old contents.
    if (!font.IsAvailable())
        return;
    // The layout starts at (0, 0), so the result is relative to the text's own origin and a caller
    // adds the place it draws at.
    graphics.MeasureString(text.GetString(), -1, &font, gfx::RectF(0, 0, layoutWidth, 100), pResult);
}
