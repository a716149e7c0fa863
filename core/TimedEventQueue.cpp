// CTimedEventQueue: the two heaps, the dispatch of audio blocks, timer ticks
// and the main-thread step, the excessive-processing guard, removal and the
// registry of schedulers that lets a dying component cancel its events.
#include "core/TimedEventQueue.h"

#include "audio/Synth.h"
#include "core/ScriptHost.h"
#include "core/TimedEvent.h"
#include "platform/thread/MainLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace
{

// std::push_heap keeps the greatest element on top; "greater" here means
// "runs later", so the earliest event is on top. Equal times run in the
// order of construction.
bool RunsLater(const CTimedEventBase* a, const CTimedEventBase* b)
{
    if (a->GetTime() != b->GetTime())
        return a->GetTime() > b->GetTime();
    return a->GetSequence() > b->GetSequence();
}

// Every live scheduler, so that a dying component reaches all of them.
// Recursive: disposing of a cancelled event may end another component.
std::recursive_mutex s_registryLock;
std::vector<CTimedEventQueue*> s_registry;

void DisposeAll(std::vector<CTimedEventBase*>& events)
{
    for (CTimedEventBase* pEvent : events)
        ReleaseTimedEvent(pEvent);
    events.clear();
}

// The guard: a script component behind an event run beyond the limit is
// switched off (the host ignores one that is off already).
void ApplyExcessiveGuard(CTimedEventBase* pEvent)
{
    CInst* pTarget = pEvent->GetTargetComponent();
    CScriptHost* pHost = GetScriptHost();
    if (pHost && IsScriptComponent(pTarget))
        pHost->SwitchOffExcessive(pTarget);
}

// How many of a block's n samples (sample k at start + k / rate) come
// before an event due at due: those with their time earlier than due. The
// position is computed from the times, not by adding 1 / rate per sample,
// whose rounding grows with the clock: an event posted k samples ahead of
// the clock then ran a sample late depending on how far the clock had
// moved before the block. An event within a millionth of a sample of a
// sample's time counts as at that sample (the rounding of the times).
int SamplesBefore(double due, double start, double rate, int n)
{
    if (!(rate > 0.0))
        return 0;
    const double samples = std::ceil((due - start) * rate - 1e-6);
    return samples <= 0.0 ? 0 : samples >= n ? n : int(samples);
}

}

CTimedEventQueue::CTimedEventQueue(CSynth* pOwner, bool startTimer)
    : m_pOwner(pOwner)
{
    {
        std::lock_guard<std::recursive_mutex> lock(s_registryLock);
        s_registry.push_back(this);
    }
    if (startTimer)
    {
        m_timerMode.store(true, std::memory_order_release);
        // The result is not examined: without a timer, timed events wait
        // until audio runs.
        m_timer.Start(kTimerPeriodMs, [this] { OnTimerTick(); });
    }
}

CTimedEventQueue::~CTimedEventQueue()
{
    {
        std::lock_guard<std::recursive_mutex> lock(s_registryLock);
        s_registry.erase(std::remove(s_registry.begin(), s_registry.end(), this), s_registry.end());
    }
    BeginShutdown();
    StopTimer();
    Clear();
}

// ---- Queueing

void CTimedEventQueue::Push(CHeap& heap, CTimedEventBase* pEvent)
{
    if (!pEvent)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    heap.push_back(pEvent);
    std::push_heap(heap.begin(), heap.end(), RunsLater);
    if (&heap == &m_timedHeap)
        s_timedEventCount.fetch_add(1, std::memory_order_release);
}

void CTimedEventQueue::Post(CTimedEventBase* pEvent)
{
    Push(m_timedHeap, pEvent);
}

void CTimedEventQueue::PostDelayed(CTimedEventBase* pEvent)
{
    Push(m_mainThreadHeap, pEvent);
}

CTimedEventBase* CTimedEventQueue::PopIf(CHeap& heap, double limit, bool inclusive)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (heap.empty())
        return nullptr;
    const double time = heap.front()->GetTime();
    if (inclusive ? !(time <= limit) : !(time < limit))
        return nullptr;
    std::pop_heap(heap.begin(), heap.end(), RunsLater);
    CTimedEventBase* pEvent = heap.back();
    heap.pop_back();
    if (&heap == &m_timedHeap)
        s_timedEventCount.fetch_sub(1, std::memory_order_relaxed);
    return pEvent;
}

CTimedEventBase* CTimedEventQueue::PopDue(double limit)
{
    return PopIf(m_timedHeap, limit, true);
}

CTimedEventBase* CTimedEventQueue::PopDueDelayed(double limit)
{
    return PopIf(m_mainThreadHeap, limit, false);
}

bool CTimedEventQueue::HasDue(double limit) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_timedHeap.empty() && m_timedHeap.front()->GetTime() <= limit;
}

bool CTimedEventQueue::HasDueDelayed(double limit) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_mainThreadHeap.empty() && m_mainThreadHeap.front()->GetTime() < limit;
}

void CTimedEventQueue::Clear()
{
    CHeap removed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        s_timedEventCount.fetch_sub(long(m_timedHeap.size()), std::memory_order_relaxed);
        removed.swap(m_timedHeap);
        removed.insert(removed.end(), m_mainThreadHeap.begin(), m_mainThreadHeap.end());
        m_mainThreadHeap.clear();
    }
    // Outside the heap lock: the script host may hand an event to its
    // thread and wait, and that thread may post.
    DisposeAll(removed);
}

void CTimedEventQueue::RemoveEventsFor(const CInst* pInst)
{
    if (!pInst)
        return;
    CHeap removed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (CHeap* pHeap : { &m_timedHeap, &m_mainThreadHeap })
        {
            auto kept = std::stable_partition(pHeap->begin(), pHeap->end(),
                                              [pInst](CTimedEventBase* p) { return !p->IsAimedAt(pInst); });
            if (kept == pHeap->end())
                continue;
            if (pHeap == &m_timedHeap)
                s_timedEventCount.fetch_sub(long(pHeap->end() - kept), std::memory_order_relaxed);
            removed.insert(removed.end(), kept, pHeap->end());
            pHeap->erase(kept, pHeap->end());
            std::make_heap(pHeap->begin(), pHeap->end(), RunsLater);
        }
    }
    DisposeAll(removed);
}

int CTimedEventQueue::GetTimedCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_timedHeap.size());
}

int CTimedEventQueue::GetDelayedCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_mainThreadHeap.size());
}

// ---- Dispatch

bool CTimedEventQueue::RunCounted(CTimedEventBase* pEvent, int& count)
{
    // One failing event must not end the block or the tick: report it and
    // go on with the next.
    RunReportingExceptions([pEvent] { pEvent->Run(); });
    count++;
    const bool tripped = count > kMaxEventsPerRun;
    if (tripped)
        ApplyExcessiveGuard(pEvent);
    ReleaseTimedEvent(pEvent);
    return tripped;
}

void CTimedEventQueue::RunBlock(int frames, CAudioBlockSteps& steps)
{
    const int n = std::max(frames, 0);
    const bool silent = steps.IsSilent();
    if (silent)
        steps.FillSilence();
    steps.BeginBlock(n);

    const double rate = steps.GetSampleRate();
    // Events of this block that post to the script host wait no longer
    // than the block allows.
    CScriptWaitBudget waitBudget(n, rate);
    const double start = GetTime();
    // A missing rate steps no time: only events already due run.
    const double end = BlockEndTime(n, rate);
    int i = 0;
    {
        // The driver host's block already holds the audio lock; other
        // callers take it here.
        std::optional<CGlobalAudioLock> audioLock;
        if (!GetGlobalAudioMutex().IsLockedByCurrentThread())
            audioLock.emplace();
        int count = 0;
        m_blockStart.store(start, std::memory_order_relaxed);
        m_inBlock.store(true, std::memory_order_release);
        // An event at the block's end belongs to the next block: it runs
        // before that block's first sample, not after this block's last.
        while (CTimedEventBase* pEvent = MayHoldTimedEvents() ? PopIf(m_timedHeap, end, false) : nullptr)
        {
            const double due = pEvent->GetTime();
            const int position = SamplesBefore(due, start, rate, n);
            for (; i < position; i++)
            {
                if (!silent)
                    steps.RunSample(i);
            }
            SetTime(due);
            if (RunCounted(pEvent, count))
                break;      // the rest waits for the next block
        }
        m_inBlock.store(false, std::memory_order_release);
        steps.RunRest(i, n);
        SetTime(end);
        steps.EndBlockLocked(n);
    }
    steps.EndBlockUnlocked(n, silent);
}

bool CTimedEventQueue::LockAudioUnlessShuttingDown()
{
    while (!GetGlobalAudioMutex().Lock(kTimerPeriodMs))
    {
        if (IsShuttingDown())
            return false;
    }
    return true;
}

void CTimedEventQueue::DispatchDue(double limit)
{
    int count = 0;
    while (CTimedEventBase* pEvent = PopDue(limit))
    {
        SetTime(pEvent->GetTime());
        if (RunCounted(pEvent, count))
            break;          // the rest waits for the next tick
    }
}

void CTimedEventQueue::OnTimerTick()
{
    if (IsAudioRunning() || IsShuttingDown())
        return;
    const double limit = GetTime() + 0.01;
    // Ticks without due events leave the audio lock alone. The engine starts
    // its audio clock under the audio lock: once we hold it, look again.
    if (HasDue(limit) && LockAudioUnlessShuttingDown())
    {
        if (!IsAudioRunning())
            DispatchDue(limit);
        GlobalAudioUnlock();
    }
    // Audio that started during this tick owns the clock: a step now would
    // move it under events posted since, by up to 10 ms.
    std::lock_guard<std::mutex> lock(m_clockLock);
    if (!IsAudioRunning())
        SetTime(limit);
}

void CTimedEventQueue::ProcessDelayed()
{
    const double now = GetTime();
    if (IsShuttingDown() || !HasDueDelayed(now))
        return;
    CGlobalAudioLock audioLock;
    int count = 0;
    while (CTimedEventBase* pEvent = PopDueDelayed(now))
    {
        if (RunCounted(pEvent, count))
            break;
    }
}

void CTimedEventQueue::OnViewTimer()
{
    ProcessDelayed();
    if (m_pOwner)
        m_pOwner->FlushRedrawQueues();
}

// ---- State

void CTimedEventQueue::SetAudioRunning(bool running)
{
    std::lock_guard<std::mutex> lock(m_clockLock);
    m_audioRunning.store(running, std::memory_order_release);
}

void CTimedEventQueue::BeginShutdown()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_shuttingDown.store(true, std::memory_order_release);
}

void CTimedEventQueue::StopTimer()
{
    m_timer.Stop();
    m_timerMode.store(false, std::memory_order_release);
}

void CancelTimedEventsFor(const CInst* pInst)
{
    if (!pInst)
        return;
    // An event already taken out of a heap may be running on another thread;
    // dispatch holds the audio lock, so once we hold it none is.
    CGlobalAudioLock audioLock;
    std::lock_guard<std::recursive_mutex> lock(s_registryLock);
    for (CTimedEventQueue* pQueue : s_registry)
        pQueue->RemoveEventsFor(pInst);
}
