// Tests of the periodic timer thread: its rate over a second, skipping late
// ticks instead of bursting, and stopping (at once, and from its callback).
#include "platform/thread/PeriodicTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

long long MsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}
}

TEST(PeriodicTimerTest, TenMillisecondTimerTicksAboutAHundredTimesASecond)
{
    std::atomic<int> ticks{0};
    std::atomic<bool> offThread{true};
    const std::thread::id self = std::this_thread::get_id();
    CPeriodicTimer timer;
    ASSERT_TRUE(timer.Start(10, [&] {
        ++ticks;
        offThread = offThread && std::this_thread::get_id() != self;
    }));
    EXPECT_TRUE(timer.IsRunning());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    timer.Stop();
    // Wide enough for a loaded two-core machine, narrow enough to catch a
    // drifting schedule (a relative sleep) or a burst of replayed ticks.
    EXPECT_GE(ticks.load(), 80);
    EXPECT_LE(ticks.load(), 120);
    EXPECT_TRUE(offThread.load());
    EXPECT_FALSE(timer.IsRunning());
}

TEST(PeriodicTimerTest, ALateTickSkipsAheadInsteadOfBursting)
{
    std::mutex lock;
    std::vector<Clock::time_point> times;
    CPeriodicTimer timer;
    ASSERT_TRUE(timer.Start(10, [&] {
        std::lock_guard<std::mutex> guard(lock);
        times.push_back(Clock::now());
        if (times.size() == 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(65));
    }));
    // Waits for the ticks rather than for a fixed time: a loaded machine may
    // run the timer thread late, which must not fail the test.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (times.size() >= 8u)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    timer.Stop();

    std::lock_guard<std::mutex> guard(lock);
    ASSERT_GE(times.size(), 8u);
    EXPECT_GE(timer.GetSkippedTicks(), 5u);
    // After the slow tick the next ones keep their spacing: a replay of the
    // six missed ticks would come back to back.
    int closeTogether = 0;
    for (size_t i = 4; i < times.size(); ++i)
    {
        if (MsBetween(times[i - 1], times[i]) < 3)
            ++closeTogether;
    }
    EXPECT_LE(closeTogether, 1);
}

TEST(PeriodicTimerTest, StopWakesASleepingTimerAtOnce)
{
    std::atomic<int> ticks{0};
    CPeriodicTimer timer;
    ASSERT_TRUE(timer.Start(10000, [&] { ++ticks; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Clock::time_point start = Clock::now();
    timer.Stop();
    EXPECT_LT(MsBetween(start, Clock::now()), 1000);
    EXPECT_EQ(0, ticks.load());
}

TEST(PeriodicTimerTest, StartRefusesWhileRunningAndBadArguments)
{
    CPeriodicTimer timer;
    EXPECT_FALSE(timer.Start(0, [] {}));
    EXPECT_FALSE(timer.Start(-10, [] {}));
    EXPECT_FALSE(timer.Start(10, CPeriodicTimer::Callback()));
    ASSERT_TRUE(timer.Start(10, [] {}));
    EXPECT_FALSE(timer.Start(10, [] {}));
    timer.Stop();
    timer.Stop();                   // twice is harmless
    EXPECT_TRUE(timer.Start(10, [] {})) << "a stopped timer starts again";
}

TEST(PeriodicTimerTest, TheCallbackMayStopItsOwnTimer)
{
    std::atomic<int> ticks{0};
    CPeriodicTimer timer;
    ASSERT_TRUE(timer.Start(5, [&] {
        if (++ticks == 3)
            timer.Stop();
    }));
    const Clock::time_point start = Clock::now();
    while (timer.IsRunning() && MsBetween(start, Clock::now()) < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(3, ticks.load());
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_TRUE(timer.Start(5, [] {})) << "restart joins the thread that stopped itself";
}
