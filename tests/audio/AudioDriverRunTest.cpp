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

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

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

    CStreamHarness h;
};

std::filesystem::path BuildFolderFile(const char* name)
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

// Magnitude of the signal's component at frequency (a single DFT bin).
double Magnitude(const std::vector<float>& samples, double frequency, double rate)
{
    double re = 0.0;
    double im = 0.0;
    for (size_t n = 0; n < samples.size(); ++n)
    {
        const double phase = 2.0 * kPi * frequency * double(n) / rate;
        re += samples[n] * std::cos(phase);
        im -= samples[n] * std::sin(phase);
    }
    return std::sqrt(re * re + im * im) / double(samples.size());
}

TEST_F(AudioDriverRunTest, OfflineDriverWritesAWaveFileOfTheSine)
{
    const std::filesystem::path path = BuildFolderFile("offline-sine-1000Hz.wav");
    std::filesystem::remove(path);
    OfflineDriverSetup setup;
    setup.filePath = path.string();
    setup.seconds = 1.0;
    setup.sampleRate = 48000.0;
    setup.outputs = 2;
    setup.blockSize = 512;
    setup.hold = true;
    CAudioDriverOffline* pDriver = nullptr;
    CAsioDriverHost::Instance().SetDriverTable({{"Offline", [&] {
        auto p = std::make_unique<CAudioDriverOffline>(setup);
        pDriver = p.get();
        return p;
    }}});
    CTestAudioOut* pOut = AddSine(1000.0, 48000.0);
    h.Synth().StartAsio(false);
    ASSERT_EQ(audioAsio, GetAudioState());
    ASSERT_NE(nullptr, pDriver);
    h.Synth().Recompile(true);
    ASSERT_TRUE(pOut->IsBuilt());
    pDriver->Release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pDriver->IsFinished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(pDriver->IsFinished());
    EXPECT_EQ(48000, pDriver->GetFramesWritten());
    h.Synth().StopAsio(false);
    EXPECT_GT(pOut->m_copies, 0);

    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(44u + 48000u * 2u * 4u, bytes.size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 8, "WAVEfmt ", 8));
    std::vector<float> left(48000);
    std::vector<float> right(48000);
    for (size_t n = 0; n < left.size(); ++n)
    {
        std::memcpy(&left[n], bytes.data() + 44 + n * 8, 4);
        std::memcpy(&right[n], bytes.data() + 44 + n * 8 + 4, 4);
    }
    // The sine's bin stands far above every other bin from 100 Hz to 5 kHz;
    // the unlinked second channel is silent.
    const double peak = Magnitude(left, 1000.0, 48000.0);
    EXPECT_NEAR(0.25, peak, 0.02);
    for (int f = 100; f <= 5000; f += 100)
    {
        if (f == 1000)
            continue;
        EXPECT_LT(Magnitude(left, f, 48000.0), peak / 100.0) << f << " Hz";
    }
    EXPECT_EQ(0.0, Magnitude(right, 1000.0, 48000.0));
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
    const int copiesBefore = pOut->m_copies;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int missed = host.GetDriver()->GetMissedBlocks() - missedBefore;
    const int copies = pOut->m_copies - copiesBefore;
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
    EXPECT_GT(pOut->m_copies, 20);

    // Suspended: blocks keep coming, the engine is not called.
    h.Synth().SuspendAudio(true, true, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int copies = pOut->m_copies;
    const int blocks = ds.GetBlockCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(ds.GetBlockCount(), blocks);
    EXPECT_EQ(copies, pOut->m_copies);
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
