// The recursive mutex, the event and the scoped lock of Sync.h. Waits with a
// timeout run on the monotonic clock, so a change of wall-clock time does not
// shorten or stretch them.
#include "platform/thread/Sync.h"

#include <chrono>

namespace
{
std::chrono::steady_clock::time_point DeadlineAfter(int timeoutMs)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}
}

// ---- CMutex ----

bool CMutex::Lock(int timeoutMs)
{
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == self)
    {
        ++m_depth;
        return true;
    }
    if (timeoutMs < 0)
        m_mutex.lock();
    else if (!m_mutex.try_lock_until(DeadlineAfter(timeoutMs)))
        return false;
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
    return true;
}

bool CMutex::Unlock()
{
    if (!IsLockedByCurrentThread())
        return false;
    if (--m_depth == 0)
    {
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        m_mutex.unlock();
    }
    return true;
}

bool CMutex::IsLockedByCurrentThread() const
{
    // Only the owner itself can see its own id here, so a relaxed load is
    // enough: another thread's id never equals ours.
    return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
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
