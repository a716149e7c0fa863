// Text-to-number conversions: how much text is a number, what it is worth,
// and the out-of-range answers, as the Windows runtime reads them.
#include "platform/crt/CrtNumber.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace
{
// Checks the conversions from text to double and to 32-bit integer with two tables, and their
// range, null and errno behaviour with direct calls. A DoubleCase goes through both CrtStrtod and
// CrtAtof, an IntCase through both CrtAtoi and CrtAtol, so each pair must agree. The range tests
// share errno with the code under test and set it before the call they check.
struct DoubleCase
{
    const char* text;
    double value;
    int used;           // characters the number takes, 0 when none
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// DoubleCase.
void PrintTo(const DoubleCase& c, std::ostream* os)
{
    PrintFields(os, c.text);
}

class CrtStrtodTest : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(CrtStrtodTest, ReadsRuntimeGrammar)
{
    const DoubleCase& c = GetParam();
    char* end = nullptr;
    const double value = CrtStrtod(c.text, &end);
    EXPECT_DOUBLE_EQ(c.value, value) << '"' << c.text << '"';
    // The count runs from the start of the text, leading blanks included: "  -2.5e3xyz" has two
    // blanks and six number characters, which makes 8.
    EXPECT_EQ(c.used, end - c.text) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(c.value, CrtAtof(c.text)) << '"' << c.text << '"';
}

// An exponent is a whole number: "1.5e+2.5" is read as 1.5e+2, which is 150, and stops after 6
// characters at the second point.
INSTANTIATE_TEST_SUITE_P(Texts, CrtStrtodTest, ::testing::Values(
    DoubleCase{ "3.7", 3.7, 3 },
    DoubleCase{ "  -2.5e3xyz", -2500.0, 8 },
    DoubleCase{ "\t\n\v\f\r 7", 7.0, 7 },           // every white space byte
    DoubleCase{ "+.5", 0.5, 3 },
    DoubleCase{ "5.", 5.0, 2 },
    DoubleCase{ "1.5e+2.5", 150.0, 6 },
    DoubleCase{ "12abc", 12.0, 2 },
    DoubleCase{ "1d2", 100.0, 3 },                   // 'd' marks an exponent
    DoubleCase{ "1D-2", 0.01, 4 },
    DoubleCase{ "2e", 2.0, 1 },                      // marker without digits
    DoubleCase{ "2e+", 2.0, 1 },
    DoubleCase{ "2dx", 2.0, 1 },
    DoubleCase{ "1,5", 1.0, 1 },                     // ',' is never a decimal point
    DoubleCase{ "0x1A", 0.0, 1 },                    // no hexadecimal form
    DoubleCase{ "1.#INF", 1.0, 2 },
    DoubleCase{ "inf", 0.0, 0 },                     // no words
    DoubleCase{ "-infinity", 0.0, 0 },
    DoubleCase{ "nan", 0.0, 0 },
    DoubleCase{ ".", 0.0, 0 },
    DoubleCase{ "-", 0.0, 0 },
    DoubleCase{ "+.e1", 0.0, 0 },
    DoubleCase{ "  ", 0.0, 0 },                      // end is the text, not past blanks
    DoubleCase{ "", 0.0, 0 },
    DoubleCase{ "abc", 0.0, 0 },
    DoubleCase{ "- 5", 0.0, 0 }), PrintedName());

TEST(CrtStrtodRangeTest, OverflowGivesInfinityAndErange)
{
    // Underflow counts as out of range too: 1e-400 gives 0.0 and still sets ERANGE.
    struct { const char* text; double value; } cases[] =
    {
        { "1e400", std::numeric_limits<double>::infinity() },
        { "-1d400", -std::numeric_limits<double>::infinity() },
        { "1e-400", 0.0 },
    };
    for (const auto& c : cases)
    {
        // A conversion that succeeds leaves errno alone, so ERANGE left by the case before would
        // make the check below pass without cause.
        errno = 0;
        EXPECT_EQ(c.value, CrtAtof(c.text)) << c.text;
        EXPECT_EQ(ERANGE, errno) << c.text;
    }
}

TEST(CrtStrtodRangeTest, InRangeKeepsErrno)
{
    // Neither 0 nor ERANGE, so the test notices both a conversion that clears errno and one that
    // sets it.
    errno = EINTR;
    EXPECT_DOUBLE_EQ(0.25, CrtAtof("0.25"));
    EXPECT_EQ(EINTR, errno);
}

TEST(CrtStrtodRangeTest, NullTextIsZero)
{
    // A non-null start value, never dereferenced, shows that CrtStrtod really stores null in end.
    char* end = reinterpret_cast<char*>(1);
    EXPECT_EQ(0.0, CrtStrtod(nullptr, &end));
    EXPECT_EQ(nullptr, end);
    EXPECT_EQ(0.0, CrtAtof(nullptr));
    EXPECT_EQ(0, CrtAtoi(nullptr));
}

TEST(CrtStrtodRangeTest, LongMantissaRoundsCorrectly)
{
    // The exponent stands behind 5000 digits. A reader that cut the text at a fixed length would
    // miss "e1" and give 0.333 in place of 3.333.
    const std::string digits = "0." + std::string(5000, '3') + "e1";
    EXPECT_DOUBLE_EQ(10.0 / 3.0, CrtAtof(digits.c_str()));
}

struct IntCase
{
    const char* text;
    std::int32_t value;
};

void PrintTo(const IntCase& c, std::ostream* os)
{
    PrintFields(os, c.text);
}

class CrtAtoiTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(CrtAtoiTest, ReadsDecimalInteger)
{
    const IntCase& c = GetParam();
    EXPECT_EQ(c.value, CrtAtoi(c.text)) << '"' << c.text << '"';
    // CrtAtol has to saturate at 32 bits as well, even where the platform's long has 64.
    EXPECT_EQ(c.value, CrtAtol(c.text)) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, CrtAtoiTest, ::testing::Values(
    IntCase{ "12abc", 12 },
    IntCase{ "3.7", 3 },
    IntCase{ "  -42", -42 },
    IntCase{ "\n\t+7", 7 },
    IntCase{ "007", 7 },
    IntCase{ "0x10", 0 },
    IntCase{ "abc", 0 },
    IntCase{ "", 0 },
    IntCase{ "- 5", 0 },
    IntCase{ "+-5", 0 },
    IntCase{ "1e3", 1 },
    IntCase{ "2147483647", INT32_MAX },
    IntCase{ "-2147483648", INT32_MIN },
    IntCase{ "2147483648", INT32_MAX },                // saturates, never wraps
    IntCase{ "-2147483649", INT32_MIN },
    IntCase{ "4294967296", INT32_MAX },                // would wrap to 0
    IntCase{ "99999999999999999999999", INT32_MAX },
    IntCase{ "-99999999999999999999999", INT32_MIN }), PrintedName());

TEST(CrtAtoiRangeTest, SaturationSetsErange)
{
    errno = 0;
    EXPECT_EQ(INT32_MAX, CrtAtoi("3000000000"));
    EXPECT_EQ(ERANGE, errno);
    // The call above left ERANGE behind; it must be cleared before the in-range call can show that
    // it sets nothing.
    errno = 0;
    EXPECT_EQ(-5, CrtAtoi("-5"));
    EXPECT_EQ(0, errno);
}
}
