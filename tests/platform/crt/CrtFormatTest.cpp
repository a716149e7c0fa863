// printf forms that stored texts and generated code use, with the texts the
// system shows for them; and output longer than the internal first buffer.
#include "platform/crt/CrtFormat.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
struct FormatCase
{
    const char* name;       // the call that made the text
    std::string text;
    const char* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    PrintFields(os, c.name, c.expected);
}

// A row named by the call that makes its text.
#define FORMAT_ROW(call, expected) FormatCase{ #call, call, expected }

class CrtFormatFormsTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CrtFormatFormsTest, GivesQuotedText)
{
    EXPECT_EQ(GetParam().expected, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Forms, CrtFormatFormsTest, ::testing::Values(
    // Float boxes and float outputs: "%g", or "%.8g" for exact floats.
    FORMAT_ROW(CrtFormatG(0.1f), "0.1"),
    FORMAT_ROW(CrtFormatG8(0.1f), "0.1"),
    FORMAT_ROW(CrtFormatG(1.0f / 3.0f), "0.333333"),
    FORMAT_ROW(CrtFormatG8(1.0f / 3.0f), "0.33333334"),
    FORMAT_ROW(CrtFormatG(0.1234567f), "0.123457"),
    FORMAT_ROW(CrtFormatG8(0.1234567f), "0.1234567"),
    FORMAT_ROW(CrtFormatG(65536.0f), "65536"),
    FORMAT_ROW(CrtFormatG(-2.0f), "-2"),
    // Exponent and non-finite spellings are glibc's, not the runtime's.
    FORMAT_ROW(CrtFormatG(1e6), "1e+06"),
    FORMAT_ROW(CrtFormatG8(1.5e-7), "1.5e-07"),
    FORMAT_ROW(CrtFormatG(std::numeric_limits<double>::infinity()), "inf"),
    FORMAT_ROW(CrtFormatG(-std::numeric_limits<double>::infinity()), "-inf"),
    // Generated-code constants.
    FORMAT_ROW(CrtFormat("F%g", 0.5), "F0.5"),
    FORMAT_ROW(CrtFormat("=rand(%g,%g)", -1.0, 1.0), "=rand(-1,1)"),
    // Fixed notation: "%f" lines of arrays and variable dumps, "%.10f" tables.
    FORMAT_ROW(CrtFormatF(1.5), "1.500000"),
    FORMAT_ROW(CrtFormatF(-0.0000004), "-0.000000"),
    FORMAT_ROW(CrtFormat("%s=%f\r\n", "gain", 0.25), "gain=0.250000\r\n"),
    FORMAT_ROW(CrtFormatF(1.0 / 40320.0, 10), "0.0000248016"),
    FORMAT_ROW(CrtFormatF(1.0 / 479001600.0, 10), "0.0000000021"),
    FORMAT_ROW(CrtFormat("%.10f", 1.0 / 362880.0), "0.0000027557"),
    // Integers.
    FORMAT_ROW(CrtFormat("%d", -2147483647 - 1), "-2147483648"),
    FORMAT_ROW(CrtFormat("%X", 255u), "FF"),
    FORMAT_ROW(CrtFormat("%X", 0xDEADBEEFu), "DEADBEEF")), RowName());

TEST(CrtFormatTest, LongOutputIsComplete)
{
    const std::string word(1000, 'w');
    const std::string text = CrtFormat("[%s|%f|%s]", word.c_str(), 2.5, word.c_str());
    EXPECT_EQ("[" + word + "|2.500000|" + word + "]", text);
}

TEST(CrtFormatTest, EmptyFormatGivesEmptyText)
{
    EXPECT_EQ("", CrtFormat("%s", ""));
}
}
