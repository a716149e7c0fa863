// The engine's audio clock through a stand-in driver host and output: ASIO
// blocks stepped between timed events, silence, DirectSound buffers, audio
// state changes, the CPU load and sample-rate changes.
#include "tests/support/StreamHarness.h"

#include "audio/BlockLoadClock.h"
#include "audio/PerfCounter.h"
#include "audio/SoundProcess.h"
#include "core/TimedEvent.h"
#include "core/TimedEventQueue.h"
#include "platform/thread/MainLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{

// A driver host that opens whatever it is asked and records the calls.
class CFakeDriverHost : public CAudioDriverHost
{
public:
    // The result comes from m_opens and not from the device number, so a test decides whether the
    // driver opens. The last device asked for stays in m_openedDevice.
    bool OpenAsio(int device, CSynth* pOwner) override
    {
        m_openedDevice = device;
        return m_opens;
    }
    void UnloadAsio() override
    {
        // Counted rather than flagged, so a test can tell one unload from two.
        m_unloads++;
        // Sampled during the call, because the lock state is gone once StopAsio has returned. It
        // tells whether the calling thread held the global audio mutex while the driver was
        // unloaded.
        m_unloadedUnderLock = GetGlobalAudioMutex().IsLockedByCurrentThread();
    }
    // Refusing here is how a test makes a rate change fail while ASIO is running.
    bool SetAsioSampleRate(double rate) override { return m_acceptRate; }
    // Fixed, so it does not follow what SetAsioSampleRate was given.
    double GetAsioSampleRate() override { return 48000.0; }
    void GetAsioBufferSizes(int* pMin, int* pMax, int* pPreferred, int* pGranularity) override
    {
        *pMin = 64;
        *pMax = 2048;
        *pPreferred = 256;
        *pGranularity = 32;
    }
    // Zero stands for a start that worked. The codes 1 and 2 are the two failures that the
    // start-failure test tells apart by their messages.
    int StartDirectSound(int inputDevice, int outputDevice, double rate) override
    {
        m_dsStarts++;
        return m_dsResult;
    }
    void StopDirectSound() override { m_dsStops++; }
    double GetDirectSoundSampleRate() override { return 44100.0; }

    bool m_opens = true;
    bool m_acceptRate = true;
    // -1 means that no device was opened yet, since 0 is a real device index.
    int m_openedDevice = -1;
    int m_unloads = 0;
    bool m_unloadedUnderLock = false;
    int m_dsStarts = 0;
    int m_dsStops = 0;
    int m_dsResult = 0;
};

// Records how many frames the output had run when the event ran.
class CProbeEvent : public CTimedEventBase
{
public:
    // The time is in seconds on the engine's own clock. The event runs later, from inside a block,
    // so pOut and pSeen must live until then.
    CProbeEvent(double time, CTestAudioOut* pOut, std::vector<size_t>* pSeen)
        : m_pOut(pOut), m_pSeen(pSeen)
    {
        SetTime(time);
    }
    // The output adds one entry to m_runs per frame, so the size is the index of the next frame:
    // an event due at sample 100 sees 100, with frames 0 to 99 done.
    void Run() override { m_pSeen->push_back(m_pOut->m_runs.size()); }

private:
    CTestAudioOut* m_pOut;
    std::vector<size_t>* m_pSeen;
};

// A power-of-two rate: sample times add up exactly.
constexpr int kRate = 32768;
// 1/32768 is 2 to the power -15, which a double holds exactly, so start + 300 * kDt has no
// rounding that could move an event to a neighbouring sample.
constexpr double kDt = 1.0 / kRate;

class SynthBlocksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the first start, as the engine reaches the driver through this global
        // pointer.
        SetAudioDriverHost(&m_host);
        // Counts its samples: frame k of a block from a fresh build is k + 1.
        m_pCounter = h.AddCode("float acc=0.0;float one=1.0;movaps xmm0,acc;addps xmm0,one;"
                               "movaps acc,xmm0;movaps out0,xmm0;", 0, 1);
        ASSERT_NE(nullptr, m_pCounter);
        m_pOut = h.AddAudioOut(1);
        h.Link(m_pCounter, 0, m_pOut, 0);
        h.Synth().SetAsioOut(m_pOut);
        // The harness engine already runs at 44100, so asking for that rate changes nothing and
        // returns false. The next call is a real change and returns true.
        EXPECT_FALSE(h.Synth().SetSampleRate(44100, false));
        EXPECT_TRUE(h.Synth().SetSampleRate(kRate, false));
    }

    void TearDown() override
    {
        // Both stops come before the host pointer is cleared, because stopping ASIO unloads the
        // driver through that host.
        h.Synth().StopAsio(true);
        h.Synth().StopDirectSound(true);
        SetAudioDriverHost(nullptr);
    }

    // ASIO running with the output's program built.
    void StartAsio()
    {
        // The start has to come before Recompile, which builds nothing while no output is running.
        // The build count of 1 shows that the start alone did not build.
        h.Synth().StartAsio(false);
        ASSERT_EQ(audioAsio, GetAudioState());
        ASSERT_EQ(m_pOut, GetCurrentAsioOut());
        h.Synth().Recompile(true);
        ASSERT_EQ(1, m_pOut->m_buildCount);
        ASSERT_TRUE(m_pOut->IsBuilt());
    }

    // Runs one block with no input channels and one output channel that lands in m_buffer. The
    // frame count must not exceed the 1024 samples the buffer holds.
    void ProcessBlock(int frames)
    {
        float* pBuffers[1] = { m_buffer.data() };
        EXPECT_EQ(0, h.Synth().ProcessAsioBlock(nullptr, pBuffers, 0, 1, frames, 0.0));
    }

    // Declared before the harness, so it is destroyed after it and the engine never outlives its
    // host.
    CFakeDriverHost m_host;
    CStreamHarness h;
    CTestCodeInst* m_pCounter = nullptr;
    CTestAudioOut* m_pOut = nullptr;
    // -7 is neither silence nor a value the counter gives, so a sample that was not written stands
    // out.
    std::vector<float> m_buffer = std::vector<float>(1024, -7.0f);
};

TEST_F(SynthBlocksTest, EventsRunBetweenTheRightSamplesAndLaterOnesWait)
{
    StartAsio();
    CSynth& synth = h.Synth();
    const double start = synth.GetTimedEventTime();
    std::vector<size_t> seen;
    // Posted out of time order, 300 before 100 and 513 before 512, so the sorted result below
    // comes from the queue and not from the order of posting.
    synth.PostTimedEvent(new CProbeEvent(start + 300 * kDt, m_pOut, &seen));
    synth.PostTimedEvent(new CProbeEvent(start + 100 * kDt, m_pOut, &seen));
    synth.PostTimedEvent(new CProbeEvent(start + 513 * kDt, m_pOut, &seen));
    synth.PostTimedEvent(new CProbeEvent(start + 512 * kDt, m_pOut, &seen));   // the block's end
    ProcessBlock(512);

    // A block of 512 covers the times from its start up to, but not including, start + 512 * kDt,
    // so the event at exactly that time is not seen yet.
    EXPECT_EQ((std::vector<size_t> { 100, 300 }), seen);
    // One at a time up to the last event, then the rest in one call.
    EXPECT_EQ(300, m_pOut->m_singleRuns);
    ASSERT_EQ(1u, m_pOut->m_restCalls.size());
    // The pair is the first frame and the end frame, not a count: frames 0 to 299 ran singly, and
    // this call covers the remaining 212.
    EXPECT_EQ(std::make_pair(300, 512), m_pOut->m_restCalls[0]);
    ASSERT_EQ(512u, m_pOut->m_runs.size());
    for (int k = 0; k < 512; k++)
    {
        ASSERT_EQ(k, m_pOut->m_runs[size_t(k)].frame);
        ASSERT_EQ(uint32_t(k), m_pOut->m_runs[size_t(k)].counter);
        ASSERT_FLOAT_EQ(float(k + 1), m_buffer[size_t(k)]) << k;
    }
    // The clock moves by the whole block, not just to the last event that ran.
    EXPECT_DOUBLE_EQ(start + 512 * kDt, synth.GetTimedEventTime());
    // The events at 512 and 513 are still waiting.
    EXPECT_EQ(2, synth.GetScheduler().GetTimedCount());

    // The event at the block's end opens the next block; the later one runs
    // after its first sample.
    ProcessBlock(512);
    // m_runs keeps growing over both blocks, so the sizes seen go on from 512 instead of starting
    // again at 0.
    EXPECT_EQ((std::vector<size_t> { 100, 300, 512, 513 }), seen);
    EXPECT_EQ(0, synth.GetScheduler().GetTimedCount());
    // The counter's state carries over between blocks, so the last sample of the second block is
    // number 1024.
    EXPECT_FLOAT_EQ(1024.0f, m_buffer[511]);
}

TEST_F(SynthBlocksTest, SuspendWithMuteGivesZerosAndResumeGivesSoundBack)
{
    StartAsio();
    ProcessBlock(64);
    // One copy per block that really ran the output. The count stays at 1 through the muted block
    // and reaches 2 after the resume.
    EXPECT_EQ(1, m_pOut->m_copies.load());
    h.Synth().SuspendAudio(true, true, false);
    EXPECT_TRUE(h.Synth().IsMuted());
    EXPECT_TRUE(IsAsioDriverMuted());
    // Refilled so that the zeros checked next can only have been written by the muted block.
    std::fill(m_buffer.begin(), m_buffer.end(), -7.0f);
    ProcessBlock(64);
    for (int k = 0; k < 64; k++)
        ASSERT_EQ(0.0f, m_buffer[size_t(k)]) << k;
    EXPECT_EQ(1, m_pOut->m_copies.load());
    // Nothing compiles while suspended.
    h.Synth().Recompile(true);
    EXPECT_EQ(1, m_pOut->m_buildCount);

    h.Synth().ResumeAudio(false, false, false);
    EXPECT_FALSE(h.Synth().IsMuted());
    EXPECT_FALSE(IsAsioDriverMuted());
    // One resume balances the one suspend.
    EXPECT_EQ(0, h.Synth().GetSuspendCount());
    ProcessBlock(64);
    EXPECT_EQ(2, m_pOut->m_copies.load());
    EXPECT_NE(0.0f, m_buffer[0]);
}

TEST_F(SynthBlocksTest, NoCurrentOutputGivesZerosAndCallsNothing)
{
    // SetUp chose the output but nothing was started, so there is no current ASIO output and the
    // block is filled with zeros without a call to m_pOut.
    ProcessBlock(128);
    for (int k = 0; k < 128; k++)
        ASSERT_EQ(0.0f, m_buffer[size_t(k)]);
    EXPECT_TRUE(m_pOut->m_runs.empty());
    // -1 means that there is no load figure, which keeps it apart from a load of 0.
    EXPECT_EQ(-1.0, h.Synth().GetCpuLoad());
}

TEST_F(SynthBlocksTest, StopAsioUnloadsTheDriverOutsideTheLocks)
{
    StartAsio();
    EXPECT_EQ(0, m_host.m_openedDevice);
    EXPECT_EQ(256, h.Synth().GetAsioBufferSize());
    EXPECT_EQ(32, h.Synth().GetAsioBufferGranularity());
    // While ASIO runs, the active voice group is the output's own. After the stop it is the
    // program's again, as the last check shows.
    EXPECT_EQ(m_pOut->GetSoundProcess(), h.Synth().GetActiveSoundProcess());
    EXPECT_EQ(1, h.Synth().StopAsio(true));
    EXPECT_EQ(1, m_host.m_unloads);
    EXPECT_FALSE(m_host.m_unloadedUnderLock);
    EXPECT_EQ(audioStopped, GetAudioState());
    EXPECT_EQ(nullptr, GetCurrentAsioOut());
    EXPECT_EQ(-1, m_pOut->m_selectedDevice);        // reset
    EXPECT_EQ(0, h.Synth().GetAsioBufferSize());
    EXPECT_EQ(&h.Synth().GetProgram(), &h.Synth().GetProgram());
    EXPECT_EQ(h.Synth().GetProgram().GetSoundProcess(), h.Synth().GetActiveSoundProcess());
}

TEST_F(SynthBlocksTest, ARefusedRateRestartsAsioAtTheOldRate)
{
    StartAsio();
    m_host.m_acceptRate = false;
    EXPECT_FALSE(h.Synth().SetSampleRate(48000, false));
    EXPECT_EQ(float(kRate), h.Synth().GetSampleRate());
    EXPECT_EQ(audioAsio, GetAudioState());
    // The single unload shows that the engine did stop the driver for the attempt. Since audio is
    // running again at the old rate, it was then started anew.
    EXPECT_EQ(1, m_host.m_unloads);
}

TEST_F(SynthBlocksTest, DirectSoundBuffersRunTheOutputAndMuteToZeros)
{
    // The output moves from ASIO to DirectSound, so only the DirectSound path can run it here.
    h.Synth().SetAsioOut(nullptr);
    h.Synth().SetDirectSoundOut(m_pOut);
    EXPECT_EQ(1, h.Synth().StartDirectSound());
    ASSERT_EQ(audioDirectSound, GetAudioState());
    h.Synth().Recompile(true);
    ASSERT_TRUE(m_pOut->IsBuilt());

    std::vector<int16_t> buffer(256, 99);
    h.Synth().FillDirectSoundBuffer(256, buffer.data());
    // The 256 values make 128 frames, two values to a frame.
    ASSERT_EQ(128u, m_pOut->m_runs.size());
    // The counter's first sample is 1.0, which scales to the full 16-bit value 32767.
    EXPECT_EQ(int16_t(1.0f * 32767.0f), buffer[0]);

    h.Synth().SuspendAudio(true, true, false);
    std::fill(buffer.begin(), buffer.end(), int16_t(99));
    h.Synth().FillDirectSoundBuffer(256, buffer.data());
    for (int16_t value : buffer)
        ASSERT_EQ(0, value);
    // Still 128: the muted fill wrote zeros without running the output.
    EXPECT_EQ(128u, m_pOut->m_runs.size());
    h.Synth().ResumeAudio(false, false, false);
    h.Synth().SetDirectSoundOut(nullptr);
}

TEST_F(SynthBlocksTest, DirectSoundStartFailuresAreReportedAndLeaveAudioStopped)
{
    h.Synth().SetAsioOut(nullptr);
    h.Synth().SetDirectSoundOut(m_pOut);
    // Result 1 gives the general start message and result 2 the one about the sample rate.
    // StartDirectSound returns 0 for both.
    m_host.m_dsResult = 1;
    EXPECT_EQ(0, h.Synth().StartDirectSound());
    m_host.m_dsResult = 2;
    EXPECT_EQ(0, h.Synth().StartDirectSound());
    EXPECT_EQ(audioStopped, GetAudioState());
    const auto messages = h.Messages().GetMessages();
    ASSERT_EQ(2u, messages.size());
    // Find giving 0 means that the text begins with this phrase, so whatever follows it is free to
    // change.
    EXPECT_EQ(0, messages[0].text.Find("Direct Sound could not be started."));
    EXPECT_EQ(0, messages[1].text.Find("The specified sample rate is not supported"));
    h.Synth().SetDirectSoundOut(nullptr);
}

TEST(SynthCpuLoad, PublishesTheAverageOfAWindowWithoutItsFirstBlock)
{
    CStreamHarness h;
    CSynth& synth = h.Synth();
    EXPECT_EQ(-1.0, synth.GetCpuLoad());
    const double loads[] = { 90.0, 20.0, 30.0, 40.0 };
    for (int i = 0; i < 3; i++)
    {
        // Three blocks of 0.125 s make 0.375 s, too little to publish. The fourth brings the
        // window to 0.5 s.
        synth.UpdateCpuLoad(loads[i], 0.125);
        EXPECT_EQ(-1.0, synth.GetCpuLoad()) << i;
    }
    synth.UpdateCpuLoad(loads[3], 0.125);
    // The first block's 90 is left out of the sum but still counts in the divisor: 90 / 4 = 22.5.
    EXPECT_DOUBLE_EQ((20.0 + 30.0 + 40.0) / 4.0, synth.GetCpuLoad());
    // A new window starts from nothing.
    synth.UpdateCpuLoad(10.0, 0.25);
    synth.UpdateCpuLoad(30.0, 0.25);
    // Two blocks of 0.25 s fill the window. The 10 is left out as its first block, so 30 / 2 = 15.
    EXPECT_DOUBLE_EQ(15.0, synth.GetCpuLoad());
    // A block of no length withdraws the published figure.
    synth.UpdateCpuLoad(0.0, 0.0);
    EXPECT_EQ(-1.0, synth.GetCpuLoad());
}

// The block clock has no rate before its second reading; from then on its
// seconds follow the steady clock (loose bounds: the machine may be busy),
// and a count that went backwards gives no time rather than a huge one.
TEST(BlockLoadClock, ConvertsCountsWithARateMeasuredOnTheFlyAndNeverGoesNegative)
{
    CBlockLoadClock clock;
    const uint64_t first = CBlockLoadClock::Now();
    EXPECT_EQ(0.0, clock.SecondsBetween(first, CBlockLoadClock::Now())) << "no rate yet";
    // Taken before the first count, and its partner after the last, so the steady interval
    // encloses the counted one. That is why seconds may exceed it only by the 5% left for the
    // measured rate.
    const auto start = std::chrono::steady_clock::now();
    const uint64_t from = CBlockLoadClock::Now();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const double seconds = clock.SecondsBetween(from, CBlockLoadClock::Now());
    const double steady = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(seconds, 0.02);
    EXPECT_LE(seconds, steady * 1.05);
    const uint64_t later = CBlockLoadClock::Now();
    // The end lies before the start. As unsigned numbers their difference would wrap round to a
    // huge count, so the clock has to catch this order.
    EXPECT_EQ(0.0, clock.SecondsBetween(later, later - 1000));
}

TEST(PerfCounter, MeasuresFromItsStartOrItsRestart)
{
    CPerfCounter idle(false);
    // An idle counter has a frequency of 0 and must still give 0 seconds instead of dividing by
    // it.
    EXPECT_EQ(0, idle.GetFrequency());
    EXPECT_EQ(0.0f, idle.GetElapsed());
    CPerfCounter counter(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const float first = counter.GetElapsed();
    EXPECT_GE(first, 0.015f);
    EXPECT_LT(first, 5.0f);
    counter.Restart();
    // At least 15 ms had passed at the first reading, which leaves room for a slow restart.
    EXPECT_LT(counter.GetElapsed(), first);
    EXPECT_GE(counter.GetLastCount(), counter.GetStartCount());
}

TEST(SynthSampleRate, ADriverThreadReportIsAppliedOnTheMainThread)
{
    ASSERT_TRUE(InitMainThread());
    CStreamHarness h;
    std::thread driver([&h] { h.Synth().AllSampleRateChanged(96000.0); });
    // Joined before the checks, so the report has been made but the main loop has not yet run to
    // apply it.
    driver.join();
    // Nothing happened on the driver's thread: no message, no change.
    EXPECT_EQ(44100.0f, h.Synth().GetSampleRate());
    EXPECT_TRUE(RunMainLoopUntil([&h] { return h.Synth().GetSampleRate() == 96000.0f; }, 2000));
    EXPECT_EQ(0u, h.Messages().GetCount());
}

TEST(SynthSampleRate, AReportForAnEngineThatWentIsDropped)
{
    ASSERT_TRUE(InitMainThread());
    {
        CStreamHarness gone;
        // No main loop runs inside this scope, so the report is still pending when the engine is
        // destroyed.
        gone.Synth().AllSampleRateChanged(96000.0);
    }
    // A new engine (perhaps at the same address) is not the one reported.
    CStreamHarness h;
    // Gives the pending report its chance to be handled. Without this the check below would pass
    // even if reports were not dropped.
    RunMainLoopFor(50);
    EXPECT_EQ(44100.0f, h.Synth().GetSampleRate());
}

}
