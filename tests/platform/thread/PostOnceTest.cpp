// Tests of CPostOnce: asks joining one waiting post, asks during the run
// posting again, nothing running once the owner cancelled or went, from the
// main thread and from others.
#include "platform/thread/PostOnce.h"

#include "platform/thread/MainLoop.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

namespace
{
// Serves the loop until a pass of it ran none of the work: work that posts
// again from its run gets that run too.
void ServeUntilQuiet(const int& runs)
{
    for (int pass = 0; pass < 100; pass++)
    {
        const int before = runs;
        bool reached = false;
        PostToMainThread([&reached] { reached = true; });
        ASSERT_TRUE(RunMainLoopUntil([&reached] { return reached; }, 5000));
        if (runs == before)
            return;
    }
    FAIL() << "the work kept posting itself";
}

// Steps, each a letter, done on the main thread in order:
//   p  the owner asks once              w  a worker asks 1000 times
//   r  the loop is served until quiet   c  the owner cancels
//   d  the owner is destroyed
// and, for the work's next run only:
//   a  it asks again                    t  a worker asks while it runs
//   k  it destroys its owner
struct PostOnceCase
{
    std::string name;
    std::string steps;
    int runs;           // how often the work ran in the end
};
void PrintTo(const PostOnceCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.steps << ")";
}

class PostOnceTest : public ::testing::TestWithParam<PostOnceCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMainThread());
        m_poster = std::make_unique<CPostOnce>([this] { Work(); });
    }
    void TearDown() override
    {
        RunMainLoopFor(0);
    }

    void Do(char step)
    {
        switch (step)
        {
        case 'p': m_poster->Post(); break;
        case 'w': std::thread([this] { for (int i = 0; i < 1000; i++) m_poster->Post(); }).join(); break;
        case 'r': ServeUntilQuiet(m_runs); break;
        case 'c': m_poster->Cancel(); break;
        case 'd': m_poster.reset(); break;
        case 'a': m_askAgain = true; break;
        case 't': m_workerAsks = true; break;
        case 'k': m_destroy = true; break;
        default: FAIL() << "no step " << step;
        }
    }

    int m_runs = 0;
    std::unique_ptr<CPostOnce> m_poster;

private:
    void Work()
    {
        // One run at a time, on the main thread.
        EXPECT_TRUE(IsMainThread());
        EXPECT_FALSE(m_inRun);
        m_inRun = true;
        m_runs++;
        if (std::exchange(m_askAgain, false))
            m_poster->Post();
        if (std::exchange(m_workerAsks, false))
            std::thread([this] { m_poster->Post(); }).join();
        if (std::exchange(m_destroy, false))
            m_poster.reset();
        m_inRun = false;
    }

    bool m_inRun = false;
    bool m_askAgain = false;
    bool m_workerAsks = false;
    bool m_destroy = false;
};
}

TEST_P(PostOnceTest, TheWorkRunsAsOftenAsTheStepsCallFor)
{
    for (char step : GetParam().steps)
        Do(step);
    EXPECT_EQ(GetParam().runs, m_runs);
}

INSTANTIATE_TEST_SUITE_P(Steps, PostOnceTest, ::testing::Values(
    PostOnceCase{ "an ask runs the work once", "pr", 1 },
    PostOnceCase{ "asks while a post waits join it", "pppr", 1 },
    PostOnceCase{ "a worker's many asks join one post", "wr", 1 },
    PostOnceCase{ "the owner's and a worker's asks join one post", "pwpr", 1 },
    PostOnceCase{ "an ask after the run posts again", "prpr", 2 },
    PostOnceCase{ "nothing asked, nothing runs", "r", 0 },
    PostOnceCase{ "an ask during the run posts again", "apr", 2 },
    PostOnceCase{ "a worker's ask during the run posts again", "tpr", 2 },
    PostOnceCase{ "a post waiting when the owner goes does nothing", "pdr", 0 },
    PostOnceCase{ "a worker's post waiting when the owner goes does nothing", "wdr", 0 },
    PostOnceCase{ "a post waiting when the owner cancels does nothing", "pcr", 0 },
    PostOnceCase{ "asks after a cancel post nothing", "cpwr", 0 },
    PostOnceCase{ "work that destroys its owner ends safely", "kpr", 1 },
    PostOnceCase{ "a post the work made before destroying its owner does nothing", "akpr", 1 }),
    RowName());

// The work takes the latest value a worker left, as the users take a size
// or queued changes: however the asks and the runs interleave, the last
// value is taken by a run after it was asked for.
TEST(PostOnceStressTest, TheLastOfManyAsksFromAWorkerIsNeverLost)
{
    ASSERT_TRUE(InitMainThread());
    constexpr int kAsks = 20000;
    std::atomic<int> latest{ 0 };
    int taken = 0;
    int runs = 0;
    CPostOnce poster([&] {
        taken = latest.load();
        runs++;
    });
    std::thread worker([&] {
        for (int i = 1; i <= kAsks; i++)
        {
            latest.store(i);
            poster.Post();
        }
    });
    const bool reached = RunMainLoopUntil([&] { return taken == kAsks; }, 10000);
    worker.join();
    EXPECT_TRUE(reached) << "the last value taken: " << taken;
    EXPECT_LE(runs, kAsks);
    RunMainLoopFor(0);
}
