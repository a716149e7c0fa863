// SyncLink counting, SyncEvent records and the drain of the process queue.
#include "core/SyncEvent.h"

#include "audio/Synth.h"
#include "core/SyncInst.h"
#include "platform/thread/MainLoop.h"

#include <cstring>

namespace
{
std::atomic<int> s_liveLinks { 0 };
}

// ---- SyncLink

SyncLink::SyncLink(CSyncInst* pOwner)
    : m_pOwner(pOwner)
{
    s_liveLinks.fetch_add(1, std::memory_order_relaxed);
}

SyncLink::~SyncLink()
{
    s_liveLinks.fetch_sub(1, std::memory_order_relaxed);
}

SyncLink* SyncLink::AddRef()
{
    m_count.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void SyncLink::Release()
{
    // Exactly one release sees the count fall from 1 to 0.
    if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int SyncLink::GetLiveCount()
{
    return s_liveLinks.load(std::memory_order_relaxed);
}

// ---- SyncEvent

SyncEvent::~SyncEvent()
{
    Release();
}

void SyncEvent::Release()
{
    if (m_pLink)
        m_pLink->Release();
    m_pLink = nullptr;
}

SyncEventSpatial::SyncEventSpatial(const uint32_t* pWords, int32_t tag)
    : SyncEvent(tag)
{
    if (pWords)
        std::memcpy(m_words, pWords, sizeof(m_words));
    else
        std::memset(m_words, 0, sizeof(m_words));
}

// ---- SyncEventQueue

SyncEventQueue& SyncEventQueue::Instance()
{
    // Never destroyed: records may be posted by threads that outlive static
    // destruction; Shutdown empties it at exit.
    static SyncEventQueue* s_pQueue = new SyncEventQueue;
    return *s_pQueue;
}

void SyncEventQueue::Start()
{
    if (m_timerId)
        return;
    m_timerId = SetTimer(nullptr, 0, kPeriodMs, [this](TimerId) { Drain(); });
}

void SyncEventQueue::Shutdown()
{
    if (m_timerId)
        KillTimer(nullptr, m_timerId);
    m_timerId = 0;
    std::deque<SyncEvent*> left;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        left.swap(m_events);
    }
    for (SyncEvent* pEvent : left)
        delete pEvent;
}

void SyncEventQueue::Append(SyncEvent* pEvent)
{
    if (!pEvent)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_events.push_back(pEvent);
}

SyncEvent* SyncEventQueue::TakeFirst()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_events.empty())
        return nullptr;
    SyncEvent* pEvent = m_events.front();
    m_events.pop_front();
    return pEvent;
}

void SyncEventQueue::Drain()
{
    for (int delivered = 0; delivered < kMaxPerDrain; delivered++)
    {
        SyncEvent* pEvent = TakeFirst();
        if (!pEvent)
            return;
        // The owner is cleared on this thread when the component goes, so
        // it cannot vanish between this test and the call.
        SyncLink* pLink = pEvent->GetLink();
        if (CSyncInst* pOwner = pLink ? pLink->GetOwner() : nullptr)
        {
            CGlobalAudioLock audioLock;
            RunReportingExceptions([pOwner, pEvent] { pOwner->OnSyncEvent(pEvent); });
        }
        delete pEvent;
    }
}

int SyncEventQueue::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_events.size());
}
