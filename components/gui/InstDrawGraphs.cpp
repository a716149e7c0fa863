// The graph components: points in pixels, a path, the pen copy, pass on.
#include "components/gui/InstDrawGraphs.h"

#include "components/gui/DrawSupport.h"
#include "core/Graph.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/PointArray.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Straight segments or one cardinal spline through the points.
void AddPoints(gfx::GraphicsPath& path, const std::vector<gfx::PointF>& points, bool curve)
{
    // A spline needs at least two points, so a single one goes to AddLines even when a curve is
    // asked for.
    if (curve && points.size() > 1)
        path.AddCurve(points.data(), static_cast<int>(points.size()));
    else
        path.AddLines(points.data(), static_cast<int>(points.size()));
}

// What both Graph Lines kinds need: at least one value (input 1), the
// Area in pixels (input 2) and the pen (input 3); false when one is missing.
struct GraphInputs
{
    // Both pointers are borrowed from the components that were pulled; nothing here frees them,
    // and they are used only within the one draw call.
    const FloatVector* pValues = nullptr;
    gfx::RectF rect;
    const gfx::Pen* pPen = nullptr;
};

bool PullGraphInputs(CInst* pInst, uint32_t passId, float originX, float originY, float scale, GraphInputs& in)
{
    in.pValues = pInst->GetInputConnector(1)->R2L_GetFloatArray(passId);
    const Area* pArea = PullArea(pInst, 2, passId);
    in.pPen = PullPen(pInst, 3, passId);
    // All three inputs are pulled before this test, so each is asked even if another is missing.
    // Refusing an empty array matters to the callers: the filled graph takes front() and back() of
    // its points without checking. On false, rect is not filled in.
    if (!in.pValues || in.pValues->empty() || !pArea || !in.pPen)
        return false;
    in.rect = AreaToPixels(*pArea, originX, originY, scale);
    return true;
}

std::unique_ptr<gfx::Pen> RoundJoinedPen(const gfx::Pen& pen, float scale)
{
    // The pulled pen belongs to its producer and may serve other drawings, so the join is set on a
    // copy. Round joins keep sharp peaks from growing long mitred spikes.
    std::unique_ptr<gfx::Pen> pCopy = ScaledPen(pen, scale);
    pCopy->SetLineJoin(gfx::LineJoinRound);
    return pCopy;
}
}

// ---- CInstDrawPALines ----

void CInstDrawPALines::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                                float scale, int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0)
        return;
    const Area* pArea = PullArea(this, 1, passId);
    const PointArray* pPoints = GetInputConnector(2)->R2L_GetPointArray(passId);
    const gfx::Pen* pPen = PullPen(this, 3, passId);
    if (pGraphics && pArea && pPen && pPoints && pPoints->count > 0 && pPoints->xs && pPoints->ys)
    {
        const gfx::RectF r = AreaToPixels(*pArea, originX, originY, scale);
        const bool centre = PullBoolean(this, 4, passId);
        std::vector<gfx::PointF> points;
        for (int i = 0; i < pPoints->count; i++)
        {
            const float px = pPoints->xs[i];
            const float py = pPoints->ys[i];
            // Centred, both coordinates run from -1 to 1, otherwise from 0 to 1, and y is turned
            // over because pixels count downwards. In a 100 by 100 Area at the origin, the point
            // (0, 0) lands on (50, 50) when centred and on (0, 100), the bottom left, when not.
            if (centre)
                points.emplace_back(r.X + (px + 1) * r.Width / 2, r.Y + (1 - py) * r.Height / 2);
            else
                points.emplace_back(r.X + px * r.Width, r.Y + (1 - py) * r.Height);
        }
        gfx::GraphicsPath path;
        AddPoints(path, points, PullBoolean(this, 5, passId));
        // The scaled pen is a temporary that lives until the DrawPath statement ends, so its raw
        // pointer must not be kept beyond it.
        if (path.GetPointCount() > 0)
            pGraphics->DrawPath(ScaledPen(*pPen, scale).get(), &path);
    }
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

// ---- CInstDrawGraphLines ----

void CInstDrawGraphLines::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                                   float scale, int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0)
        return;
    GraphInputs in;
    if (pGraphics && PullGraphInputs(this, passId, originX, originY, scale, in))
    {
        const gfx::RectF& r = in.rect;
        const FloatVector& values = *in.pValues;
        const int n = static_cast<int>(values.size());
        std::vector<gfx::PointF> points;
        // The step is the width divided by n, not n - 1: four values across 100 pixels stand at 0,
        // 25, 50 and 75. A value of 1 reaches the top edge, 0 the middle and -1 the bottom.
        for (int i = 0; i < n; i++)
            points.emplace_back(r.X + r.Width * i / n, (r.Y + r.Height / 2) - values[i] * r.Height / 2);
        // A line needs two points, so a single value draws nothing.
        if (n > 1)
        {
            gfx::GraphicsPath path;
            path.AddLines(points.data(), n);
            pGraphics->DrawPath(RoundJoinedPen(*in.pPen, scale).get(), &path);
        }
    }
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

// ---- CInstDrawGraphLinesCL ----

void CInstDrawGraphLinesCL::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                                     float scale, int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0)
        return;
    GraphInputs in;
    if (pGraphics && PullGraphInputs(this, passId, originX, originY, scale, in))
    {
        const gfx::RectF& r = in.rect;
        const FloatVector& values = *in.pValues;
        const bool centre = PullBoolean(this, 4, passId);
        const bool logX = PullBoolean(this, 5, passId);
        const bool curve = PullBoolean(this, 6, passId);
        const int mode = PullInt(this, 7, passId);
        // The baseline is where a value of 0 lies. Centred, it is the middle and values from -1 to
        // 1 fill the height; otherwise it is the bottom edge and 0 to 1 fill it.
        const float baseline = centre ? r.Y + r.Height / 2 : r.Y + r.Height;
        const float yScale = centre ? r.Height / 2 : r.Height;
        const int n = static_cast<int>(values.size());
        std::vector<gfx::PointF> points;
        for (int i = 0; i < n; i++)
        {
            // Divided by n - 1, so that the last value stands on the right edge: five values give
            // 0, 0.25, 0.5, 0.75 and 1. A single value would divide by zero and is put at the left
            // edge instead.
            float t = n > 1 ? static_cast<float>(i) / (n - 1) : 0.0f;
            // Each halving of t moves the point left by a tenth of the width: 1 stays 1, 0.5
            // becomes 0.9 and 1/1024 becomes 0. The first point is left out because the logarithm
            // of 0 is minus infinity; it keeps t = 0.
            if (logX && i >= 1)
                t = 1 + 0.1f * std::log2(t);
            points.emplace_back(r.X + t * r.Width, baseline - values[i] * yScale);
        }
        const std::unique_ptr<gfx::Pen> pScaled = RoundJoinedPen(*in.pPen, scale);
        // Any other mode draws the outline alone.
        if (mode == 1 || mode == 2)
        {
            // From the baseline up to the first point, along the curve, and
            // back down from the last point.
            gfx::GraphicsPath fill;
            fill.AddLine(r.X, baseline, points.front().X, points.front().Y);
            AddPoints(fill, points, curve);
            fill.AddLine(points.back().X, points.back().Y, points.back().X, baseline);
            // Closing adds the last side, along the baseline back to where the figure began.
            fill.CloseFigure();
            gfx::Color penColour;
            pScaled->GetColor(&penColour);
            if (mode == 1)
            {
                const gfx::SolidBrush brush(penColour);
                pGraphics->FillPath(&brush, &fill);
            }
            else
            {
                gfx::PathGradientBrush brush(&fill);
                // The mask keeps red, green and blue and the new top byte sets alpha to 30 of 255,
                // about 12 percent: 0xFFFF0000 becomes 0x1EFF0000. The boundary below keeps the
                // pen's own colour, so the fill fades away from the curve.
                brush.SetCenterColor(gfx::Color((penColour.GetValue() & 0x00FFFFFFu) | 0x1E000000u));
                gfx::Color surround = penColour;
                int count = 1;
                brush.SetSurroundColors(&surround, &count);
                // The faint centre colour covers the full width but only a fifth of the height,
                // drawn in towards the centre point set next.
                brush.SetFocusScales(1.0f, 0.2f);
                brush.SetCenterPoint(gfx::PointF(r.X, baseline));
                pGraphics->FillPath(&brush, &fill);
            }
        }
        // The outline gets a path of its own, because the fill path also holds the sides down to
        // the baseline, which must not be stroked. It is drawn after the fill so that it lies on
        // top.
        gfx::GraphicsPath path;
        AddPoints(path, points, curve);
        pGraphics->DrawPath(pScaled.get(), &path);
    }
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

// ---- CInstDrawGraphDots ----

void CInstDrawGraphDots::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                                  float scale, int inIndex, void* /*pContext*/, const Area* pClip)
{
    if (inIndex != 0)
        return;
    const float* pData = nullptr;
    int count = 0;
    // The graph is asked for only when there is no float array at all; an array that exists but is
    // empty ends the search, and nothing is drawn.
    if (const FloatVector* pValues = GetInputConnector(1)->R2L_GetFloatArray(passId))
    {
        pData = pValues->data();
        count = static_cast<int>(pValues->size());
    }
    else if (const Graph* pGraph = GetInputConnector(1)->R2L_GetGraph(passId))
    {
        pData = pGraph->GetValues();
        count = pGraph->GetCount();
    }
    // Two values are the minimum because DrawDots divides by count - 1. With fewer, the Area,
    // colour and radius are not pulled either.
    if (pGraphics && count >= 2)
        DrawDots(*pGraphics, pData, count, passId, originX, originY, scale);
    // The context is a module's own business: it does not travel past a
    // repeated or data-driven drawing.
    PassDraw(passId, pGraphics, originX, originY, scale, nullptr, pClip);
}

void CInstDrawGraphDots::DrawDots(gfx::Graphics& graphics, const float* pValues, int count, uint32_t passId,
                                  float originX, float originY, float scale)
{
    const Area* pArea = PullArea(this, 2, passId);
    const ArgbColour* pColour = PullColour(this, 3, passId);
    if (!pArea || !pColour)
        return;
    const gfx::RectF r = AreaToPixels(*pArea, originX, originY, scale);
    // The radius is given in grid units like the Area, so it grows with the zoom.
    const float radius = PullFloat(this, 4, passId) * scale;
    // Unlinked means centred here, whereas the line graph above takes whatever the pull returns.
    const bool centre = IsInputLinked(this, 5) ? PullBoolean(this, 5, passId) : true;
    const float baseline = centre ? r.Y + r.Height / 2 : r.Y + r.Height;
    const float yScale = centre ? r.Height / 2 : r.Height;
    const gfx::SolidBrush brush { gfx::Color(*pColour) };
    for (int i = 0; i < count; i++)
    {
        // The first and last dots are centred on the left and right edges, so half of each reaches
        // outside the Area by up to the radius.
        const float x = r.X + r.Width * i / (count - 1);
        const float y = baseline - pValues[i] * yScale;
        // The ellipse is given by its top-left corner and size, hence the step back by one radius
        // and the doubled extent.
        graphics.FillEllipse(&brush, x - radius, y - radius, 2 * radius, 2 * radius);
    }
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstDrawPALines", &CreateInst<CInstDrawPALines> },              // 241
    { "CInstDrawGraphLines", &CreateInst<CInstDrawGraphLines> },        // 163
    { "CInstDrawGraphLinesCL", &CreateInst<CInstDrawGraphLinesCL> },    // 230
    { "CInstDrawGraphDots", &CreateInst<CInstDrawGraphDots> },          // 618
};
}

void RegisterGraphDrawKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
