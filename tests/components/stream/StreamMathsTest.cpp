// Tests of the stream maths and comparison components, run as generated
// code through the engine: per-lane results, division by zero, NaN lanes,
// integer wrap, connector kinds, names, and the class-wide compile.
#include "components/stream/StreamMaths.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "tests/components/stream/StreamMathsFixture.h"
#include "support/CaseNames.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>

namespace
{

// Wires single components into a stream harness, compiles the engine's program, feeds four lanes
// per input and checks the four lanes that come out. Most tests follow one order: add and wire,
// Compile, set lanes, RunOnce, read back. Two tables drive the arithmetic and the comparison
// classes, and single tests cover the integer, reciprocal and type cases. The later tests deal
// with what the components of one class share, its program text and its compiled code, which is
// static state that outlives a test, so build counts are compared with a value read beforehand.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// As an int32_t, -1 has all 32 bits set, which is the mask a packed comparison leaves in a lane
// where it holds.
constexpr int32_t kTrue = -1;

// Each instantiation is an ordinary function with the same signature, so a table row can keep its
// address as a CMaker and choose the class at run time.
template <class T>
CInst* Make(CStreamHarness& h, CSymbol* pKind)
{
    return h.Add<T>(pKind);
}
using CMaker = CInst* (*)(CStreamHarness&, CSymbol*);

// Bit-exact lane comparison (NaN equals NaN, -0 differs from +0).
bool SameBits(float a, float b)
{
    // Comparing with == would take -0 for +0 and fail on equal NaNs. The isnan clause also accepts
    // NaNs whose sign or payload differ.
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// One row: the class under test, the kind it is placed as, its inputs, and a scalar operation that
// gives the expected value for each lane.
struct CArithCase
{
    const char* name;
    CMaker make;
    int kindId;
    CLanes in0;
    CLanes in1;
    std::function<float(float, float)> op;
};

// Failures name the case.
void PrintTo(const CArithCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

// The fixture is made anew for each row, so no row sees the components or lanes of another.
class StreamArith : public CStreamMathsFixture, public ::testing::WithParamInterface<CArithCase>
{
};

// The lanes of a row hold different inputs, so a result taken from a neighbouring lane or from
// swapped operands shows up as a wrong value.
TEST_P(StreamArith, EveryLaneIsTheOperationOfItsOwnInputs)
{
    const CArithCase& c = GetParam();
    CInst* p = Wire(c.make(m_h, Kind(c.kindId)), 2);
    ASSERT_TRUE(m_h.Compile()) << c.name;
    SetLanes(0, c.in0);
    SetLanes(1, c.in1);
    RunOnce();
    const CLanes out = m_h.OutputLanes(p, 0);
    for (int k = 0; k < 4; k++)
    {
        // The expected value is worked out in float as well, so it rounds and overflows as the
        // lane does: 1e30f * 1e30f is infinity on both sides.
        const float expected = c.op(c.in0[size_t(k)], c.in1[size_t(k)]);
        EXPECT_TRUE(SameBits(out[size_t(k)], expected))
            << c.name << " lane " << k << ": " << out[size_t(k)] << " expected " << expected;
    }
}

// What the SSE minimum and maximum answer: the second operand unless the
// first is strictly smaller (larger).
float SseMin(float a, float b) { return a < b ? a : b; }
// Equal operands fail the strict test, so b comes back: for a = -0.0f and b = 0.0f both functions
// give +0, which SameBits tells apart from -0.
float SseMax(float a, float b) { return a > b ? a : b; }

// Add has two rows because one class serves kinds 15 and 298. The last lane of Min and Max pairs
// -0 with +0 to pin down which operand wins a tie.
const CArithCase s_arithCases[] =
{
    { "Add Stream", &Make<CInstDynAdd>, 15, { 1.5f, -2.0f, 1e30f, 0.1f }, { 2.25f, 2.0f, 1e30f, 0.2f },
      [](float a, float b) { return a + b; } },
    { "Add Mono", &Make<CInstDynAdd>, 298, { 3.0f, 0, 0, 0 }, { 4.0f, 0, 0, 0 },
      [](float a, float b) { return a + b; } },
    { "Subtract", &Make<CInstDynSub>, 295, { 1.5f, -2.0f, 7.0f, 0.3f }, { 2.25f, -2.0f, -1e-3f, 0.1f },
      [](float a, float b) { return a - b; } },
    { "Multiply", &Make<CInstDynMult>, 20, { 1.5f, -2.0f, 1e30f, 0.1f }, { 3.0f, 0.5f, 1e30f, -0.3f },
      [](float a, float b) { return a * b; } },
    { "Divide", &Make<CInstDynDiv>, 294, { 1.0f, -3.0f, 7.0f, 0.1f }, { 3.0f, 0.5f, -2.0f, 0.3f },
      [](float a, float b) { return a / b; } },
    { "Min", &Make<CInstDynMin>, 86, { 1.0f, -5.0f, 2.0f, -0.0f }, { 2.0f, -3.0f, 2.0f, 0.0f }, &SseMin },
    { "Max", &Make<CInstDynMax>, 308, { 1.0f, -5.0f, 2.0f, -0.0f }, { 2.0f, -3.0f, 2.0f, 0.0f }, &SseMax },
};

INSTANTIATE_TEST_SUITE_P(Members, StreamArith, ::testing::ValuesIn(s_arithCases), RowName());

// Lane by lane: 1/0 is infinity, -1/0 is minus infinity, 0/0 is NaN, and 6/3 is 2, which shows
// that the zero divisors leave the fourth lane alone.
TEST_F(CStreamMathsFixture, DivisionByZeroGivesInfinityOrNaNInThatLaneOnly)
{
    CInst* p = AddWired<CInstDynDiv>(294, 2);
    ASSERT_TRUE(m_h.Compile());
    SetLanes(0, { 1.0f, -1.0f, 0.0f, 6.0f });
    SetLanes(1, { 0.0f, 0.0f, 0.0f, 3.0f });
    RunOnce();
    const CLanes out = m_h.OutputLanes(p, 0);
    EXPECT_EQ(out[0], kInf);
    EXPECT_EQ(out[1], -kInf);
    EXPECT_TRUE(std::isnan(out[2]));
    EXPECT_EQ(out[3], 2.0f);
}

// The expected lanes are integers because the all-ones mask read as a float is a NaN, which equals
// nothing, not even itself.
struct CCompareCase
{
    const char* name;
    CMaker make;
    int kindId;
    CIntLanes expected;
};

// Failures name the case.
void PrintTo(const CCompareCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

// A fixture class of its own is needed because its parameter type differs from that of
// StreamArith.
class StreamCompare : public CStreamMathsFixture, public ::testing::WithParamInterface<CCompareCase>
{
};

// in0 against in1 per lane: smaller, equal, unordered (NaN), larger.
TEST_P(StreamCompare, LanesAreAllBitsOrNone)
{
    const CCompareCase& c = GetParam();
    CInst* p = Wire(c.make(m_h, Kind(c.kindId)), 2);
    ASSERT_TRUE(m_h.Compile()) << c.name;
    SetLanes(0, { 1.0f, 2.0f, kNaN, 3.0f });
    SetLanes(1, { 2.0f, 2.0f, 1.0f, -1.0f });
    RunOnce();
    EXPECT_EQ(IntLanes(p), c.expected) << c.name;
}

// The third lane is the one to watch: Greater is the exact complement of LessEqual, and
// GreaterEqual that of Less, so both are true for NaN. Rewriting them as Less with swapped
// operands would turn that lane to 0.
const CCompareCase s_compareCases[] =
{
    { "Less", &Make<CInstDynLess>, 318, { kTrue, 0, 0, 0 } },
    { "Less Mono", &Make<CInstDynLess>, 322, { kTrue, 0, 0, 0 } },
    { "LessEqual", &Make<CInstDynLessEqual>, 319, { kTrue, kTrue, 0, 0 } },
    { "Greater", &Make<CInstDynGreater>, 320, { 0, 0, kTrue, kTrue } },
    { "GreaterEqual", &Make<CInstDynGreaterEqual>, 325, { 0, kTrue, kTrue, kTrue } },
};

INSTANTIATE_TEST_SUITE_P(Members, StreamCompare, ::testing::ValuesIn(s_compareCases), RowName());

TEST_F(CStreamMathsFixture, IntAddWrapsLikeTwosComplement)
{
    CInst* p = AddWired<CInstDynAddInt>(640, 2);
    ASSERT_TRUE(m_h.Compile());
    SetIntLanes(0, { 2147483647, -1, 5, std::numeric_limits<int32_t>::min() });
    SetIntLanes(1, { 1, 1, -7, -1 });
    RunOnce();
    // Written out rather than computed, since signed overflow is undefined in C++. 2147483647 + 1
    // wraps to the minimum, the minimum - 1 wraps to 2147483647, and -1 + 1 gives 0 without a
    // carry into the next lane.
    const CIntLanes expected = { std::numeric_limits<int32_t>::min(), 0, -2, 2147483647 };
    EXPECT_EQ(IntLanes(p), expected);
}

// The product of output and input differs from 1 by the relative error, so one tolerance suits
// 1000 and -0.25 alike. 1.5/4096, about 0.00037, is the error bound of the SSE reciprocal
// estimate.
TEST_F(CStreamMathsFixture, InvertIsTheApproximateReciprocal)
{
    CInst* p = AddWired<CInstDynOneOverX>(38, 1);
    ASSERT_TRUE(m_h.Compile());
    const CLanes in = { 2.0f, -0.25f, 3.0f, 1000.0f };
    SetLanes(0, in);
    RunOnce();
    const CLanes out = m_h.OutputLanes(p, 0);
    for (size_t k = 0; k < 4; k++)
        EXPECT_NEAR(out[k] * in[k], 1.0f, 1.5f / 4096.0f) << "lane " << k;
}

// One class serves two type ids and takes its name from the id it was placed with: CInstDynGreater
// is Stream for 320 and Mono for 324.
TEST_F(CStreamMathsFixture, ComparisonNamesFollowTheirOwnTypeId)
{
    EXPECT_EQ(m_h.Add<CInstDynGreater>(Kind(320))->GetDisplayName(), CString("Stream Greater"));
    EXPECT_EQ(m_h.Add<CInstDynGreater>(Kind(324))->GetDisplayName(), CString("Mono Greater"));
    EXPECT_EQ(m_h.Add<CInstDynLessEqual>(Kind(323))->GetDisplayName(), CString("Mono Less or Equal To"));
    EXPECT_EQ(m_h.Add<CInstDynGreaterEqual>(Kind(321))->GetDisplayName(),
              CString("Stream Greater or Equal To"));
}

// Asking for a boolean type on the output sets both inputs to the matching number type, since a
// comparison reads numbers and answers with a mask.
TEST_F(CStreamMathsFixture, ComparisonMapsBooleanKindsToInputKinds)
{
    struct
    {
        int requested;
        int inputs;
    } const cases[] = { { ConnPolyBoolean, ConnPoly }, { ConnMonoBoolean, ConnMono }, { ConnStreamBoolean, ConnStream } };
    for (const auto& c : cases)
    {
        // A new component per case, so that no case starts from the types the previous one set.
        CInst* p = AddWired<CInstDynLess>(318, 2);
        p->R2L_SetInOutType(p->NewTriggerId(), c.requested, 0);
        EXPECT_EQ(p->GetInputAt(0)->GetType(), c.inputs);
        EXPECT_EQ(p->GetInputAt(1)->GetType(), c.inputs);
        EXPECT_EQ(p->GetOutputAt(0)->GetType(), c.requested);
    }
}

TEST_F(CStreamMathsFixture, SharedProgramIsCompiledOncePerClass)
{
    const int before = CInstDynAdd::GetSharedBuildCount();
    // An earlier test in the same process may have compiled Add already. Then no build is due and
    // the count must stay at before; otherwise the two components together add exactly one.
    const int expected = before + (CInstDynAdd::GetSharedCode() ? 0 : 1);
    CInst* pFirst = AddWired<CInstDynAdd>(15, 2);
    CInst* pSecond = AddWired<CInstDynAdd>(298, 2);
    EXPECT_EQ(CInstDynAdd::GetSharedBuildCount(), expected);
    auto* pA = static_cast<CInstDynBase2*>(pFirst);
    auto* pB = static_cast<CInstDynBase2*>(pSecond);
    ASSERT_NE(pA->GetCodeObject(), nullptr);
    ASSERT_NE(pB->GetCodeObject(), nullptr);
    EXPECT_NE(pA->GetCodeObject(), pB->GetCodeObject());   // each has its own copy
    EXPECT_NE(pA->GetCodeObject(), CInstDynAdd::GetSharedCode());
}

namespace
{
// An Add whose text the test changes after construction, as an editor of
// a component's program would.
class CTextChangingAdd : public CInstDynAdd
{
public:
    using CInstDynAdd::CInstDynAdd;
    // Appending ends the sharing for this component only. RebuildCode has to follow, so that the
    // code is made from the new text.
    void AppendToText(const char* text)
    {
        m_codeText += text;
        RebuildCode();
    }
    // Returned by reference, so that IsSharedWith looks at the component's own text and not at a
    // copy.
    const CSharedCodeText& Text() const { return m_codeText; }
};
}

TEST_F(CStreamMathsFixture, MembersShareTheClassTextUntilOneChangesIt)
{
    auto* pA = m_h.Add<CTextChangingAdd>(Kind(15));
    auto* pC = m_h.Add<CTextChangingAdd>(Kind(298));
    auto* pB = AddWired<CTextChangingAdd>(15, 2);
    EXPECT_TRUE(pA->Text().IsSharedWith(pB->Text()));
    EXPECT_TRUE(pA->Text().IsSharedWith(pC->Text()));
    // Kept from before the change, as the value that A's text must still have afterwards.
    const CString classText = pA->GetCodeText();
    EXPECT_EQ(CInstDynMathsBase::ProgramText("addps xmm0,in1;"), classText);

    // B adds its second input once more: its text and code are its own, the
    // others keep the class's.
    pB->AppendToText("addps xmm0,in1;movaps out0,xmm0;");
    EXPECT_FALSE(pB->Text().IsSharedWith(pA->Text()));
    EXPECT_TRUE(pA->Text().IsSharedWith(pC->Text()));
    EXPECT_EQ(classText, pA->GetCodeText());
    EXPECT_EQ(classText + "addps xmm0,in1;movaps out0,xmm0;", pB->GetCodeText());
    ASSERT_TRUE(m_h.Compile());
    SetLanes(0, { 1.0f, -2.0f, 0.5f, 8.0f });
    SetLanes(1, { 2.0f, 3.0f, 0.25f, -4.0f });
    RunOnce();
    // The class's text leaves the sum in xmm0, so the appended lines add in1 again and overwrite
    // out0 with in0 + 2 * in1: 1 + 2 * 2 = 5, -2 + 2 * 3 = 4, 0.5 + 2 * 0.25 = 1, 8 - 2 * 4 = 0.
    EXPECT_EQ(m_h.OutputLanes(pB, 0), (CLanes { 5.0f, 4.0f, 1.0f, 0.0f }));
    // A new Add still gets the class's text.
    auto* pD = m_h.Add<CTextChangingAdd>(Kind(15));
    EXPECT_TRUE(pD->Text().IsSharedWith(pA->Text()));
}

TEST_F(CStreamMathsFixture, ResetStateMakesTheNextMultiplyCompileAgain)
{
    CInst* pOld = m_h.Add<CInstDynMult>(Kind(20));
    ASSERT_NE(CInstDynMult::GetSharedCode(), nullptr);
    // Read after pOld exists, so its own build is already counted and only the one after the reset
    // can raise the number.
    const int builds = CInstDynMult::GetSharedBuildCount();
    pOld->ResetState();
    EXPECT_EQ(CInstDynMult::GetSharedCode(), nullptr);

    // Kind 78 is the same class as kind 20, so this component finds the class's code gone and
    // causes one new build.
    CInst* p = AddWired<CInstDynMult>(78, 2);
    EXPECT_EQ(CInstDynMult::GetSharedBuildCount(), builds + 1);
    // The old instance keeps its own copy; the new one runs.
    EXPECT_NE(static_cast<CInstDynBase2*>(pOld)->GetCodeObject(), nullptr);
    ASSERT_TRUE(m_h.Compile());
    SetLanes(0, { 2.0f, 3.0f, -1.0f, 0.5f });
    SetLanes(1, { 4.0f, 3.0f, 8.0f, 0.5f });
    RunOnce();
    EXPECT_EQ(m_h.OutputLanes(p, 0), (CLanes { 8.0f, 9.0f, -8.0f, 0.25f }));
}

TEST_F(CStreamMathsFixture, AMultiplyStillSharingItsClassCodeRunsAfterTheClassReleasesIt)
{
    // Components share the class's code until the compile needs their own
    // copy: releasing the class's pointer before that must not take the
    // code away from them.
    CInst* p = AddWired<CInstDynMult>(20, 2);
    // The reset falls between wiring and Compile, while the component has yet to be compiled into
    // the program.
    p->ResetState();
    EXPECT_EQ(CInstDynMult::GetSharedCode(), nullptr);
    ASSERT_TRUE(m_h.Compile());
    SetLanes(0, { 2.0f, -3.0f, 0.5f, 1e20f });
    SetLanes(1, { 4.0f, 3.0f, 0.5f, 1e20f });
    RunOnce();
    // The last lane overflows: 1e20 * 1e20 is 1e40, beyond the largest float of about 3.4e38, and
    // so infinity.
    EXPECT_EQ(m_h.OutputLanes(p, 0), (CLanes { 8.0f, -9.0f, 0.25f, kInf }));
}

TEST_F(CStreamMathsFixture, DivideResetStateFreesItsClassCode)
{
    CInst* p = m_h.Add<CInstDynDiv>(Kind(294));
    ASSERT_NE(CInstDynDiv::GetSharedCode(), nullptr);
    p->ResetState();
    EXPECT_EQ(CInstDynDiv::GetSharedCode(), nullptr);
    // Another kind of the same class is enough to bring the class's code back after the reset.
    m_h.Add<CInstDynDiv>(Kind(296));
    EXPECT_NE(CInstDynDiv::GetSharedCode(), nullptr);
}

TEST_F(CStreamMathsFixture, FactoryMakesEveryMemberFromItsTypeIds)
{
    RegisterStreamMathsKinds(CInstFactory::Instance());
    // The arithmetic classes keep the Stream name under both of their ids (15 and 298 are both
    // "Stream Add"), whereas the comparisons change theirs with the id.
    struct
    {
        int id;
        const char* name;
    } const cases[] = {
        { 15, "Stream Add" }, { 298, "Stream Add" }, { 295, "Stream Subtract" }, { 297, "Stream Subtract" },
        { 20, "Stream Multiply" }, { 78, "Stream Multiply" }, { 294, "Stream Divide" }, { 296, "Stream Divide" },
        { 86, "Stream Min" }, { 307, "Stream Min" }, { 85, "Stream Max" }, { 308, "Stream Max" },
        { 318, "Stream Less" }, { 322, "Mono Less" }, { 319, "Stream Less or Equal To" },
        { 323, "Mono Less or Equal To" }, { 320, "Stream Greater" }, { 324, "Mono Greater" },
        { 321, "Stream Greater or Equal To" }, { 325, "Mono Greater or Equal To" }, { 38, "Poly Invert" },
        { 640, "Poly Int Add" },
    };
    for (const auto& c : cases)
    {
        CInst* p = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), int16_t(c.id), 0, 0);
        // An assertion, because the lines below use the pointer.
        ASSERT_NE(p, nullptr) << c.id;
        m_h.Module()->GetContents()->AddInstance(p);
        EXPECT_EQ(p->GetDisplayName(), CString(c.name)) << c.id;
        EXPECT_NE(static_cast<CInstDynBase2*>(p)->GetCodeObject(), nullptr) << c.id;
    }
}

}
