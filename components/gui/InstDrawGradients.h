// Gradient fills of an Area: Linear Gradient (two colours at an angle, a
// rectangle or, for a shape text containing "ell", an ellipse) and Sunburst
// Gradient (a path gradient, an ellipse or, for "rect", a rectangle).
#pragma once
#include "core/InstDrawBase.h"

// ---- CInstFillLinearGradRect ----
// Inputs: 1 Area, 2 shape, 3 first colour, 4 second colour, 5 angle.
class CInstFillLinearGradRect : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Linear Gradient"; }
    CString GetDescription() override
    {
        return "Fills an area using a linear gradient transition between two colours";
    }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
};

// ---- CInstFillRadialGradRect ----
// Inputs: 1 Area, 2 shape, 3 centre colour, 4 boundary colour, 5 and 6 the
// centre point (grid units, used when either is linked), 7 and 8 the focus
// scales.
class CInstFillRadialGradRect : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Sunburst Gradient"; }
    CString GetDescription() override
    {
        return "Fills an area using a sunburst gradient. This creates a seamless transition through increasing "
               "concentric circles from a centre to an outer colour";
    }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
};

class CInstFactory;
void RegisterGradientKinds(CInstFactory& factory);
