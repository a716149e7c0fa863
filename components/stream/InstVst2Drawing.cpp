// CInstVst2's face: a grey body with its shadow, "Load plugin..." (or
// "Trying plugin..." while its plug-in is tried) or the editor's picture, the connectors and the white title strip.
#include "components/stream/InstVst2.h"

#include "catalogue/Symbol.h"
#include "drawing/GraphicsQualityGuard.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StringFormat.h"

namespace
{
// Colours are ARGB: the body is opaque, while the shadow's alpha of 0x80 lets about half of what
// lies behind show through. The float constants below are in grid units and are multiplied by the
// zoom where they are used.
constexpr gfx::ARGB kBodyColour = 0xff606060;
constexpr gfx::ARGB kShadowColour = 0x80808080;
constexpr float kShadowOffset = 0.4f;
constexpr float kTitleHeight = 1.5f;
constexpr float kTextSize = 1.1f;
}

void CInstVst2::Draw(gfx::Graphics& graphics, float scale, CInst*, const gfx::RectF*)
{
    // DrawZoomed puts the body one unit to the right of px, so one unit is taken off here and the
    // body starts at m_x * scale.
    DrawZoomed(graphics, (float(m_x) - 1.0f) * scale, float(m_y) * scale, scale);
}

void CInstVst2::DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom)
{
    // px and py are divided by the zoom further down, so zero must not get past this point.
    if (zoom <= 0.0f)
        return;
    const float s = zoom;
    GraphicsQualityGuard quality(graphics);
    int x, y, w, h;
    // Only the height is used from here on; the width comes from the image plus a margin of two
    // units on each side. With m_imageWidth 10 and zoom 8 the body is 112 pixels wide and the
    // image 80.
    GetRect(&x, &y, &w, &h, s);
    const float bodyW = (m_imageWidth + 4.0f) * s;
    const float bodyX = px + s;
    const float bodyH = float(h);
    gfx::SolidBrush shadow{ gfx::Color(kShadowColour) };
    // Drawn before the body, which then covers all of it but a strip along the right and bottom
    // edges.
    graphics.FillRectangle(&shadow, bodyX + kShadowOffset * s, py + kShadowOffset * s, bodyW, bodyH);
    gfx::SolidBrush body{ gfx::Color(kBodyColour) };
    graphics.FillRectangle(&body, bodyX, py, bodyW, bodyH);
    const gfx::RectF image(bodyX + 2.0f * s, py + 2.0f * s, m_imageWidth * s, m_imageHeight * s);
    gfx::Font font("Arial", kTextSize * s, gfx::FontStyleRegular, gfx::UnitPixel);
    // A plug-in without a picture matches neither branch and leaves the plain body showing.
    if (!m_plugin)
    {
        gfx::SolidBrush white{ gfx::Color(0xffffffff) };
        gfx::StringFormat format;
        format.SetFormatFlags(gfx::StringFormatFlagsNoWrap);
        format.SetTrimming(gfx::StringTrimmingEllipsisCharacter);
        const char* const text = m_trying ? "Trying plugin..." : "Load plugin...";
        graphics.DrawString(text, -1, &font, image, &format, &white);
    }
    else if (m_picture)
    {
        graphics.DrawImage(m_picture.get(), image);
    }
    // The connectors take grid units, so the zoom is divided out again; the added 1 is the same
    // shift as in bodyX.
    DrawConnectorsAt(graphics, s, px / s + 1.0f, py / s);
    gfx::SolidBrush strip{ gfx::Color(0xffffffff) };
    // The strip ends at 1.5 units and the image starts at 2, so the two never overlap.
    graphics.FillRectangle(&strip, bodyX, py, bodyW, kTitleHeight * s);
    gfx::SolidBrush black{ gfx::Color(0xff000000) };
    gfx::StringFormat centred;
    centred.SetAlignment(gfx::StringAlignmentCenter);
    centred.SetLineAlignment(gfx::StringAlignmentCenter);
    const CString title = GetSymbol() ? GetSymbol()->m_title : CString("VST Plugin");
    graphics.DrawString(title.GetString(), -1, &font, gfx::RectF(bodyX, py, bodyW, kTitleHeight * s), &centred,
                        &black);
}
