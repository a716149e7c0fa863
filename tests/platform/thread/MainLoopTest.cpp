// Tests of the main thread's loop: posting work from other threads, order,
// quitting and exceptions that escape posted work. Timers are tested in
// TimersTest.cpp.
#include "platform/thread/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
class MainLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMainThread());
    }
    void TearDown() override
    {
        RunMainLoopFor(0);          // leave nothing queued for the next test
    }
};

std::string s_reported;
void RecordReport(const char* what)
{
    s_reported = what;
}
}

TEST_F(MainLoopTest, TheInitialisingThreadIsTheMainThreadAndNoOtherIs)
{
    EXPECT_TRUE(IsMainThread());
    EXPECT_TRUE(HasMainThread());
    EXPECT_EQ(std::this_thread::get_id(), GetMainThreadId());
    EXPECT_TRUE(InitMainThread());  // again on the same thread: harmless
    auto other = std::async(std::launch::async, [] {
        return std::make_pair(IsMainThread(), InitMainThread());
    }).get();
    EXPECT_FALSE(other.first);
    EXPECT_FALSE(other.second);
    EXPECT_EQ(std::this_thread::get_id(), GetMainThreadId());
}

TEST_F(MainLoopTest, WorkPostedFromAWorkerRunsOnTheMainThread)
{
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    bool wasMain = false;
    std::thread worker([&] {
        PostToMainThread([&] {
            ranOn = std::this_thread::get_id();
            wasMain = IsMainThread();
            ran = true;
        });
    });
    worker.join();
    ASSERT_TRUE(RunMainLoopUntil([&] { return ran.load(); }, 5000));
    EXPECT_TRUE(wasMain);
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
}

TEST_F(MainLoopTest, WorkPostedWhileTheLoopRunsSeesWhatItsThreadWroteBeforePosting)
{
    // Plain data, written by the worker and read by the posted work: only
    // the posting orders them (an editor's trial posts its answer this way
    // while the main loop serves the window). Under ThreadSanitizer a
    // hand-over it cannot see ends the program with a race report.
    struct Handed
    {
        int number = 0;
        std::string text;
    };
    constexpr int kPosts = 500;
    std::atomic<int> ran{0};
    std::vector<Handed> seen(kPosts);
    std::thread worker([&] {
        for (int i = 0; i < kPosts; ++i)
        {
            auto pHanded = std::make_shared<Handed>();
            pHanded->number = i + 1;
            pHanded->text = "round " + std::to_string(i + 1);
            PostToMainThread([&seen, &ran, pHanded, i] {
                seen[size_t(i)] = *pHanded;
                ran++;
            });
            if (i % 50 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const bool allRan = RunMainLoopUntil([&] { return ran.load() == kPosts; }, 10000);
    worker.join();
    ASSERT_TRUE(allRan);
    for (int i = 0; i < kPosts; ++i)
    {
        EXPECT_EQ(i + 1, seen[size_t(i)].number);
        EXPECT_EQ("round " + std::to_string(i + 1), seen[size_t(i)].text);
    }
}

TEST_F(MainLoopTest, WorkPostedOnTheMainThreadIsQueuedNotRunInline)
{
    bool ran = false;
    PostToMainThread([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(RunMainLoopUntil([&] { return ran; }, 5000));
}

TEST_F(MainLoopTest, WorkFromOneThreadRunsInPostingOrder)
{
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            PostToMainThread([&order, i] { order.push_back(i); });
    });
    worker.join();
    ASSERT_TRUE(RunMainLoopUntil([&] { return order.size() == 200; }, 5000));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(i, order[i]);
}

TEST_F(MainLoopTest, QuitFromAWorkerEndsRunMainLoop)
{
    std::thread worker;
    PostToMainThread([&] {
        // Asked while the loop runs, from elsewhere: the loop must wake.
        worker = std::thread([] { QuitMainLoop(); });
    });
    RunMainLoop();
    worker.join();
    SUCCEED();
}

TEST_F(MainLoopTest, QuitEndsOnlyTheInnermostLoop)
{
    std::vector<std::string> trace;
    PostToMainThread([&] {
        trace.push_back("outer running");
        PostToMainThread([&] { trace.push_back("inner running"); QuitMainLoop(); });
        RunMainLoop();
        trace.push_back("inner ended");
        QuitMainLoop();
    });
    RunMainLoop();
    trace.push_back("outer ended");
    EXPECT_EQ((std::vector<std::string>{ "outer running", "inner running", "inner ended", "outer ended" }),
              trace);
}

TEST_F(MainLoopTest, RunMainLoopUntilSeesStateThatAnotherThreadChanges)
{
    std::atomic<bool> flag{false};
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        flag = true;                // no post: only the loop's own polling sees it
    });
    EXPECT_TRUE(RunMainLoopUntil([&] { return flag.load(); }, 5000));
    worker.join();
    EXPECT_FALSE(RunMainLoopUntil([] { return false; }, 20));
}

TEST_F(MainLoopTest, OffTheMainThreadTheLoopReturnsAtOnce)
{
    const bool result = std::async(std::launch::async, [] {
        RunMainLoop();              // would never return if it ran here
        RunMainLoopFor(60000);
        return RunMainLoopUntil([] { return false; }, -1);
    }).get();
    EXPECT_FALSE(result);
}

TEST_F(MainLoopTest, AnExceptionFromPostedWorkIsReportedAndTheLoopGoesOn)
{
    s_reported.clear();
    SetUncaughtExceptionReporter(RecordReport);
    bool after = false;
    PostToMainThread([] { throw std::runtime_error("posted work failed"); });
    PostToMainThread([] { throw 42; });
    PostToMainThread([&] { after = true; });
    EXPECT_TRUE(RunMainLoopUntil([&] { return after; }, 5000));
    SetUncaughtExceptionReporter(nullptr);
    EXPECT_EQ("unknown exception", s_reported);

    s_reported.clear();
    SetUncaughtExceptionReporter(RecordReport);
    PostToMainThread([] { throw std::runtime_error("posted work failed"); });
    EXPECT_TRUE(RunMainLoopUntil([] { return !s_reported.empty(); }, 5000));
    SetUncaughtExceptionReporter(nullptr);
    EXPECT_EQ("posted work failed", s_reported);
}
