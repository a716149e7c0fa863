// End to end, built in code: the test voice source plays a four-note chord
// through a band-limited saw, Filter Coefficients and Biquad Filter Coeff,
// times an ADSR, summed by Poly to Mono into an ASIO Out on the offline
// driver. The rendered file stays in the build folder to be heard.
#include "audio/AsioDriverHost.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/AsioOut.h"
#include "components/stream/Biquad.h"
#include "components/stream/OscBandLimited.h"
#include "components/stream/PolyADSR.h"
#include "components/stream/PolyToMono.h"
#include "core/PitchTables.h"
#include "core/TimedEvent.h"
#include "platform/audio/AudioDriverOffline.h"
#include "platform/thread/MainLoop.h"
#include "tests/components/stream/StreamMathsFixture.h"
#include "tests/support/MidiNotes.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/WaveAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kChord[] = { 60, 63, 67, 70 };
constexpr int kAttack = 480, kDecay = 4800, kRelease = 4800;
constexpr float kSustain = 0.5f;
constexpr int kNoteOffFrame = 24000;

// The voice source's frequency value follows the driver's rate, so each
// note sounds at its own pitch.
double SoundingFrequency(int note)
{
    return GetNoteFrequencyTable()[note];
}

// Releases the chord inside the block at its time, as a MIDI note off would.
class CChordRelease : public CTimedEventBase
{
public:
    CChordRelease(double time, CInstMidiToPoly* pSource) : m_pSource(pSource) { SetTime(time); }
    void Run() override
    {
        for (int note : kChord)
            EndNote(m_pSource, note);
    }

private:
    CInstMidiToPoly* m_pSource;
};

// The envelope's Hold: the voices sound on through the release.
class CHoldOn : public CEventSource
{
public:
    using CEventSource::CEventSource;
    bool R2L_GetBoolean(uint32_t, int) override { return true; }
};

double Rms(const std::vector<float>& samples, int first, int end)
{
    double sum = 0.0;
    for (int k = first; k < end; k++)
        sum += double(samples[size_t(k)]) * double(samples[size_t(k)]);
    return std::sqrt(sum / double(end - first));
}

class PolyChordTest : public ::testing::Test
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

    // A poly constant: every lane holds value.
    CTestCodeInst* PolyConstant(float value)
    {
        CTestCodeInst* p = h.Add<CTestCodeInst>(h.MakeKind({}, { ConnPoly }));
        CString text;
        text.Format("float c=%.9g;movaps xmm0,c;movaps out0,xmm0;", double(value));
        EXPECT_TRUE(p->SetText(text));
        return p;
    }

    CEventSource* EventValue(int type, int intValue, float floatValue)
    {
        auto* p = h.Add<CEventSource>(h.MakeKind({}, { type }, 904));
        p->m_int = intValue;
        p->m_float = floatValue;
        return p;
    }

    // voice source -> saw -> biquad (coefficients from cutoff 0.5, Q 0.7071)
    // -> x ADSR -> Poly to Mono -> pOut input 0.
    void BuildChordPatch(CInstAsioOut* pOut)
    {
        m_pSource = h.Add<CInstMidiToPoly>(h.MakeKind({ ConnMidi }, { ConnPoly, ConnPoly, ConnPoly, ConnPolyBoolean }, 13));
        auto* pSaw = h.Add<CInstPolySaw>(GetSymbolByKind(27));
        auto* pCoefs = h.Add<CInstDynFilterCoefs>(GetSymbolByKind(41));
        auto* pFilter = h.Add<CInstDynFilter2P2Z>(GetSymbolByKind(40));
        auto* pEnvelope = h.Add<CInstPolyADSRsr>(GetSymbolByKind(217));
        CTestCodeInst* pTimes = h.Add<CTestCodeInst>(h.MakeKind({ ConnPoly, ConnPoly }, { ConnPoly }));
        ASSERT_TRUE(pTimes->SetText("movaps xmm0,in0;mulps xmm0,in1;movaps out0,xmm0;"));
        m_pSection = h.Add<CInstPolyToMono>(GetSymbolByKind(8));
        CInstPolyToMono* pSection = m_pSection;

        ASSERT_NE(nullptr, h.Link(m_pSource, 0, pSaw, 0));
        ASSERT_NE(nullptr, h.Link(PolyConstant(0.5f), 0, pCoefs, 0));
        ASSERT_NE(nullptr, h.Link(PolyConstant(0.7071f), 0, pCoefs, 1));
        ASSERT_NE(nullptr, h.Link(pSaw, 0, pFilter, 0));
        // a0, a1, a2, b1, b2 in that order on both sides.
        for (int i = 0; i < 5; i++)
            ASSERT_NE(nullptr, h.Link(pCoefs, i, pFilter, i + 1)) << i;
        const int ints[] = { kAttack, kDecay, 0, kRelease };
        for (int i = 0; i < 4; i++)
            h.Link(EventValue(i == 2 ? ConnFloat : ConnInt, ints[i], kSustain), 0, pEnvelope, i);
        h.Link(h.Add<CHoldOn>(h.MakeKind({}, { ConnBoolean }, 904)), 0, pEnvelope, 4);
        ASSERT_NE(nullptr, h.Link(pFilter, 0, pTimes, 0));
        ASSERT_NE(nullptr, h.Link(pEnvelope, 0, pTimes, 1));
        ASSERT_NE(nullptr, h.Link(pTimes, 0, pSection, 0));
        ASSERT_NE(nullptr, h.Link(pSection, 0, pOut, 0));
    }

    CStreamHarness h;
    CInstMidiToPoly* m_pSource = nullptr;
    CInstPolyToMono* m_pSection = nullptr;
};

TEST_F(PolyChordTest, AChordThroughSawFilterAndEnvelopeRendersItsNotesThenSilence)
{
    const std::filesystem::path path = BuildFolderFile("poly-chord-saw-biquad-adsr.wav");
    std::filesystem::remove(path);
    const OfflineDriverSetup setup = HeldOfflineSetup(path);
    CAudioDriverOffline* pDriver = nullptr;
    CAsioDriverHost::Instance().SetDriverTable({ { "Offline", [&] {
        auto p = std::make_unique<CAudioDriverOffline>(setup);
        pDriver = p.get();
        return p;
    } } });
    auto* pOut = h.Add<CInstAsioOut>(GetSymbolByKind(160));
    pOut->RefreshOptions();
    pOut->SelectOption(0, true);
    ASSERT_EQ(audioAsio, GetAudioState());
    ASSERT_NE(nullptr, pDriver);
    ASSERT_GE(pOut->GetInputCount(), 1);
    BuildChordPatch(pOut);
    h.Synth().Recompile(true);
    ASSERT_TRUE(pOut->IsBuilt());
    const std::vector<CInst*>& section = m_pSource->GetPolySection();
    ASSERT_NE(section.end(), std::find(section.begin(), section.end(), m_pSection));
    for (int note : kChord)
        ASSERT_NE(nullptr, PlayNote(m_pSource, note, 100));
    h.Synth().PostTimedEvent(new CChordRelease(h.Synth().GetTimedEventTime() + kNoteOffFrame / kRate, m_pSource));
    pDriver->Release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pDriver->IsFinished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(pDriver->IsFinished());
    pOut->ClearOption(0);

    CFloatWave wave;
    ASSERT_TRUE(ReadFloatWave(path, &wave));
    ASSERT_EQ(48000u, wave.GetFrameCount());
    const std::vector<float>& left = wave.samples[0];

    // While held: each fundamental stands out, a frequency between two of
    // them does not.
    const std::vector<float> held(left.begin() + 4800, left.begin() + 4800 + 14400);
    for (int note : kChord)
        EXPECT_GT(ToneMagnitude(held, SoundingFrequency(note), kRate), 0.05) << note;
    const double between = ToneMagnitude(held, (SoundingFrequency(60) + SoundingFrequency(63)) / 2.0, kRate);
    EXPECT_LT(between, 0.01);

    // The level follows the envelope: louder near the attack's peak than in
    // the sustain, lower again during the release, then nothing at all.
    const double peak = Rms(left, kAttack, kAttack + 960);
    const double sustain = Rms(left, 12000, 24000);
    const double release = Rms(left, kNoteOffFrame + 2400, kNoteOffFrame + 3360);
    EXPECT_GT(peak, 1.3 * sustain);
    EXPECT_GT(sustain, 0.05);
    EXPECT_LT(release, 0.7 * sustain);
    EXPECT_GT(release, 0.0);
    const auto after = left.begin() + kNoteOffFrame + kRelease + 1024;
    EXPECT_EQ(0.0f, *std::max_element(after, left.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    // The groups that ended were freed.
    EXPECT_TRUE(m_pSource->GetGroups().empty());
}

}
