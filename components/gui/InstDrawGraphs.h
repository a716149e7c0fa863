// Data plotted on a View: Point Array Lines (a line through a point array),
// Graph Lines (simple and extended: centre, log, curve, fill) and Graph
// Dots. Values are pulled with the pass id on every draw.
#pragma once
#include "core/InstDrawBase.h"

// ---- CInstDrawPALines ----
// Inputs: 1 Area, 2 point array, 3 Pen, 4 centre, 5 curve.
class CInstDrawPALines : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Point Array Lines"; }
    CString GetDescription() override
    {
        return "Draws a line through an array of points.\nPoints are assumed to be in the range 0-1 (or -1 to 1 if "
               "centred) with 0 (or -1) and 1 representing the edges of the supplied draw area";
    }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
};

// ---- CInstDrawGraphLines ----
// Inputs: 1 float array, 2 Area, 3 Pen. Point i of n at x = X + W·i/n.
class CInstDrawGraphLines : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Graph Lines"; }
    CString GetDescription() override { return "Draws a graph through a set of points using straight lines."; }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
};

// ---- CInstDrawGraphLinesCL ----
// Inputs: 1 float array, 2 Area, 3 Pen, 4 centre, 5 log, 6 curve, 7 mode
// (1 solid fill, 2 gradient fill under the curve).
class CInstDrawGraphLinesCL : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Graph Lines"; }
    CString GetDescription() override { return "Draws a graph through a set of points using straight lines."; }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
};

// ---- CInstDrawGraphDots ----
// Inputs: 1 float array or graph, 2 Area, 3 Colour, 4 radius, 5 centre
// (true while unlinked). Fewer than two values draw nothing; the draw is
// passed on in every case, with a null context.
class CInstDrawGraphDots : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Graph Dots"; }
    CString GetDescription() override
    {
        return "Draws a graph using a dot for each point. Dot size and colour can both be specified";
    }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;

private:
    void DrawDots(gfx::Graphics& graphics, const float* pValues, int count, uint32_t passId, float originX,
                  float originY, float scale);
};

class CInstFactory;
void RegisterGraphDrawKinds(CInstFactory& factory);
