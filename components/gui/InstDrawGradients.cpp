// The gradient fills. The brush is laid over the Area grown by a pixel on
// every side so that its edge colours reach the filled shape's border.
#include "components/gui/InstDrawGradients.h"

#include "components/gui/DrawSupport.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"

namespace
{
// The shape text lower-cased contains the word part anywhere.
bool ShapeContains(CInst* pInst, uint32_t id, const char* part)
{
    // The part must be given in lower case, since only the pulled text is lowered. "Ellipse"
    // becomes "ellipse" and so matches "ell".
    CString shape = pInst->GetInputConnector(2)->R2L_GetString(id);
    shape.MakeLower();
    return shape.Find(part) >= 0;
}

gfx::RectF Grown(const gfx::RectF& r)
{
    // The position moves back by one and the size grows by two, which keeps the centre: 10 to 20
    // becomes 9 to 21.
    return gfx::RectF(r.X - 1, r.Y - 1, r.Width + 2, r.Height + 2);
}
}

// ---- CInstFillLinearGradRect ----

void CInstFillLinearGradRect::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                                       float scale, int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0)
        return;
    const Area* pArea = PullArea(this, 1, passId);
    const ArgbColour* pFirst = PullColour(this, 3, passId);
    const ArgbColour* pSecond = pFirst ? PullColour(this, 4, passId) : nullptr;
    if (pGraphics && pArea && pFirst && pSecond)
    {
        const gfx::RectF r = AreaToPixels(*pArea, originX, originY, scale);
        // Even an Area without any size gives a brush rectangle of 2 by 2, where a linear gradient
        // brush cannot be built on an empty one. The final false keeps the angle as given instead
        // of adapting it to the rectangle's proportions.
        const gfx::LinearGradientBrush brush(Grown(r), gfx::Color(*pFirst), gfx::Color(*pSecond),
                                             PullFloat(this, 5, passId), false);
        // The fill uses r and not the grown rectangle, so the shape keeps the Area's exact size.
        // Text without "ell" gives a rectangle.
        if (ShapeContains(this, passId, "ell"))
            pGraphics->FillEllipse(&brush, r);
        else
            pGraphics->FillRectangle(&brush, r);
    }
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

// ---- CInstFillRadialGradRect ----

void CInstFillRadialGradRect::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                                       float scale, int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0)
        return;
    const Area* pArea = PullArea(this, 1, passId);
    const ArgbColour* pCentre = PullColour(this, 3, passId);
    const ArgbColour* pBoundary = pCentre ? PullColour(this, 4, passId) : nullptr;
    if (pGraphics && pArea && pCentre && pBoundary)
    {
        const gfx::RectF r = AreaToPixels(*pArea, originX, originY, scale);
        // The default is the ellipse here. The one flag picks both the brush path and the filled
        // shape, which must agree: a path gradient paints nothing outside its path, so an
        // elliptical path would leave a rectangle's corners empty.
        const bool rectangle = ShapeContains(this, passId, "rect");
        gfx::GraphicsPath path;
        if (rectangle)
            path.AddRectangle(Grown(r));
        else
            path.AddEllipse(Grown(r));
        path.CloseFigure();
        gfx::PathGradientBrush brush(&path);
        gfx::Color surround(*pBoundary);
        // One colour serves the whole boundary. The count is passed by address because the call
        // also writes back how many colours it used.
        int count = 1;
        brush.SetSurroundColors(&surround, &count);
        brush.SetCenterColor(gfx::Color(*pCentre));
        // The scales set how much of the shape shows the plain centre colour: 0 and 0 leave a
        // single point, 0.5 and 0.5 the inner half in each direction.
        brush.SetFocusScales(PullFloat(this, 7, passId), PullFloat(this, 8, passId));
        // One linked coordinate is enough to replace the point, and the other is then pulled as
        // well. With neither linked the brush keeps its default, the centroid of the path.
        if (IsInputLinked(this, 5) || IsInputLinked(this, 6))
            brush.SetCenterPoint(GridToPixels(PullFloat(this, 5, passId), PullFloat(this, 6, passId), originX,
                                              originY, scale));
        if (rectangle)
            pGraphics->FillRectangle(&brush, r);
        else
            pGraphics->FillEllipse(&brush, r);
    }
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstFillLinearGradRect", &CreateInst<CInstFillLinearGradRect> },    // 446
    { "CInstFillRadialGradRect", &CreateInst<CInstFillRadialGradRect> },    // 447
};
}

void RegisterGradientKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
