// The toolbox's recently used entries and recent.dat: the list's order and
// length, the file's bytes, a failed save that keeps the old file, and a
// damaged file set aside on reading.
#include "app/ToolboxHost.h"

#include "catalogue/Symbol.h"
#include "settings/AppSettings.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class CNamedModule : public CStoredModule
{
public:
    explicit CNamedModule(const char* name) : m_name(name) {}
    CInstCustom* CreateInstance(CInstCustom*, int, int, float) override { return nullptr; }
    CString GetName() const override { return m_name; }

private:
    CString m_name;
};

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Version 131, then per entry index, kind 0 and the name; the end mark.
std::string Expected(const std::vector<std::pair<int, std::string>>& entries)
{
    std::string out("\x83\x00", 2);
    for (const auto& [index, name] : entries)
    {
        out += std::string(1, static_cast<char>(index)) + std::string(3, '\0');
        out += std::string(4, '\0');
        out += std::string(1, static_cast<char>(name.size())) + name;
    }
    return out + std::string(4, '\xFF');
}

class ToolboxHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedLength = CAppSettings::Instance().m_recentToolboxItemsSize;
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        std::vector<ToolboxItem> entries;
        for (int i = 0; i < 120; i++)
        {
            m_modules.push_back(std::make_unique<CNamedModule>(("M" + std::to_string(i)).c_str()));
            ToolboxItem item;
            item.pModule = m_modules.back().get();
            entries.push_back(item);
        }
        m_host.SetEntries(entries);
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_recentToolboxItemsSize = m_savedLength;
        std::filesystem::remove_all(m_folder);
    }
    ToolboxItem Entry(int i) const { return m_host.GetEntries()[static_cast<size_t>(i)]; }
    std::string FileBytes() const { return ReadBytes(m_folder / "recent.dat"); }

    // One folder a process: the suite's shards run side by side.
    std::filesystem::path m_folder = BuildFolderFile("toolbox-host-test-" + std::to_string(getpid()));
    std::vector<std::unique_ptr<CNamedModule>> m_modules;
    CToolboxHost m_host { CString(m_folder.string().c_str()) };
    int32_t m_savedLength = 0;
};

TEST_F(ToolboxHostTest, LengthZeroKeepsNothingAndWritesOnlyVersionAndEndMark)
{
    CAppSettings::Instance().m_recentToolboxItemsSize = 0;
    m_host.UseItems({ Entry(3) });
    EXPECT_TRUE(m_host.GetRecentItems().empty());
    EXPECT_EQ(Expected({}), FileBytes());
}

TEST_F(ToolboxHostTest, ThreeEntriesUsedTogetherGoFirstInTheirOrder)
{
    CAppSettings::Instance().m_recentToolboxItemsSize = 20;
    m_host.UseItems({ Entry(7) });
    m_host.UseItems({ Entry(1) });
    m_host.UseItems({ Entry(2), Entry(7), Entry(5) });
    EXPECT_EQ(Expected({ { 2, "M2" }, { 7, "M7" }, { 5, "M5" }, { 1, "M1" } }), FileBytes());
    // The first one used again: same order, file written again.
    std::filesystem::remove(m_folder / "recent.dat");
    m_host.UseItems({ Entry(2) });
    EXPECT_EQ(Expected({ { 2, "M2" }, { 7, "M7" }, { 5, "M5" }, { 1, "M1" } }), FileBytes());
}

TEST_F(ToolboxHostTest, LengthAbove100KeepsAHundred)
{
    CAppSettings::Instance().m_recentToolboxItemsSize = 250;
    for (int i = 0; i < 120; i++)
        m_host.UseItems({ Entry(i) });
    ASSERT_EQ(100u, m_host.GetRecentItems().size());
    EXPECT_TRUE(m_host.GetRecentItems().front() == Entry(119));
    EXPECT_TRUE(m_host.GetRecentItems().back() == Entry(20));
}

TEST_F(ToolboxHostTest, FailedSaveKeepsTheOldFile)
{
    CAppSettings::Instance().m_recentToolboxItemsSize = 100;
    m_host.UseItems({ Entry(1) });
    const std::string old = FileBytes();
    {
        // The disk fills before the longer list is written.
        CFileSizeLimit limit(old.size());
        for (int i = 2; i < 12; i++)
            m_host.UseItems({ Entry(i) });
        EXPECT_FALSE(m_host.SaveRecentItems());
    }
    EXPECT_EQ(old, FileBytes());
    EXPECT_EQ(11u, m_host.GetRecentItems().size());
}

// Plain kinds (the toolbox's usual entries) are written as kind 1 with their
// type id and found again by it when the list has changed.
TEST_F(ToolboxHostTest, PlainKindsAreWrittenByTypeIdAndFoundAgainInAChangedList)
{
    CAppSettings::Instance().m_recentToolboxItemsSize = 20;
    CSymbol add, scope, gone;
    add.m_kindId = 37;
    scope.m_kindId = 402;
    gone.m_kindId = 0x7FFF;
    const auto kindEntry = [](CSymbol& kind) {
        ToolboxItem item;
        item.pSymbol = &kind;
        return item;
    };
    std::vector<ToolboxItem> entries = m_host.GetEntries();
    entries.resize(3);
    entries.push_back(kindEntry(add));      // 3
    entries.push_back(kindEntry(scope));    // 4
    entries.push_back(kindEntry(gone));     // 5
    m_host.SetEntries(entries);
    m_host.UseItems({ Entry(5), Entry(1), Entry(4), Entry(3) });

    const std::string kindBytes[] = {
        std::string("\x05\0\0\0" "\x01\0\0\0" "\xFF\x7F\0\0", 12),
        std::string("\x01\0\0\0" "\0\0\0\0" "\x02M1", 11),
        std::string("\x04\0\0\0" "\x01\0\0\0" "\x92\x01\0\0", 12),
        std::string("\x03\0\0\0" "\x01\0\0\0" "\x25\0\0\0", 12),
    };
    std::string expected("\x83\x00", 2);
    for (const std::string& entry : kindBytes)
        expected += entry;
    expected += std::string(4, '\xFF');
    EXPECT_EQ(expected, FileBytes());

    // The list changed: the kinds moved, one is gone, a module is in front.
    std::vector<ToolboxItem> changed { Entry(2), kindEntry(scope), Entry(1), kindEntry(add) };
    CToolboxHost reopened { CString(m_folder.string().c_str()) };
    reopened.SetEntries(changed);
    CString message;
    ASSERT_TRUE(reopened.LoadRecentItems(&message)) << message.GetString();
    const std::vector<ToolboxItem>& recent = reopened.GetRecentItems();
    ASSERT_EQ(3u, recent.size()) << "the kind no longer listed is left out";
    EXPECT_TRUE(recent[0] == changed[2]);
    EXPECT_TRUE(recent[1] == changed[1]);
    EXPECT_TRUE(recent[2] == changed[3]);
    // Saved again, the indexes are those of the new list.
    reopened.UseItems({ changed[1] });
    std::string again("\x83\x00", 2);
    again += std::string("\x01\0\0\0" "\x01\0\0\0" "\x92\x01\0\0", 12);
    again += std::string("\x02\0\0\0" "\0\0\0\0" "\x02M1", 11);
    again += std::string("\x03\0\0\0" "\x01\0\0\0" "\x25\0\0\0", 12);
    again += std::string(4, '\xFF');
    EXPECT_EQ(again, FileBytes());
}

// A quick insert names a kind by its type id: a plain kind of the toolbox
// takes the front of the recent list.
TEST_F(ToolboxHostTest, UsingATypeIdFindsAPlainKind)
{
    CAppSettings::Instance().m_recentToolboxItemsSize = 20;
    CSymbol kind;
    kind.m_kindId = 138;
    std::vector<ToolboxItem> entries = m_host.GetEntries();
    ToolboxItem item;
    item.pSymbol = &kind;
    entries.push_back(item);
    m_host.SetEntries(entries);
    m_host.UseItemOfType(138);
    ASSERT_EQ(1u, m_host.GetRecentItems().size());
    EXPECT_TRUE(m_host.GetRecentItems().front() == item);
    m_host.UseItemOfType(139);
    EXPECT_EQ(1u, m_host.GetRecentItems().size()) << "no entry of that kind: nothing used";
}

TEST_F(ToolboxHostTest, SavedListComesBackAndADamagedFileIsSetAside)
{
    CAppSettings::Instance().m_recentToolboxItemsSize = 20;
    m_host.UseItems({ Entry(4), Entry(9) });
    CToolboxHost reopened { CString(m_folder.string().c_str()) };
    reopened.SetEntries(m_host.GetEntries());
    CString message;
    ASSERT_TRUE(reopened.LoadRecentItems(&message));
    ASSERT_EQ(2u, reopened.GetRecentItems().size());
    EXPECT_TRUE(reopened.GetRecentItems()[1] == Entry(9));
    // Cut inside the second name.
    const std::string whole = FileBytes();
    std::ofstream(m_folder / "recent.dat", std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - 6);
    EXPECT_FALSE(reopened.LoadRecentItems(&message));
    EXPECT_TRUE(reopened.GetRecentItems().empty());
    EXPECT_FALSE(message.IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "recent.dat"));
    EXPECT_EQ(whole.substr(0, whole.size() - 6), ReadBytes(m_folder / "recent.dat.damaged"));
}

struct UnreadableRecentCase
{
    const char* name;
    // Puts something that is no list file at the path.
    void (*make)(const std::filesystem::path& path);
    const char* why;
};
void PrintTo(const UnreadableRecentCase& c, std::ostream* os) { *os << c.name; }

class ToolboxHostUnreadableTest : public ToolboxHostTest, public ::testing::WithParamInterface<UnreadableRecentCase>
{
};

// Neither a FIFO (which held the start for ever) nor a link to an endless
// device (read without end) nor a huge file is read: the list starts empty,
// the message says why, and the next save writes a proper file.
TEST_P(ToolboxHostUnreadableTest, StartsEmptySaysWhyAndTheNextSaveWritesTheFile)
{
    const UnreadableRecentCase& c = GetParam();
    CAppSettings::Instance().m_recentToolboxItemsSize = 20;
    const std::filesystem::path path = m_folder / "recent.dat";
    c.make(path);
    CString message;
    EXPECT_FALSE(m_host.LoadRecentItems(&message));
    EXPECT_TRUE(m_host.GetRecentItems().empty());
    EXPECT_NE(std::string::npos, message.Std().find(c.why)) << message.Std();
    // The save replaces what stands there.
    m_host.UseItems({ Entry(3) });
    EXPECT_EQ(Expected({ { 3, "M3" } }), FileBytes());
}

INSTANTIATE_TEST_SUITE_P(
    Files, ToolboxHostUnreadableTest,
    ::testing::Values(
        UnreadableRecentCase { "Fifo", [](const std::filesystem::path& path) { ::mkfifo(path.c_str(), 0600); },
                               "not a regular file" },
        UnreadableRecentCase { "LinkToDevZero",
                               [](const std::filesystem::path& path) { std::filesystem::create_symlink("/dev/zero", path); },
                               "not a regular file" },
        UnreadableRecentCase { "HugeFile",
                               [](const std::filesystem::path& path) {
                                   std::ofstream(path, std::ios::binary) << "\x83";
                                   std::filesystem::resize_file(path, uint64_t(2) << 20);
                               },
                               "too large" }),
    [](const ::testing::TestParamInfo<UnreadableRecentCase>& info) { return std::string(info.param.name); });
}
