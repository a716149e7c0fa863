// Audio through a script, end to end: a sine goes through Mono to Frame, a
// script that halves each frame and Frame to Mono into the left channel of
// an ASIO Out, the sine itself into the right. Rendered by the offline
// driver in blocks of 4,096 frames, the left channel is the right one block
// late and halved, sample for sample. The same schematic exported by
// build_example --module and run headless by the run-time renders the same
// samples (the builder is found as the other export tests find it).
#include "ruby/RubyTestSupport.h"

#include "core/InstInput.h"
#include "settings/AppFolders.h"
#include "support/AppTestSupport.h"
#include "tests/support/BuiltPrograms.h"
#include "tests/support/ChildLeakOptions.h"
#include "tests/support/OfflineAsioRender.h"

#include <algorithm>
#include <sstream>

namespace
{

constexpr int kBlock = 4096;
constexpr int kFloatKind = 11;
constexpr int kSineKind = 33;
constexpr int kAsioOutKind = 160;
constexpr int kFrameToMonoKind = 1033;
constexpr int kMonoToFrameKind = 1034;

// Each frame that comes in goes out again at half its level, as a new frame.
const char* const kHalving =
    "def event i, v\n"
    " half = Frame.new(v.size)\n"
    " v.size.times { |k| half[k] = v[k] * 0.5 }\n"
    " output 0, half\n"
    "end";

// The same, taking longer over each frame than half a block of 4,096 frames
// at 48 kHz (43 ms): a real-time driver would give up on it, an offline
// render waits.
const char* const kSlowHalving =
    "def event i, v\n"
    " sleep 0.1\n"
    " half = Frame.new(v.size)\n"
    " v.size.times { |k| half[k] = v[k] * 0.5 }\n"
    " output 0, half\n"
    "end";

// Where the first sample differs, in words; empty when none does.
std::string FirstDifference(const std::vector<float>& expected, const std::vector<float>& actual, size_t count)
{
    for (size_t n = 0; n < count; n++)
    {
        if (expected[n] != actual[n])
        {
            std::ostringstream text;
            text << "frame " << n << " (block " << n / kBlock << "): expected " << expected[n] << ", got " << actual[n];
            return text.str();
        }
    }
    return std::string();
}

class RubyFrameChainTest : public CRubyTest
{
protected:
    void SetUp() override
    {
        m_render.SetBlockSize(kBlock);
        m_render.InstallInRuntimeTable();
    }

    void TearDown() override
    {
        s.Synth().StopAsio(true);
        m_render.Uninstall();
    }

    // The chain in a module of its own, its ASIO Out on the offline driver
    // (the choice saved with it); the module's record, headed as a module
    // file, in *pRecord.
    CInstAsioOut* Build(Bytes* pRecord, const char* code)
    {
        CInstCustom* pTop = PlaceModule(s.Module(), 10, 10, "Frame Chain");
        auto link = [pTop](CInst* pFrom, int outIndex, CInst* pTo, int inIndex) {
            EXPECT_NE(nullptr, LinkAsEditor(pTop, pFrom, outIndex, pTo, inIndex)) << pTo->GetCaption().Std();
        };
        // 440 Hz at 48 kHz, given as a fraction of half the rate: the same
        // samples at any rate.
        CInst* pFrequency = Place(pTop, kFloatKind, 2, 2, "frequency");
        TypeLine(pFrequency, "0.0183333333");
        CInst* pSine = Place(pTop, kSineKind, 10, 2, "sine");
        link(pFrequency, 0, pSine, 0);
        CInst* pCapture = Place(pTop, kMonoToFrameKind, 18, 2, "capture");
        link(pSine, 0, pCapture, 0);

        CRubyRecordSpec spec;
        spec.code = code;
        spec.inputs = { { ConnValue, "frame" } };
        spec.outputs = { { ConnValue, "half" } };
        CInstRubyEditE* pScript = Script(spec, kNewestRubyVersion, pTop);
        pScript->SetCaption("halving");
        m_pScript = pScript;
        EXPECT_TRUE(pScript->HasEventMethod()) << pScript->GetErrorText().Std();
        link(pCapture, 0, pScript, 0);
        CInst* pPlay = Place(pTop, kFrameToMonoKind, 34, 2, "play");
        link(pScript, 0, pPlay, 0);

        // The driver's choice gives the output its two inputs.
        auto* pOut = static_cast<CInstAsioOut*>(Place(pTop, kAsioOutKind, 42, 2, "out"));
        m_render.SetPath(BuildFolderFile("ruby-frame-chain-build.wav"));
        pOut->RefreshOptions();
        pOut->SelectOption(m_render.Option(), true);
        EXPECT_EQ(2, pOut->GetInputCount());
        if (pOut->GetInputCount() == 2)
        {
            link(pPlay, 0, pOut, 0);
            link(pSine, 0, pOut, 1);
        }
        *pRecord = WithHead(CurrentFileVersion(), SaveRecord(pTop));
        if (m_render.Driver())
            m_render.Driver()->Release();
        pOut->ClearOption(m_render.Option());
        return pOut;
    }

    // The chain rendered here: the wave, the module file's bytes.
    void RenderHere(CFloatWave* pWave, Bytes* pRecord, const char* code = kHalving)
    {
        CInstAsioOut* pOut = Build(pRecord, code);
        ASSERT_FALSE(HasFailure());
        m_render.Render(pOut, "ruby-frame-chain.wav", pWave);
    }

    COfflineAsioRender m_render;
    CInstRubyEditE* m_pScript = nullptr;
};

// The left channel as the halving script makes it: the right one, a block
// of the frame taps (4,096 frames, however long the driver's block) late
// and halved.
void ExpectOneBlockLateAndHalved(const CFloatWave& wave)
{
    const std::vector<float>& left = wave.samples[0];
    const std::vector<float>& right = wave.samples[1];
    EXPECT_NEAR(0.5, ToneMagnitude(right, 440.0, 48000.0), 0.02) << "the sine itself, full scale";

    std::vector<float> expected(left.size(), 0.0f);
    for (size_t n = kBlock; n < expected.size(); n++)
        expected[n] = 0.5f * right[n - kBlock];
    EXPECT_EQ("", FirstDifference(expected, left, left.size()));
}

// Driver blocks longer than the taps' buffers run as consecutive blocks of
// 4,096 frames: the chain sounds the same as with blocks of 4,096.
class RubyFrameChainLongBlockTest : public RubyFrameChainTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        RubyFrameChainTest::SetUp();
        m_render.SetBlockSize(GetParam());
    }
};

}

TEST_P(RubyFrameChainLongBlockTest, PlaysEveryChunkOneTapBlockLate)
{
    CFloatWave wave;
    Bytes record;
    ASSERT_NO_FATAL_FAILURE(RenderHere(&wave, &record));
    ExpectOneBlockLateAndHalved(wave);
}

// Blocks of a whole number of chunks, and blocks whose last chunk is short.
INSTANTIATE_TEST_SUITE_P(DriverBlocks, RubyFrameChainLongBlockTest,
                         ::testing::Values(2 * kBlock, kBlock + 78, kBlock + 904));

TEST_F(RubyFrameChainTest, TheLeftChannelIsTheRightOneBlockLateAndHalved)
{
    CFloatWave wave;
    Bytes record;
    ASSERT_NO_FATAL_FAILURE(RenderHere(&wave, &record));
    ExpectOneBlockLateAndHalved(wave);
}

TEST_F(RubyFrameChainTest, AnOfflineRenderWaitsForASlowScript)
{
    CFloatWave wave;
    Bytes record;
    ASSERT_NO_FATAL_FAILURE(RenderHere(&wave, &record, kSlowHalving));
    ExpectOneBlockLateAndHalved(wave);
    EXPECT_FALSE(m_pScript->IsOff());
    EXPECT_EQ(CString(), m_pScript->GetErrorText());
}

TEST_F(RubyFrameChainTest, ExportedAndRunHeadlessItRendersTheSameSamples)
{
    const CBuiltPrograms programs = FindBuiltPrograms();
    if (!programs.found)
    {
        if (programs.required)
            FAIL() << "missing " << programs.buildExample << " or " << programs.runtime;
        GTEST_SKIP() << "build_example and runtime are not built in this folder";
    }
    CFloatWave here;
    Bytes record;
    ASSERT_NO_FATAL_FAILURE(RenderHere(&here, &record));

    CAppTempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    WriteBytes(folder / "frame-chain.mod", record);
    const std::string program = folder / "frame-chain";
    const CProcessResult built = RunCommand(ShellQuoted(programs.buildExample) + " --runtime " + ShellQuoted(programs.runtime) +
                                            " --module " + ShellQuoted(folder / "frame-chain.mod") + " --out " +
                                            ShellQuoted(program) + " 2>&1");
    ASSERT_EQ(0, built.exitCode) << built.output;

    // The run-time's offline driver in blocks of the same length; one
    // second at its own rate.
    const std::string settings = "[HKEY_CURRENT_USER\\Software\\Audio Drivers\\Offline]\n"
                                 "\"File\" = sz:\"" + folder / "out.wav" + "\"\n"
                                 "\"Seconds\" = dword:0x00000001\n"
                                 "\"Block Size\" = dword:0x00001000\n";
    WriteBytes(folder / "settings.ini", Bytes(settings.begin(), settings.end()));
    std::filesystem::create_directories(folder / "home");
    const std::string home = folder / "home";
    const CProcessResult ran = RunCommand("cd " + ShellQuoted(folder.Path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY" +
                                          " SCHEMATIC_SETTINGS_FILE=" + ShellQuoted(folder / "settings.ini") +
                                          " HOME=" + ShellQuoted(home) + " XDG_DATA_HOME=" + ShellQuoted(home + "/data") +
                                          " XDG_DOCUMENTS_DIR=" + ShellQuoted(home + "/documents") + " " +
                                          ShellQuoted(ChildLeakOptions(folder / "lsan-suppressions.txt")) +
                                          " timeout 60 " + ShellQuoted(program) + " 2>&1");
    ASSERT_EQ(0, ran.exitCode) << ran.output;
    EXPECT_NE(std::string::npos, ran.output.find("Offline audio written")) << ran.output;

    CFloatWave there;
    ASSERT_TRUE(ReadFloatWave(folder / "out.wav", &there));
    ASSERT_EQ(2, there.channels);
    const size_t count = std::min(here.GetFrameCount(), there.GetFrameCount());
    ASSERT_GT(count, size_t(4 * kBlock)) << there.GetFrameCount() << " frames";
    EXPECT_EQ("", FirstDifference(here.samples[1], there.samples[1], count)) << "the sine";
    EXPECT_EQ("", FirstDifference(here.samples[0], there.samples[0], count)) << "the halved frames";
}
