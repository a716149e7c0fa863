// The routing boxes' shared drawing over drawing/ and the graphics layer.
#include "components/data/RoutingBoxDraw.h"

#include "catalogue/Symbol.h"
#include "core/Inst.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "drawing/LabelBubble.h"
#include "drawing/RoundRect.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/StringFormat.h"
#include "platform/graphics/Types.h"

#include <algorithm>

namespace
{

// Paints the parts of a routing box: shadow and body, connector glyphs, name tab, title header and
// caption bubble. The functions keep no state and paint over what is already there, so a caller
// draws the body before the parts that lie on it. Sizes scale with s, and DrawNameTab relies on
// ShortenToWidth to keep its text inside the tab.
constexpr gfx::ARGB kShadowColour = 0x80808080;
constexpr gfx::ARGB kBodyColour = 0xFF606060;
constexpr gfx::ARGB kTabColour = 0xFF808080;
constexpr gfx::ARGB kWhite = 0xFFFFFFFF;
constexpr gfx::ARGB kBlack = 0xFF000000;
constexpr gfx::ARGB kCaptionColour = 0x80FFFFFF;

float TextWidth(gfx::Graphics& graphics, const CString& text, const gfx::Font& font)
{
    gfx::RectF measured;
    graphics.MeasureString(text.GetString(), text.GetLength(), &font, gfx::RectF(0, 0, 1024, 1000), nullptr,
                           &measured);
    return measured.Width;
}

}

void DrawRoutingBody(gfx::Graphics& graphics, float px, float py, float w, float h, float s)
{
    // The shadow goes first so that the body covers all but its offset edge.
    FillRoundRectColor(graphics, kShadowColour, px + 0.4f * s, py + 0.4f * s, w, h, s);
    FillRoundRectColor(graphics, kBodyColour, px, py, w, h, s);
}

void DrawConnectorGlyphs(CInst& inst, gfx::Graphics& graphics, float s, int gx, int gy)
{
    for (int i = 0; i < inst.GetInputCount(); i++)
    {
        // The CInst:: qualifier calls the base version directly, so an override in a derived class
        // is not used here. Connectors without a description are skipped.
        const CInstInput* pInput = inst.CInst::GetInputConnector(i);
        if (pInput->GetDesc())
            pInput->GetDesc()->Draw(&graphics, s, float(gx + pInput->GetXOffset()), float(gy + pInput->GetYOffset()));
    }
    for (int i = 0; i < inst.GetOutputCount(); i++)
    {
        const CInstOutput* pOutput = inst.CInst::GetOutputAt(static_cast<short>(i));
        if (pOutput->GetDesc())
            pOutput->GetDesc()->Draw(&graphics, s, float(gx + pOutput->GetXOffset()),
                                     float(gy + pOutput->GetYOffset()));
    }
}

// The prefix grows while it fits together with the dots, and p stops one past the last length that
// was measured as fitting. If 4 characters fit and 5 do not, p ends at 5 and 4 are returned. When
// not even one fits, the result is just "...", which may still be wider than the limit.
CString ShortenToWidth(gfx::Graphics& graphics, const CString& text, float emSize, float limit)
{
    const gfx::Font font("Arial", emSize, gfx::FontStyleRegular, gfx::UnitPoint);
    if (TextWidth(graphics, text, font) < limit)
        return text;
    int p = 1;
    while (p + 1 < text.GetLength() && TextWidth(graphics, text.Left(p) + "...", font) < limit)
        p++;
    return text.Left(p - 1) + "...";
}

void DrawNameTab(gfx::Graphics& graphics, const CString& text, float x, float y, float w, float h, float s,
                 bool roundLeft)
{
    if (text.IsEmpty() || w <= 0)
        return;
    // A rounded box of corner size h (half circles at both ends) with one
    // end squared off.
    FillRoundRectColor(graphics, kTabColour, x, y, w, h, h);
    gfx::SolidBrush square { gfx::Color(kTabColour) };
    // At most half the tab is squared, so the other end stays round when the tab is short: w = 30
    // and h = 20 give 15, while w = 100 gives 20.
    const float half = std::min(w / 2, h);
    graphics.FillRectangle(&square, roundLeft ? x + w - half : x, y, half, h);

    const float emSize = 0.8f * s;
    // The text starts 0.4 s from the left edge, so a limit of w - 0.65 s leaves about 0.25 s free
    // on the right. ShortenToWidth measures with the same font as the one drawn below; the two
    // must stay alike for the fit to hold.
    const CString shown = ShortenToWidth(graphics, text, emSize, w - 0.65f * s);
    const gfx::Font font("Arial", emSize, gfx::FontStyleRegular, gfx::UnitPoint);
    gfx::StringFormat format;
    format.SetAlignment(gfx::StringAlignmentNear);
    format.SetLineAlignment(gfx::StringAlignmentCenter);
    format.SetFormatFlags(format.GetFormatFlags() | gfx::StringFormatFlagsNoWrap);
    gfx::SolidBrush brush { gfx::Color(kWhite) };
    graphics.DrawString(shown.GetString(), shown.GetLength(), &font, gfx::RectF(x + 0.4f * s, y + 0.06f * s, w, h),
                        &format, &brush);
}

void DrawTitleHeader(gfx::Graphics& graphics, const CString& title, float px, float py, float w, float s)
{
    FillRoundRectColor(graphics, kWhite, px, py, w, 1.5f * s, s);
    const gfx::Font font("Arial", 1.1f * s, gfx::FontStyleRegular, gfx::UnitPixel);
    gfx::StringFormat format;
    format.SetAlignment(gfx::StringAlignmentCenter);
    format.SetLineAlignment(gfx::StringAlignmentCenter);
    // The title is not shortened, and this flag keeps a long one on a single line.
    format.SetFormatFlags(format.GetFormatFlags() | gfx::StringFormatFlagsNoWrap);
    gfx::SolidBrush brush { gfx::Color(kBlack) };
    graphics.DrawString(title.GetString(), title.GetLength(), &font, gfx::RectF(px, py + 0.125f * s, w, 1.5f * s),
                        &format, &brush);
}

void DrawCaptionAbove(CInst& inst, gfx::Graphics& graphics, float s, int width)
{
    // Grid units become pixels here: at s = 16 a box with y = 10 gets its bubble at (10 - 1.5) *
    // 16 = 136.
    DrawLabelBubble(graphics, kCaptionColour, inst.GetCaption(), float(inst.GetX()) * s,
                    (float(inst.GetY()) - 1.5f) * s, 1.1f * s, width);
}
