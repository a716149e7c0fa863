// Cross-thread sync events: the records worker threads post for a
// component (SyncEvent and its typed classes), the counted link between a
// component and its queued records (SyncLink), and the process-wide queue
// the main thread drains (SyncEventQueue). The component base is SyncInst.h.
#pragma once
#include "platform/base/String.h"
#include "platform/thread/Timers.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

class CSyncInst;

// One per CSyncInst. The component holds one reference and every queued
// record one more; the release that brings the count to 0 frees the link.
// The owner is cleared when the component is destroyed, so records still
// queued then reach no handler.
class SyncLink
{
public:
    // Count 1: the component's own reference.
    explicit SyncLink(CSyncInst* pOwner);
    SyncLink(const SyncLink&) = delete;
    SyncLink& operator=(const SyncLink&) = delete;

    // Any thread. Answers this link.
    SyncLink* AddRef();
    // Any thread; frees the link on the last release.
    void Release();
    int GetCount() const { return m_count.load(std::memory_order_acquire); }
    // Set and cleared on the main thread only.
    CSyncInst* GetOwner() const { return m_pOwner.load(std::memory_order_acquire); }
    void ClearOwner() { m_pOwner.store(nullptr, std::memory_order_release); }

    // Links alive in the process (diagnostics).
    static int GetLiveCount();

private:
    ~SyncLink();

    std::atomic<CSyncInst*> m_pOwner;
    std::atomic<int> m_count { 1 };
};

// A record of data for a component. Built by the sender on any thread,
// owned by the queue once posted, destroyed by the drain after delivery (or
// without it when the component is gone). The accessors answer null for
// every kind but the record's own.
class SyncEvent
{
public:
    explicit SyncEvent(int32_t tag) : m_tag(tag) {}
    // Releases the record's reference on its link.
    virtual ~SyncEvent();
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;

    virtual float* GetFloat() { return nullptr; }
    virtual int32_t* GetInt() { return nullptr; }
    virtual bool* GetBool() { return nullptr; }
    virtual CString* GetString() { return nullptr; }
    virtual uint32_t* GetSpatial() { return nullptr; }      // 20 words

    // Drops the record's reference on its link (once; later calls do nothing).
    void Release();
    SyncLink* GetLink() const { return m_pLink; }
    // Takes over a counted reference (CSyncInst::PostSyncEvent gives one).
    void SetLink(SyncLink* pLink) { m_pLink = pLink; }
    int32_t GetTag() const { return m_tag; }

private:
    SyncLink* m_pLink = nullptr;
    int32_t m_tag;      // chosen by the sender: input, channel or kind of reading
};

class SyncEventBool : public SyncEvent
{
public:
    SyncEventBool(bool value, int32_t tag) : SyncEvent(tag), m_value(value) {}
    bool* GetBool() override { return &m_value; }

private:
    bool m_value;
};

class SyncEventInt : public SyncEvent
{
public:
    SyncEventInt(int32_t value, int32_t tag) : SyncEvent(tag), m_value(value) {}
    int32_t* GetInt() override { return &m_value; }

private:
    int32_t m_value;
};

class SyncEventFloat : public SyncEvent
{
public:
    SyncEventFloat(float value, int32_t tag) : SyncEvent(tag), m_value(value) {}
    float* GetFloat() override { return &m_value; }

private:
    float m_value;
};

// Keeps its own copy of the text: the sender may change or free its string.
class SyncEventString : public SyncEvent
{
public:
    SyncEventString(const CString& value, int32_t tag) : SyncEvent(tag), m_value(value) {}
    CString* GetString() override { return &m_value; }

private:
    CString m_value;
};

// The 20 words of a spatial sensor reading, copied unchanged.
class SyncEventSpatial : public SyncEvent
{
public:
    static constexpr int kWordCount = 20;
    SyncEventSpatial(const uint32_t* pWords, int32_t tag);
    uint32_t* GetSpatial() override { return m_words; }

private:
    uint32_t m_words[kWordCount];
};

// The single process-wide queue. Append from any thread; Drain on the main
// thread only, from its 10 ms timer (Start) or directly.
class SyncEventQueue
{
public:
    static constexpr int kPeriodMs = 10;
    // At most this many records per drain; the rest wait for the next tick,
    // so a handler that always posts again cannot hold the main thread.
    static constexpr int kMaxPerDrain = 10000;

    static SyncEventQueue& Instance();

    // Main thread: the 10 ms timer that drains; Start twice keeps one timer.
    void Start();
    // Main thread, at exit: kills the timer and destroys the records still
    // queued without delivering them.
    void Shutdown();
    // Any thread; the queue owns the record from then on. Null is ignored.
    void Append(SyncEvent* pEvent);
    // Main thread. Takes the records out one at a time in posting order and
    // hands each to its component's OnSyncEvent (under the global audio
    // lock, without the queue's lock), then destroys it. Records appended
    // meanwhile, also by a handler, come in the same drain.
    void Drain();
    int GetCount() const;

private:
    SyncEventQueue() = default;
    SyncEvent* TakeFirst();

    TimerId m_timerId = 0;
    std::deque<SyncEvent*> m_events;    // owned, in posting order
    mutable std::mutex m_lock;
};
