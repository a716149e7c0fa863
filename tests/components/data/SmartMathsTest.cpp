// The type-adaptive base and the type-generic arithmetic: adoption from
// links, release to Template, fixed types, the saved type, legacy kinds,
// scalar and array results, and the once-per-id trigger.
#include "DataTestSupport.h"

#include "components/data/InstAllMaths.h"
#include "support/CaseNames.h"

#include <cmath>
#include <limits>

namespace
{

constexpr int kAdd = 1042;
constexpr int kSubtract = 1043;
constexpr int kMultiply = 1044;
constexpr int kDivide = 1045;
constexpr int kMax = 1046;
constexpr int kMin = 1047;
// This id makes the same class as kAdd, but with its type already fixed to Float.
constexpr int kLegacyFloatAdd = 59;
constexpr float kInf = std::numeric_limits<float>::infinity();
// std::nanf is not constexpr, so this one is only const.
const float kNaN = std::nanf("");

// Frees the link after detaching it, so the caller's pointer must not be used again.
void Unlink(CLink* pLink)
{
    pLink->Detach(true);
    delete pLink;
}

}

class SmartMathsTest : public CDataTest
{
protected:
    CInstAllMaths* Maths(int typeId) { return MakeAs<CInstAllMaths>(typeId, 10, 2); }

    // The component with input 0 and 1 fed by sources of the type.
    CInstAllMaths* Fed(int typeId, int type)
    {
        // The component starts as Template and takes its type from the first link, so the type is
        // adopted, not fixed. Each call replaces m_pA and m_pB, which then feed only the newest
        // component.
        CInstAllMaths* p = Maths(typeId);
        m_pA = Source(type);
        m_pB = Source(type);
        Link(m_pA, 0, p, 0);
        Link(m_pB, 0, p, 1);
        return p;
    }

    // The order is input 0, input 1, output 0.
    static std::vector<int> Types(CInst* p)
    {
        return { p->GetInputAt(0)->GetType(), p->GetInputAt(1)->GetType(), p->GetOutputAt(0)->GetType() };
    }

    CTestSource* m_pA = nullptr;
    CTestSource* m_pB = nullptr;
};

TEST_F(SmartMathsTest, AFloatLinkTurnsEveryConnectorFloatAndTheLastUnlinkReturnsToTemplate)
{
    CInstAllMaths* p = Maths(kAdd);
    EXPECT_EQ((std::vector<int> { ConnTemplate, ConnTemplate, ConnTemplate }), Types(p));
    CTestSource* pA = Source(ConnFloat);
    CTestSource* pB = Source(ConnInt);
    CLink* pFirst = LinkAsEditor(s.Module(), pA, 0, p, 0);
    EXPECT_EQ(ConnFloat, p->GetSmartType());
    EXPECT_EQ((std::vector<int> { ConnFloat, ConnFloat, ConnFloat }), Types(p));
    // Adoption happens only from Template: an Int link changes nothing.
    CLink* pSecond = LinkAsEditor(s.Module(), pB, 0, p, 1);
    EXPECT_EQ(ConnFloat, p->GetSmartType());

    // The Int link is still there, yet the type stays Float: it is not derived again while a link
    // remains.
    Unlink(pFirst);
    EXPECT_EQ(ConnFloat, p->GetSmartType());
    Unlink(pSecond);
    EXPECT_EQ(ConnTemplate, p->GetSmartType());
    EXPECT_EQ((std::vector<int> { ConnTemplate, ConnTemplate, ConnTemplate }), Types(p));
}

TEST_F(SmartMathsTest, AnOutputLinkBringsTheTypeItsInputExpects)
{
    CInstAllMaths* p = Maths(kMultiply);
    CTestSink* pSink = Sink(1, ConnInt);
    // Here the type travels against the data flow, from the sink's Int input to the output and on
    // to both inputs.
    Link(p, 0, pSink, 0);
    EXPECT_EQ(ConnInt, p->GetSmartType());
    EXPECT_EQ((std::vector<int> { ConnInt, ConnInt, ConnInt }), Types(p));
}

TEST_F(SmartMathsTest, AFixedTypeIgnoresLinksUntilTemplateIsChosen)
{
    CInstAllMaths* p = Maths(kSubtract);
    p->SetInputType(1, ConnInt);
    EXPECT_TRUE(p->IsTypeFixed());
    CTestSource* pA = Source(ConnFloat);
    Link(pA, 0, p, 0);
    EXPECT_EQ((std::vector<int> { ConnInt, ConnInt, ConnInt }), Types(p));

    // Releasing the type derives it from the links again.
    p->SetInputType(0, ConnTemplate);
    // The release through input 0 also undoes the type that was set through input 1, and the Float
    // link made in the meantime now decides.
    EXPECT_FALSE(p->IsTypeFixed());
    EXPECT_EQ(ConnFloat, p->GetSmartType());
    EXPECT_EQ((std::vector<int> { ConnFloat, ConnFloat, ConnFloat }), Types(p));
}

TEST_F(SmartMathsTest, TheTypeIsSavedFromVersion128)
{
    CInstAllMaths* p = Maths(kAdd);
    p->SetOutputType(0, ConnString);
    const Bytes saved = SaveRecord(p);
    // Five bytes close the record: a byte 1 and the type as 32 bits. Only this tail is compared,
    // so the header before it does not matter.
    const Bytes data = CBytes().U8(1).I32(ConnString).Get();
    EXPECT_EQ(data, Bytes(saved.end() - long(data.size()), saved.end()));

    CInstAllMaths* pLoaded = Maths(kAdd);
    // The first two bytes are the type id, which LoadRecord does not take.
    LoadRecord(pLoaded, Bytes(saved.begin() + 2, saved.end()), 131);
    EXPECT_EQ(ConnString, pLoaded->GetSmartType());
    EXPECT_TRUE(pLoaded->IsTypeFixed());

    // Version 127 reads nothing of it: the record ends after the caption.
    CInstAllMaths* pOld = Maths(kAdd);
    Bytes old = CBytes().I16(1).I16(2).Str("").Get();
    CMemFile file(old.data(), old.size());
    CArchive ar(&file, CArchive::load);
    pOld->LoadBin(ar, 127);
    EXPECT_EQ(ConnTemplate, pOld->GetSmartType());
    // The end position shows that the old record was read in full and no further.
    EXPECT_EQ(old.size(), file.GetPosition());
}

TEST_F(SmartMathsTest, LegacyFloatAddIsAnAddFixedToFloatSavedAsTheGenericKind)
{
    CInstAllMaths* p = Maths(kLegacyFloatAdd);
    ASSERT_NE(nullptr, dynamic_cast<CInstAllAdd*>(p));
    EXPECT_EQ(ConnFloat, p->GetSmartType());
    EXPECT_TRUE(p->IsTypeFixed());
    const Bytes saved = SaveRecord(p);
    // The id is stored low byte first: 1042 is 18 + 4 * 256, so the bytes are 18 and 4.
    EXPECT_EQ(kAdd, saved[0] | (saved[1] << 8));
}

namespace
{

struct ScalarCase
{
    int typeId;
    float a, b, expected;
};

// Names the case in test listings.
void PrintTo(const ScalarCase& c, std::ostream* os)
{
    *os << c.typeId << " of " << c.a << ", " << c.b;
}

}

class SmartMathsFloat : public SmartMathsTest, public ::testing::WithParamInterface<ScalarCase> {};

TEST_P(SmartMathsFloat, PullAppliesTheOperation)
{
    const ScalarCase& c = GetParam();
    CInstAllMaths* p = Fed(c.typeId, ConnFloat);
    m_pA->m_float = c.a;
    m_pB->m_float = c.b;
    const float result = PullFloat(p);
    // NaN is unequal to itself, so EXPECT_EQ could never pass for it.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(result)) << result;
    else
        EXPECT_EQ(c.expected, result);
}

// A zero divisor of either sign gives plus infinity here, where IEEE division by -0 would give
// minus infinity; a NaN divisor still gives NaN. For Max and Min a comparison with NaN is false,
// so the first operand stays: (NaN, 1) gives NaN and (1, NaN) gives 1.
INSTANTIATE_TEST_SUITE_P(Floats, SmartMathsFloat, ::testing::Values(
    ScalarCase { kAdd, 1.5f, 2.25f, 3.75f },
    ScalarCase { kSubtract, 1.0f, 3.0f, -2.0f },
    ScalarCase { kMultiply, -2.0f, 4.0f, -8.0f },
    ScalarCase { kDivide, 1.0f, 4.0f, 0.25f },
    ScalarCase { kDivide, 1.0f, 0.0f, kInf },
    ScalarCase { kDivide, 1.0f, -0.0f, kInf },
    ScalarCase { kDivide, 1.0f, kNaN, kNaN },
    ScalarCase { kMax, kNaN, 1.0f, kNaN },
    ScalarCase { kMax, 1.0f, kNaN, 1.0f },
    ScalarCase { kMin, 1.0f, kNaN, 1.0f },
    ScalarCase { kMax, 2.0f, 3.0f, 3.0f },
    ScalarCase { kMin, 2.0f, 3.0f, 2.0f }), PrintedName());

namespace
{

struct IntCase
{
    int typeId;
    int32_t a, b, expected;
};

// Names the case in test listings.
void PrintTo(const IntCase& c, std::ostream* os)
{
    *os << c.typeId << " of " << c.a << ", " << c.b;
}

}

class SmartMathsInt : public SmartMathsTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(SmartMathsInt, PullAppliesTheOperation)
{
    const IntCase& c = GetParam();
    CInstAllMaths* p = Fed(c.typeId, ConnInt);
    m_pA->m_int = c.a;
    m_pB->m_int = c.b;
    EXPECT_EQ(c.expected, PullInt(p));
}

// Add and Multiply keep the low 32 bits: INT32_MAX + 1 wraps to INT32_MIN, and 65536 * 65536 =
// 2^32 leaves 0. Division by zero gives INT32_MIN, and so does INT32_MIN / -1, whose true quotient
// 2^31 does not fit; both are undefined for the plain C++ operator. -7 / 2 is cut towards zero to
// -3.
INSTANTIATE_TEST_SUITE_P(Ints, SmartMathsInt, ::testing::Values(
    IntCase { kAdd, INT32_MAX, 1, INT32_MIN },
    IntCase { kSubtract, 3, 10, -7 },
    IntCase { kMultiply, 65536, 65536, 0 },
    IntCase { kDivide, 7, 0, INT32_MIN },
    IntCase { kDivide, -7, 2, -3 },
    IntCase { kDivide, INT32_MIN, -1, INT32_MIN },
    IntCase { kMax, 3, 3, 3 },
    IntCase { kMin, 4, -4, -4 }), PrintedName());

TEST_F(SmartMathsTest, OnlyAddJoinsStrings)
{
    for (int typeId : { kAdd, kSubtract, kMultiply, kDivide, kMax, kMin })
    {
        CInstAllMaths* p = Fed(typeId, ConnString);
        m_pA->m_text = "ab";
        m_pB->m_text = "cd";
        // The other five operations answer strings with an empty text.
        EXPECT_STREQ(typeId == kAdd ? "abcd" : "", PullText(p).GetString()) << typeId;
    }
}

TEST_F(SmartMathsTest, ArraysWorkInElementPairsOncePerTriggerId)
{
    CInstAllMaths* p = Fed(kSubtract, ConnFloatArray);
    m_pA->m_floats = { 1, 2, 3 };
    m_pB->m_floats = { 10 };
    const uint32_t id = Id();
    FloatVector* pResult = p->R2L_GetFloatArray(id, 0);
    ASSERT_NE(nullptr, pResult);
    // The missing elements of the second array count as 0: 1 - 10 = -9, 2 - 0 = 2, 3 - 0 = 3.
    EXPECT_EQ((FloatVector { -9, 2, 3 }), *pResult);
    // The same id answers the same array without pulling again.
    const int pulls = m_pA->m_pulls;
    EXPECT_EQ(pResult, p->R2L_GetFloatArray(id, 0));
    EXPECT_EQ(pulls, m_pA->m_pulls);
    EXPECT_EQ(nullptr, p->R2L_GetIntArray(Id(), 0));

    CInstAllMaths* pDivide = Fed(kDivide, ConnFloatArray);
    m_pA->m_floats = { 1, 2 };
    m_pB->m_floats = { 2 };
    // 1 / 2 is 0.5, and the missing second divisor counts as 0, which gives infinity.
    EXPECT_EQ((FloatVector { 0.5f, kInf }), *pDivide->R2L_GetFloatArray(Id(), 0));
    // One input alone is copied unchanged, for every member.
    m_pA->m_hasArray = false;
    m_pB->m_floats = { 5, 6 };
    // Treating the absent array as zeros would give 0 / 5 = 0 in place of the 5.
    EXPECT_EQ((FloatVector { 5, 6 }), *pDivide->R2L_GetFloatArray(Id(), 0));
    // Another type drops the array.
    pDivide->SetInputType(0, ConnFloat);
    EXPECT_EQ(nullptr, pDivide->R2L_GetFloatArray(Id(), 0));
}

TEST_F(SmartMathsTest, IntAndStringArraysToo)
{
    CInstAllMaths* pInts = Fed(kAdd, ConnIntArray);
    m_pA->m_ints = { 1, INT32_MAX };
    m_pB->m_ints = { 2, 1, 7 };
    // Here the first array is the shorter one: 1 + 2 = 3, INT32_MAX + 1 wraps, and 0 + 7 = 7.
    EXPECT_EQ((IntVector { 3, INT32_MIN, 7 }), *pInts->R2L_GetIntArray(Id(), 0));
    CInstAllMaths* pTexts = Fed(kAdd, ConnStringArray);
    m_pA->m_strings = { "a", "b" };
    m_pB->m_strings = { "c" };
    EXPECT_EQ((StringVector { "ac", "b" }), *pTexts->R2L_GetStringArray(Id(), 0));
}

TEST_F(SmartMathsTest, ATriggerReachingBothInputsLeavesOnce)
{
    CInstAllMaths* p = Maths(kAdd);
    CTestSource* pSource = Source(ConnFloat);
    CTestSink* pSink = Sink();
    Link(pSource, 0, p, 0);
    Link(pSource, 0, p, 1);
    Link(p, 0, pSink, 0);
    // One Fire sends a single id to both inputs, and the second arrival is held back. The next
    // Fire brings a new id, so two triggers leave for four arrivals.
    const uint32_t id = pSource->Fire();
    pSource->Fire();
    ASSERT_EQ(2, pSink->Count());
    EXPECT_EQ(id, pSink->m_triggers[0].first);
}
