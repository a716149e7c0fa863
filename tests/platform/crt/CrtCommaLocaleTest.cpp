// Formatting and parsing under a comma-decimal locale must give the same
// text and values as under "C". Needs a comma locale installed (de_DE.UTF-8
// from the "locales" package); the test is skipped, saying so, without one.
#include "platform/crt/CrtFormat.h"
#include "platform/crt/CrtNumber.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <string>

namespace
{
const char* const s_commaLocales[] = { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8" };

// Switches the whole process, and this thread explicitly, to the first comma
// locale found, and restores both afterwards.
class CrtCommaLocaleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedProcess = std::setlocale(LC_ALL, nullptr);
        for (const char* name : s_commaLocales)
        {
            if (std::setlocale(LC_ALL, name) == nullptr)
                continue;
            m_thread = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
            if (m_thread == static_cast<locale_t>(0))
                continue;
            m_savedThread = uselocale(m_thread);
            m_name = name;
            return;
        }
        std::setlocale(LC_ALL, m_savedProcess.c_str());
        GTEST_SKIP() << "no comma-decimal locale installed; generate de_DE.UTF-8 "
                        "(package \"locales\") to run this test";
    }

    void TearDown() override
    {
        if (m_thread != static_cast<locale_t>(0))
        {
            uselocale(m_savedThread);
            freelocale(m_thread);
        }
        std::setlocale(LC_ALL, m_savedProcess.c_str());
    }

    std::string m_name;

private:
    std::string m_savedProcess;
    locale_t m_thread = static_cast<locale_t>(0);
    locale_t m_savedThread = static_cast<locale_t>(0);
};

TEST_F(CrtCommaLocaleTest, FormattingIgnoresLocale)
{
    // The plain C library does follow the locale here, or the test proves nothing.
    char plain[32];
    std::snprintf(plain, sizeof plain, "%g", 0.5);
    ASSERT_STREQ("0,5", plain) << m_name;

    EXPECT_EQ("0.5", CrtFormatG(0.5));
    EXPECT_EQ("0.33333334", CrtFormatG8(1.0f / 3.0f));
    EXPECT_EQ("1234567.500000", CrtFormatF(1234567.5));
    EXPECT_EQ("1.5e+07", CrtFormat("%g", 1.5e7));
    EXPECT_EQ("1234567", CrtFormat("%d", 1234567));
}

TEST_F(CrtCommaLocaleTest, ParsingIgnoresLocale)
{
    char* end = nullptr;
    const char text[] = "2.75,5";
    EXPECT_DOUBLE_EQ(2.75, CrtStrtod(text, &end));
    EXPECT_EQ(text + 4, end);
    EXPECT_DOUBLE_EQ(1.0, CrtAtof("1,5"));
    EXPECT_DOUBLE_EQ(-1500.0, CrtAtof("-1.5d3"));
    EXPECT_EQ(1234, CrtAtoi("1234.5"));
}

TEST_F(CrtCommaLocaleTest, FormattedTextReadsBack)
{
    const double values[] = { 0.1, -2.5, 1e-7, 123456.789, 3.0e38 };
    for (double v : values)
    {
        const std::string text = CrtFormat("%.17g", v);
        EXPECT_EQ(v, CrtAtof(text.c_str())) << text;
    }
}
}
