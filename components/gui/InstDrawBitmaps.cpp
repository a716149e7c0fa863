// Bitmap Draw, Bitmap Area and Bitmap Draw Transform. Areas are pulled with
// the pass id, pictures, alphas and matrices with fresh ids; a missing value
// skips the drawing and the draw call always goes on.
#include "components/gui/InstDrawBitmaps.h"

#include "components/gui/DrawSupport.h"
#include "core/ColourMatrix.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageAttributes.h"
#include "settings/AppSettings.h"

namespace
{

gfx::ImageAttributes AttributesFor(const ColourMatrix& matrix)
{
    gfx::ColorMatrix colours;
    for (int i = 0; i < 25; i++)
        colours.m[i / 5][i % 5] = matrix.m[i];
    gfx::ImageAttributes attributes;
    attributes.SetColorMatrix(&colours, gfx::ColorMatrixFlagsDefault, gfx::ColorAdjustTypeBitmap);
    return attributes;
}

// The whole picture (or the source part, in its pixels) into the
// destination, recoloured by the matrix when there is one.
void DrawPicture(gfx::Graphics& graphics, gfx::Bitmap& picture, const gfx::RectF& destination,
                 const gfx::RectF& source, const ColourMatrix* pMatrix)
{
    if (!pMatrix)
    {
        graphics.DrawImage(&picture, destination, source.X, source.Y, source.Width, source.Height, gfx::UnitPixel);
        return;
    }
    const gfx::ImageAttributes attributes = AttributesFor(*pMatrix);
    graphics.DrawImage(&picture, destination, source.X, source.Y, source.Width, source.Height, gfx::UnitPixel,
                       &attributes);
}

gfx::RectF WholePicture(const gfx::Bitmap& picture)
{
    return gfx::RectF(0, 0, static_cast<float>(picture.GetWidth()), static_cast<float>(picture.GetHeight()));
}

// The picture at its own pixel size at the default zoom, scaled with the
// view, its corner at (x, y) pixels.
gfx::RectF NaturalSize(const gfx::Bitmap& picture, float x, float y, float scale)
{
    const float zoom = CAppSettings::Instance().m_defaultZoom;
    return gfx::RectF(x, y, static_cast<float>(picture.GetWidth()) * scale / zoom,
                      static_cast<float>(picture.GetHeight()) * scale / zoom);
}

gfx::Bitmap* PullPicture(CInst* pInst, int inIndex)
{
    return pInst->GetInputConnector(inIndex)->R2L_GetBitmap(pInst->NewTriggerId());
}

const ColourMatrix* PullMatrix(CInst* pInst, int inIndex)
{
    return pInst->GetInputConnector(inIndex)->R2L_GetColourMatrix(pInst->NewTriggerId());
}

}

// ---- CInstDrawBitmap ----

void CInstDrawBitmap::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                               int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0)
        return;
    const Area* pArea = PullArea(this, 1, passId);
    gfx::Bitmap* pPicture = PullPicture(this, 2);
    if (pPicture && pGraphics)
    {
        const gfx::RectF destination = pArea ? AreaToPixels(*pArea, originX, originY, scale)
                                             : NaturalSize(*pPicture, -originX, -originY, scale);
        // Not clamped: a value outside 0-255 scales alpha beyond the range
        // and the drawing layer saturates it.
        const int alpha = IsInputLinked(this, 3) ? PullInt(this, 3, NewTriggerId()) : 255;
        if (alpha == 255)
            DrawPicture(*pGraphics, *pPicture, destination, WholePicture(*pPicture), nullptr);
        else
        {
            ColourMatrix matrix = ColourMatrix::Identity();
            matrix.m[3 * 5 + 3] = static_cast<float>(alpha) / 255.0f;
            DrawPicture(*pGraphics, *pPicture, destination, WholePicture(*pPicture), &matrix);
        }
    }
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

// ---- CInstDrawBitmapArea ----

void CInstDrawBitmapArea::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                                   float scale, int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0)
        return;
    const Area* pSource = PullArea(this, 2, passId);
    // The source is read before the destination's pull can reuse a shared
    // Area producer's storage.
    const Area source = pSource ? *pSource : Area {};
    const Area* pDestination = pSource ? PullArea(this, 3, passId) : nullptr;
    gfx::Bitmap* pPicture = pDestination ? PullPicture(this, 1) : nullptr;
    if (pPicture && pGraphics)
    {
        const gfx::RectF destination = AreaToPixels(*pDestination, originX, originY, scale);
        DrawPicture(*pGraphics, *pPicture, destination, gfx::RectF(source.x, source.y, source.width, source.height),
                    PullMatrix(this, 4));
    }
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

// ---- CInstDrawBitmapRC ----

void CInstDrawBitmapRC::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                                 float scale, int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0)
        return;
    const Area* pArea = PullArea(this, 1, passId);
    gfx::Bitmap* pPicture = PullPicture(this, 2);
    if (pPicture && pGraphics)
    {
        const gfx::RectF destination = pArea ? AreaToPixels(*pArea, originX, originY, scale)
                                             : NaturalSize(*pPicture, 0, 0, scale);
        DrawPicture(*pGraphics, *pPicture, destination, WholePicture(*pPicture), PullMatrix(this, 3));
    }
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstDrawBitmap", &CreateInst<CInstDrawBitmap> },            // 106
    { "CInstDrawBitmapArea", &CreateInst<CInstDrawBitmapArea> },    // 172
    { "CInstDrawBitmapRC", &CreateInst<CInstDrawBitmapRC> },        // 372
};
}

void RegisterBitmapDrawKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
