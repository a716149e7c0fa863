// Synchronisation objects: the recursive mutex, the event and the scoped lock
// over either. Threads themselves are std::thread; the main loop, window
// timers and the periodic timer thread live in their own files.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Timeouts are in milliseconds; a negative timeout waits without limit.
constexpr int kWaitForever = -1;

// What CSingleLock can hold. Objects are neither copied nor moved: other
// threads may be waiting on them.
class CSyncObject
{
public:
    CSyncObject() = default;
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;
    virtual ~CSyncObject() = default;

    // True when acquired (or signalled) within the timeout.
    virtual bool Lock(int timeoutMs = kWaitForever) = 0;
    virtual bool Unlock() = 0;
};

// A recursive mutex: the owning thread may lock it again and must unlock it
// as often. Unlocking from a thread that does not own it is refused (false)
// rather than undefined, so a stray Unlock cannot release another thread's lock.
// A free lock is taken and given back with one atomic operation each and no
// call into the C library (the audio block takes one per block); only a
// thread that has to wait sleeps in the kernel.
class CMutex : public CSyncObject
{
public:
    constexpr CMutex() = default;

    bool Lock(int timeoutMs = kWaitForever) override { return LockHere(timeoutMs); }
    bool Unlock() override { return UnlockHere(); }
    // The same without the virtual call, inline where the caller knows it
    // holds a CMutex (the audio block takes and gives back one per block).
    bool LockHere(int timeoutMs = kWaitForever)
    {
        const uintptr_t self = CurrentThreadTag();
        if (m_owner.load(std::memory_order_relaxed) == self)
        {
            ++m_depth;
            return true;
        }
        int expected = 0;
        if (!m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed) &&
            !LockContended(timeoutMs))
            return false;
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
        return true;
    }
    bool UnlockHere()
    {
        if (!IsLockedByCurrentThread())
            return false;
        if (--m_depth == 0)
        {
            m_owner.store(0, std::memory_order_relaxed);
            if (m_state.exchange(0, std::memory_order_release) == 2)
                WakeWaiter();
        }
        return true;
    }

    // For contracts such as "the caller holds the audio lock". Only the
    // owner itself can see its own id here, so a relaxed load is enough:
    // another thread's id never equals ours.
    bool IsLockedByCurrentThread() const
    {
        return m_owner.load(std::memory_order_relaxed) == CurrentThreadTag();
    }

private:
    // Names the calling thread: the address of its thread control block,
    // distinct among live threads and never 0, read with one instruction
    // (a thread id costs a library call).
    static uintptr_t CurrentThreadTag() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }
    // Waits until the lock is taken (true) or the timeout passed (false).
    bool LockContended(int timeoutMs);
    void WakeWaiter();

    // 0 free, 1 held, 2 held with (possibly) sleeping waiters.
    std::atomic<int> m_state{0};
    // The owner's CurrentThreadTag; 0 while free.
    std::atomic<uintptr_t> m_owner{0};
    int m_depth = 0;                // touched only by the owner
};

// A Windows-style event. Auto-reset: one waiter is released per Set and the
// event clears itself as it releases it. Manual-reset: stays set, releasing
// every waiter, until Reset.
class CEvent : public CSyncObject
{
public:
    explicit CEvent(bool initiallySet = false, bool manualReset = false);

    void Set();
    void Reset();
    bool Wait(int timeoutMs = kWaitForever);    // true when signalled in time
    bool IsSet() const;                         // snapshot; consumes nothing

    bool Lock(int timeoutMs = kWaitForever) override { return Wait(timeoutMs); }
    bool Unlock() override { return true; }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set;
    const bool m_manualReset;
};

// Scoped lock over a CSyncObject; the destructor releases what is held.
// A null object locks nothing (Lock answers false).
class CSingleLock
{
public:
    explicit CSingleLock(CSyncObject* pObject, bool initialLock = false);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    bool Lock(int timeoutMs = kWaitForever);    // true at once when already held
    bool Unlock();                              // false when nothing is held
    bool IsLocked() const { return m_locked; }

private:
    CSyncObject* m_pObject;
    bool m_locked = false;
};
