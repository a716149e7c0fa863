// Tests of the window-style timers on the main loop: one-shot and periodic
// firing, killing (also from the callback and from another thread),
// replacement by (owner, id) and fresh ids for ownerless timers.
#include "platform/thread/Timers.h"

#include "platform/thread/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

namespace
{
// Timers set with Owner() are keyed by the fixture's address, which lets TearDown remove them in
// one call, even after an ASSERT has left the test early.
class TimersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMainThread());
    }
    void TearDown() override
    {
        // Both kills must come before the loop is served: the callbacks capture locals of the test
        // body, which are gone by now, and a timer already due would write into them.
        KillTimers(this);
        KillTimers(nullptr);
        RunMainLoopFor(0);
    }
    const void* Owner() const { return this; }
};
}

TEST_F(TimersTest, OneShotFiresOnceWithItsIdOnTheMainThread)
{
    int fired = 0;
    TimerId seenId = 0;
    bool onMain = false;
    const TimerId id = SetOneShotTimer(Owner(), 7, 20, [&](TimerId timerId) {
        ++fired;
        seenId = timerId;
        onMain = IsMainThread();
    });
    EXPECT_EQ(7u, id);
    // Long enough for a repeating 20 ms timer to fire several times, so a count of 1 shows that it
    // really was a one-shot.
    RunMainLoopFor(150);
    EXPECT_EQ(1, fired);
    EXPECT_EQ(7u, seenId);
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(KillTimer(Owner(), 7)) << "a fired one-shot is gone";
}

TEST_F(TimersTest, OneShotDoesNotFireBeforeItsDelay)
{
    bool fired = false;
    SetOneShotTimer(Owner(), 1, 300, [&](TimerId) { fired = true; });
    // Stops well short of the 300 ms delay; the wait after it shows that the timer was pending and
    // not lost.
    RunMainLoopFor(100);
    EXPECT_FALSE(fired);
    EXPECT_TRUE(RunMainLoopUntil([&] { return fired; }, 5000));
}

TEST_F(TimersTest, PeriodicFiresRepeatedlyUntilKilled)
{
    int fired = 0;
    SetTimer(Owner(), 3, 20, [&](TimerId) { ++fired; });
    ASSERT_TRUE(RunMainLoopUntil([&] { return fired >= 5; }, 5000));
    EXPECT_TRUE(KillTimer(Owner(), 3));
    // Callbacks run only while this thread serves the loop, so nothing can tick between the kill
    // and this read, and a plain int is enough.
    const int atKill = fired;
    RunMainLoopFor(100);
    EXPECT_EQ(atKill, fired);
    EXPECT_FALSE(KillTimer(Owner(), 3));
}

TEST_F(TimersTest, PeriodicRateFollowsItsPeriod)
{
    int fired = 0;
    SetTimer(Owner(), 1, 50, [&](TimerId) { ++fired; });
    RunMainLoopFor(1000);
    KillTimer(Owner(), 1);
    // 20 at the exact rate; the loop only ever delays ticks, never adds any.
    EXPECT_GE(fired, 12);
    EXPECT_LE(fired, 20);
}

TEST_F(TimersTest, ACallbackMayKillItsOwnTimer)
{
    int fired = 0;
    SetTimer(Owner(), 4, 10, [&](TimerId id) {
        if (++fired == 3)
        {
            // The timer is removed while its own callback is still running. The 200 ms of serving
            // leave room for many more 10 ms ticks, so a count of 3 means the kill held.
            EXPECT_TRUE(KillTimer(Owner(), id));
        }
    });
    RunMainLoopFor(200);
    EXPECT_EQ(3, fired);
}

TEST_F(TimersTest, AOneShotCallbackMaySetItsTimerAgain)
{
    int fired = 0;
    // A named std::function lets the lambda refer to itself. Runs 1 and 2 set the timer again and
    // run 3 does not, so the count ends at 3.
    std::function<void(TimerId)> again = [&](TimerId id) {
        if (++fired < 3)
        {
            EXPECT_EQ(id, SetOneShotTimer(Owner(), id, 5, again));
        }
    };
    SetOneShotTimer(Owner(), 9, 5, again);
    EXPECT_TRUE(RunMainLoopUntil([&] { return fired == 3; }, 5000));
    // Ten times the delay, enough for an unwanted fourth shot to show.
    RunMainLoopFor(50);
    EXPECT_EQ(3, fired);
}

TEST_F(TimersTest, SettingAnExistingTimerReplacesIt)
{
    int first = 0;
    int second = 0;
    SetTimer(Owner(), 2, 10, [&](TimerId) { ++first; });
    // Same owner and id as the line above, and the loop has not run in between, so the first
    // callback never gets a turn.
    SetTimer(Owner(), 2, 10, [&](TimerId) { ++second; });
    ASSERT_TRUE(RunMainLoopUntil([&] { return second >= 3; }, 5000));
    EXPECT_EQ(0, first);
    EXPECT_TRUE(KillTimer(Owner(), 2));
    EXPECT_FALSE(KillTimer(Owner(), 2)) << "replacement left a second timer behind";
}

TEST_F(TimersTest, OwnerlessTimersGetFreshIdsAndKeepARunningId)
{
    auto noop = [](TimerId) {};
    std::set<TimerId> ids;
    for (int i = 0; i < 5; ++i)
        ids.insert(SetTimer(nullptr, 0, 1000, noop));
    // A set drops duplicates, so five entries mean five different ids.
    EXPECT_EQ(5u, ids.size());
    EXPECT_EQ(0u, ids.count(0));

    // Naming a running ownerless timer replaces it; naming none gets a fresh id.
    const TimerId kept = *ids.begin();
    EXPECT_EQ(kept, SetTimer(nullptr, kept, 1000, noop));
    // Beyond the largest id handed out, so it names no running timer.
    const TimerId unknown = *ids.rbegin() + 1000;
    const TimerId given = SetTimer(nullptr, unknown, 1000, noop);
    EXPECT_NE(0u, given);
    EXPECT_EQ(0u, ids.count(given));
    // Five from the loop and one for the unknown id; replacing the kept one added none.
    EXPECT_EQ(6, KillTimers(nullptr));
}

TEST_F(TimersTest, KillTimersStopsEveryTimerOfOneOwnerOnly)
{
    int otherOwnerFired = 0;
    int mineFired = 0;
    // Only its address matters, as a second owner. Id 1 is used under both owners to show that ids
    // are separate for each.
    const int otherOwner = 0;
    SetTimer(Owner(), 1, 10, [&](TimerId) { ++mineFired; });
    SetTimer(Owner(), 2, 10, [&](TimerId) { ++mineFired; });
    SetOneShotTimer(Owner(), 3, 10, [&](TimerId) { ++mineFired; });
    SetTimer(&otherOwner, 1, 10, [&](TimerId) { ++otherOwnerFired; });
    EXPECT_EQ(3, KillTimers(Owner()));
    // Three ticks of the other timer, which has the same 10 ms period, give the killed ones ample
    // time to fire if they were still there.
    ASSERT_TRUE(RunMainLoopUntil([&] { return otherOwnerFired >= 3; }, 5000));
    EXPECT_EQ(0, mineFired);
    // TearDown does not cover this owner, so the timer has to be killed before the locals it
    // captures go.
    EXPECT_TRUE(KillTimer(&otherOwner, 1));
}

TEST_F(TimersTest, SetFromAWorkerFiresOnTheMainThreadAndAKillFromAWorkerHolds)
{
    std::atomic<int> fired{0};
    std::atomic<bool> allOnMain{true};
    std::thread([&] {
        SetTimer(Owner(), 5, 10, [&](TimerId) {
            allOnMain = allOnMain && IsMainThread();
            ++fired;
        });
    }).join();
    ASSERT_TRUE(RunMainLoopUntil([&] { return fired.load() >= 3; }, 5000));
    bool killed = false;
    // The join makes the plain bool safe to read. The loop is not being served meanwhile, so no
    // tick slips in before atKill is read.
    std::thread([&] { killed = KillTimer(Owner(), 5); }).join();
    EXPECT_TRUE(killed);
    const int atKill = fired.load();
    RunMainLoopFor(60);
    EXPECT_EQ(atKill, fired.load());
    EXPECT_TRUE(allOnMain.load());
}

TEST_F(TimersTest, AnEmptyCallbackIsRefusedAndAThrowingOneKeepsTicking)
{
    // Id 0 reports the refusal, and the failing kill after it confirms that nothing was
    // registered.
    EXPECT_EQ(0u, SetTimer(Owner(), 1, 10, TimerCallback()));
    EXPECT_FALSE(KillTimer(Owner(), 1));

    // Static because the reporter lambda captures nothing; the assignment below clears what an
    // earlier run in the same process left.
    static int reports = 0;
    reports = 0;
    SetUncaughtExceptionReporter([](const char*) { ++reports; });
    SetTimer(Owner(), 1, 10, [](TimerId) { throw std::runtime_error("tick failed"); });
    // A second report can only come from a tick after the first throw, so the timer survived it.
    EXPECT_TRUE(RunMainLoopUntil([] { return reports >= 2; }, 5000));
    // The throwing timer is still set here; TearDown kills it before the loop is served again.
    SetUncaughtExceptionReporter(nullptr);
}
