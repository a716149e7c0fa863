// MapToPosixPath: drive letters, separators and text encoding on paths that
// do not exist, then the case-insensitive lookup on a temporary tree.
#include "platform/file/PosixPath.h"
#include "FileTestSupport.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace
{
struct MapCase
{
    const char* input;
    const char* posix;
};

void PrintTo(const MapCase& c, std::ostream* os)
{
    PrintFields(os, c.input);
}

class PosixPathMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(PosixPathMapTest, MapsWithoutLookup)
{
    const MapCase& c = GetParam();
    EXPECT_EQ(c.posix, MapToPosixPath(c.input)) << '"' << c.input << '"';
}

// The names end in "_q7zx" so that no lookup can find them on the machine.
INSTANTIATE_TEST_SUITE_P(Paths, PosixPathMapTest, ::testing::Values(
    MapCase{ "C:\\Data_q7zx\\a.wav", "/Data_q7zx/a.wav" },
    MapCase{ "d:/Data_q7zx/a.wav", "/Data_q7zx/a.wav" },
    MapCase{ "C:\\", "/" },
    MapCase{ "C:", "." },
    MapCase{ "C:Data_q7zx\\a.wav", "Data_q7zx/a.wav" },            // drive-relative: relative
    MapCase{ "Data_q7zx\\Sub\\", "Data_q7zx/Sub/" },
    MapCase{ "\\Data_q7zx\\a.wav", "/Data_q7zx/a.wav" },
    MapCase{ "/Data_q7zx/a.wav", "/Data_q7zx/a.wav" },             // POSIX form unchanged
    MapCase{ "Data_q7zx/../b", "Data_q7zx/../b" },
    MapCase{ "1:\\Data_q7zx", "1:/Data_q7zx" },                     // no drive letter
    MapCase{ "caf\xE9_q7zx\\\x80", "caf\xC3\xA9_q7zx/\xE2\x82\xAC" }, // Windows-1252 to UTF-8
    MapCase{ "caf\xC3\xA9_q7zx", "caf\xC3\xA9_q7zx" },               // UTF-8 stays
    MapCase{ "", "" }), PrintedName());

TEST(PosixPathMapNullTest, NullIsEmpty)
{
    EXPECT_EQ("", MapToPosixPath(nullptr));
    EXPECT_EQ("", PathForDisplay(nullptr));
}

// What a person reads: the same spelling of separators and drive, but the
// text as it came (a message is Windows-1252 text too) and the case as
// written, even where a folder on disk differs in case.
TEST(PosixPathDisplayTest, SpellsThePosixPathAndKeepsTheText)
{
    const struct { const char* input; const char* shown; } cases[] = {
        { "C:\\Data_q7zx\\a.wav", "/Data_q7zx/a.wav" },
        { "\\TMP\\Out", "/TMP/Out" },
        { "/home/u/Out", "/home/u/Out" },
        { "Sub\\caf\xE9", "Sub/caf\xE9" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, PathForDisplay(c.input)) << c.input;
}

// ---- case-insensitive lookup ----

class PosixPathLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string& root = m_folder.Path();
        ASSERT_FALSE(root.empty());
        std::filesystem::create_directories(root + "/Alpha/Beta");
        std::filesystem::create_directories(root + "/dup");
        std::filesystem::create_directories(root + "/DUP");
        std::filesystem::create_directories(root + "/Caf\xC3\xA9");
        std::ofstream(root + "/Alpha/Beta/File.TXT") << "x";
    }

    // The temporary root in Windows form, then the rest as given.
    std::string Windows(const std::string& rest) const
    {
        std::string path = "C:" + m_folder.Path() + rest;
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

    CTempFolder m_folder;
};

TEST_F(PosixPathLookupTest, ResolvesCaseOfExistingEntries)
{
    const struct
    {
        const char* rest;       // below the temporary root
        const char* resolved;
    } cases[] =
    {
        { "/ALPHA/beta/file.txt", "/Alpha/Beta/File.TXT" },
        { "/Alpha/Beta/File.TXT", "/Alpha/Beta/File.TXT" },     // exact
        { "/alpha/BETA/", "/Alpha/Beta/" },
        { "/alpha/New File.txt", "/Alpha/New File.txt" },      // missing leaf: folders still resolved
        { "/alpha/NoDir/beta", "/Alpha/NoDir/beta" },          // the rest after a miss stays
        { "/Dup/x", "/Dup/x" },                                // two matches: ambiguous, as written
        { "/dup/x", "/dup/x" },
        { "/alpha/../ALPHA/beta", "/Alpha/../Alpha/Beta" },
        { "/CAF\xC9", "/Caf\xC3\xA9" },                          // Windows-1252 capital E acute
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(m_folder.Path() + c.resolved, MapToPosixPath(Windows(c.rest).c_str())) << c.rest;
        EXPECT_EQ(m_folder.Path() + c.resolved, MapToPosixPath((m_folder.Path() + c.rest).c_str())) << c.rest;
    }
}

TEST_F(PosixPathLookupTest, RelativePathsStayRelative)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.Path());
    const std::string mapped = MapToPosixPath("alpha\\BETA\\file.txt");
    std::filesystem::current_path(before);
    EXPECT_EQ("Alpha/Beta/File.TXT", mapped);
}
}
