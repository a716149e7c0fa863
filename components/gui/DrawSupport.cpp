// The draw components' shared conversions and pulls.
#include "components/gui/DrawSupport.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "core/InstInput.h"

// Converts grid-unit areas, points and pen widths to pixels, and lets draw code pull a chain value
// by input index. Scaling comes before the origin is subtracted, so the origin is in pixels: x = 2
// at scale 8 with origin 5 lands on 11. The pulls pass the caller's trigger id on and test neither
// index nor link; IsInputLinked answers both for an optional input.
gfx::RectF AreaToPixels(const Area& area, float originX, float originY, float scale)
{
    return gfx::RectF(scale * area.x - originX, scale * area.y - originY, scale * area.width, scale * area.height);
}

gfx::PointF GridToPixels(float x, float y, float originX, float originY, float scale)
{
    return gfx::PointF(scale * x - originX, scale * y - originY);
}

std::unique_ptr<gfx::Pen> ScaledPen(const gfx::Pen& pen, float scale)
{
    // Clone hands over a new pen, owned here from the start; a linked width of 0.5 at scale 8
    // becomes 4 on the copy.
    std::unique_ptr<gfx::Pen> pCopy(pen.Clone());
    pCopy->SetWidth(pen.GetWidth() * scale);
    return pCopy;
}

bool IsInputLinked(CInst* pInst, int inIndex)
{
    // The count is compared first, so a connector is not asked for at an index past the last
    // input.
    return inIndex < pInst->GetInputCount() && pInst->GetInputConnector(inIndex)->GetLinkCount() > 0;
}

Area* PullArea(CInst* pInst, int inIndex, uint32_t id)
{
    return pInst->GetInputConnector(inIndex)->R2L_GetArea(id);
}

gfx::Pen* PullPen(CInst* pInst, int inIndex, uint32_t id)
{
    return pInst->GetInputConnector(inIndex)->R2L_GetPen(id, 1.0f);
}

const ArgbColour* PullColour(CInst* pInst, int inIndex, uint32_t id)
{
    return pInst->GetInputConnector(inIndex)->R2L_GetColor(id);
}

float PullFloat(CInst* pInst, int inIndex, uint32_t id)
{
    return pInst->GetInputConnector(inIndex)->R2L_GetFloat(id);
}

int PullInt(CInst* pInst, int inIndex, uint32_t id)
{
    return pInst->GetInputConnector(inIndex)->R2L_GetInt(id);
}

bool PullBoolean(CInst* pInst, int inIndex, uint32_t id)
{
    return pInst->GetInputConnector(inIndex)->R2L_GetBoolean(id);
}

void RedrawWithNavigator(CSynth* pSynth)
{
    if (!pSynth)
        return;
    RedrawRequest request;
    request.navigator = true;
    pSynth->RedrawNow(request);
}
