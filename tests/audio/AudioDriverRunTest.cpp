// The engine driven by real back ends through the ASIO driver host: a sine
// into an audio output rendered by the offline driver into a wave file
// (kept in the build folder for listening), and run in real time on a
// private JACK server.
#include "audio/AsioDriverHost.h"
#include "audio/DXLMain.h"
#include "platform/audio/AudioDriverOffline.h"
#include "platform/thread/MainLoop.h"
#include "tests/platform/audio/JackTestServer.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/WaveAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace
{

constexpr double kPi = 3.14159265358979323846;

class AudioDriverRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        InstallAsioDriverHost();
    }

    void TearDown() override
    {
        h.Synth().StopAsio(true);
        CAsioDriverHost::Instance().UnloadDriver();
        CAsioDriverHost::Instance().SetDriverTable(DefaultAudioDrivers());
        SetAudioDriverHost(nullptr);
    }

    // A two-pole resonator: y[n] = 2 cos(w) y[n-1] - y[n-2], a sine of
    // amplitude 0.5 at frequency Hz, into a one-channel output.
    CTestAudioOut* AddSine(double frequency, double rate)
    {
        const double w = 2.0 * kPi * frequency / rate;
        char text[512];
        std::snprintf(text, sizeof text,
                      "float y1=%.9g;float y2=0.0;float k=%.9g;movaps xmm0,y1;mulps xmm0,k;subps xmm0,y2;"
                      "movaps xmm1,y1;movaps y2,xmm1;movaps y1,xmm0;movaps out0,xmm0;",
                      0.5 * std::sin(w), 2.0 * std::cos(w));
        CTestCodeInst* pSine = h.AddCode(text, 0, 1);
        EXPECT_NE(nullptr, pSine);
        CTestAudioOut* pOut = h.AddAudioOut(1);
        if (pSine)
            h.Link(pSine, 0, pOut, 0);
        h.Synth().SetAsioOut(pOut);
        return pOut;
    }

    // Makes the host's one driver an offline driver of setup: m_pOffline is
    // the last one made, m_offlineOpens counts them.
    void UseOfflineDriver(const OfflineDriverSetup& setup)
    {
        CAsioDriverHost::Instance().SetDriverTable({{"Offline", [this, setup] {
            auto p = std::make_unique<CAudioDriverOffline>(setup);
            m_pOffline = p.get();
            ++m_offlineOpens;
            return p;
        }}});
    }

    CStreamHarness h;
    CAudioDriverOffline* m_pOffline = nullptr;
    int m_offlineOpens = 0;
};

TEST_F(AudioDriverRunTest, OfflineDriverWritesAWaveFileOfTheSine)
{
    const std::filesystem::path path = BuildFolderFile("offline-sine-1000Hz.wav");
    std::filesystem::remove(path);
    UseOfflineDriver(HeldOfflineSetup(path));
    CTestAudioOut* pOut = AddSine(1000.0, 48000.0);
    h.Synth().StartAsio(false);
    ASSERT_EQ(audioAsio, GetAudioState());
    ASSERT_NE(nullptr, m_pOffline);
    h.Synth().Recompile(true);
    ASSERT_TRUE(pOut->IsBuilt());
    m_pOffline->Release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!m_pOffline->IsFinished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(m_pOffline->IsFinished());
    EXPECT_EQ(48000, m_pOffline->GetFramesWritten());
    h.Synth().StopAsio(false);
    EXPECT_GT(pOut->m_copies.load(), 0);

    ASSERT_EQ(44u + 48000u * 2u * 4u, std::filesystem::file_size(path));
    CFloatWave wave;
    ASSERT_TRUE(ReadFloatWave(path, &wave));
    ASSERT_EQ(2, wave.channels);
    ASSERT_EQ(48000u, wave.GetFrameCount());
    EXPECT_EQ(48000, wave.sampleRate);
    const std::vector<float>& left = wave.samples[0];
    // The sine's bin stands far above every other bin from 100 Hz to 5 kHz;
    // the unlinked second channel is silent.
    const double peak = ToneMagnitude(left, 1000.0, 48000.0);
    EXPECT_NEAR(0.25, peak, 0.02);
    const CTone other = LoudestTone(left, 48000.0, 100.0, 5000.0, 100.0, 1000.0);
    EXPECT_LT(other.magnitude, peak / 100.0) << other.frequency << " Hz";
    EXPECT_EQ(0.0, ToneMagnitude(wave.samples[1], 1000.0, 48000.0));
}

// An engine at another rate takes the running offline driver's rate: the
// driver accepts the rate it already has, so the engine neither reopens it
// nor falls back to its old rate while the file is written at the driver's.
TEST_F(AudioDriverRunTest, EngineTakesTheRunningOfflineDriversOwnRate)
{
    const std::filesystem::path path = BuildFolderFile("offline-rate.wav");
    UseOfflineDriver(HeldOfflineSetup(path));
    AddSine(1000.0, 48000.0);
    ASSERT_EQ(44100.0f, h.Synth().GetSampleRate());
    h.Synth().StartAsio(false);
    ASSERT_EQ(audioAsio, GetAudioState());
    ASSERT_NE(nullptr, m_pOffline);
    ASSERT_TRUE(m_pOffline->IsRunning());

    h.Synth().UpdateSampleRateFromDevice(false);
    EXPECT_EQ(48000.0f, h.Synth().GetSampleRate());
    EXPECT_EQ(audioAsio, GetAudioState());
    EXPECT_EQ(1, m_offlineOpens) << "the driver was reopened";
    EXPECT_TRUE(m_pOffline->IsRunning());
    // While it writes, another rate is still refused: the file has one rate.
    EXPECT_EQ(audioOk, m_pOffline->SetSampleRate(48000.0));
    EXPECT_EQ(audioInvalidMode, m_pOffline->SetSampleRate(44100.0));
    h.Synth().StopAsio(false);
    std::filesystem::remove(path);
}

TEST_F(AudioDriverRunTest, JackRunsTheSineInRealTimeWithoutMissedBlocks)
{
    CJackTestServer server(48000, 1024);
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    CAsioDriverHost& host = CAsioDriverHost::Instance();
    host.SetDriverTable({{"JACK", [] { return CreateAudioDriverJack(); }}});
    CTestAudioOut* pOut = AddSine(440.0, 48000.0);
    h.Synth().StartAsio(false);
    ASSERT_EQ(audioAsio, GetAudioState());
    EXPECT_EQ(1024, h.Synth().GetAsioBufferSize());
    // The build holds the audio lock and may cost a block; the two seconds
    // of running are counted from after it.
    h.Synth().Recompile(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int missedBefore = host.GetDriver()->GetMissedBlocks();
    const int copiesBefore = pOut->m_copies.load();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int missed = host.GetDriver()->GetMissedBlocks() - missedBefore;
    const int copies = pOut->m_copies.load() - copiesBefore;
    h.Synth().StopAsio(false);
    EXPECT_FALSE(host.IsOpen());
    EXPECT_EQ(0, missed);
    // About 94 blocks in two seconds, every frame run once in order.
    EXPECT_GE(copies, 70);
    EXPECT_LE(copies, 110);
    ASSERT_FALSE(pOut->m_runs.empty());
    const uint32_t first = pOut->m_runs[0].counter;
    for (size_t i = 0; i < pOut->m_runs.size(); ++i)
        ASSERT_EQ(first + uint32_t(i), pOut->m_runs[i].counter) << i;
}

TEST_F(AudioDriverRunTest, DirectSoundStreamRunsTheEngineThroughJack)
{
    if (CAudioStream::HasStarted())
        GTEST_SKIP() << "PortAudio listed its devices earlier in this process, before this test's JACK server: "
                        "run the test on its own (as CTest does)";
    CJackTestServer server(48000, 256);
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    const int device = CAudioStream::FindHostApiOutputDevice("JACK Audio Connection Kit");
    ASSERT_GE(device, 0);
    InstallDirectSound();
    CDXLMain& ds = CDXLMain::Instance();
    CTestAudioOut* pOut = AddSine(440.0, 48000.0);
    h.Synth().SetAsioOut(nullptr);
    h.Synth().SetDirectSoundOut(pOut);
    pOut->m_selectedDevice = device;
    EXPECT_TRUE(h.Synth().SetSampleRate(48000, false));
    ds.SetActiveSynth(&h.Synth());          // no engine was active: starts it
    ASSERT_EQ(audioDirectSound, GetAudioState());
    EXPECT_TRUE(ds.IsRunning());
    EXPECT_EQ(48000.0, ds.GetSampleRate());
    EXPECT_EQ(-1, ds.Start(device, device, 48000.0));
    h.Synth().Recompile(true);
    ASSERT_TRUE(pOut->IsBuilt());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_GT(pOut->m_copies.load(), 20);

    // Suspended: blocks keep coming, the engine is not called.
    h.Synth().SuspendAudio(true, true, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int copies = pOut->m_copies.load();
    const int blocks = ds.GetBlockCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(ds.GetBlockCount(), blocks);
    EXPECT_EQ(copies, pOut->m_copies.load());
    h.Synth().ResumeAudio(false, false, false);

    EXPECT_EQ(1, h.Synth().StopDirectSound(true));
    EXPECT_FALSE(ds.IsRunning());
    EXPECT_EQ(0.0, ds.GetSampleRate());
    ds.ReleaseSynth(&h.Synth());
    EXPECT_EQ(nullptr, ds.GetActiveSynth());
    h.Synth().SetDirectSoundOut(nullptr);
    CAsioDriverHost::Instance().SetDirectSound(nullptr);
}

} // namespace

// An engine handed to the stereo stream directly (as the document and the
// window do, not through the driver host) leaves it when it goes: the next
// engine's start would otherwise stop the freed one.
TEST(DirectSoundOwner, AnEngineThatGoesLeavesTheStereoStream)
{
    {
        CSynth synth;
        CDXLMain::Instance().SetActiveSynth(&synth);
        ASSERT_EQ(&synth, CDXLMain::Instance().GetActiveSynth());
    }
    EXPECT_EQ(nullptr, CDXLMain::Instance().GetActiveSynth());
}

// The same for the driver host, which the window hands its engine directly
// whether or not the host serves the engines (installed): the next window's
// focus would otherwise stop the freed engine.
TEST(AsioOwner, AnEngineThatGoesLeavesTheDriverHostItWasHandedDirectly)
{
    SetAudioDriverHost(nullptr);
    {
        CSynth synth;
        CAsioDriverHost::Instance().SetActiveSynth(&synth);
        ASSERT_EQ(&synth, CAsioDriverHost::Instance().GetOwner());
    }
    EXPECT_EQ(nullptr, CAsioDriverHost::Instance().GetOwner());
}
