// The older Mult, Div and Modulus: per-connector types, the integer and
// float rules (no trap for -2147483648 by -1), the Graph path.
#include "DataTestSupport.h"

#include "components/data/InstMathsLegacy.h"
#include "support/CaseNames.h"

#include <cmath>

namespace
{

// Fed takes these type numbers to make the component under test, and PrintTo shows them in the
// case listings.
constexpr int kMult = 164;
constexpr int kModulus = 173;
constexpr int kDiv = 174;

}

class LegacyMathsTest : public CDataTest {};

// Both inputs take the type of their own source, here float and int, while the output stays
// ConnTemplate until something is linked to it. Linking a string sink then makes the output a
// string, whatever the inputs are.
TEST_F(LegacyMathsTest, EachConnectorFollowsItsOwnLink)
{
    CInst* p = Fed(kDiv, { ConnFloat, ConnInt });
    EXPECT_EQ(ConnFloat, p->GetInputAt(0)->GetType());
    EXPECT_EQ(ConnInt, p->GetInputAt(1)->GetType());
    EXPECT_EQ(ConnTemplate, p->GetOutputAt(0)->GetType());
    Link(p, 0, Sink(1, ConnString), 0);
    EXPECT_EQ(ConnString, p->GetOutputAt(0)->GetType());
}

namespace
{

struct LegacyCase
{
    int typeId;
    int32_t a, b;
    // What pulling output 0 as an int must give for a and b.
    int32_t intOut;
};

// Names the case in test listings.
void PrintTo(const LegacyCase& c, std::ostream* os)
{
    *os << c.typeId << " of " << c.a << ", " << c.b;
}

}

class LegacyInts : public LegacyMathsTest, public ::testing::WithParamInterface<LegacyCase> {};

TEST_P(LegacyInts, IntPull)
{
    const LegacyCase& c = GetParam();
    CInst* p = Fed(c.typeId, { ConnInt, ConnInt });
    In(0)->m_int = c.a;
    In(1)->m_int = c.b;
    EXPECT_EQ(c.intOut, p->R2L_GetInt(Id(), 0));
}

// A zero divisor gives -1 for Div and Modulus alike. Division truncates toward zero, so -7 by 2 is
// -3, and the remainder keeps the sign of the dividend, so -7 by 3 leaves -1. INT32_MIN by -1
// would be 2147483648, which does not fit, so the answer wraps to INT32_MIN. Mult keeps the low 32
// bits: 65536 * 65537 is 2^32 + 65536, which leaves 65536.
INSTANTIATE_TEST_SUITE_P(Ints, LegacyInts, ::testing::Values(
    LegacyCase { kDiv, 7, 0, -1 },
    LegacyCase { kDiv, -7, 2, -3 },
    LegacyCase { kDiv, INT32_MIN, -1, INT32_MIN },
    LegacyCase { kModulus, -7, 3, -1 },
    LegacyCase { kModulus, 7, 0, -1 },
    LegacyCase { kModulus, INT32_MIN, -1, 0 },
    LegacyCase { kMult, 65536, 65537, 65536 }), PrintedName());

TEST_F(LegacyMathsTest, FloatPulls)
{
    CInst* pDiv = Fed(kDiv, { ConnFloat, ConnFloat });
    // Float division by zero gives infinity, not the -1 of the integer rule.
    In(0)->m_float = 1.0f;
    In(1)->m_float = 0.0f;
    EXPECT_TRUE(std::isinf(pDiv->R2L_GetFloat(Id(), 0)));
    CInst* pModulus = Fed(kModulus, { ConnFloat, ConnFloat });
    // The operands count as whole numbers: 0.5 becomes 0, and a zero divisor gives -1.
    In(0)->m_float = 7.9f;
    In(1)->m_float = 0.5f;
    EXPECT_EQ(-1.0f, pModulus->R2L_GetFloat(Id(), 0));
    // 7.9 by -3.2 is worked as 7 by -3, which leaves 1; a true float remainder would be 1.5.
    In(1)->m_float = -3.2f;
    EXPECT_EQ(1.0f, pModulus->R2L_GetFloat(Id(), 0));
    // As integers this is INT32_MIN by -1, the pair that traps in a plain integer remainder; the
    // answer must be 0.
    In(0)->m_float = -2147483648.0f;
    In(1)->m_float = -1.0f;
    EXPECT_EQ(0.0f, pModulus->R2L_GetFloat(Id(), 0));
}

TEST_F(LegacyMathsTest, MultScalesAGraphByAFloat)
{
    CInst* p = Fed(kMult, { ConnGraph, ConnFloat });
    Graph graph(3);
    graph.m_values = { 1.0f, -2.0f, 0.5f };
    In(0)->m_pGraph = &graph;
    In(1)->m_float = 2.0f;
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    In(0)->Fire();
    Graph* pResult = p->R2L_GetGraph(Id(), 0);
    ASSERT_NE(nullptr, pResult);
    EXPECT_EQ((std::vector<float> { 2.0f, -4.0f, 1.0f }), pResult->m_values);
    EXPECT_EQ(1, pSink->Count());
}

// Only the array input sets off the division. A trigger at the divisor neither reaches the sink
// nor makes a result, so the Graph pull stays null until input 0 fires. The float array then comes
// out as a Graph, each value divided by 2.
TEST_F(LegacyMathsTest, DivScalesAFloatArrayAndATriggerAtTheDivisorStops)
{
    CInst* p = Fed(kDiv, { ConnFloatArray, ConnFloat });
    In(0)->m_floats = { 1.0f, 3.0f };
    In(1)->m_float = 2.0f;
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    In(1)->Fire();
    EXPECT_EQ(0, pSink->Count());
    EXPECT_EQ(nullptr, p->R2L_GetGraph(Id(), 0));
    In(0)->Fire();
    EXPECT_EQ(1, pSink->Count());
    ASSERT_NE(nullptr, p->R2L_GetGraph(Id(), 0));
    EXPECT_EQ((std::vector<float> { 0.5f, 1.5f }), p->R2L_GetGraph(Id(), 0)->m_values);
}
