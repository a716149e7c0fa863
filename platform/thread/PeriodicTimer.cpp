// The periodic timer thread. It sleeps on a condition variable until an
// absolute deadline on the monotonic clock (not a relative sleep, which would
// drift by each tick's own run time) so that Stop can wake it at once.
#include "platform/thread/PeriodicTimer.h"

#include "platform/thread/MainLoop.h"

#include <pthread.h>

namespace
{
// The timer whose thread this is, so that Stop can tell a call from its own
// callback without reading m_thread (which the controlling thread may be
// joining at that moment).
thread_local const CPeriodicTimer* t_pCurrentTimer = nullptr;
}

CPeriodicTimer::~CPeriodicTimer()
{
    Stop();
}

bool CPeriodicTimer::Start(int periodMs, Callback callback)
{
    if (periodMs < 1 || !callback)
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_running)
        return false;
    // A thread that its own callback told to stop has left its loop (it
    // cleared m_running under this lock) and needs the lock no more.
    if (m_thread.joinable())
        m_thread.join();
    m_callback = std::move(callback);
    m_running = true;
    m_stopRequested = false;
    m_skippedTicks = 0;
    m_thread = std::thread(&CPeriodicTimer::Run, this, std::chrono::milliseconds(periodMs));
    return true;
}

void CPeriodicTimer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    if (t_pCurrentTimer != this && m_thread.joinable())
        m_thread.join();
}

bool CPeriodicTimer::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_running && !m_stopRequested;
}

std::uint64_t CPeriodicTimer::GetSkippedTicks() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_skippedTicks;
}

void CPeriodicTimer::Run(std::chrono::milliseconds period)
{
    t_pCurrentTimer = this;
    pthread_setname_np(pthread_self(), "periodic-timer");
    using Clock = std::chrono::steady_clock;
    Clock::time_point next = Clock::now() + period;
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_wake.wait_until(lock, next, [this] { return m_stopRequested; }))
    {
        lock.unlock();
        RunReportingExceptions(m_callback);
        lock.lock();
        next += period;
        const Clock::time_point now = Clock::now();
        if (next <= now)
        {
            // Late by a period or more: resume on the schedule's next point
            // after now instead of replaying every missed tick at once.
            const auto missed = (now - next) / period + 1;
            next += missed * period;
            m_skippedTicks += static_cast<std::uint64_t>(missed);
        }
    }
    m_running = false;
}
