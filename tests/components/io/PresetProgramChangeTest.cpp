// Program changes end to end. A program change sent by the loopback MIDI
// device reaches a Preset Manager through MIDI In and MIDI Splitter, and
// the manager's parameters follow it. During an offline render, a program
// change that MIDI In receives for the middle of the second retunes a sine
// whose pitch a Preset Parameter holds, at that very frame; the manager's
// Opts say whether the sine starts again (its code rebuilt and its voices
// cleared) or runs on with its phase. A change on the main thread while the
// driver renders (the whole render held inside the change's suspension by
// its Before trigger) gives silence when it mutes, and silence from a poly
// sine whose note it cleared, as the Opts say.
#include "components/data/DataTestSupport.h"

#include "audio/AsioDriverHost.h"
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/data/InstMidiMessages.h"
#include "components/data/InstPresetManager.h"
#include "components/data/InstPresetParams.h"
#include "components/io/AsioOut.h"
#include "components/io/MidiInOut.h"
#include "components/stream/OscSine.h"
#include "components/stream/PolyToMono.h"
#include "components/stream/VoicesToPoly.h"
#include "core/MidiMessage.h"
#include "midi/MidiDevices.h"
#include "platform/audio/AudioDriverOffline.h"
#include "platform/midi/MidiDevice.h"
#include "platform/midi/MidiLoopback.h"
#include "platform/thread/MainLoop.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/CaseNames.h"
#include "tests/support/MidiNotes.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/WaveAnalysis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

namespace
{
constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr int kManager = 190;
constexpr int kParam = 189;
constexpr int kIntConstant = 29;
constexpr int kMidiIn = 144;
constexpr int kMidiSplitter = 235;
constexpr int kPitchToFreq = 35;
constexpr int kSine = 33;
constexpr int kAsioOut = 160;
constexpr int kSplitterData1 = 2;
constexpr int kProgInput = 1;
constexpr int kOptsInput = 6;

// The note each of the four programs holds: 440 Hz in program 0, 880 Hz
// in program 2.
constexpr float kPitches[] = { 69.0f, 76.0f, 81.0f, 64.0f };

class PresetProgramChangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        RegisterAllKinds(CInstFactory::Instance());
        InstallAsioDriverHost();
        midi::UseBackEnds(midi::backEndLoopback);
        midi::LoopbackTakeSent();
    }

    void TearDown() override
    {
        h.Synth().StopAsio(true);
        Host().UnloadDriver();
        Host().SetDriverTable(DefaultAudioDrivers());
        SetAudioDriverHost(nullptr);
        CMIDIDevices::Reopen(nullptr);
    }

    static CAsioDriverHost& Host() { return CAsioDriverHost::Instance(); }

    CInst* Make(int typeId) { return Place(h.Module(), typeId, 0, 0); }
    void Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
    {
        ASSERT_NE(nullptr, LinkAsEditor(h.Module(), pFrom, outIndex, pTo, inIndex))
            << "output " << outIndex << " to input " << inIndex;
    }
    void Constant(int typeId, const char* text, CInst* pTo, int inIndex)
    {
        CInst* p = Make(typeId);
        TypeLine(p, text);
        Link(p, 0, pTo, inIndex);
    }

    // A manager of four programs (Opts opts) with a Preset Parameter that
    // holds kPitches, and MIDI In -> MIDI Splitter -> the manager's Prog.
    void BuildPresets(int opts)
    {
        m_pManager = dynamic_cast<CInstPresetManager*>(Make(kManager));
        m_pPitch = dynamic_cast<CInstPreset*>(Make(kParam));
        m_pIn = dynamic_cast<CInstXMidiIn*>(Make(kMidiIn));
        CInst* pSplitter = Make(kMidiSplitter);
        ASSERT_NE(nullptr, m_pManager);
        ASSERT_NE(nullptr, m_pPitch);
        ASSERT_NE(nullptr, m_pIn);
        Link(m_pManager, 0, m_pPitch, 0);
        Constant(kIntConstant, std::to_string(opts).c_str(), m_pManager, kOptsInput);
        Constant(kIntConstant, "4", m_pManager, 0);
        ASSERT_EQ(4, m_pPitch->GetProgramCount());
        for (int p = 0; p < 4; p++)
            m_pPitch->SetProgramValue(p, kPitches[p]);
        m_pPitch->ReloadCurrent();
        Link(m_pIn, 0, pSplitter, 0);
        Link(pSplitter, kSplitterData1, m_pManager, kProgInput);
        ASSERT_EQ(0, m_pManager->GetCurrentProgram());
        ASSERT_EQ(kPitches[0], m_pPitch->GetValue());
    }

    // A fresh ASIO Out on a held offline driver that renders one second
    // into the build folder's fileName (m_path, m_pDriver); null when the
    // driver did not open.
    CInstAsioOut* OfflineOutput(const std::string& fileName)
    {
        m_path = BuildFolderFile(fileName);
        std::filesystem::remove(m_path);
        const OfflineDriverSetup setup = HeldOfflineSetup(m_path);
        Host().SetDriverTable({ { "Offline", [this, setup] {
            auto p = std::make_unique<CAudioDriverOffline>(setup);
            m_pDriver = p.get();
            return p;
        } } });
        auto* pOut = dynamic_cast<CInstAsioOut*>(Make(kAsioOut));
        EXPECT_NE(nullptr, pOut);
        if (pOut == nullptr)
            return nullptr;
        pOut->RefreshOptions();
        pOut->SelectOption(0, true);
        EXPECT_NE(nullptr, m_pDriver);
        return m_pDriver != nullptr ? pOut : nullptr;
    }

    // The Preset Parameter -> Pitch to Freq -> Sine -> input 0 of pOut.
    void PitchedSine(CInst* pOut)
    {
        CInst* pFreq = Make(kPitchToFreq);
        CInst* pSine = Make(kSine);
        Link(m_pPitch, 0, pFreq, 0);
        Link(pFreq, 0, pSine, 0);
        Link(pSine, 0, pOut, 0);
    }

    // The manager's current program as the dispatching thread left it.
    int CurrentProgram()
    {
        CGlobalAudioLock lock;
        return m_pManager->GetCurrentProgram();
    }

    static bool WaitFor(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    CStreamHarness h;
    std::filesystem::path m_path;
    CAudioDriverOffline* m_pDriver = nullptr;
    CInstPresetManager* m_pManager = nullptr;
    CInstPreset* m_pPitch = nullptr;
    CInstXMidiIn* m_pIn = nullptr;
};

}

TEST_F(PresetProgramChangeTest, AProgramChangeFromLoopbackMidiSwitchesTheManagerAndItsParameters)
{
    BuildPresets(0);
    m_pIn->ToggleOption(1);     // loopback input port 0
    ASSERT_TRUE(m_pIn->IsSelected(1));
    const uint8_t programChange[] = { 0xC0, 0x02 };
    midi::LoopbackInject(0, programChange, sizeof programChange);
    ASSERT_TRUE(CMIDIDevices::WaitInPortDelivered(0, 3000));
    ASSERT_TRUE(WaitFor([this] { return CurrentProgram() == 2; })) << "the program change was dispatched";

    CGlobalAudioLock lock;
    EXPECT_EQ(kPitches[2], m_pPitch->GetValue());
    EXPECT_EQ(2, m_pPitch->GetCurrentProgram());
    EXPECT_EQ(2, m_pManager->GetOutputAt(1)->R2L_GetInt(m_pManager->NewTriggerId()));
    EXPECT_STREQ("PRESET prog=2/3 total=4", m_pManager->GetOutputAt(0)->R2L_GetString(m_pManager->NewTriggerId()));
}

namespace
{

// The frame at which MIDI In's program change falls due in the render: a
// quarter of a 440 Hz period after the middle of the second, where the
// sine of program 0 stands at its crest.
constexpr int kSwitchFrame = kRate / 2 + 27;

struct OptsCase
{
    const char* name;
    int opts;
    bool restarts;      // the sine's code is rebuilt: it starts again at the switch
};

void PrintTo(const OptsCase& c, std::ostream* os)
{
    *os << c.name;
}

// The sign changes of the samples in [first, first + count).
int ZeroCrossings(const std::vector<float>& samples, size_t first, size_t count)
{
    int crossings = 0;
    for (size_t i = first + 1; i < first + count && i < samples.size(); i++)
        crossings += (samples[i - 1] < 0.0f) != (samples[i] < 0.0f) ? 1 : 0;
    return crossings;
}

class PresetProgramChangeRenderTest : public PresetProgramChangeTest, public ::testing::WithParamInterface<OptsCase>
{
protected:
    // Preset Parameter -> Pitch to Freq -> Sine -> ASIO Out on a held
    // offline driver of one second; the program change to 2 received by
    // MIDI In due at kSwitchFrame; answers the left channel.
    std::vector<float> Render(int opts, const std::string& fileName)
    {
        BuildPresets(opts);
        CInstAsioOut* pOut = OfflineOutput(fileName);
        if (pOut == nullptr)
            return {};
        PitchedSine(pOut);
        h.Synth().Recompile(true);
        EXPECT_TRUE(pOut->IsBuilt());
        if (!pOut->IsBuilt())
            return {};

        // As MIDI In receives a message stamped for later in the block stream.
        MidiMessage change(192, 1, 2, 0);
        change.m_delay = kSwitchFrame;
        m_pIn->ReceiveMidi(change);
        std::vector<float> left = FinishHeldRender(*m_pDriver, m_path);
        pOut->ClearOption(0);
        return left;
    }
};

const OptsCase kOptsCases[] = {
    { "MuteKillRecompile_0", 0, true },
    { "NoMute_1", 1, true },
    { "NoKillVoices_2", 2, true },
    { "NoRecompile_4", 4, false },
    { "NoMuteNoRecompile_5", 5, false },
    { "NothingOfIt_7", 7, false },
};

}

TEST_P(PresetProgramChangeRenderTest, TheSinesPitchChangesAtTheProgramChangeAsItsOptsSay)
{
    const OptsCase& c = GetParam();
    const std::string fileName = std::string("preset-program-change-") + c.name + ".wav";
    const std::vector<float> left = Render(c.opts, fileName);
    ASSERT_EQ(size_t(kRate), left.size());
    EXPECT_EQ(2, CurrentProgram());
    EXPECT_EQ(kPitches[2], m_pPitch->GetValue());

    // Every whole block before the switch holds 440 Hz (9.2 sign changes a
    // block), every whole block after it 880 Hz.
    const int switchBlock = kSwitchFrame / kBlock;
    for (int b = 0; b < kRate / kBlock; b++)
    {
        if (b == switchBlock)
            continue;
        const int crossings = ZeroCrossings(left, size_t(b) * kBlock, kBlock);
        if (b < switchBlock)
            EXPECT_TRUE(crossings == 9 || crossings == 10) << "block " << b << ": " << crossings;
        else
            EXPECT_TRUE(crossings == 18 || crossings == 19) << "block " << b << ": " << crossings;
    }

    // The largest step between neighbouring samples around the switch: a
    // sine that runs on never steps by more than its slope (0.12 at 880
    // Hz); one that starts again falls from its crest to 0 at the switch.
    ASSERT_GT(std::fabs(left[kSwitchFrame - 1]), 0.95f) << "the sine of program 0 stands at its crest";
    // What the switch's block computed before the change is heard: no run
    // of silence there.
    for (int i = switchBlock * kBlock; i + 1 < kSwitchFrame; i++)
        ASSERT_FALSE(left[size_t(i)] == 0.0f && left[size_t(i) + 1] == 0.0f) << "frame " << i;
    float largest = 0.0f;
    int where = -1;
    for (int i = switchBlock * kBlock; i < (switchBlock + 1) * kBlock; i++)
    {
        const float step = std::fabs(left[size_t(i) + 1] - left[size_t(i)]);
        if (step > largest)
        {
            largest = step;
            where = i + 1;
        }
    }
    if (c.restarts)
    {
        EXPECT_GT(largest, 0.8f);
        EXPECT_NEAR(double(kSwitchFrame), double(where), 1.0) << "the sine starts again at the switch";
    }
    else
    {
        EXPECT_LT(largest, 0.15f) << "at frame " << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Opts, PresetProgramChangeRenderTest, ::testing::ValuesIn(kOptsCases), RowName());

namespace
{

// Runs an action for each trigger on its input 0.
class CTriggerHook : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t, int) override
    {
        if (m_action)
            m_action();
    }
    bool TriggerOnConnect(int) override { return false; }

    std::function<void()> m_action;
};

struct HeldChangeCase
{
    const char* name;
    int opts;
    bool poly;          // a note held in MIDI to Poly plays the sine, else program 0's pitch
    bool sounds;        // the render inside the suspension is the 440 Hz sine, else silence
};

void PrintTo(const HeldChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

const HeldChangeCase kHeldChangeCases[] = {
    { "Mutes_0", 0, false, false },
    { "NoMuteRunsOn_1", 1, false, true },
    { "PolyMutes_2", 2, true, false },
    { "PolyNoMuteClearsTheNote_1", 1, true, false },
    { "PolyNoMuteNoKillRunsOn_3", 3, true, true },
};

class PresetHeldChangeTest : public PresetProgramChangeTest, public ::testing::WithParamInterface<HeldChangeCase>
{
};

}

TEST_P(PresetHeldChangeTest, TheRenderDuringAProgramChangeIsMutedAndItsNotesClearedAsOptsSay)
{
    const HeldChangeCase& c = GetParam();
    BuildPresets(c.opts);
    CInstAsioOut* pOut = OfflineOutput(std::string("preset-held-change-") + c.name + ".wav");
    ASSERT_NE(nullptr, pOut);
    CInstMidiToPoly* pVoices = nullptr;
    if (c.poly)
    {
        pVoices = h.Add<CInstMidiToPoly>(GetSymbolByKind(13));
        auto* pSine = h.Add<CInstDynSine>(GetSymbolByKind(kSine));
        auto* pSection = h.Add<CInstPolyToMono>(GetSymbolByKind(8));
        ASSERT_NE(nullptr, h.Link(pVoices, 0, pSine, 0));
        ASSERT_NE(nullptr, h.Link(pSine, 0, pSection, 0));
        ASSERT_NE(nullptr, h.Link(pSection, 0, pOut, 0));
    }
    else
    {
        PitchedSine(pOut);
    }
    h.Synth().Recompile(true);
    ASSERT_TRUE(pOut->IsBuilt());
    if (pVoices != nullptr)
    {
        ASSERT_NE(nullptr, PlayNote(pVoices, 69, 127));
    }

    // The whole render runs between the suspension and the switch.
    auto* pHook = h.Add<CTriggerHook>(h.MakeKind({ ConnTrigger }, {}, 905));
    ASSERT_NE(nullptr, h.Link(m_pManager, 4, pHook, 0));
    std::vector<float> left;
    pHook->m_action = [&] { left = FinishHeldRender(*m_pDriver, m_path); };
    m_pManager->ChangeProgram(2, true, true);
    pOut->ClearOption(0);
    EXPECT_EQ(kPitches[2], m_pPitch->GetValue());

    ASSERT_EQ(size_t(kRate), left.size());
    if (c.sounds)
    {
        EXPECT_NEAR(440.0, LoudestTone(left, kRate, 100.0, 2000.0, 10.0).frequency, 10.0);
        EXPECT_GT(ToneMagnitude(left, 440.0, kRate), 0.2);
    }
    else
    {
        EXPECT_EQ(size_t(kRate), size_t(std::count(left.begin(), left.end(), 0.0f))) << "silence throughout";
    }
}

INSTANTIATE_TEST_SUITE_P(Opts, PresetHeldChangeTest, ::testing::ValuesIn(kHeldChangeCases), RowName());
