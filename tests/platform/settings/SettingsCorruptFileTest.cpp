// A settings file that cannot be parsed: reported once, kept aside under a
// free ".corrupt" name with its bytes intact, and replaced by defaults.
#include "platform/settings/SettingsStore.h"

#include "SettingsTestFolder.h"
#include "support/CaseNames.h"

namespace
{
const char* const HKCU = "HKEY_CURRENT_USER";

// One damaged line and a short description of it, from which the test's name is made.
struct CorruptCase
{
    const char* what;
    const char* text;
};

// GoogleTest finds this by argument type when it prints a parameter, so it must stay in the same
// namespace as CorruptCase.
void PrintTo(const CorruptCase& c, std::ostream* os)
{
    PrintFields(os, c.what);
}

class CSettingsCorruptFileTest : public CSettingsTestFolder,
                                 public ::testing::WithParamInterface<CorruptCase>
{
protected:
    // Counts reports and keeps the last.
    void Watch(CSettingsStore& store)
    {
        store.SetReportHook([this](const std::string& m)
        {
            ++m_reports;
            m_lastReport = m;
        });
    }

    int m_reports = 0;
    std::string m_lastReport;
};

TEST_P(CSettingsCorruptFileTest, ReportedOnceKeptAsideAndReplaced)
{
    const std::string text = std::string("; settings\n[HKEY_CURRENT_USER\\Old]\n\"kept\" = sz:\"1\"\n") + GetParam().text + "\n";
    WriteFile(m_file, text);
    {
        CSettingsStore store(m_file);
        Watch(store);
        CSettingsValue v;
        EXPECT_FALSE(store.GetValue(HKCU, "Old", "kept", &v));     // defaults: nothing
        EXPECT_FALSE(store.KeyExists(HKCU, "Old"));
        EXPECT_TRUE(store.CreateKey(HKCU, "New"));
        EXPECT_TRUE(store.SetValue(HKCU, "New", "v", CSettingsValue{ REG_BINARY, { 1 } }));
        // Still one after two reads and two writes, so the damage is not reported again with each
        // access.
        EXPECT_EQ(1, m_reports);
        EXPECT_NE(std::string::npos, m_lastReport.find("line 4")) << m_lastReport;
        EXPECT_NE(std::string::npos, m_lastReport.find(m_file + ".corrupt")) << m_lastReport;
    }
    // The copy must match byte for byte, including the sound lines, so that a user can recover
    // settings by hand. It is read after the first store has been destroyed.
    EXPECT_EQ(text, ReadFile(m_file + ".corrupt"));

    // The replacement is sound: a restart reads it without a report.
    m_reports = 0;
    CSettingsStore restarted(m_file);
    Watch(restarted);
    EXPECT_TRUE(restarted.KeyExists(HKCU, "New"));
    EXPECT_EQ(0, m_reports);
}

// Each text breaks one rule of the file format. For example, binary:012 has three hex digits where
// bytes need pairs, and dword:0x123456789 has nine where 32 bits hold eight. The descriptions
// become test names, so they must stay distinct.
INSTANTIATE_TEST_SUITE_P(Damage, CSettingsCorruptFileTest, ::testing::Values(
    CorruptCase{ "no structure", "garbage line" },
    CorruptCase{ "unknown escape", "\"a\" = sz:\"\\q\"" },
    CorruptCase{ "short hex escape", "\"a\" = sz:\"\\x4\"" },
    CorruptCase{ "unclosed quote", "\"a\" = sz:\"abc" },
    CorruptCase{ "unclosed name", "\"a = sz:\"abc\"" },
    CorruptCase{ "missing equals", "\"a\" sz:\"abc\"" },
    CorruptCase{ "unknown type", "\"a\" = text:\"abc\"" },
    CorruptCase{ "type code too large", "\"a\" = type99999999999:hex:00" },
    CorruptCase{ "odd hex", "\"a\" = binary:012" },
    CorruptCase{ "bad hex", "\"a\" = binary:0g" },
    CorruptCase{ "dword without 0x", "\"a\" = dword:42" },
    CorruptCase{ "dword too long", "\"a\" = dword:0x123456789" },
    CorruptCase{ "text after value", "\"a\" = sz:\"x\" y" },
    CorruptCase{ "unquoted binary for text", "\"a\" = sz:00" },
    CorruptCase{ "empty key line", "[]" },
    CorruptCase{ "empty path part", "[HKEY_CURRENT_USER\\\\A]" },
    CorruptCase{ "unclosed key line", "[HKEY_CURRENT_USER\\A" },
    CorruptCase{ "bad percent escape", "[HKEY_CURRENT_USER\\%4]" },
    CorruptCase{ "escaped separator", "[HKEY_CURRENT_USER\\a%5Cb]" }),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return TestNameOf(info.param.what); });

class CSettingsCorruptAsideTest : public CSettingsTestFolder {};

TEST_F(CSettingsCorruptAsideTest, EarlierCorruptCopyIsNotOverwritten)
{
    // Takes the first name for the copy, so the store has to go on to the next free one,
    // ".corrupt.1".
    WriteFile(m_file + ".corrupt", "first damaged file");
    WriteFile(m_file, "second damaged file");
    int reports = 0;
    CSettingsStore store(m_file);
    store.SetReportHook([&reports](const std::string&) { ++reports; });
    EXPECT_FALSE(store.KeyExists(HKCU, "A"));
    EXPECT_EQ(1, reports);
    EXPECT_EQ("first damaged file", ReadFile(m_file + ".corrupt"));
    EXPECT_EQ("second damaged file", ReadFile(m_file + ".corrupt.1"));
    // The damaged file was moved away, and a lookup alone writes no replacement; the file comes
    // back only when something is stored.
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

TEST_F(CSettingsCorruptAsideTest, DeepKeyLineIsRefusedNotRecursed)
{
    std::string line = "[HKEY_CURRENT_USER";
    // Counting from 0 up to and including the limit gives one part too many: with a limit of 3 the
    // line would hold four times "\k". The line is well formed otherwise, so its depth alone makes
    // it count as damage.
    for (int i = 0; i <= MAX_SETTINGS_KEY_DEPTH; ++i)
        line += "\\k";
    WriteFile(m_file, line + "]\n");
    int reports = 0;
    CSettingsStore store(m_file);
    store.SetReportHook([&reports](const std::string&) { ++reports; });
    EXPECT_FALSE(store.KeyExists(HKCU, "k"));
    EXPECT_EQ(1, reports);
}
}
