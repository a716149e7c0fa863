// A schematic saved and loaded into a fresh engine plays as the edited one:
// a stream component whose program depends on which of its inputs are
// linked (the manual ADSR's Gate and Trig, the Stream Delay's max) is told
// of its links by the editor, link by link, but a load only reads them.
// Each case builds a voice section around the component with links made as
// the editor makes them, renders a held and a released note, saves the
// module, loads it into a fresh engine, renders the same notes and
// compares every sample.
#include "components/stream/InstCodeEdit.h"
#include "components/stream/VoicesToPoly.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/support/MidiNotes.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr int kCurrentVersion = 131;
constexpr int kMidiToPolyKind = 13;
constexpr int kPolyToMonoKind = 8;
constexpr int kFloatKind = 11;
constexpr int kIntKind = 29;
constexpr int kMultKind = 20;
constexpr int kMonoExtOutKind = 332;
constexpr int kManualAdsrKind = 461;

constexpr int kStreamDelayKind = 369;
constexpr int kDynDelayKind = 77;
constexpr int kPackKind = 205;
constexpr int kUnpackKind = 206;
constexpr int kPolyToPolyIntKind = 185;
constexpr int kPolyIntToPolyKind = 186;
constexpr int kIntToPolyIntKind = 644;
constexpr int kDspCodeKind = 154;     // the code language

constexpr int kGateOutput = 3;          // MIDI to Poly: 0 Frequency, 1 Pitch, 2 Vel, 3 Gate
constexpr int kVelocityOutput = 2;
constexpr int kGateInput = 5;           // ADSR (manual): 0 A, 1 D, 2 S, 3 R, 4 Hold, 5 Gate, 6 Trig
constexpr int kTrigInput = 6;

// What feeds one of the ADSR's optional inputs.
enum class ESource
{
    None,           // left unlinked
    Closed,         // a Float constant 0: every lane's mask off
    NoteGate,       // the voice source's Gate: on while the note is held
};

CInst* Constant(CInstCustom* pTop, int kind, const char* text)
{
    CInst* p = Place(pTop, kind, 2, 20);
    if (p)
        TypeLine(p, text);
    return p;
}

void LinkOrFail(CInstCustom* pTop, CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
{
    ASSERT_TRUE(pFrom && pTo);
    ASSERT_NE(nullptr, LinkAsEditor(pTop, pFrom, outIndex, pTo, inIndex));
}

void Feed(CInstCustom* pTop, ESource source, CInst* pVoices, CInst* pEnvelope, int inIndex)
{
    if (source == ESource::Closed)
        LinkOrFail(pTop, Constant(pTop, kFloatKind, "0"), 0, pEnvelope, inIndex);
    else if (source == ESource::NoteGate)
        LinkOrFail(pTop, pVoices, kGateOutput, pEnvelope, inIndex);
}

// The manual ADSR, its shape from constants, Gate and Trig as given.
template <ESource gate, ESource trig>
CInst* ManualAdsr(CInstCustom* pTop, CInst* pVoices)
{
    CInst* pEnvelope = Place(pTop, kManualAdsrKind, 20, 2);
    const char* shape[] = { "40", "40", "0.6", "40" };
    for (int i = 0; i < 4; i++)
        LinkOrFail(pTop, Constant(pTop, i == 2 ? kFloatKind : kIntKind, shape[i]), 0, pEnvelope, i);
    Feed(pTop, gate, pVoices, pEnvelope, kGateInput);
    Feed(pTop, trig, pVoices, pEnvelope, kTrigInput);
    return pEnvelope;
}

// The Stream Delay of the note's velocity by 10 samples, bounded by a linked
// max of 3 (its ring is sized from max when that is linked).
CInst* StreamDelayWithMax(CInstCustom* pTop, CInst* pVoices)
{
    CInst* pDelay = Place(pTop, kStreamDelayKind, 20, 2);
    LinkOrFail(pTop, pVoices, kVelocityOutput, pDelay, 0);
    LinkOrFail(pTop, Constant(pTop, kIntKind, "3"), 0, pDelay, 1);
    LinkOrFail(pTop, Constant(pTop, kFloatKind, "10"), 0, pDelay, 2);
    return pDelay;
}

// The Dyn Delay of the note's velocity by a linked length of 10 samples.
CInst* DynDelayWithLength(CInstCustom* pTop, CInst* pVoices)
{
    CInst* pDelay = Place(pTop, kDynDelayKind, 20, 2);
    LinkOrFail(pTop, pVoices, kVelocityOutput, pDelay, 0);
    LinkOrFail(pTop, Constant(pTop, kIntKind, "10"), 0, pDelay, 1);
    return pDelay;
}

// A converter after the one given, from its output 0 into input 0.
CInst* Then(CInstCustom* pTop, CInst* pFrom, int kind)
{
    CInst* pNext = Place(pTop, kind, 25, 2);
    LinkOrFail(pTop, pFrom, 0, pNext, 0);
    return pNext;
}

// The velocity packed into a mono stream's four lanes and unpacked again:
// both take their lane count from what is linked to them.
CInst* PackThenUnpack(CInstCustom* pTop, CInst* pVoices)
{
    CInst* pPack = Place(pTop, kPackKind, 20, 2);
    LinkOrFail(pTop, pVoices, kVelocityOutput, pPack, 0);
    return Then(pTop, pPack, kUnpackKind);
}

// The velocity rounded to a poly int and back.
CInst* PolyIntRoundTrip(CInstCustom* pTop, CInst* pVoices)
{
    CInst* pToInt = Place(pTop, kPolyToPolyIntKind, 20, 2);
    LinkOrFail(pTop, pVoices, kVelocityOutput, pToInt, 0);
    return Then(pTop, pToInt, kPolyIntToPolyKind);
}

// An Int constant made a poly int stream, then a poly one.
CInst* IntMadePoly(CInstCustom* pTop, CInst* /*pVoices*/)
{
    CInst* pToPoly = Place(pTop, kIntToPolyIntKind, 20, 2);
    LinkOrFail(pTop, Constant(pTop, kIntKind, "3"), 0, pToPoly, 0);
    return Then(pTop, pToPoly, kPolyIntToPolyKind);
}

// DSP code passing its linked stream input through, halved; its declared
// outputs follow the catalogue's output 0.
CInst* DspCodeHalving(CInstCustom* pTop, CInst* pVoices)
{
    auto* pCode = dynamic_cast<CInstCodeEdit*>(Place(pTop, kDspCodeKind, 20, 2));
    EXPECT_NE(nullptr, pCode);
    if (!pCode)
        return nullptr;
    pCode->SetCode("streamin a; streamout b; b = a * 0.5;");
    LinkOrFail(pTop, pVoices, kVelocityOutput, pCode, 0);
    return pCode;
}

struct CLinkCase
{
    const char* name;
    // Places the component under test, fed from the voice source; answers it.
    CInst* (*place)(CInstCustom* pTop, CInst* pVoices);
    bool sounds;    // whether anything reaches the output at all
    int output = 0; // the output of the placed component that is played
};

std::string CaseName(const testing::TestParamInfo<CLinkCase>& info)
{
    return info.param.name;
}

void PrintTo(const CLinkCase& c, std::ostream* pStream)
{
    *pStream << c.name;
}

// The samples at the Mono Out while a note is held, then after its release.
using CRender = std::vector<CLanes>;

class LoadAsEditedTest : public testing::TestWithParam<CLinkCase>
{
protected:
    LoadAsEditedTest() { RegisterAllKinds(CInstFactory::Instance()); }

    // Voices -> the component (times the velocity) -> Poly to Mono -> Mono
    // Out, every link made as the editor makes it.
    void Build(CInstCustom* pTop, const CLinkCase& c)
    {
        CInst* pVoices = Place(pTop, kMidiToPolyKind, 2, 2, "voices");
        ASSERT_NE(nullptr, pVoices);
        CInst* pTested = c.place(pTop, pVoices);
        if (HasFatalFailure())
            return;
        CInst* pLevel = Place(pTop, kMultKind, 30, 2);
        CInst* pSection = Place(pTop, kPolyToMonoKind, 40, 2);
        CInst* pOut = Place(pTop, kMonoExtOutKind, 50, 2, "out");
        LinkOrFail(pTop, pTested, c.output, pLevel, 0);
        LinkOrFail(pTop, pVoices, kVelocityOutput, pLevel, 1);
        LinkOrFail(pTop, pLevel, 0, pSection, 0);
        LinkOrFail(pTop, pSection, 0, pOut, 0);
    }

    // Compiles the engine, holds a note for 150 samples, releases it and
    // runs 150 more.
    static void Render(CStreamHarness& h, CInstCustom* pTop, CRender* pRender)
    {
        auto* pVoices = dynamic_cast<CInstMidiToPoly*>(Named(pTop, "voices"));
        CInst* pOut = Named(pTop, "out");
        ASSERT_TRUE(pVoices && pOut);
        ASSERT_TRUE(h.Compile());
        ASSERT_NE(nullptr, PlayNote(pVoices, 60, 100));
        const int offset = pOut->GetInputAt(0)->R2L_GetOffset();
        uint32_t counter = 0;
        for (int phase = 0; phase < 2; phase++)
        {
            if (phase == 1)
                EndNote(pVoices, 60);
            for (int i = 0; i < 150; i++)
            {
                h.Run(1, counter++);
                pRender->push_back(h.Lanes(offset));
            }
        }
    }

    static float Peak(const CRender& render)
    {
        float peak = 0.0f;
        for (const CLanes& lanes : render)
            peak = std::max(peak, lanes[0]);
        return peak;
    }

    CStreamHarness m_edited;
    CStreamHarness m_fresh;
};

TEST_P(LoadAsEditedTest, TheLoadedSchematicRendersTheSamplesOfTheEditedOne)
{
    const CLinkCase& c = GetParam();
    CInstCustom* pTop = PlaceModule(m_edited.Module(), 10, 10, "top");
    ASSERT_NE(nullptr, pTop);
    Build(pTop, c);
    if (HasFatalFailure())
        return;
    CRender edited;
    Render(m_edited, pTop, &edited);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(c.sounds, Peak(edited) > 0.0f) << "peak " << Peak(edited);

    const Bytes record = WithHead(kCurrentVersion, SaveRecord(pTop));
    std::unique_ptr<CInstCustom> pLoaded = LoadAsDocument(record, &m_fresh.Synth());
    ASSERT_NE(nullptr, pLoaded);
    CRender loaded;
    Render(m_fresh, pLoaded.get(), &loaded);
    if (!HasFatalFailure())
    {
        ASSERT_EQ(edited.size(), loaded.size());
        int wrong = 0;
        for (size_t i = 0; i < edited.size(); i++)
        {
            if (edited[i] != loaded[i] && wrong++ < 4)
                ADD_FAILURE() << "sample " << i << ": " << loaded[i][0] << " loaded, " << edited[i][0] << " edited";
        }
        EXPECT_EQ(0, wrong);
    }
    pLoaded.reset();
}

const CLinkCase kCases[] =
{
    { "AdsrGateClosed", ManualAdsr<ESource::Closed, ESource::None>, false },
    { "AdsrGateFromNotes", ManualAdsr<ESource::NoteGate, ESource::None>, true },
    { "AdsrTrigFromNotes", ManualAdsr<ESource::None, ESource::NoteGate>, true },
    { "AdsrGateAndTrigFromNotes", ManualAdsr<ESource::NoteGate, ESource::NoteGate>, true },
    { "AdsrTrigClosedGateFromNotes", ManualAdsr<ESource::NoteGate, ESource::Closed>, true },
    { "AdsrNeitherLinked", ManualAdsr<ESource::None, ESource::None>, true },
    { "StreamDelayMaxLinked", StreamDelayWithMax, true },
    { "DynDelayLengthLinked", DynDelayWithLength, true },
    { "PackThenUnpack", PackThenUnpack, true },
    { "PolyIntRoundTrip", PolyIntRoundTrip, true },
    { "IntToPolyInt", IntMadePoly, true },
    { "DspCodeStreamInLinked", DspCodeHalving, true, 1 },
};

INSTANTIATE_TEST_SUITE_P(LinkDependentPrograms, LoadAsEditedTest, testing::ValuesIn(kCases), CaseName);

}
