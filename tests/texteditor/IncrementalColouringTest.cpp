// The records kept up to date edit by edit against the whole text coloured
// afresh: random insertions and deletions at random places in several code
// texts, every state compared with ColourCodeLines.
#include "texteditor/IncrementalColouring.h"

#include "texteditor/CodeColouring.h"

#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
struct CEditCase
{
    const char* name;
    int kind;
    std::string text;
};

void PrintTo(const CEditCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

std::string Repeat(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += line;
    return text;
}

// What the edits insert: tokens that open and close blocks, comments and
// statements, declare names, break lines or break the grammar.
const char* const kPieces[] = { " ",     ";",       "}",         "{",         "a",      "b = 1;", "\r\n",
                                "/*",    "*/",      "//",        "float q;",  "stage(2){", "hop(4){", "(",
                                ")",     "a = b",   "x",         "\r",        "\n",     "0.5",    "float",
                                "sqrt(", "c[1] = ", "streamin ", "loop(2){a=1;}", "+",  "\t",     "in" };

class RandomEdits : public ::testing::TestWithParam<CEditCase>
{
};

TEST_P(RandomEdits, RecordsEqualTheWholeColouring)
{
    const CEditCase& c = GetParam();
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(c.name)));
    std::string text = c.text;
    CIncrementalColouring colouring;
    std::vector<LineColourRecord> records;
    int partial = 0;
    int updates = 0;
    for (int step = 0; step < 1000; step++)
    {
        // Most edits are taken back at the next step (as undo does), and
        // the text is put back whole now and then, so it stays mostly code
        // the grammar reads to its end.
        if (step % 50 == 49)
            text = c.text;
        const std::string before = text;
        const size_t at = std::uniform_int_distribution<size_t>(0, text.size())(random);
        if (random() % 3 == 0 && !text.empty())
        {
            const size_t count = std::uniform_int_distribution<size_t>(1, 12)(random);
            text.erase(std::min(at, text.size() - 1), count);
        }
        else
            text.insert(at, kPieces[random() % std::size(kPieces)]);
        colouring.Update(CString(text), c.kind, &records);
        updates++;
        partial += colouring.LastWasPartial() ? 1 : 0;
        ASSERT_EQ(records, ColourCodeLines(CString(text), c.kind)) << "after edit " << step << " at " << at;
        if (random() % 8 != 0)
        {
            text = before;
            colouring.Update(CString(text), c.kind, &records);
            updates++;
            partial += colouring.LastWasPartial() ? 1 : 0;
            ASSERT_EQ(records, ColourCodeLines(CString(text), c.kind)) << "after taking back edit " << step;
        }
    }
    // Many code-language edits are recoloured in part: the comparison
    // covers that path, not only the whole colouring.
    if (c.kind == kColourDspCode)
    {
        EXPECT_GT(partial * 4, updates);
    }
}

const CEditCase s_editCases[] = {
    { "assignments", kColourDspCode,
      "streamin in;\r\nstreamout out;\r\nfloat a, b, c[4];\r\n"
          + Repeat("a = in * 3 + b; b = (a + c[1]) * 0.5; // x\r\n", 80) + "out = a;" },
    { "blocks and comments", kColourDspCode,
      "float a, b = 1, c[2];\r\n"
          + Repeat("stage(2){\r\n a = b;\r\n hop(4){b = sqrt(a);}\r\n loop(2){c[0] = a;}\r\n}\r\n/* note */ a = -b;\r\n", 30) },
    { "no line breaks", kColourDspCode, "float a,b;" + Repeat("a=b+1;b=a*2;", 150) },
    { "ends in a line break", kColourDspCode, "float a;\r\n" + Repeat("a = a + 1;\r\n", 120) },
    { "lone LFs and CRs", kColourDspCode, "float a;\n" + Repeat("a = 1;\n\r", 100) + "a = 2;\r" },
    { "assembly", kColourAssembly, Repeat("mov eax, ebx;\r\nloop:\r\njnz loop;\r\n", 20) },
    { "event code", kColourEventCode, "monoin a;\r\na.trigger(){\r\n" + Repeat("y = 1 + 2;\r\n", 20) + "}" },
};
INSTANTIATE_TEST_SUITE_P(CodeTexts, RandomEdits, ::testing::ValuesIn(s_editCases), RowName());
} // namespace
