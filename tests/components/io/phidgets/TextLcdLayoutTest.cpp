// The text LCD's size texts and the layout of texts on its rows.
#include "components/io/phidgets/TextLcdLayout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
// One row: a size text, whether it should be accepted, and the code it then gives.
struct SizeCase
{
    const char* name;
    const char* text;
    bool parses;
    int code;       // when it parses
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class LcdSizeTest : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(LcdSizeTest, GivesTheBoardsCodeOrLeavesItAlone)
{
    const SizeCase& c = GetParam();
    // A value that no row expects as a code, so a refused text that still wrote to its output
    // would show.
    int code = -5;
    EXPECT_EQ(c.parses, ParseLcdScreenSize(c.text, &code));
    EXPECT_EQ(c.parses ? c.code : -5, code);
}

// Rows and columns have to form a known pair: 2x21 and 3x20 are refused although they are well
// formed. Blanks around the text, a capital X and words after the columns are accepted. The rows
// must be one digit, so "12x20" is refused and not read as the valid 2x20 inside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LcdSizeTest,
    ::testing::Values(SizeCase { "OneByEight", "1x8", true, 2 }, SizeCase { "TwoByTwenty", "2x20", true, 7 },
                      SizeCase { "FourBySixteen", "4x16", true, 6 }, SizeCase { "FourByForty", "4x40", true, 12 },
                      SizeCase { "BlanksAndUpperCase", " 2X40 ", true, 11 },
                      SizeCase { "TrailingWordsAfterColumns", "2x24 chars", true, 9 },
                      SizeCase { "TwoDigitRows", "12x20", false, 0 }, SizeCase { "UnknownPair", "2x21", false, 0 },
                      SizeCase { "ThreeRows", "3x20", false, 0 }, SizeCase { "Empty", "", false, 0 },
                      SizeCase { "BlanksOnly", "   ", false, 0 }, SizeCase { "NoX", "220", false, 0 },
                      SizeCase { "LetterRows", "ax8", false, 0 }, SizeCase { "NoColumns", "2x", false, 0 }),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(LcdSizeCodes, UnknownCodesCountAsTwoRowsOfTwenty)
{
    // Code 8 is 4 rows of 20 and code 10 is 1 row of 40. The codes in the loop lie outside those
    // the size texts give and fall back to 2 rows of 20, so callers get a usable size for a bad
    // code.
    EXPECT_EQ(4, LcdRows(8));
    EXPECT_EQ(20, LcdColumns(8));
    EXPECT_EQ(1, LcdRows(10));
    EXPECT_EQ(40, LcdColumns(10));
    for (int code : { 0, 1, 13, -1 })
    {
        EXPECT_EQ(2, LcdRows(code)) << code;
        EXPECT_EQ(20, LcdColumns(code)) << code;
    }
}

// One row: a text, the screen's size, and the lines expected from top to bottom, unused rows
// included as empty strings.
struct LayoutCase
{
    const char* name;
    std::string text;
    int rows;
    int columns;
    std::vector<std::string> lines;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LcdLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(LcdLayoutTest, PutsEachPartOnItsRow)
{
    const LayoutCase& c = GetParam();
    EXPECT_EQ(c.lines, LayoutLcdText(c.text, c.rows, c.columns));
}

// Thirty different characters, so that a cut in the wrong place shows: 20 fill the first row and
// 10 go to the second.
const std::string k30 = "abcdefghijklmnopqrstuvwxyz0123";
// Three parts of exactly 16 and one of 22, which is longer than the last row of a 4x16 screen.
const std::string k70 = std::string(16, 'a') + std::string(16, 'b') + std::string(16, 'c') + std::string(22, 'd');

// A row ends at a line break or when it is full, except the last, which takes the rest uncut with
// its breaks: "a\nb\nc" on two rows gives "a" and "b\nc", and 70 characters on 4x16 leave 22 on
// the fourth. A one-row screen thus gets the whole text as it is. Empty text gives two empty lines
// whatever the number of rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, LcdLayoutTest,
    ::testing::Values(
        LayoutCase { "TwoRowsTwoWords", "hello\nworld", 2, 20, { "hello", "world" } },
        LayoutCase { "TwoRowsCarriageReturns", "hello\r\nworld", 2, 20, { "hello", "world" } },
        LayoutCase { "TwoRowsThirtyCharacters", k30, 2, 20, { k30.substr(0, 20), k30.substr(20) } },
        LayoutCase { "TwoRowsExactlyFull", k30.substr(0, 20), 2, 20, { k30.substr(0, 20), "" } },
        LayoutCase { "TwoRowsLeadingBreak", "\nword", 2, 20, { "", "word" } },
        LayoutCase { "TwoRowsLaterBreaksStay", "a\nb\nc", 2, 20, { "a", "b\nc" } },
        LayoutCase { "TwoRowsLongRestNotCutAgain", k30 + k30, 2, 20, { k30.substr(0, 20), (k30 + k30).substr(20) } },
        LayoutCase { "FourRowsFiveLines", "a\nb\nc\nd\ne", 4, 20, { "a", "b", "c", "d\ne" } },
        LayoutCase { "FourRowsEmptyLineBetween", "a\n\nb", 4, 20, { "a", "", "b", "" } },
        LayoutCase { "FourRowsSeventyCharacters", k70, 4, 16,
                     { k70.substr(0, 16), k70.substr(16, 16), k70.substr(32, 16), k70.substr(48) } },
        LayoutCase { "FourRowsShortText", "hi", 4, 20, { "hi", "", "", "" } },
        LayoutCase { "FourRowsTrailingBreak", "a\n", 4, 20, { "a", "", "", "" } },
        LayoutCase { "OneRowTakesAll", "a\nb" + k30, 1, 8, { "a\nb" + k30 } },
        LayoutCase { "EmptyClearsTwoRowsOnFour", "", 4, 20, { "", "" } },
        LayoutCase { "EmptyClearsTwoRowsOnOne", "", 1, 8, { "", "" } }),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(LcdCharacterCell, CountsRowAfterRowAndRefusesOffScreen)
{
    // Both start at -1, so a call that returned true without writing row 0 and column 0 would be
    // noticed.
    int row = -1, column = -1;
    ASSERT_TRUE(LcdCharacterCell(0, 2, 20, &row, &column));
    EXPECT_EQ(0, row);
    EXPECT_EQ(0, column);
    // Row and column are the quotient and remainder by the columns: 39 on 2x20 is 1 * 20 + 19, and
    // 21 on 4x16 is 1 * 16 + 5. Position 39 is the last of the 40 cells, so 40 is the first one
    // refused.
    ASSERT_TRUE(LcdCharacterCell(39, 2, 20, &row, &column));
    EXPECT_EQ(1, row);
    EXPECT_EQ(19, column);
    ASSERT_TRUE(LcdCharacterCell(21, 4, 16, &row, &column));
    EXPECT_EQ(1, row);
    EXPECT_EQ(5, column);
    for (int position : { 40, 45, -1 })
        EXPECT_FALSE(LcdCharacterCell(position, 2, 20, &row, &column)) << position;
}
}
