// The per-line colour runs: built from spans (every character once, later
// spans winning, a span's end character included), completed by EndLine,
// and split over the lines of a CR LF text.
#include "texteditor/CodeColouring.h"
#include "texteditor/LineColourRecord.h"

#include "settings/AppSettings.h"
#include "tests/support/CaseNames.h"
#include "tests/texteditor/ColourRunText.h"

#include <gtest/gtest.h>

namespace
{
// Colours hold red in the low byte, so CFormat(..., 255, 0, 0) in the tables below comes out as
// the value named "red".
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;

// Sets "Black Background in Ruby Edit" for one test and restores it.
class ColourBackground : public ::testing::Test
{
protected:
    // The setting lives in the shared CAppSettings instance, so a test that left it changed would
    // alter the default colour in later tests. TearDown runs even after a failed assertion.
    void SetUp() override { m_saved = CAppSettings::Instance().m_blackBackgroundInRubyEdit; }
    void TearDown() override { CAppSettings::Instance().m_blackBackgroundInRubyEdit = m_saved; }
    void SetBlackBackground(bool on) { CAppSettings::Instance().m_blackBackgroundInRubyEdit = on; }

private:
    bool m_saved = false;
};

// The runs are added in the listed order. Their ends are inclusive while length is a count, so a
// line of length 5 ends at character 4.
struct CEndLineCase
{
    const char* name;
    std::vector<ColourRun> added;
    int length;
    bool blackBackground;
    const char* expected;
};

// GoogleTest finds PrintTo by the type of its argument and prints the case's name instead of its
// raw bytes.
void PrintTo(const CEndLineCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

// ColourBackground already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class EndLine : public ColourBackground, public ::testing::WithParamInterface<CEndLineCase>
{
};

TEST_P(EndLine, FillsTheGapsWithTheDefaultColour)
{
    const CEndLineCase& c = GetParam();
    // Must come before EndLine, which picks black or white for the gaps from this setting.
    SetBlackBackground(c.blackBackground);
    LineColourRecord record;
    for (const ColourRun& run : c.added)
        record.AddRun(run.start, run.end, run.colour);
    record.EndLine(c.length);
    EXPECT_EQ(RunsText(record), c.expected);
}

// EndLine sorts by start and fills gaps but does not resolve overlaps. With 0-3 and 2-5 in a line
// of 8, both runs stay and the filling starts at 6, after the furthest end.
const CEndLineCase s_endLineCases[] = {
    { "one run inside", { { 1, 2, kRed } }, 5, false, "0-0 blk, 1-2 red, 3-4 blk" },
    { "one run inside on black", { { 1, 2, kRed } }, 5, true, "0-0 wht, 1-2 red, 3-4 wht" },
    { "empty record", {}, 5, false, "0-4 blk" },
    { "empty record on black", {}, 5, true, "0-4 wht" },
    { "empty record of an empty line", {}, 0, false, "" },
    { "runs added out of order", { { 3, 4, kRed }, { 0, 1, kBlue } }, 6, false, "0-1 blu, 2-2 blk, 3-4 red, 5-5 blk" },
    { "whole line covered", { { 0, 4, kRed } }, 5, false, "0-4 red" },
    { "overlapping runs stay", { { 0, 3, kRed }, { 2, 5, kBlue } }, 8, false, "0-3 red, 2-5 blu, 6-7 blk" },
    { "equal starts keep their order", { { 2, 2, kBlue }, { 2, 3, kRed } }, 4, false,
      "0-1 blk, 2-2 blu, 2-3 red" },
};
INSTANTIATE_TEST_SUITE_P(Records, EndLine, ::testing::ValuesIn(s_endLineCases), RowName());

// The spans and both line bounds are positions in the whole text, with lineEnd inclusive; the
// expected runs count from the line's start. An empty line has lineEnd one below lineStart.
struct CSpanCase
{
    const char* name;
    CFormatList spans;
    int lineStart;
    int lineEnd;
    const char* expected;
};

void PrintTo(const CSpanCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class RecordFromSpans : public ColourBackground, public ::testing::WithParamInterface<CSpanCase>
{
};

TEST_P(RecordFromSpans, CoversEveryCharacterOnce)
{
    const CSpanCase& c = GetParam();
    SetBlackBackground(false);
    // Unlike a record filled with AddRun, one built from spans has no overlapping runs: the
    // constructor settles which span colours each character.
    EXPECT_EQ(RunsText(LineColourRecord(c.spans, c.lineStart, c.lineEnd)), c.expected);
}

const CSpanCase s_spanCases[] = {
    { "the end character is included", { CFormat(2, 4, 255, 0, 0) }, 0, 7, "0-1 blk, 2-4 red, 5-7 blk" },
    { "a later span wins", { CFormat(0, 5, 255, 0, 0), CFormat(2, 3, 0, 0, 255) }, 0, 5, "0-1 red, 2-3 blu, 4-5 red" },
    { "an earlier span loses", { CFormat(2, 3, 0, 0, 255), CFormat(0, 5, 255, 0, 0) }, 0, 5, "0-5 red" },
    { "equal neighbours merge", { CFormat(0, 1, 255, 0, 0), CFormat(2, 3, 255, 0, 0) }, 0, 5, "0-3 red, 4-5 blk" },
    { "a span over lines, middle line", { CFormat(3, 12, 255, 0, 0) }, 5, 8, "0-3 red" },
    { "a span over lines, its last line", { CFormat(3, 12, 255, 0, 0) }, 10, 14, "0-2 red, 3-4 blk" },
    { "a span before the line", { CFormat(0, 3, 255, 0, 0) }, 5, 8, "0-3 blk" },
    { "an empty line", { CFormat(0, 9, 255, 0, 0) }, 4, 3, "" },
};
INSTANTIATE_TEST_SUITE_P(Records, RecordFromSpans, ::testing::ValuesIn(s_spanCases), RowName());

// The tables run with the black background off; this covers the white default for both ways of
// building a record.
TEST_F(ColourBackground, UncoveredCharactersOfABuiltRecordAreWhiteOnBlack)
{
    SetBlackBackground(true);
    const CFormatList spans = { CFormat(1, 1, 255, 0, 0) };
    EXPECT_EQ(RunsText(LineColourRecord(spans, 0, 3)), "0-0 wht, 1-1 red, 2-3 wht");
    EXPECT_EQ(LinesText(BuildLineColours("abcd", spans)), std::vector<std::string>{ "0-0 wht, 1-1 red, 2-3 wht" });
}

// The spans count positions in the whole text, line breaks included, while each expected string
// counts from the start of its own line.
struct CLinesCase
{
    const char* name;
    const char* text;
    CFormatList spans;
    std::vector<std::string> expected;
};

void PrintTo(const CLinesCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class LineColours : public ColourBackground, public ::testing::WithParamInterface<CLinesCase>
{
};

TEST_P(LineColours, OneRecordPerLine)
{
    const CLinesCase& c = GetParam();
    SetBlackBackground(false);
    const std::vector<LineColourRecord> records = BuildLineColours(c.text, c.spans);
    EXPECT_EQ(LinesText(records), c.expected);
}

// In "ab\r\ncd\r\nef" the lines start at 0, 4 and 8, so the span 1-8 colours "b", "cd" and "e". An
// empty text or an empty span list gives no records at all, whereas an empty line between others
// keeps an empty record.
const CLinesCase s_linesCases[] = {
    { "empty text", "", { CFormat(0, 0, 255, 0, 0) }, {} },
    { "no spans", "ab\r\ncd", {}, {} },
    { "one line", "abc", { CFormat(0, 1, 255, 0, 0) }, { "0-1 red, 2-2 blk" } },
    { "final CR LF has no record after it", "ab\r\n", { CFormat(0, 0, 255, 0, 0) }, { "0-0 red, 1-1 blk" } },
    { "empty line between two", "ab\r\n\r\ncd", { CFormat(6, 6, 255, 0, 0) }, { "0-1 blk", "", "0-0 red, 1-1 blk" } },
    { "span over three lines", "ab\r\ncd\r\nef", { CFormat(1, 8, 0, 0, 255) }, { "0-0 blk, 1-1 blu", "0-1 blu", "0-0 blu, 1-1 blk" } },
    { "later span wins across lines", "ab\r\ncd", { CFormat(0, 5, 255, 0, 0), CFormat(1, 4, 0, 0, 255) },
      { "0-0 red, 1-1 blu", "0-0 blu, 1-1 red" } },
    { "a span past the text's end", "ab", { CFormat(1, 40, 255, 0, 0) }, { "0-0 blk, 1-1 red" } },
    { "a CR last is no character of its line", "ab\r", { CFormat(0, 2, 255, 0, 0) }, { "0-1 red" } },
};
INSTANTIATE_TEST_SUITE_P(Records, LineColours, ::testing::ValuesIn(s_linesCases), RowName());

// Each line's record from the whole painting is the record the line's own
// constructor builds from the whole list.
TEST_F(ColourBackground, BuiltLinesEqualEachLineBuiltAlone)
{
    SetBlackBackground(true);
    const CString text = "float a;\r\n\r\nstage(2){a = a + 1;}\r\nx";
    // The spans overlap, cross line breaks and are not sorted: the last one goes back into the
    // first line. The span 19-33 stops at the LF before "x", so the last line has no span and must
    // get the default colour.
    const CFormatList spans = { CFormat(0, 12, 0, 128, 0), CFormat(3, 3, 255, 0, 0), CFormat(11, 20, 0, 0, 255),
                                CFormat(19, 33, 64, 64, 0), CFormat(2, 2, 0, 0, 0) };
    const std::vector<LineColourRecord> records = BuildLineColours(text, spans);
    // Both ends are inclusive positions. The empty second line starts at 10 and ends at 9; the
    // last line is the single character at 34.
    const int lineStarts[] = { 0, 10, 12, 34 };
    const int lineEnds[] = { 7, 9, 31, 34 };
    // The loop indexes four records, so a wrong count has to stop the test here.
    ASSERT_EQ(records.size(), 4u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(RunsText(records[i]), RunsText(LineColourRecord(spans, lineStarts[i], lineEnds[i]))) << "line " << i;
}
} // namespace
