// CString's printf forms: C-locale numbers whether the process or only the
// calling thread uses a locale with a comma decimal separator, the thread's
// locale given back afterwards, and formatting that reads its own text.
#include "platform/base/String.h"
#include "platform/base/StringPrinter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <thread>

namespace
{
// The first installed locale whose decimal separator is a comma; empty when
// none is (the setup script generates de_DE.UTF-8).
std::string CommaLocaleName()
{
    // The static's initializer runs the search once, even if several threads call first together;
    // later calls copy the stored name.
    static const std::string s_name = []
    {
        for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                                  "nl_NL.UTF-8", "ru_RU.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8" })
        {
            // Builds a locale object without switching the process or thread to it; a null handle
            // means the name is not installed, so the next one is tried.
            locale_t loc = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
            if (loc == static_cast<locale_t>(0))
                continue;
            // Compared before freelocale, because the text returned by nl_langinfo_l may belong to
            // the locale object.
            const bool comma = std::strcmp(nl_langinfo_l(RADIXCHAR, loc), ",") == 0;
            freelocale(loc);
            if (comma)
                return std::string(name);
        }
        return std::string();
    }();
    return s_name;
}

// A macro rather than a function: GTEST_SKIP returns from the function it is expanded in, which
// must be the test body or SetUp itself.
#define SKIP_WITHOUT_COMMA_LOCALE()                                                              \
    if (CommaLocaleName().empty())                                                               \
        GTEST_SKIP() << "no locale with a comma decimal separator is installed "                 \
                        "(generate one: localedef -i de_DE -f UTF-8 de_DE.UTF-8)"

struct FormatCase
{
    const char* fmt;
    double value;
    const char* expected;
};

// Each format takes exactly one double. 12345.678 is 1.2345678e4, rounded to 1.235e+04; -2.500 has
// six characters, so width 8 puts two spaces before it.
const FormatCase kFormatCases[] = {
    { "%.2f", 3.25, "3.25" },
    { "%f", 1.5, "1.500000" },
    { "%g", 0.5, "0.5" },
    { "%.8g", 1.0 / 3.0, "0.33333333" },
    { "%.3e", 12345.678, "1.235e+04" },
    { "[%8.3f]", -2.5, "[  -2.500]" },
};

// Every case through Format and AppendFormat on the calling thread.
void ExpectCLocaleNumbers()
{
    for (const FormatCase& c : kFormatCases)
    {
        CString s;
        s.Format(c.fmt, c.value);
        EXPECT_EQ(CString(c.expected), s) << c.fmt;

        // The "x=" shows that text already present is kept in front of the formatted number.
        CString appended("x=");
        appended.AppendFormat(c.fmt, c.value);
        EXPECT_EQ(CString("x=") + c.expected, appended) << "AppendFormat " << c.fmt;
    }
}

// The process-wide numeric locale set to the comma locale for one test.
class StringFormatProcessLocaleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_COMMA_LOCALE();
        // A null locale only queries. The name is copied into a std::string because the next
        // setlocale call may overwrite the returned buffer.
        m_previous = std::setlocale(LC_NUMERIC, nullptr);
        ASSERT_NE(nullptr, std::setlocale(LC_NUMERIC, CommaLocaleName().c_str()));
    }
    // GoogleTest runs this after a skipped SetUp too; m_previous is then still empty and there is
    // nothing to put back.
    void TearDown() override
    {
        if (!m_previous.empty())
            std::setlocale(LC_NUMERIC, m_previous.c_str());
    }

private:
    std::string m_previous;
};

TEST_F(StringFormatProcessLocaleTest, NumbersUseAPoint)
{
    // Plain snprintf must print a comma first; otherwise the checks below would pass without
    // testing anything.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ("1,5", probe) << "the comma locale " << CommaLocaleName() << " is not in effect";

    ExpectCLocaleNumbers();

    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ("1,5", probe) << "Format must not change the process locale";
}

TEST_F(StringFormatProcessLocaleTest, OtherThreadsSeeAPointToo)
{
    // A new thread starts with the process-wide locale, so the worker sees the comma locale
    // without calling uselocale.
    std::thread worker(ExpectCLocaleNumbers);
    worker.join();
}

// Only the calling thread switched, with uselocale.
TEST(StringFormatThreadLocale, NumbersUseAPointAndTheThreadLocaleIsGivenBack)
{
    SKIP_WITHOUT_COMMA_LOCALE();
    locale_t comma = newlocale(LC_ALL_MASK, CommaLocaleName().c_str(), static_cast<locale_t>(0));
    ASSERT_NE(static_cast<locale_t>(0), comma);
    const locale_t previous = uselocale(comma);

    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // EXPECT, not ASSERT: an early return would leave the thread in the comma locale and never
    // free it.
    EXPECT_STREQ("1,5", probe) << "the thread's comma locale is not in effect";
    ExpectCLocaleNumbers();
    EXPECT_EQ(comma, uselocale(static_cast<locale_t>(0))) << "the thread's own locale must be put back";

    // The thread must leave the locale before it is freed; freeing one still in use is undefined.
    uselocale(previous);
    freelocale(comma);
}

TEST(StringFormat, WithoutLocaleChangeAndMixedArguments)
{
    ExpectCLocaleNumbers();

    CString s;
    s.Format("%s> %d %u %X %c %%", "CLink::LoadBin", -12, 7u, 0xBEEFu, 'q');
    EXPECT_EQ(CString("CLink::LoadBin> -12 7 BEEF q %"), s);
}

TEST(StringFormat, ArgumentMayBeTheStringItself)
{
    CString s("ab");
    // Both arguments point into the buffer being replaced, so the result has to be complete before
    // the old text goes.
    s.Format("%s-%s", s.GetString(), s.GetString());
    EXPECT_EQ(CString("ab-ab"), s);
    s.AppendFormat("+%s", s.GetString());
    EXPECT_EQ(CString("ab-ab+ab-ab"), s);
}

TEST(StringFormat, LongOutputIsComplete)
{
    const std::string text(1000, 'z');
    CString s;
    s.Format("<%s|%.3f>", text.c_str(), 2.0);
    // The 8 are "<", "|", the five characters of "2.000" and ">".
    EXPECT_EQ(1000 + 8, s.GetLength());
    EXPECT_EQ(CString("|2.000>"), s.Right(7));
}
} // namespace
