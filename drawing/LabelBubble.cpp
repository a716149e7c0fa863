// DrawLabelBubble and DrawValueTag.
#include "drawing/LabelBubble.h"

#include "drawing/RoundRect.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"

namespace
{
// The two fill colours have alpha C8, 200 of 255, so the drawing beneath shows through the bubble;
// the outline and the text are opaque.
constexpr gfx::ARGB kBubbleTop = 0xC8D2D2D2;
constexpr gfx::ARGB kBubbleBottom = 0xC8F0F0F0;
constexpr gfx::ARGB kBubbleOutline = 0xFFC0C0C0;
constexpr gfx::ARGB kBubbleText = 0xFF404040;
constexpr gfx::ARGB kTagFlagged = 0xFFFF8080;
constexpr gfx::ARGB kTagPlain = 0xFFFFFFFF;
constexpr gfx::ARGB kTagText = 0xFF000000;

gfx::StringFormat CentredFormat()
{
    gfx::StringFormat format;
    format.SetAlignment(gfx::StringAlignmentCenter);
    format.SetLineAlignment(gfx::StringAlignmentCenter);
    return format;
}
}

void DrawLabelBubble(gfx::Graphics& graphics, gfx::ARGB /*colour*/, const CString& text, float x, float y,
                     float size, int nominalWidth)
{
    const gfx::Font font("Arial", size, gfx::FontStyleRegular, gfx::UnitPixel);
    gfx::RectF m;
    // Measured at the origin in a generous 1000 x 1000 area, so m holds the text's size and its
    // small offset, to which x and y are added below.
    graphics.MeasureString(text.GetString(), -1, &font, gfx::RectF(0, 0, 1000, 1000), &m);
    // An empty label still has the height of a line.
    if (m.Height <= 0)
        m.Height = font.GetHeight(&graphics);
    // Only the excess over the nominal width counts: a text 100 wide with a nominal width of 80
    // gives 20, and the box then starts 10 further left. A narrower text gives 0 and leaves the
    // start in place.
    const float extra = m.Width > static_cast<float>(nominalWidth) ? m.Width - static_cast<float>(nominalWidth) : 0.0f;
    // The padding scales with the text height. With a height of 20 the box starts 6 above the
    // text, is 28 high and is 12 wider than the text.
    const gfx::RectF box(m.X + x - extra / 2, m.Y + y - 0.3f * m.Height, m.Width + 0.6f * m.Height, 1.4f * m.Height);
    const float radius = 0.2f * box.Height;

    gfx::LinearGradientBrush fill(box, gfx::Color(kBubbleTop), gfx::Color(kBubbleBottom), 270.0f, false);
    FillRoundRect(graphics, &fill, box.X, box.Y, box.Width, box.Height, radius);
    gfx::Pen outline(gfx::Color(kBubbleOutline), 0.05f * m.Height);
    DrawRoundRect(graphics, &outline, box.X, box.Y, box.Width, box.Height, radius);

    const gfx::StringFormat format = CentredFormat();
    gfx::SolidBrush ink{gfx::Color(kBubbleText)};
    const float centreX = box.X + box.Width / 2;
    // The box reaches 0.3 of the text height above the text but only 0.1 below it, so adding 0.1
    // to the box's middle gives the middle of the text. The 1.5 and the cast then round to a whole
    // pixel and move one down: with y 50, m.Y 0 and height 20, 58 + 2 + 1.5 = 61.5 becomes 61.
    const float centreY = static_cast<float>(static_cast<int>(box.Y + box.Height / 2 + 0.1f * m.Height + 1.5f));
    // The layout rectangle has no size, so the centred format places the text around the point
    // instead of inside an area.
    graphics.DrawString(text.GetString(), -1, &font, gfx::RectF(centreX, centreY, 0, 0), &format, &ink);
}

void DrawValueTag(gfx::Graphics& graphics, const CString& text, float x, float y, float size, bool flagged)
{
    const float d = 4 * size;
    // With x 100 and size 10 the tag is 40 wide and runs from 80 to 120.
    const float e = x - d / 2;
    FillRoundRectColor(graphics, flagged ? kTagFlagged : kTagPlain, e, y, d, size, size / 2);

    const gfx::Font font("Arial", size, gfx::FontStyleRegular, gfx::UnitPixel);
    const gfx::StringFormat format = CentredFormat();
    graphics.SetTextRenderingHint(gfx::TextRenderingHintAntiAlias);
    gfx::SolidBrush ink{gfx::Color(kTagText)};
    // An unflagged tag lets its text spread to twice the tag's width.
    const gfx::RectF layout = flagged ? gfx::RectF(e, y, d, size) : gfx::RectF(x - d, y, 2 * d, size);
    // Both layouts have x as their middle, so the flag changes the room for the text and not its
    // position.
    graphics.DrawString(text.GetString(), -1, &font, layout, &format, &ink);
}
