// Triggers started by timed events on the engine's timer thread while the
// main thread pulls through the same links and another thread posts: every
// event arrives once, nothing deadlocks, and the sanitizer build stays clean.
#include "EventTestSupport.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/TimedEventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

class CCountingSource : public CInst
{
public:
    using CInst::CInst;
    float R2L_GetFloat(uint32_t, int) override { return static_cast<float>(++pulls); }
    std::atomic<int> pulls { 0 };
};

// Pulls its input on every trigger, as a component reacting to a change does.
class CPullingSink : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override
    {
        last = GetInputAt(0)->R2L_GetFloat(triggerId);
        onTimerThread += std::this_thread::get_id() != mainThread;
        triggers++;
    }
    std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> triggers { 0 };
    std::atomic<int> onTimerThread { 0 };
    float last = 0.0f;
};

TEST(ThreadedTriggerTest, TimerThreadTriggersWhileTheMainThreadPulls)
{
    constexpr int kEvents = 200;
    CTestSchematic s;
    auto* pSource = s.Add<CCountingSource>(s.MakeKind({}, { ConnFloat }));
    auto* pSink = s.Add<CPullingSink>(s.MakeKind({ ConnFloat }, {}));
    auto* pReader = s.Add(s.MakeKind({ ConnFloat }, {}));
    s.Link(pSource, 0, pSink, 0);
    s.Link(pSource, 0, pReader, 0);
    ASSERT_TRUE(s.Synth().GetScheduler().IsTimerMode());

    std::thread poster([&]
    {
        const double start = s.Synth().GetTimedEventTime();
        for (int k = 0; k < kEvents; k++)
            s.Synth().PostTimedEvent(new CTimedEventTrigger(start + 0.001 * k, pSource->GetOutputAt(0)));
    });

    int mainPulls = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pSink->triggers < kEvents && std::chrono::steady_clock::now() < deadline)
    {
        // Main-thread entries that pull take the global audio lock, as the
        // timer thread's dispatch does.
        CGlobalAudioLock lock;
        pReader->GetInputAt(0)->R2L_GetFloat(s.Synth().NewTriggerId());
        mainPulls++;
    }
    poster.join();
    EXPECT_EQ(kEvents, pSink->triggers);
    EXPECT_EQ(kEvents, pSink->onTimerThread);
    EXPECT_GT(mainPulls, 0);
    EXPECT_EQ(kEvents + mainPulls, pSource->pulls);
    // The link guards are back at rest: nothing was counted twice.
    EXPECT_EQ(0, pSink->GetInputAt(0)->GetLink(0)->GetTriggerDepth());
    EXPECT_EQ(0, pSink->GetInputAt(0)->GetLink(0)->GetPullDepth());
}

}
