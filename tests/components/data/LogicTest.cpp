// The integer and boolean operators and If Then Else.
#include "DataTestSupport.h"

#include "components/data/InstIntLogic.h"
#include "support/CaseNames.h"

// The tests name components by type number. A source counts how often it is read in m_pulls, which
// is how they tell that an input was left alone.
class LogicTest : public CDataTest {};

namespace
{

struct IntOpCase
{
    int typeId;
    // For 1023, which has one input, b plays no part.
    int32_t a, b, out;
};

// Names the case in test listings.
void PrintTo(const IntOpCase& c, std::ostream* os)
{
    *os << c.typeId << " of " << c.a << ", " << c.b;
}

}

class IntOperators : public LogicTest, public ::testing::WithParamInterface<IntOpCase> {};

TEST_P(IntOperators, PullComputes)
{
    const IntOpCase& c = GetParam();
    // 1023 gets a single source, so In(1) exists only for the other types; the size check below
    // keeps b from being written to a source that is not there.
    CInst* p = Fed(c.typeId, ConnInt, c.typeId == 1023 ? 1 : 2);
    In(0)->m_int = c.a;
    if (m_sources.size() > 1)
        In(1)->m_int = c.b;
    EXPECT_EQ(c.out, PullInt(p));
}

// The shifts use only the low five bits of the count: 33 counts as 1, so 1 becomes 2, and -1
// counts as 31, so 1 becomes INT32_MIN. The right shift copies the sign bit: -8 by 1 is -4, and
// INT32_MIN by 31 is -1.
INSTANTIATE_TEST_SUITE_P(Ints, IntOperators, ::testing::Values(
    IntOpCase { 1023, 0, 0, -1 },
    IntOpCase { 1022, 0x0F, 0xF0, 0xFF },
    IntOpCase { 1021, 0x0F, 0xFF, 0xF0 },
    IntOpCase { 507, 0x0F, 0xFF, 0x0F },
    IntOpCase { 508, 1, 33, 2 },
    IntOpCase { 508, 1, -1, INT32_MIN },
    IntOpCase { 509, -8, 1, -4 },
    IntOpCase { 509, INT32_MIN, -1, -1 }), PrintedName());

namespace
{

struct HexCase
{
    const char* text;
    int32_t value;
};

// Names the case in test listings.
void PrintTo(const HexCase& c, std::ostream* os)
{
    *os << Quoted(c.text);
}

}

class HexToInt : public LogicTest, public ::testing::WithParamInterface<HexCase> {};

TEST_P(HexToInt, ReadsLikeTheRuntimesHexInput)
{
    CInst* p = Fed(511, ConnString, 1);
    In(0)->m_text = GetParam().text;
    EXPECT_EQ(GetParam().value, PullInt(p)) << GetParam().text;
}

// Reading skips leading blanks, takes a 0x prefix and either letter case, and stops at the first
// character that is no hex digit: "12G4" gives 0x12, which is 18. Text without a leading digit
// gives 0. Eight digits fill all 32 bits, so "FFFFFFFF" is -1.
INSTANTIATE_TEST_SUITE_P(Texts, HexToInt, ::testing::Values(
    HexCase { "ff", 255 }, HexCase { "0x1A", 26 }, HexCase { "12G4", 18 }, HexCase { "xyz", 0 },
    HexCase { "  7f", 127 }, HexCase { "FFFFFFFF", -1 }, HexCase { "", 0 }), PrintedName());

// The text has whole bytes, so an odd number of digits gets a leading zero: 256 is 100 in hex and
// becomes "0100". An unlinked input gives "00".
TEST_F(LogicTest, IntToHexMakesEvenUpperCaseText)
{
    CInst* p = Make(510);
    EXPECT_STREQ("00", PullText(p).GetString());
    CTestSource* pSource = Source(ConnInt);
    Link(pSource, 0, p, 0);
    const std::pair<int32_t, const char*> cases[] = { { 10, "0A" }, { 255, "FF" }, { 256, "0100" },
                                                      { 4095, "0FFF" }, { -1, "FFFFFFFF" } };
    for (const auto& c : cases)
    {
        pSource->m_int = c.first;
        EXPECT_STREQ(c.second, PullText(p).GetString()) << c.first;
    }
}

TEST_F(LogicTest, BooleanAndSkipsInputOneAfterAFalseAndOrAfterATrue)
{
    CInst* pAnd = Fed(439, ConnBoolean, 2);
    In(0)->m_bool = false;
    In(1)->m_bool = true;
    EXPECT_FALSE(PullBool(pAnd));
    EXPECT_EQ(0, In(1)->m_pulls);
    In(0)->m_bool = true;
    EXPECT_TRUE(PullBool(pAnd));
    // One pull in total: the earlier false answer never read input 1.
    EXPECT_EQ(1, In(1)->m_pulls);

    CInst* pOr = Fed(440, ConnBoolean, 2);
    In(0)->m_bool = true;
    EXPECT_TRUE(PullBool(pOr));
    EXPECT_EQ(0, In(1)->m_pulls);
    EXPECT_FALSE(PullBool(Make(440)));      // unlinked inputs read false

    CInst* pXor = Fed(1020, ConnBoolean, 2);
    In(0)->m_bool = true;
    In(1)->m_bool = true;
    EXPECT_FALSE(PullBool(pXor));
    CInst* pNot = Fed(256, ConnBoolean, 1);
    EXPECT_TRUE(PullBool(pNot));
}

// Each Fire arrives by two links but must leave once, so two fires count 2 and not 4. The second
// fire shows that the component does not go on blocking after the first.
TEST_F(LogicTest, ATriggerThroughBothInputsLeavesOnce)
{
    CInst* p = Make(1022);
    CTestSource* pSource = Source(ConnInt);
    CTestSink* pSink = Sink();
    Link(pSource, 0, p, 0);
    Link(pSource, 0, p, 1);
    Link(p, 0, pSink, 0);
    pSource->Fire();
    pSource->Fire();
    EXPECT_EQ(2, pSink->Count());
}

// ---- If Then Else

namespace
{

// The fields follow the input order 0 to 4; input 5, the else text, is the same in each case.
struct IfCase
{
    const char* type;
    const char* control;
    const char* op;
    StringVector conditions;
    StringVector then;
    const char* result;
};

// Names the case in test listings.
void PrintTo(const IfCase& c, std::ostream* os)
{
    *os << Quoted(c.type) << " " << Quoted(c.control) << " " << Quoted(c.op);
}

}

class IfThenElse : public LogicTest, public ::testing::WithParamInterface<IfCase> {};

TEST_P(IfThenElse, AnswersTheFirstMatchOrElse)
{
    const IfCase& c = GetParam();
    CInst* p = Make(1006);
    CTestSource* pSources[6];
    // One type per input, in order: type, control, operator, the conditions array, the then array
    // and the else text.
    const int types[6] = { ConnString, ConnString, ConnString, ConnStringArray, ConnStringArray, ConnString };
    for (int i = 0; i < 6; i++)
    {
        pSources[i] = Source(types[i]);
        Link(pSources[i], 0, p, i);
    }
    pSources[0]->m_text = c.type;
    pSources[1]->m_text = c.control;
    pSources[2]->m_text = c.op;
    pSources[3]->m_strings = c.conditions;
    pSources[4]->m_strings = c.then;
    pSources[5]->m_text = "else";
    EXPECT_STREQ(c.result, PullText(p).GetString());
}

// The conditions are tried in order, with the control on the left: for 5 < 3, 5 < 7, 5 < 10 the
// second is the first to hold, which gives "b". The type name may be in either case, the operator
// may have a leading blank, and "2x" reads as the int 2. An empty type compares as text with case,
// so "B" is less than "b". In the "x" case the match is at index 2 but only two then texts exist,
// so the else text is the answer.
INSTANTIATE_TEST_SUITE_P(Lookups, IfThenElse, ::testing::Values(
    IfCase { "int", "5", "<", { "3", "7", "10" }, { "a", "b", "c" }, "b" },
    IfCase { "Float", "2.5", ">=", { "3", "2.5" }, { "a", "b" }, "b" },
    IfCase { "float", "0.5", "<=", { "0.25", "0.5" }, { "a", "b" }, "b" },
    IfCase { "int", "2", " =", { "1", "2x" }, { "a", "b" }, "b" },
    IfCase { "", "B", "<", { "b" }, { "lower" }, "lower" },
    IfCase { "string", "x", "=", { "y", "z", "x", "x" }, { "a", "b" }, "else" },
    IfCase { "int", "1", "=", {}, {}, "else" }), PrintedName());

// With neither array linked there is nothing to compare, so the control must not even be read.
TEST_F(LogicTest, IfThenElseWithoutArraysAnswersElseAndReadsNoControl)
{
    CInst* p = Make(1006);
    CTestSource* pControl = Source(ConnString);
    CTestSource* pElse = Source(ConnString);
    Link(pControl, 0, p, 1);
    Link(pElse, 0, p, 5);
    pElse->m_text = "none";
    EXPECT_STREQ("none", PullText(p).GetString());
    EXPECT_EQ(0, pControl->m_pulls);
}
