// CPeriodicTimer: a thread of our own that calls back at a fixed period, the
// stand-in for the multimedia timer that delivers timed events without audio.
// Window timers on the main loop are in Timers.h.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class CPeriodicTimer
{
public:
    using Callback = std::function<void()>;

    CPeriodicTimer() = default;
    ~CPeriodicTimer();              // stops; never destroy it from its own callback
    CPeriodicTimer(const CPeriodicTimer&) = delete;
    CPeriodicTimer& operator=(const CPeriodicTimer&) = delete;

    // Starts the thread: the callback runs on it every periodMs, on an
    // absolute monotonic schedule so ticks do not drift. A tick that comes
    // late by more than a period is not made up in a burst: the missed ticks
    // are skipped and counted. False while running or for a period below 1.
    // Start, Stop and destruction come from one controlling thread (Stop
    // also from the callback).
    bool Start(int periodMs, Callback callback);

    // Stops ticking and joins the thread; a sleeping timer wakes at once. A
    // tick in progress finishes first. Called from the callback itself it
    // only asks the thread to end (the thread cannot join itself); the next
    // Start, Stop from another thread or the destructor joins it.
    void Stop();

    bool IsRunning() const;
    std::uint64_t GetSkippedTicks() const;      // since the last Start

private:
    void Run(std::chrono::milliseconds period);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
    Callback m_callback;            // set before the thread starts, read only by it
    bool m_running = false;
    bool m_stopRequested = false;
    std::uint64_t m_skippedTicks = 0;
};
