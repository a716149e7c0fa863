// The ASIO Out component over the simulated, offline and JACK drivers: the
// inputs that follow the driver, sound into the driver's buffers, silence,
// the sample counter, timed events inside a block, long blocks in chunks,
// the capture, the build report, relinks, too-large programs, saving the
// input count and the settings button.
#include "settings/AppSettings.h"
#include "audio/AsioDriverHost.h"
#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/AsioOut.h"
#include "components/Registry.h"
#include "components/io/AsioSettingsButton.h"
#include "components/stream/InstCodeEdit.h"
#include "components/stream/OscSine.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/MouseEvent.h"
#include "core/TimedEvent.h"
#include "core/TimedEventQueue.h"
#include "platform/audio/AudioDriverOffline.h"
#include "platform/audio/AudioDriverSimulated.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "tests/platform/audio/JackTestServer.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/WaveAnalysis.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace
{

constexpr int kAsioOutKind = 160;
// A power-of-two rate: sample times add up exactly, so timed events fall
// on whole frames.
constexpr int kRate = 32768;
constexpr double kDt = 1.0 / kRate;
constexpr int kEightDriver = 0;
constexpr int kTwoDriver = 1;

// An ASIO Out that records how the engine steps it.
class CRecordingAsioOut : public CInstAsioOut
{
public:
    using CInstAsioOut::CInstAsioOut;

    void RunOneSample(int frame, int channelCount) override
    {
        m_single.push_back(frame);
        CInstAsioOut::RunOneSample(frame, channelCount);
    }
    void RunSamples(int first, int end, int channelCount) override
    {
        m_rest.emplace_back(first, end);
        CInstAsioOut::RunSamples(first, end, channelCount);
    }

    std::vector<int> m_single;
    std::vector<std::pair<int, int>> m_rest;
};

// Records the component's sample counter when it runs: the number of
// frames computed before it since the build.
class CCounterProbe : public CTimedEventBase
{
public:
    CCounterProbe(double time, CInstAsioOut* pOut, std::vector<uint32_t>* pSeen) : m_pOut(pOut), m_pSeen(pSeen)
    {
        SetTime(time);
    }
    void Run() override { m_pSeen->push_back(m_pOut->GetSampleCounter()); }

private:
    CInstAsioOut* m_pOut;
    std::vector<uint32_t>* m_pSeen;
};

// Writes a value into every lane of a code variable of pInst in the running
// output's data area: what an event does to the stream between two frames.
class CLaneWrite : public CTimedEventBase
{
public:
    CLaneWrite(double time, CInstAsioOut* pOut, CTestCodeInst* pInst, const char* var, float value)
        : m_pOut(pOut), m_pInst(pInst), m_var(var), m_value(value)
    {
        SetTime(time);
    }
    void Run() override
    {
        const CVar* pVar = m_pInst->GetCodeObject()->FindVar(m_var);
        uint8_t* pData = m_pOut->GetSoundProcess()->GetDataArea();
        for (int lane = 0; lane < 4; lane++)
            std::memcpy(pData + pVar->m_address + 4 * lane, &m_value, sizeof m_value);
    }

private:
    CInstAsioOut* m_pOut;
    CTestCodeInst* m_pInst;
    const char* m_var;
    float m_value;
};

// A full build of the output at its time, as the engine's recompile does
// when a timed event (a program change from MIDI) asks for one.
class CBuildProbe : public CTimedEventBase
{
public:
    CBuildProbe(double time, CInstAsioOut* pOut) : m_pOut(pOut) { SetTime(time); }
    void Run() override { m_pOut->Build(); }

private:
    CInstAsioOut* m_pOut;
};

// Driver 0 has eight outputs named "Line 1" to "Line 8", driver 1 two
// outputs; neither has inputs, so output channel c is buffer entry c.
class AsioOutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        InstallAsioDriverHost();
        RegisterAsioOutKinds(CInstFactory::Instance());
        m_setups[kEightDriver].outputs = 8;
        for (int c = 1; c <= 8; c++)
            m_setups[kEightDriver].outputNames.push_back("Line " + std::to_string(c));
        m_setups[kTwoDriver].outputs = 2;
        for (SimulatedDriverSetup& setup : m_setups)
        {
            setup.inputs = 0;
            setup.preferredSize = 512;
            setup.sampleRate = kRate;
        }
        Host().SetDriverTable({ SimulatedEntry("Eight Out", kEightDriver), SimulatedEntry("Two Out", kTwoDriver) });
    }

    void TearDown() override
    {
        h.Synth().StopAsio(true);
        Host().UnloadDriver();
        Host().SetDriverTable(DefaultAudioDrivers());
        SetAudioDriverHost(nullptr);
    }

    AudioDriverEntry SimulatedEntry(const char* name, int index)
    {
        return { name, [this, index] {
            auto p = std::make_unique<CAudioDriverSimulated>(m_setups[index]);
            m_pDriver = p.get();
            ++m_created;
            return p;
        } };
    }

    static CAsioDriverHost& Host() { return CAsioDriverHost::Instance(); }

    template <class T = CInstAsioOut>
    T* AddAsioOut()
    {
        CSymbol* pKind = GetSymbolByKind(kAsioOutKind);
        EXPECT_NE(nullptr, pKind);
        return h.Add<T>(pKind);
    }

    CTestCodeInst* AddConstant(float value)
    {
        char text[128];
        std::snprintf(text, sizeof text, "float c=%.9g;movaps xmm0,c;movaps out0,xmm0;", double(value));
        CTestCodeInst* p = h.AddCode(text, 0, 1);
        EXPECT_NE(nullptr, p);
        return p;
    }

    // Frame k after a build gives k + 1.
    CTestCodeInst* AddCounter()
    {
        CTestCodeInst* p = h.AddCode("float acc=0.0;float one=1.0;movaps xmm0,acc;addps xmm0,one;"
                                     "movaps acc,xmm0;movaps out0,xmm0;", 0, 1);
        EXPECT_NE(nullptr, p);
        return p;
    }

    // pSource's output 0 into input 0 of a fresh ASIO Out on driver 1 (two
    // outputs), built and ready for blocks.
    template <class T = CInstAsioOut>
    T* RunningOutput(CInst* pSource, int driver = kTwoDriver)
    {
        T* pOut = AddAsioOut<T>();
        pOut->SelectOption(driver, true);
        EXPECT_EQ(audioAsio, GetAudioState());
        EXPECT_EQ(pOut, GetCurrentAsioOut());
        if (pSource)
        {
            EXPECT_NE(nullptr, h.Link(pSource, 0, pOut, 0));
        }
        h.Synth().Recompile(true);
        EXPECT_TRUE(pOut->IsBuilt());
        return pOut;
    }

    // One block straight into the engine, the way the driver host hands it.
    void ProcessBlock(int frames, int channels = 2)
    {
        m_outputs.assign(size_t(channels), std::vector<float>(size_t(frames), -7.0f));
        std::vector<float*> pointers;
        for (std::vector<float>& buffer : m_outputs)
            pointers.push_back(buffer.data());
        EXPECT_EQ(0, h.Synth().ProcessAsioBlock(nullptr, pointers.data(), 0, channels, frames, 0.0));
    }

    const float* DriverBuffer(int channel) const
    {
        return static_cast<const float*>(m_pDriver->GetBuffer(channel, m_pDriver->GetLastIndex()));
    }

    SimulatedDriverSetup m_setups[2];
    CAudioDriverSimulated* m_pDriver = nullptr;
    int m_created = 0;
    std::vector<std::vector<float>> m_outputs;
    CStreamHarness h;
};

// ---- Inputs and channels

TEST_F(AsioOutTest, DescriptorTextsAndNoInputsWithoutADriver)
{
    CInstAsioOut* pOut = AddAsioOut();
    ASSERT_EQ(1, pOut->GetOutputCount());
    EXPECT_EQ(ConnString, pOut->GetOutputAt(0)->GetType());
    EXPECT_EQ(CString("ASIO Out"), pOut->GetDisplayName());
    EXPECT_EQ(CString("Allows you to send mono data to an output on an ASIO device connected to your PC"),
              pOut->GetDescription());
    EXPECT_EQ(CString("<no devices>"), pOut->GetEmptyText());
    EXPECT_EQ(2, pOut->GetOptionCount());
    EXPECT_EQ(CString("Two Out"), pOut->GetOptionName(kTwoDriver));
    EXPECT_EQ(0, pOut->GetInputCount());
    EXPECT_EQ(pOut, h.Synth().GetAsioOut());
    EXPECT_FALSE(pOut->L2R_AmIRunning(0, 0));
    // The box leaves two units below the rows for the settings button.
    EXPECT_EQ(2 * 2 + 3 + 2, pOut->GetBoxHeight());
}

// Pages of this process that are resident, in KB.
long ResidentKilobytes()
{
    long pages = 0;
    long resident = 0;
    FILE* pFile = std::fopen("/proc/self/statm", "r");
    if (pFile != nullptr)
    {
        if (std::fscanf(pFile, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(pFile);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// An output's capture and channel buffers (about 4.4 MB) take memory only
// where a run writes them: every exported program that plays has one, and
// most never capture.
TEST_F(AsioOutTest, ANewOutputTakesNoMemoryForTheBuffersItHasNotWritten)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A fixed threshold: every buffer gets fresh pages of its own, as
            // at a program's start (a test process may have raised it).
            mallopt(M_MMAP_THRESHOLD, 128 * 1024);
            // The first one also brings in what every output shares.
            AddAsioOut();
            const long before = ResidentKilobytes();
            AddAsioOut();
            const long grown = ResidentKilobytes() - before;
            std::fprintf(stderr, "resident memory grew by %ld KB\n", grown);
            // Less than the capture buffer alone (390 KB): the rest of an
            // output (its program, lists and connectors) takes under 200 KB.
            const long captureKilobytes = long(CInstAsioOut::kCaptureSize * sizeof(float) / 1024);
            std::_Exit(before > 0 && grown < captureKilobytes - 40 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AsioOutTest, EightOutputsGiveEightLabelledMonoInputs)
{
    CInstAsioOut* pOut = AddAsioOut();
    pOut->SelectOption(kEightDriver, true);
    ASSERT_EQ(audioAsio, GetAudioState());
    EXPECT_TRUE(pOut->L2R_AmIRunning(0, 0));
    ASSERT_EQ(8, pOut->GetInputCount());
    for (int i = 0; i < 8; i++)
    {
        CInstInput* pInput = pOut->GetInputAt(short(i));
        EXPECT_EQ(ConnMono, pInput->GetType()) << i;
        EXPECT_EQ(CString(("Line " + std::to_string(i + 1)).c_str()), pInput->GetLabel()) << i;
        EXPECT_EQ(0, pInput->GetXOffset()) << i;
        EXPECT_EQ(2 * i + 3, pInput->GetYOffset()) << i;
        EXPECT_EQ(i, pInput->GetIndex()) << i;
    }
    EXPECT_EQ(19, pOut->GetBoxHeight());
}

TEST_F(AsioOutTest, FewerOutputsKeepLinkedInputsAndSpareTheRestInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int> linked;
        int inputsKept;
        std::vector<int> spares;        // original input numbers, front first
    };
    const Case cases[] = {
        { "input 7 linked", { 7 }, 8, {} },
        { "input 3 linked", { 3 }, 4, { 4, 5, 6, 7 } },
        { "none linked", {}, 2, { 2, 3, 4, 5, 6, 7 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CInstAsioOut* pOut = AddAsioOut();
        pOut->SelectOption(kEightDriver, true);
        ASSERT_EQ(8, pOut->GetInputCount());
        std::vector<CInstInput*> original;
        for (int i = 0; i < 8; i++)
            original.push_back(pOut->GetInputAt(short(i)));
        CTestCodeInst* pSource = AddConstant(0.25f);
        for (int i : c.linked)
            ASSERT_NE(nullptr, h.Link(pSource, 0, pOut, i));

        pOut->SelectOption(kTwoDriver, true);
        ASSERT_EQ(c.inputsKept, pOut->GetInputCount());
        for (int i = 0; i < c.inputsKept; i++)
        {
            CInstInput* pInput = pOut->GetInputAt(short(i));
            EXPECT_EQ(original[size_t(i)], pInput) << i;
            EXPECT_EQ(i < 2 ? ConnMono : ConnTemplate, pInput->GetType()) << i;
            EXPECT_EQ(i < 2 ? CString("Out " + std::to_string(i + 1)) : CString("*not applicable"), pInput->GetLabel())
                << i;
        }
        ASSERT_EQ(int(c.spares.size()), pOut->GetSpareInputCount());
        for (size_t s = 0; s < c.spares.size(); s++)
            EXPECT_EQ(original[size_t(c.spares[s])], pOut->GetSpareInput(int(s))) << "spare " << s;

        // Back to eight outputs: the same connectors, in their old order,
        // typed and labelled again, and no new one.
        pOut->SelectOption(kEightDriver, true);
        ASSERT_EQ(8, pOut->GetInputCount());
        EXPECT_EQ(0, pOut->GetSpareInputCount());
        for (int i = 0; i < 8; i++)
        {
            CInstInput* pInput = pOut->GetInputAt(short(i));
            EXPECT_EQ(original[size_t(i)], pInput) << i;
            EXPECT_EQ(i, pInput->GetIndex()) << i;
            EXPECT_EQ(ConnMono, pInput->GetType()) << i;
            EXPECT_EQ(CString(("Line " + std::to_string(i + 1)).c_str()), pInput->GetLabel()) << i;
        }
        pOut->ClearOption(kEightDriver);
        EXPECT_EQ(audioStopped, GetAudioState());
    }
}

TEST_F(AsioOutTest, AConstantReachesItsDriverBufferAndAnUnlinkedInputIsSilent)
{
    CInstAsioOut* pOut = RunningOutput(AddConstant(0.5f));
    ASSERT_NE(nullptr, m_pDriver);
    for (int block = 0; block < 2; block++)
    {
        ASSERT_TRUE(m_pDriver->Step());
        for (int k = 0; k < 512; k++)
        {
            ASSERT_EQ(0.5f, DriverBuffer(0)[k]) << "block " << block << " frame " << k;
            ASSERT_EQ(0.0f, DriverBuffer(1)[k]) << "block " << block << " frame " << k;
        }
    }
    EXPECT_EQ(1024u, pOut->GetSampleCounter());
}

// Nothing linked: the program has no per-sample code and the channels stay
// untouched, yet every block hands the driver silence over whatever its
// buffers held, the counter moves on by the block and no capture starts.
TEST_F(AsioOutTest, AnOutputWithNothingLinkedGivesSilenceOverOldBufferContents)
{
    CInstAsioOut* pOut = RunningOutput(nullptr);
    for (const int frames : { 1, 64, 512, 4096 })
    {
        const uint32_t before = pOut->GetSampleCounter();
        for (int block = 0; block < 3; block++)
        {
            ProcessBlock(frames);       // the buffers start as -7.0
            for (size_t c = 0; c < m_outputs.size(); c++)
                for (int k = 0; k < frames; k++)
                    ASSERT_EQ(0u, std::bit_cast<uint32_t>(m_outputs[c][size_t(k)]))
                        << frames << " frames, block " << block << ", channel " << c << ", frame " << k;
        }
        EXPECT_EQ(before + 3u * uint32_t(frames), pOut->GetSampleCounter()) << frames << " frames";
        EXPECT_EQ(0.0f, pOut->GetChannelSample(0, frames - 1)) << frames << " frames";
    }
    EXPECT_EQ(nullptr, pOut->R2L_GetFloatArray(0, 0));
    EXPECT_EQ(0, pOut->GetCapturedCount());
}

// Through the driver host, which keeps its output buffers from block to
// block and lets the engine leave silence it left before: an output that
// sounds, falls quiet (its source unlinked), sounds again and falls quiet
// again hands the driver its value, then silence in every frame, block
// after block.
TEST_F(AsioOutTest, TheDriverGetsSoundAndSilenceInTurnThroughTheHostsBuffers)
{
    CTestCodeInst* pConstant = AddConstant(0.5f);
    CInstAsioOut* pOut = RunningOutput(nullptr);
    ASSERT_NE(nullptr, m_pDriver);
    auto expectBlocks = [&](float first, const char* what)
    {
        for (int block = 0; block < 2; block++)
        {
            ASSERT_TRUE(m_pDriver->Step());
            for (int k = 0; k < 512; k++)
            {
                ASSERT_EQ(std::bit_cast<uint32_t>(first), std::bit_cast<uint32_t>(DriverBuffer(0)[k]))
                    << what << ", block " << block << ", frame " << k;
                ASSERT_EQ(0u, std::bit_cast<uint32_t>(DriverBuffer(1)[k]))
                    << what << ", block " << block << ", frame " << k;
            }
        }
    };
    for (int round = 0; round < 2; round++)
    {
        CLink* pLink = h.Link(pConstant, 0, pOut, 0);
        ASSERT_NE(nullptr, pLink);
        h.Synth().Recompile(true);
        expectBlocks(0.5f, "linked");
        pLink->Detach(true);
        delete pLink;
        h.Synth().Recompile(true);
        expectBlocks(0.0f, "unlinked");
    }
}

// Counts the calls every block makes to it as a frame component, a tap and
// a host audio input.
class CBlockHookInst : public CTestCodeInst, public CRubyToMonoInst, public CMonoToRubyInst, public CAudioInBlockInst
{
public:
    using CTestCodeInst::CTestCodeInst;

    void TakeFrame(int /*first*/, int /*frames*/) override { ++m_calls; }
    void CaptureFrame(int frames, bool partOfLongerBlock) override
    {
        ++m_calls;
        m_captures.emplace_back(frames, partOfLongerBlock);
    }
    void OnAudioBlock(int /*count*/) override { ++m_calls; }

    int m_calls = 0;
    std::vector<std::pair<int, bool>> m_captures;       // as a tap: frames, part of a longer block
};

namespace
{
// The block components' lists the hook can join, each with its
// registration pair.
using FRegister = void (*)(CSynth&, CInst*);
struct SBlockList
{
    const char* what;
    FRegister add;
    FRegister remove;
};
const SBlockList kBlockLists[] = {
    { "frame component", [](CSynth& s, CInst* p) { s.AddRubyToMono(p); },
      [](CSynth& s, CInst* p) { s.RemoveRubyToMono(p); } },
    { "tap", [](CSynth& s, CInst* p) { s.AddMonoToGraph(p); }, [](CSynth& s, CInst* p) { s.RemoveMonoToGraph(p); } },
    { "audio input", [](CSynth& s, CInst* p) { s.AddAudioInInst(p); },
      [](CSynth& s, CInst* p) { s.RemoveAudioInInst(p); } },
};
}

// A component in any of the block components' lists is handed every block
// (the blocks then leave the usual block's line), from the first block
// after it joined: the engine's flag of those lists follows every change.
// Once it has left its list it is handed none, and the counter still moves
// by every block.
TEST_F(AsioOutTest, BlockComponentsAreHandedEveryBlockWhileTheyAreRegistered)
{
    CInstAsioOut* pOut = RunningOutput(nullptr);
    auto* pHook = h.Add<CBlockHookInst>(h.MakeMonoKind(0, 0, 901));
    for (const SBlockList& c : kBlockLists)
    {
        const uint32_t counter = pOut->GetSampleCounter();
        c.add(h.Synth(), pHook);
        ProcessBlock(64);
        ProcessBlock(64);
        EXPECT_EQ(2, pHook->m_calls) << c.what;
        c.remove(h.Synth(), pHook);
        ProcessBlock(64);
        EXPECT_EQ(2, pHook->m_calls) << c.what;
        EXPECT_EQ(counter + 3u * 64u, pOut->GetSampleCounter()) << c.what;
        pHook->m_calls = 0;
    }
}

// A tap is told each block's length before it runs, and whether it is one
// of the chunks a driver block longer than the components' buffers runs as.
TEST_F(AsioOutTest, ATapHearsWhetherItsBlockIsAChunkOfALongerOne)
{
    RunningOutput(AddCounter());
    auto* pHook = h.Add<CBlockHookInst>(h.MakeMonoKind(0, 0, 901));
    h.Synth().AddMonoToGraph(pHook);
    const int most = CSynth::kMaxBlockFrames;
    for (int frames : { 64, most, most + 1, 9000, 100 })
        ProcessBlock(frames);
    h.Synth().RemoveMonoToGraph(pHook);
    const std::vector<std::pair<int, bool>> expected = {
        { 64, false }, { most, false }, { most, true }, { 1, true },
        { most, true }, { most, true }, { 9000 - 2 * most, true }, { 100, false },
    };
    EXPECT_EQ(expected, pHook->m_captures);
}

// A block walks those lists under the global audio lock, on the driver's
// thread: joining or leaving one waits for the block under way, whichever
// thread asks (a tap leaves its list from its destructor, with no lock of
// its own).
TEST_F(AsioOutTest, BlockComponentListsChangeOnlyBetweenBlocks)
{
    auto* pHook = h.Add<CBlockHookInst>(h.MakeMonoKind(0, 0, 901));
    for (const SBlockList& c : kBlockLists)
    {
        for (const FRegister change : { c.add, c.remove })
        {
            std::atomic<bool> changed { false };
            std::thread other;
            {
                CGlobalAudioLock blockUnderWay;
                other = std::thread([&] {
                    change(h.Synth(), pHook);
                    changed = true;
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                EXPECT_FALSE(changed.load()) << c.what << " changed during a block";
            }
            other.join();
            EXPECT_TRUE(changed.load()) << c.what;
        }
    }
}

// ---- Silence, counter, events and long blocks

TEST_F(AsioOutTest, AMutedBlockGivesZerosButStillRunsTheProgram)
{
    CInstAsioOut* pOut = RunningOutput(AddConstant(0.5f));
    h.Synth().SuspendAudio(true, true, false);
    ProcessBlock(512);
    for (const std::vector<float>& buffer : m_outputs)
        for (float v : buffer)
            ASSERT_EQ(0.0f, v);
    // The frames were computed all the same: the channel holds them and the
    // counter moved on.
    EXPECT_EQ(512u, pOut->GetSampleCounter());
    EXPECT_EQ(0.5f, pOut->GetChannelSample(0, 511));
    h.Synth().ResumeAudio(false, false, false);
    ProcessBlock(512);
    EXPECT_EQ(0.5f, m_outputs[0][0]);
    EXPECT_EQ(0.0f, m_outputs[1][0]);
}

TEST_F(AsioOutTest, TooLargeProgramsAreReportedAndLeaveTheOutputSilent)
{
    struct Case
    {
        const char* text;
        int maxCodeSize;
        const char* message;
    };
    // Forty stores in the initialisation section, one in the per-sample one.
    CString bigInit = "float c=0.5;stage 0;";
    for (int i = 0; i < 40; i++)
        bigInit += "movaps xmm0,c;";
    bigInit += "stage 1;movaps xmm0,c;movaps out0,xmm0;";
    const Case cases[] = {
        { "float c=0.5;movaps xmm0,c;movaps out0,xmm0;", 8,
          "The audio code in a mono section has exceeded the limit. Please report to the support team" },
        { bigInit.GetString(), 100,
          "The stage(0) audio code in a mono section has exceeded the limit. Please report to the support team" },
    };
    const int savedSize = GetMaxCodeSize();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        CTestCodeInst* pSource = h.AddCode(c.text, 0, 1);
        ASSERT_NE(nullptr, pSource);
        CInstAsioOut* pOut = RunningOutput(pSource);
        const size_t before = h.Messages().GetCount();
        SetMaxCodeSize(c.maxCodeSize);
        h.Synth().Recompile(true);
        SetMaxCodeSize(savedSize);
        RunMainLoopFor(20);
        ASSERT_EQ(before + 1, h.Messages().GetCount());
        EXPECT_EQ(CString(c.message), h.Messages().GetMessages().back().text);
        EXPECT_FALSE(pOut->IsBuilt());
        ProcessBlock(64);
        for (float v : m_outputs[0])
            ASSERT_EQ(0.0f, v);
        EXPECT_EQ(0u, pOut->GetSampleCounter());
        pOut->ClearOption(kTwoDriver);
    }
}

TEST_F(AsioOutTest, TheSampleCounterWrapsAfterOneThousandMillion)
{
    CInstAsioOut* pOut = RunningOutput(AddConstant(0.5f));
    struct Step
    {
        uint32_t set;
        int frames;
        uint32_t after;
    };
    const Step steps[] = {
        { 999999999u, 1, 1000000000u },
        { 1000000000u, 1, 1u },
        { 999999990u, 20, 10u },
    };
    for (const Step& s : steps)
    {
        pOut->SetSampleCounter(s.set);
        ProcessBlock(s.frames);
        EXPECT_EQ(s.after, pOut->GetSampleCounter()) << "from " << s.set;
    }
}

TEST_F(AsioOutTest, TimedEventsSplitABlockAndEverySampleRunsOnce)
{
    auto* pOut = RunningOutput<CRecordingAsioOut>(AddCounter());
    CSynth& synth = h.Synth();
    ASSERT_EQ(float(kRate), synth.GetSampleRate());
    const double start = synth.GetTimedEventTime();
    std::vector<uint32_t> seen;
    synth.PostTimedEvent(new CCounterProbe(start + 300 * kDt, pOut, &seen));
    synth.PostTimedEvent(new CCounterProbe(start + 100 * kDt, pOut, &seen));
    ProcessBlock(512);

    EXPECT_EQ((std::vector<uint32_t> { 100, 300 }), seen);
    ASSERT_EQ(300u, pOut->m_single.size());
    for (int k = 0; k < 300; k++)
        ASSERT_EQ(k, pOut->m_single[size_t(k)]);
    ASSERT_EQ(1u, pOut->m_rest.size());
    EXPECT_EQ(std::make_pair(300, 512), pOut->m_rest[0]);
    for (int k = 0; k < 512; k++)
        ASSERT_EQ(float(k + 1), m_outputs[0][size_t(k)]) << k;
}

// A build inside a block starts the program again from the build's frame;
// the frames the block computed before it still reach the driver, and the
// next block has no trace of the old program.
TEST_F(AsioOutTest, ABuildInsideABlockKeepsTheFramesComputedBeforeIt)
{
    auto* pOut = RunningOutput(AddCounter());
    CSynth& synth = h.Synth();
    synth.PostTimedEvent(new CBuildProbe(synth.GetTimedEventTime() + 300 * kDt, pOut));
    ProcessBlock(512);
    for (int k = 0; k < 300; k++)
        ASSERT_EQ(float(k + 1), m_outputs[0][size_t(k)]) << k;
    for (int k = 300; k < 512; k++)
        ASSERT_EQ(float(k - 299), m_outputs[0][size_t(k)]) << k;
    ProcessBlock(512);
    for (int k = 0; k < 512; k++)
        ASSERT_EQ(float(k + 213), m_outputs[0][size_t(k)]) << k;
}

TEST_F(AsioOutTest, ABlockLongerThanTheChannelBuffersRunsInChunks)
{
    auto* pOut = RunningOutput<CRecordingAsioOut>(AddCounter());
    CSynth& synth = h.Synth();
    const double start = synth.GetTimedEventTime();
    std::vector<uint32_t> seen;
    synth.PostTimedEvent(new CCounterProbe(start + 5000 * kDt, pOut, &seen));
    constexpr int kFrames = 40000;      // longer than even the 32,768-frame channel buffers
    ProcessBlock(kFrames);

    // Every frame once and in order, the event after exactly its frames.
    for (int k = 0; k < kFrames; k++)
        ASSERT_EQ(float(k + 1), m_outputs[0][size_t(k)]) << k;
    for (int k = 0; k < kFrames; k++)
        ASSERT_EQ(0.0f, m_outputs[1][size_t(k)]) << k;
    EXPECT_EQ((std::vector<uint32_t> { 5000 }), seen);
    EXPECT_EQ(uint32_t(kFrames), pOut->GetSampleCounter());
    EXPECT_DOUBLE_EQ(start + kFrames * kDt, synth.GetTimedEventTime());
    // No step reached past 4,096 frames.
    for (const auto& rest : pOut->m_rest)
        EXPECT_LE(rest.second, 4096) << rest.first;
    for (int frame : pOut->m_single)
        EXPECT_LT(frame, 4096);
}

// An ASIO Out that counts its block calls and whose quiet view the test can
// withdraw (the engine asks for it when the output becomes the running one).
class CViewSwitchAsioOut : public CInstAsioOut
{
public:
    using CInstAsioOut::CInstAsioOut;

    const CQuietOutputView* GetQuietOutputView() override
    {
        return m_publishView ? CInstAsioOut::GetQuietOutputView() : nullptr;
    }
    void RunBlockToDriver(float* const* pBuffers, int channelCount, int frames, bool silent) override
    {
        ++m_blockCalls;
        CInstAsioOut::RunBlockToDriver(pBuffers, channelCount, frames, silent);
    }
    // Publishes the view, or none, from now on.
    void PublishView(bool on)
    {
        m_publishView = on;
        CGlobalAudioLock lock;
        SetCurrentAsio(this, GetCurrentAsioIn());
    }

    int m_blockCalls = 0;

private:
    bool m_publishView = true;
};

// How the blocks of ADirectBlockMatchesTheSteppedOneBitForBit are handed.
struct SBlockPath
{
    const char* name;
    bool stepped;       // a timed event waits far beyond the blocks: the scheduler steps each
    bool view;          // the output publishes its quiet view
    bool keepBuffers;   // the buffers kept from block to block as the driver host keeps
                        // them, with the silence they hold passed on
};

// A block with no timed event anywhere goes from the engine straight to the
// output (a quiet one without even a call); a timed event waiting far
// beyond the block sends the same blocks through the scheduler's stepping.
// Every path gives the same driver buffers bit for bit, the same sample
// counter and the same clock after every block: the first block after a
// build, blocks of 64 and 4,096 frames, a block after a rebuild, an output
// whose source is unlinked (its program then has no per-sample code),
// blocks handed over with the audio lock held (as the driver host hands
// them), an unlinked input's source set from outside to a value other than
// 0.0 and back (the channel is no longer silent then, so the output may not
// take its quiet form), muted blocks and the one after.
TEST_F(AsioOutTest, ADirectBlockMatchesTheSteppedOneBitForBit)
{
    CTestCodeInst* pCounter = AddCounter();
    auto* pOut = RunningOutput<CViewSwitchAsioOut>(nullptr);
    struct SBlock
    {
        std::vector<uint32_t> bits;     // both channels, then the component's last frames
        uint32_t counter;
        double elapsed;                 // clock since the run began
        bool called;                    // the output's block call ran
        int silentFrames;               // what the engine said the buffers hold (knownSilence)
    };
    auto run = [&](const SBlockPath& path)
    {
        std::vector<SBlock> blocks;
        std::vector<uint32_t> never;
        CSynth& synth = h.Synth();
        pOut->PublishView(path.view);
        CLink* pLink = h.Link(pCounter, 0, pOut, 0);
        EXPECT_NE(nullptr, pLink);
        synth.Recompile(true);
        // Both runs from one clock value with nothing else moving it: the
        // timer's 10 ms steps (while no audio runs) would make the starts
        // differ, and the same sums from two starts round apart.
        synth.GetScheduler().StopTimer();
        synth.GetScheduler().SetTime(0.0);
        const double start = synth.GetTimedEventTime();
        if (path.stepped)
            synth.PostTimedEvent(new CCounterProbe(start + 1e6, pOut, &never));
        EXPECT_EQ(path.stepped, CTimedEventQueue::MayHoldTimedEvents());
        m_outputs.clear();
        int silentFrames = 0;
        auto block = [&](int frames, bool locked = false)
        {
            // As the driver host hands it: an input array even without
            // inputs. Fresh buffers of -7.0, unless they are kept and the
            // block length stays.
            if (!path.keepBuffers || m_outputs.empty() || m_outputs[0].size() != size_t(frames))
            {
                m_outputs.assign(2, std::vector<float>(size_t(frames), -7.0f));
                silentFrames = 0;
            }
            float* inputs[1] = { nullptr };
            float* outputs[2] = { m_outputs[0].data(), m_outputs[1].data() };
            const int calls = pOut->m_blockCalls;
            if (locked)
                GlobalAudioLock();
            EXPECT_EQ(0, synth.ProcessAsioBlock(inputs, outputs, 0, 2, frames, 0.0,
                                                path.keepBuffers ? &silentFrames : nullptr));
            if (locked)
                GlobalAudioUnlock();
            SBlock b { {}, pOut->GetSampleCounter(), synth.GetTimedEventTime() - start, pOut->m_blockCalls != calls,
                       silentFrames };
            for (const std::vector<float>& channel : m_outputs)
                for (float v : channel)
                    b.bits.push_back(std::bit_cast<uint32_t>(v));
            // What the component holds of the block (its capture reads it).
            for (int c = 0; c < 2; c++)
                b.bits.push_back(std::bit_cast<uint32_t>(pOut->GetChannelSample(c, frames - 1)));
            blocks.push_back(std::move(b));
        };
        block(64);
        block(4096);
        block(64);
        synth.Recompile(true);
        block(64);
        pLink->Detach(true);
        delete pLink;
        synth.Recompile(true);
        block(64);
        block(4096);
        block(64, true);
        block(64, true);
        // Where the unlinked inputs read (offset 0 of the data area).
        uint8_t* pZero = pOut->GetSoundProcess()->GetDataArea();
        const float half = 0.5f;
        std::memcpy(pZero, &half, sizeof half);
        block(64, true);
        std::memset(pZero, 0, sizeof half);
        block(64);
        block(64, true);
        synth.SuspendAudio(true, true, false);
        block(64);
        synth.ResumeAudio(false, false, false);
        block(64);
        synth.GetScheduler().Clear();
        EXPECT_TRUE(never.empty());
        return blocks;
    };
    const std::vector<SBlock> stepped = run({ "stepped", true, true, false });
    const SBlockPath paths[] = {
        { "direct", false, true, false },
        { "direct, no view", false, false, false },
        { "direct, buffers kept", false, true, true },
        { "stepped, buffers kept", true, true, true },
    };
    for (const SBlockPath& path : paths)
    {
        const std::vector<SBlock> blocks = run(path);
        ASSERT_EQ(stepped.size(), blocks.size());
        for (size_t i = 0; i < blocks.size(); i++)
        {
            EXPECT_EQ(stepped[i].bits, blocks[i].bits) << path.name << ", block " << i;
            EXPECT_EQ(stepped[i].counter, blocks[i].counter) << path.name << ", block " << i;
            EXPECT_EQ(stepped[i].elapsed, blocks[i].elapsed) << path.name << ", block " << i;
            // Unlinked and not muted, the channels still silent (blocks 4
            // to 7): quiet blocks, run on the view without a call. The
            // stepping calls the output's runs and copy instead.
            const bool quiet = i >= 4 && i <= 7;
            EXPECT_EQ(!path.stepped && !(quiet && path.view), blocks[i].called) << path.name << ", block " << i;
            // What the buffers hold known after a quiet or muted block (11)
            // of the usual path; nothing after sound or a stepped block.
            const int known = (quiet || i == 11) && !path.stepped && path.keepBuffers ? (i == 5 ? 4096 : 64) : 0;
            EXPECT_EQ(known, blocks[i].silentFrames) << path.name << ", block " << i;
        }
    }
    // The runs sounded where linked and gave silence where not.
    EXPECT_EQ(std::bit_cast<uint32_t>(1.0f), stepped[0].bits[0]);
    EXPECT_EQ(4096u + 128u, stepped[2].counter);
    EXPECT_EQ(0u, stepped[5].bits[4095]);
    EXPECT_EQ(64u + 4096u, stepped[5].counter);
    // The value set from outside reached both channels, and its 0.0 after it.
    EXPECT_EQ(std::bit_cast<uint32_t>(0.5f), stepped[8].bits[0]);
    EXPECT_EQ(std::bit_cast<uint32_t>(0.5f), stepped[8].bits[64 + 63]);
    EXPECT_EQ(0u, stepped[9].bits[0]);
}

// The driver hands its blocks to the engine that opened it; the block runs
// the engine of the running output wherever the call arrives: the output's
// frames and that engine's clock move, another engine's clock stays.
TEST_F(AsioOutTest, ABlockArrivingAtAnotherEngineRunsTheOutputsEngine)
{
    CInstAsioOut* pOut = RunningOutput(AddConstant(0.25f));
    CStreamHarness other;
    const double ownStart = h.Synth().GetTimedEventTime();
    const double otherStart = other.Synth().GetTimedEventTime();
    const uint32_t counter = pOut->GetSampleCounter();
    m_outputs.assign(2, std::vector<float>(64, -7.0f));
    float* inputs[1] = { nullptr };
    float* outputs[2] = { m_outputs[0].data(), m_outputs[1].data() };
    EXPECT_EQ(0, other.Synth().ProcessAsioBlock(inputs, outputs, 0, 2, 64, 0.0));
    EXPECT_EQ(counter + 64, pOut->GetSampleCounter());
    EXPECT_EQ(0.25f, m_outputs[0][63]);
    EXPECT_EQ(0.0f, m_outputs[1][0]);
    EXPECT_DOUBLE_EQ(ownStart + 64 * kDt, h.Synth().GetTimedEventTime());
    EXPECT_EQ(otherStart, other.Synth().GetTimedEventTime());
}

// One schematic rendered frame by frame (blocks of one frame: a full entry
// of the program per frame, the reference) and in blocks of 256 frames with
// events inside them (spans between the events): every sample of both
// channels is the same, bit for bit. The schematic holds the bank's chain
// (Pack, Sawtooth, Unpack), summing code, a ramp whose step events change,
// and a text that leaves a value on the x87 stack every sample, which each
// sample of a span must find cleared as a fresh entry does.
TEST_F(AsioOutTest, FrameByFrameAndSpansGiveTheSameSamplesBitForBit)
{
    RegisterAllKinds(CInstFactory::Instance());
    auto place = [&](int kind)
    {
        CInst* p = h.Module()->NewInst(&h.Synth(), h.Module(), kind, 0, 0);
        EXPECT_NE(nullptr, p);
        h.Module()->GetContents()->AddInstance(p);
        return p;
    };
    CTestCodeInst* pRamp = h.AddCode("float c=0.25;float acc=0.0;movaps xmm0,acc;addps xmm0,c;movaps acc,xmm0;"
                                     "movaps out0,xmm0;", 0, 1);
    CTestCodeInst* pLeftOnStack = h.AddCode("float c=0.5;fld c[0];fld c[0];fadd;fst out0[0];", 0, 1);
    ASSERT_NE(nullptr, pRamp);
    ASSERT_NE(nullptr, pLeftOnStack);
    CInst* pPack = place(205);
    std::vector<CTestCodeInst*> freqs;
    for (int lane = 0; lane < 4; lane++)
    {
        char text[96];
        std::snprintf(text, sizeof text, "float f=%.9g;movaps xmm0,f;movaps out0,xmm0;", 0.003 * (lane + 1));
        freqs.push_back(h.AddCode(text, 0, 1));
        ASSERT_NE(nullptr, freqs.back());
        ASSERT_NE(nullptr, h.Link(freqs.back(), 0, pPack, lane));
    }
    CInst* pSaw = place(27);
    CInst* pUnpack = place(206);
    CInst* pGain = place(20);
    ASSERT_NE(nullptr, h.Link(pPack, 0, pSaw, 0));
    ASSERT_NE(nullptr, h.Link(pSaw, 0, pUnpack, 0));
    for (int lane = 0; lane < 4; lane++)
        ASSERT_NE(nullptr, h.Link(pUnpack, lane, pGain, 0));
    ASSERT_NE(nullptr, h.Link(pLeftOnStack, 0, pGain, 0));
    ASSERT_NE(nullptr, h.Link(pRamp, 0, pGain, 1));
    CInstAsioOut* pOut = RunningOutput(pGain);
    ASSERT_NE(nullptr, h.Link(pRamp, 0, pOut, 1));

    constexpr int kFrames = 2048;
    struct Change
    {
        int frame;
        CTestCodeInst* pInst;
        float value;
    };
    const Change changes[] = { { 100, pRamp, -0.125f }, { 300, freqs[0], 0.02f }, { 301, pRamp, 0.5f },
                               { 777, freqs[3], 0.0001f }, { 1500, pRamp, 1e-3f }, { 1535, freqs[1], 0.4f } };
    auto render = [&](int blockFrames)
    {
        h.Synth().Recompile(true);        // a fresh voice group: the same start for both
        EXPECT_TRUE(pOut->IsBuilt());
        const double start = h.Synth().GetTimedEventTime();
        for (const Change& c : changes)
            h.Synth().PostTimedEvent(new CLaneWrite(start + c.frame * kDt, pOut, c.pInst,
                                                    c.pInst == pRamp ? "c" : "f", c.value));
        std::vector<std::vector<float>> channels(2);
        for (int done = 0; done < kFrames; done += blockFrames)
        {
            ProcessBlock(blockFrames);
            for (int c = 0; c < 2; c++)
                channels[size_t(c)].insert(channels[size_t(c)].end(), m_outputs[size_t(c)].begin(),
                                           m_outputs[size_t(c)].end());
        }
        return channels;
    };
    const std::vector<std::vector<float>> frames = render(1);
    const std::vector<std::vector<float>> spans = render(256);
    for (int c = 0; c < 2; c++)
    {
        ASSERT_EQ(size_t(kFrames), spans[size_t(c)].size());
        for (int k = 0; k < kFrames; k++)
        {
            uint32_t a;
            uint32_t b;
            std::memcpy(&a, &frames[size_t(c)][size_t(k)], 4);
            std::memcpy(&b, &spans[size_t(c)][size_t(k)], 4);
            ASSERT_EQ(a, b) << "channel " << c << " frame " << k;
        }
    }
    // The schematic sounds, and the events took effect: the ramp's step
    // changed at frame 100.
    EXPECT_EQ(0.25f * 100 - 0.125f, frames[1][100]);
    EXPECT_TRUE(std::isfinite(frames[0][kFrames - 1]));
}

// ---- Capture, report, relink

TEST_F(AsioOutTest, CaptureRecordsChannelZeroUntilTheNextBlockWouldPass95000)
{
    CInstAsioOut* pOut = RunningOutput(AddConstant(0.5f));
    EXPECT_EQ(nullptr, pOut->R2L_GetFloatArray(0, 0));
    for (int block = 0; block < 190; block++)
        ProcessBlock(512);
    EXPECT_EQ(94720, pOut->GetCapturedCount());
    FloatVector* pCapture = pOut->R2L_GetFloatArray(0, 0);
    ASSERT_NE(nullptr, pCapture);
    ASSERT_EQ(94720u, pCapture->size());
    for (float v : *pCapture)
        ASSERT_EQ(0.5f, v);
    // A full build starts the capture again.
    h.Synth().Recompile(true);
    EXPECT_EQ(nullptr, pOut->R2L_GetFloatArray(0, 0));
    EXPECT_EQ(0, pOut->GetCapturedCount());
}

// The capture waits for the first block whose channel 0 holds a sample
// that is not zero (either sign); blocks of any length are scanned whole,
// the frames past the last group of four included.
struct SCaptureCase
{
    float value;
    int frames;
    bool starts;
};

void PrintTo(const SCaptureCase& c, std::ostream* os)
{
    PrintFields(os, c.value, c.frames);
}

class AsioOutCaptureTest : public AsioOutTest, public ::testing::WithParamInterface<SCaptureCase>
{
};

TEST_P(AsioOutCaptureTest, TheCaptureStartsAtTheFirstBlockWithASampleThatIsNotZero)
{
    const SCaptureCase& c = GetParam();
    CInstAsioOut* pOut = RunningOutput(AddConstant(c.value));
    ProcessBlock(c.frames);
    EXPECT_EQ(c.starts, pOut->R2L_GetFloatArray(0, 0) != nullptr);
    EXPECT_EQ(c.starts ? c.frames : 0, pOut->GetCapturedCount());
}

INSTANTIATE_TEST_SUITE_P(Blocks, AsioOutCaptureTest,
                         ::testing::Values(SCaptureCase { 0.0f, 64, false }, SCaptureCase { -0.0f, 64, false },
                                           SCaptureCase { 0.0f, 7, false }, SCaptureCase { -0.0f, 1, false },
                                           SCaptureCase { 0.5f, 1, true }, SCaptureCase { 0.5f, 3, true },
                                           SCaptureCase { 0.5f, 7, true }, SCaptureCase { -0.5f, 64, true },
                                           SCaptureCase { 0.5f, 23, true }, SCaptureCase { -0.0f, 23, false },
                                           // the smallest denormal
                                           SCaptureCase { 1.40129846e-45f, 5, true }), PrintedName());

TEST_F(AsioOutTest, TheReportListsSizesOffsetsAndBothPrograms)
{
    CInstAsioOut* pIdle = AddAsioOut();
    EXPECT_EQ(CString("Data Size=0\r\nInit Code Size=0\r\nCode Size=0\r\nNo audio code compiled"),
              pIdle->R2L_GetString(0, 0, nullptr));

    CTestCodeInst* pSource = AddConstant(0.5f);
    CInstAsioOut* pOut = RunningOutput(pSource);
    EXPECT_GT(pOut->GetCodeSize(), 0);
    const CString report = pOut->R2L_GetString(0, 0, nullptr);
    CString head;
    head.Format("Data Size=%d\r\nInit Code Size=%d\r\nCode Size=%d\r\nin0=%d\r\nin1=0\r\n\r\n***** Init ***** \r\n",
                pOut->GetDataSize(), pOut->GetInitCodeSize(), pOut->GetCodeSize(), pSource->R2L_GetOffset(0));
    EXPECT_EQ(0, report.Find(head)) << report.GetString();
    const int sampleRate = report.Find("***** Sample Rate ***** \r\n");
    ASSERT_GT(sampleRate, head.GetLength());
    EXPECT_GT(report.Find("push ebp", sampleRate), sampleRate) << report.GetString();
}

TEST_F(AsioOutTest, ARelinkCompilesOncePerPassAndKeepsTheDataLayout)
{
    CTestCodeInst* pSource = AddConstant(0.5f);
    CInstAsioOut* pOut = RunningOutput(pSource);
    ProcessBlock(512);
    const int written = pSource->m_sectionsWritten[1];
    CSoundProcess* pVoices = pOut->GetSoundProcess();
    const uint32_t counter = pOut->GetSampleCounter();
    const int captured = pOut->GetCapturedCount();

    const uint32_t pass = h.Synth().NewTriggerId();
    pOut->L2R_ReLink(pass, 0);
    pOut->L2R_ReLink(pass, 0);
    EXPECT_EQ(written + 1, pSource->m_sectionsWritten[1]);
    EXPECT_TRUE(pOut->IsBuilt());
    EXPECT_EQ(pVoices, pOut->GetSoundProcess());
    EXPECT_EQ(counter, pOut->GetSampleCounter());
    EXPECT_EQ(captured, pOut->GetCapturedCount());
    ProcessBlock(512);
    EXPECT_EQ(0.5f, m_outputs[0][0]);

    // Suspended audio or no driver: nothing is compiled.
    h.Synth().SuspendAudio(true, true, false);
    pOut->L2R_ReLink(h.Synth().NewTriggerId(), 0);
    EXPECT_EQ(written + 1, pSource->m_sectionsWritten[1]);
    h.Synth().ResumeAudio(false, false, false);
    pOut->ClearOption(kTwoDriver);
    EXPECT_EQ(-1, pOut->GetFirstSelected());
    pOut->L2R_ReLink(h.Synth().NewTriggerId(), 0);
    EXPECT_EQ(written + 1, pSource->m_sectionsWritten[1]);
}

TEST_F(AsioOutTest, ChoicesOutsideTheListChangeNothingButStillTrigger)
{
    CInstAsioOut* pOut = AddAsioOut();
    for (int index : { -1, 2, 99 })
    {
        pOut->SelectOption(index, true);
        EXPECT_EQ(-1, pOut->GetFirstSelected()) << index;
        EXPECT_EQ(audioStopped, GetAudioState()) << index;
        pOut->ClearOption(index);
    }
    pOut->SelectOption(kTwoDriver, true);
    pOut->ClearOption(5);
    EXPECT_EQ(kTwoDriver, pOut->GetFirstSelected());
    EXPECT_EQ(audioAsio, GetAudioState());
    pOut->ClearOption(kTwoDriver);
    EXPECT_EQ(-1, pOut->GetFirstSelected());
    EXPECT_EQ(audioStopped, GetAudioState());
    EXPECT_EQ(nullptr, GetCurrentAsioOut());
}

TEST_F(AsioOutTest, StoppingReleasesTheDriverAndStartingTakesItBack)
{
    CInstAsioOut* pOut = RunningOutput(AddConstant(0.5f));
    pOut->StopRunning();
    EXPECT_EQ(audioStopped, GetAudioState());
    EXPECT_FALSE(Host().IsOpen());
    EXPECT_EQ(nullptr, h.Synth().GetAsioOut());
    EXPECT_EQ(nullptr, GetCurrentAsioOut());
    EXPECT_EQ(kTwoDriver, pOut->GetFirstSelected()) << "the choice is kept for the restart";

    pOut->StartRunning();
    EXPECT_EQ(pOut, h.Synth().GetAsioOut());
    EXPECT_EQ(audioAsio, GetAudioState());
    EXPECT_EQ(pOut, GetCurrentAsioOut());
    EXPECT_TRUE(pOut->IsBuilt());
    ASSERT_TRUE(m_pDriver->Step());
    EXPECT_EQ(0.5f, DriverBuffer(0)[0]);
}

// ---- Saved data

TEST_F(AsioOutTest, TheInputCountSurvivesSaveAndLoad)
{
    CInstAsioOut* pOut = AddAsioOut();
    pOut->SelectOption(kEightDriver, true);
    ASSERT_EQ(8, pOut->GetInputCount());
    pOut->ClearOption(kEightDriver);
    ASSERT_EQ(-1, pOut->GetFirstSelected());
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        pOut->SaveData(ar);
        ar.Close();
    }
    std::vector<uint8_t> bytes(file.GetData(), file.GetData() + file.GetLength());

    CInstAsioOut* pLoaded = AddAsioOut();
    ASSERT_EQ(0, pLoaded->GetInputCount());
    CMemFile in(bytes.data(), bytes.size());
    CArchive ar(&in, CArchive::load);
    pLoaded->LoadData(ar, CurrentFileVersion());
    ASSERT_EQ(8, pLoaded->GetInputCount());
    for (int i = 0; i < 8; i++)
    {
        CInstInput* pInput = pLoaded->GetInputAt(short(i));
        EXPECT_EQ(ConnMono, pInput->GetType()) << i;
        EXPECT_EQ(2 * i + 3, pInput->GetYOffset()) << i;
        EXPECT_EQ(i, pInput->GetIndex()) << i;
    }
    EXPECT_EQ(-1, pLoaded->GetFirstSelected());
}

TEST_F(AsioOutTest, ADamagedInputCountFailsTheLoadWithoutAddingInputs)
{
    CInstAsioOut* pOut = AddAsioOut();
    for (int32_t count : { -1, 40000 })
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            pOut->SaveData(ar);
            ar.Close();
        }
        std::vector<uint8_t> bytes(file.GetData(), file.GetData() + file.GetLength());
        std::memcpy(bytes.data() + bytes.size() - 4, &count, 4);
        CInstAsioOut* pLoaded = AddAsioOut();
        CMemFile in(bytes.data(), bytes.size());
        CArchive ar(&in, CArchive::load);
        EXPECT_THROW(pLoaded->LoadData(ar, CurrentFileVersion()), CException) << count;
        EXPECT_EQ(0, pLoaded->GetInputCount()) << count;
    }
}

// ---- Settings button

TEST_F(AsioOutTest, TheSettingsButtonRestartsTheDriverAndIsDrawnWhileOneIsChosen)
{
    CInstAsioOut* pOut = AddAsioOut();
    const CAsioButtonRect button = AsioSettingsButtonRect(pOut->GetBoxWidth(), float(pOut->GetBoxHeight()), true);
    const float centreX = button.left + button.size / 2.0f;
    const float centreY = button.top + button.size / 2.0f;
    EXPECT_FALSE(pOut->HitTestControl(centreX, centreY)) << "no driver: no button";

    pOut->SelectOption(kTwoDriver, true);
    const int created = m_created;
    const CAsioButtonRect chosen = AsioSettingsButtonRect(pOut->GetBoxWidth(), float(pOut->GetBoxHeight()), true);
    EXPECT_TRUE(pOut->HitTestControl(chosen.left + 0.8f, chosen.top + 0.8f));
    EXPECT_FALSE(pOut->HitTestControl(chosen.left + 1.7f, chosen.top + 0.8f));

    MouseEvent event {};
    event.m_kind = MouseLDown;
    event.m_x = float(pOut->GetX()) + chosen.left + 0.8f;
    event.m_y = float(pOut->GetY()) + chosen.top + 0.8f;
    pOut->OnEditMouse(&event);
    EXPECT_EQ(1, event.m_handled);
    EXPECT_EQ(audioAsio, GetAudioState());
    EXPECT_EQ(created + 1, m_created) << "the driver was opened again";
    EXPECT_EQ(kTwoDriver, pOut->GetFirstSelected());

    // Grey face beside the spanner, nothing outside the circle.
    constexpr float kScale = 20.0f;
    gfx::Bitmap bitmap(400, 400);
    {
        gfx::Graphics graphics(&bitmap);
        pOut->DrawZoomed(graphics, 0.0f, 0.0f, kScale);
    }
    const float u = chosen.size * kScale / 8.0f;
    gfx::Color face;
    bitmap.GetPixel(int(chosen.left * kScale + 6.0f * u), int(chosen.top * kScale + 6.0f * u), &face);
    EXPECT_EQ(0xFF808080u, face.GetValue());
    gfx::Color corner;
    bitmap.GetPixel(int(chosen.left * kScale + 0.3f * u), int(chosen.top * kScale + 0.3f * u), &corner);
    EXPECT_NE(0xFF808080u, corner.GetValue());
}

// ---- Real drivers

class AsioOutSineTest : public AsioOutTest
{
protected:
    // A Sine of frequency Hz at rate into input 0 of an ASIO Out.
    CInstAsioOut* AddSineOutput(double frequency, double rate)
    {
        CTestCodeInst* pFrequency = AddConstant(float(2.0 * frequency / rate));
        CInstDynSine* pSine = h.Add<CInstDynSine>(GetSymbolByKind(33));
        EXPECT_NE(nullptr, pSine->GetCodeObject());
        EXPECT_NE(nullptr, h.Link(pFrequency, 0, pSine, 0));
        CInstAsioOut* pOut = AddAsioOut();
        m_pSine = pSine;
        return pOut;
    }

    void LinkSine(CInstAsioOut* pOut)
    {
        ASSERT_GE(pOut->GetInputCount(), 1);
        ASSERT_NE(nullptr, h.Link(m_pSine, 0, pOut, 0));
        h.Synth().Recompile(true);
        ASSERT_TRUE(pOut->IsBuilt());
    }

    CInstDynSine* m_pSine = nullptr;
};

TEST_F(AsioOutSineTest, OfflineRenderingPeaksAtTheSineFrequency)
{
    const std::filesystem::path path = BuildFolderFile("asio-out-sine-440Hz.wav");
    std::filesystem::remove(path);
    const OfflineDriverSetup setup = HeldOfflineSetup(path);
    CAudioDriverOffline* pDriver = nullptr;
    Host().SetDriverTable({ { "Offline", [&] {
        auto p = std::make_unique<CAudioDriverOffline>(setup);
        pDriver = p.get();
        return p;
    } } });
    CInstAsioOut* pOut = AddSineOutput(440.0, 48000.0);
    pOut->RefreshOptions();
    pOut->SelectOption(0, true);
    ASSERT_EQ(audioAsio, GetAudioState());
    ASSERT_NE(nullptr, pDriver);
    LinkSine(pOut);
    pDriver->Release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pDriver->IsFinished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(pDriver->IsFinished());
    pOut->ClearOption(0);
    EXPECT_FALSE(Host().IsOpen());

    ASSERT_EQ(44u + 48000u * 2u * 4u, std::filesystem::file_size(path));
    CFloatWave wave;
    ASSERT_TRUE(ReadFloatWave(path, &wave));
    ASSERT_EQ(2, wave.channels);
    ASSERT_EQ(48000u, wave.GetFrameCount());
    const std::vector<float>& left = wave.samples[0];
    // A full-scale sine: its bin holds half the amplitude and stands far
    // above every other bin from 100 Hz to 5 kHz; the second channel is
    // unlinked and silent.
    const double peak = ToneMagnitude(left, 440.0, 48000.0);
    EXPECT_NEAR(0.5, peak, 0.02);
    const CTone other = LoudestTone(left, 48000.0, 100.0, 5000.0, 20.0, 440.0);
    EXPECT_LT(other.magnitude, peak / 50.0) << other.frequency << " Hz";
    for (float v : wave.samples[1])
        ASSERT_EQ(0.0f, v);
}

// ---- A DSP Code sine, rendered offline, then rendered again from its record

class CodeSineTest : public AsioOutSineTest
{
protected:
    // Renders one second through the offline driver with pCode's output 1
    // linked into input 0 of a new ASIO Out; the left channel.
    std::vector<float> Render(CInstCodeEdit* pCode, const char* file)
    {
        const std::filesystem::path path = BuildFolderFile(file);
        std::filesystem::remove(path);
        const OfflineDriverSetup setup = HeldOfflineSetup(path);
        CAudioDriverOffline* pDriver = nullptr;
        Host().SetDriverTable({ { "Offline", [&] {
            auto p = std::make_unique<CAudioDriverOffline>(setup);
            pDriver = p.get();
            return p;
        } } });
        CInstAsioOut* pOut = AddAsioOut();
        pOut->RefreshOptions();
        pOut->SelectOption(0, true);
        EXPECT_NE(nullptr, pDriver);
        if (!pDriver)
            return {};
        EXPECT_NE(nullptr, h.Link(pCode, 1, pOut, 0));
        h.Synth().Recompile(true);
        EXPECT_TRUE(pOut->IsBuilt());
        std::vector<float> left = FinishHeldRender(*pDriver, path);
        pOut->ClearOption(0);
        return left;
    }

    CInstCodeEdit* AddCodeComponent()
    {
        CInst* p = CreateInstByType(h.Module(), &h.Synth(), h.Module(), 154, 0, 0);
        h.Module()->GetContents()->AddInstance(p);
        return dynamic_cast<CInstCodeEdit*>(p);
    }
};

TEST_F(CodeSineTest, CodeLanguageSinePeaksAt440HzAndRendersAlikeAfterReloading)
{
    RegisterAllKinds(CInstFactory::Instance());
    CInstCodeEdit* pCode = AddCodeComponent();
    ASSERT_NE(nullptr, pCode);
    // A phase that wraps at 1 and the one-period sine of the language.
    pCode->SetCode("monoout y; float p=0; p = p + 0.0091666667; p = p - ((p >= 1) & 1); y = sin1(p);");
    ASSERT_EQ(2, pCode->GetOutputCount());
    const std::vector<float> first = Render(pCode, "code-sine-440Hz.wav");
    ASSERT_EQ(48000u, first.size());
    const double peak = ToneMagnitude(first, 440.0, 48000.0);
    EXPECT_NEAR(0.5, peak, 0.02);
    const CTone other = LoudestTone(first, 48000.0, 100.0, 5000.0, 20.0, 440.0);
    EXPECT_LT(other.magnitude, peak / 50.0) << other.frequency << " Hz";

    // The component's record loaded into a new one renders the same samples.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        pCode->SaveData(ar);
        ar.Close();
    }
    std::vector<uint8_t> bytes(file.GetData(), file.GetData() + file.GetLength());
    CInstCodeEdit* pLoaded = AddCodeComponent();
    {
        CMemFile in(bytes.data(), bytes.size());
        CArchive ar(&in, CArchive::load);
        pLoaded->LoadData(ar, CurrentFileVersion());
    }
    pLoaded->AfterDuplicate();
    ASSERT_TRUE(pLoaded->IsCodeFromFile());
    EXPECT_EQ(first, Render(pLoaded, "code-sine-440Hz-reloaded.wav"));
}

TEST_F(AsioOutSineTest, JackRunsTheSineInRealTimeAndStopsCleanly)
{
    CJackTestServer server(48000, 1024);
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    Host().SetDriverTable({ { "JACK", [] { return CreateAudioDriverJack(); } } });
    CInstAsioOut* pOut = AddSineOutput(440.0, 48000.0);
    pOut->RefreshOptions();
    pOut->SelectOption(0, true);
    ASSERT_EQ(audioAsio, GetAudioState());
    EXPECT_EQ(1024, h.Synth().GetAsioBufferSize());
    ASSERT_GE(pOut->GetInputCount(), 1);
    LinkSine(pOut);
    // The build holds the audio lock and may cost a block; the two seconds
    // of running are counted from after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // JACK's thread counts under the audio lock.
    const auto counter = [pOut] {
        CGlobalAudioLock lock;
        return pOut->GetSampleCounter();
    };
    const int missedBefore = Host().GetDriver()->GetMissedBlocks();
    const uint32_t counterBefore = counter();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int missed = Host().GetDriver()->GetMissedBlocks() - missedBefore;
    const uint32_t frames = counter() - counterBefore;
    pOut->ClearOption(0);

    EXPECT_EQ(0, missed);
    EXPECT_GE(frames, 70u * 1024u);
    EXPECT_LE(frames, 110u * 1024u);
    EXPECT_FALSE(Host().IsOpen());
    EXPECT_EQ(audioStopped, GetAudioState());
    EXPECT_EQ(nullptr, GetCurrentAsioOut());
    EXPECT_EQ(-1, pOut->GetFirstSelected());
    // The sine itself went through: the capture holds a full-scale wave.
    FloatVector* pCapture = pOut->R2L_GetFloatArray(0, 0);
    ASSERT_NE(nullptr, pCapture);
    ASSERT_GE(pCapture->size(), 48000u);
    const auto [low, high] = std::minmax_element(pCapture->begin(), pCapture->end());
    EXPECT_NEAR(-1.0f, *low, 0.01f);
    EXPECT_NEAR(1.0f, *high, 0.01f);
}

} // namespace
