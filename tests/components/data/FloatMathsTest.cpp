// The scalar maths: functions with their domains, the cached and the
// pass-through trigger rules, Pitch to Frequency and Random Number.
#include "DataTestSupport.h"

#include "components/data/InstFloatMaths.h"
#include "platform/crt/CrtRand.h"
#include "support/CaseNames.h"

#include <cmath>
#include <limits>

namespace
{

// One row of the float table: the component type to build, the value fed to its only input and the
// result a pull must give.
struct FunctionCase
{
    int typeId;
    float in;
    float out;
};

// Names the case in test listings.
void PrintTo(const FunctionCase& c, std::ostream* os)
{
    *os << c.typeId << " of " << c.in;
}

}

class FloatMathsTest : public CDataTest {};

class FloatFunctions : public FloatMathsTest, public ::testing::WithParamInterface<FunctionCase> {};

TEST_P(FloatFunctions, PullAppliesTheFunction)
{
    const FunctionCase& c = GetParam();
    CInst* p = Fed(c.typeId, ConnFloat, 1);
    In(0)->m_float = c.in;
    In(0)->Fire();
    const float result = PullFloat(p);
    // A nonzero expectation gets a relative tolerance of one millionth, so 3.14159265 may be off
    // by about 0.000003. Zero must match exactly.
    if (c.out == 0.0f)
        EXPECT_EQ(0.0f, result);
    else
        EXPECT_NEAR(c.out, result, std::fabs(c.out) * 1e-6f) << c.typeId << " of " << c.in;
    // Negative zero compares equal to zero, so the equality check above would accept it. The sign
    // bit tells them apart, which matters for 305 of -0.0.
    EXPECT_FALSE(std::signbit(result) && c.out == 0.0f) << "-0 for " << c.typeId;
}

// Besides ordinary values, the rows pin the domain edges: 412 gives 0 at or beyond the bound on
// either side and for NaN, 413 and 414 give 0 for inputs above 1, 240 gives 0 for zero and
// negatives, and 306 of zero gives the largest finite float instead of infinity.
INSTANTIATE_TEST_SUITE_P(Functions, FloatFunctions, ::testing::Values(
    FunctionCase { 410, 0.5f, 0.47942554f },
    FunctionCase { 411, 0.0f, 1.0f },
    FunctionCase { 412, 1.5707964f, 0.0f },
    FunctionCase { 412, -1.5707964f, 0.0f },
    FunctionCase { 412, std::nanf(""), 0.0f },
    FunctionCase { 414, 1.0000001f, 0.0f },
    FunctionCase { 414, -1.0f, 3.14159265f },
    FunctionCase { 413, 2.0f, 0.0f },
    FunctionCase { 415, 1.0f, 0.78539816f },
    FunctionCase { 418, 100.0f, 1.0f },
    FunctionCase { 240, 1000.0f, 3.0f },
    FunctionCase { 240, -5.0f, 0.0f },
    FunctionCase { 240, 0.0f, 0.0f },
    FunctionCase { 306, -0.0f, 3.4028235e38f },
    FunctionCase { 306, 4.0f, 0.25f },
    FunctionCase { 305, -0.0f, 0.0f },
    FunctionCase { 305, 2.0f, -2.0f },
    FunctionCase { 304, -2.5f, 2.5f }), PrintedName());

TEST_F(FloatMathsTest, TanJustBelowTheBoundIsLargeAndFinite)
{
    CInst* p = Fed(412, ConnFloat, 1);
    // This literal rounds to the float just below pi/2, about 7.5e-8 short of it, so the tangent
    // is about 1.3e7. The next float up, 1.5707964, already gives 0 in the table above.
    In(0)->m_float = 1.5707963f;
    const float result = PullFloat(p);
    EXPECT_TRUE(std::isfinite(result));
    EXPECT_GT(result, 1.0e7f);
    EXPECT_STREQ("Tan", p->GetDisplayName().GetString());
}

namespace
{

struct IntCase
{
    int typeId;
    // For the one-input types b is never fed to the component and appears only in the case name.
    int32_t a, b, out;
};

// Names the case in test listings.
void PrintTo(const IntCase& c, std::ostream* os)
{
    *os << c.typeId << " of " << c.a << ", " << c.b;
}

}

class IntFunctions : public FloatMathsTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(IntFunctions, PullAppliesTheFunction)
{
    const IntCase& c = GetParam();
    // Only 301 takes two operands; the other types get a single source, so In(1) must not be
    // touched for them.
    CInst* p = Fed(c.typeId, ConnInt, c.typeId == 301 ? 2 : 1);
    In(0)->m_int = c.a;
    if (m_sources.size() > 1)
        In(1)->m_int = c.b;
    EXPECT_EQ(c.out, PullInt(p));
}

// The remainder takes the sign of the dividend, so -7 by 3 gives -1 and 7 by -3 gives 1. A zero
// divisor gives 0, as does INT32_MIN by -1, which is undefined for the plain C++ operator.
// INT32_MIN has no positive counterpart in 32 bits, so 303 and 302 return it unchanged.
INSTANTIATE_TEST_SUITE_P(Ints, IntFunctions, ::testing::Values(
    IntCase { 301, 7, 3, 1 },
    IntCase { 301, -7, 3, -1 },
    IntCase { 301, 7, -3, 1 },
    IntCase { 301, 7, 0, 0 },
    IntCase { 301, INT32_MIN, -1, 0 },
    IntCase { 303, 5, 0, -5 },
    IntCase { 303, INT32_MIN, 0, INT32_MIN },
    IntCase { 302, -9, 0, 9 },
    IntCase { 302, INT32_MIN, 0, INT32_MIN }), PrintedName());

TEST_F(FloatMathsTest, CachedFunctionsComputeOnTriggersAndPassEachIdOnce)
{
    CInst* p = Fed(410, ConnFloat, 1);
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    In(0)->m_float = 1.0f;
    const uint32_t id = In(0)->Fire();
    // Fire already delivered this id, so the repeat must not reach the sink and the count stays at
    // 1.
    p->L2R_TriggerId(id, 0);
    EXPECT_EQ(1, pSink->Count());
    EXPECT_FLOAT_EQ(std::sin(1.0f), p->R2L_GetFloat(id, 0));
    // A pull with another id computes again (410-418).
    In(0)->m_float = 0.0f;
    EXPECT_FLOAT_EQ(0.0f, p->R2L_GetFloat(Id(), 0));
}

TEST_F(FloatMathsTest, LogComputesOnceUntilATrigger)
{
    CInst* p = Make(240);
    CTestSource* pSource = Source(ConnFloat);
    pSource->m_float = 100.0f;
    EXPECT_EQ(0.0f, PullFloat(p));      // unlinked: the log of 0 gives 0
    Link(pSource, 0, p, 0);             // the link is a trigger: computed again
    EXPECT_FLOAT_EQ(2.0f, PullFloat(p));
    // Changing the source without firing must leave the stored 2 in place; only the Fire below
    // brings the log of 10, which is 1.
    pSource->m_float = 10.0f;
    EXPECT_FLOAT_EQ(2.0f, PullFloat(p));
    pSource->Fire();
    EXPECT_FLOAT_EQ(1.0f, PullFloat(p));
}

TEST_F(FloatMathsTest, UnlinkingTheInputGivesTheFunctionOfZero)
{
    for (int typeId : { 410, 411 })
    {
        CInst* p = Make(typeId);
        CTestSource* pSource = Source(ConnFloat);
        pSource->m_float = 2.0f;
        CLink* pLink = LinkAsEditor(s.Module(), pSource, 0, p, 0);
        // Computes a result for 2 first, so a stale value would show after the unlink: the sine of
        // 0 is 0 and the cosine is 1.
        pSource->Fire();
        pLink->Detach(true);
        delete pLink;
        EXPECT_FLOAT_EQ(typeId == 410 ? 0.0f : 1.0f, p->R2L_GetFloat(Id(), 0)) << typeId;
    }
}

TEST_F(FloatMathsTest, PassThroughMembersPassEachTriggerIdOnce)
{
    CInst* p = Fed(301, ConnInt, 2);
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    const uint32_t id = Id();
    p->L2R_TriggerId(id, 0);
    // The same id on the other input is still a repeat, because ids are remembered per component
    // and not per input. Only the first call and the fresh id below get through, hence 2.
    p->L2R_TriggerId(id, 1);
    p->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(2, pSink->Count());
}

TEST_F(FloatMathsTest, PitchToFrequencyFollowsTheSampleRate)
{
    // The result is cycles per sample, not hertz. Pitch 57 is 440 Hz, and 12 semitones up at 69
    // doubles it to 880.
    EXPECT_EQ(440.0f / 44100.0f, PitchToFrequency(57.0f, 44100.0f));
    EXPECT_EQ(880.0f / 44100.0f, PitchToFrequency(69.0f, 44100.0f));
    CInst* p = Fed(283, ConnFloat, 1);
    In(0)->m_float = 57.0f;
    EXPECT_EQ(440.0f / s.Synth().GetSampleRate(), PullFloat(p));
    EXPECT_STREQ("Pitch to Frequency", p->GetDisplayName().GetString());
    // A rate change sends a trigger.
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    s.Synth().NotifySampleRateChanged();
    EXPECT_EQ(1, pSink->Count());
}

TEST_F(FloatMathsTest, RandomSeededWithOneGives41Then18467AndSavesItsValue)
{
    CInst* p = Make(483);
    CTestSource* pSeed = Source(ConnInt);
    CTestSource* pGet = Source(ConnTrigger);
    Link(pSeed, 0, p, 1);
    Link(pGet, 0, p, 0);
    pSeed->m_int = 1;
    // The seed must arrive before the first get, since it decides where the sequence starts. 41
    // and 18467 are the first two numbers of the Microsoft C runtime's rand after srand(1).
    pSeed->Fire();
    pGet->Fire();
    EXPECT_EQ(41, PullInt(p));
    pGet->Fire();
    EXPECT_EQ(18467, PullInt(p));
    const Bytes saved = SaveRecord(p);
    const Bytes value = CBytes().I32(18467).Get();
    // The current value is the last four bytes of the saved record, so anything appended after it
    // would break this comparison.
    EXPECT_EQ(value, Bytes(saved.end() - 4, saved.end()));
}
