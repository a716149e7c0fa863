// SplitString and FindLastOf.
#include "platform/base/TextSplit.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

// Checks SplitString through a table of cases and FindLastOf through direct calls. SplitStringTest
// passes the fields of a SplitCase to SplitString and compares the whole output vector. Quoted
// turns texts into escaped literals, so tabs and line breaks stay visible in listings and failure
// messages.
std::string Quoted(const char* text)
{
    return ::testing::PrintToString(std::string(text));
}

struct SplitCase
{
    const char* text;
    const char* delimiter;
    bool trimFirst;
    bool joinLines;
    std::vector<CString> pieces;
};

// Names the case in test listings.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << Quoted(c.text) << " at " << Quoted(c.delimiter);
}

class SplitStringTest : public ::testing::TestWithParam<SplitCase> {};

}

TEST_P(SplitStringTest, CutsAtEveryDelimiterAndTrimsThePieces)
{
    const SplitCase& c = GetParam();
    // The vector starts with one element, so the comparison also shows that SplitString appends
    // and does not clear what was there.
    std::vector<CString> out { "kept" };
    SplitString(c.text, out, c.delimiter, c.trimFirst, c.joinLines);
    std::vector<CString> expected { "kept" };
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(expected, out) << Quoted(c.text);
}

// With joinLines a line break cuts like the delimiter, and ",\r\n" makes one cut; without it
// "1\r\n2" stays one piece.
INSTANTIATE_TEST_SUITE_P(Cases, SplitStringTest, ::testing::Values(
    SplitCase { "a,b,,c", ",", true, false, { "a", "b", "", "c" } },
    SplitCase { " a , b ", ",", true, false, { "a", "b" } },
    SplitCase { "a,b,", ",", true, false, { "a", "b", "" } },
    SplitCase { "", ",", true, true, {} },
    SplitCase { " \r\n ", ",", true, true, {} },
    SplitCase { "1,\r\n2\r\n3", ",", true, true, { "1", "2", "3" } },
    SplitCase { "1\r\n2", ",", true, false, { "1\r\n2" } },
    SplitCase { "a\tb", "\t", true, true, { "a", "b" } },
    SplitCase { "x::y", "::", false, false, { "x", "y" } },
    SplitCase { "whole", "", true, false, { "whole" } }), PrintedName());

TEST(FindLastOfTest, SearchesFromTheEndWithinWhatIsLeft)
{
    EXPECT_EQ(4, FindLastOf("abcabc", "bc"));
    EXPECT_EQ(5, FindLastOf("abcabc", "c"));
    EXPECT_EQ(-1, FindLastOf("abc", "ax"));
    // "aba" does stand at 0 in "abab", where std::string::rfind would find it, yet -1 is expected;
    // "abc" at 0 in "abcab" is found.
    EXPECT_EQ(-1, FindLastOf("abab", "aba"));
    EXPECT_EQ(0, FindLastOf("abcab", "abc"));
    EXPECT_EQ(-1, FindLastOf("", "a"));
    EXPECT_EQ(-1, FindLastOf("abc", ""));
}
