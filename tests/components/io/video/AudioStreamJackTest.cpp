// Audio Stream In on a real-time driver: a wave file the test writes, decoded
// by libvlc into the ring, read by JACK's process thread through ASIO Out on
// a private dummy server, and heard by a JACK client of the test's own.
// The names hold "Jack": these run with the real-time tests, one at a time.
#include "audio/AsioDriverHost.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/AsioOut.h"
#include "components/io/video/AudioStreamIn.h"
#include "core/InstFactory.h"
#include "core/LibraryChecks.h"
#include "platform/audio/AudioDriver.h"
#include "platform/thread/MainLoop.h"
#include "tests/components/io/DeviceTestSupport.h"
#include "tests/platform/audio/JackTestServer.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/InterleavedWave.h"
#include "tests/support/JackCapture.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/TextSource.h"
#include "tests/support/WaveAnalysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace
{
constexpr int kAudioStreamInKind = 603;
constexpr int kAsioOutKind = 160;
constexpr int kRate = 48000;
constexpr int kPeriod = 1024;

class AudioStreamJackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server = std::make_unique<CJackTestServer>(kRate, kPeriod);
        if (!m_server->IsRunning())
            GTEST_SKIP() << "jackd is not available";
        InitMainThread();
        ResetLibraryCheckWarnings();
        InstallAsioDriverHost();
        RegisterAsioOutKinds(CInstFactory::Instance());
        Host().SetDriverTable({ { "JACK", [] { return CreateAudioDriverJack(); } } });
        ASSERT_TRUE(h.Synth().SetSampleRate(kRate, true));
        m_listener = std::make_unique<CJackCapture>();
        m_pIn = h.Add<CInstAudioStreamIn>(GetSymbolByKind(kAudioStreamInKind));
        m_pSource = h.Add<CTextSource>(h.MakeKind({}, { ConnString }, 901));
        ASSERT_NE(nullptr, h.Link(m_pSource, 0, m_pIn, 0));
    }
    void TearDown() override
    {
        if (!m_server->IsRunning())
            return;
        if (m_pIn->IsRunning())
            Trigger(3);
        h.Synth().StopAsio(true);
        Host().UnloadDriver();
        Host().SetDriverTable(DefaultAudioDrivers());
        SetAudioDriverHost(nullptr);
    }
    static CAsioDriverHost& Host() { return CAsioDriverHost::Instance(); }

    // Left and Right into an ASIO Out running on JACK, its two playback
    // ports connected to the listener's inputs.
    void PlayIntoJack()
    {
        m_pOut = h.Add<CInstAsioOut>(GetSymbolByKind(kAsioOutKind));
        m_pOut->SelectOption(0, true);
        ASSERT_EQ(m_pOut, GetCurrentAsioOut());
        ASSERT_EQ(kPeriod, h.Synth().GetAsioBufferSize());
        ASSERT_NE(nullptr, h.Link(m_pIn, 0, m_pOut, 0));
        ASSERT_NE(nullptr, h.Link(m_pIn, 1, m_pOut, 1));
        h.Synth().Recompile(true);
        ASSERT_TRUE(m_pOut->IsBuilt());
        ASSERT_TRUE(m_listener->IsOpen());
        ASSERT_TRUE(m_listener->ConnectFrom("schematic:playback_1", 0));
        ASSERT_TRUE(m_listener->ConnectFrom("schematic:playback_2", 1));
    }
    void Trigger(int input) { m_pIn->L2R_TriggerId(h.Synth().NewTriggerId(), input); }
    // libvlc pauses and plays on asynchronously, and on a busy machine its
    // threads may take seconds to do it: what is heard is judged once the
    // decoder has done what it was told, not after a time of the machine's.
    // Resting: no decoded buffer for a quarter of a second (a playing
    // stream brings one every 50 ms).
    bool WaitUntilDecodingRests()
    {
        int64_t seen = -1;
        auto since = std::chrono::steady_clock::now();
        return DrainUntil([&]
        {
            const int64_t frames = m_pIn->GetFramesReceived();
            const auto now = std::chrono::steady_clock::now();
            if (frames != seen)
            {
                seen = frames;
                since = now;
            }
            return now - since > std::chrono::milliseconds(250);
        }, 15000);
    }
    bool WaitUntilDecodingGoesOn()
    {
        const int64_t before = m_pIn->GetFramesReceived();
        return DrainUntil([&] { return m_pIn->GetFramesReceived() > before; }, 15000);
    }
    // seconds of both channels as the listener hears them after settle
    // seconds, the main thread's events drained meanwhile.
    void Listen(double settle, double seconds)
    {
        for (double part : { settle, seconds })
            ASSERT_TRUE(m_listener->RecordFor(size_t(part * kRate), [] { SyncEventQueue::Instance().Drain(); },
                                              std::chrono::milliseconds(int(part * 1000) + 10000)))
                << "the server's cycles stopped";
    }

    std::unique_ptr<CJackTestServer> m_server;
    CStreamHarness h;
    std::unique_ptr<CJackCapture> m_listener;   // a client of the test's server
    CInstAudioStreamIn* m_pIn = nullptr;
    CTextSource* m_pSource = nullptr;
    CInstAsioOut* m_pOut = nullptr;
};

// Both channels of the file's 440 Hz reach the server's graph at the level
// written; paused, they fall silent once the ring's contents are taken, and
// Pause/Play again brings the tone back once the decoder plays on.
TEST_F(AudioStreamJackTest, A440HzStereoWaveFileReachesJackAndFallsSilentWhenPaused)
{
    const std::filesystem::path path = BuildFolderFile("audio-stream-in-jack-440.wav");
    ASSERT_TRUE(WriteInterleavedWave(path.string(), StereoSineFrames(440.0, 8.0, kRate, 0.5), 2, kRate));
    ASSERT_NO_FATAL_FAILURE(PlayIntoJack());
    m_pSource->m_text = path.string().c_str();
    Trigger(1);
    ASSERT_TRUE(m_pIn->IsRunning()) << m_pIn->GetStartError();
    ASSERT_TRUE(DrainUntil([&] { return m_pIn->GetState() == 1 && m_pIn->GetFramesReceived() > 0; }, 15000))
        << "no decoded buffer: " << m_pIn->GetLogText().GetString();
    EXPECT_EQ(kRate, m_pIn->GetRingLength());

    // The ring starts half empty: the tone comes out half a ring after the
    // first samples went in; a second more lets the indices settle.
    ASSERT_NO_FATAL_FAILURE(Listen(1.5, 0.25));
    for (int channel = 0; channel < 2; channel++)
    {
        const std::vector<float> heard = m_listener->GetSamples(channel);
        const double peak = ToneMagnitude(heard, 440.0, kRate);
        EXPECT_NEAR(0.25, peak, 0.05) << "channel " << channel;
        const CTone other = LoudestTone(heard, kRate, 100.0, 5000.0, 20.0, 440.0);
        EXPECT_LT(other.magnitude, peak / 20.0) << "channel " << channel << ": " << other.frequency << " Hz";
    }

    Trigger(2);
    ASSERT_EQ(2, m_pIn->GetState());
    ASSERT_TRUE(WaitUntilDecodingRests()) << "the decoder did not pause";
    ASSERT_NO_FATAL_FAILURE(Listen(1.5, 0.25));
    for (int channel = 0; channel < 2; channel++)
    {
        const std::vector<float> paused = m_listener->GetSamples(channel);
        for (size_t i = 0; i < paused.size(); i++)
            ASSERT_EQ(0.0f, paused[i]) << "channel " << channel << ", frame " << i;
    }

    Trigger(2);
    ASSERT_EQ(1, m_pIn->GetState());
    ASSERT_TRUE(WaitUntilDecodingGoesOn()) << "the decoder did not play on";
    ASSERT_NO_FATAL_FAILURE(Listen(1.5, 0.25));
    EXPECT_NEAR(0.25, ToneMagnitude(m_listener->GetSamples(0), 440.0, kRate), 0.05) << "after playing on";
}
} // namespace
