// Folders and file names: path splitting vectors, folder creation, the
// cleaning of file names (nothing may leave its folder), unique names, free
// space arithmetic, the per-user folders and the file copy.
#include "settings/AppFolders.h"

#include "support/AppTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST(CAppFoldersTest, PathSplittingVectors)
{
    struct CCase { const char* path; const char* folder; const char* name; const char* rest; const char* extension; };
    const CCase cases[] =
    {
        { "C:\\Data\\song.kvd", "C:\\Data", "song.kvd", "C:\\Data\\song", ".kvd" },
        // The last dot anywhere counts, even in a folder name.
        { "C:\\my.folder\\readme", "C:\\my.folder", "readme", "C:\\my", ".folder\\readme" },
        { "C:\\Data\\", "C:\\Data", "", "C:\\Data\\", "" },
        { "bare.txt", "", "bare.txt", "bare", ".txt" },
        { "", "", "", "", "" },
        { "\\home\\user\\runtime", "\\home\\user", "runtime", "\\home\\user\\runtime", "" },
    };
    for (const CCase& c : cases)
    {
        EXPECT_STREQ(c.folder, GetFolderOfPath(c.path)) << c.path;
        EXPECT_STREQ(c.name, GetFileNameOfPath(c.path)) << c.path;
        CString path = c.path;
        EXPECT_STREQ(c.extension, SplitFileExtension(path)) << c.path;
        EXPECT_STREQ(c.rest, path) << c.path;
    }
}

TEST(CAppFoldersTest, AppPathAndFolder)
{
    const CString saved = GetAppPath();
    SetAppPath(SystemPathFromPosix("/opt/schematic/bin/runtime"));
    EXPECT_STREQ("\\opt\\schematic\\bin\\runtime", GetAppPath());
    EXPECT_STREQ("\\opt\\schematic\\bin", GetAppFolder());
    SetAppPath(saved);
}

TEST(CAppFoldersTest, CleanedNamesStayInsideTheirFolder)
{
    struct CCase { const char* name; const char* clean; };
    const CCase cases[] =
    {
        { "a:b", "ab" },
        { "My Synth", "My Synth" },
        { "/:*?\"<>|", "" },
        { "..\\..\\evil", "evil" },
        { "../../etc/passwd", "etcpasswd" },
        { ".\\.", "" },                 // the backslash goes, leaving "..", which goes too
        { "...", "" },                  // ".." goes, and a lone "." names the folder itself
        { "a..b", "ab" },
        { "tab\there\x7f", "tabhere" },
        { "line\nbreak\r", "linebreak" },
        { "C:\\Windows\\x", "CWindowsx" },
        { ".", "" },
        { "caf\xe9", "caf\xe9" },       // Windows-1252 letters stay
    };
    for (const CCase& c : cases)
        EXPECT_STREQ(c.clean, CleanFileName(c.name)) << c.name;
    // Whatever it is given, the result has no separator, no control
    // character and no "..".
    for (int ch = 0; ch < 256; ++ch)
    {
        const CString cleaned = CleanFileName(CString("x") + static_cast<char>(ch) + "." + static_cast<char>(ch) + ".y");
        for (char left : cleaned.Std())
            EXPECT_FALSE(left == '/' || left == '\\' || static_cast<unsigned char>(left) < 0x20) << ch;
        EXPECT_EQ(-1, cleaned.Find("..")) << ch;
    }
}

TEST(CAppFoldersTest, UniqueFileNamesAreNumbered)
{
    CAppTempFolder folder;
    WriteBytes(folder / "ab.dll", Bytes { 1 });
    WriteBytes(folder / "ab-1.dll", Bytes { 1 });
    CString name = "a:b";
    MakeUniqueFileName(folder.SystemPath(), name, ".dll");
    EXPECT_STREQ("ab-2", name);

    CString fresh = "new";
    MakeUniqueFileName(folder.SystemPath(), fresh, ".dll");
    EXPECT_STREQ("new", fresh);
}

TEST(CAppFoldersTest, FreeSpaceArithmetic)
{
    int kilobytes = 0, megabytes = 0;
    float gigabytes = 0;
    FreeDiskSpaceFromBytes(5ull * 1000 * 1000 * 1000 * 1000, &kilobytes, &megabytes, &gigabytes);
    EXPECT_EQ(2147483647, kilobytes);
    EXPECT_EQ(2097151, megabytes);
    EXPECT_NEAR(2048.0f, gigabytes, 0.01f);

    FreeDiskSpaceFromBytes(3u * 1024 * 1024 + 1023, &kilobytes, &megabytes, &gigabytes);
    EXPECT_EQ(3 * 1024, kilobytes);
    EXPECT_EQ(3, megabytes);

    CAppTempFolder folder;
    EXPECT_TRUE(GetFreeDiskSpace(folder.SystemPath(), &kilobytes, &megabytes, &gigabytes));
    EXPECT_GT(kilobytes, 0);
    EXPECT_FALSE(GetFreeDiskSpace(folder.SystemPath("no\\such\\folder"), &kilobytes, &megabytes, &gigabytes));
}

TEST(CAppFoldersTest, CreateFolderPathMakesEveryLevel)
{
    CAppTempFolder folder;
    const CString deep = folder.SystemPath("one\\two\\three");
    EXPECT_FALSE(CreateFolderPath(deep));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "one/two/three"));
    EXPECT_TRUE(CreateFolderPath(deep)) << "true when it existed already";
}

TEST(CAppFoldersTest, PerUserFoldersFollowTheEnvironment)
{
    const std::string data = std::getenv("XDG_DATA_HOME");
    EXPECT_EQ(SystemPathFromPosix(data + "/schematic"), GetAppDataFolder());
    EXPECT_TRUE(std::filesystem::is_directory(data + "/schematic"));
    EXPECT_EQ(SystemPathFromPosix(std::getenv("XDG_DOCUMENTS_DIR")), GetDocumentsFolder());
    EXPECT_EQ(SystemPathFromPosix(data), GetShellFolder(CSIDL_APPDATA));
    EXPECT_EQ(SystemPathFromPosix(TestHomeFolder()), GetShellFolder(CSIDL_PROFILE));
    EXPECT_STREQ("", GetShellFolder(0x7777));
    // No "Install Folder" in the test settings: empty, and no message.
    EXPECT_STREQ("", GetInstallFolder());
}

TEST(CAppFoldersTest, CopyKeepsTheSourcesModeAndReplacesTheTarget)
{
    CAppTempFolder folder;
    WriteBytes(folder / "stub", NoiseBytes(70000));
    ::chmod((folder / "stub").c_str(), 0755);
    WriteBytes(folder / "target", Bytes { 9, 9 });
    ::chmod((folder / "target").c_str(), 0600);
    ASSERT_TRUE(CopyFileReplacing(folder.SystemPath("stub"), folder.SystemPath("target")));
    EXPECT_EQ(NoiseBytes(70000), ReadBytes(folder / "target"));
    struct stat info;
    ASSERT_EQ(0, ::stat((folder / "target").c_str(), &info));
    EXPECT_EQ(0755u, info.st_mode & 0777);

    EXPECT_FALSE(CopyFileReplacing(folder.SystemPath("absent"), folder.SystemPath("other")));
    EXPECT_FALSE(std::filesystem::exists(folder / "other"));
    EXPECT_TRUE(DeleteFilePath(folder.SystemPath("target")));
    EXPECT_FALSE(DeleteFilePath(folder.SystemPath("target")));
}

TEST(CAppFoldersTest, CopyReplacesTheTargetsNameAndLeavesItsOldBytesToWhoeverHasItOpen)
{
    // A host that maps a plug-in, or a program that runs from its file,
    // holds the old file: the copy must not write into it.
    CAppTempFolder folder;
    WriteBytes(folder / "stub", NoiseBytes(5000));
    WriteBytes(folder / "target", Bytes { 1, 2, 3, 4 });
    const int held = ::open((folder / "target").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(CopyFileReplacing(folder.SystemPath("stub"), folder.SystemPath("target"), 3000));
    const Bytes prefix = NoiseBytes(5000);
    EXPECT_EQ(Bytes(prefix.begin(), prefix.begin() + 3000), ReadBytes(folder / "target"));
    uint8_t old[8] = {};
    EXPECT_EQ(4, ::pread(held, old, sizeof old, 0));
    EXPECT_EQ(4, old[3]);
    ::close(held);

    // A source shorter than the length asked for fails; the target stays
    // as it was and nothing is left beside it.
    EXPECT_FALSE(CopyFileReplacing(folder.SystemPath("stub"), folder.SystemPath("target"), 6000));
    EXPECT_EQ(3000u, ReadBytes(folder / "target").size());
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(2, entries);
}
}
