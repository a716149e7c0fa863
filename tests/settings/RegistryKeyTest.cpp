// CRegistryKey over a settings store in a temporary file: roots, key paths,
// value encodings and type checks, strings of any length, and a restart.
#include "settings/RegistryKey.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

namespace
{
// GoogleTest builds a new fixture object for each test, so each one gets its own folder, store and
// report count. The tests read the key's data members directly as well as calling its methods.
class CRegistryKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs this writable string. If it
        // fails, the assertion leaves SetUp, the test body is skipped and TearDown still runs,
        // with m_store null and m_folder empty.
        std::string pattern = ::testing::TempDir() + "registry-key-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
        m_folder = pattern;
        m_store = std::make_unique<CSettingsStore>(m_folder + "/settings.ini");
        // The hook captures this, so the store must not outlive the fixture.
        m_store->SetReportHook([this](const std::string&) { ++m_reports; });
    }

    void TearDown() override
    {
        // A report from the store fails the test even when its own expectations held.
        EXPECT_EQ(0, m_reports);
        // The store goes before its folder, so it never outlives the directory holding its file.
        m_store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // A key object already on an existing key.
    std::unique_ptr<CRegistryKey> OpenKey(const char* path = "Software\\Test")
    {
        auto key = std::make_unique<CRegistryKey>(*m_store);
        // The second argument lets the call create the key. EXPECT is used because ASSERT needs a
        // function that returns void.
        EXPECT_TRUE(key->SetKeyPath(path, true, false));
        return key;
    }

    std::string m_folder;
    std::unique_ptr<CSettingsStore> m_store;
    int m_reports = 0;
};

TEST_F(CRegistryKeyTest, StartsOnCurrentUserRoot)
{
    CRegistryKey key(*m_store);
    EXPECT_EQ(HKEY_CURRENT_USER, key.m_root);
    EXPECT_EQ(1, key.m_noFlush);
    EXPECT_EQ(0, key.m_lastError);
    EXPECT_TRUE(key.m_path.IsEmpty());
}

TEST_F(CRegistryKeyTest, OnlyTheFourRootsAreAccepted)
{
    CRegistryKey key(*m_store);
    // In the Windows numbering the four roots are 0x80000000 to 0x80000003, so 0x7FFFFFFF and
    // 0x80000004 test the values just outside both ends.
    for (HKEY bad : { HKEY(0), HKEY(0x7FFFFFFF), HKEY(0x80000004), HKEY_CURRENT_CONFIG, HKEY(0xFFFFFFFF) })
    {
        EXPECT_FALSE(key.SetRootKey(bad)) << std::hex << bad;
        // A refused root leaves the previous one in place.
        EXPECT_EQ(HKEY_CURRENT_USER, key.m_root);
    }
    for (HKEY good : { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS })
    {
        EXPECT_TRUE(key.SetRootKey(good)) << std::hex << good;
        EXPECT_EQ(good, key.m_root);
    }
}

TEST_F(CRegistryKeyTest, EmptyPathAlwaysSucceedsAndClearsThePath)
{
    auto key = OpenKey();
    EXPECT_EQ(CString("Software\\Test"), key->m_path);
    // Creation is off here, yet the empty path succeeds, because it names the root itself.
    EXPECT_TRUE(key->SetKeyPath("", false, true));
    EXPECT_TRUE(key->m_path.IsEmpty());
    // A null path is taken like an empty one.
    EXPECT_TRUE(key->SetKeyPath(nullptr, false, false));
    // The root itself then holds the values.
    EXPECT_TRUE(key->WriteBool("At Root", 5));
    EXPECT_EQ(5, key->ReadDword("At Root", 0));
}

TEST_F(CRegistryKeyTest, KeysMustExistAndOnlySetKeyPathWithCreateMakesThem)
{
    CRegistryKey key(*m_store);
    ASSERT_TRUE(key.SetKeyPath("Software\\Existing", true, false));
    EXPECT_FALSE(key.SetKeyPath("Software\\Missing", false, true));
    EXPECT_EQ(CRegistryKey::errorFileNotFound, key.m_lastError);
    EXPECT_EQ(CString("Software\\Existing"), key.m_path);     // unchanged on failure

    // Key paths match without regard to case, and a successful call replaces the error left by the
    // failed one.
    EXPECT_TRUE(key.SetKeyPath("software\\EXISTING", false, false));
    EXPECT_EQ(CRegistryKey::errorSuccess, key.m_lastError);

    // Writes through a path whose key went away fail and make nothing.
    CRegistryKey other(*m_store);
    ASSERT_TRUE(other.SetKeyPath("Software\\Gone", true, false));
    // The key is deleted through the store, so the key object still carries the path and each
    // later call has to notice that its target is gone.
    ASSERT_TRUE(m_store->DeleteKey("HKEY_CURRENT_USER", "Software\\Gone"));
    EXPECT_FALSE(other.WriteString("a", "b"));
    EXPECT_FALSE(other.WriteBool("a", 1));
    EXPECT_FALSE(other.WriteDouble("a", 1.0));
    EXPECT_FALSE(m_store->KeyExists("HKEY_CURRENT_USER", "Software\\Gone"));
    EXPECT_EQ(CString("dflt"), other.ReadString("a", "dflt"));

    // The literal holds two backslashes in a row, an empty path component, which is refused even
    // with creation on.
    EXPECT_FALSE(key.SetKeyPath("Bad\\\\Path", true, false));
}

TEST_F(CRegistryKeyTest, RootsAreSeparate)
{
    CRegistryKey user(*m_store);
    ASSERT_TRUE(user.SetKeyPath("Software\\Same", true, false));
    ASSERT_TRUE(user.WriteBool("v", 1));
    CRegistryKey machine(*m_store);
    ASSERT_TRUE(machine.SetRootKey(HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(machine.SetKeyPath("Software\\Same", false, true));
    ASSERT_TRUE(machine.SetKeyPath("Software\\Same", true, false));
    // The default comes back, so the 1 written under the user root doesn't show through the
    // identical path here.
    EXPECT_EQ(-7, machine.ReadDword("v", -7));
}

TEST_F(CRegistryKeyTest, ThirtyTwoBitValuesReadBackUnchanged)
{
    auto key = OpenKey();
    for (std::int32_t v : { 0, 1, -1, 42, INT32_MIN, INT32_MAX, 0x12345678 })
    {
        ASSERT_TRUE(key->WriteBool("v", v));
        // The default 99 is not among the written values, so a read that fell back to it would
        // fail.
        EXPECT_EQ(v, key->ReadDword("v", 99)) << v;
        EXPECT_EQ(v, key->ReadBool("v", 99)) << v;
        // WriteBool stores all 32 bits as binary data, not as REG_DWORD.
        EXPECT_EQ(REG_BINARY, key->GetValueType("v"));
    }
}

TEST_F(CRegistryKeyTest, DoublesReadBackUnchanged)
{
    auto key = OpenKey();
    for (double v : { 0.0, -0.0, 0.1, -1e300, std::numeric_limits<double>::denorm_min(),
                      std::numeric_limits<double>::infinity() })
    {
        ASSERT_TRUE(key->WriteDouble("d", v));
        const double read = key->ReadDouble("d", 99.0);
        // Bytes are compared because == treats -0.0 and 0.0 as equal and would miss a lost sign.
        EXPECT_EQ(0, std::memcmp(&v, &read, sizeof v)) << v;
    }
}

// What each read makes of a value of some type and size.
struct ReadCase
{
    const char* what;
    CSettingsValue stored;
    std::int32_t dword;     // ReadDword with default -5
    const char* text;       // ReadString with default "dflt"
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    PrintFields(os, c.what);
}

// Only WithParamInterface is added, since the fixture already derives from Test and TestWithParam
// would bring in a second Test base.
class CRegistryKeyReadTest : public CRegistryKeyTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(CRegistryKeyReadTest, ReadsByTypeAndSize)
{
    const ReadCase& c = GetParam();
    auto key = OpenKey();
    // The value goes straight into the store, which allows types and sizes that the key's own
    // write methods don't produce. The path must match OpenKey's default.
    ASSERT_TRUE(m_store->SetValue("HKEY_CURRENT_USER", "Software\\Test", "v", c.stored));
    EXPECT_EQ(c.stored.type, key->GetValueType("v")) << c.what;
    EXPECT_EQ(CRegistryKey::errorSuccess, key->m_lastError);
    // ReadDword goes by size, not type: up to four bytes are taken low byte first and padded with
    // zeros. The text "ab" with its zero is 61 62 00, giving 0x6261; no bytes give 0, while five
    // or more give the default.
    EXPECT_EQ(c.dword, key->ReadDword("v", -5)) << c.what;
    // ReadString goes by type and stops at the first zero or at the end of the data, so 'a', 0,
    // 'b', 0 reads as "a".
    EXPECT_EQ(CString(c.text), key->ReadString("v", "dflt")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Values, CRegistryKeyReadTest, ::testing::Values(
    ReadCase{ "dword", { REG_DWORD, { 7, 0, 0, 0 } }, 7, "dflt" },             // not a string type
    ReadCase{ "binary of 4", { REG_BINARY, { 0xFF, 0xFF, 0xFF, 0xFF } }, -1, "dflt" },
    ReadCase{ "binary of 2", { REG_BINARY, { 0x34, 0x12 } }, 0x1234, "dflt" },  // zero-extended
    ReadCase{ "binary of 0", { REG_BINARY, {} }, 0, "dflt" },
    ReadCase{ "binary of 8", { REG_BINARY, { 1, 2, 3, 4, 5, 6, 7, 8 } }, -5, "dflt" },  // too big
    ReadCase{ "short string", { REG_SZ, { 'a', 'b', 0 } }, 0x6261, "ab" },      // any type fits 4 bytes
    ReadCase{ "string", { REG_SZ, { 'h', 'e', 'l', 'l', 'o', 0 } }, -5, "hello" },
    ReadCase{ "expand string", { REG_EXPAND_SZ, { '%', 'X', '%', 0 } }, 0x00255825, "%X%" },
    ReadCase{ "string without zero", { REG_SZ, { 'a', 'b', 'c', 'd', 'e' } }, -5, "abcde" },
    ReadCase{ "string with inner zero", { REG_SZ, { 'a', 0, 'b', 0 } }, 0x00620061, "a" }),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return TestNameOf(info.param.what); });

TEST_F(CRegistryKeyTest, MissingValuesGiveDefaults)
{
    auto key = OpenKey();
    EXPECT_EQ(REG_NONE, key->GetValueType("none"));
    // This follows GetValueType directly, before the reads below can set the error again.
    EXPECT_EQ(CRegistryKey::errorFileNotFound, key->m_lastError);
    EXPECT_EQ(CString("dflt"), key->ReadString("none", "dflt"));
    EXPECT_EQ(-3, key->ReadDword("none", -3));
    // ReadBool hands back the default as it is, without reducing it to 0 or 1.
    EXPECT_EQ(-3, key->ReadBool("none", -3));
    EXPECT_EQ(2.5, key->ReadDouble("none", 2.5));
}

// Strings were once refused from 255 characters on, losing the setting;
// every length is written and read whole.
TEST_F(CRegistryKeyTest, StringsOfAnyLengthAreKept)
{
    auto key = OpenKey();
    // Length 0 checks that a stored empty string reads back empty and not as "dflt".
    for (int length : { 0, 254, 255, 256, 100000 })
    {
        std::string text;
        // Every tenth character is a line break, so longer strings also show that line breaks
        // inside a value survive.
        for (int i = 0; i < length; ++i)
            text += static_cast<char>(i % 10 == 9 ? '\n' : 'a' + i % 26);
        ASSERT_TRUE(key->WriteString("s", text.c_str())) << length;
        EXPECT_EQ(REG_SZ, key->GetValueType("s"));
        EXPECT_EQ(CString(text), key->ReadString("s", "dflt")) << length;
    }
}

TEST_F(CRegistryKeyTest, ValuesSurviveARestart)
{
    {
        // The inner block ends the key's life before the store it was built on is replaced.
        auto key = OpenKey("Software\\Persist");
        // The text holds backslashes and an equals sign, which a settings file could mistake for
        // its own syntax.
        ASSERT_TRUE(key->WriteString("Name", "C:\\Songs\\Demo = 1"));
        ASSERT_TRUE(key->WriteBool("Display exact floats", 1));
        ASSERT_TRUE(key->WriteDouble("Zoom", 1.25));
    }
    // The new store is built before the assignment destroys the old one, so its constructor runs
    // while the old store still exists. It has no report hook, so m_reports no longer counts.
    m_store = std::make_unique<CSettingsStore>(m_folder + "/settings.ini");
    CRegistryKey key(*m_store);
    // Creation is off, so the key must come from the file. The changed case here and in "name"
    // below shows that lookups still ignore case after a restart.
    ASSERT_TRUE(key.SetKeyPath("SOFTWARE\\persist", false, true));
    EXPECT_EQ(CString("C:\\Songs\\Demo = 1"), key.ReadString("name", ""));
    EXPECT_EQ(1, key.ReadBool("Display exact floats", 0));
    EXPECT_EQ(1.25, key.ReadDouble("Zoom", 0.0));
}
}
