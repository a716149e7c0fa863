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
#include "tests/support/LoadAsEdited.h"

namespace
{
using namespace load_as_edited;

constexpr int kManualAdsrKind = 461;

constexpr int kStreamDelayKind = 369;
constexpr int kDynDelayKind = 77;
constexpr int kIntToPolyIntKind = 644;
constexpr int kGraphToPolyKind = 184;
constexpr int kFloatArrayKind = 350;

constexpr int kGateInput = 5;           // ADSR (manual): 0 A, 1 D, 2 S, 3 R, 4 Hold, 5 Gate, 6 Trig
constexpr int kTrigInput = 6;

// What feeds one of the ADSR's optional inputs.
enum class ESource
{
    None,           // left unlinked
    Closed,         // a Float constant 0: every lane's mask off
    NoteGate,       // the voice source's Gate: on while the note is held
};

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

// Float Array to Poly over a Float Array of 0.5, 0.25, 1 (inserted as the
// editor's triggers do), indexed by a poly int counting 0..15 in every
// voice: indices past the array read 0.
CInst* FloatArrayMadePoly(CInstCustom* pTop, CInst* /*pVoices*/)
{
    CInst* pArray = Place(pTop, kFloatArrayKind, 10, 2);
    CInst* pValue = Constant(pTop, kFloatKind, "1");
    LinkOrFail(pTop, pValue, 0, pArray, 0);
    if (!pArray || !pValue)
        return nullptr;
    for (const char* value : { "1", "0.25", "0.5" })
    {
        TypeLine(pValue, value);
        pArray->L2R_TriggerId(pArray->NewTriggerId(), 5);
    }
    EXPECT_EQ(3u, pArray->R2L_GetFloatArray(pArray->NewTriggerId(), 0)->size());
    CInst* pIndex = Place(pTop, kPolyToPolyIntKind, 15, 10);
    LinkOrFail(pTop, Counter(pTop, 16), 1, pIndex, 0);
    CInst* pToPoly = Place(pTop, kGraphToPolyKind, 20, 2);
    LinkOrFail(pTop, pArray, 0, pToPoly, 0);
    LinkOrFail(pTop, pIndex, 0, pToPoly, 1);
    return pToPoly;
}

class LoadAsEditedTest : public CLoadAsEditedTest
{
};

TEST_P(LoadAsEditedTest, TheLoadedSchematicRendersTheSamplesOfTheEditedOne)
{
    ExpectTheLoadRendersAsEdited();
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
    { "FloatArrayToPoly", FloatArrayMadePoly, true },
};

INSTANTIATE_TEST_SUITE_P(LinkDependentPrograms, LoadAsEditedTest, testing::ValuesIn(kCases), CaseName);

}
