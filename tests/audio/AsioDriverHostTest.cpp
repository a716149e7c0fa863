// The ASIO driver host over the simulated driver: channel selection, the
// block path into the engine and back, muting, failed opens and starts,
// the worker thread, owner changes and the driver's messages.
#include "audio/AsioDriverHost.h"
#include "core/ScriptHost.h"
#include "core/TimedEventQueue.h"
#include "platform/base/Collections.h"
#include "platform/audio/AudioDriverSimulated.h"
#include "platform/thread/MainLoop.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/WaitBudgetProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace
{

class AsioDriverHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        InstallAsioDriverHost();
        Host().SetDriverTable({{"Simulated", [this] {
            auto p = std::make_unique<CAudioDriverSimulated>(m_setup);
            m_pDriver = p.get();
            ++m_created;
            return p;
        }}});
    }

    void TearDown() override
    {
        h.Synth().StopAsio(true);
        Host().UnloadDriver();
        Host().SetDriverTable(DefaultAudioDrivers());
        SetAudioDriverHost(nullptr);
    }

    static CAsioDriverHost& Host() { return CAsioDriverHost::Instance(); }

    // A counter (frame k of a fresh build gives k + 1) into a one-channel
    // output that the engine runs for ASIO.
    CTestAudioOut* AddCountingOutput()
    {
        CTestCodeInst* pCounter = h.AddCode("float acc=0.0;float one=1.0;movaps xmm0,acc;addps xmm0,one;"
                                            "movaps acc,xmm0;movaps out0,xmm0;", 0, 1);
        EXPECT_NE(nullptr, pCounter);
        CTestAudioOut* pOut = h.AddAudioOut(1);
        h.Link(pCounter, 0, pOut, 0);
        h.Synth().SetAsioOut(pOut);
        return pOut;
    }

    void DrainMessages()
    {
        RunMainLoopFor(20);
    }

    SimulatedDriverSetup m_setup;
    CAudioDriverSimulated* m_pDriver = nullptr;
    int m_created = 0;
    CStreamHarness h;
};

TEST_F(AsioDriverHostTest, ChannelCountsAreCappedAndChannel31IsNeverSelected)
{
    struct Case
    {
        int inputs, outputs;
        int reportedIn, reportedOut;
        int selectedIn, selectedOut;
    };
    const Case cases[] = {
        {40, 40, 32, 32, 31, 31},
        {2, 8, 2, 8, 2, 8},
        {0, 2, 0, 2, 0, 2},
    };
    for (const Case& c : cases)
    {
        m_setup.inputs = c.inputs;
        m_setup.outputs = c.outputs;
        ASSERT_EQ(0, Host().OpenDriver(0));
        EXPECT_EQ(c.reportedIn, Host().GetInputCount());
        EXPECT_EQ(c.reportedOut, Host().GetOutputCount());
        EXPECT_EQ(c.selectedIn, Host().GetSelectedInputCount());
        EXPECT_EQ(c.selectedOut, Host().GetSelectedOutputCount());
        ASSERT_EQ(c.selectedIn + c.selectedOut, m_pDriver->GetEntryCount());
        // Inputs first, then outputs, channels in order without gaps.
        for (int e = 0; e < m_pDriver->GetEntryCount(); ++e)
        {
            EXPECT_NE(nullptr, m_pDriver->GetBuffer(e, 0));
            EXPECT_NE(nullptr, m_pDriver->GetBuffer(e, 1));
        }
        EXPECT_EQ(CString("Out 1"), Host().GetOutputChannelName(0));
        Host().UnloadDriver();
        EXPECT_FALSE(Host().IsOpen());
        EXPECT_EQ(0, Host().GetOutputCount());
    }
}

TEST_F(AsioDriverHostTest, BlocksRunTheEngineAndReachTheDriverBuffers)
{
    m_setup.outputs = 2;
    m_setup.preferredSize = 128;
    m_setup.sampleRate = 32768.0;
    CTestAudioOut* pOut = AddCountingOutput();
    h.Synth().StartAsio(false);
    ASSERT_EQ(audioAsio, GetAudioState());
    EXPECT_TRUE(h.Synth().GetScheduler().IsAudioRunning());
    h.Synth().Recompile(true);
    ASSERT_TRUE(pOut->IsBuilt());
    EXPECT_EQ(128, h.Synth().GetAsioBufferSize());

    const int outEntry = m_setup.inputs;   // the first output entry
    ASSERT_TRUE(m_pDriver->Step());
    ASSERT_TRUE(m_pDriver->Step());
    EXPECT_EQ(2, m_pDriver->GetOutputReadyCount() - 1);     // one more at open
    const float* pHalf0 = static_cast<const float*>(m_pDriver->GetBuffer(outEntry, 0));
    const float* pHalf1 = static_cast<const float*>(m_pDriver->GetBuffer(outEntry, 1));
    for (int k = 0; k < 128; ++k)
    {
        ASSERT_FLOAT_EQ(float(k + 1), pHalf0[k]) << k;
        ASSERT_FLOAT_EQ(float(129 + k), pHalf1[k]) << k;
    }
    EXPECT_EQ(128, Host().GetSamplePosition());

    // Muted: every buffer of every block is zero and the engine is idle.
    const int copies = pOut->m_copies.load();
    h.Synth().SuspendAudio(true, true, false);
    ASSERT_TRUE(IsAsioDriverMuted());
    ASSERT_TRUE(m_pDriver->Step());
    ASSERT_TRUE(m_pDriver->Step());
    for (int e = outEntry; e < m_pDriver->GetEntryCount(); ++e)
        for (int half = 0; half < 2; ++half)
        {
            const float* p = static_cast<const float*>(m_pDriver->GetBuffer(e, half));
            for (int k = 0; k < 128; ++k)
                ASSERT_EQ(0.0f, p[k]) << "entry " << e << " half " << half << " frame " << k;
        }
    EXPECT_EQ(copies, pOut->m_copies.load());
    h.Synth().ResumeAudio(false, false, false);
    ASSERT_TRUE(m_pDriver->Step());
    EXPECT_EQ(copies + 1, pOut->m_copies.load());

    EXPECT_EQ(1, h.Synth().StopAsio(false));
    EXPECT_FALSE(Host().IsOpen());
    EXPECT_FALSE(h.Synth().GetScheduler().IsAudioRunning());
}

TEST_F(AsioDriverHostTest, IntegerOutputTypesAreConvertedPerChannel)
{
    m_setup.sampleType = sampleInt16;
    m_setup.inputs = 0;
    m_setup.preferredSize = 64;
    CTestAudioOut* pOut = AddCountingOutput();
    // Frames count up from 1: the first (1.0) gives 32767 and the second
    // (2.0, not clipped) the low 16 bits of 65534.
    h.Synth().StartAsio(false);
    ASSERT_EQ(audioAsio, GetAudioState());
    h.Synth().Recompile(true);
    ASSERT_TRUE(pOut->IsBuilt());
    ASSERT_TRUE(m_pDriver->Step());
    const int16_t* p = static_cast<const int16_t*>(m_pDriver->GetBuffer(0, 0));
    EXPECT_EQ(32767, p[0]);
    EXPECT_EQ(int16_t(uint16_t(65534)), p[1]);
}

TEST_F(AsioDriverHostTest, AFailedOpenOrStartIsReportedAndLeavesTheEngineStopped)
{
    struct Case
    {
        bool failInit;
        int startResult;
        int inputs;
        const char* reason;         // the driver's own
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {true, audioOk, 2, "", "The audio driver could not be opened.", "ASIO"},
        {false, audioNotPresent, 2, "", "The audio driver could not be started.", "ASIO"},
        {true, audioOk, 2, "no JACK server answers", "The audio driver could not be opened: no JACK server answers.",
         "ASIO"},
        {false, audioNotPresent, 2, "the offline audio file /x/a.wav could not be opened (Permission denied)",
         "The audio driver could not be started: the offline audio file /x/a.wav could not be opened "
         "(Permission denied).", "ASIO"},
    };
    AddCountingOutput();
    for (const Case& c : cases)
    {
        m_setup.failInit = c.failInit;
        m_setup.startResult = c.startResult;
        m_setup.inputs = c.inputs;
        m_setup.failureReason = c.reason;
        const size_t before = h.Messages().GetCount();
        h.Synth().StartAsio(false);
        DrainMessages();
        EXPECT_EQ(audioStopped, GetAudioState());
        EXPECT_EQ(nullptr, GetCurrentAsioOut());
        EXPECT_FALSE(h.Synth().GetScheduler().IsAudioRunning());
        EXPECT_FALSE(Host().IsOpen());
        EXPECT_FALSE(Host().IsRunning());
        EXPECT_EQ(nullptr, Host().GetDriver());
        ASSERT_EQ(before + 1, h.Messages().GetCount());
        EXPECT_EQ(CString(c.text), h.Messages().GetMessages().back().text);
        EXPECT_EQ(CString(c.caption), h.Messages().GetMessages().back().caption);
        // The engine's window takes the focus (as it does once the load
        // that opened the driver has ended): the failure is not tried and
        // said again.
        const int made = m_created;
        Host().SetActiveSynth(&h.Synth());
        DrainMessages();
        EXPECT_EQ(made, m_created) << "the driver was opened again";
        EXPECT_EQ(before + 1, h.Messages().GetCount()) << "the failure was said twice";
        EXPECT_EQ(audioStopped, GetAudioState());
    }
    // A later good driver opens as if nothing had happened.
    m_setup.failInit = false;
    m_setup.startResult = audioOk;
    h.Synth().StartAsio(false);
    EXPECT_EQ(audioAsio, GetAudioState());
    EXPECT_TRUE(Host().IsOpen());
}

// A driver that stops by itself (its server went away, its file filled the
// disk) says so from its own thread; the main thread then reports which
// driver stopped and why, and stops the engine's ASIO path, which unloads
// the driver. A later start opens a fresh driver.
TEST_F(AsioDriverHostTest, ADriverThatStopsByItselfIsReportedAndStopsTheEngine)
{
    AddCountingOutput();
    h.Synth().StartAsio(false);
    ASSERT_EQ(audioAsio, GetAudioState());
    ASSERT_TRUE(m_pDriver->Step());
    const size_t before = h.Messages().GetCount();

    std::thread([driver = m_pDriver] { driver->StopByItself("the server went away"); }).join();
    EXPECT_EQ(audioAsio, GetAudioState()) << "the stop waits for the main thread";
    DrainMessages();
    EXPECT_EQ(audioStopped, GetAudioState());
    EXPECT_EQ(nullptr, GetCurrentAsioOut());
    EXPECT_FALSE(h.Synth().GetScheduler().IsAudioRunning());
    EXPECT_FALSE(Host().IsOpen());
    EXPECT_EQ(nullptr, Host().GetDriver());
    ASSERT_EQ(before + 1, h.Messages().GetCount());
    EXPECT_EQ(CString("The audio driver \"Simulated\" stopped: the server went away."),
              h.Messages().GetMessages().back().text);
    EXPECT_EQ(CString("ASIO"), h.Messages().GetMessages().back().caption);

    h.Synth().StartAsio(false);
    EXPECT_EQ(audioAsio, GetAudioState());
    EXPECT_EQ(2, m_created);
    EXPECT_TRUE(m_pDriver->Step());
}

TEST_F(AsioDriverHostTest, BlocksWithoutDirectProcessRunOnTheWorker)
{
    m_setup.directProcess = false;
    m_setup.preferredSize = 32;
    CTestAudioOut* pOut = AddCountingOutput();
    h.Synth().StartAsio(false);
    ASSERT_EQ(audioAsio, GetAudioState());
    h.Synth().Recompile(true);
    ASSERT_TRUE(m_pDriver->Step());
    // The block is complete once the driver hears outputReady (one came at open).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (m_pDriver->GetOutputReadyCount() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(2, m_pDriver->GetOutputReadyCount());
    EXPECT_EQ(1, pOut->m_copies.load());
    const float* p = static_cast<const float*>(m_pDriver->GetBuffer(m_setup.inputs, 0));
    EXPECT_FLOAT_EQ(1.0f, p[0]);
    EXPECT_FLOAT_EQ(32.0f, p[31]);
    // Closing ends the worker.
    h.Synth().StopAsio(false);
    EXPECT_FALSE(Host().IsOpen());
}

TEST_F(AsioDriverHostTest, OnlyARealTimeDriversBlocksBoundTheWaitForAScript)
{
    // 480 frames at 48 kHz: a block of 10 ms, 5 ms for a script.
    for (auto [realTime, budget] : { std::pair { true, 5 }, { false, -1 } })
    {
        m_setup.realTime = realTime;
        m_setup.preferredSize = 480;
        m_setup.sampleRate = 48000.0;
        CTestAudioOut* pOut = AddCountingOutput();
        h.Synth().StartAsio(false);
        ASSERT_EQ(audioAsio, GetAudioState());
        h.Synth().Recompile(true);
        ASSERT_TRUE(pOut->IsBuilt());
        int seen = 0;
        h.Synth().PostTimedEvent(new CWaitBudgetProbe(&seen));
        ASSERT_TRUE(m_pDriver->Step());
        EXPECT_EQ(budget, seen) << (realTime ? "real-time" : "offline");
        // The driver's thread keeps no bound of the block's.
        EXPECT_GT(0, ScriptWaitBudgetMs());
        h.Synth().StopAsio(false);
    }
}

TEST_F(AsioDriverHostTest, OpenTwiceAndOwnerChanges)
{
    CStringArray names;
    names.Add("stale");
    Host().GetDriverNames(names);
    ASSERT_EQ(1, names.GetSize());
    EXPECT_EQ(CString("Simulated"), names[0]);
    EXPECT_EQ(-1, Host().OpenDriver(5));    // no such driver: reported, stays closed
    DrainMessages();
    EXPECT_FALSE(Host().IsOpen());

    CSynth& synth = h.Synth();
    ASSERT_TRUE(Host().OpenAsio(0, &synth));
    CAudioDriver* pFirst = Host().GetDriver();
    EXPECT_EQ(0, Host().OpenDriver(0));
    EXPECT_EQ(pFirst, Host().GetDriver());
    EXPECT_EQ(1, m_created);

    Host().SetActiveSynth(&synth);          // the owner already: nothing
    EXPECT_TRUE(Host().IsOpen());
    Host().SetActiveSynth(nullptr);         // unloads
    EXPECT_FALSE(Host().IsOpen());
    EXPECT_EQ(nullptr, Host().GetOwner());

    ASSERT_TRUE(Host().OpenAsio(0, &synth));
    Host().ReleaseSynth(&synth);
    EXPECT_FALSE(Host().IsOpen());
}

TEST_F(AsioDriverHostTest, MessagesAndRates)
{
    struct Case
    {
        int selector, value, answer;
    };
    const Case cases[] = {
        {1, 2, 1}, {1, 3, 1}, {1, 4, 0}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}, {1, 8, 0},
        {2, 0, 2}, {4, 0, 0}, {5, 0, 1}, {6, 0, 1}, {7, 0, 1}, {99, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, Host().Message(c.selector, c.value)) << c.selector << "/" << c.value;

    // No driver: a rate is stored and accepted.
    EXPECT_TRUE(Host().SetSampleRate(48000.0));
    EXPECT_FLOAT_EQ(48000.0f, Host().GetSampleRate());
    Host().ShowControlPanel();
    ASSERT_EQ(1u, h.Messages().GetCount());
    EXPECT_EQ(CString("No driver open"), h.Messages().GetMessages()[0].text);
    EXPECT_EQ(CString("ASIO Panel"), h.Messages().GetMessages()[0].caption);

    m_setup.refuseRate = true;
    ASSERT_EQ(0, Host().OpenDriver(0));
    EXPECT_FALSE(Host().SetSampleRate(96000.0));
    EXPECT_FLOAT_EQ(44100.0f, Host().GetSampleRate());
}

} // namespace
