// printf forms that stored texts and generated code use, with the texts the
// system shows for them; and output longer than the internal first buffer.
#include "platform/crt/CrtFormat.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
struct FormatCase
{
    std::string text;
    const char* expected;
};

class CrtFormatFormsTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CrtFormatFormsTest, GivesQuotedText)
{
    EXPECT_EQ(GetParam().expected, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Forms, CrtFormatFormsTest, ::testing::Values(
    // Float boxes and float outputs: "%g", or "%.8g" for exact floats.
    FormatCase{ CrtFormatG(0.1f), "0.1" },
    FormatCase{ CrtFormatG8(0.1f), "0.1" },
    FormatCase{ CrtFormatG(1.0f / 3.0f), "0.333333" },
    FormatCase{ CrtFormatG8(1.0f / 3.0f), "0.33333334" },
    FormatCase{ CrtFormatG(0.1234567f), "0.123457" },
    FormatCase{ CrtFormatG8(0.1234567f), "0.1234567" },
    FormatCase{ CrtFormatG(65536.0f), "65536" },
    FormatCase{ CrtFormatG(-2.0f), "-2" },
    // Exponent and non-finite spellings are glibc's, not the runtime's.
    FormatCase{ CrtFormatG(1e6), "1e+06" },
    FormatCase{ CrtFormatG8(1.5e-7), "1.5e-07" },
    FormatCase{ CrtFormatG(std::numeric_limits<double>::infinity()), "inf" },
    FormatCase{ CrtFormatG(-std::numeric_limits<double>::infinity()), "-inf" },
    // Generated-code constants.
    FormatCase{ CrtFormat("F%g", 0.5), "F0.5" },
    FormatCase{ CrtFormat("=rand(%g,%g)", -1.0, 1.0), "=rand(-1,1)" },
    // Fixed notation: "%f" lines of arrays and variable dumps, "%.10f" tables.
    FormatCase{ CrtFormatF(1.5), "1.500000" },
    FormatCase{ CrtFormatF(-0.0000004), "-0.000000" },
    FormatCase{ CrtFormat("%s=%f\r\n", "gain", 0.25), "gain=0.250000\r\n" },
    FormatCase{ CrtFormatF(1.0 / 40320.0, 10), "0.0000248016" },
    FormatCase{ CrtFormatF(1.0 / 479001600.0, 10), "0.0000000021" },
    FormatCase{ CrtFormat("%.10f", 1.0 / 362880.0), "0.0000027557" },
    // Integers.
    FormatCase{ CrtFormat("%d", -2147483647 - 1), "-2147483648" },
    FormatCase{ CrtFormat("%X", 255u), "FF" },
    FormatCase{ CrtFormat("%X", 0xDEADBEEFu), "DEADBEEF" }));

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
