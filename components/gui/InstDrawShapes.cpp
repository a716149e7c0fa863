// The shape components: pull, convert to pixels, draw, pass on.
#include "components/gui/InstDrawShapes.h"

#include "components/gui/DrawSupport.h"
#include "core/InstFactory.h"
#include "drawing/RoundRect.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"

namespace
{
// The corner of the round kinds: input 3 when linked, else one grid unit.
float CornerPixels(CInst* pInst, uint32_t id, float scale)
{
    // Input 3 is pulled only when linked, so a linked 0 stays a square corner rather than falling
    // back to 1. At a scale of 8, the unlinked corner comes to 8 pixels.
    const float corner = IsInputLinked(pInst, 3) ? PullFloat(pInst, 3, id) : 1.0f;
    return corner * scale;
}
}

void CInstDrawOutline::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                                float scale, int inIndex, void* pContext, const Area* pClip)
{
    // A draw counts only on input 0; one arriving anywhere else ends here and is not passed on.
    if (inIndex != 0)
        return;
    const Area* pArea = PullArea(this, 1, passId);
    if (pArea && pGraphics)
    {
        const gfx::RectF rect = AreaToPixels(*pArea, originX, originY, scale);
        // The pen and whatever Stroke pulls share this id, so a round rectangle reads its corner
        // with the same id as its pen. The Area above is pulled with the pass id in either case.
        const uint32_t id = PullsWithFreshIds() ? NewTriggerId() : passId;
        // The scaled copy is meant for this one statement, so a Stroke override must not keep a
        // reference to the pen.
        if (const gfx::Pen* pPen = PullPen(this, 2, id))
            Stroke(*pGraphics, *ScaledPen(*pPen, scale), rect, scale, id);
    }
    // This stands outside both conditions, so a missing Area, pen or Graphics still lets the rest
    // of the chain draw.
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

void CInstDrawFill::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                             float scale, int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0)
        return;
    const Area* pArea = PullArea(this, 1, passId);
    if (pArea && pGraphics)
    {
        // The colour is pulled only once there is an Area to fill and a Graphics to fill it on.
        if (const ArgbColour* pColour = PullColour(this, 2, passId))
        {
            const gfx::SolidBrush brush { gfx::Color(*pColour) };
            // Fill gets the pass id itself; the fills have no counterpart to PullsWithFreshIds.
            // The brush lives only for this block.
            Fill(*pGraphics, brush, AreaToPixels(*pArea, originX, originY, scale), scale, passId);
        }
    }
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

// ---- CInstDrawRect ----

void CInstDrawRect::Stroke(gfx::Graphics& graphics, const gfx::Pen& pen, const gfx::RectF& rect, float, uint32_t)
{
    graphics.DrawRectangle(&pen, rect);
}

// ---- CInstDrawLine ----

void CInstDrawLine::Stroke(gfx::Graphics& graphics, const gfx::Pen& pen, const gfx::RectF& rect, float, uint32_t)
{
    // Width and height keep their sign: pixels (10, 10) with size (-5, 5) give a line to (5, 15).
    graphics.DrawLine(&pen, rect.X, rect.Y, rect.X + rect.Width, rect.Y + rect.Height);
}

// ---- CInstDrawEllipse ----

void CInstDrawEllipse::Stroke(gfx::Graphics& graphics, const gfx::Pen& pen, const gfx::RectF& rect, float,
                              uint32_t)
{
    graphics.DrawEllipse(&pen, rect);
}

// ---- CInstDrawRRect ----

void CInstDrawRRect::Stroke(gfx::Graphics& graphics, const gfx::Pen& pen, const gfx::RectF& rect, float scale,
                            uint32_t id)
{
    DrawRoundRect(graphics, &pen, rect.X, rect.Y, rect.Width, rect.Height, CornerPixels(this, id, scale));
}

// ---- CInstDrawArc ----

void CInstDrawArc::Stroke(gfx::Graphics& graphics, const gfx::Pen& pen, const gfx::RectF& rect, float, uint32_t)
{
    // Each angle is pulled with a new id of its own, so the id passed to Stroke goes unused here.
    const float start = PullFloat(this, 3, NewTriggerId());
    const float sweep = PullFloat(this, 4, NewTriggerId());
    graphics.DrawArc(&pen, rect, start, sweep);
}

// ---- CInstDrawFRect ----

void CInstDrawFRect::Fill(gfx::Graphics& graphics, const gfx::Brush& brush, const gfx::RectF& rect, float,
                          uint32_t)
{
    graphics.FillRectangle(&brush, rect);
}

// ---- CInstDrawFEllipse ----

void CInstDrawFEllipse::Fill(gfx::Graphics& graphics, const gfx::Brush& brush, const gfx::RectF& rect, float,
                             uint32_t)
{
    graphics.FillEllipse(&brush, rect);
}

// ---- CInstDrawFRRect ----

void CInstDrawFRRect::Fill(gfx::Graphics& graphics, const gfx::Brush& brush, const gfx::RectF& rect,
                           float scale, uint32_t id)
{
    FillRoundRect(graphics, &brush, rect.X, rect.Y, rect.Width, rect.Height, CornerPixels(this, id, scale));
}

namespace
{
// Each row pairs a class name with the function that creates it. CInstDrawOutline and
// CInstDrawFill have no row because their pure virtual methods make them abstract.
const CInstClassRow s_classes[] =
{
    { "CInstDrawRect", &CreateInst<CInstDrawRect> },            // 219
    { "CInstDrawLine", &CreateInst<CInstDrawLine> },            // 62
    { "CInstDrawEllipse", &CreateInst<CInstDrawEllipse> },      // 221
    { "CInstDrawRRect", &CreateInst<CInstDrawRRect> },          // 98
    { "CInstDrawArc", &CreateInst<CInstDrawArc> },              // 109
    { "CInstDrawFRect", &CreateInst<CInstDrawFRect> },          // 218
    { "CInstDrawFEllipse", &CreateInst<CInstDrawFEllipse> },    // 220
    { "CInstDrawFRRect", &CreateInst<CInstDrawFRRect> },        // 53
};
}

// The table has static storage, so its rows outlive this call.
void RegisterShapeKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
