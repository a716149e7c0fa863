// CParsePath: splitting, folders, arguments and making paths absolute, each
// as a table of inputs and the parts they must give.
#include "core/ParsePath.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One path and the parts it must give. The directory keeps its separators, the closing one
// included, so that drive, directory, name and extension joined in order form the full path.
struct SplitCase
{
    const char* path;
    bool treatAsFolder;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;      // as GetExtension: with its dot
    bool relative;
    // Single folder names without separators, from the root down. The test also asks for the index
    // just past the last one.
    std::vector<const char*> folders;
};

// Googletest finds this overload through the argument's type, so it must stay in the same
// namespace as SplitCase. It prints the inputs only, which are enough to tell the rows apart.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    PrintFields(os, c.path, c.treatAsFolder);
}

class CParsePathSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CParsePathSplitTest, GivesParts)
{
    const SplitCase& c = GetParam();
    CParsePath p(c.path, c.treatAsFolder, false);
    EXPECT_EQ(CString(c.drive), p.GetDrive());
    // Index -1 asks for the whole directory with its separators, while 0 and up give one folder
    // name each.
    EXPECT_EQ(CString(c.directory), p.GetFolder(-1));
    EXPECT_EQ(CString(c.name), p.GetName());
    EXPECT_EQ(CString(c.extension), p.GetExtension());
    EXPECT_EQ(c.relative, p.IsRelativePath());
    EXPECT_EQ(CString(c.drive) + c.directory, p.GetLocation());
    // The joined parts use backslashes even where the input had forward slashes:
    // "C:/Data/loops/kick.WAV" becomes "C:\Data\loops\kick.WAV". With true as first argument, the
    // next check gets the text back exactly as it was given.
    EXPECT_EQ(CString(c.drive) + c.directory + c.name + c.extension, p.GetFullPath());
    EXPECT_EQ(CString(c.path), p.GetFullPath(true, false));
    for (size_t i = 0; i < c.folders.size(); ++i)
        EXPECT_EQ(CString(c.folders[i]), p.GetFolder(static_cast<int>(i))) << "folder " << i;
    // An index past the last folder gives an empty string. An empty folder name in mid-path, as in
    // "C:\a\\b\c.d", looks the same, so an empty answer does not prove the end of the list.
    EXPECT_EQ(CString(), p.GetFolder(static_cast<int>(c.folders.size())));
}

// In these rows a path counts as relative when it has a directory part that does not begin with a
// backslash, whatever the drive: "C:Data\x\y.txt" is relative, while "C:a.txt" and "a.b.c" have no
// directory and are not. The extension begins at the last dot, so "a.b.c" splits into "a.b" and
// ".c", and a dot with nothing after it is dropped.
INSTANTIATE_TEST_SUITE_P(Paths, CParsePathSplitTest, ::testing::Values(
    SplitCase{ "C:/Data/loops/kick.WAV", false, "C:", "\\Data\\loops\\", "kick", ".WAV", false, { "Data", "loops" } },
    SplitCase{ "samples\\kick.wav", false, "", "samples\\", "kick", ".wav", true, { "samples" } },
    SplitCase{ "a.b.c", false, "", "", "a.b", ".c", false, {} },
    SplitCase{ "C:\\Data\\loops", true, "C:", "\\Data\\loops\\", "", "", false, { "Data", "loops" } },
    // Folder with a dot: the extension stays part of the folder name.
    SplitCase{ "C:\\Data\\loops.old", true, "C:", "\\Data\\loops.old\\", "", "", false, { "Data", "loops.old" } },
    // No last part: no doubled separator.
    SplitCase{ "C:\\Data\\", true, "C:", "\\Data\\", "", "", false, { "Data" } },
    // A lone folder name stays relative.
    SplitCase{ "loops", true, "", "loops\\", "", "", true, { "loops" } },
    SplitCase{ "\\\\server\\share\\f.txt", false, "", "\\\\server\\share\\", "f", ".txt", false, { "server", "share" } },
    // Absolute without drive: the one '\\' is the root.
    SplitCase{ "\\Data\\x.txt", false, "", "\\Data\\", "x", ".txt", false, { "Data" } },
    SplitCase{ "C:Data\\x\\y.txt", false, "C:", "Data\\x\\", "y", ".txt", true, { "Data", "x" } },
    SplitCase{ "C:a.txt", false, "C:", "", "a", ".txt", false, {} },
    SplitCase{ "C:", false, "C:", "", "", "", false, {} },
    SplitCase{ "C:\\a\\\\b\\c.d", false, "C:", "\\a\\\\b\\", "c", ".d", false, { "a", "", "b" } },
    // A name that is all extension is dropped with it, as the format has it.
    SplitCase{ "x\\.hidden", false, "", "x\\", "", "", true, { "x" } },
    SplitCase{ "a.", false, "", "", "a", "", false, {} },
    SplitCase{ "1:\\x", false, "", "1:\\", "x", "", true, { "1:" } },       // a drive is a letter
    SplitCase{ "", false, "", "", "", "", false, {} }), PrintedName());

TEST(CParsePathTest, SurroundingQuotesAreRemoved)
{
    CParsePath p("\"C:\\My Files\\a.txt\"");
    EXPECT_EQ(CString("C:\\My Files\\a.txt"), p.GetFullPath());
    EXPECT_EQ(CString("\"C:\\My Files\\a.txt\""), p.GetFullPath(true));

    // One quote character alone is both the first and the last character; it must give an empty
    // path.
    CParsePath lone("\"");
    EXPECT_EQ(CString(), lone.GetFullPath());
    // Quotes that do not enclose the whole text belong to the name and stay.
    CParsePath inner("C:\\\"q\".txt");
    EXPECT_EQ(CString("\"q\""), inner.GetName());
}

TEST(CParsePathTest, ReusedParserForgetsThePreviousPath)
{
    CParsePath p("C:\\x\\a.txt -v", false, true);
    p.SetPath("");
    // Asked for with arguments, so that a "-v" left over from the first path would show up here.
    EXPECT_EQ(CString(), p.GetFullPath(false, true));
    p.SetPath("b", true);
    EXPECT_EQ(CString("b\\"), p.GetLocation());
    EXPECT_EQ(CString(), p.GetName());
}

// The work buffer holds 259 characters: the parts come from those, the
// text as given stays whole.
TEST(CParsePathTest, LongInputIsCutTo259Characters)
{
    // The drive and root take 3 of the 259 characters, which leaves 256 for the name out of its
    // 296. The extension and the argument lie behind the cut and come out empty.
    const std::string longPath = "C:\\" + std::string(296, 'a') + ".wav -x";
    CParsePath p(longPath.c_str(), false, true);
    EXPECT_EQ(CString(std::string(256, 'a')), p.GetName());
    EXPECT_EQ(CString(), p.GetExtension());
    EXPECT_EQ(CString(), p.GetArgument(-1));
    EXPECT_EQ(CString(longPath), p.GetFullPath(true));
}

// ---- arguments ----

struct ArgumentCase
{
    const char* commandLine;
    const char* path;                 // GetFullPath without arguments
    const char* argumentText;
    // Each entry is the switch character, the name and the value, in the order of the command
    // line. A bare value has an empty name, and a switch without a value an empty value.
    std::vector<CParsePath::CArgument> arguments;
};

void PrintTo(const ArgumentCase& c, std::ostream* os)
{
    PrintFields(os, c.commandLine);
}

class CParsePathArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(CParsePathArgumentTest, SplitsArguments)
{
    const ArgumentCase& c = GetParam();
    CParsePath p(c.commandLine, false, true);
    EXPECT_EQ(CString(c.path), p.GetFullPath());
    // Index -1 gives the argument text unsplit. Only the one space after the path is taken off:
    // three spaces before "-a" leave two in the text.
    EXPECT_EQ(CString(c.argumentText), p.GetArgument(-1));
    for (size_t i = 0; i < c.arguments.size(); ++i)
    {
        // The flag picks the half of the argument: true gives the name, false the value.
        EXPECT_EQ(c.arguments[i].name, p.GetArgument(static_cast<int>(i), true)) << "argument " << i;
        EXPECT_EQ(c.arguments[i].value, p.GetArgument(static_cast<int>(i), false)) << "argument " << i;
        EXPECT_EQ(CString(c.arguments[i].Format()), CString(CParsePath::CArgument(c.arguments[i]).Format()));
    }
    EXPECT_EQ(CString(), p.GetArgument(static_cast<int>(c.arguments.size()), true));
    EXPECT_EQ(CString(), p.GetArgument(static_cast<int>(c.arguments.size()), false));
}

using A = CParsePath::CArgument;

// A switch takes the next word as its value unless that word is a switch itself, so "-a -b value"
// gives "a" with no value and "b" with "value". In the first row "extra" stands alone and takes
// over the '/' of the title before it; "plain", with no switch before it, gets '/' as well.
INSTANTIATE_TEST_SUITE_P(CommandLines, CParsePathArgumentTest, ::testing::Values(
    ArgumentCase{ "C:\\app.exe -rate 44100 /title \"My Song\" extra", "C:\\app.exe",
                  "-rate 44100 /title \"My Song\" extra",
                  { A{ '-', "rate", "44100" }, A{ '/', "title", "My Song" }, A{ '/', "", "extra" } } },
    ArgumentCase{ "\"C:\\Program Files\\x.exe\" /q", "C:\\Program Files\\x.exe", "/q", { A{ '/', "q", "" } } },
    ArgumentCase{ "x.exe -a -b value", "x.exe", "-a -b value", { A{ '-', "a", "" }, A{ '-', "b", "value" } } },
    ArgumentCase{ "x.exe   -a   ", "x.exe", "  -a   ", { A{ '-', "a", "" } } },
    // An unclosed quote ends the reading; the pending switch is kept.
    ArgumentCase{ "x.exe /x \"unterminated", "x.exe", "/x \"unterminated", { A{ '/', "x", "" } } },
    // Every '/' and '-' leaves the name; the last kind removed is the switch.
    ArgumentCase{ "x.exe --long-name=5 v", "x.exe", "--long-name=5 v", { A{ '-', "longname=5", "v" } } },
    ArgumentCase{ "x.exe /a-b c", "x.exe", "/a-b c", { A{ '-', "ab", "c" } } },
    ArgumentCase{ "x.exe plain", "x.exe", "plain", { A{ '/', "", "plain" } } },
    // The switch character carries over to a following bare value.
    ArgumentCase{ "x.exe -k 1 2", "x.exe", "-k 1 2", { A{ '-', "k", "1" }, A{ '-', "", "2" } } },
    ArgumentCase{ "x.exe", "x.exe", "", {} }), PrintedName());

TEST(CParsePathTest, ArgumentFormatAndRebuiltText)
{
    // The text starts with a space so that it can be put straight behind a path or another
    // argument. Quotes are added to the value that contains a space, and a bare value is written
    // without its switch character.
    EXPECT_EQ(CString(" -rate 44100"), (A{ '-', "rate", "44100" }).Format());
    EXPECT_EQ(CString(" /title \"My Song\""), (A{ '/', "title", "My Song" }).Format());
    EXPECT_EQ(CString(" extra"), (A{ '/', "", "extra" }).Format());
    EXPECT_EQ(CString(" /q"), (A{ '/', "q", "" }).Format());

    CParsePath p("C:\\app.exe -rate 44100", false, true);
    p.AddArgument(A{ '/', "title", "My Song" });
    // The rebuilt text has no leading space, although each formatted argument begins with one. The
    // added argument follows the parsed ones and so gets index 1.
    EXPECT_EQ(CString("-rate 44100 /title \"My Song\""), p.GetArgument(-1));
    EXPECT_EQ(CString("title"), p.GetArgument(1, true));
    EXPECT_EQ(CString("C:\\app.exe -rate 44100 /title \"My Song\""), p.GetFullPath(false, true));
}

// ---- making absolute ----

struct AbsoluteCase
{
    const char* path;
    const char* base;
    const char* expected;       // empty: cannot be made absolute
};

void PrintTo(const AbsoluteCase& c, std::ostream* os)
{
    PrintFields(os, c.path, c.base);
}

class CParsePathAbsoluteTest : public ::testing::TestWithParam<AbsoluteCase> {};

// A path that cannot be made absolute gives an empty string, so callers have to test for that
// before using the result.
TEST_P(CParsePathAbsoluteTest, JoinsAndCanonicalises)
{
    const AbsoluteCase& c = GetParam();
    EXPECT_EQ(CString(c.expected), CParsePath(c.path).MakeAbsolute(c.base)) << c.path << " on " << c.base;
}

// The base works with or without a closing separator, and forward slashes come out as backslashes.
// Each ".." removes one folder: "..\..\kick.wav" on "C:\proj" removes "proj", then finds nothing
// left to remove and fails as a whole instead of stopping at the root. An empty base fails too.
INSTANTIATE_TEST_SUITE_P(Paths, CParsePathAbsoluteTest, ::testing::Values(
    AbsoluteCase{ "samples\\kick.wav", "C:\\proj", "C:\\proj\\samples\\kick.wav" },
    AbsoluteCase{ "..\\kick.wav", "C:\\proj\\sub", "C:\\proj\\kick.wav" },
    AbsoluteCase{ ".\\a\\.\\b\\..\\c.wav", "C:\\proj\\", "C:\\proj\\a\\c.wav" },
    AbsoluteCase{ "samples/kick.wav", "C:/proj/", "C:\\proj\\samples\\kick.wav" },
    AbsoluteCase{ "a\\b.wav", "\\\\srv\\share", "\\\\srv\\share\\a\\b.wav" },
    AbsoluteCase{ "sub\\..\\", "C:\\proj", "C:\\proj\\" },
    AbsoluteCase{ "..\\..\\kick.wav", "C:\\proj", "" },         // above the root
    AbsoluteCase{ "..\\..\\..\\x.wav", "\\\\srv\\share", "" },
    AbsoluteCase{ "C:\\abs.wav", "C:\\proj", "" },               // not relative
    AbsoluteCase{ "\\abs.wav", "C:\\proj", "" },
    AbsoluteCase{ "kick.wav", "C:\\proj", "" },                  // no folder: not relative
    AbsoluteCase{ "samples\\kick.wav", "", "" }), PrintedName());

TEST(CParsePathTest, CanonicalisingKeepsTheRoot)
{
    // A closing separator is kept where the input had one, but none is left behind by a final
    // "..": "C:\a\b\.." gives "C:\a". A drive without a root gets none added, so "C:a\..\b"
    // becomes "C:b". Empty output stands for empty input, for a path that cancels itself out such
    // as "a\..", and for one that climbs above its root; the result alone does not tell which.
    const struct { const char* in; const char* out; } cases[] =
    {
        { "C:\\a\\..\\", "C:\\" },
        { "C:\\a\\b\\..", "C:\\a" },
        { "C:\\a\\\\b", "C:\\a\\b" },
        { "C:a\\..\\b", "C:b" },
        { "\\a\\..\\b\\", "\\b\\" },
        { "\\a\\..\\..\\b", "" },
        { "a\\..", "" },
        { "a\\.\\b", "a\\b" },
        { "\\\\srv\\..", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.out), CanonicalizeWindowsPath(c.in)) << c.in;
}
}
