// CInstDrawRedraw: the base of the redraw components. A request redraws at
// once, or, while redraws are deferred, on the next tick of the shared
// 100 Hz ticker: any number of requests between two ticks cost one redraw.
// The View chain passes through it unchanged. It has no type id; the
// components built on it define what DoRedraw redraws.
#pragma once
#include "components/data/InstTimers.h"

// View input 0 and View output 0 in every derived kind. Nothing is saved.
class CInstDrawRedraw : public CInstTicker100
{
public:
    using CInstTicker100::CInstTicker100;

    // Empty here: the derived components redraw in it.
    virtual void DoRedraw() {}
    // Without an engine, or while it rebuilds: dropped. Otherwise at once
    // unless redraws are deferred; then at the next tick.
    virtual void RequestRedraw();
    bool IsPending() const { return m_pending; }

    // A pending request runs (if the engine is there and not rebuilding)
    // and is cleared; the ticker's trigger is never sent.
    void Tick() override;

// View pass-through: down from input 0 to output 0, up from output 0 to
// input 0.
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    int  L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y) override;
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_ViewAreaChanged(uint32_t triggerId, int inIndex) override;
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;
    Area* R2L_GetViewArea(uint32_t triggerId, int outIndex) override;
    void R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex) override;
    void R2L_ReleaseCapture(uint32_t triggerId, int outIndex) override;

private:
    bool HasViewInput() { return GetInputCount() > 0; }
    bool HasViewOutput() { return GetOutputCount() > 0; }

    bool m_pending = false;
};
