// Tests of the recursive mutex, the event and the scoped lock: ownership
// across threads, reset modes and timeouts. The loop and timers are tested
// in their own files.
#include "platform/thread/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Runs f on another thread and answers its result.
template <typename F>
auto OnOtherThread(F f)
{
    // The get() blocks until f has finished, so a lambda may capture the caller's locals by
    // reference. The explicit launch::async matters: the default policy could run f inside get()
    // on the calling thread, where a mutex the caller holds would be re-entered instead of
    // contended.
    return std::async(std::launch::async, f).get();
}

// The cast drops the fraction, so 39.9 ms reads as 39. Lower bounds on a wait therefore sit one
// below its timeout.
long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}
}

TEST(MutexTest, OwnerReentersAndOthersWaitUntilTheLastUnlock)
{
    CMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock(0));
    ASSERT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.IsLockedByCurrentThread());

    // Each pass probes from outside before giving back one level: with 3, 2 and 1 levels held the
    // other thread's 5 ms wait fails, and only the third Unlock frees the mutex.
    for (int held = 3; held > 0; --held)
    {
        EXPECT_FALSE(OnOtherThread([&] { return mutex.Lock(5); })) << "held " << held << " times";
        ASSERT_TRUE(mutex.Unlock());
    }
    EXPECT_FALSE(mutex.IsLockedByCurrentThread());
    // Lock and Unlock share one lambda because only the owning thread can release the mutex.
    EXPECT_TRUE(OnOtherThread([&] { return mutex.Lock(0) && mutex.Unlock(); }));
}

TEST(MutexTest, UnlockByAThreadThatDoesNotOwnItIsRefused)
{
    CMutex mutex;
    // Nobody owns the mutex yet, which is refused just like the wrong thread further down.
    EXPECT_FALSE(mutex.Unlock());
    ASSERT_TRUE(mutex.Lock());
    // The refused call must also leave the owner's level untouched, which the next two checks
    // establish.
    EXPECT_FALSE(OnOtherThread([&] { return mutex.Unlock(); }));
    EXPECT_TRUE(mutex.IsLockedByCurrentThread());
    EXPECT_TRUE(mutex.Unlock());
}

TEST(MutexTest, SerialisesIncrementsFromManyThreads)
{
    CMutex mutex;
    int counter = 0;                // plain int: only the lock protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
            {
                CSingleLock outer(&mutex, true);
                // Destroyed before outer, so it gives back one level while the mutex stays held
                // until outer goes too. Four threads of 10000 rounds make 40000; a lost update
                // would leave less.
                CSingleLock inner(&mutex, true);   // re-entry inside the same thread
                ++counter;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(40000, counter);
}

TEST(MutexTest, LockWithTimeoutGivesUpAfterAboutTheTimeout)
{
    CMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    const long long waited = OnOtherThread([&] {
        // The clock starts inside the lambda, so the time to launch the thread does not count as
        // waiting.
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(mutex.Lock(40));
        return MsSince(start);
    });
    EXPECT_GE(waited, 39);
    EXPECT_LT(waited, 2000);
    mutex.Unlock();
}

// Waiters that sleep: one whose timeout passed leaves the lock as it was,
// one with time left (or none) is woken by the last unlock and takes it.
TEST(MutexTest, SleepingWaitersWakeOnTheUnlockAndTimedOutOnesLeaveNoTrace)
{
    CMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    // This waiter gives up while the mutex is held. Anything it left behind, such as a claim to be
    // next, would make the Lock(0) after the unlock fail.
    EXPECT_FALSE(OnOtherThread([&] { return mutex.Lock(10); }));
    ASSERT_TRUE(mutex.Unlock());
    EXPECT_TRUE(OnOtherThread([&] { return mutex.Lock(0) && mutex.Unlock(); })) << "free after a timed-out wait";

    for (const int timeoutMs : { 5000, kWaitForever })
    {
        ASSERT_TRUE(mutex.Lock());
        std::atomic<bool> waiting { false };
        auto waiter = std::async(std::launch::async, [&] {
            // Says only that the thread is about to call Lock; the 30 ms sleep below gives it time
            // to block there. Should it come later still, it finds the mutex free and the test
            // passes all the same.
            waiting = true;
            const Clock::time_point start = Clock::now();
            const bool taken = mutex.Lock(timeoutMs);
            // Sampled before the Unlock, after which the answer would be false.
            const bool owns = mutex.IsLockedByCurrentThread();
            if (taken)
                mutex.Unlock();
            return std::make_pair(taken && owns, MsSince(start));
        });
        while (!waiting)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_TRUE(mutex.Unlock());
        const auto [taken, waited] = waiter.get();
        EXPECT_TRUE(taken) << "timeout " << timeoutMs;
        // Below the 5000 ms timeout, so a waiter that got the mutex only when its deadline came,
        // not at the unlock, fails here.
        EXPECT_LT(waited, 4000) << "timeout " << timeoutMs;
        EXPECT_TRUE(mutex.Lock(0)) << "timeout " << timeoutMs;
        mutex.Unlock();
    }
}

TEST(EventTest, AutoResetReleasesOneWaitPerSet)
{
    // The first argument is the initial state, the second chooses manual reset.
    CEvent event(false, false);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    event.Set();                    // an event does not count
    // Two Sets leave one signal: this wait consumes it and the next finds nothing.
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
    EXPECT_FALSE(event.IsSet());
}

TEST(EventTest, ManualResetStaysSetUntilReset)
{
    CEvent event(true, true);
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(OnOtherThread([&] { return event.Wait(0); }));
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, ManualResetReleasesEveryWaiterAutoResetExactlyOne)
{
    struct Case { bool manual; int released; };
    for (const Case c : { Case{ true, 3 }, Case{ false, 1 } })
    {
        CEvent event(false, c.manual);
        std::atomic<int> released{0};
        std::atomic<int> waiting{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
        {
            waiters.emplace_back([&] {
                ++waiting;
                // The limit lets the two waiters that an auto-reset event leaves behind time out,
                // so the joins below return.
                if (event.Wait(300))
                    ++released;
            });
        }
        while (waiting.load() < 3)
            std::this_thread::yield();
        // The counter rises just before each Wait, so this pause lets the threads actually block
        // before the single Set.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        event.Set();
        for (std::thread& t : waiters)
            t.join();
        EXPECT_EQ(c.released, released.load()) << (c.manual ? "manual" : "auto");
    }
}

TEST(EventTest, WaitTimesOutUnsetAndWakesOnSetFromAnotherThread)
{
    CEvent event;
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(event.Wait(30));
    EXPECT_GE(MsSince(start), 29);

    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        event.Set();
    });
    // The setter is already running, yet its Set cannot be missed: an event set before the wait
    // begins stays set until a wait takes it.
    start = Clock::now();
    EXPECT_TRUE(event.Wait(kWaitForever));
    EXPECT_LT(MsSince(start), 5000);
    setter.join();
}

TEST(SingleLockTest, ReleasesOnScopeExitAndOnlyWhatItHolds)
{
    CMutex mutex;
    {
        CSingleLock lock(&mutex, true);
        EXPECT_TRUE(lock.IsLocked());
        // Were a second level taken, the one release at the end of the scope would leave the mutex
        // owned and the check after it would fail.
        EXPECT_TRUE(lock.Lock());                   // already held: no second level
        EXPECT_TRUE(mutex.IsLockedByCurrentThread());
    }
    EXPECT_FALSE(mutex.IsLockedByCurrentThread());

    // Without the second argument the lock starts out not holding the mutex, so its Unlock has
    // nothing to release and answers false.
    CSingleLock lock(&mutex);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_FALSE(lock.Unlock());

    CSingleLock none(nullptr, true);
    EXPECT_FALSE(none.IsLocked());
    EXPECT_FALSE(none.Lock(0));
}

TEST(SingleLockTest, OverAnEventWaitsForIt)
{
    CEvent event;
    // Constructing the lock does not wait; each Lock call below is a Wait on the event.
    CSingleLock lock(&event);
    EXPECT_FALSE(lock.Lock(0));
    event.Set();
    EXPECT_TRUE(lock.Lock(0));
    EXPECT_FALSE(event.IsSet());    // auto-reset: taking it consumed it
}
