// CInstDrawRedraw: the base of the redraw components. A request redraws at
// once, or, while redraws are deferred, on the next tick of the shared
// 100 Hz ticker: any number of requests between two ticks cost one redraw.
// The View chain passes through it unchanged. It has no type id; the
// components built on it define what DoRedraw redraws.
#pragma once
#include "components/data/InstTimers.h"
#include "core/InstDrawBase.h"

// View input 0 and View output 0 in every derived kind. Nothing is saved.
class CInstDrawRedraw : public TViewChain<CInstTicker100>
{
public:
    using TViewChain<CInstTicker100>::TViewChain;

    // Empty here: the derived components redraw in it.
    virtual void DoRedraw() {}
    // Without an engine, or while it rebuilds: dropped. Otherwise at once
    // unless redraws are deferred; then at the next tick.
    virtual void RequestRedraw();
    bool IsPending() const { return m_pending; }

    // A pending request runs (if the engine is there and not rebuilding)
    // and is cleared; the ticker's trigger is never sent.
    void Tick() override;

private:
    bool m_pending = false;
};
