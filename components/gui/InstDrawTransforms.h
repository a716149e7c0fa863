// Components that change how everything behind them on a View is drawn and
// hit: Translate, Scale, Rotate (world transform and event coordinates),
// Clip, Draw Loop (repeats the pass-on) and Smooth (anti-aliasing). Each
// restores the Graphics after its pass-on, so other links of the same
// parent are not affected.
#pragma once
#include "core/InstDrawBase.h"

// ---- CInstDrawTranslate ----
// Inputs 1 x, 2 y (grid units), pulled with fresh ids in every pass.
class CInstDrawTranslate : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Translate"; }
    CString GetDescription() override
    {
        return "Performs a translation transformation on any GUI components connected to it";
    }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;
    bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex) override;
};

// ---- CInstDrawScale ----
// Inputs 1 sx, 2 sy. A factor of 0 (or one that is not finite) makes the
// chain behind it empty: nothing drawn, no hit, no event passed.
class CInstDrawScale : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Scale"; }
    CString GetDescription() override
    {
        return "Performs a scale transformation on any GUI components connected to it.\nYou can use this to "
               "position graphical elements on a View";
    }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    // Passed up scaled by the factors (the box of the scaled corners).
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;

private:
    // False when a factor is 0 or not finite.
    bool PullFactors(float* pSx, float* pSy);
};

// ---- CInstDrawRotate ----
// Inputs 1 ox, 2 oy (pivot, grid units), 3 angle (degrees, clockwise on
// screen). A point exactly on the pivot has no angle: no hit, no event.
class CInstDrawRotate : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Rotate"; }
    CString GetDescription() override { return "Performs a rotate transformation on any GUI components connected to it"; }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;

private:
    // The point turned back about the pivot; false on the pivot itself.
    bool TurnBack(float* pX, float* pY);
};

// ---- CInstDrawClip ----
// Inputs 1 Area, 2 mode: 0 and below intersect, 1 union, 2 complement,
// 3 exclude, 4 and above xor. Hit tests and events are not clipped.
class CInstDrawClip : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Clip"; }
    CString GetDescription() override { return "Clips all drawing to a particular rectangular area"; }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
};

// ---- CInstDrawLoop ----
// Inputs 1 start, 2 step, 3 end; output 1 the loop value, fired before each
// pass-on. At most 1001 passes per draw.
class CInstDrawLoop : public CInstDrawBase
{
public:
    static constexpr int kMaxPasses = 1001;

    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Draw Loop"; }
    CString GetDescription() override
    {
        return "Runs a loop between two float values causing a draw at the View output at each stage.\nUse this "
               "to draw several similar items in one go. For example, you can draw a list of strings using the "
               "current loop value as an input to change position";
    }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;

private:
    float m_value = 0.0f;
};

// ---- CInstSmooth ----
// Input 1 on: anti-aliased drawing and text, else neither.
class CInstSmooth : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Smooth"; }
    CString GetDescription() override { return "Switches graphics smoothing on or off"; }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
};

class CInstFactory;
void RegisterTransformKinds(CInstFactory& factory);
