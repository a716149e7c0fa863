// `runtime -edit <file>`, headless: the document opened for editing and
// saved back (untouched: the file's bytes; plain stays plain, zipped stays
// zipped; edited: a second document reads the same components and links and
// saves the same bytes), a save that fails keeps the old file and says why,
// a save over a file changed on disk meanwhile asks first,
// quitting with changes asks, the menu's and the keys' undo and redo, the
// window's edit entry (owner notices, file and colour choices and code edits
// as undoable edits), and files that are no schematic. A document whose
// plug-in is not installed here keeps the plug-in's links, names it on a
// click and saves as it was read.
#include "app/CommandLineInfo.h"
#include "app/EditFrame.h"
#include "app/ExeApp.h"
#include "app/ExeDocument.h"
#include "app/SchematicArchive.h"
#include "app/ToolboxHost.h"
#include "audio/AsioDriverHost.h"
#include "catalogue/ConnType.h"
#include "components/Registry.h"
#include "components/gui/InstDialogs.h"
#include "components/gui/InstGraphicsValues.h"
#include "components/stream/InstVst2.h"
#include "core/InstInput.h"
#include "core/InstOptionSelector.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "core/InstFactory.h"
#include "editor/actions/LinkActions.h"
#include "editor/actions/ValueActions.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/file/PosixPath.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/ui/MessageService.h"
#include "platform/window/KeyState.h"
#include "platform/window/Menu.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "settings/AppFolders.h"
#include "settings/ProcessFlags.h"
#include "texteditor/EditChangeNotify.h"

#include "core/ModuleTestSupport.h"

#include "support/AppTestSupport.h"
#include "support/CaseNames.h"
#include "support/ComponentKinds.h"
#include "support/CountedSimulatedDriver.h"
#include "support/ExportedProgram.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kFileDialogKind = 103;
constexpr int kColourKind = 403;

// A schematic as a file would hold it: a top module "Song" with two stream
// adders, the first's output into the second's input, and a window size.
Bytes SongStream(bool zipped)
{
    CSynth synth;
    auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
    pTop->SetCaption("Song");
    CInst* pFirst = Place(pTop.get(), ComponentKinds::kAddKind, 4, 4, "first");
    CInst* pSecond = Place(pTop.get(), ComponentKinds::kAddKind, 20, 4, "second");
    pTop->AddLink(pFirst, pSecond, 0, 0);
    CDocumentStreamHeader header;
    header.m_windowWidth = 320;
    header.m_windowHeight = 240;
    CDocumentStreamFields fields;
    fields.m_viewScale = 2.0f;
    fields.m_defaultZoom = 8.0f;
    fields.m_title = "Song";
    const Bytes plain = ExportedStreamBytes(synth, *pTop, header, fields);
    if (!zipped)
        return plain;
    CMemFile file(1024);
    SchematicZipArchive zip(&file, false);
    zip.SetAlwaysZip(true);
    zip.GetArchive().Write(plain.data(), plain.size());
    zip.Close();
    return ContentOf(file);
}

// "caption" of each component of the top module, then its links.
std::vector<std::string> Shape(CEXEDoc& doc)
{
    std::vector<std::string> shape;
    CModuleContents* pContents = doc.GetTopModule()->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
        shape.push_back(pContents->GetInstAt(i)->GetCaption().Std());
    for (const std::string& link : Links(doc.GetTopModule()))
        shape.push_back(link);
    return shape;
}

bool IsZip(const Bytes& bytes)
{
    return bytes.size() > 2 && bytes[0] == 'P' && bytes[1] == 'K';
}

constexpr int kPluginKind = 140;
constexpr const char* kInstalled = "http://drobilla.net/plugins/mda/Overdrive";
// As long as the installed one's URI, so the stream's other bytes stay put.
constexpr const char* kMissing = "http://drobilla.net/plugins/mda/Overdrivx";

// Adder -> both inputs of the plug-in; its outputs -> two adders; the
// drive parameter moved away from its default so the state is its own.
Bytes SongWithPlugin()
{
    CSynth synth;
    auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
    pTop->SetCaption("Song");
    CInst* pSource = Place(pTop.get(), ComponentKinds::kAddKind, 4, 4, "source");
    auto* pPlugin = dynamic_cast<CInstVst2*>(Place(pTop.get(), kPluginKind, 20, 4, "effect"));
    CInst* pLeft = Place(pTop.get(), ComponentKinds::kAddKind, 40, 4, "left");
    CInst* pRight = Place(pTop.get(), ComponentKinds::kAddKind, 40, 14, "right");
    EXPECT_TRUE(pPlugin && pPlugin->LoadPlugin(kInstalled)) << (pPlugin ? pPlugin->GetLoadError().Std() : "");
    if (!pPlugin || !pPlugin->GetPlugin())
        return {};
    pPlugin->GetPlugin()->SetParameter(0, 0.75f);
    EXPECT_TRUE(pTop->AddLink(pSource, pPlugin, 0, 0));
    EXPECT_TRUE(pTop->AddLink(pSource, pPlugin, 0, 1));
    EXPECT_TRUE(pTop->AddLink(pPlugin, pLeft, 0, 0));
    EXPECT_TRUE(pTop->AddLink(pPlugin, pRight, 1, 0));
    CDocumentStreamHeader header;
    CDocumentStreamFields fields;
    fields.m_title = "Song";
    return ExportedStreamBytes(synth, *pTop, header, fields);
}

// The stream with every copy of one text replaced by another as long.
Bytes Replaced(Bytes bytes, const std::string& from, const std::string& to)
{
    int count = 0;
    for (auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end()); it != bytes.end();
         it = std::search(it, bytes.end(), from.begin(), from.end()))
    {
        std::copy(to.begin(), to.end(), it);
        count++;
    }
    // The record's URI and the one its saved state names.
    EXPECT_EQ(2, count) << from;
    return bytes;
}

class EditFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
        m_savedMode = IsApplicationMode();
        SetApplicationMode(false);
    }
    void TearDown() override
    {
        HeadlessSetModifiers(false, false, false);
        SetApplicationMode(m_savedMode);
        // A loaded document names the About box after its title.
        SetAboutText("");
        SetAboutTitle("About This Application");
    }

    std::string SongFile(bool zipped = false)
    {
        const std::string path = m_folder / "song.kvb";
        WriteBytes(path, SongStream(zipped));
        return path;
    }

    // The document opened for editing in a headless frame.
    struct CEditing
    {
        CEXEDoc doc;
        CEditFrame frame { doc };
    };
    std::unique_ptr<CEditing> Open(const std::string& path)
    {
        auto editing = std::make_unique<CEditing>();
        CString error;
        EXPECT_TRUE(editing->doc.OpenForEdit(path, &error)) << error.Std();
        EXPECT_TRUE(editing->frame.Create(WindowBackend::Headless));
        return editing;
    }
    static CSchematicModifier& Modifier(CEditing& editing)
    {
        return static_cast<CSchematicModifier&>(editing.frame.GetSchematicWnd().GetModifier());
    }
    // The link of the song removed through the window's edit entry.
    static bool DeleteTheLink(CEditing& editing)
    {
        CModuleContents* pContents = editing.doc.GetTopModule()->GetContents();
        return editing.frame.GetSchematicWnd().PerformAction(std::make_unique<ActDeleteLink>(
            &Modifier(editing), CInstRef(pContents->GetInstAt(0)), 2, CInstRef(pContents->GetInstAt(1)), 0));
    }
    // The files in the folder besides the song (temporary files left over).
    std::vector<std::string> OtherFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            if (entry.path().filename() != "song.kvb")
                names.push_back(entry.path().filename().string());
        return names;
    }

    CAppTempFolder m_folder;
    CMessageRecorder m_messages;
    bool m_savedMode = false;
};

TEST_F(EditFrameTest, EditOptionTakesTheFileAndABareOneNone)
{
    const char* const withFile[] = { "runtime", "-edit", "song.kvb" };
    CCommandLineInfoEx line;
    line.ParseCommandLine(3, withFile);
    CString value;
    EXPECT_TRUE(line.GetOptionValue("edit", value));
    EXPECT_EQ(CString("song.kvb"), value);

    const char* const absolute[] = { "runtime", "-edit", "/home/me/song.kvb", "/nologo" };
    CCommandLineInfoEx absoluteLine;
    absoluteLine.ParseCommandLine(4, absolute);
    EXPECT_TRUE(absoluteLine.GetOptionValue("edit", value));
    EXPECT_EQ(CString("/home/me/song.kvb"), value) << "a POSIX path is no flag";
    EXPECT_TRUE(absoluteLine.HasOption("nologo"));

    const char* const bare[] = { "runtime", "-edit" };
    CCommandLineInfoEx bareLine;
    bareLine.ParseCommandLine(2, bare);
    EXPECT_TRUE(bareLine.HasOption("edit"));
    EXPECT_FALSE(bareLine.GetOptionValue("edit", value));
}

class SaveUntouchedTest : public EditFrameTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SaveUntouchedTest, GivesTheFilesBytesInTheFormItWasRead)
{
    const std::string path = SongFile(GetParam());
    const Bytes before = ReadBytes(path);
    auto editing = Open(path);
    EXPECT_FALSE(IsApplicationMode()) << "editing leaves application mode off";
    EXPECT_TRUE(editing->frame.GetSchematicWnd().CanEdit());
    EXPECT_EQ(editing->doc.GetTopModule(), editing->doc.GetSynth().GetCurrentModule()) << "the top module is shown";
    EXPECT_TRUE(editing->frame.Save());
    const Bytes after = ReadBytes(path);
    EXPECT_EQ(GetParam(), IsZip(after));
    EXPECT_TRUE(before == after) << "saving untouched writes the bytes read";
    EXPECT_TRUE(OtherFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, SaveUntouchedTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Zipped" : "Plain"; });

TEST_F(EditFrameTest, EditedSaveReopensWithTheSameComponentsAndLinksAndSavesTheSameBytes)
{
    const std::string path = SongFile();
    auto editing = Open(path);
    ASSERT_TRUE(DeleteTheLink(*editing));
    CInst* pFirst = editing->doc.GetTopModule()->GetContents()->GetInstAt(0);
    ASSERT_TRUE(editing->frame.GetSchematicWnd().PerformAction(
        std::make_unique<ActRenameComponent>(&Modifier(*editing), CInstRef(pFirst), "renamed")));
    EXPECT_TRUE(editing->frame.IsModified());
    ASSERT_TRUE(editing->frame.Save());
    EXPECT_FALSE(editing->frame.IsModified());
    const std::vector<std::string> edited = Shape(editing->doc);
    const Bytes saved = ReadBytes(path);

    auto reopened = Open(path);
    EXPECT_EQ(edited, Shape(reopened->doc));
    EXPECT_EQ((std::vector<std::string> { "renamed", "second" }), Shape(reopened->doc));
    ASSERT_TRUE(reopened->frame.Save());
    EXPECT_TRUE(saved == ReadBytes(path)) << "saving the reopened file again gives the same bytes";
}

// The status bar speaks as soon as the frame shows the schematic, before
// the pointer's first move: "Ready" for a file opened, saved and reopened;
// a damaged recent.dat's message stays over it.
TEST_F(EditFrameTest, StatusBarSaysReadyAtOnceAndADamagedRecentListOverIt)
{
    const std::string recent = MapToPosixPath(CToolboxHost(GetAppDataFolder()).GetRecentPath());
    std::filesystem::remove(recent);
    const std::string path = SongFile();
    {
        auto editing = Open(path);
        EXPECT_EQ("Ready", editing->frame.GetStatusBar().GetPaneText(0).Std());
        ASSERT_TRUE(DeleteTheLink(*editing));
        ASSERT_TRUE(editing->frame.Save());
    }
    {
        auto reopened = Open(path);
        EXPECT_EQ("Ready", reopened->frame.GetStatusBar().GetPaneText(0).Std()) << "reopened";
    }
    WriteBytes(recent, Bytes { 0x83, 0x00, 0x07 });
    {
        auto damaged = Open(path);
        EXPECT_EQ(0u, damaged->frame.GetStatusBar().GetPaneText(0).Find("The recently used toolbox list"))
            << damaged->frame.GetStatusBar().GetPaneText(0).Std();
    }
    std::filesystem::remove(recent);
    std::filesystem::remove(recent + ".damaged");
}

TEST_F(EditFrameTest, MissingFileStartsEmptyAndIsWrittenOnSave)
{
    const std::string path = m_folder / "new.kvb";
    auto editing = Open(path);
    ASSERT_NE(nullptr, editing->doc.GetTopModule());
    EXPECT_EQ(0, editing->doc.GetTopModule()->GetContents()->GetInstCount());
    EXPECT_STREQ("new", editing->doc.GetTopModule()->GetCaption());
    ASSERT_TRUE(editing->frame.Save());
    auto reopened = Open(path);
    EXPECT_STREQ("new", reopened->doc.GetTopModule()->GetCaption());
    EXPECT_EQ(0u, m_messages.GetCount());
}

// A file the save makes gets the mode any new file gets under the user's
// umask (not the temporary file's private 0600); a file that was there
// keeps its own, whatever the umask.
struct CSaveModeCase
{
    const char* name;
    mode_t umask;
    int existing;           // -1: no file before the save
    mode_t expected;
};
void PrintTo(const CSaveModeCase& c, std::ostream* os) { *os << c.name; }

class SaveModeTest : public EditFrameTest, public ::testing::WithParamInterface<CSaveModeCase>
{
};

TEST_P(SaveModeTest, NewFileTakesTheUmaskAndAnOldOneKeepsItsMode)
{
    const CSaveModeCase& c = GetParam();
    const std::string path = c.existing < 0 ? m_folder / "new.kvb" : SongFile();
    if (c.existing >= 0)
    {
        ASSERT_EQ(0, ::chmod(path.c_str(), mode_t(c.existing)));
    }
    const mode_t saved = ::umask(c.umask);
    bool written = false;
    {
        auto editing = Open(path);
        written = editing->frame.Save();
    }
    ::umask(saved);
    ASSERT_TRUE(written);
    struct stat info {};
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    EXPECT_EQ(c.expected, info.st_mode & 07777) << std::oct << (info.st_mode & 07777);
    EXPECT_EQ(0u, m_messages.GetCount());
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveModeTest, ::testing::Values(
    CSaveModeCase { "NewUnderUmask022", 022, -1, 0644 },
    CSaveModeCase { "NewUnderUmask027", 027, -1, 0640 },
    CSaveModeCase { "NewUnderUmask002", 002, -1, 0664 },
    CSaveModeCase { "ExistingPrivateKept", 022, 0600, 0600 },
    CSaveModeCase { "ExistingSharedKeptUnderAStricterUmask", 077, 0664, 0664 },
    CSaveModeCase { "ExistingExecutableKept", 022, 0750, 0750 }),
    ::testing::PrintToStringParamName());

// A new file keeps the room the process has for compiled code, and writes
// it: opening the file again (here, or in the next process) leaves the
// code-buffer size as it was, not 0, at which nothing would compile.
TEST_F(EditFrameTest, ANewFileKeepsTheCodeBufferSizeThroughSaveAndReopen)
{
    const int before = GetMaxCodeSize();
    constexpr int room = 1 << 20;
    SetMaxCodeSize(room);
    const std::string path = m_folder / "new.kvb";
    {
        auto editing = Open(path);
        EXPECT_EQ(room, GetMaxCodeSize()) << "starting empty";
        ASSERT_TRUE(editing->frame.Save());
    }
    SetMaxCodeSize(room / 2);
    auto reopened = Open(path);
    EXPECT_EQ(room, GetMaxCodeSize()) << "the saved file's field";
    SetMaxCodeSize(before);
}

TEST_F(EditFrameTest, SaveThatFailsSaysWhyAndKeepsTheOldFile)
{
    const std::string path = SongFile();
    const Bytes before = ReadBytes(path);
    auto editing = Open(path);
    ASSERT_TRUE(DeleteTheLink(*editing));
    // A file-size limit below the new stream: the write fails (SIGXFSZ is
    // ignored, as the run-time ignores it).
    rlimit saved {};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    const bool saved_ok = editing->frame.Save();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved_ok);
    ASSERT_EQ(1u, m_messages.GetCount());
    EXPECT_NE(std::string::npos, m_messages.GetMessages()[0].text.Std().find("could not be saved"));
    EXPECT_NE(std::string::npos, m_messages.GetMessages()[0].text.Std().find("too large"));
    EXPECT_TRUE(before == ReadBytes(path)) << "the old file stays";
    EXPECT_TRUE(OtherFiles().empty()) << "no temporary file is left";
    EXPECT_TRUE(editing->frame.IsModified());
}

struct QuitCase
{
    const char* name;
    int answer;
    bool closes;
    bool saves;
};

void PrintTo(const QuitCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuitWithChangesTest : public EditFrameTest, public ::testing::WithParamInterface<QuitCase>
{
};

TEST_P(QuitWithChangesTest, AsksAndDoesWhatTheAnswerSays)
{
    const QuitCase& c = GetParam();
    const std::string path = SongFile();
    const Bytes before = ReadBytes(path);
    auto editing = Open(path);
    ASSERT_TRUE(DeleteTheLink(*editing));
    m_messages.QueueAnswer(c.answer);
    editing->frame.SendCommand(CEditFrame::kCommandQuit);
    ASSERT_EQ(1u, m_messages.GetCount());
    EXPECT_EQ(unsigned(MB_YESNOCANCEL), m_messages.GetMessages()[0].style & MB_TYPEMASK);
    EXPECT_EQ(!c.closes, editing->frame.IsCreated());
    EXPECT_EQ(c.saves, !(before == ReadBytes(path)));
}

INSTANTIATE_TEST_SUITE_P(Answers, QuitWithChangesTest, ::testing::Values(
    QuitCase { "Yes", IDYES, true, true }, QuitCase { "No", IDNO, true, false },
    QuitCase { "Cancel", IDCANCEL, false, false }, QuitCase { "NoBoxShown", 0, false, false }), RowName());

// A save that finds the file changed on disk since this window read or
// last wrote it asks before replacing it; nothing is written without Yes.
// The outside write is another program's: other bytes, the same bytes again
// (no change), or a file made where there was none at the open.
struct OutsideWriteCase
{
    const char* name;
    enum Write { none, otherBytes, sameBytes, madeNew } write;
    int answer;             // queued for a question; unused when none comes
    bool asks;
    bool writes;
};

void PrintTo(const OutsideWriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaveAfterOutsideWriteTest : public EditFrameTest, public ::testing::WithParamInterface<OutsideWriteCase>
{
};

TEST_P(SaveAfterOutsideWriteTest, AsksBeforeReplacingAChangedFile)
{
    const OutsideWriteCase& c = GetParam();
    const bool madeNew = c.write == OutsideWriteCase::madeNew;
    const std::string path = madeNew ? m_folder / "new.kvb" : SongFile();
    // Made before the editor's engine runs (a second engine would take its place).
    const Bytes outside = c.write == OutsideWriteCase::sameBytes ? ReadBytes(path) : SongStream(true);
    auto editing = Open(path);
    ASSERT_TRUE(madeNew || DeleteTheLink(*editing));
    if (c.write != OutsideWriteCase::none)
        WriteBytes(path, outside);
    const Bytes before = c.write == OutsideWriteCase::none ? ReadBytes(path) : outside;
    m_messages.QueueAnswer(c.answer);

    const bool saved = editing->frame.Save();

    EXPECT_EQ(c.writes, saved);
    ASSERT_EQ(c.asks ? 1u : 0u, m_messages.GetCount());
    if (c.asks)
    {
        const CRecordedMessage question = m_messages.GetMessages()[0];
        EXPECT_EQ(unsigned(MB_YESNO), question.style & MB_TYPEMASK);
        EXPECT_NE(std::string::npos, question.text.Std().find("changed on disk")) << question.text.Std();
        EXPECT_NE(std::string::npos, question.text.Std().find(path)) << question.text.Std();
    }
    EXPECT_EQ(c.writes, !(before == ReadBytes(path))) << "the file as the outside write left it, unless Yes";
    EXPECT_EQ(!c.writes && !madeNew, editing->frame.IsModified()) << "unsaved changes stay unsaved";
    EXPECT_TRUE(OtherFiles().empty() || madeNew);
}

INSTANTIATE_TEST_SUITE_P(Writes, SaveAfterOutsideWriteTest, ::testing::Values(
    OutsideWriteCase { "NoneSavesUnasked", OutsideWriteCase::none, IDNO, false, true },
    OutsideWriteCase { "SameBytesAgainSavesUnasked", OutsideWriteCase::sameBytes, IDNO, false, true },
    OutsideWriteCase { "OtherBytesAnsweredNoKeepsThem", OutsideWriteCase::otherBytes, IDNO, true, false },
    OutsideWriteCase { "OtherBytesAnsweredYesReplacesThem", OutsideWriteCase::otherBytes, IDYES, true, true },
    OutsideWriteCase { "OtherBytesWithNoBoxShownKeepsThem", OutsideWriteCase::otherBytes, 0, true, false },
    OutsideWriteCase { "MadeWhereNoneWasAnsweredNoKeepsIt", OutsideWriteCase::madeNew, IDNO, true, false },
    OutsideWriteCase { "MadeWhereNoneWasAnsweredYesReplacesIt", OutsideWriteCase::madeNew, IDYES, true, true }),
    RowName());

// Two editors on one file: the first saves (twice: its own writes never
// ask), the second's save asks and, answered No, leaves the first's file;
// a Quit whose save is refused that way keeps the window.
TEST_F(EditFrameTest, TwoWindowsOnOneFileTheLaterSaveAsksInsteadOfUndoingTheOther)
{
    const std::string path = SongFile();
    auto first = Open(path);
    auto second = Open(path);
    ASSERT_TRUE(DeleteTheLink(*first));
    ASSERT_TRUE(first->frame.Save());
    CInst* pFirst = first->doc.GetTopModule()->GetContents()->GetInstAt(0);
    ASSERT_TRUE(first->frame.GetSchematicWnd().PerformAction(
        std::make_unique<ActRenameComponent>(&Modifier(*first), CInstRef(pFirst), "renamed")));
    ASSERT_TRUE(first->frame.Save());
    ASSERT_EQ(0u, m_messages.GetCount()) << "a window's own saves do not ask";
    const Bytes firsts = ReadBytes(path);

    CInst* pSecond = second->doc.GetTopModule()->GetContents()->GetInstAt(1);
    ASSERT_TRUE(second->frame.GetSchematicWnd().PerformAction(
        std::make_unique<ActRenameComponent>(&Modifier(*second), CInstRef(pSecond), "other")));
    m_messages.QueueAnswer(IDNO);
    EXPECT_FALSE(second->frame.Save());
    ASSERT_EQ(1u, m_messages.GetCount());
    EXPECT_TRUE(firsts == ReadBytes(path)) << "the first window's save stays";
    EXPECT_TRUE(second->frame.IsModified());

    m_messages.QueueAnswer(IDYES);  // save before quitting
    m_messages.QueueAnswer(IDNO);   // but do not replace the file
    second->frame.SendCommand(CEditFrame::kCommandQuit);
    EXPECT_EQ(3u, m_messages.GetCount());
    EXPECT_TRUE(second->frame.IsCreated()) << "a save refused keeps the window";
    EXPECT_TRUE(firsts == ReadBytes(path));
}

// The schematic plays as it is edited: a reset request of its ASIO driver
// (a JACK server that changed its block size) restarts the driver through
// the editor's frame, as the run-time's main window does; once the frame
// has gone nobody answers it.
TEST_F(EditFrameTest, DriverResetRequestRestartsTheAsioDriverThroughTheEditorsFrame)
{
    constexpr int kAsioOutKind = 160;
    auto pMade = std::make_shared<int>(0);
    InitMainThread();
    // What earlier tests of this process posted (their messages) is not
    // this test's.
    RunMainLoopFor(20);
    const size_t messagesBefore = m_messages.GetCount();
    InstallAsioDriverHost();
    CAsioDriverHost& host = CAsioDriverHost::Instance();
    host.SetDriverTable(CountedSimulatedDriver(pMade));
    {
        CSynth synth;
        auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
        pTop->SetCaption("Song");
        Place(pTop.get(), kAsioOutKind, 20, 4, "out");
        CDocumentStreamFields fields;
        fields.m_title = "Song";
        // Room for the output's code (the settings' default size), whatever
        // size the documents of earlier tests of this process left.
        fields.m_codeBufferSize = 500000;
        WriteBytes(m_folder / "song.kvb", ExportedStreamBytes(synth, *pTop, CDocumentStreamHeader(), fields));
    }
    auto editing = Open(m_folder / "song.kvb");
    auto* pOut = dynamic_cast<CInstOptionSelector*>(editing->doc.GetSynth().GetAsioOut());
    ASSERT_NE(nullptr, pOut);
    pOut->SelectOption(0, true);
    ASSERT_EQ(1, *pMade);
    ASSERT_TRUE(host.IsOpen());

    ExpectResetRequestRestartsTheDriver(host, *pMade, editing->doc.GetSynth());

    editing->frame.DestroyWindow();
    host.Message(3, 0);
    RunMainLoopFor(50);
    EXPECT_EQ(2, *pMade);
    editing.reset();
    host.UnloadDriver();
    host.SetDriverTable(DefaultAudioDrivers());
    SetAudioDriverHost(nullptr);
    EXPECT_EQ(messagesBefore, m_messages.GetCount()) << m_messages.GetMessages().back().text.Std();
}

TEST_F(EditFrameTest, QuitWithoutChangesClosesWithoutAsking)
{
    auto editing = Open(SongFile());
    editing->frame.SendCommand(CEditFrame::kCommandQuit);
    EXPECT_FALSE(editing->frame.IsCreated());
    EXPECT_EQ(0u, m_messages.GetCount());
}

TEST_F(EditFrameTest, UndoAndRedoFromTheMenuAndTheirKeys)
{
    auto editing = Open(SongFile());
    const std::vector<std::string> linked = Shape(editing->doc);
    const CMenu* pBar = editing->frame.GetMenuBar();
    ASSERT_NE(nullptr, pBar);
    EXPECT_NE(0u, pBar->FindItem(CEditFrame::kCommandUndo)->flags & MF_GRAYED) << "nothing to undo yet";
    ASSERT_TRUE(DeleteTheLink(*editing));
    const std::vector<std::string> unlinked = Shape(editing->doc);
    ASSERT_NE(linked, unlinked);
    EXPECT_EQ(0u, pBar->FindItem(CEditFrame::kCommandUndo)->flags & MF_GRAYED) << "the edit's notice updated the menu";

    editing->frame.SendCommand(CEditFrame::kCommandUndo);
    EXPECT_EQ(linked, Shape(editing->doc));
    EXPECT_FALSE(editing->frame.IsModified()) << "undo came back to the file as read";
    editing->frame.SendCommand(CEditFrame::kCommandRedo);
    EXPECT_EQ(unlinked, Shape(editing->doc));
    EXPECT_TRUE(editing->frame.IsModified());

    HeadlessSetModifiers(false, true, false);
    EXPECT_TRUE(editing->frame.TranslateAccelerator('Z'));
    EXPECT_EQ(linked, Shape(editing->doc));
    EXPECT_TRUE(editing->frame.TranslateAccelerator('Y'));
    EXPECT_EQ(unlinked, Shape(editing->doc));
    HeadlessSetModifiers(false, false, false);
    EXPECT_FALSE(editing->frame.TranslateAccelerator('Z')) << "plain Z is the window's (quick insert)";
    HeadlessSetModifiers(false, true, false);
    EXPECT_FALSE(editing->frame.TranslateAccelerator('S')) << "Ctrl+S is the window's";
}

// The parent of the schematic window hears each edit begin and end.
class CNoticeFrame : public CWnd
{
public:
    ~CNoticeFrame() override { DestroyWindow(); }
    intptr_t OnNotify(uintptr_t wParam, CNotifyRecord& record) override
    {
        m_codes.push_back(int(wParam) * 10 + record.code);
        return 0;
    }
    std::vector<int> m_codes;
};

TEST_F(EditFrameTest, EditEntryTellsTheOwnerBeforeAndAfterAndTakesBackChoices)
{
    auto editing = Open(SongFile());
    CSchematicWnd& wnd = editing->frame.GetSchematicWnd();
    CNoticeFrame owner;
    ASSERT_TRUE(owner.CreateTopLevel("owner", CRect(0, 0, 10, 10), WindowBackend::Headless));
    wnd.SetOwner(&owner);
    EXPECT_FALSE(wnd.PerformAction(nullptr));
    EXPECT_TRUE(owner.m_codes.empty()) << "a null action does nothing";

    auto* pDialog = static_cast<CInstFileDialog*>(Place(editing->doc.GetTopModule(), kFileDialogKind, 40, 4, "dialog"));
    ASSERT_NE(nullptr, pDialog);
    CStringArray start;
    start.Add("old.wav");
    pDialog->SetEditText(&start);
    wnd.RecordFileChoice(pDialog, "old.wav", "new.wav");
    EXPECT_EQ((std::vector<int> { 10, 11 }), owner.m_codes);
    EXPECT_EQ(CString("new.wav"), pDialog->GetPath());
    EXPECT_TRUE(wnd.UndoEdit());
    EXPECT_EQ(CString("old.wav"), pDialog->GetPath()) << "the choice is taken back";

    // A code edit that ended (the Text component's notice) is one edit.
    const size_t before = owner.m_codes.size();
    EditChangeNotify same;
    same.sender = pDialog;
    same.oldText = "a";
    same.newText = "a";
    CWnd::SendNotify(&wnd, kTextNotifyId, same);
    EXPECT_EQ(before, owner.m_codes.size()) << "an unchanged text is no edit";
    EditChangeNotify code;
    code.sender = pDialog;
    code.oldText = "old.wav";
    code.newText = "code.wav";
    CWnd::SendNotify(&wnd, kTextNotifyId, code);
    EXPECT_EQ(before + 2, owner.m_codes.size());
    EXPECT_EQ(CString("code.wav"), pDialog->GetPath());
    EXPECT_TRUE(wnd.UndoEdit());
    EXPECT_EQ(CString("old.wav"), pDialog->GetPath());
    wnd.SetOwner(nullptr);
}

TEST_F(EditFrameTest, ColourChoiceIsUndoableInTheEditorAndImmediateInApplicationMode)
{
    auto editing = Open(SongFile());
    CSchematicWnd& wnd = editing->frame.GetSchematicWnd();
    auto* pColour = static_cast<CInstColour*>(Place(editing->doc.GetTopModule(), kColourKind, 40, 4, "colour"));
    ASSERT_NE(nullptr, pColour);
    ASSERT_EQ(0xFF000000u, pColour->GetColour());
    wnd.RecordColourChoice(pColour, 0, 0x0000FF, 1);
    EXPECT_EQ(0xFFFF0000u, pColour->GetColour()) << "COLORREF red";
    EXPECT_TRUE(wnd.CanUndo());
    EXPECT_TRUE(wnd.UndoEdit());
    EXPECT_EQ(0xFF000000u, pColour->GetColour());

    SetApplicationMode(true);
    wnd.RecordColourChoice(pColour, 0, 0x00FF00, 1);
    EXPECT_EQ(0xFF00FF00u, pColour->GetColour());
    EXPECT_FALSE(wnd.CanUndo()) << "nothing is edited in a running application";
}

struct BadFileCase
{
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* says;
};

void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadFileTest : public EditFrameTest, public ::testing::WithParamInterface<BadFileCase>
{
};

TEST_P(BadFileTest, IsRefusedWithOneSentenceAndNothingWritten)
{
    const std::string path = m_folder / "song.kvb";
    GetParam().make(path);
    CEXEDoc doc;
    CString error;
    EXPECT_FALSE(doc.OpenForEdit(path, &error));
    EXPECT_NE(std::string::npos, error.Std().find("cannot be opened for editing")) << error.Std();
    EXPECT_NE(std::string::npos, error.Std().find(GetParam().says)) << error.Std();
    EXPECT_EQ(nullptr, doc.GetTopModule());
    EXPECT_TRUE(OtherFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::Values(
    BadFileCase { "NoSchematic", [](const std::string& p) { WriteBytes(p, TextBytes(300)); }, "no whole schematic" },
    BadFileCase { "Truncated", [](const std::string& p) {
        Bytes b = SongStream(false);
        b.erase(b.end() - 9, b.end());
        WriteBytes(p, b);
    }, "no whole schematic" },
    BadFileCase { "TruncatedZip", [](const std::string& p) {
        Bytes b = SongStream(true);
        b.resize(b.size() / 2);
        WriteBytes(p, b);
    }, "no whole schematic" },
    BadFileCase { "Empty", [](const std::string& p) { WriteBytes(p, {}); }, "no whole schematic" },
    BadFileCase { "Folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "not a file" },
    BadFileCase { "Unreadable", [](const std::string& p) {
        // A link to itself cannot be opened, whoever runs the test.
        std::filesystem::create_symlink(p, p);
    }, "symbolic links" }), RowName());
TEST_F(EditFrameTest, AMissingPlugInKeepsItsLinksTheClickNamesItAndTheSaveIsTheFile)
{
    const Bytes installed = SongWithPlugin();
    ASSERT_FALSE(installed.empty());
    const std::string path = m_folder / "song.kvb";
    const Bytes missing = Replaced(installed, kInstalled, kMissing);
    WriteBytes(path, missing);

    // Where it was installed, the document has these links.
    std::vector<std::string> linksThere;
    {
        const std::string there = m_folder / "there.kvb";
        WriteBytes(there, installed);
        CEXEDoc doc;
        CString error;
        ASSERT_TRUE(doc.OpenForEdit(there, &error)) << error.Std();
        linksThere = Links(doc.GetTopModule());
        ASSERT_EQ(4u, linksThere.size());
    }

    CEXEDoc doc;
    CString error;
    ASSERT_TRUE(doc.OpenForEdit(path, &error)) << error.Std();
    CModuleContents* pContents = doc.GetTopModule()->GetContents();
    CInstVst2* pPlugin = nullptr;
    for (int i = 0; i < pContents->GetInstCount() && !pPlugin; i++)
        pPlugin = dynamic_cast<CInstVst2*>(pContents->GetInstAt(i));
    ASSERT_NE(nullptr, pPlugin);
    EXPECT_TRUE(pPlugin->HasLoadFailed());
    EXPECT_EQ(nullptr, pPlugin->GetPlugin());
    ASSERT_EQ(2, pPlugin->GetInputCount());
    ASSERT_EQ(2, pPlugin->GetOutputCount());
    for (int i = 0; i < 2; i++)
    {
        EXPECT_EQ(ConnTemplate, pPlugin->GetInputAt(short(i))->GetType()) << "input " << i;
        EXPECT_EQ(ConnTemplate, pPlugin->GetOutputAt(short(i))->GetType()) << "output " << i;
    }
    EXPECT_EQ(linksThere, Links(doc.GetTopModule()));

    ASSERT_EQ(0u, m_messages.GetCount()) << "the load itself says nothing";
    MouseEvent click;
    click.m_kind = 0;
    pPlugin->OnEditMouse(&click);
    ASSERT_EQ(1u, m_messages.GetCount());
    const std::string text = m_messages.GetMessages()[0].text.Std();
    EXPECT_NE(std::string::npos, text.find("Failed to load the VST plugin:")) << text;
    EXPECT_NE(std::string::npos, text.find(kMissing)) << text;

    const std::string saved = doc.WriteEditedStream();
    EXPECT_TRUE(Bytes(saved.begin(), saved.end()) == missing) << "the saved document differs from the file read";
}

TEST_F(EditFrameTest, MissingPlugInsAreSaidInOneBoxUnderTheEditorsNameAfterTheLoad)
{
    const Bytes installed = SongWithPlugin();
    ASSERT_FALSE(installed.empty());
    for (const bool isMissing : { false, true })
    {
        const std::string path = m_folder / "song.kvb";
        WriteBytes(path, isMissing ? Replaced(installed, kInstalled, kMissing) : installed);
        auto editing = Open(path);
        const size_t before = m_messages.GetCount();
        editing->frame.ReportMissingPlugins();
        ASSERT_EQ(before + (isMissing ? 1u : 0u), m_messages.GetCount()) << (isMissing ? "missing" : "installed");
        if (!isMissing)
            continue;
        const CRecordedMessage message = m_messages.GetMessages().back();
        EXPECT_EQ(CString(CEditFrame::kEditorName), message.caption);
        const std::string text = message.text.Std();
        EXPECT_NE(std::string::npos, text.find(kMissing)) << text;
        EXPECT_NE(std::string::npos, text.find("LV2 folders searched: ")) << text;
    }
}

TEST_F(EditFrameTest, AChangeInAPlugInsOwnWindowMakesQuitAskEvenAfterAnUndo)
{
    InitMainThread();       // the plug-in's change is passed on from the main loop
    const Bytes installed = SongWithPlugin();
    ASSERT_FALSE(installed.empty());
    const std::string path = m_folder / "song.kvb";
    WriteBytes(path, installed);
    auto editing = Open(path);
    RunPendingWork();
    ASSERT_FALSE(editing->frame.IsModified()) << "the load restored the plug-in's state: no change";
    CModuleContents* pContents = editing->doc.GetTopModule()->GetContents();
    CInstVst2* pPlugin = nullptr;
    for (int i = 0; i < pContents->GetInstCount() && !pPlugin; i++)
        pPlugin = dynamic_cast<CInstVst2*>(pContents->GetInstAt(i));
    ASSERT_TRUE(pPlugin && pPlugin->GetPlugin());

    // The drive moved in the plug-in's window, as its UI writes the port.
    pPlugin->GetPlugin()->SetParameter(0, 0.25f);
    RunPendingWork();
    EXPECT_TRUE(editing->frame.IsModified());
    EXPECT_NE(std::string::npos, editing->frame.MakeCaption().Std().find(" *"));
    // An edit undone does not take the plug-in's change back (the
    // source's output, after its two inputs, to the plug-in).
    ASSERT_TRUE(editing->frame.GetSchematicWnd().PerformAction(std::make_unique<ActDeleteLink>(
        &Modifier(*editing), CInstRef(pContents->GetInstAt(0)), 2, CInstRef(pPlugin), 0)));
    editing->frame.SendCommand(CEditFrame::kCommandUndo);
    EXPECT_TRUE(editing->frame.IsModified());

    // (Work other tests posted may have said something in the loop above.)
    const size_t before = m_messages.GetCount();
    m_messages.QueueAnswer(IDNO);
    editing->frame.SendCommand(CEditFrame::kCommandQuit);
    ASSERT_EQ(before + 1, m_messages.GetCount()) << "Quit asks";
    EXPECT_EQ(unsigned(MB_YESNOCANCEL), m_messages.GetMessages().back().style & MB_TYPEMASK);
    EXPECT_FALSE(editing->frame.IsCreated());
}
}

TEST_F(EditFrameTest, ASaveIsTheNewBaselineOfAPlugInsStateSoQuitAsksOnlyAfterALaterChange)
{
    InitMainThread();
    const Bytes installed = SongWithPlugin();
    ASSERT_FALSE(installed.empty());
    const std::string path = m_folder / "song.kvb";
    for (const bool changedAfterSave : { false, true })
    {
        SCOPED_TRACE(changedAfterSave ? "changed after the save" : "saved last");
        WriteBytes(path, installed);
        auto editing = Open(path);
        RunPendingWork();
        CModuleContents* pContents = editing->doc.GetTopModule()->GetContents();
        CInstVst2* pPlugin = nullptr;
        for (int i = 0; i < pContents->GetInstCount() && !pPlugin; i++)
            pPlugin = dynamic_cast<CInstVst2*>(pContents->GetInstAt(i));
        ASSERT_TRUE(pPlugin && pPlugin->GetPlugin());

        // Its window shown (headless it never maps: Quit compares the state
        // with the one it was shown with), a row of its list moved.
        pPlugin->ShowEditor();
        pPlugin->GetPlugin()->SetParameter(0, 0.25f);
        RunPendingWork();
        ASSERT_TRUE(editing->frame.IsModified());
        editing->frame.SendCommand(CEditFrame::kCommandSave);
        ASSERT_FALSE(editing->frame.IsModified());
        const Bytes saved = ReadBytes(path);
        if (changedAfterSave)
        {
            pPlugin->GetPlugin()->SetParameter(0, 0.5f);
            RunPendingWork();
        }

        const size_t before = m_messages.GetCount();
        if (changedAfterSave)
            m_messages.QueueAnswer(IDNO);
        editing->frame.SendCommand(CEditFrame::kCommandQuit);
        EXPECT_EQ(before + (changedAfterSave ? 1u : 0u), m_messages.GetCount()) << "Quit's question";
        EXPECT_FALSE(editing->frame.IsCreated());
        EXPECT_TRUE(saved == ReadBytes(path)) << "the file stays as saved";
    }
}
