// Audio Stream In on real media: wave files the test writes, decoded by
// libvlc into the ring and played through ASIO Out on a simulated driver;
// its play state and position; media that cannot be played.
#include "audio/AsioDriverHost.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/AsioOut.h"
#include "components/io/video/AudioStreamIn.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/LibraryChecks.h"
#include "platform/audio/AudioDriverSimulated.h"
#include "platform/thread/MainLoop.h"
#include "tests/components/io/DeviceTestSupport.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/InterleavedWave.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/TextSource.h"
#include "tests/support/WaveAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

namespace
{
constexpr int kAudioStreamInKind = 603;
constexpr int kAsioOutKind = 160;
constexpr int kRate = 44100;
constexpr int kBlock = 512;

// Every value an Int output sends, in order.
class CIntProbe : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override
    {
        m_values.push_back(GetInputAt(0)->R2L_GetInt(triggerId));
    }
    std::vector<int> m_values;
};

// A stereo sine of frequency Hz, seconds long, at half scale.
std::filesystem::path WriteSineWave(const char* name, double frequency, double seconds)
{
    const std::filesystem::path path = BuildFolderFile(name);
    const std::vector<float> samples = StereoSineFrames(frequency, seconds, kRate, 0.5);
    EXPECT_TRUE(WriteInterleavedWave(path.string(), samples, 2, kRate));
    return path;
}

class AudioStreamMediaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        ResetLibraryCheckWarnings();
        InstallAsioDriverHost();
        RegisterAsioOutKinds(CInstFactory::Instance());
        m_setup.inputs = 0;
        m_setup.outputs = 2;
        m_setup.preferredSize = kBlock;
        m_setup.sampleRate = kRate;
        Host().SetDriverTable({ { "Two Out", [this] { return std::make_unique<CAudioDriverSimulated>(m_setup); } } });
        ASSERT_TRUE(h.Synth().SetSampleRate(kRate, true));
        m_pIn = h.Add<CInstAudioStreamIn>(GetSymbolByKind(kAudioStreamInKind));
        m_pSource = h.Add<CTextSource>(h.MakeKind({}, { ConnString }, 901));
        ASSERT_NE(nullptr, h.Link(m_pSource, 0, m_pIn, 0));
        m_pState = h.Add<CIntProbe>(h.MakeKind({ ConnInt }, {}, 902));
        ASSERT_NE(nullptr, h.Link(m_pIn, 2, m_pState, 0));
    }
    void TearDown() override
    {
        h.Synth().StopAsio(true);
        Host().UnloadDriver();
        Host().SetDriverTable(DefaultAudioDrivers());
        SetAudioDriverHost(nullptr);
    }
    static CAsioDriverHost& Host() { return CAsioDriverHost::Instance(); }

    // Audio Stream In's Left and Right into a running ASIO Out.
    void PlayIntoAsioOut()
    {
        m_pOut = h.Add<CInstAsioOut>(GetSymbolByKind(kAsioOutKind));
        m_pOut->SelectOption(0, true);
        ASSERT_EQ(m_pOut, GetCurrentAsioOut());
        ASSERT_NE(nullptr, h.Link(m_pIn, 0, m_pOut, 0));
        ASSERT_NE(nullptr, h.Link(m_pIn, 1, m_pOut, 1));
        h.Synth().Recompile(true);
        ASSERT_TRUE(m_pOut->IsBuilt());
    }
    void Trigger(int input) { m_pIn->L2R_TriggerId(h.Synth().NewTriggerId(), input); }
    void Start(const std::filesystem::path& path)
    {
        m_pSource->m_text = path.string().c_str();
        Trigger(1);
    }
    // frames of the driver's left channel, block by block as the host
    // hands them (the engine's audio inputs read their block first).
    std::vector<float> Render(int frames)
    {
        std::vector<float> left;
        std::vector<float> l(kBlock);
        std::vector<float> r(kBlock);
        float* pointers[2] = { l.data(), r.data() };
        for (int done = 0; done < frames; done += kBlock)
        {
            EXPECT_EQ(0, h.Synth().ProcessAsioBlock(nullptr, pointers, 0, 2, kBlock, 0.0));
            left.insert(left.end(), l.begin(), l.end());
        }
        return left;
    }
    CString Log() { return m_pIn->GetLogText(); }
    // Blocks as a driver would ask for them over seconds, the main thread's
    // events drained between them; the left channel.
    std::vector<float> RenderInRealTime(double seconds)
    {
        std::vector<float> left;
        const auto start = std::chrono::steady_clock::now();
        while (left.size() < size_t(seconds * kRate))
        {
            SyncEventQueue::Instance().Drain();
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            while (left.size() < size_t(elapsed.count() * kRate))
            {
                const std::vector<float> block = Render(kBlock);
                left.insert(left.end(), block.begin(), block.end());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return left;
    }

    SimulatedDriverSetup m_setup;
    CStreamHarness h;
    CInstAudioStreamIn* m_pIn = nullptr;
    CTextSource* m_pSource = nullptr;
    CIntProbe* m_pState = nullptr;
    CInstAsioOut* m_pOut = nullptr;
};

// A 440 Hz wave file plays at 440 Hz through ASIO Out; paused, the outputs
// fall silent once the ring's contents are taken; stopped, the log empties.
TEST_F(AudioStreamMediaTest, A440HzWaveFilePlaysThroughAsioOutAndFallsSilentWhenPaused)
{
    const std::filesystem::path path = WriteSineWave("audio-stream-in-440.wav", 440.0, 4.0);
    PlayIntoAsioOut();
    Trigger(2);
    EXPECT_TRUE(m_pState->m_values.empty()) << "Pause/Play while stopped does nothing";

    Start(path);
    ASSERT_TRUE(m_pIn->IsRunning()) << m_pIn->GetStartError();
    ASSERT_TRUE(DrainUntil([&] { return !Log().IsEmpty() && m_pIn->GetState() == 1; }, 15000))
        << "no decoded buffer: " << Log().GetString();
    EXPECT_NE(-1, Log().Find("channels=2,rate=44100")) << Log().GetString();
    EXPECT_EQ(44100, m_pIn->GetRingLength());
    // libvlc paces its decoding by the clock, and the driver's blocks come
    // at the same pace; once the indices have found their distance, the
    // output is the file's tone.
    std::vector<float> heard = RenderInRealTime(1.5);
    heard.erase(heard.begin(), heard.end() - kRate / 4);
    const double peak = ToneMagnitude(heard, 440.0, kRate);
    EXPECT_NEAR(0.25, peak, 0.05);
    const CTone other = LoudestTone(heard, kRate, 100.0, 5000.0, 20.0, 440.0);
    EXPECT_LT(other.magnitude, peak / 20.0) << other.frequency << " Hz";

    Trigger(2);
    EXPECT_EQ(2, m_pIn->GetState());
    const std::vector<float> paused = RenderInRealTime(1.5);
    for (size_t i = paused.size() - kRate / 4; i < paused.size(); i++)
        ASSERT_EQ(0.0f, paused[i]) << i;
    Trigger(2);
    EXPECT_EQ(1, m_pIn->GetState());

    Trigger(3);
    EXPECT_EQ(0, m_pIn->GetState());
    EXPECT_FALSE(m_pIn->IsRunning());
    EXPECT_TRUE(Log().IsEmpty());
    EXPECT_EQ((std::vector<int> { 1, 2, 1, 0 }), m_pState->m_values);
}

// Played to its end: State 0 and Pos 100.
TEST_F(AudioStreamMediaTest, AtTheMediasEndStateIsZeroAndPosIsAHundred)
{
    const std::filesystem::path path = WriteSineWave("audio-stream-in-short.wav", 440.0, 0.3);
    Start(path);
    // The file may be over before the first event is handled: State need
    // not have shown 1.
    ASSERT_TRUE(DrainUntil([&] { return m_pIn->GetPosition() == 100.0f; }, 15000)) << m_pIn->GetPosition();
    EXPECT_EQ(0, m_pIn->GetState());
    EXPECT_TRUE(m_pState->m_values.empty() || m_pState->m_values.back() == 0);
}

struct BadMedia
{
    const char* name;
    const char* location;       // "" : a damaged file the test writes
};
void PrintTo(const BadMedia& c, std::ostream* os) { *os << c.name; }

class AudioStreamBadMediaTest : public AudioStreamMediaTest, public ::testing::WithParamInterface<BadMedia> {};

// Nothing plays, nothing hangs: the start returns, the state settles at 0
// and the outputs stay silent.
TEST_P(AudioStreamBadMediaTest, GivesSilenceWithoutHangingTheMainThread)
{
    std::filesystem::path location = GetParam().location;
    if (location.empty())
    {
        location = BuildFolderFile("audio-stream-in-damaged.wav");
        std::ofstream file(location, std::ios::binary);
        file << "RIFF\x10\x00\x00\x00WAVEfmt garbage that is not a wave file";
    }
    PlayIntoAsioOut();
    const auto before = std::chrono::steady_clock::now();
    Start(location);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    DrainFor(1500);
    EXPECT_EQ(0, m_pIn->GetState());
    for (float v : Render(kRate / 10))
        ASSERT_EQ(0.0f, v);
    Trigger(3);
}

INSTANTIATE_TEST_SUITE_P(Media, AudioStreamBadMediaTest, ::testing::Values(
    BadMedia { "MissingFile", "/nonexistent/none.wav" },
    BadMedia { "DamagedFile", "" },
    BadMedia { "DeadUrl", "http://127.0.0.1:9/none.wav" },
    BadMedia { "BlankSource", "   " }),
    [](const ::testing::TestParamInfo<BadMedia>& info) { return std::string(info.param.name); });
}
