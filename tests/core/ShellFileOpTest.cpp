// The exporter's file copy: the name lists, two files copied into a folder
// and pairwise, and the answers for a missing source and unpaired targets.
#include "core/ShellFileOp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// gtest builds a new fixture for each test and calls SetUp before it and TearDown after it, so a
// test starts with "first" in a.dll, "second" in b.dll and an empty folder out, whatever another
// test copied.
class ShellFileOpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps two test processes that run at the same time out of each other's
        // folder.
        m_root = fs::temp_directory_path() / ("shellfileop-" + std::to_string(getpid()));
        // Clears what an aborted run with the same process id may have left; a path that does not
        // exist is no error here.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "out");
        Write("a.dll", "first");
        Write("b.dll", "second");
    }
    void TearDown() override { fs::remove_all(m_root); }

    void Write(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the text can be read back at
        // once. An existing file is truncated, but a folder in the name must already exist.
        std::ofstream(m_root / name, std::ios::binary) << text;
    }
    std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as an empty string, so a copy that was not made fails
        // the comparison instead of throwing.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    CString Path(const std::string& name) { return CString((m_root / name).string().c_str()); }

    fs::path m_root;
};
}

TEST(ShellFileOpLists, NamesAreZeroTerminatedWithOneMoreZeroAtTheEnd)
{
    CShellFileOp op;
    EXPECT_TRUE(op.GetSourceList().empty());
    op.AddFile(false, "a");
    op.AddFile(false, "b");
    // Two one-letter names give five characters: each name with its zero, then the zero that ends
    // the list. An empty list holds no characters at all, not even that last zero.
    const std::vector<char> expected { 'a', '\0', 'b', '\0', '\0' };
    EXPECT_EQ(expected, op.GetSourceList());
    EXPECT_TRUE(op.GetTargetList().empty());
}

TEST_F(ShellFileOpTest, CopiesTwoFilesIntoAFolderAndReplacesWhatIsThere)
{
    Write("out/b.dll", "old");
    CShellFileOp op;
    op.SetFlags(CShellFileOp::kFilesOnlyNoConfirmation);
    op.AddFile(false, Path("a.dll"));
    op.AddFile(false, Path("b.dll"));
    // The one target is an existing folder, so both sources go into it under their own file names.
    op.AddFile(true, Path("out"));
    EXPECT_EQ(0, op.Copy());
    EXPECT_EQ("first", Read(m_root / "out/a.dll"));
    EXPECT_EQ("second", Read(m_root / "out/b.dll"));
}

TEST_F(ShellFileOpTest, PairsSourcesWithTargetFiles)
{
    CShellFileOp op;
    op.AddFile(false, Path("a.dll"));
    // The target names a file that does not exist yet, so the single source pairs with it and
    // takes the new name.
    op.AddFile(true, Path("out/renamed.dll"));
    EXPECT_EQ(0, op.Copy());
    EXPECT_EQ("first", Read(m_root / "out/renamed.dll"));
}

TEST_F(ShellFileOpTest, AMissingSourceOrUnpairedTargetsAnswerNonZero)
{
    CShellFileOp missing;
    missing.AddFile(false, Path("a.dll"));
    missing.AddFile(false, Path("gone.dll"));
    missing.AddFile(true, Path("out"));
    EXPECT_EQ(CShellFileOp::kMissingSource, missing.Copy());
    EXPECT_FALSE(fs::exists(m_root / "out/gone.dll"));

    CShellFileOp noTarget;
    noTarget.AddFile(false, Path("a.dll"));
    EXPECT_EQ(CShellFileOp::kBadTarget, noTarget.Copy());

    CShellFileOp unpaired;
    unpaired.AddFile(false, Path("a.dll"));
    unpaired.AddFile(false, Path("b.dll"));
    // Two sources stand against one target that is no folder, so they can be neither paired nor
    // collected in it.
    unpaired.AddFile(true, Path("out/one.dll"));
    EXPECT_EQ(CShellFileOp::kBadTarget, unpaired.Copy());
}
