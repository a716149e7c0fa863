// Box and drawing of the Array Builder and the Array Splitter: shadow,
// body, the kind's own shape, connector glyphs, one numbered tab per
// element connector, and the caption above. Rounded boxes and the caption
// bubble are drawing/'s; the connector glyphs are RoutingBoxDraw's.
#include "components/data/InstArrayBuilder.h"

#include "catalogue/Symbol.h"
#include "components/data/RoutingBoxDraw.h"
#include "core/InstInput.h"
#include "drawing/RoundRect.h"
#include "core/InstOutput.h"
#include "platform/crt/CrtFormat.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "platform/graphics/Types.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr uint32_t kShadowColour = 0x80808080;
constexpr uint32_t kBodyColour = 0xFF606060;
constexpr uint32_t kTabColour = 0xFF808080;
constexpr uint32_t kTabTextColour = 0xFFFFFFFF;
constexpr float kShadowOffset = 0.4f;
constexpr float kBodyWidth = 6.0f;
constexpr float kCorner = 1.0f;
constexpr float kTabHeight = 1.6f;
constexpr float kTextSize = 1.1f;
constexpr float kCaptionMinWidth = 6.0f;

// A rounded rectangle whose corners have the radius (pixels): drawing/'s
// box takes the side of the corner's square.
void FillRoundBox(gfx::Graphics& graphics, uint32_t argb, float x, float y, float w, float h, float radius)
{
    FillRoundRectColor(graphics, argb, x, y, w, h, std::min({ 2 * radius, w, h }));
}

// Text centred in a box, one line, not clipped.
void DrawCentred(gfx::Graphics& graphics, const CString& text, float size, const gfx::RectF& box, uint32_t argb)
{
    const gfx::Font font("Arial", size, gfx::FontStyleRegular, gfx::UnitPixel);
    gfx::StringFormat format;
    format.SetAlignment(gfx::StringAlignmentCenter);
    format.SetLineAlignment(gfx::StringAlignmentCenter);
    format.SetFormatFlags(format.GetFormatFlags() | gfx::StringFormatFlagsNoWrap | gfx::StringFormatFlagsNoClip);
    gfx::SolidBrush brush { gfx::Color(argb) };
    graphics.DrawString(text.GetString(), text.GetLength(), &font, box, &format, &brush);
}

}

// Tab width in grid units for element k: 3, and 0.4 more per further digit.
float ElementTabWidth(int k)
{
    return 3.0f + (k >= 10 ? 0.4f * std::floor(std::log10(static_cast<float>(k))) : 0.0f);
}

namespace
{

// One numbered tab per element connector; atRight: against the body's right
// edge, rounded on its left (Splitter), else the reverse (Builder).
void DrawTabs(gfx::Graphics& graphics, int elements, bool atRight, float px, float py, float s)
{
    for (int k = 0; k < elements; k++)
    {
        const float w = ElementTabWidth(k);
        const float left = atRight ? kBodyWidth - w : 0.0f;
        const float top = 2.0f * k + 3.0f - kTabHeight / 2;
        const gfx::RectF box(px + left * s, py + top * s, w * s, kTabHeight * s);
        // Rounded on the open side: a rounded box with a square half over
        // the edge side.
        FillRoundBox(graphics, kTabColour, box.X, box.Y, box.Width, box.Height, kTabHeight * s / 2);
        const float half = box.Width / 2;
        gfx::SolidBrush square { gfx::Color(kTabColour) };
        graphics.FillRectangle(&square, atRight ? box.X + half : box.X, box.Y, half, box.Height);
        DrawCentred(graphics, CString(CrtFormatOne("%d", k).c_str()), kTextSize * s, box, kTabTextColour);
    }
}

void DrawBodyAndShape(CInst& inst, gfx::Graphics& graphics, int rows, float px, float py, float s)
{
    const float height = (2.0f * rows + 3.0f) * s;
    FillRoundBox(graphics, kShadowColour, px + kShadowOffset * s, py + kShadowOffset * s, kBodyWidth * s, height,
                 kCorner * s);
    FillRoundBox(graphics, kBodyColour, px, py, kBodyWidth * s, height, kCorner * s);
    const int gx = static_cast<int>(std::lround(px / s));
    const int gy = static_cast<int>(std::lround(py / s));
    if (CSymbol* pSymbol = inst.GetSymbol())
        pSymbol->Draw(&graphics, s, gx, gy);
    DrawConnectorGlyphs(inst, graphics, s, gx, gy);
}

void GetBox(CInst& inst, float scale, int& left, int& top, int& width, int& height)
{
    const int rows = std::max(inst.GetInputCount(), inst.GetOutputCount());
    left = static_cast<int>((inst.GetX() - 1) * scale);
    top = static_cast<int>(inst.GetY() * scale);
    width = static_cast<int>(8 * scale);
    height = static_cast<int>((2 * rows + 3) * scale);
}

void DrawWithCaption(CInst& inst, gfx::Graphics& graphics, float scale, const std::function<void()>& drawZoomed)
{
    drawZoomed();
    DrawCaptionAbove(inst, graphics, scale, static_cast<int>(kCaptionMinWidth * scale));
}

}

// ---- CInstAllQuickArray ----

void CInstAllQuickArray::GetRect(float scale, int& left, int& top, int& width, int& height)
{
    GetBox(*this, scale, left, top, width, height);
}

void CInstAllQuickArray::DrawZoomed(gfx::Graphics& graphics, float px, float py, float scale)
{
    DrawBodyAndShape(*this, graphics, GetInputCount(), px, py, scale);
    DrawTabs(graphics, GetInputCount() - 1, false, px, py, scale);
}

void CInstAllQuickArray::Draw(gfx::Graphics& graphics, float scale)
{
    DrawWithCaption(*this, graphics, scale, [&] {
        DrawZoomed(graphics, float(GetX()) * scale, float(GetY()) * scale, scale);
    });
}

// ---- CInstAllArraySplit ----

void CInstAllArraySplit::GetRect(float scale, int& left, int& top, int& width, int& height)
{
    GetBox(*this, scale, left, top, width, height);
}

void CInstAllArraySplit::DrawZoomed(gfx::Graphics& graphics, float px, float py, float scale)
{
    DrawBodyAndShape(*this, graphics, GetOutputCount(), px, py, scale);
    DrawTabs(graphics, GetOutputCount() - 1, true, px, py, scale);
}

void CInstAllArraySplit::Draw(gfx::Graphics& graphics, float scale)
{
    DrawWithCaption(*this, graphics, scale, [&] {
        DrawZoomed(graphics, float(GetX()) * scale, float(GetY()) * scale, scale);
    });
}
