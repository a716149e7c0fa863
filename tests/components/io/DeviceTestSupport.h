// For the device component tests: the main thread's drain of the sync event
// queue, run until what a worker thread posts has arrived.
#pragma once
#include "core/SyncEvent.h"

#include <chrono>
#include <functional>
#include <thread>

// Drains every 2 ms until done() or the time is up; answers done().
inline bool DrainUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        SyncEventQueue::Instance().Drain();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Drains for a while (nothing more is expected to come).
inline void DrainFor(int ms)
{
    DrainUntil([] { return false; }, ms);
}
