// The three colouring grammars through the colour computation of a code
// view: a text and its code kind in, the runs of every line out (tables of
// whole texts and their expected runs).
#include "texteditor/CodeColouring.h"

#include "codegen/CodeFormats.h"

#include "settings/AppSettings.h"
#include "tests/support/CaseNames.h"
#include "tests/texteditor/ColourRunText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Feeds short source texts to ColourCodeLines and compares the colour runs it returns with
// expected ones written as text. Each table row goes through one fixture, which keeps the shared
// background setting; the test body sets the row's value before the computation and TearDown puts
// the old one back. Separate tests build statements with very deep parentheses on both sides of
// kMaxColourNesting and check the runs of the nested line alone.
struct CGrammarCase
{
    const char* name;
    int kind;
    const char* text;
    // One string per line of the text, with inclusive columns counted from 0 on each line and the
    // line break left out. In "0-6 mag" for movaps the six letters are 0 to 5 and the blank after
    // them is 6. An empty list expects no records at all, which differs from lines that are wholly
    // black.
    std::vector<std::string> expected;
    bool blackBackground = false;
};

void PrintTo(const CGrammarCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class GrammarRuns : public ::testing::TestWithParam<CGrammarCase>
{
protected:
    // The settings object is one for the whole process. GoogleTest runs TearDown even after a
    // failed assertion in the body, so the saved value comes back in either case.
    void SetUp() override { m_saved = CAppSettings::Instance().m_blackBackgroundInRubyEdit; }
    void TearDown() override { CAppSettings::Instance().m_blackBackgroundInRubyEdit = m_saved; }

private:
    bool m_saved = false;
};

TEST_P(GrammarRuns, ColoursEveryLine)
{
    const CGrammarCase& c = GetParam();
    CAppSettings::Instance().m_blackBackgroundInRubyEdit = c.blackBackground;
    EXPECT_EQ(LinesText(ColourCodeLines(c.text, c.kind)), c.expected);
}

// Assembly text. A span's end character takes its colour (the blank after a
// mnemonic is magenta, a comma after a register blue) unless a later span
// covers it.
const CGrammarCase s_assemblyCases[] = {
    { "movaps after the mov tries", kColourAssembly, "movaps xmm0, a;",
      { "0-6 mag, 7-10 blu, 11-12 blk, 13-13 grn, 14-14 blk" } },
    { "labels defined below or unknown", kColourAssembly, "jnz loop;\r\nret;\r\nloop:\r\njz nowhere;",
      { "0-3 mag, 4-7 blu, 8-8 blk", "0-2 mag, 3-3 blk", "0-4 blu", "0-2 mag, 3-9 red, 10-10 blk" } },
    { "a blank in a name", kColourAssembly, "movaps xmm0, ab cd;",
      { "0-6 mag, 7-10 blu, 11-12 blk, 13-17 grn, 18-18 blk" } },
    { "stage black as a whole", kColourAssembly, "stage 2;\r\nret;", { "0-7 blk", "0-2 mag, 3-3 blk" }, true },
    { "andnps", kColourAssembly, "andnps xmm1,xmm2;", { "0-6 mag, 7-10 blu, 11-11 blk, 12-15 blu, 16-16 blk" } },
    { "plus after ebp in the register's blue", kColourAssembly, "mov eax,[ebp+16];",
      { "0-3 mag, 4-6 blu, 7-8 blk, 9-12 blu, 13-14 mar, 15-16 blk" } },
    { "declarations", kColourAssembly, "streamin in1;\r\nint n = sine;\r\nfloat f[4] = rand(0, 1.5);",
      { "0-8 mag, 9-11 grn, 12-12 blk", "0-3 mag, 4-5 grn, 6-7 blk, 8-11 olv, 12-12 blk",
        "0-5 mag, 6-6 grn, 7-7 blk, 8-8 mar, 9-17 blk, 18-18 olv, 19-20 blk, 21-23 olv, 24-25 blk" } },
    { "an unclosed comment stops it", kColourAssembly, "ret;\r\n/* ret;\r\nret;",
      { "0-2 mag, 3-3 blk", "0-6 blk", "0-3 blk" }, false },
    { "a comment is passed over", kColourAssembly, "ret; // x\r\n/* y */ ret;",
      { "0-2 mag, 3-4 blk, 5-8 wht", "0-7 wht, 8-10 mag, 11-11 blk" }, true },
};
INSTANTIATE_TEST_SUITE_P(Assembly, GrammarRuns, ::testing::ValuesIn(s_assemblyCases), RowName());

// Event code: blanks only between tokens.
const CGrammarCase s_eventCases[] = {
    { "a comment stops the colouring", kColourEventCode, "monoin a;\r\n// note\r\na.trigger(){}",
      { "0-6 mag, 7-8 blu", "0-6 blk", "0-12 blk" } },
    { "without the comment", kColourEventCode, "monoin a;\r\na.trigger(){}", { "0-6 mag, 7-8 blu", "0-1 blu, 2-9 grn, 10-11 blk, 12-12 blu" } },
    { "an event sum", kColourEventCode, "floatout x;\r\nx.trigger(){\r\ny = 1 + 2;\r\n}",
      { "0-8 mag, 9-10 blu", "0-1 blu, 2-9 grn, 10-11 blk", "0-1 blu, 2-3 mag, 4-5 dol, 6-8 blk, 9-9 mag", "0-0 blu" } },
    { "a name in an expression stops it", kColourEventCode, "polyin p;\r\np.trigger(){\r\ny = 1 + p;\r\nsleep();}",
      { "0-6 mag, 7-8 blu", "0-1 blu, 2-9 grn, 10-11 blk", "0-1 blu, 2-3 mag, 4-5 dol, 6-9 blk", "0-8 blk" } },
    { "midi handler and note", kColourEventCode,
      "monoin m;\r\nm.midievent(status,channel,data1,data2){out.midievent(noteon);}",
      { "0-6 mag, 7-8 blu",
        "0-1 blu, 2-11 grn, 12-39 blk, 40-43 blu, 44-52 grn, 53-53 mag, 54-59 blu, 60-61 mag, 62-62 blu" } },
};
// The plus and the second operand of an event sum stay black, so the semicolon tells whether the
// statement was accepted. In "y = 1 + 2;" it is column 9 and magenta; in "y = 1 + p;" the black
// run goes through 9 and the whole next line is black too.
INSTANTIATE_TEST_SUITE_P(Events, GrammarRuns, ::testing::ValuesIn(s_eventCases), RowName());

// The code language.
const CGrammarCase s_dspCases[] = {
    { "late declaration", kColourDspCode, "float a;\r\na = 1;\r\nfloat b;\r\nb = 2;",
      { "0-5 grn, 6-6 blu, 7-7 mag", "0-1 blu, 2-3 mag, 4-4 dol, 5-5 mag", "0-7 blk", "0-5 blk" } },
    { "stage 3", kColourDspCode, "float a;\r\nstage(3){a=1;}",
      { "0-5 grn, 6-6 blu, 7-7 mag", "0-4 grn, 5-5 mag, 6-6 dol, 7-8 mag, 9-9 blu, 10-10 mag, 11-11 dol, 12-13 mag" } },
    { "stage 4", kColourDspCode, "float a;\r\nstage(4){a=1;}", { "0-5 grn, 6-6 blu, 7-7 mag", "0-4 grn, 5-6 mag, 7-13 blk" } },
    { "undeclared name", kColourDspCode, "float a;\r\na = b;\r\na = 1;",
      { "0-5 grn, 6-6 blu, 7-7 mag", "0-1 blu, 2-3 mag, 4-5 blk", "0-5 blk" } },
    { "two-character comparison", kColourDspCode, "float a;\r\na = a <= 1;",
      { "0-5 grn, 6-6 blu, 7-7 mag", "0-1 blu, 2-3 mag, 4-5 blu, 6-8 mag, 9-9 dol, 10-10 mag" } },
    { "int call against sqrt call", kColourDspCode, "float a;\r\na = int(a);\r\na = sqrt(a);",
      { "0-5 grn, 6-6 blu, 7-7 mag", "0-1 blu, 2-3 mag, 4-7 grn, 8-9 blu, 10-10 mag",
        "0-1 blu, 2-3 mag, 4-7 grn, 8-8 mag, 9-9 blu, 10-11 mag" } },
    { "a hop block of two", kColourDspCode, "float a;\r\nhop(2){a=1;a=2;}",
      { "0-5 grn, 6-6 blu, 7-7 mag", "0-2 grn, 3-3 mag, 4-4 dol, 5-6 mag, 7-7 blu, 8-8 mag, 9-9 dol, 10-11 mag, 12-15 blk" } },
    { "a name beginning with a declared one", kColourDspCode, "float a;\r\nab = 1;",
      { "0-5 grn, 6-6 blu, 7-7 mag", "0-1 blu, 2-6 blk" } },
    { "input and array declarations", kColourDspCode, "streamin in;\r\nfloat t[2] = rand(0,1), g = 0.5;",
      { "0-8 mag, 9-10 blu, 11-11 mag",
        "0-5 grn, 6-6 blu, 7-7 mag, 8-8 dol, 9-12 mag, 13-16 grn, 17-17 mag, 18-18 dol, 19-19 mag, 20-20 dol, "
        "21-23 mag, 24-25 blu, 26-27 mag, 28-30 dol, 31-31 mag" } },
};
// Where a statement fails, what was matched before it keeps its colour. In "hop(2){a=1;a=2;}" the
// first statement ends with the semicolon at 10, whose span also colours the a at 11 as its end
// character, and the rest is black from 12 to 15.
INSTANTIATE_TEST_SUITE_P(DspCode, GrammarRuns, ::testing::ValuesIn(s_dspCases), RowName());

// These rows expect an empty list: a text in which nothing is recognised returns no records, while
// one that fails further on still gets black runs for the rest.
const CGrammarCase s_otherCases[] = {
    { "text-only kind is not coloured", 1, "ret;", {} },
    { "no token recognised gives no record", kColourDspCode, "@", {} },
    { "empty text", kColourAssembly, "", {} },
};
INSTANTIATE_TEST_SUITE_P(Other, GrammarRuns, ::testing::ValuesIn(s_otherCases), RowName());

// Parentheses nested beyond the bound end the colouring at that statement
// (no stack overflow); within it the statement is coloured to its end.
std::string Nested(const char* head, int depth, const char* tail)
{
    return head + std::string(depth, '(') + "1" + std::string(depth, ')') + tail;
}

TEST(ColourNesting, DeepParenthesesStopTheDspColouring)
{
    // One level under the bound. The digit stands at column 203 after the four characters of "a =
    // ", so 199 brackets open at 4 to 202 and close at 204 to 402, and the semicolon at 403 is
    // still magenta.
    const std::vector<LineColourRecord> within =
        ColourCodeLines(Nested("float a;\r\na = ", kMaxColourNesting - 1, ";").c_str(), kColourDspCode);
    ASSERT_EQ(within.size(), 2u);
    EXPECT_EQ(RunsText(within[1]), "0-1 blu, 2-202 mag, 203-203 dol, 204-403 mag");

    // The 200 brackets that fit are coloured, then the statement fails.
    const std::vector<LineColourRecord> deep =
        ColourCodeLines(Nested("float a;\r\na = ", 100000, ";").c_str(), kColourDspCode);
    ASSERT_EQ(deep.size(), 2u);
    // The 200 accepted brackets take columns 4 to 203, and 204 is the end character of the last
    // span. The line has 4 + 200001 + 1 = 200006 characters, so the black run ends at 200005.
    EXPECT_EQ(RunsText(deep[1]), "0-1 blu, 2-204 mag, 205-200005 blk");
}

TEST(ColourNesting, DeepParenthesesStopTheEventColouring)
{
    const char* head = "monoin m;\r\nm.trigger(){\r\ny = ";
    const std::vector<LineColourRecord> within =
        ColourCodeLines(Nested(head, kMaxColourNesting - 1, ";}").c_str(), kColourEventCode);
    ASSERT_EQ(within.size(), 3u);
    // Brackets and digit are black here even when accepted, so the proof is at the end: the
    // semicolon at 403 is magenta and the closing brace at 404 blue.
    EXPECT_EQ(RunsText(within[2]), "0-1 blu, 2-3 mag, 4-402 blk, 403-403 mag, 404-404 blu");

    const std::vector<LineColourRecord> deep =
        ColourCodeLines(Nested(head, 100000, ";}").c_str(), kColourEventCode);
    ASSERT_EQ(deep.size(), 3u);
    // The same two end characters, now at 200005 and 200006, fall into the black run, which shows
    // that the statement was given up.
    EXPECT_EQ(RunsText(deep[2]), "0-1 blu, 2-3 mag, 4-200006 blk");
}
} // namespace
