// The runtime's random sequence: reference values, reseeding, and that
// concurrent callers share one state without losing or repeating steps.
#include "platform/crt/CrtRand.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace
{
struct RandCase
{
    unsigned seed;
    std::vector<int> first;     // the runtime's first values after srand(seed)
};

void PrintTo(const RandCase& c, std::ostream* os)
{
    PrintFields(os, c.seed);
}

class CrtRandSequenceTest : public ::testing::TestWithParam<RandCase> {};

TEST_P(CrtRandSequenceTest, MatchesRuntimeSequence)
{
    const RandCase& c = GetParam();
    CrtSrand(c.seed);
    for (size_t i = 0; i < c.first.size(); ++i)
        EXPECT_EQ(c.first[i], CrtRand()) << "value " << i;
}

INSTANTIATE_TEST_SUITE_P(Seeds, CrtRandSequenceTest, ::testing::Values(
    RandCase{ 1, { 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464 } },
    RandCase{ 0, { 38, 7719, 21238, 2437, 8855 } },
    // The state wraps at 32 bits: a seed of 0xFFFFFFFF steps to 2316998
    RandCase{ 0xFFFFFFFFu, { 35, 29739 } }), PrintedName());

TEST(CrtRandTest, ReseedingRestartsTheSequence)
{
    CrtSrand(12345);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i)
        first.push_back(CrtRand());
    CrtSrand(12345);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(first[i], CrtRand()) << "value " << i;
}

TEST(CrtRandTest, ValuesStayInRange)
{
    CrtSrand(7);
    int seenMax = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const int v = CrtRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, CRT_RAND_MAX);
        seenMax = std::max(seenMax, v);
    }
    EXPECT_EQ(CRT_RAND_MAX, 0x7FFF);
    EXPECT_GT(seenMax, CRT_RAND_MAX - 100);
}

// Threads drawing together must between them take exactly the values one
// thread would have drawn: a torn update repeats or skips a step.
TEST(CrtRandTest, ConcurrentCallersShareOneSequence)
{
    constexpr int threads = 4;
    constexpr int perThread = 20000;
    CrtSrand(99);
    std::vector<int> expected;
    for (int i = 0; i < threads * perThread; ++i)
        expected.push_back(CrtRand());

    CrtSrand(99);
    std::vector<std::vector<int>> drawn(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([&drawn, t]
        {
            for (int i = 0; i < perThread; ++i)
                drawn[t].push_back(CrtRand());
        });
    }
    for (std::thread& w : workers)
        w.join();

    std::vector<int> all;
    for (const std::vector<int>& d : drawn)
        all.insert(all.end(), d.begin(), d.end());
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, all);
}
}
