// The envelopes in a poly section played by MIDI to Poly: the
// ADSR's segments, release from the attack, fast release, clamps, ADSR4's
// quarter-rate updates and Envelope Control's stages.
#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "components/stream/PolyADSR.h"
#include "components/stream/PolyToMono.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/MidiNotes.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Event values for the envelope's A, D, S, R and Hold inputs.
class CValueSource : public CInst
{
public:
    using CInst::CInst;
    // The index and lane arguments are ignored, so one source gives the same value to every voice
    // that asks.
    int R2L_GetInt(uint32_t, int) override { return m_int; }
    float R2L_GetFloat(uint32_t, int) override { return m_float; }
    bool R2L_GetBoolean(uint32_t, int) override { return m_bool; }
    int m_int = 0;
    float m_float = 0.0f;
    bool m_bool = false;
};

// The defaults give round steps: an attack of 100 samples rises 0.01 a sample, and a release from
// 0.5 over 100 falls 0.005.
struct CEnvelopeSettings
{
    int a = 100, d = 100;
    float s = 0.5f;
    int r = 100;
    bool hold = false;
};

// Plays one envelope inside a poly section and reads its output straight from the voices' data
// area, not from the sink. Build must come first, because the other helpers use the pointers it
// sets.
class EnvelopeTest : public ::testing::Test
{
protected:
    template <class T>
    T* Build(int kindId, const CEnvelopeSettings& settings)
    {
        m_pSource = h.Add<CInstMidiToPoly>(h.MakeKind({ ConnMidi }, { ConnPoly, ConnPoly, ConnPoly, ConnPolyBoolean }, 13));
        T* pEnvelope = h.Add<T>(h.MakeKind({ ConnInt, ConnInt, ConnFloat, ConnInt, ConnBoolean },
                                           { ConnPoly, ConnPoly }, kindId));
        // Indexed by envelope input. Inputs 2 and 4 are the float and the boolean, so their zeros
        // only fill the gaps.
        const int ints[] = { settings.a, settings.d, 0, settings.r, 0 };
        for (int i = 0; i < 5; i++)
        {
            auto* pValue = h.Add<CValueSource>(h.MakeKind({}, { i == 2 ? ConnFloat : i == 4 ? ConnBoolean : ConnInt }));
            pValue->m_int = ints[i];
            pValue->m_float = settings.s;
            pValue->m_bool = settings.hold;
            h.Link(pValue, 0, pEnvelope, i);
        }
        // The voice source must lie upstream of the section for it to be
        // found: a code component takes the frequency and passes the
        // envelope on.
        CTestCodeInst* pPass = h.Add<CTestCodeInst>(h.MakeKind({ ConnPoly, ConnPoly }, { ConnPoly }));
        // Only in1, the envelope, reaches the output. The frequency on in0 is linked but not read,
        // which is enough to put the voice source upstream.
        EXPECT_TRUE(pPass->SetText("movaps xmm0,in1;movaps out0,xmm0;"));
        m_pSection = h.Add<CInstPolyToMono>(h.MakeKind({ ConnPoly }, { ConnMono, ConnString }, 8));
        m_pSink = h.AddSink();
        h.Link(m_pSource, 0, pPass, 0);
        h.Link(pEnvelope, 0, pPass, 1);
        h.Link(pPass, 0, m_pSection, 0);
        h.Link(m_pSection, 0, m_pSink, 0);
        EXPECT_TRUE(h.Compile());
        // Kept as the base type so that Lane can ask for output offsets whichever envelope class T
        // is.
        m_pEnvelope = pEnvelope;
        return pEnvelope;
    }

    // The envelope's lane-0 level after each of count samples.
    std::vector<float> Levels(int count)
    {
        std::vector<float> levels;
        for (int i = 0; i < count; i++)
        {
            // One sample per run, so that the level can be read between samples. The counter
            // carries on from call to call, so a second Levels continues where the first stopped.
            h.Run(1, m_counter++);
            levels.push_back(Lane(0, 0));
        }
        return levels;
    }

    // Reads the first voice group only. Without a group it gives -1, a level that no test here
    // expects, so a voice freed too early shows up as a failure. Lanes are 4-byte floats: lane 3
    // lies 12 bytes past the output's offset.
    float Lane(int outIndex, int lane)
    {
        CSoundProcess* pVoices = m_pSource->GetGroups().empty() ? nullptr : m_pSource->GetGroups()[0];
        if (!pVoices)
            return -1.0f;
        float value;
        std::memcpy(&value, pVoices->GetDataArea() + m_pEnvelope->R2L_GetOffset(outIndex) + 4 * lane, 4);
        return value;
    }

    // Levels does not call this, so a test chooses when the block-rate work happens, such as
    // dropping a group whose voices are free. The audio lock is held for the length of the update.
    void BlockUpdate()
    {
        CGlobalAudioLock lock;
        h.Synth().UpdateSoundProcesses(64);
    }

    CStreamHarness h;
    CInstMidiToPoly* m_pSource = nullptr;
    CInstDynBase2* m_pEnvelope = nullptr;
    CInstPolyToMono* m_pSection = nullptr;
    CTestStreamSink* m_pSink = nullptr;
    uint32_t m_counter = 1000;
};

// Compares exactly, which works for levels the envelope lands on and holds (1, the sustain, 0) but
// not for points on a slope, where rounding adds up. The -1 for no match lies outside the
// tolerances used by the callers.
int FirstIndexOf(const std::vector<float>& levels, float value)
{
    for (size_t i = 0; i < levels.size(); i++)
    {
        if (levels[i] == value)
            return int(i);
    }
    return -1;
}

TEST_F(EnvelopeTest, AdsrRunsItsFourSegments)
{
    Build<CInstPolyADSRsr>(217, {});
    ASSERT_NE(nullptr, PlayNote(m_pSource, 60, 100));
    // Attack and decay take 100 samples each, so 250 samples reach well into the sustain. The top
    // is due at index 99 and the sustain at 199; one sample either way allows for rounding in the
    // summed steps.
    const std::vector<float> rise = Levels(250);
    EXPECT_NEAR(0.01f, rise[0], 1e-6f);
    const int top = FirstIndexOf(rise, 1.0f);
    EXPECT_NEAR(99, top, 1);
    const int sustained = FirstIndexOf(rise, 0.5f);
    EXPECT_NEAR(top + 100, sustained, 1);
    EXPECT_EQ(0.5f, rise.back());
    // Output 1 carries the stage as a float: 3 while the note is sustained.
    EXPECT_EQ(3.0f, Lane(1, 0));

    EndNote(m_pSource, 60);
    const std::vector<float> fall = Levels(110);
    // The release covers the sustain level in R samples: 0.5 / 100 = 0.005, so the first sample is
    // 0.495 and the hundredth, index 99, is 0.
    EXPECT_NEAR(0.495f, fall[0], 1e-3f);
    const int silent = FirstIndexOf(fall, 0.0f);
    EXPECT_NEAR(99, silent, 2);
    EXPECT_EQ(5.0f, Lane(1, 0));        // free, from the update after
    BlockUpdate();
    EXPECT_TRUE(m_pSource->GetGroups().empty());
}

TEST_F(EnvelopeTest, ReleaseInTheAttackStartsAtTheLevel)
{
    CEnvelopeSettings settings;
    settings.hold = true;
    Build<CInstPolyADSRsr>(217, settings);
    PlayNote(m_pSource, 60, 100);
    Levels(50);
    EndNote(m_pSource, 60);
    BlockUpdate();                       // stage 1.0 moves to release here
    const std::vector<float> fall = Levels(120);
    EXPECT_NEAR(0.5f - 0.005f, fall[0], 2e-3f);     // from the level, not the sustain
    EXPECT_NEAR(99, FirstIndexOf(fall, 0.0f), 3);
    BlockUpdate();
    EXPECT_TRUE(m_pSource->GetGroups().empty());
}

TEST_F(EnvelopeTest, FastReleaseFallsByTheFixedAmount)
{
    Build<CInstPolyADSRsr>(217, {});
    CSoundProcess* pVoices = PlayNote(m_pSource, 60, 100);
    // Long enough to settle at the sustain of 0.5, the level the figures below start from.
    Levels(250);
    pVoices->UpdateLane(0, 60, 0, 0, 0.0f, 0.0f);      // a kill: fast release
    EndNote(m_pSource, 60);
    const std::vector<float> fall = Levels(60);
    // The update entering the release still uses the voice's increment;
    // from then on the fixed -0.01.
    EXPECT_NEAR(0.495f, fall[0], 1e-4f);
    EXPECT_NEAR(0.485f, fall[1], 1e-4f);
    EXPECT_NEAR(0.475f, fall[2], 1e-4f);
    // From 0.495 at index 0, 49 steps of 0.01 leave 0.005 at index 49. The next step would pass
    // zero and is held there, so index 50 reads exactly 0.
    EXPECT_NEAR(50, FirstIndexOf(fall, 0.0f), 1);
}

struct CClampCase
{
    int a;
    float s;
    float firstLevel;
    float sustainLevel;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CClampCase. Only the inputs are printed, not the expected levels.
void PrintTo(const CClampCase& c, std::ostream* os)
{
    PrintFields(os, c.a, c.s);
}

class EnvelopeClampTest : public EnvelopeTest, public ::testing::WithParamInterface<CClampCase> {};

TEST_P(EnvelopeClampTest, DurationsAndSustainAreClamped)
{
    const CClampCase& c = GetParam();
    CEnvelopeSettings settings;
    settings.a = c.a;
    settings.s = c.s;
    Build<CInstPolyADSRsr>(217, settings);
    PlayNote(m_pSource, 60, 100);
    // The longest case needs 100 samples of attack and 100 of decay, so the last of 400 is the
    // settled sustain.
    const std::vector<float> levels = Levels(400);
    // The first level shows the attack length in use: 1 / 2 = 0.5 for the clamped durations, 1 /
    // 100 = 0.01 for the others.
    EXPECT_NEAR(c.firstLevel, levels[0], 1e-6f);
    EXPECT_EQ(c.sustainLevel, levels.back());
}

INSTANTIATE_TEST_SUITE_P(Clamps, EnvelopeClampTest, ::testing::Values(
    CClampCase { 0, 0.5f, 0.5f, 0.5f },         // A = 0 is 2 samples
    CClampCase { -7, 0.5f, 0.5f, 0.5f },
    CClampCase { 100, 1.5f, 0.01f, 1.0f },      // S = 1.5: held at 1
    CClampCase { 100, -0.2f, 0.01f, 0.0f }), PrintedName());   // S = -0.2: held at 0

TEST_F(EnvelopeTest, Adsr4MovesOnlyOnMultiplesOfFour)
{
    Build<CInstPolyADSR2>(28, {});
    PlayNote(m_pSource, 60, 100);
    float previous = 0.0f;
    // Forty samples hold ten moves of 0.04, which end at 0.4. The level is still in the attack, so
    // the one rising step fits the whole loop.
    for (int i = 0; i < 40; i++)
    {
        // Taken before Levels, which advances m_counter past the sample being checked.
        const uint32_t counter = m_counter;
        const float level = Levels(1).back();
        // The section's counter starts at the stamp (the engine's counter).
        if (((counter - uint32_t(*m_pSource->GetGroups()[0]->LaneCell(CSoundProcess::kStartCounterOffset, 0))) & 3)
            != 0)
            EXPECT_EQ(previous, level) << i;
        else
            EXPECT_NEAR(previous + 0.04f, level, 1e-5f) << i;
        previous = level;
    }
}
}

namespace
{
TEST(EnvelopeControlTest, StagesOnExecuteRelease)
{
    CStreamHarness h;
    auto* pSource = h.Add<CInstMidiToPoly>(h.MakeKind({ ConnMidi }, { ConnPoly, ConnPoly, ConnPoly, ConnPolyBoolean }, 13));
    // Both inputs stay unlinked, so the stages seen below come from the note alone.
    auto* pControl = h.Add<CInstPolyADSRsrStage>(h.MakeKind({ ConnStreamBoolean, ConnBoolean },
                                                            { ConnPoly, ConnPolyBoolean }, 481));
    CTestCodeInst* pPass = h.Add<CTestCodeInst>(h.MakeKind({ ConnPoly, ConnPoly }, { ConnPoly }));
    ASSERT_TRUE(pPass->SetText("movaps xmm0,in1;movaps out0,xmm0;"));
    auto* pSection = h.Add<CInstPolyToMono>(h.MakeKind({ ConnPoly }, { ConnMono, ConnString }, 8));
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pSource, 0, pPass, 0);
    // The stage output takes the place of an envelope on in1, so the sink receives the stage
    // number itself.
    h.Link(pControl, 0, pPass, 1);
    h.Link(pPass, 0, pSection, 0);
    h.Link(pSection, 0, pSink, 0);
    ASSERT_TRUE(h.Compile());
    PlayNote(pSource, 60, 100);
    // One voice: the section's sum is the lane's stage.
    std::vector<float> stages;
    for (const CLanes& lanes : h.RunAndRecordSink(pSink, 3, 500))
        stages.push_back(lanes[0]);
    EXPECT_EQ((std::vector<float> { 1.0f, 3.0f, 3.0f }), stages);
    EndNote(pSource, 60);
    // Counter 503 follows directly on the three samples run from 500. The first sample after the
    // note ends already shows the release stage, 4, with no block update in between.
    EXPECT_EQ(4.0f, h.RunAndRecordSink(pSink, 1, 503).back()[0]);
}
}
