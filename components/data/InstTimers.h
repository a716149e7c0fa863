// The clocked components: Timer (327, a loop timer of its own) and the
// tickers whose instances share one loop timer per class: Ticker 100 (460,
// 10 ms), Ticker 40 (459, 25 ms) and Ticker 25 (181, 40 ms). Slide and the
// redraw base derive from these; they live in their own files.
#pragma once
#include "core/Inst.h"
#include "platform/thread/Timers.h"

#include <vector>

class CInstFactory;

// What a timer holds while it sends: the global audio lock, then its
// engine's trigger lock (none without an engine).
class CTimerFireScope
{
public:
    explicit CTimerFireScope(CInst* pInst);
    ~CTimerFireScope();
    CTimerFireScope(const CTimerFireScope&) = delete;
    CTimerFireScope& operator=(const CTimerFireScope&) = delete;

private:
    CSynth* m_pSynth;
};

// ---- CInstCustomTimer ----
// Inputs: Dur (Int, ms), Start, Stop; output 0 fires once per period. Each
// instance owns a main-loop timer while it runs. Nothing is saved. Main
// thread only: the timer list has no lock.
class CInstCustomTimer : public CInst
{
public:
    CInstCustomTimer(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstCustomTimer() override;

    // Refused (0, nothing changes) while running or for a period of 0 or
    // less; otherwise the timer starts and its id is answered.
    TimerId StartTimer(int periodMs);
    // Kills the loop timer when running; leaves "started" as it is.
    virtual void StopTimer();
    // One period elapsed: output 0 fires under the locks of FireOutput.
    virtual void OnTimer();

    bool IsRunning() const { return m_running; }
    bool IsStarted() const { return m_started; }
    int GetPeriod() const { return m_period; }
    TimerId GetTimerId() const { return m_timerId; }
    // The running timers of the process, in start order (tests).
    static const std::vector<CInstCustomTimer*>& GetRunningTimers();
    // The one callback of every timer: nothing while an export runs; a tick
    // whose id no running timer owns kills that loop timer.
    static void CustomTimerProc(TimerId id);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void StopRunning() override;
    void Disable() override;
    void Enable() override;
    bool TriggerOnConnect(int inIndex) override { return false; }
    bool IsTimer() override { return true; }
    CString GetDisplayName() override { return "Timer"; }
    CString GetDescription() override;

protected:
    // A fresh trigger on output 0, inside the global audio lock and the
    // engine's trigger lock (no engine: no trigger lock).
    void FireOutput();
    // Input `index` as a period: the value when positive, else 0.
    int ReadPeriod(int index, uint32_t triggerId);

    int32_t m_period = 0;
    TimerId m_timerId = 0;
    bool m_running = false;
    bool m_started = false;
};

// ---- CTickerRegistry ----
// The process-wide state of one ticker class: its registered tickers in
// registration order (each instance once) and the master
// ticker, a plain instance of the class with no engine and no module whose
// own timer ticks them all. The master exists exactly while the list is not
// empty. Main thread.
class CTickerRegistry
{
public:
    using MakeMaster = CInstCustomTimer* (*)(CSymbol* pSymbol);
    using TickOne = void (*)(CInstCustomTimer* pTicker);

    CTickerRegistry(unsigned periodMs, MakeMaster makeMaster, TickOne tick);

    // Appends a ticker not yet listed (a ticker registered by its
    // constructor and again by each start would otherwise tick as often per
    // period); the first registration makes the master and starts its timer.
    void Register(CInstCustomTimer* pTicker);
    // Nothing for the master or a ticker without an engine; else every
    // entry goes, and the last one takes the master and its timer.
    void Unregister(CInstCustomTimer* pTicker);
    bool IsMaster(const CInstCustomTimer* pTicker) const { return pTicker == m_pMaster; }
    // The master's tick: every registered ticker, in list order, under the
    // global audio lock. A ticker that leaves meanwhile is not ticked; a
    // master whose last ticker left is deleted once the walk ends.
    void TickAll();

    int GetCount() const { return static_cast<int>(m_tickers.size()); }
    CInstCustomTimer* GetMaster() const { return m_pMaster; }

private:
    unsigned m_periodMs;
    MakeMaster m_makeMaster;
    TickOne m_tick;
    std::vector<CInstCustomTimer*> m_tickers;   // not owned
    CInstCustomTimer* m_pMaster = nullptr;      // owned
    int m_ticking = 0;
    bool m_masterDoomed = false;                // stopped while ticking, deleted after
};

// ---- CInstTickerOf ----
// What the three ticker classes share: registration in the constructor
// (with an engine) and in StartRunning, leaving in StopRunning and the
// destructor, the master's StopTimer and OnTimer. TTicker names the class,
// its period (kPeriodMs) and its registry (Registry()).
template <class TTicker>
class CInstTickerOf : public CInstCustomTimer
{
public:
    CInstTickerOf(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstCustomTimer(pSynth, pParent, pSymbol, x, y)
    {
        if (GetSynth() != nullptr)
            TTicker::Registry().Register(this);
    }
    ~CInstTickerOf() override { TTicker::Registry().Unregister(this); }

    void StopTimer() override
    {
        if (TTicker::Registry().IsMaster(this))
            CInstCustomTimer::StopTimer();
        else
            TTicker::Registry().Unregister(this);
    }
    // Runs on the master only.
    void OnTimer() override { TTicker::Registry().TickAll(); }
    void StopRunning() override
    {
        CInst::StopRunning();
        TTicker::Registry().Unregister(this);
        StopTimer();
    }
    void StartRunning() override
    {
        if (GetSynth() != nullptr)
            TTicker::Registry().Register(this);
    }
    // Tickers have no inputs and ignore triggers.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override {}
};

// ---- CInstTicker100 ----
class CInstTicker100 : public CInstTickerOf<CInstTicker100>
{
public:
    using CInstTickerOf::CInstTickerOf;
    static constexpr unsigned kPeriodMs = 10;
    static CTickerRegistry& Registry();

    // Default: a fresh trigger on output 0.
    virtual void Tick() { FireOutput(); }
    CString GetDisplayName() override { return "Ticker 100"; }
    CString GetDescription() override;
};

// ---- CInstTicker40 ----
class CInstTicker40 : public CInstTickerOf<CInstTicker40>
{
public:
    using CInstTickerOf::CInstTickerOf;
    static constexpr unsigned kPeriodMs = 25;
    static CTickerRegistry& Registry();

    virtual void Tick() { FireOutput(); }
    CString GetDisplayName() override { return "Ticker 40"; }
    CString GetDescription() override;
};

// ---- CInstWTimer (Ticker 25) ----
class CInstWTimer : public CInstTickerOf<CInstWTimer>
{
public:
    using CInstTickerOf::CInstTickerOf;
    static constexpr unsigned kPeriodMs = 40;
    static CTickerRegistry& Registry();

    virtual void Tick() { FireOutput(); }
    CString GetDisplayName() override { return "Ticker 25"; }
    CString GetDescription() override;
};

void RegisterTimerKinds(CInstFactory& factory);
