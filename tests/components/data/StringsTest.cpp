// String operations, Format String, string-array conversions and the hex
// and binary texts.
#include "DataTestSupport.h"
#include "support/CaseNames.h"

// Checks the string components by feeding them from test sources and pulling their outputs. Most
// tests are tables: a row holds the inputs and the expected result, Fed builds the component with
// one source per listed input type, and In(i) reaches the source at input i of the component fed
// last. Results are mostly pulled without any trigger; a few tests send triggers, to check their
// order, the dropping of repeated ids and the text that Format String holds.
class StringsTest : public CDataTest {};

namespace
{

struct FindCase
{
    const char* text;
    const char* pattern;
    bool matchCase;
    bool reverse;
    // Counted from 0; -1 when nothing is found.
    int position;
};

// Names the case in test listings.
void PrintTo(const FindCase& c, std::ostream* os)
{
    *os << Quoted(c.pattern) << " in " << Quoted(c.text) << (c.reverse ? " from the end" : "");
}

}

class StringFind : public StringsTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(StringFind, FindsForwardOrBackward)
{
    const FindCase& c = GetParam();
    // Input order: text, pattern, match case, reverse.
    CInst* p = Fed(435, { ConnString, ConnString, ConnBoolean, ConnBoolean });
    In(0)->m_text = c.text;
    In(1)->m_text = c.pattern;
    In(2)->m_bool = c.matchCase;
    In(3)->m_bool = c.reverse;
    EXPECT_EQ(c.position, PullInt(p)) << c.text << " / " << c.pattern;
}

// "bc" stands in "abcabc" at 1 and at 4, so the direction picks the answer. An empty pattern is
// never found, whichever way the search runs.
INSTANTIATE_TEST_SUITE_P(Cases, StringFind, ::testing::Values(
    FindCase { "abcabc", "bc", true, false, 1 },
    FindCase { "abcabc", "bc", true, true, 4 },
    FindCase { "abcabc", "BC", false, false, 1 },
    FindCase { "abcabc", "BC", true, false, -1 },
    FindCase { "abc", "ax", true, true, -1 },
    FindCase { "abc", "", true, false, -1 },
    FindCase { "abc", "", true, true, -1 },
    FindCase { "abab", "aba", true, true, -1 },
    FindCase { "xaab", "a", true, true, 2 }), PrintedName());

namespace
{

// One row shape serves three components: 433 extracts, 436 splits and 437 replaces. Fields that a
// component has no use for are left at 0 or empty.
struct CutCase
{
    int typeId;
    const char* text;
    int position;
    int count;          // count for Extract; output index for Split
    const char* replacement;
    const char* result;
};

// Names the case in test listings.
void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.typeId << " " << Quoted(c.text) << " at " << c.position << ", " << c.count;
}

}

class StringCuts : public StringsTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(StringCuts, ExtractSplitReplace)
{
    const CutCase& c = GetParam();
    // Input 2 is a text for Replace and a number for Extract; Split has no input 2.
    CInst* p = c.typeId == 437   ? Fed(437, { ConnString, ConnInt, ConnString })
             : c.typeId == 436 ? Fed(436, { ConnString, ConnInt })
                               : Fed(433, { ConnString, ConnInt, ConnInt });
    In(0)->m_text = c.text;
    In(1)->m_int = c.position;
    // Split was fed by two sources only, so there is no In(2) to set.
    if (c.typeId != 436)
    {
        In(2)->m_int = c.count;
        // Count and replacement both go into the one source; the type it was made with decides
        // which of them the component reads.
        In(2)->m_text = c.replacement;
    }
    // For Split the count column picks the output to pull: 0 is the part before the position, 1
    // the rest.
    const int outIndex = c.typeId == 436 ? c.count : 0;
    EXPECT_STREQ(c.result, PullText(p, outIndex).GetString()) << c.typeId << " " << c.text << " at " << c.position;
}

// Extract clips a count that runs past the end (3 with 10 gives "lo") and answers an empty text
// for a position outside or a negative count. Split moves the position into the text: 9 puts all
// of "hello" into output 0, -3 all of it into output 1. Replace overwrites and never lengthens:
// "XYZ" at 4 of six characters only has room for "XY".
INSTANTIATE_TEST_SUITE_P(Cases, StringCuts, ::testing::Values(
    CutCase { 433, "hello", 1, 3, "", "ell" },
    CutCase { 433, "hello", 5, 3, "", "" },
    CutCase { 433, "hello", -1, 3, "", "" },
    CutCase { 433, "hello", 3, 10, "", "lo" },
    CutCase { 433, "hello", 1, -2, "", "" },
    CutCase { 436, "hello", 2, 0, "", "he" },
    CutCase { 436, "hello", 2, 1, "", "llo" },
    CutCase { 436, "hello", 0, 0, "", "" },
    CutCase { 436, "hello", 9, 0, "", "hello" },
    CutCase { 436, "hello", 9, 1, "", "" },
    CutCase { 436, "hello", -3, 1, "", "hello" },
    CutCase { 437, "abcdef", 2, 0, "XY", "abXYef" },
    CutCase { 437, "abcdef", 4, 0, "XYZ", "abcdXY" },
    CutCase { 437, "abcdef", 6, 0, "XY", "abcdef" },
    CutCase { 437, "abcdef", 1, 0, "", "abcdef" }), PrintedName());

TEST_F(StringsTest, LengthAsciiAndNewLine)
{
    CInst* pLength = Fed(434, { ConnString });
    In(0)->m_text = "hello";
    EXPECT_EQ(5, PullInt(pLength));
    CInst* pToAscii = Fed(432, { ConnString });
    // Only the first character counts, and its byte is read as unsigned: 0xE9 is 233, not a
    // negative number.
    In(0)->m_text = "\xE9t\xE9";
    EXPECT_EQ(233, PullInt(pToAscii));
    In(0)->m_text = "";
    EXPECT_EQ(0, PullInt(pToAscii));
    CInst* pFromAscii = Fed(431, { ConnInt });
    // Only the low byte is used: 321 is 256 + 65, and 65 is "A".
    In(0)->m_int = 321;
    EXPECT_STREQ("A", PullText(pFromAscii).GetString());
    In(0)->m_int = 0;
    // Length and character are checked one by one, since a comparison of C strings would stop at
    // the zero byte and take the text for empty.
    const CString zero = PullText(pFromAscii);
    EXPECT_EQ(1, zero.GetLength());
    EXPECT_EQ('\0', zero.GetAt(0));
    EXPECT_STREQ("\r\n", PullText(Make(249)).GetString());
}

TEST_F(StringsTest, SplitSendsBothOutputsAndAsciiToStringOnce)
{
    CInst* pSplit = Make(436);
    CTestSink* pSink = Sink(2);
    Link(pSplit, 0, pSink, 0);
    Link(pSplit, 1, pSink, 1);
    pSplit->L2R_TriggerId(Id(), 0);
    // A single trigger goes out at output 0 first, then at output 1.
    EXPECT_EQ((std::vector<int> { 0, 1 }), pSink->Inputs());
    CInst* pAscii = Make(431);
    CTestSink* pOnce = Sink();
    Link(pAscii, 0, pOnce, 0);
    // The same id is sent twice on purpose: the second arrival has to be dropped.
    const uint32_t id = Id();
    pAscii->L2R_TriggerId(id, 0);
    pAscii->L2R_TriggerId(id, 0);
    EXPECT_EQ(1, pOnce->Count());
}

// ---- Format String

namespace
{

struct FormatCase
{
    int valueType;      // the source's type
    // Holds the value for Int sources too; the test casts it.
    float value;
    const char* format;
    const char* result;
};

// Names the case in test listings.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << Quoted(c.format) << " of " << c.value;
}

}

class FormatString : public StringsTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatString, FormatsOneNumberOrNothing)
{
    const FormatCase& c = GetParam();
    CInst* p = Fed(407, { c.valueType, ConnString });
    // The value is written to both number fields, so a row works for either source type.
    In(0)->m_float = c.value;
    In(0)->m_int = static_cast<int>(c.value);
    In(1)->m_text = c.format;
    EXPECT_STREQ(c.result, PullText(p).GetString()) << c.format;
}

// A format needs exactly one number conversion; "%%" does not count as one. The value is converted
// to suit it: 7.9 with "%d" gives 7, and the integer 7 with "%.1f" gives 7.0. Text and pointer
// conversions, "%n", "*", a length modifier, a huge width, a second conversion or none at all give
// an empty text.
INSTANTIATE_TEST_SUITE_P(Formats, FormatString, ::testing::Values(
    FormatCase { ConnFloat, 3.14159f, "%.2f", "3.14" },
    FormatCase { ConnFloat, 7.9f, "%d", "7" },
    FormatCase { ConnFloat, 2.5f, "x=%+08.3e!", "x=+2.500e+00!" },
    FormatCase { ConnFloat, 1.0f, "100%% %g", "100% 1" },
    FormatCase { ConnFloat, 1.0f, "%s", "" },
    FormatCase { ConnFloat, 1.0f, "%n", "" },
    FormatCase { ConnFloat, 1.0f, "%d %d", "" },
    FormatCase { ConnFloat, 1.0f, "%*d", "" },
    FormatCase { ConnFloat, 1.0f, "%ld", "" },
    FormatCase { ConnFloat, 1.0f, "%p", "" },
    FormatCase { ConnFloat, 1.0f, "%99999d", "" },
    FormatCase { ConnFloat, 1.0f, "no conversion", "" },
    FormatCase { ConnFloat, 1.0f, "%", "" },
    FormatCase { ConnInt, 255.0f, "%04X", "00FF" },
    FormatCase { ConnInt, 7.0f, "%.1f", "7.0" },
    FormatCase { ConnInt, 65.0f, "[%c]", "[A]" }), PrintedName());

TEST_F(StringsTest, FormatStringKeepsItsTextBetweenTriggers)
{
    CInst* p = Make(407);
    EXPECT_STREQ("", PullText(p).GetString());      // no value linked
    CTestSource* pValue = Source(ConnFloat);
    CTestSource* pFormat = Source(ConnString);
    pFormat->m_text = "%g";
    pValue->m_float = 1.0f;
    // The format is linked before the value, so it is there when the value's link triggers the
    // forming of the text.
    Link(pFormat, 0, p, 1);
    Link(pValue, 0, p, 0);      // the link is a trigger: the text is formed
    EXPECT_STREQ("1", PullText(p).GetString());
    pValue->m_float = 2.0f;
    // The source already holds 2, but a pull does not form the text again; the Fire below does.
    EXPECT_STREQ("1", PullText(p).GetString());
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    pValue->Fire();
    EXPECT_EQ(1, pSink->Count());
    EXPECT_STREQ("2", PullText(p).GetString());
}

// ---- String arrays

TEST_F(StringsTest, StringsToArraysAndBack)
{
    CInst* pChars = Fed(438, { ConnString });
    In(0)->m_text = "abc";
    EXPECT_EQ((StringVector { "a", "b", "c" }), *pChars->R2L_GetStringArray(Id(), 0));
    In(0)->m_text = "";
    // An empty text gives an array without elements, not a missing one.
    EXPECT_TRUE(pChars->R2L_GetStringArray(Id(), 0)->empty());

    CInst* pJoin = Fed(441, { ConnStringArray });
    In(0)->m_strings = { "ab", "c" };
    EXPECT_STREQ("abc", PullText(pJoin).GetString());
    // Without a link the joined text is empty.
    EXPECT_STREQ("", PullText(Make(441)).GetString());

    CInst* pJoin2 = Fed(573, { ConnStringArray, ConnString });
    In(0)->m_strings = { "a", "b", "c" };
    In(1)->m_text = ", ";
    EXPECT_STREQ("a, b, c", PullText(pJoin2).GetString());
    In(0)->m_strings = { "a" };
    // The separator only goes between elements, so a single element comes back bare.
    EXPECT_STREQ("a", PullText(pJoin2).GetString());
}

namespace
{

struct SplitCase
{
    const char* text;
    const char* delimiter;
    // Longest allowed piece; 0 sets no limit.
    int width;
    StringVector pieces;
};

// Names the case in test listings.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << Quoted(c.text) << " at " << Quoted(c.delimiter) << " width " << c.width;
}

}

class StringSplitter : public StringsTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(StringSplitter, SplitsAtTheDelimiterAndWidth)
{
    const SplitCase& c = GetParam();
    CInst* p = Fed(572, { ConnString, ConnString, ConnInt });
    In(0)->m_text = c.text;
    In(1)->m_text = c.delimiter;
    In(2)->m_int = c.width;
    EXPECT_EQ(c.pieces, *p->R2L_GetStringArray(Id(), 0)) << c.text;
}

// Pieces lose the spaces around them, and a delimiter at the end adds an empty last piece. An
// empty text gives no piece with a delimiter, but one empty piece without. The delimiter is
// applied first and the width then cuts each piece: "abcd,efghij" at width 4 becomes "abcd",
// "efgh" and "ij".
INSTANTIATE_TEST_SUITE_P(Cases, StringSplitter, ::testing::Values(
    SplitCase { "a,b,,c", ",", 0, { "a", "b", "", "c" } },
    SplitCase { " a , b ", ",", 0, { "a", "b" } },
    SplitCase { "a,b,", ",", 0, { "a", "b", "" } },
    SplitCase { "", ",", 0, {} },
    SplitCase { "abcdefg", "", 3, { "abc", "def", "g" } },
    SplitCase { "abcdefg", "", 7, { "abcdefg" } },
    SplitCase { "abcdefg", "", 0, { "abcdefg" } },
    SplitCase { "", "", 2, { "" } },
    SplitCase { "abcd,efghij", ",", 4, { "abcd", "efgh", "ij" } }), PrintedName());

// ---- Hex and binary text

namespace
{

// 1001 turns hex into binary digits and 1000 does the reverse; 593 turns hex into text and 592
// does the reverse.
struct HexTextCase
{
    int typeId;
    const char* in;
    const char* out;
};

// Names the case in test listings.
void PrintTo(const HexTextCase& c, std::ostream* os)
{
    *os << c.typeId << " of " << Quoted(c.in);
}

}

class HexText : public StringsTest, public ::testing::WithParamInterface<HexTextCase> {};

TEST_P(HexText, Converts)
{
    const HexTextCase& c = GetParam();
    CInst* p = Fed(c.typeId, { ConnString });
    In(0)->m_text = c.in;
    EXPECT_EQ(CString(c.out), PullText(p)) << c.typeId << " of '" << c.in << "'";
}

// From hex to binary a last odd digit is dropped, a space is skipped and other letters count as 0.
// From binary, the digits are filled up on the left to groups of eight, and each is weighted by
// its place without a check: "12" is 2 + 2 = 4, and eight nines are 9 * 255 = 0x8F7. A space there
// takes a place as 0. For 593 a space is half of a pair: "41 42" is read as "41", " 4" and a
// leftover "2".
INSTANTIATE_TEST_SUITE_P(Cases, HexText, ::testing::Values(
    HexTextCase { 1001, "A5", "10100101" },
    HexTextCase { 1001, "0f", "00001111" },
    HexTextCase { 1001, "ABC", "10101011" },
    HexTextCase { 1001, "zz", "00000000" },
    HexTextCase { 1001, "41 42", "0100000100000100" },
    HexTextCase { 1000, "10100101", "A5" },
    HexTextCase { 1000, "101", "05" },
    HexTextCase { 1000, "111111111", "01FF" },
    HexTextCase { 1000, "12", "04" },
    HexTextCase { 1000, "99999999", "8F7" },
    HexTextCase { 1000, "1010 0101", "0145" },
    HexTextCase { 1000, "", "" },
    HexTextCase { 593, "414243", "ABC" },
    HexTextCase { 593, "41424", "AB" },
    HexTextCase { 593, "41 42", "A\x04" },
    HexTextCase { 592, "AB", "4142" },
    HexTextCase { 592, "\n", "0A" },
    HexTextCase { 592, "\xE9", "E9" }), PrintedName());

TEST_F(StringsTest, StringToHexAndBackGivesTheText)
{
    CInst* pToHex = Fed(592, { ConnString });
    In(0)->m_text = "any Text\r\n\x7F\xFF";
    // Made and linked by hand rather than with Fed, so that In(0) stays the source of the first
    // component for the comparison below.
    CInst* pBack = Make(593);
    Link(pToHex, 0, pBack, 0);
    EXPECT_EQ(In(0)->m_text, PullText(pBack));
}
