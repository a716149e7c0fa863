// Started programs: argv by shell quoting rules without a shell, the output
// read to its end (or until a time limit kills the program) before the
// program is reaped, released programs reaped by the reaper.
#include "platform/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <sys/wait.h>
#include <thread>

namespace
{

TEST(SplitCommandLine, FollowsShellQuotingAndExpandsNothing)
{
    const struct { const char* text; std::vector<std::string> args; } cases[] = {
        { "", {} },
        { "  ", {} },
        { "a b", { "a", "b" } },
        { "'a b' \"c d\"", { "a b", "c d" } },
        { "$HOME `id` *", { "$HOME", "`id`", "*" } },
        { "x;y|z&w", { "x;y|z&w" } },
        { "a\\ b", { "a b" } },
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args;
        EXPECT_TRUE(SplitCommandLine(c.text, &args, nullptr)) << c.text;
        EXPECT_EQ(c.args, args) << c.text;
    }
    std::vector<std::string> args;
    std::string error;
    EXPECT_FALSE(SplitCommandLine("'open", &args, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ChildProcess, ReadsStandardOutputAndErrorToTheEndThenReaps)
{
    std::string error;
    auto pChild = CChildProcess::Start("/bin/sh", { "-c", "echo out; echo err >&2; exit 3" }, "/tmp", &error);
    ASSERT_NE(nullptr, pChild) << error;
    EXPECT_EQ("out\nerr\n", pChild->ReadToEnd());
    EXPECT_TRUE(WIFEXITED(pChild->GetWaitStatus()));
    EXPECT_EQ(3, WEXITSTATUS(pChild->GetWaitStatus()));
    EXPECT_EQ(-1, waitpid(pChild->GetPid(), nullptr, WNOHANG)) << "already reaped";
}

// Within a time limit: a program that ends in time answers as ReadToEnd
// does; one that runs past it is killed and reaped at the limit, and what
// it wrote before is kept.
TEST(ChildProcess, AProgramPastItsTimeLimitIsKilledAndReaped)
{
    std::string error;
    auto pQuick = CChildProcess::Start("/bin/sh", { "-c", "echo done; exit 4" }, "", &error);
    ASSERT_NE(nullptr, pQuick) << error;
    bool timedOut = true;
    EXPECT_EQ("done\n", pQuick->ReadToEndWithin(std::chrono::seconds(20), &timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(4, WEXITSTATUS(pQuick->GetWaitStatus()));

    auto pStuck = CChildProcess::Start("/bin/sh", { "-c", "echo started; exec sleep 30" }, "", &error);
    ASSERT_NE(nullptr, pStuck) << error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("started\n", pStuck->ReadToEndWithin(std::chrono::milliseconds(300), &timedOut));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(timedOut);
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_TRUE(WIFSIGNALED(pStuck->GetWaitStatus()));
    EXPECT_EQ(SIGKILL, WTERMSIG(pStuck->GetWaitStatus()));
    EXPECT_EQ(-1, waitpid(pStuck->GetPid(), nullptr, WNOHANG)) << "already reaped";
}

TEST(ChildProcess, AProgramThatCannotStartIsRefused)
{
    std::string error;
    EXPECT_EQ(nullptr, CChildProcess::Start("/no/such/program", {}, "", &error));
    EXPECT_FALSE(error.empty());
}

TEST(ChildProcess, AReleasedProgramRunsOnAndIsReaped)
{
    auto pChild = CChildProcess::Start("/bin/sh", { "-c", "sleep 0.1; echo output nobody reads" }, "", nullptr);
    ASSERT_NE(nullptr, pChild);
    const pid_t pid = pChild->GetPid();
    pChild->Release();
    pChild.reset();
    // Gone from the process table once the reaper has waited for it.
    bool reaped = false;
    for (int i = 0; i < 300 && !reaped; i++)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        reaped = kill(pid, 0) != 0 && errno == ESRCH;
    }
    EXPECT_TRUE(reaped);
}

}
