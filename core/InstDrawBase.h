// The View chain's pass-through: TViewChain<Base> gives a component the
// default behaviour of a link in a front panel's draw chain (draws, hit
// tests, mouse events and the other downward passes go from View input 0 to
// View output 0; redraw, capture and area requests go back up input 0).
// CInstDrawBase is the base of every draw component; what they draw is theirs.
#pragma once
#include "core/Inst.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

// Base: CInst or a class derived from it with CInst's constructor. A kind
// without a View input or output passes nothing in that direction.
template <class Base>
class TViewChain : public Base
{
public:
    using Base::Base;

// Overrides of CInst
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override
    {
        if (inIndex == 0 && HasViewOutput())
            this->GetOutputAt(0)->L2R_Draw(passId, pGraphics, originX, originY, scale, pContext, pClip);
    }
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override
    {
        return inIndex == 0 && HasViewOutput() && this->GetOutputAt(0)->L2R_HitTest(flag, passId, x, y);
    }
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override
    {
        if (inIndex == 0 && HasViewOutput())
            this->GetOutputAt(0)->L2R_Mouse(passId, pEvent);
    }
    int L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y) override
    {
        if (inIndex != 0 || !HasViewOutput())
            return -1;
        return this->GetOutputAt(0)->L2R_GetMouseCursor(passId, x, y);
    }
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex) override
    {
        if (inIndex == 0 && HasViewOutput())
            this->GetOutputAt(0)->L2R_GetGuiInsts(pList, passId);
    }
    void L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int inIndex) override
    {
        if (inIndex == 0 && HasViewOutput())
            this->GetOutputAt(0)->L2R_GetWirelessOuts(pList, passId);
    }
    void L2R_ViewAreaChanged(uint32_t triggerId, int inIndex) override
    {
        if (inIndex == 0 && HasViewOutput())
            this->GetOutputAt(0)->L2R_ViewAreaChanged(triggerId);
    }
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override
    {
        if (outIndex == 0 && HasViewInput())
            this->GetInputConnector(0)->R2L_Invalidate(triggerId);
    }
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override
    {
        if (outIndex == 0 && HasViewInput())
            this->GetInputConnector(0)->R2L_InvalidateArea(triggerId, pArea);
    }
    void R2L_SetCapture(uint32_t triggerId, CLink* /*pRequester*/, int outIndex) override
    {
        if (outIndex == 0 && HasViewInput())
            this->GetInputConnector(0)->R2L_SetCapture(triggerId);
    }
    void R2L_ReleaseCapture(uint32_t triggerId, int outIndex) override
    {
        if (outIndex == 0 && HasViewInput())
            this->GetInputConnector(0)->R2L_ReleaseCapture(triggerId);
    }
    bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex) override
    {
        return outIndex == 0 && HasViewInput() &&
               this->GetInputConnector(0)->QueryWndArea(triggerId, pX, pY, pW, pH);
    }
    Area* R2L_GetViewArea(uint32_t triggerId, int outIndex) override
    {
        if (outIndex != 0 || !HasViewInput())
            return nullptr;
        return this->GetInputConnector(0)->R2L_GetViewArea(triggerId);
    }

protected:
    bool HasViewInput() { return this->GetInputCount() > 0; }
    bool HasViewOutput() { return this->GetOutputCount() > 0; }
    // The draw call passed on to output 0 exactly as it arrived.
    void PassDraw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  void* pContext, const Area* pClip)
    {
        if (HasViewOutput())
            this->GetOutputAt(0)->L2R_Draw(passId, pGraphics, originX, originY, scale, pContext, pClip);
    }
};

// Input 0 View, output 0 View; inputs 1 and up carry the component's values.
// Draw components keep no drawing state between passes.
class CInstDrawBase : public TViewChain<CInst>
{
public:
    using TViewChain<CInst>::TViewChain;
};
