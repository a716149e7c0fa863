// Notes to sound, end to end through the offline driver: a note played into
// a voice source (from the loopback MIDI device through MIDI In into MIDI to
// Poly, or through Midi to Voices into Voices to Poly) drives a Sine in the
// poly section; Poly to Mono feeds ASIO Out, and the file it writes peaks at
// the note's frequency. A hosted synth plug-in (mda's JX10, from Debian's
// mda-lv2) played from the loopback device sounds at its notes' pitches.
#include "audio/AsioDriverHost.h"
#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/data/InstMidiToVoices.h"
#include "components/io/AsioOut.h"
#include "components/io/MidiInOut.h"
#include "components/stream/InstVst2.h"
#include "components/stream/OscSine.h"
#include "components/stream/PolyToMono.h"
#include "components/stream/VoicesToPoly.h"
#include "core/InstFactory.h"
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

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace
{
constexpr int kRate = 48000;

class MidiRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        InstallAsioDriverHost();
        RegisterAsioOutKinds(CInstFactory::Instance());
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

    // Opens the offline driver (held) on a new ASIO Out: the engine then
    // runs at its rate.
    void OpenOutput()
    {
        m_path = BuildFolderFile(m_fileName);
        std::filesystem::remove(m_path);
        const OfflineDriverSetup setup = HeldOfflineSetup(m_path);
        Host().SetDriverTable({ { "Offline", [this, setup] {
            auto p = std::make_unique<CAudioDriverOffline>(setup);
            m_pDriver = p.get();
            return p;
        } } });
        m_pOut = h.Add<CInstAsioOut>(GetSymbolByKind(160));
        m_pOut->RefreshOptions();
        m_pOut->SelectOption(0, true);
        ASSERT_NE(nullptr, m_pDriver);
    }

    // The output opened, then voice source output 0 -> Sine -> Poly to Mono
    // -> ASIO Out input 0.
    void BuildChain(CInst* pVoiceSource)
    {
        ASSERT_NO_FATAL_FAILURE(OpenOutput());
        auto* pSine = h.Add<CInstDynSine>(GetSymbolByKind(33));
        auto* pSection = h.Add<CInstPolyToMono>(GetSymbolByKind(8));
        ASSERT_NE(nullptr, h.Link(pVoiceSource, 0, pSine, 0));
        ASSERT_NE(nullptr, h.Link(pSine, 0, pSection, 0));
        ASSERT_NE(nullptr, h.Link(pSection, 0, m_pOut, 0));
        h.Synth().Recompile(true);
        ASSERT_TRUE(m_pOut->IsBuilt());
    }

    // Lets the driver run its second and answers the left channel.
    std::vector<float> Render()
    {
        std::vector<float> left = FinishHeldRender(*m_pDriver, m_path);
        m_pOut->ClearOption(0);
        return left;
    }

    // One full-scale sine at frequency: half the amplitude in its bin, far
    // above any other tone from 100 Hz to 5 kHz.
    static void ExpectTone(const std::vector<float>& left, double frequency)
    {
        ASSERT_EQ(size_t(kRate), left.size());
        const double peak = ToneMagnitude(left, frequency, kRate);
        EXPECT_NEAR(0.5, peak, 0.03);
        const CTone other = LoudestTone(left, kRate, 100.0, 5000.0, 20.0, frequency);
        EXPECT_LT(other.magnitude, peak / 50.0) << other.frequency << " Hz";
    }

    CStreamHarness h;
    const char* m_fileName = "";
    std::filesystem::path m_path;
    CAudioDriverOffline* m_pDriver = nullptr;
    CInstAsioOut* m_pOut = nullptr;
};

TEST_F(MidiRenderTest, ALoopbackNoteThroughMidiInAndMidiToPolySoundsAtItsFrequency)
{
    m_fileName = "midi-to-poly-note-69.wav";
    auto* pSource = h.Add<CInstMidiToPoly>(GetSymbolByKind(13));
    BuildChain(pSource);
    auto* pIn = h.Add<CInstXMidiIn>(GetSymbolByKind(144));
    pIn->ToggleOption(1);       // loopback input port 0
    ASSERT_TRUE(pIn->IsSelected(1));
    ASSERT_NE(nullptr, h.Link(pIn, 0, pSource, 0));
    const uint8_t noteOn[] = { 0x90, 69, 127 };
    midi::LoopbackInject(0, noteOn, sizeof noteOn);
    ASSERT_TRUE(CMIDIDevices::WaitInPortDelivered(0, 3000));
    ExpectTone(Render(), 440.0);
    EXPECT_EQ(1u, pSource->GetGroups().size());
}

TEST_F(MidiRenderTest, MidiToVoicesThroughVoicesToPolySoundsAtTheNotesFrequency)
{
    m_fileName = "voices-to-poly-note-81.wav";
    auto* pSource = h.Add<CInstVoicesToPoly>(GetSymbolByKind(366));
    BuildChain(pSource);
    auto* pAllocator = h.Add<CInstMidiToVoices>(GetSymbolByKind(365));
    ASSERT_NE(nullptr, h.Link(pAllocator, 0, pSource, 0));
    SendMidi(pAllocator, 144, 81, 127);
    ASSERT_EQ(1u, pSource->GetGroups().size());
    ExpectTone(Render(), 880.0);
}

// mda JX10 with one oscillator, no glide and no vibrato: each note played
// from the loopback device through MIDI In into the plug-in component comes
// out of ASIO Out at the note's pitch.
struct SynthNoteCase
{
    std::string name;
    int note;
};
void PrintTo(const SynthNoteCase& c, std::ostream* os) { *os << c.name; }

class PluginSynthRenderTest : public MidiRenderTest, public ::testing::WithParamInterface<SynthNoteCase>
{
protected:
    void SetUp() override
    {
        MidiRenderTest::SetUp();
        RegisterVst2Kinds(CInstFactory::Instance());
    }
};

TEST_P(PluginSynthRenderTest, TheRenderSoundsAtTheNotesPitch)
{
    const SynthNoteCase& c = GetParam();
    const std::string file = "jx10-note-" + std::to_string(c.note) + ".wav";
    m_fileName = file.c_str();
    ASSERT_NO_FATAL_FAILURE(OpenOutput());
    // After the output: the plug-in starts at the engine's rate.
    auto* pSynth = h.Add<CInstVst2>(GetSymbolByKind(140));
    ASSERT_TRUE(pSynth->LoadPlugin("http://drobilla.net/plugins/mda/JX10")) << pSynth->GetLoadError();
    CHostedPlugin& plugin = *pSynth->GetPlugin();
    ASSERT_EQ("OSC Mix", plugin.GetParamName(0));
    plugin.SetParameter(0, 0.0f);       // the second oscillator silent
    ASSERT_EQ("Glide", plugin.GetParamName(3));
    plugin.SetParameter(3, 0.0f);       // polyphonic, no glide
    ASSERT_EQ("Vibrato", plugin.GetParamName(20));
    plugin.SetParameter(20, 0.5f);      // neither vibrato nor pulse width modulation
    auto* pIn = h.Add<CInstXMidiIn>(GetSymbolByKind(144));
    pIn->ToggleOption(1);               // loopback input port 0
    ASSERT_NE(nullptr, h.Link(pIn, 0, pSynth, 0));
    ASSERT_NE(nullptr, h.Link(pSynth, 0, m_pOut, 0));
    h.Synth().Recompile(true);
    ASSERT_TRUE(m_pOut->IsBuilt());

    const uint8_t noteOn[] = { 0x90, uint8_t(c.note), 100 };
    midi::LoopbackInject(0, noteOn, sizeof noteOn);
    ASSERT_TRUE(CMIDIDevices::WaitInPortDelivered(0, 3000));
    std::vector<float> left = Render();
    ASSERT_EQ(size_t(kRate), left.size());
    // The attack left out.
    left.erase(left.begin(), left.begin() + kRate / 10);
    const double frequency = 440.0 * std::pow(2.0, (c.note - 69) / 12.0);
    // From below the octave under the note to past its second harmonic's
    // half way, in steps of a tenth of a semitone's width.
    const CTone loudest = LoudestTone(left, kRate, 0.45 * frequency, 1.6 * frequency, frequency * 0.006);
    EXPECT_NEAR(frequency, loudest.frequency, frequency * 0.01) << "note " << c.note;
    EXPECT_GT(loudest.magnitude, 0.002) << "the note sounds";
    std::printf("note %d: loudest %.1f Hz (%.1f Hz expected), magnitude %.3f\n", c.note, loudest.frequency,
                frequency, loudest.magnitude);
}

INSTANTIATE_TEST_SUITE_P(Notes, PluginSynthRenderTest,
                         ::testing::Values(SynthNoteCase{ "A2", 45 }, SynthNoteCase{ "C4", 60 },
                                           SynthNoteCase{ "A4", 69 }, SynthNoteCase{ "E5", 76 }),
                         RowName());
}
