// The program export end to end, its dialogs answered in place of the user:
// the program is the stub up to its payload plus the document (and icon)
// entries; the name is cleaned before it is judged; a running target, a
// cancelled dialog or overwrite question and a failed copy touch nothing
// and say why; the export flag and the work copy never outlive the export.
#include "app/DocumentStream.h"
#include "app/EXEDlg.h"
#include "app/ExeIcon.h"
#include "app/Exporter.h"
#include "app/OverwriteFileDlg.h"
#include "app/PayloadExtractor.h"
#include "app/SchematicArchive.h"
#include "app/SelfExtractor.h"
#include "core/LibraryWarnings.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/window/KeyState.h"
#include "platform/window/WindowTypes.h"
#include "platform/ui/MessageRecorder.h"
#include "settings/ProcessFlags.h"

#include "ExportTestSupport.h"
#include "IconTestSupport.h"
#include "support/AppTestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{
// Twelve bytes that begin with the ELF signature and stand for the run-time. They are never run;
// their length matters, because a payload added to an unpacked copy must start at offset 12.
const Bytes kStubBytes = { 0x7F, 'E', 'L', 'F', 1, 2, 3, 4, 5, 6, 7, 8 };

// The export is driven through the module's own ExportExe, with everything it would ask a user or
// start replaced by scripted answers and recorders. The base class holds the settings guard, so
// the settings changed here are given back when the fixture is destroyed, after this class's own
// members are gone.
class ExporterTest : public CExportModuleFixture
{
protected:
    void SetUp() override
    {
        // Has to run first: it places the module that the tests export.
        CExportModuleFixture::SetUp();
        WriteBytes(m_folder / "stub", kStubBytes);
        m_exporter.SetStubPath(m_folder.SystemPath("stub"));
        // Targets are recorded instead of started, since the stub's bytes could not run as a
        // program. The lambda holds this, which is fine because the exporter is a member of the
        // same fixture.
        m_exporter.SetLauncher([this](const CString& target) { m_launched.push_back(target); });
        // A pointer to a member is handed out here, so TearDown must take it back before the
        // fixture goes.
        SetModuleExporter(&m_exporter);
        CAppSettings& settings = CAppSettings::Instance();
        // Set outright so that no result depends on the settings the process came with: the
        // overwrite test needs the warning on, and the tests without an icon need the icon path
        // empty.
        settings.m_launchExeOnCompletion = true;
        settings.m_warnOverwrites = true;
        settings.m_fileCompression = true;
        settings.m_iconPath = "";
        // Answers a library notice at once, so no export waits for a user.
        SetLibraryNoticeShower([](LibraryFamily, const CLibraryNotice&) { return 0; });
        // A packer that leaves the program as it is: the export's other
        // paths say nothing about packing.
        m_exporter.GetPacker().SetProgram(Packer("unchanged", "exit 0"));
        Answer("Synth");
    }
    void TearDown() override
    {
        // The scripted answers are set through static calls and outlive a test body. Some hold
        // references to its locals, such as the counter of the overwrite test, so they must be
        // dropped before another test can reach them.
        CScriptedAnswer<CEXEDlg>::Set(nullptr);
        CScriptedAnswer<COverwriteFileDlg>::Set(nullptr);
        SetLibraryNoticeShower(nullptr);
        SetModuleExporter(nullptr);
    }

    // The dialog answered with name into the test's folder.
    void Answer(const CString& name, const CString& iconPath = "")
    {
        // The same folder in two forms: the system path for the dialog, the plain one for
        // std::filesystem. It is created here, so the tests can list it even when the export
        // writes nothing.
        const CString folder = m_folder.SystemPath("out");
        std::filesystem::create_directories(m_folder / "out");
        // Captures by copy, because the answer is called long after this function's arguments are
        // gone.
        CScriptedAnswer<CEXEDlg>::Set([=](CEXEDlg& dialog)
        {
            dialog.m_name = name;
            dialog.m_folder = folder;
            dialog.m_aboutText = "About";
            dialog.m_launch = 1;
            dialog.m_iconPath = iconPath;
            return intptr_t(IDOK);
        });
    }
    // Names only, of everything directly in the output folder. The folder must exist, or the
    // iterator throws; Answer, called from SetUp, sees to that.
    std::vector<std::string> OutFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder / "out"))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted to compare with a
        // written list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A stand-in packer: a shell script whose arguments are the packer's
    // ("-q", then the file to pack, so "$2" is the file).
    std::string Packer(const std::string& name, const std::string& body)
    {
        std::filesystem::create_directories(m_folder / "packers");
        const std::string path = m_folder / ("packers/" + name);
        const std::string text = "#!/bin/sh\n" + body + "\n";
        // The mode is set after the write, because the script must be executable to be started as
        // a program.
        WriteBytes(path, Bytes(text.begin(), text.end()));
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // Each text gets a newline after it, so a comparison with the whole result has to end in one
    // too.
    std::string MessageTexts(const CMessageRecorder& messages) const
    {
        std::string text;
        for (const CRecordedMessage& message : messages.GetMessages())
            text += message.text.Std() + "\n";
        return text;
    }

    // Declared before the exporter and so destroyed after it: the folder with the stub and the
    // outputs outlasts the object that uses them.
    CAppTempFolder m_folder;
    CExporter m_exporter;
    std::vector<CString> m_launched;
};

// The title stored in the program's document.
CString DocumentTitle(const std::shared_ptr<CMemFile>& document)
{
    CString title;
    // The stream is read in order, so the header has to be taken before the fields even though
    // only the title is wanted. The title stays empty if the callback is not run.
    ReadSchematicFile(document.get(), [&](CArchive& ar)
    {
        CDocumentStreamHeader header;
        CDocumentStreamFields fields;
        header.Read(ar);
        fields.Read(ar);
        title = fields.m_title;
    });
    return title;
}

TEST_F(ExporterTest, TheProgramIsTheStubWithTheDocumentAndIsLaunched)
{
    CMessageRecorder messages;
    EXPECT_TRUE(m_pModule->ExportExe());
    EXPECT_EQ(0u, messages.GetCount()) << MessageTexts(messages);
    const std::string program = m_folder / "out/Synth";
    EXPECT_STREQ(SystemPathFromPosix(program), m_exporter.GetLastTarget());
    const Bytes bytes = ReadBytes(program);
    // Stops the test on a short file: the comparison below reads as many bytes from the program as
    // the stub has, and would run past the end.
    ASSERT_GT(bytes.size(), kStubBytes.size());
    EXPECT_TRUE(std::equal(kStubBytes.begin(), kStubBytes.end(), bytes.begin()));
    PayloadExtractor reader;
    ASSERT_EQ(kPayloadSuccess, reader.ReadPayload(SystemPathFromPosix(program)));
    ASSERT_EQ(1u, reader.GetCount());       // no icon anywhere: no icon entry
    EXPECT_STREQ("mod.kvd", reader.GetEntry(0).m_name);
    // The first entry starts at 12, directly behind the stub, with nothing between them.
    EXPECT_EQ(kStubBytes.size(), reader.GetEntry(0).m_offset);
    const PayloadExtractor::FileList files = reader.Run(SystemPathFromPosix(program));
    ASSERT_EQ(1u, files.size());
    EXPECT_STREQ("Synth", DocumentTitle(files.front()));
    ASSERT_EQ(1u, m_launched.size());
    EXPECT_STREQ(m_exporter.GetLastTarget(), m_launched.front());
    // The work copy of the run-time in the application data folder must be gone once the export
    // returns.
    EXPECT_FALSE(PathExists(GetAppDataFolder() + "\\exesrc.dll"));
    EXPECT_FALSE(IsExportInProgress());
}

TEST_F(ExporterTest, AStubThatCarriesAPayloadGivesOnlyItsProgramPart)
{
    // The run-time exported from may be an exported program itself.
    CMemFile old(64);
    old.Write("old", 3);
    // Writing leaves the position at the end, so it is put back for the writer to read the content
    // from its start.
    old.SeekToBegin();
    CSelfExtractor writer;
    writer.AddMemFile(&old, "mod.kvd");
    // The carrier is the twelve stub bytes followed by a payload of one entry with the same name
    // the export uses.
    ASSERT_EQ(kPayloadSuccess, writer.Create(m_folder.SystemPath("stub"), m_folder.SystemPath("carrier")));
    m_exporter.SetStubPath(m_folder.SystemPath("carrier"));
    m_pModule->ExportExe();
    PayloadExtractor reader;
    ASSERT_EQ(kPayloadSuccess, reader.ReadPayload(m_folder.SystemPath("out/Synth")));
    // Had the old payload been copied along, there would be a second entry or the new one would
    // start beyond 12.
    EXPECT_EQ(1u, reader.GetCount());
    EXPECT_EQ(kStubBytes.size(), reader.GetEntry(0).m_offset);
}

struct ExportNameCase
{
    const char* name;
    const char* typed;
    const char* file;       // empty: refused
};
// PrintToStringParamName builds the test's name from this output, so each case name must be unique
// and hold only letters, digits and underscores.
void PrintTo(const ExportNameCase& c, std::ostream* os) { *os << c.name; }

class ExportNameTest : public ExporterTest, public ::testing::WithParamInterface<ExportNameCase> {};

TEST_P(ExportNameTest, IsCleanedBeforeItIsJudged)
{
    const ExportNameCase& c = GetParam();
    // Replaces the answer from SetUp; the typed name goes in uncleaned, as a user would enter it.
    Answer(c.typed);
    CMessageRecorder messages;
    m_pModule->ExportExe();
    if (*c.file == '\0')
    {
        // A refusal must come before anything is written, and it is told in exactly one message.
        EXPECT_TRUE(OutFiles().empty());
        ASSERT_EQ(1u, messages.GetCount());
        EXPECT_NE(std::string::npos, MessageTexts(messages).find("nothing was exported"));
        EXPECT_TRUE(m_launched.empty());
        return;
    }
    // Comparing the whole listing also shows that no second file was made under the uncleaned
    // name. For "a:b" the folder holds "ab" alone, while the document inside still has the title
    // "a:b".
    EXPECT_EQ(std::vector<std::string> { c.file }, OutFiles());
    const PayloadExtractor::FileList files = PayloadExtractor().Run(m_folder.SystemPath("out/" + std::string(c.file)));
    ASSERT_EQ(1u, files.size());
    EXPECT_STREQ(c.typed, DocumentTitle(files.front()));     // the title keeps what was typed
}

// "../x" must give "x": dropping only the slash would leave "..x". In the case of the forbidden
// characters a digit stands on each side of every one, so a lost or surviving character shows at
// once in "123456789".
INSTANTIATE_TEST_SUITE_P(Names, ExportNameTest, ::testing::Values(
    ExportNameCase { "ColonRemoved", "a:b", "ab" },
    ExportNameCase { "OnlySeparatorsRefused", "///", "" },
    ExportNameCase { "ParentStepStaysInside", "../x", "x" },
    ExportNameCase { "ControlCharactersOnlyRefused", "\x01\t\n", "" },
    ExportNameCase { "ControlCharactersRemoved", "Syn\tth\n", "Synth" },
    ExportNameCase { "EveryForbiddenCharacter", "1/2:3*4?5\"6<7>8|9", "123456789" },
    ExportNameCase { "EmptyRefused", "", "" }),
    ::testing::PrintToStringParamName());

TEST_F(ExporterTest, ACancelledDialogTouchesNothing)
{
    CScriptedAnswer<CEXEDlg>::Set([](CEXEDlg&) { return intptr_t(IDCANCEL); });
    CMessageRecorder messages;
    m_pModule->ExportExe();
    EXPECT_TRUE(std::filesystem::is_empty(m_folder / "out"));
    EXPECT_EQ(0u, messages.GetCount());
    EXPECT_TRUE(m_launched.empty());
    // The exporter is new for this test, so an empty target means the cancelled export never got
    // as far as setting one.
    EXPECT_TRUE(m_exporter.GetLastTarget().IsEmpty());
}

TEST_F(ExporterTest, TheFlagIsRaisedWhileExportingAndGivenBackAtEveryExit)
{
    bool raisedInDialog = false;
    // Both starting values are tried, because an export has to put back the value it found; one
    // that merely cleared the flag would pass with false and fail with true.
    for (const bool before : { false, true })
    {
        // Cancelled, refused, thrown and finished exports.
        const std::vector<std::function<intptr_t(CEXEDlg&)>> answers = {
            [&](CEXEDlg&) { raisedInDialog = IsExportInProgress(); return intptr_t(IDCANCEL); },
            [&](CEXEDlg& d) { d.m_name = "///"; d.m_folder = m_folder.SystemPath("out"); return intptr_t(IDOK); },
            [&](CEXEDlg&) -> intptr_t { throw CInvalidArgException("the dialog failed"); },
            [&](CEXEDlg& d) { d.m_name = "Done"; d.m_folder = m_folder.SystemPath("out"); return intptr_t(IDOK); },
        };
        for (const auto& answer : answers)
        {
            // Set again for each answer, so a flag left wrong by one exit cannot affect the check
            // of the next.
            SetExportInProgress(before);
            CScriptedAnswer<CEXEDlg>::Set(answer);
            CMessageRecorder messages;
            m_pModule->ExportExe();
            EXPECT_EQ(before, IsExportInProgress());
            EXPECT_FALSE(PathExists(GetAppDataFolder() + "\\exesrc.dll"));
        }
        EXPECT_TRUE(raisedInDialog);
    }
    // The flag belongs to the process, not to the fixture, and the last round leaves it raised.
    SetExportInProgress(false);
}

TEST_F(ExporterTest, AnExceptionIsReportedAndNoProgramIsLeft)
{
    // The return type is spelled out because the lambda only throws, and it would otherwise be
    // deduced as void.
    CScriptedAnswer<CEXEDlg>::Set([](CEXEDlg&) -> intptr_t { throw CInvalidArgException("no more memory"); });
    CMessageRecorder messages;
    m_pModule->ExportExe();
    ASSERT_EQ(1u, messages.GetCount());
    EXPECT_NE(std::string::npos, MessageTexts(messages).find("no more memory"));
    EXPECT_TRUE(std::filesystem::is_empty(m_folder / "out"));
}

TEST_F(ExporterTest, AMissingStubIsReportedAndNothingIsLaunched)
{
    // Only the path changes; the stub itself still exists. The export gets through its dialog and
    // fails at the copy, before anything appears in the output folder.
    m_exporter.SetStubPath(m_folder.SystemPath("absent"));
    CMessageRecorder messages;
    m_pModule->ExportExe();
    ASSERT_EQ(1u, messages.GetCount());
    EXPECT_NE(std::string::npos, MessageTexts(messages).find("copying the run-time failed"));
    EXPECT_TRUE(m_launched.empty());
    EXPECT_TRUE(OutFiles().empty());
    EXPECT_FALSE(PathExists(GetAppDataFolder() + "\\exesrc.dll"));
}

TEST_F(ExporterTest, ARunningProgramIsNotOverwritten)
{
    // A program that runs from the target: the system refuses to write it.
    std::filesystem::create_directories(m_folder / "out");
    // A real executable is needed here, as the stub could not be started. The copy keeps the
    // permissions of the source, so it can be run.
    std::filesystem::copy_file("/bin/sleep", m_folder / "out/Synth");
    const std::string target = m_folder / "out/Synth";
    // posix_spawn takes non-const argument pointers, hence the casts. Thirty seconds is far longer
    // than the export needs, so the program is still running when the export tries to write it.
    char* argv[] = { const_cast<char*>(target.c_str()), const_cast<char*>("30"), nullptr };
    pid_t pid = 0;
    // posix_spawn returns the error number itself, and 0 on success.
    ASSERT_EQ(0, posix_spawn(&pid, target.c_str(), nullptr, nullptr, argv, environ));
    const Bytes before = ReadBytes(target);
    CMessageRecorder messages;
    m_pModule->ExportExe();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The checks wait until the child is killed and reaped, so a failed one cannot leave it
    // running.
    ASSERT_EQ(1u, messages.GetCount());
    EXPECT_EQ("The application can't overwrite the Synth exe file because\nit is currently running.\n\n"
              "Please close it and try exporting again\n", MessageTexts(messages));
    EXPECT_EQ(before, ReadBytes(target));
    EXPECT_TRUE(m_launched.empty());
}

TEST_F(ExporterTest, TheOverwriteQuestionDecidesAndItsBoxStopsTheAsking)
{
    std::filesystem::create_directories(m_folder / "out");
    // Three bytes, shorter than the stub, so a later size above 12 proves that the file was
    // replaced.
    WriteBytes(m_folder / "out/Synth", Bytes { 1, 2, 3 });
    int asked = 0;
    CScriptedAnswer<COverwriteFileDlg>::Set([&](COverwriteFileDlg&) { asked++; return intptr_t(IDCANCEL); });
    m_pModule->ExportExe();
    EXPECT_EQ(1, asked);
    EXPECT_EQ((Bytes { 1, 2, 3 }), ReadBytes(m_folder / "out/Synth"));

    // Accepting with the box ticked does two things: this export overwrites the file, and the
    // warning setting is switched off for the next ones.
    CScriptedAnswer<COverwriteFileDlg>::Set([&](COverwriteFileDlg& d) { asked++; d.m_dontAsk = 1; return intptr_t(IDOK); });
    m_pModule->ExportExe();
    EXPECT_EQ(2, asked);
    EXPECT_FALSE(CAppSettings::Instance().m_warnOverwrites);
    EXPECT_GT(ReadBytes(m_folder / "out/Synth").size(), kStubBytes.size());
    // The answer is still scripted and would count, so a total that stays at 2 shows the dialog
    // was not opened.
    m_pModule->ExportExe();     // not asked again
    EXPECT_EQ(2, asked);
}

TEST_F(ExporterTest, TheIconTravelsAsAnEntryWithItsPictureAndLauncherBeside)
{
    WriteBytes(m_folder / "six.ico", SixImageIconFile());
    Answer("Synth", m_folder.SystemPath("six.ico"));
    CMessageRecorder messages;
    m_pModule->ExportExe();
    EXPECT_EQ(0u, messages.GetCount()) << MessageTexts(messages);
    EXPECT_EQ((std::vector<std::string> { "Synth", "Synth.desktop", "Synth.png" }), OutFiles());
    PayloadExtractor reader;
    reader.Run(m_folder.SystemPath("out/Synth"));
    CExeIcon icon;
    ASSERT_TRUE(icon.FromEntry(reader.GetIconEntry()));
    // A group has a 6-byte header and 14 bytes for each image: 6 + 6 * 14 = 90. The icon file's
    // own directory uses 16 bytes an entry, so a copy of that would give 102.
    EXPECT_EQ(90u, icon.m_group.size());
    EXPECT_EQ(6u, DecodeIconPictures(icon).size());
}

TEST_F(ExporterTest, ABrokenIconIsSaidAndTheProgramKeepsTheDefault)
{
    Bytes file = SixImageIconFile();
    // IconFile puts the images last and in order, so the cut shortens only the sixth. Its
    // directory entry still gives the full size and now reaches 10 bytes past the end.
    file.erase(file.end() - 10, file.end());   // the last image runs past the end
    WriteBytes(m_folder / "cut.ico", file);
    Answer("Synth", m_folder.SystemPath("cut.ico"));
    CMessageRecorder messages;
    m_pModule->ExportExe();
    ASSERT_EQ(1u, messages.GetCount());
    EXPECT_NE(std::string::npos, MessageTexts(messages).find("image 6 does not lie inside the file"));
    // No default icon is installed here: the program carries none.
    EXPECT_EQ(std::vector<std::string> { "Synth" }, OutFiles());
    // A bad icon costs only the icon; the export still finishes and launches the program.
    EXPECT_EQ(1u, m_launched.size());
}

// The packer runs on the program's copy of the run-time before the payload
// is added: what it makes of the copy is the program's start, and the
// payload follows it.
TEST_F(ExporterTest, ThePackedCopyIsTheProgramsStartAndThePayloadFollowsIt)
{
    // This packer adds six bytes to the file it is given, which makes its work visible in the
    // result.
    m_exporter.GetPacker().SetProgram(Packer("appends", "printf PACKED >>\"$2\""));
    CMessageRecorder messages;
    m_pModule->ExportExe();
    EXPECT_EQ(0u, messages.GetCount()) << MessageTexts(messages);
    Bytes packed = kStubBytes;
    packed.insert(packed.end(), { 'P', 'A', 'C', 'K', 'E', 'D' });
    const Bytes bytes = ReadBytes(m_folder / "out/Synth");
    ASSERT_GT(bytes.size(), packed.size());
    EXPECT_TRUE(std::equal(packed.begin(), packed.end(), bytes.begin()));
    PayloadExtractor reader;
    ASSERT_EQ(kPayloadSuccess, reader.ReadPayload(m_folder.SystemPath("out/Synth")));
    // 12 stub bytes and 6 from the packer put the payload at 18. An offset of 12 would mean that
    // the packer was skipped.
    EXPECT_EQ(packed.size(), reader.GetEntry(0).m_offset);
    EXPECT_EQ(kStubBytes, ReadBytes(m_folder / "stub")) << "the run-time itself is never packed";
    EXPECT_FALSE(PathExists(GetAppDataFolder() + "\\exesrc.dll"));
    EXPECT_FALSE(PathExists(GetAppDataFolder() + "\\exesrc.dll.packing"));
    EXPECT_EQ(1u, m_launched.size());
}

// Whatever goes wrong with the packer, the program is written unpacked,
// one message says why, and nothing of the packer's work is left.
struct CPackerFailure
{
    // Serves as the test's name suffix and, where there is a script, as its file name too.
    const char* name;
    const char* script;         // null: no packer on the PATH; empty: a packer path with no file
    const char* said;           // in the message
};
void PrintTo(const CPackerFailure& c, std::ostream* os) { *os << c.name; }

class PackerFailureTest : public ExporterTest, public ::testing::WithParamInterface<CPackerFailure> {};

TEST_P(PackerFailureTest, KeepsTheUnpackedProgramAndSaysWhy)
{
    const CPackerFailure& c = GetParam();
    const char* pPath = std::getenv("PATH");
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string savedPath = pPath ? pPath : "";
    if (c.script == nullptr)
    {
        // A PATH with no packer on it (an empty folder) and nothing named.
        std::filesystem::create_directories(m_folder / "empty");
        ::setenv("PATH", (m_folder / "empty").c_str(), 1);
        m_exporter.GetPacker().SetProgram("");
    }
    else if (*c.script == '\0')
        m_exporter.GetPacker().SetProgram(m_folder / "packers/absent");
    else
        m_exporter.GetPacker().SetProgram(Packer(c.name, c.script));
    // Short, so that the hanging case ends soon. Its message speaks of 1 s, so the 400 ms are
    // expected to be rounded up to a full second in the text.
    m_exporter.GetPacker().SetTimeLimit(std::chrono::milliseconds(400));
    CMessageRecorder messages;
    const auto start = std::chrono::steady_clock::now();
    m_pModule->ExportExe();
    const auto took = std::chrono::steady_clock::now() - start;
    ::setenv("PATH", savedPath.c_str(), 1);

    // PATH is already restored at this point: a failed ASSERT leaves the function, and later tests
    // would otherwise inherit the empty folder.
    ASSERT_EQ(1u, messages.GetCount()) << MessageTexts(messages);
    const std::string text = MessageTexts(messages);
    // A position of 0 means that the message begins with this sentence; the reason may follow
    // anywhere after it.
    EXPECT_EQ(0u, text.find("The program \"Synth\" is written unpacked: ")) << text;
    EXPECT_NE(std::string::npos, text.find(c.said)) << text;
    EXPECT_EQ(MB_OK | MB_ICONINFORMATION, messages.GetMessages().front().style) << "a notice: the export went on";
    // Ten seconds is well above the limit of 400 ms and well below the 30 seconds of the hanging
    // script, so only a packer that was really stopped passes.
    EXPECT_LT(took, std::chrono::seconds(10)) << "a packer that hangs is stopped at its limit";

    // The program is the unpacked stub and its payload, and it is launched.
    const Bytes bytes = ReadBytes(m_folder / "out/Synth");
    ASSERT_GT(bytes.size(), kStubBytes.size());
    EXPECT_TRUE(std::equal(kStubBytes.begin(), kStubBytes.end(), bytes.begin()));
    PayloadExtractor reader;
    ASSERT_EQ(kPayloadSuccess, reader.ReadPayload(m_folder.SystemPath("out/Synth")));
    // An offset of 12 shows that the payload follows the untouched stub, also where the script
    // emptied or overwrote its copy.
    EXPECT_EQ(kStubBytes.size(), reader.GetEntry(0).m_offset);
    EXPECT_EQ(1u, m_launched.size());
    EXPECT_FALSE(PathExists(GetAppDataFolder() + "\\exesrc.dll.packing"));
}

// The script that leaves garbage exits with status 0, so success is not judged by the status
// alone. The hanging one uses exec, so that sleep takes the place of the shell and stopping that
// one process ends it. "$$" is the shell's own process number, so that script kills itself.
INSTANTIATE_TEST_SUITE_P(Failures, PackerFailureTest, ::testing::Values(
    CPackerFailure { "NoneInstalled", nullptr, "no packer (upx) is installed" },
    CPackerFailure { "Fails", "echo 'upx: NotCompressibleException' >&2; exit 2",
                     "the packer failed (status 2): upx: NotCompressibleException" },
    CPackerFailure { "DamagesItsCopyThenFails", ": >\"$2\"; exit 1", "the packer failed (status 1)" },
    CPackerFailure { "LeavesNoProgram", "printf garbage >\"$2\"", "the packer left no program" },
    CPackerFailure { "Hangs", "exec sleep 30", "the packer did not finish within 1 s and was stopped" },
    CPackerFailure { "KilledBySignal", "kill -9 $$", "the packer was ended by signal 9" },
    CPackerFailure { "Missing", "", "could not be started (No such file or directory)" }),
    ::testing::PrintToStringParamName());

// Shift or Ctrl held while the program is made: it is left unpacked, as
// asked, without a word.
TEST_F(ExporterTest, ShiftOrCtrlHeldSkipsThePacker)
{
    // With this packer a run would show, as it moves the payload from 12 to 18.
    m_exporter.GetPacker().SetProgram(Packer("appends", "printf PACKED >>\"$2\""));
    for (const unsigned key : { VK_SHIFT, VK_CONTROL })
    {
        SetKeyDown(key, true);
        CMessageRecorder messages;
        m_pModule->ExportExe();
        // Released before the checks, since a failed ASSERT would leave the key held for the tests
        // that follow.
        SetKeyDown(key, false);
        EXPECT_EQ(0u, messages.GetCount()) << MessageTexts(messages);
        PayloadExtractor reader;
        ASSERT_EQ(kPayloadSuccess, reader.ReadPayload(m_folder.SystemPath("out/Synth")));
        EXPECT_EQ(kStubBytes.size(), reader.GetEntry(0).m_offset) << "unpacked with key " << key;
        // Overwrite warnings are on, so a program left from the first key would bring up the
        // overwrite question for the second.
        std::filesystem::remove(m_folder / "out/Synth");
    }
}
}
