// CrtFormatOne, CrtScanHex and CrtTruncateToInt: the checked forms for
// formats and numbers that come from outside.
#include "platform/crt/CrtFormat.h"
#include "platform/crt/CrtNumber.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

namespace
{

// Runs CrtFormatOne over a table of formats, then calls CrtScanHex and CrtTruncateToInt directly.
// A FormatCase keeps its number as a double with a flag for the int form, so one test body covers
// both. Refused formats are expected to give an empty text, and a double that does not fit an int
// gives INT32_MIN.
std::string Quoted(const char* text)
{
    return ::testing::PrintToString(std::string(text));
}

struct FormatCase
{
    const char* format;
    double value;
    bool asInt;
    std::string text;
};

// Names the case in test listings.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << Quoted(c.format) << " of " << c.value;
}

class CrtFormatOneTest : public ::testing::TestWithParam<FormatCase> {};

}

TEST_P(CrtFormatOneTest, FormatsExactlyOneNumberOrNothing)
{
    const FormatCase& c = GetParam();
    // The choice is between two whole calls. Choosing between the arguments inside one call would
    // convert the int back to double and lose the integer form.
    const std::string text = c.asInt ? CrtFormatOne(c.format, static_cast<int>(c.value))
                                     : CrtFormatOne(c.format, c.value);
    EXPECT_EQ(c.text, text) << c.format;
}

// Exactly one number conversion is accepted: "%i|%u" has two and "%%" has none, so both give "".
// Width and precision are refused at 4097, while a width of 4096 gives 4095 blanks and the digit.
INSTANTIATE_TEST_SUITE_P(Forms, CrtFormatOneTest, ::testing::Values(
    FormatCase { "%.2f", 3.14159, false, "3.14" },
    FormatCase { "%d", 7.9, false, "7" },
    FormatCase { "%d", -7.9, false, "-7" },
    FormatCase { "%i|%u", 1, true, "" },
    FormatCase { "%-6x|", 255, true, "ff    |" },
    FormatCase { "%#o", 8, true, "010" },
    FormatCase { "%E", 1, true, "1.000000E+00" },
    FormatCase { "%G%%", 0.5, false, "0.5%" },
    FormatCase { "%a", 1, false, "0x1p+0" },
    FormatCase { "%d", std::nan(""), false, "-2147483648" },
    FormatCase { "%d", 3e10, false, "-2147483648" },
    FormatCase { "%s", 1, false, "" },
    FormatCase { "%n", 1, false, "" },
    FormatCase { "%5.*f", 1, false, "" },
    FormatCase { "%lld", 1, true, "" },
    FormatCase { "%4097d", 1, true, "" },
    FormatCase { "%.4097f", 1, false, "" },
    FormatCase { "%4096d", 1, true, std::string(4095, ' ') + "1" },
    FormatCase { "%%", 1, false, "" },
    FormatCase { "abc%", 1, false, "" }), PrintedName());

TEST(CrtFormatOneNullTest, ANullFormatGivesNothing)
{
    EXPECT_EQ("", CrtFormatOne(nullptr, 1.0));
    EXPECT_EQ("", CrtFormatOne(nullptr, 1));
}

TEST(CrtScanHexTest, ReadsLikeTheRuntimesHexInput)
{
    EXPECT_EQ(255, CrtScanHex("ff"));
    EXPECT_EQ(26, CrtScanHex("0x1A"));
    EXPECT_EQ(18, CrtScanHex("12G4"));
    EXPECT_EQ(0, CrtScanHex("xyz"));
    EXPECT_EQ(0, CrtScanHex("0x"));
    EXPECT_EQ(4, CrtScanHex(" 4"));
    EXPECT_EQ(-16, CrtScanHex("-10"));
    EXPECT_EQ(-1, CrtScanHex("FFFFFFFF"));
    // Nine digits need 36 bits; the low 32 are kept, so the leading 1 drops out.
    EXPECT_EQ(0x23456789, CrtScanHex("123456789"));
    EXPECT_EQ(0x41, CrtScanHex("414243", 2));
    EXPECT_EQ(0, CrtScanHex(nullptr));
}

TEST(CrtTruncateToIntTest, OutOfRangeGivesIntegerIndefinite)
{
    EXPECT_EQ(7, CrtTruncateToInt(7.99));
    EXPECT_EQ(-7, CrtTruncateToInt(-7.99));
    // The fraction goes before the range counts: 2147483647.5 becomes 2147483647 and fits,
    // 2147483648.0 does not.
    EXPECT_EQ(INT32_MAX, CrtTruncateToInt(2147483647.5));
    EXPECT_EQ(INT32_MIN, CrtTruncateToInt(2147483648.0));
    // This one truncates to -2147483648, which is in range, so the result alone cannot tell it
    // from the out-of-range answer.
    EXPECT_EQ(INT32_MIN, CrtTruncateToInt(-2147483648.9));
    EXPECT_EQ(INT32_MIN, CrtTruncateToInt(std::nan("")));
}
