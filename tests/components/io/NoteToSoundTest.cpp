// Notes to an enveloped saw, end to end: a note from Note Event, from a
// delayed MIDI message or from the loopback MIDI device reaches a voice source
// (Midi to Voices into Voices to Poly, or MIDI to Poly), which plays a
// band-limited saw times an ADSR (441, 4410, 0.7, 8820 samples) summed by
// Poly to Mono into ASIO Out. The offline renders stay in the build folder.
#include "audio/AsioDriverHost.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "components/data/InstHostVoices.h"
#include "components/data/InstMidiGenerators.h"
#include "components/data/InstMidiToVoices.h"
#include "components/io/AsioOut.h"
#include "components/io/MidiDevicesAndExt.h"
#include "components/io/MidiInOut.h"
#include "components/stream/OscBandLimited.h"
#include "components/stream/PolyADSR.h"
#include "components/stream/PolyToMono.h"
#include "components/stream/VoicesToPoly.h"
#include "core/InstFactory.h"
#include "core/MidiMessage.h"
#include "midi/MidiDevices.h"
#include "platform/audio/AudioDriverOffline.h"
#include "platform/audio/AudioDriverSimulated.h"
#include "platform/midi/MidiDevice.h"
#include "platform/midi/MidiLoopback.h"
#include "platform/thread/MainLoop.h"
#include "tests/components/stream/StreamMathsFixture.h"
#include "tests/support/MidiNotes.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/WaveAnalysis.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <functional>

namespace
{

constexpr double kRate = 44100.0;
constexpr int kAttack = 441, kDecay = 4410, kRelease = 8820;
constexpr float kSustain = 0.7f;
constexpr int kNoteOffFrame = 22050;    // 500 ms
constexpr int kPeriod = 101;            // one period of 440 Hz, rounded up

// The envelope's Hold: the voice sounds on through its release.
class CHoldOn : public CEventSource
{
public:
    using CEventSource::CEventSource;
    bool R2L_GetBoolean(uint32_t, int) override { return true; }
};

// A component with one MIDI output that posts messages the way MIDI In does.
class CMidiPoster : public CInst
{
public:
    using CInst::CInst;
    void Post(int status, int data1, int data2, uint32_t delay)
    {
        MidiMessage message(int16_t(status), 1, int16_t(data1), int16_t(data2));
        message.m_delay = delay;
        PostMidiFromOutput(*this, message);
    }
};

// The largest magnitude in [first, first + count): over one period of the
// saw it follows the envelope.
float PeakOf(const std::vector<float>& samples, int first, int count = kPeriod)
{
    float peak = 0.0f;
    for (int k = std::max(first, 0); k < first + count && k < int(samples.size()); k++)
        peak = std::max(peak, std::fabs(samples[size_t(k)]));
    return peak;
}

int FirstSoundingFrame(const std::vector<float>& samples)
{
    auto it = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; });
    return it == samples.end() ? -1 : int(it - samples.begin());
}

class NoteToSoundTest : public ::testing::Test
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

    CEventSource* EventValue(int type, int intValue, float floatValue = 0.0f)
    {
        auto* p = h.Add<CEventSource>(h.MakeKind({}, { type }, 904));
        p->m_int = intValue;
        p->m_float = floatValue;
        return p;
    }

    // Voices to Poly fed by Midi to Voices; answers the allocator.
    CInst* AddVoiceAllocation()
    {
        auto* pVoices = h.Add<CInstVoicesToPoly>(GetSymbolByKind(366));
        auto* pAllocator = h.Add<CInstMidiToVoices>(GetSymbolByKind(365));
        EXPECT_NE(nullptr, h.Link(pAllocator, 0, pVoices, 0));
        m_pVoiceSource = pVoices;
        return pAllocator;
    }

    CInst* AddMidiToPoly()
    {
        m_pVoiceSource = h.Add<CInstMidiToPoly>(GetSymbolByKind(13));
        return m_pVoiceSource;
    }

    // Opens driver entry on a new ASIO Out, then links voice source output 0
    // -> saw -> x ADSR -> Poly to Mono -> ASIO Out input 0 and compiles.
    void BuildPatch(AudioDriverEntry entry)
    {
        Host().SetDriverTable({ std::move(entry) });
        m_pOut = h.Add<CInstAsioOut>(GetSymbolByKind(160));
        m_pOut->RefreshOptions();
        m_pOut->SelectOption(0, true);
        ASSERT_EQ(audioAsio, GetAudioState());
        auto* pSaw = h.Add<CInstPolySaw>(GetSymbolByKind(27));
        auto* pEnvelope = h.Add<CInstPolyADSRsr>(GetSymbolByKind(217));
        CTestCodeInst* pTimes = h.Add<CTestCodeInst>(h.MakeKind({ ConnPoly, ConnPoly }, { ConnPoly }));
        ASSERT_TRUE(pTimes->SetText("movaps xmm0,in0;mulps xmm0,in1;movaps out0,xmm0;"));
        auto* pSection = h.Add<CInstPolyToMono>(GetSymbolByKind(8));
        ASSERT_NE(nullptr, h.Link(m_pVoiceSource, 0, pSaw, 0));
        const int stages[] = { kAttack, kDecay, 0, kRelease };
        for (int i = 0; i < 4; i++)
            ASSERT_NE(nullptr, h.Link(EventValue(i == 2 ? ConnFloat : ConnInt, stages[i], kSustain), 0, pEnvelope, i));
        ASSERT_NE(nullptr, h.Link(h.Add<CHoldOn>(h.MakeKind({}, { ConnBoolean }, 904)), 0, pEnvelope, 4));
        ASSERT_NE(nullptr, h.Link(pSaw, 0, pTimes, 0));
        ASSERT_NE(nullptr, h.Link(pEnvelope, 0, pTimes, 1));
        ASSERT_NE(nullptr, h.Link(pTimes, 0, pSection, 0));
        ASSERT_NE(nullptr, h.Link(pSection, 0, m_pOut, 0));
        h.Synth().Recompile(true);
        ASSERT_TRUE(m_pOut->IsBuilt());
    }

    // One held second at 44.1 kHz into fileName; play runs before the driver
    // is released. Answers the left channel.
    std::vector<float> RenderOffline(const char* fileName, const std::function<void(CInst*)>& play, bool viaVoices)
    {
        const std::filesystem::path path = BuildFolderFile(fileName);
        std::filesystem::remove(path);
        OfflineDriverSetup setup = HeldOfflineSetup(path);
        setup.sampleRate = kRate;
        CAudioDriverOffline* pDriver = nullptr;
        CInst* pInput = viaVoices ? AddVoiceAllocation() : AddMidiToPoly();
        BuildPatch({ "Offline", [&pDriver, setup] {
            auto p = std::make_unique<CAudioDriverOffline>(setup);
            pDriver = p.get();
            return p;
        } });
        if (!pDriver || !m_pOut->IsBuilt())
            return {};
        play(pInput);
        std::vector<float> left = FinishHeldRender(*pDriver, path);
        m_pOut->ClearOption(0);
        return left;
    }

    // Note 69 from frame onset with its note-off kNoteOffFrame later: a
    // 440 Hz saw that rises in 10 ms, settles at 0.7 of its peak, falls over
    // 200 ms from the note-off, then silence, its group freed.
    void ExpectEnvelopedNote(const std::vector<float>& left, int onset)
    {
        ASSERT_EQ(size_t(kRate), left.size());
        const int noteOff = onset + kNoteOffFrame;
        const auto top = std::max_element(left.begin(), left.begin() + noteOff,
                                          [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        const float peak = std::fabs(*top);
        ASSERT_GT(peak, 0.1f);
        EXPECT_NEAR(double(onset + kAttack), double(top - left.begin()), kPeriod) << "the attack's top";
        EXPECT_LT(PeakOf(left, onset), 0.5f * peak) << "the attack's first period";
        EXPECT_LT(PeakOf(left, onset + kAttack / 2 - kPeriod / 2), 0.9f * peak) << "half-way up";
        const float sustain = PeakOf(left, noteOff - 4 * kPeriod, 4 * kPeriod);
        EXPECT_NEAR(kSustain, sustain / peak, 0.04);
        EXPECT_NEAR(kSustain, PeakOf(left, onset + 3 * (kAttack + kDecay), 4 * kPeriod) / peak, 0.04);
        const float halfway = PeakOf(left, noteOff + kRelease / 2 - kPeriod / 2);
        EXPECT_LT(halfway, 0.75f * sustain) << "half-way through the release";
        EXPECT_GT(halfway, 0.0f);
        EXPECT_EQ(0.0f, PeakOf(left, noteOff + kRelease + 1024, int(left.size())));

        const std::vector<float> held(left.begin() + onset + 2 * kDecay, left.begin() + noteOff);
        const CTone loudest = LoudestTone(held, kRate, 100.0, 5000.0, 5.0);
        EXPECT_NEAR(440.0, loudest.frequency, 5.0);
        EXPECT_TRUE(static_cast<CInstPolyVoiceSource*>(m_pVoiceSource)->GetGroups().empty());
    }

    CStreamHarness h;
    CInst* m_pVoiceSource = nullptr;
    CInstAsioOut* m_pOut = nullptr;
};

// Note Event (69, 127, 500 ms) into either voice source: the note-on goes
// out at once, the note-off half a second later as a timed event.
struct NoteEventCase
{
    const char* fileName;
    bool viaVoices;
};

void PrintTo(const NoteEventCase& c, std::ostream* pOut)
{
    *pOut << c.fileName;
}

class NoteEventToSoundTest : public NoteToSoundTest, public ::testing::WithParamInterface<NoteEventCase> {};

TEST_P(NoteEventToSoundTest, ANoteEventSoundsForItsDurationThenReleases)
{
    const NoteEventCase& c = GetParam();
    const std::vector<float> left = RenderOffline(c.fileName, [this](CInst* pInput) {
        auto* pNote = h.Add<CInstNoteEvent>(GetSymbolByKind(263));
        ASSERT_NE(nullptr, h.Link(pNote, 0, pInput, 0));
        const int values[] = { 69, 127, 500 };
        for (int i = 0; i < 3; i++)
            ASSERT_NE(nullptr, h.Link(EventValue(ConnInt, values[i]), 0, pNote, i + 1));
        pNote->AfterDuplicate();
        pNote->L2R_TriggerId(pNote->NewTriggerId(), 4);
    }, c.viaVoices);
    // Saw and envelope start at zero: the first sound is the next sample.
    const int first = FirstSoundingFrame(left);
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 1);
    ExpectEnvelopedNote(left, 0);
}

INSTANTIATE_TEST_SUITE_P(VoiceSources, NoteEventToSoundTest, ::testing::Values(
    NoteEventCase{ "note-event-voices-to-poly-saw-adsr.wav", true },
    NoteEventCase{ "note-event-midi-to-poly-saw-adsr.wav", false }), PrintedName());

TEST_F(NoteToSoundTest, ANoteDelayed64SamplesStartsSoundingAtFrame64)
{
    const std::vector<float> left = RenderOffline("delayed-note-saw-adsr.wav", [this](CInst* pInput) {
        auto* pPoster = h.Add<CMidiPoster>(h.MakeKind({}, { ConnMidi }, 904));
        ASSERT_NE(nullptr, h.Link(pPoster, 0, pInput, 0));
        pPoster->Post(144, 69, 127, 64);
        pPoster->Post(128, 69, 0, 64 + kNoteOffFrame);
    }, true);
    ASSERT_FALSE(left.empty());
    // The saw and the envelope both start at zero: the first sound is the
    // sample after the note's own.
    const int first = FirstSoundingFrame(left);
    EXPECT_GE(first, 64);
    EXPECT_LE(first, 65);
    ExpectEnvelopedNote(left, 64);
}

TEST_F(NoteToSoundTest, ALoopbackNoteThroughMidiInPlaysWhileTheDriverIsStepped)
{
    SimulatedDriverSetup setup;
    setup.inputs = 0;
    setup.preferredSize = 512;
    setup.sampleRate = kRate;
    CAudioDriverSimulated* pDriver = nullptr;
    CInst* pAllocator = AddVoiceAllocation();
    BuildPatch({ "Stepped", [&pDriver, setup] {
        auto p = std::make_unique<CAudioDriverSimulated>(setup);
        pDriver = p.get();
        return p;
    } });
    ASSERT_NE(nullptr, pDriver);
    auto* pIn = h.Add<CInstXMidiIn>(GetSymbolByKind(144));
    pIn->ToggleOption(1);       // loopback input port 0
    ASSERT_TRUE(pIn->IsSelected(1));
    ASSERT_NE(nullptr, h.Link(pIn, 0, pAllocator, 0));
    auto* pSource = static_cast<CInstPolyVoiceSource*>(m_pVoiceSource);

    std::vector<float> played;
    auto step = [&](int blocks) {
        for (int b = 0; b < blocks; b++)
        {
            ASSERT_TRUE(pDriver->Step());
            const auto* pBuffer = static_cast<const float*>(pDriver->GetBuffer(0, pDriver->GetLastIndex()));
            played.insert(played.end(), pBuffer, pBuffer + 512);
        }
    };
    step(2);
    EXPECT_EQ(-1, FirstSoundingFrame(played));
    const uint8_t noteOn[] = { 0x90, 69, 127 };
    midi::LoopbackInject(0, noteOn, sizeof noteOn);
    ASSERT_TRUE(CMIDIDevices::WaitInPortDelivered(0, 3000));
    step(30);
    // The note arrives at the next block's start (saw and envelope start
    // at zero: the first sound may be a sample later).
    const int first = FirstSoundingFrame(played);
    EXPECT_GE(first, 1024);
    EXPECT_LE(first, 1025);
    EXPECT_EQ(1u, pSource->GetGroups().size());
    const std::vector<float> held(played.begin() + 1024 + 2 * kDecay, played.end());
    EXPECT_NEAR(440.0, LoudestTone(held, kRate, 100.0, 5000.0, 5.0).frequency, 5.0);

    const uint8_t noteOff[] = { 0x80, 69, 0 };
    midi::LoopbackInject(0, noteOff, sizeof noteOff);
    ASSERT_TRUE(CMIDIDevices::WaitInPortDelivered(0, 3000));
    const size_t released = played.size();
    step(kRelease / 512 + 3);
    EXPECT_GT(PeakOf(played, int(released), 512), 0.0f);
    EXPECT_EQ(0.0f, PeakOf(played, int(played.size()) - 512, 512));
    EXPECT_TRUE(pSource->GetGroups().empty());
}

TEST_F(NoteToSoundTest, HostVoicesReachVoicesToPolyWhichTellsThemTheirLane)
{
    SimulatedDriverSetup setup;
    setup.inputs = 0;
    setup.sampleRate = kRate;
    auto* pVoices = h.Add<CInstVoicesToPoly>(GetSymbolByKind(366));
    m_pVoiceSource = pVoices;
    auto* pHost = h.Add<CInstHXVoices>(GetSymbolByKind(486));
    ASSERT_NE(nullptr, h.Link(pHost, 0, pVoices, 0));
    BuildPatch({ "Stepped", [setup] { return std::make_unique<CAudioDriverSimulated>(setup); } });
    EXPECT_EQ(pHost, h.Synth().GetHostVoices());

    // A parameter block: key 69, full velocity, pitch 300 cents below note 72.
    std::array<uint8_t, 32> block {};
    const float values[] = { 69.0f, 0.0f, 1.0f, -300.0f };
    const int offsets[] = { 8, 20, 24, 28 };
    for (int i = 0; i < 4; i++)
        std::memcpy(block.data() + offsets[i], &values[i], sizeof(float));
    auto* pRecord = static_cast<CHostVoice*>(pHost->TriggerHostVoice(block.data(), 42));
    ASSERT_NE(nullptr, pRecord);
    ASSERT_EQ(1u, pVoices->GetGroups().size());
    CSoundProcess* pGroup = pVoices->GetGroups().front();
    EXPECT_EQ(pGroup, pRecord->pGroup);
    EXPECT_EQ(0, pRecord->lane);
    EXPECT_EQ(pRecord->id, pGroup->GetVoiceId(0));
    const CString status = pVoices->R2L_GetString(h.Synth().NewTriggerId(), 0, nullptr);
    EXPECT_EQ(0, status.Find("Sound Processes = 1\nVoices = 1  Stolen = 0\n")) << status.GetString();

    // The group going away detaches the record.
    h.Synth().ClearAllVoices();
    EXPECT_EQ(nullptr, pRecord->pGroup);
    EXPECT_EQ(-2, pRecord->state);
}

}
