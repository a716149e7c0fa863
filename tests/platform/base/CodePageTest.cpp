// Tests of the Windows-1252 to UTF-8 conversion: each region of the code
// page, the undefined bytes and embedded NUL bytes.
#include "platform/base/CodePage.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ConversionCase
{
    std::string in;
    std::string out;
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    PrintFields(os, c.in);
}

class TextConversionTest : public ::testing::TestWithParam<ConversionCase>
{
};
}

TEST_P(TextConversionTest, ConvertsEachByteToOneCharacter)
{
    EXPECT_EQ(GetParam().out, Windows1252ToUtf8(GetParam().in));
}

INSTANTIATE_TEST_SUITE_P(CodePage, TextConversionTest, ::testing::Values(
    ConversionCase{ "", "" },
    ConversionCase{ "plain ASCII ~\x7F", "plain ASCII ~\x7F" },
    ConversionCase{ "\x80", "\xE2\x82\xAC" },                  // euro sign
    ConversionCase{ "\x85\x99\x9F", "\xE2\x80\xA6\xE2\x84\xA2\xC5\xB8" },
    ConversionCase{ "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D" },
    ConversionCase{ "\xA0\xE9\xFF", "\xC2\xA0\xC3\xA9\xC3\xBF" },
    ConversionCase{ std::string("a\0b", 3), std::string("a\0b", 3) }), PrintedName());

// What a display is given: valid UTF-8 as it is (a plug-in's name), any
// other text as Windows-1252.
TEST(DisplayUtf8Test, ValidUtf8StaysAndOtherTextIsWindows1252)
{
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        { "plain", "plain" },
        { "\xCE\xBC-Law Compressor", "\xCE\xBC-Law Compressor" },
        { "\xF0\x9F\x8E\xB9 Keys", "\xF0\x9F\x8E\xB9 Keys" },
        { "\xB5s", "\xC2\xB5s" },
        { "Caf\xE9", "Caf\xC3\xA9" },
        { "\xCE\xBC \xB5", "\xC3\x8E\xC2\xBC \xC2\xB5" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, DisplayUtf8(c.in)) << c.in;
}
