// The recursive mutex, the event and the scoped lock of Sync.h. Waits with a
// timeout run on the monotonic clock, so a change of wall-clock time does not
// shorten or stretch them.
#include "platform/thread/Sync.h"

#include <algorithm>
#include <chrono>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <ctime>
#include <unistd.h>

// The futex calls take the atomic's address as a plain int.
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

namespace
{
std::chrono::steady_clock::time_point DeadlineAfter(int timeoutMs)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}
}

// ---- CMutex ----

bool CMutex::LockContended(int timeoutMs)
{
    const auto deadline = DeadlineAfter(std::max(timeoutMs, 0));
    // Marked 2 while anyone may sleep, so the holder's unlock wakes one;
    // whoever takes the lock from here leaves it marked (one spare wake at
    // worst, never a missed one).
    while (m_state.exchange(2, std::memory_order_acquire) != 0)
    {
        const timespec* pTimeout = nullptr;
        timespec left {};
        if (timeoutMs >= 0)
        {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return false;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
            left.tv_sec = time_t(ns / 1000000000);
            left.tv_nsec = long(ns % 1000000000);
            pTimeout = &left;
        }
        // Sleeps only while the word still says 2; a timeout or a signal
        // comes back here to look again.
        syscall(SYS_futex, reinterpret_cast<int*>(&m_state), FUTEX_WAIT_PRIVATE, 2, pTimeout, nullptr, 0);
    }
    return true;
}

void CMutex::WakeWaiter()
{
    syscall(SYS_futex, reinterpret_cast<int*>(&m_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// ---- CEvent ----

CEvent::CEvent(bool initiallySet, bool manualReset)
    : m_set(initiallySet), m_manualReset(manualReset)
{
}

void CEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    if (m_manualReset)
        m_changed.notify_all();
    else
        m_changed.notify_one();
}

void CEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool CEvent::Wait(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto isSet = [this] { return m_set; };
    if (timeoutMs < 0)
        m_changed.wait(lock, isSet);
    else if (!m_changed.wait_until(lock, DeadlineAfter(timeoutMs), isSet))
        return false;
    if (!m_manualReset)
        m_set = false;
    return true;
}

bool CEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}

// ---- CSingleLock ----

CSingleLock::CSingleLock(CSyncObject* pObject, bool initialLock)
    : m_pObject(pObject)
{
    if (initialLock)
        Lock();
}

CSingleLock::~CSingleLock()
{
    Unlock();
}

bool CSingleLock::Lock(int timeoutMs)
{
    if (m_locked)
        return true;
    if (m_pObject == nullptr)
        return false;
    m_locked = m_pObject->Lock(timeoutMs);
    return m_locked;
}

bool CSingleLock::Unlock()
{
    if (!m_locked)
        return false;
    m_locked = false;
    return m_pObject->Unlock();
}
