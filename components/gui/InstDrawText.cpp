// Text Draw: the text, font and format pulled per draw; everything made
// here is freed before the call passes on.
#include "components/gui/InstDrawText.h"

#include "components/gui/DrawSupport.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/StringFormat.h"

#include <memory>

void CInstDrawText::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                             int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0)
        return;
    const Area* pArea = PullArea(this, 1, passId);
    // The colour is pulled only when there is an Area. Without either one the text is skipped, but
    // the draw still goes on below.
    const ArgbColour* pColour = pArea ? PullColour(this, 2, passId) : nullptr;
    if (pArea && pColour && pGraphics)
        DrawText(*pGraphics, *pArea, *pColour, passId, originX, originY, scale);
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

void CInstDrawText::DrawText(gfx::Graphics& graphics, const Area& area, ArgbColour colour, uint32_t passId,
                             float originX, float originY, float scale)
{
    // The Area in pixels becomes the layout box that the string format aligns the text in.
    const gfx::RectF layout = AreaToPixels(area, originX, originY, scale);
    const gfx::SolidBrush brush { gfx::Color(colour) };
    const CString text = GetInputConnector(3)->R2L_GetString(passId);

    // The linked font at the view's scale, the linked one left as it is.
    std::unique_ptr<gfx::Font> pFont;
    // The font is asked for at 1.0 and the view's scale is applied to its size below: a linked
    // size of 2 at scale 8 becomes 16. Family, style and unit carry over.
    if (const gfx::Font* pLinked = GetInputConnector(4)->R2L_GetFont(NewTriggerId(), 1.0f))
    {
        gfx::FontFamily family;
        pLinked->GetFamily(&family);
        pFont = std::make_unique<gfx::Font>(&family, pLinked->GetSize() * scale, pLinked->GetStyle(),
                                            pLinked->GetUnit());
    }
    else
        pFont = std::make_unique<gfx::Font>("Arial Black", scale, gfx::FontStyleRegular, gfx::UnitPixel);

    // pFormat owns its object in both branches. A linked format is cloned, so freeing pFormat
    // never frees the linked one.
    std::unique_ptr<gfx::StringFormat> pFormat;
    if (const gfx::StringFormat* pLinked = GetInputConnector(5)->R2L_GetStringFormat(NewTriggerId()))
        pFormat.reset(pLinked->Clone());
    else
    {
        pFormat = std::make_unique<gfx::StringFormat>();
        // Alignment centres the text across the box and line alignment centres it down the box; a
        // linked format keeps its own settings instead.
        pFormat->SetAlignment(gfx::StringAlignmentCenter);
        pFormat->SetLineAlignment(gfx::StringAlignmentCenter);
    }
    // The length is passed explicitly, so the text is measured by count and not by its terminator.
    // Font, format and brush must all live until this returns.
    graphics.DrawString(text.GetString(), text.GetLength(), pFont.get(), layout, pFormat.get(), &brush);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstDrawText", &CreateInst<CInstDrawText> },    // 96
};
}

// Makes Text Draw known to the factory through the one-row table above.
void RegisterTextDrawKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
