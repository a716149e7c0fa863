// CRubyInterpreter: the process's one Ruby interpreter. Every interpreter
// call runs on its thread; other threads hand it work items (timed events
// whose RunOnScriptThread is the work) and wait for them within a bound. A
// poster that gives up leaves the item to the thread (items are shared); the
// item's component goes off only when its script runs too long. The host is
// also the core's CScriptHost: the scheduler releases script events and
// hands script values on through it.
#pragma once
#include "core/ScriptHost.h"
#include "platform/thread/Sync.h"
#include "ruby/RubyConfinement.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CInst;
class CInstRubyEditE;
class CTimedEventBase;

// What a poster learns of its item.
enum class RubyPostOutcome
{
    Ran,            // the item ran to its end
    NotStarted,     // no interpreter: nothing ran
    Refused,        // the interpreter stayed busy (or the lock taken) past the wait: not queued
    TimedOut,       // queued, but not done in time: the thread keeps it (and judges it)
};

class CRubyInterpreter : public CScriptHost
{
public:
    // A poster waits this long for an idle interpreter, then for its item.
    static constexpr int kIdleWaitMs = 10;
    static constexpr int kRunWaitMs = 8000;
    static constexpr size_t kStackBytes = 8u << 20;

    CRubyInterpreter();
    ~CRubyInterpreter() override;
    CRubyInterpreter(const CRubyInterpreter&) = delete;
    CRubyInterpreter& operator=(const CRubyInterpreter&) = delete;

    // Starts the thread and waits (up to 10 s) until the interpreter is
    // ready; installs the host as the core's script host. The interpreter
    // starts once per process: after Stop, Start does nothing. Any thread
    // but the interpreter's.
    void Start();
    // Process exit only: ends the thread (the running item is interrupted),
    // finishes the interpreter and drops every queued item. noWait: the
    // thread is told, not waited for.
    void Stop(bool noWait);
    bool IsStarted() const { return m_started.load(std::memory_order_acquire); }
    bool IsReady() const { return m_ready.load(std::memory_order_acquire); }
    bool IsInterpreterThread() const;

    // Runs the item on the interpreter thread, in posting order, and waits
    // for it. Waits without limit for other posters, then kIdleWaitMs (the
    // main thread: until it is judged, at most the run limit) for the
    // thread to finish an item an earlier poster gave up on (the only
    // busy state), then the run limit for the item; inside an audio
    // block (ScriptWaitBudgetMs) all three waits together stay within the
    // block's budget. A component goes off (excessive processing) only when
    // a script runs too long, judged by the processor time its item took on
    // the thread, not by the wait: an item given up on sooner (a busy
    // machine let the thread run little) runs on, is judged while it does,
    // and what it scheduled is dropped; while it holds the thread, new
    // items are refused, and their components go off only when it runs
    // too long. The events the item's script scheduled are handed to the
    // component's engine when it ran.
    RubyPostOutcome Post(std::shared_ptr<CTimedEventBase> item);
    RubyPostOutcome Post(CTimedEventBase* pItem);

    // Limits: tests shorten the run limit; the memory cap is "Ruby Memory
    // Limit" at start.
    void SetRunWaitMs(int ms) { m_runWaitMs.store(ms); }
    int GetRunWaitMs() const { return m_runWaitMs.load(); }
    void SetMemoryLimitBytes(size_t bytes)
    {
        m_memoryLimit.store(bytes);
        m_memoryPastCap.store(m_interpreterMemory.load() > bytes);
    }
    size_t GetMemoryLimitBytes() const { return m_memoryLimit.load(); }
    // The interpreter's memory as the cap counts it: what its objects hold
    // (their slots and the memory they own), as last measured. Measured on
    // the interpreter thread after its collections, so memory the rest of
    // the process takes or frees never counts.
    size_t GetInterpreterMemory() const { return m_interpreterMemory.load(); }

// ---- CScriptHost
    // A script-owned event is deleted on the interpreter thread (queued,
    // never run, no wait); any other at once.
    void ReleaseItem(CTimedEventBase* pItem) override;
    void PostOutputValue(CInst* pScript, int outIndex, ScriptValueHandle scriptValue, int32_t valueKey) override;
    void SwitchOffExcessive(CInst* pScript) override;
    ScriptValueHandle NilValue() const override;
    bool HasScriptError(CInst* pScript) override;
    // A Ruby code component goes through its clean-up (CInstRubyEditE::PostCleanup).
    void DeleteScriptComponent(CInst* pScript) override;
    // Queues the clean-up of a component whose deletion waits for this
    // thread, without waiting: it runs after whatever the thread still holds
    // of the component, then the component is deleted on the main thread
    // (here, when the process has none).
    void QueueDeferredDeletion(CInstRubyEditE* pScript);

// ---- Interpreter thread only
    // The component of the item that runs now (null between items).
    CInst* GetCurrentComponent() const { return m_pCurrent; }
    void AppendPendingTimedEvent(CTimedEventBase* pEvent);
    void AppendPendingDelayedEvent(CTimedEventBase* pEvent);
    // True when the running item was interrupted for memory: the script got
    // NoMemoryError. Cleared when the next item starts.
    bool WasStoppedForMemory() const { return m_stoppedForMemory; }
    // Measures the interpreter's memory now (a walk over its objects) and
    // notes whether it is past the cap.
    size_t MeasureInterpreterMemory();
    // What scripts may not do to the program, their threads and children.
    CRubyConfinement& GetConfinement() { return m_confinement; }

private:
    struct CWork;
    enum class Interrupt : int { None, Time, Memory, Stop };

    void ThreadMain();
    void StartInterpreter();
    void Drain();
    void RunOne(const std::shared_ptr<CWork>& work);
    void WatchdogMain();
    void RequestInterrupt(Interrupt why);
    void StopWatchdog();
    void StartMemoryAccount();
    void AfterCollection();
    static void* TrapHandler(void* pArg);
    // Under the state lock. Whether the item's script runs too long: it
    // took the processor time its poster allowed it, or held the thread
    // for the run limit.
    bool RunsTooLong(const CWork& work) const;
    // Under the state lock: judges the item a poster gave up on (a runaway's
    // component goes off as it ends) and interrupts it when it runs too
    // long. True when a runaway holds the thread.
    bool JudgeAbandoned();
    void HandOnEvents(CWork& work);
    void SwitchOff(CInst* pInst);
    void FinishDeferredDeletion(CInst* pScript);

    // One poster at a time, for its whole round trip. Not std::timed_mutex:
    // its timed wait goes through pthread_mutex_clocklock, which the thread
    // checker of our compiler does not see, so each later unlock looks to it
    // like the unlock of a free mutex.
    CMutex m_posterLock;
    mutable std::mutex m_stateLock;     // guards the queue, the flags and the work states
    std::condition_variable m_changed;  // any state change: idle, done, go, stop
    // The watchdog's own: it ticks on its clock and is woken only to stop,
    // not by every item's state change (each wake-up cost a round trip).
    std::mutex m_watchdogLock;
    std::condition_variable m_watchdogStop;
    std::deque<std::shared_ptr<CWork>> m_queue;
    bool m_idle = false;                // the thread waits and the queue is empty
    bool m_stopping = false;
    bool m_draining = false;
    // The item queued or running whose poster gave up: the thread is busy.
    // At most one: no item is queued while there is one.
    std::shared_ptr<CWork> m_abandoned;
    double m_nextStamp = 0.0;
    std::atomic<uint64_t> m_pushes { 0 };   // items queued so far: the idle thread's spin watches it

    std::atomic<bool> m_started { false };
    std::atomic<bool> m_ready { false };
    std::atomic<bool> m_ended { false };
    std::atomic<bool> m_everStarted { false };
    std::thread::native_handle_type m_thread {};
    clockid_t m_threadClock = clockid_t(-1);   // the thread's processor clock
    std::atomic<bool> m_threadMade { false };   // read by the watchdog too
    std::thread m_watchdog;

    // The running item, for the watchdog and the trap.
    std::atomic<uint64_t> m_runningSerial { 0 };   // 0 between items
    std::atomic<uint64_t> m_interruptSerial { 0 };
    std::atomic<int> m_interruptWhy { 0 };
    std::atomic<int64_t> m_lastSignalNs { 0 };
    uint64_t m_nextSerial = 1;

    bool m_watchdogStopping = false;    // under m_watchdogLock

    std::atomic<int> m_runWaitMs { kRunWaitMs };
    std::atomic<size_t> m_memoryLimit { size_t(1024) << 20 };
    // The last measure of the interpreter's memory, the process's processor
    // time when it was made and the processor time it cost (measures after
    // collections are spaced by their cost).
    std::atomic<size_t> m_interpreterMemory { 0 };
    std::atomic<bool> m_memoryPastCap { false };
    int64_t m_lastMeasureCpuNs = 0;
    int64_t m_lastMeasureCostNs = 0;

    CInst* m_pCurrent = nullptr;
    bool m_stoppedForMemory = false;
    std::vector<CTimedEventBase*> m_pendingTimed;
    std::vector<CTimedEventBase*> m_pendingDelayed;
    CRubyConfinement m_confinement;
};

// The process's host, made on first use (it lives until the process ends);
// FindRubyInterpreter answers null while none was made.
CRubyInterpreter* GetRubyInterpreter();
CRubyInterpreter* FindRubyInterpreter();
