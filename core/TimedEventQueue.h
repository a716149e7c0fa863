// CTimedEventQueue: an engine's scheduler of timed events: the timed heap
// (run by the audio block, or by the 10 ms timer thread while no audio runs)
// and the main-thread heap (run by the main thread's 10 ms step), with the
// clock. The event classes are TimedEvent.h's.
#pragma once
#include "platform/thread/PeriodicTimer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class CInst;
class CSynth;
class CTimedEventBase;

// What one audio block asks of the audio path while the scheduler steps it
// through the block (CTimedEventQueue::RunBlock). The engine's output paths
// (the ASIO block, the DirectSound fill) implement it. Audio thread.
class CAudioBlockSteps
{
public:
    virtual ~CAudioBlockSteps() = default;

    // The rate the block runs at (Hz); the clock advances by frames / rate.
    virtual double GetSampleRate() = 0;
    // Muted, or no code ready: no single samples run, and the output is
    // filled with silence first.
    virtual bool IsSilent() = 0;
    virtual void FillSilence() = 0;
    // Before the global audio lock is taken (block-start notifications).
    virtual void BeginBlock(int frames) {}
    // One sample at a position; positions come in increasing order.
    virtual void RunSample(int position) = 0;
    // The rest of the block, from up to (not including) to, in one call.
    // Called in every block, silent or not, also with an empty range; the
    // path checks its own code and may skip an empty range.
    virtual void RunRest(int from, int to) = 0;
    // Still under the global audio lock, after the clock moved to the end.
    virtual void EndBlockLocked(int frames) {}
    // After the lock is released (voice updates, writing the output).
    virtual void EndBlockUnlocked(int frames, bool silent) {}
};

// One per engine, built by the engine's constructor and destroyed last by
// its destructor. Posting is allowed on any thread. Dispatch: the timed heap
// on the audio thread inside a block (RunBlock, with the engine's ASIO or
// DirectSound steps) or on the timer thread (OnTimerTick), both under the
// global audio lock; the main-thread heap on the main thread (OnViewTimer),
// under the global audio lock too. The heap lock is held only to push, pop
// and remove, never while an event runs, so an event may post further
// events, also for the current time.
class CTimedEventQueue
{
public:
    // Events run per dispatch call before the excessive-processing guard.
    static constexpr int kMaxEventsPerRun = 10000;
    static constexpr int kTimerPeriodMs = 10;

    // Clock 0; starts the 10 ms timer thread unless told not to (an owner
    // that steps the clock itself, such as a test).
    explicit CTimedEventQueue(CSynth* pOwner, bool startTimer = true);
    // Stops all dispatch, stops the timer, disposes of every queued event.
    ~CTimedEventQueue();
    CTimedEventQueue(const CTimedEventQueue&) = delete;
    CTimedEventQueue& operator=(const CTimedEventQueue&) = delete;

// ---- Queueing (any thread). The scheduler owns the event from then on; a
// null event is ignored. An event posted after shutdown waits for the
// destructor, which disposes of it.
    void Post(CTimedEventBase* pEvent);            // timed heap
    void PostDelayed(CTimedEventBase* pEvent);     // main-thread heap
    // The earliest timed event when due by limit (time <= limit), else null.
    CTimedEventBase* PopDue(double limit);
    // The earliest main-thread event when due before limit (time < limit).
    CTimedEventBase* PopDueDelayed(double limit);
    // Disposes of every event of both heaps.
    void Clear();
    // Disposes of every event aimed at the component or one of its
    // connectors; the others keep their order.
    void RemoveEventsFor(const CInst* pInst);
    int GetTimedCount() const;
    int GetDelayedCount() const;

// ---- Dispatch
    // One audio block of frames samples: events due inside it run between
    // single samples at their times, the rest of the block runs in one call,
    // and the clock ends at the block's end. Stops after the guard trips:
    // due events left over run at the start of the next block.
    void RunBlock(int frames, CAudioBlockSteps& steps);
    // False only while no scheduler holds a timed event: a block then has
    // none to run and may skip the stepping (the ASIO block's direct path).
    // An event posted meanwhile on another thread waits for the next block,
    // as it would have at RunBlock's look at the heap.
    static bool MayHoldTimedEvents() { return s_timedEventCount.load(std::memory_order_acquire) != 0; }
    // The clock at the end of a block of frames samples from now at rate:
    // where RunBlock leaves it. A missing rate steps no time.
    double BlockEndTime(int frames, double rate) const
    {
        const double start = GetTime();
        return rate > 0.0 ? start + std::max(frames, 0) / rate : start;
    }
    // The timer thread's 10 ms step while no audio runs: the events due by
    // now + 0.01 s run, then the clock moves there.
    void OnTimerTick();
    // The main thread's 10 ms step: ProcessDelayed, then the engine's
    // deferred redraws.
    void OnViewTimer();
    // The main-thread heap's events due before the clock; the clock stays.
    void ProcessDelayed();

// ---- State
    // Sets the shutting-down flag: nothing is dispatched any more.
    void BeginShutdown();
    bool IsShuttingDown() const { return m_shuttingDown.load(std::memory_order_acquire); }
    // Set by the engine while an audio stream drives the clock; the timer
    // then dispatches nothing and no longer moves the clock, also a tick
    // already under way (so a time read once this returns stays until the
    // first block).
    void SetAudioRunning(bool running);
    bool IsAudioRunning() const { return m_audioRunning.load(std::memory_order_acquire); }
    // True while the 10 ms timer thread runs.
    bool IsTimerMode() const { return m_timerMode.load(std::memory_order_acquire); }
    // Stops the timer thread and waits for a tick in progress to finish.
    // Never from an event. A tick waiting for the global audio lock gives up
    // once BeginShutdown was called, so the owner may stop the timer while
    // holding that lock after BeginShutdown.
    void StopTimer();
    // The clock, seconds. Any thread reads it; the dispatching thread (or the
    // window's step when nothing else drives it) moves it.
    double GetTime() const { return m_now.load(std::memory_order_acquire); }
    void SetTime(double now) { m_now.store(now, std::memory_order_release); }
    // Seconds from the start of the audio block under way to the clock: an
    // event's place in its block, for output that leaves in periods (JACK
    // MIDI). 0 outside a block and on the timer thread.
    double GetTimeIntoBlock() const
    {
        return m_inBlock.load(std::memory_order_acquire) ? GetTime() - m_blockStart.load(std::memory_order_relaxed)
                                                         : 0.0;
    }
    CSynth* GetOwner() const { return m_pOwner; }

private:
    using CHeap = std::vector<CTimedEventBase*>;

    void Push(CHeap& heap, CTimedEventBase* pEvent);
    CTimedEventBase* PopIf(CHeap& heap, double limit, bool inclusive);
    bool HasDue(double limit) const;
    bool HasDueDelayed(double limit) const;
    // Takes the global audio lock unless shutdown begins while waiting.
    bool LockAudioUnlessShuttingDown();
    // Runs E and counts it; true when the guard tripped (dispatch must stop).
    bool RunCounted(CTimedEventBase* pEvent, int& count);
    void DispatchDue(double limit);

    // Events in the timed heaps of all schedulers, changed under the heap's
    // lock together with the heap. While it is zero an audio block passes the
    // heap without taking that lock; any other value (even one that only
    // another scheduler's events make) takes the locked look.
    static inline std::atomic<long> s_timedEventCount { 0 };

    CSynth* m_pOwner;                           // not owned
    std::atomic<bool> m_audioRunning { false };
    std::atomic<bool> m_shuttingDown { false };
    std::atomic<double> m_now { 0.0 };
    std::atomic<double> m_blockStart { 0.0 };   // RunBlock's start, while m_inBlock
    std::atomic<bool> m_inBlock { false };
    std::atomic<bool> m_timerMode { false };
    CHeap m_timedHeap;                          // owned events, min-heap by (time, sequence)
    CHeap m_mainThreadHeap;
    mutable std::mutex m_lock;                  // guards both heaps only
    std::mutex m_clockLock;                     // the audio flag against a tick's clock step
    CPeriodicTimer m_timer;
};

// Drops the events aimed at a component (or its connectors) from every
// engine's scheduler and waits until no event runs: a component being
// destroyed calls it, so no event can reach it afterwards. Takes the global
// audio lock; any thread.
void CancelTimedEventsFor(const CInst* pInst);
