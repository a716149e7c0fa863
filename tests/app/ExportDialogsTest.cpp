// The export dialogs on the headless back end: defaults from the settings
// object, choices stored back on OK (and nothing on Cancel), the folder
// check when the focus leaves the folder field, the plug-in ids, the kind
// values of the alternate create, the overwrite question and the progress
// window's Cancel. The scripted answers that let exporters run without a
// user are checked too. Real input on a display: ExportDialogsDisplayTest.
#include "support/AppTestSupport.h"

#include "app/EXEDlg.h"
#include "app/OverwriteFileDlg.h"
#include "app/ProgressDlg.h"
#include "app/VSTDlg.h"
#include "audio/Synth.h"
#include "core/SaveProgress.h"
#include "platform/window/FileChooser.h"
#include "platform/window/WindowHeadless.h"
#include "platform/thread/MainLoop.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace
{
// The settings the dialogs read and write, put back after each test.
class CExportSettingsScope
{
public:
    // m_s is bound before Copy(m_s) reads it because m_s is declared ahead of m_saved;
    // initialisation follows the declaration order, not the order written here.
    CExportSettingsScope() : m_s(CAppSettings::Instance()), m_saved(Copy(m_s)) {}
    ~CExportSettingsScope() { Restore(m_s, m_saved); }

private:
    // Copy fills this aggregate by position, so the order of the fields is part of the contract.
    // Many neighbours share a type, and two swapped bools would still compile and put the wrong
    // values back.
    struct CValues
    {
        CString pluginsFolder, lastPluginName, lastPluginsId, lastVendorName, exeFolder, lastExeName, iconPath,
            aboutText;
        int32_t lastPluginVersion, lastExeVersion;
        bool saveSseWithPlugin, createWavetableDatFiles, launch, fullScreen, loadingScreen, devicesMenu,
            rightClickMenu, startDefaultAudio, allowEsc;
    };
    // The values are listed in the order of the CValues fields, not by name:
    // m_launchExeOnCompletion lands in launch, m_allowEscToQuit in allowEsc. A setting the tests
    // start to change needs a field in CValues, a place here and a line in Restore, otherwise its
    // value leaks into later tests.
    static CValues Copy(const CAppSettings& s)
    {
        return { s.m_pluginsFolder, s.m_lastPluginName, s.m_lastPluginsId, s.m_lastVendorName, s.m_exeFolder,
                 s.m_lastExeName, s.m_iconPath, s.m_aboutText, s.m_lastPluginVersion, s.m_lastExeVersion,
                 s.m_saveSseWithPlugin, s.m_createWavetableDatFiles, s.m_launchExeOnCompletion,
                 s.m_startExeFullScreen, s.m_exeLoadingScreen, s.m_showDevicesMenu, s.m_showRightClickMenu,
                 s.m_startDefaultAudioOnLaunch, s.m_allowEscToQuit };
    }
    static void Restore(CAppSettings& s, const CValues& v)
    {
        s.m_pluginsFolder = v.pluginsFolder;
        s.m_lastPluginName = v.lastPluginName;
        s.m_lastPluginsId = v.lastPluginsId;
        s.m_lastVendorName = v.lastVendorName;
        s.m_exeFolder = v.exeFolder;
        s.m_lastExeName = v.lastExeName;
        s.m_iconPath = v.iconPath;
        s.m_aboutText = v.aboutText;
        s.m_lastPluginVersion = v.lastPluginVersion;
        s.m_lastExeVersion = v.lastExeVersion;
        s.m_saveSseWithPlugin = v.saveSseWithPlugin;
        s.m_createWavetableDatFiles = v.createWavetableDatFiles;
        s.m_launchExeOnCompletion = v.launch;
        s.m_startExeFullScreen = v.fullScreen;
        s.m_exeLoadingScreen = v.loadingScreen;
        s.m_showDevicesMenu = v.devicesMenu;
        s.m_showRightClickMenu = v.rightClickMenu;
        s.m_startDefaultAudioOnLaunch = v.startDefaultAudio;
        s.m_allowEscToQuit = v.allowEsc;
    }
    // Has to stay ahead of m_saved, whose initialiser reads the settings through it.
    CAppSettings& m_s;
    CValues m_saved;
};

class ExportDialogsTest : public ::testing::Test
{
protected:
    // Runs after the members are constructed, so m_scope already holds the earlier values when the
    // two folder settings are replaced here.
    void SetUp() override
    {
        InitMainThread();
        std::filesystem::create_directories(m_folder / "plugins");
        std::filesystem::create_directories(m_folder / "programs");
        // The settings keep folders in the system's path form, while the dialogs show POSIX paths.
        // The tests therefore compare settings with SystemPath(...) and fields with m_folder /
        // "...".
        m_settings.m_pluginsFolder = m_folder.SystemPath("plugins");
        m_settings.m_exeFolder = m_folder.SystemPath("programs");
    }

    // Runs the dialog on the headless back end with steps posted into its
    // modal loop; the steps end it (a step that forgets to is a failure).
    template <class TDialog>
    intptr_t RunWith(TDialog& dialog, std::function<void()> steps)
    {
        // Posted before DoModal because DoModal does not return until the dialog has ended; the
        // task is then run by the modal loop, when the controls can be reached. The dialog is
        // captured by reference, which holds because this function stays inside DoModal meanwhile.
        // The steps are moved into the task.
        PostToMainThread([&dialog, steps = std::move(steps)] {
            steps();
            if (!dialog.IsEnded())
            {
                // Without this the modal loop would go on waiting and the test would hang instead
                // of failing. It also covers a fatal assertion inside the steps, which returns
                // from the steps only and skips the press that would have closed the dialog.
                ADD_FAILURE() << "the steps did not end the dialog";
                dialog.EndDialog(IDCANCEL);
            }
        });
        // The result is the code the dialog ended with, so callers can compare it with IDOK or
        // IDCANCEL.
        return dialog.DoModal(WindowBackend::Headless);
    }

    static CString Text(CDialog& dialog, int id)
    {
        // The cast gives null both for an unknown id and for a control that is no edit. Either one
        // is recorded as a failure and an empty string is returned, so the remaining steps still
        // run and can close the dialog.
        auto* pEdit = dynamic_cast<CEditChild*>(dialog.GetDlgItem(id));
        EXPECT_NE(nullptr, pEdit) << "edit " << id;
        return pEdit ? pEdit->GetText() : CString();
    }
    // Replaces the whole text of the field without moving the focus. Tests of the folder check
    // therefore call LeaveFolder afterwards, or press OK.
    static void Type(CDialog& dialog, int id, const CString& text)
    {
        if (auto* pEdit = dynamic_cast<CEditChild*>(dialog.GetDlgItem(id)))
            pEdit->SetText(text);
        else
            ADD_FAILURE() << "edit " << id;
    }
    static int Check(CDialog& dialog, int id)
    {
        auto* pButton = dynamic_cast<CButton*>(dialog.GetDlgItem(id));
        EXPECT_NE(nullptr, pButton) << "button " << id;
        // -1 matches neither 0 nor 1, the states the tests expect, so a missing button fails the
        // caller's comparison as well.
        return pButton ? pButton->GetCheck() : -1;
    }
    // The command of a push button.
    static void Press(CDialog& dialog, int id) { dialog.SendCommand(static_cast<unsigned>(id), 0, nullptr); }
    // A click on a check box or radio button (it changes its own check).
    static void ClickBox(CDialog& dialog, int id)
    {
        CWnd* pBox = dialog.GetDlgItem(id);
        // A fatal assertion in a helper returns from the helper only; the calling test goes on
        // with its next step.
        ASSERT_NE(nullptr, pBox) << "button " << id;
        // The box takes a click as a press followed by a release, so both events are sent to the
        // same point. Where a fixed state is wanted whatever the box showed before, the tests use
        // SetCheck instead.
        HeadlessMouseButton(pBox, 1, true, CPoint(5, 5));
        HeadlessMouseButton(pBox, 1, false, CPoint(5, 5));
    }
    // Focus into the folder field, then away to the name field.
    static void LeaveFolder(CDialog& dialog)
    {
        // The folder field has to own the focus first, otherwise moving to the name field would
        // not count as leaving it and the check would not run.
        dialog.GetDlgItem(CExportDlg::kFolderId)->SetFocus();
        dialog.GetDlgItem(CExportDlg::kNameId)->SetFocus();
    }

    // Declared first so that it is constructed first and destroyed last: it copies the settings
    // before SetUp changes them and restores them after the temporary folder object is gone.
    CExportSettingsScope m_scope;
    CAppSettings& m_settings = CAppSettings::Instance();
    CAppTempFolder m_folder;
};

// Accepts exactly four characters with codes 32 to 125, less seven excluded ones. Space, ! and the
// double quote (32 to 34) are among those, so # (35) is the lowest that passes. Bytes above 127
// fail too: as signed chars they are negative and below 32, as unsigned ones they lie above the
// closing brace.
bool IsValidPluginId(const std::string& id)
{
    if (id.size() != 4)
        return false;
    for (char c : id)
        if (c < 32 || c > '}' || std::string(" !\"%&<>").find(c) != std::string::npos)
            return false;
    return true;
}
}

// ---- The plug-in dialog

TEST_F(ExportDialogsTest, PluginDefaultsComeFromTheSettingsAndPreFilledFieldsStay)
{
    struct Case
    {
        const char* name;
        const char* storedName;
        const char* storedId;
        const char* preName;        // the exporter's pre-filled name
        const char* expectName;
        const char* expectId;       // null: a new random id
    };
    // Name and id are settled separately. With nothing stored the name falls back to "VST" and a
    // new id is made; in the last row the pre-filled "Delay Line" beats the stored "Echo", yet the
    // id is still the stored "EcHo".
    const Case cases[] = {
        { "nothing stored", "", "", "", "VST", nullptr },
        { "stored name and id", "Echo", "EcHo", "", "Echo", "EcHo" },
        { "pre-filled name wins", "Echo", "EcHo", "Delay Line", "Delay Line", "EcHo" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_settings.m_lastPluginName = c.storedName;
        m_settings.m_lastPluginsId = c.storedId;
        m_settings.m_lastVendorName = "Acme";
        m_settings.m_lastPluginVersion = 7;
        m_settings.m_saveSseWithPlugin = false;
        m_settings.m_createWavetableDatFiles = true;
        CVSTDlg dialog;
        dialog.m_name = c.preName;
        // Capturing by reference is enough, since RunWith returns only after the steps have run,
        // while c and dialog still exist.
        EXPECT_EQ(IDCANCEL, RunWith(dialog, [&] {
            EXPECT_EQ(CString(c.expectName), Text(dialog, CExportDlg::kNameId));
            const CString id = Text(dialog, CVSTDlg::kPluginIdId);
            if (c.expectId)
                EXPECT_EQ(CString(c.expectId), id);
            else
                EXPECT_TRUE(IsValidPluginId(id.Std())) << id.Std();
            EXPECT_EQ(CString(m_folder / "plugins"), Text(dialog, CExportDlg::kFolderId)) << "shown as a POSIX path";
            EXPECT_EQ(CString("Acme"), Text(dialog, CVSTDlg::kVendorId));
            EXPECT_EQ(CString("7"), Text(dialog, CVSTDlg::kVersionId));
            EXPECT_EQ(0, Check(dialog, CExportDlg::kSseId));
            EXPECT_EQ(1, Check(dialog, CExportDlg::kTableFilesId));
            // The kind buttons have consecutive ids: kKindId stands for kind 0 and kKindId + 1 for
            // kind 1.
            EXPECT_EQ(1, Check(dialog, CVSTDlg::kKindId)) << "kind 0: the effect button";
            Press(dialog, static_cast<int>(IDCANCEL));
        }));
        EXPECT_FALSE(dialog.m_created);
    }
}

TEST_F(ExportDialogsTest, PluginOkStoresEveryChoiceAndCancelStoresNothing)
{
    // The expected value is in the system's form although the field below is filled with the POSIX
    // form, so the test also covers the conversion on the way back into the settings.
    const CString otherFolder = m_folder.SystemPath("programs");
    CVSTDlg dialog;
    EXPECT_EQ(IDOK, RunWith(dialog, [&] {
        Type(dialog, CExportDlg::kNameId, "Chorus");
        Type(dialog, CExportDlg::kFolderId, CString(m_folder / "programs"));     // typed as a POSIX path
        Type(dialog, CVSTDlg::kPluginIdId, "Ch0r");
        Type(dialog, CVSTDlg::kVendorId, "Someone");
        Type(dialog, CVSTDlg::kVersionId, "12");
        // Clicking the second button of the pair is what makes m_kind 1 after OK.
        ClickBox(dialog, CVSTDlg::kKindId + 1);     // instrument
        // SetCheck gives a fixed state, so the result does not depend on what the settings put
        // into the boxes. The two boxes get opposite values, which would show up if OK stored them
        // the wrong way round.
        static_cast<CButton*>(dialog.GetDlgItem(CExportDlg::kSseId))->SetCheck(1);
        static_cast<CButton*>(dialog.GetDlgItem(CExportDlg::kTableFilesId))->SetCheck(0);
        Press(dialog, static_cast<int>(IDOK));
    }));
    EXPECT_TRUE(dialog.m_created);
    EXPECT_EQ(1, dialog.m_kind);
    EXPECT_EQ(CString("Chorus"), m_settings.m_lastPluginName);
    EXPECT_EQ(otherFolder, m_settings.m_pluginsFolder);
    EXPECT_EQ(CString("Ch0r"), m_settings.m_lastPluginsId);
    EXPECT_EQ(CString("Someone"), m_settings.m_lastVendorName);
    EXPECT_EQ(12, m_settings.m_lastPluginVersion);
    EXPECT_TRUE(m_settings.m_saveSseWithPlugin);
    EXPECT_FALSE(m_settings.m_createWavetableDatFiles);

    // Cancel after typing leaves every setting as it was.
    CVSTDlg second;
    // Starts from what the first dialog stored, so "Chorus" and 12 must survive while "Never" and
    // 99 are dropped.
    EXPECT_EQ(IDCANCEL, RunWith(second, [&] {
        Type(second, CExportDlg::kNameId, "Never");
        Type(second, CVSTDlg::kVersionId, "99");
        Press(second, static_cast<int>(IDCANCEL));
    }));
    EXPECT_FALSE(second.m_created);
    EXPECT_EQ(CString("Chorus"), m_settings.m_lastPluginName);
    EXPECT_EQ(12, m_settings.m_lastPluginVersion);
}

TEST_F(ExportDialogsTest, AVersionThatIsNoNumberIsStoredAsZero)
{
    // The whole text has to be a number: "3b" and "1.2" give 0, not the 3 or 1 a parser that stops
    // at the first bad character would return. A minus sign and a leading space are accepted, so
    // "-2" gives -2 and " 42" gives 42.
    const std::pair<const char*, int> cases[] = { { "x", 0 }, { "", 0 }, { "3b", 0 }, { "1.2", 0 }, { "-2", -2 }, { " 42", 42 } };
    for (const auto& [text, value] : cases)
    {
        SCOPED_TRACE(text);
        CVSTDlg dialog;
        RunWith(dialog, [&] {
            Type(dialog, CVSTDlg::kVersionId, text);
            Press(dialog, static_cast<int>(IDOK));
        });
        EXPECT_EQ(value, m_settings.m_lastPluginVersion);
    }
}

TEST_F(ExportDialogsTest, TheFolderLosesATrailingSeparatorAndABadFolderRevertsWhenTheFocusLeaves)
{
    // Kept in the system's form for the comparison with the setting at the end; it goes through
    // DisplayPath before it is typed into the field.
    const CString start = m_settings.m_pluginsFolder;
    const CString other = m_folder / "programs";
    CVSTDlg dialog;
    RunWith(dialog, [&] {
        Type(dialog, CExportDlg::kFolderId, other + "/");
        LeaveFolder(dialog);
        EXPECT_EQ(other, Text(dialog, CExportDlg::kFolderId)) << "an existing folder keeps, without the slash";
        // A path in the system's form still names its folder, and is
        // shown as the POSIX path.
        Type(dialog, CExportDlg::kFolderId, m_folder.SystemPath("programs") + "\\");
        LeaveFolder(dialog);
        EXPECT_EQ(other, Text(dialog, CExportDlg::kFolderId));
        // The folder does not exist, so the field returns to the last accepted text, which is now
        // the programs folder and not the plugins folder the dialog opened with.
        Type(dialog, CExportDlg::kFolderId, CString(m_folder / "missing"));
        LeaveFolder(dialog);
        EXPECT_EQ(other, Text(dialog, CExportDlg::kFolderId)) << "back to the text before the edit";
        // A file is no folder either.
        std::ofstream(m_folder / "a-file").put('x');
        // The path exists this time, so a check for mere existence would accept it; it has to be a
        // directory.
        Type(dialog, CExportDlg::kFolderId, CString(m_folder / "a-file"));
        LeaveFolder(dialog);
        EXPECT_EQ(other, Text(dialog, CExportDlg::kFolderId));
        // Makes the starting folder the last accepted text again. The revert on OK then has to
        // yield start, which differs from the folder accepted before it.
        Type(dialog, CExportDlg::kFolderId, DisplayPath(start));
        LeaveFolder(dialog);
        // OK runs the check too: a bad folder typed last is not stored.
        Type(dialog, CExportDlg::kFolderId, CString(m_folder / "missing/deeper"));
        // LeaveFolder is deliberately not called after the last typing, so only the check made by
        // OK can reject the folder.
        Press(dialog, static_cast<int>(IDOK));
    });
    EXPECT_EQ(start, m_settings.m_pluginsFolder);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "missing")) << "the check creates nothing";
}

TEST_F(ExportDialogsTest, TheFolderBrowserFillsTheFolderFieldAndCancelLeavesIt)
{
    const std::string chosen = m_folder / "programs";
    // The chooser takes its answers from a queue, one for each press of the browse button and in
    // this order: first a chosen folder, then a cancel. Both have to be queued before the steps
    // run, as nobody is there to answer a chooser.
    HeadlessQueueFileChoice(true, CString(chosen));
    HeadlessQueueFileChoice(false, CString());
    CVSTDlg dialog;
    RunWith(dialog, [&] {
        Press(dialog, CExportDlg::kBrowseFolderId);
        // Read before the second press, which makes a request of its own.
        const CFileChooserRequest request = HeadlessLastFileRequest();
        EXPECT_TRUE(request.selectFolder);
        EXPECT_EQ(CString("Please select a folder and press 'OK'."), request.title);
        EXPECT_EQ(CString(chosen), Text(dialog, CExportDlg::kFolderId));
        Press(dialog, CExportDlg::kBrowseFolderId);
        EXPECT_EQ(CString(chosen), Text(dialog, CExportDlg::kFolderId)) << "a cancelled browser";
        Press(dialog, static_cast<int>(IDOK));
    });
    // The field holds the POSIX path, and OK turns it back into the system's form.
    EXPECT_EQ(SystemPathFromPosix(chosen), m_settings.m_pluginsFolder);
}

TEST_F(ExportDialogsTest, NewPluginIdsAvoidTheReservedCharactersAndStayAtOrBelowTheClosingBrace)
{
    std::set<char> seen;
    // The fixed step of 1531 gives 3920 seeds and so 15680 characters, about 180 for each of the
    // 87 allowed codes. That makes it reasonable to expect every code in seen, and since the seeds
    // are fixed the outcome is the same on each run.
    for (unsigned seed = 0; seed < 6000000; seed += 1531)
    {
        const std::string id = CVSTDlg::MakeRandomPluginId(seed).Std();
        ASSERT_TRUE(IsValidPluginId(id)) << "seed " << seed << ": \"" << id << '"';
        seen.insert(id.begin(), id.end());
    }
    // The whole range is drawn from, its top included.
    EXPECT_TRUE(seen.count('}')) << "the largest draw maps to the closing brace";
    EXPECT_TRUE(seen.count('#')) << "the lowest code that is allowed";
    // Codes 32 to 125 inclusive are 94, and taking away the seven reserved ones leaves 87. An
    // equal size, with each id already checked above, means that no allowed code is left out.
    EXPECT_EQ(size_t(94 - 7), seen.size()) << "codes 32..125 without the seven";
    for (char c : std::string(" !\"%&<>"))
        EXPECT_TRUE(CVSTDlg::IsReservedIdCharacter(c)) << c;
    EXPECT_EQ(CVSTDlg::MakeRandomPluginId(123456), CVSTDlg::MakeRandomPluginId(123456)) << "the seed decides";
}

TEST_F(ExportDialogsTest, TheNewIdButtonReplacesOnlyTheIdAndKeepsWhatWasTyped)
{
    // A known starting id, so that the comparison after the press can tell that the id was
    // replaced.
    m_settings.m_lastPluginsId = "AAAA";
    CVSTDlg dialog;
    RunWith(dialog, [&] {
        Type(dialog, CExportDlg::kNameId, "Typed Name");
        Press(dialog, CVSTDlg::kNewPluginIdId);
        const CString id = Text(dialog, CVSTDlg::kPluginIdId);
        EXPECT_NE(CString("AAAA"), id);
        EXPECT_TRUE(IsValidPluginId(id.Std())) << id.Std();
        EXPECT_EQ(CString("Typed Name"), Text(dialog, CExportDlg::kNameId));
        Press(dialog, static_cast<int>(IDCANCEL));
    });
}

TEST_F(ExportDialogsTest, TheAlternateCreateAddsOneHundredToTheKind)
{
    // Both kinds are tried because the offset is added to the chosen kind: 0 becomes 100 and 1
    // becomes 101.
    for (int kind : { 0, 1 })
    {
        SCOPED_TRACE(kind);
        CVSTDlg dialog;
        dialog.m_kind = kind;     // as the exporter sets it from the module
        EXPECT_EQ(IDOK, RunWith(dialog, [&] {
            // The second button is ticked for kind 1 and clear for kind 0, so its check state
            // equals the kind that was set before the dialog opened.
            EXPECT_EQ(kind, Check(dialog, CVSTDlg::kKindId + 1));
            // The alternate button ends the dialog with IDOK, just as the ordinary create does.
            // The caller can tell the two apart only by m_kind.
            Press(dialog, CVSTDlg::kCreateAlternateId);
        }));
        EXPECT_TRUE(dialog.m_created);
        EXPECT_EQ(100 + kind, dialog.m_kind);
    }
}

TEST_F(ExportDialogsTest, AScriptedAnswerRunsThePluginDialogWithoutAWindow)
{
    struct Case
    {
        const char* name;
        intptr_t command;
        intptr_t expected;
        int kind;
    };
    // The script sets kind 1 in each row. The alternate command is turned into IDOK and adds 100,
    // giving 101. Cancel leaves the 1 in the dialog object, because it keeps the settings
    // unchanged but does not undo the dialog's own fields.
    const Case cases[] = { { "create", IDOK, IDOK, 1 }, { "alternate", CVSTDlg::kCreateAlternateId, IDOK, 101 },
                           { "cancel", IDCANCEL, IDCANCEL, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set again for every row, since the rows that end with OK store "Scripted" and the next
        // row would otherwise start from that name.
        m_settings.m_lastPluginName = "Before";
        // The returned command takes the place of the button a user would press; changes made to d
        // count as the user's input.
        CScriptedAnswer<CVSTDlg>::Set([&](CVSTDlg& d) {
            EXPECT_EQ(CString("Before"), d.m_name) << "defaults are filled first";
            d.m_name = "Scripted";
            d.m_kind = 1;
            return c.command;
        });
        CVSTDlg dialog;
        EXPECT_EQ(c.expected, dialog.RunModal());
        // The answer belongs to the dialog class, not to this object. Left in place it would
        // answer later dialogs too, through a reference to a loop variable that no longer exists.
        CScriptedAnswer<CVSTDlg>::Set(nullptr);
        // No window was made at all, while m_created below reports something else: whether the
        // dialog was accepted.
        EXPECT_FALSE(dialog.IsCreated());
        EXPECT_EQ(c.kind, dialog.m_kind);
        EXPECT_EQ(c.expected == IDOK, dialog.m_created);
        EXPECT_EQ(CString(c.expected == IDOK ? "Scripted" : "Before"), m_settings.m_lastPluginName);
    }
}

// ---- The application dialog

TEST_F(ExportDialogsTest, ApplicationDefaultsComeFromTheSettingsAndANameIsAlwaysProposed)
{
    // The proposed name " Application", with its leading space, is only right while the product
    // name is empty, so the test stops here if it is not.
    ASSERT_TRUE(GetProductName().IsEmpty());
    const std::pair<const char*, const char*> names[] = { { "", " Application" }, { "Synth", "Synth" } };
    for (const auto& [stored, expected] : names)
    {
        SCOPED_TRACE(stored);
        m_settings.m_lastExeName = stored;
        m_settings.m_lastExeVersion = 3;
        // The seven switches alternate between false and true, so a box wired to its neighbour's
        // setting shows the wrong state.
        m_settings.m_launchExeOnCompletion = false;
        m_settings.m_startExeFullScreen = true;
        m_settings.m_exeLoadingScreen = false;
        m_settings.m_showDevicesMenu = true;
        m_settings.m_showRightClickMenu = false;
        m_settings.m_startDefaultAudioOnLaunch = true;
        m_settings.m_allowEscToQuit = false;
        CEXEDlg dialog;
        RunWith(dialog, [&] {
            EXPECT_EQ(CString(expected), Text(dialog, CExportDlg::kNameId));
            EXPECT_EQ(CString(m_folder / "programs"), Text(dialog, CExportDlg::kFolderId)) << "shown as a POSIX path";
            const std::pair<int, int> boxes[] = {
                { CEXEDlg::kLaunchId, 0 }, { CEXEDlg::kFullScreenId, 1 }, { CEXEDlg::kLoadingScreenId, 0 },
                { CEXEDlg::kDevicesMenuId, 1 }, { CEXEDlg::kRightClickMenuId, 0 },
                { CEXEDlg::kStartDefaultAudioId, 1 }, { CEXEDlg::kAllowEscQuitId, 0 },
            };
            for (const auto& [id, state] : boxes)
                EXPECT_EQ(state, Check(dialog, id)) << "box " << id;
            Press(dialog, static_cast<int>(IDCANCEL));
        });
        // The version is checked on the dialog's member, where the stored number 3 appears as
        // text.
        EXPECT_EQ(CString("3"), dialog.m_version);
    }
}

TEST_F(ExportDialogsTest, ApplicationOkStoresEveryChoiceInTheSettings)
{
    m_settings.m_iconPath = "";
    m_settings.m_aboutText = "About this";
    CEXEDlg dialog;
    // Vendor and version are set on the dialog object instead of being typed into fields. OK still
    // stores them, with the text "5" converted to the number 5.
    dialog.m_vendor = "Maker";
    dialog.m_version = "5";
    EXPECT_EQ(IDOK, RunWith(dialog, [&] {
        Type(dialog, CExportDlg::kNameId, "Organ");
        for (int id : { CEXEDlg::kLaunchId, CEXEDlg::kFullScreenId, CEXEDlg::kLoadingScreenId, CEXEDlg::kDevicesMenuId,
                        CEXEDlg::kRightClickMenuId, CEXEDlg::kStartDefaultAudioId, CEXEDlg::kAllowEscQuitId,
                        CExportDlg::kSseId, CExportDlg::kTableFilesId })
            static_cast<CButton*>(dialog.GetDlgItem(id))->SetCheck(1);
        // Cleared after the loop ticked it, so that one stored value differs from the others; code
        // that simply wrote true everywhere would fail the last check.
        static_cast<CButton*>(dialog.GetDlgItem(CEXEDlg::kAllowEscQuitId))->SetCheck(0);
        Press(dialog, static_cast<int>(IDOK));
    }));
    EXPECT_TRUE(dialog.m_created);
    EXPECT_EQ(CString("Organ"), m_settings.m_lastExeName);
    // The folder field was not touched, so this checks that a path survives the way from the
    // system's form to the displayed one and back.
    EXPECT_EQ(m_folder.SystemPath("programs"), m_settings.m_exeFolder);
    EXPECT_EQ(CString("Maker"), m_settings.m_lastVendorName);
    EXPECT_EQ(5, m_settings.m_lastExeVersion);
    EXPECT_EQ(CString("About this"), m_settings.m_aboutText);
    EXPECT_EQ(CString(""), m_settings.m_iconPath) << "the default icon leaves the path empty";
    EXPECT_TRUE(m_settings.m_launchExeOnCompletion);
    EXPECT_TRUE(m_settings.m_startExeFullScreen);
    EXPECT_TRUE(m_settings.m_exeLoadingScreen);
    EXPECT_TRUE(m_settings.m_saveSseWithPlugin);
    EXPECT_TRUE(m_settings.m_createWavetableDatFiles);
    EXPECT_TRUE(m_settings.m_showDevicesMenu);
    EXPECT_TRUE(m_settings.m_showRightClickMenu);
    EXPECT_TRUE(m_settings.m_startDefaultAudioOnLaunch);
    EXPECT_FALSE(m_settings.m_allowEscToQuit);
}

TEST_F(ExportDialogsTest, ChoosingAnIconShowsItAndTheDefaultButtonEmptiesThePath)
{
    // A 16 x 16 picture as the chosen "icon" (the decoder reads the file's
    // own format).
    gfx::Bitmap picture(16, 16);
    const std::string iconFile = m_folder / "mine.png";
    ASSERT_EQ(gfx::Ok, picture.Save(iconFile.c_str(), "image/png"));
    // Two answers for the two presses of the choose button: an existing picture, then a file that
    // was not created.
    HeadlessQueueFileChoice(true, CString(iconFile));
    HeadlessQueueFileChoice(true, CString((m_folder / "absent.ico")));
    CEXEDlg dialog;
    RunWith(dialog, [&] {
        Press(dialog, CEXEDlg::kChooseIconId);
        EXPECT_EQ(SystemPathFromPosix(iconFile), dialog.m_iconPath);
        // If this fails it leaves only the steps, not the test; RunWith then finds the dialog
        // still open and cancels it.
        ASSERT_NE(nullptr, dialog.GetPreviewPicture());
        EXPECT_EQ(16u, dialog.GetPreviewPicture()->GetWidth());
        const CFileChooserRequest request = HeadlessLastFileRequest();
        EXPECT_EQ(CString("Select an icon for your application"), request.title);
        EXPECT_EQ(CString("myicon.ico"), request.name);
        Press(dialog, CEXEDlg::kChooseIconId);     // a file that is not there changes nothing
        EXPECT_EQ(SystemPathFromPosix(iconFile), dialog.m_iconPath);
        Press(dialog, CEXEDlg::kDefaultIconId);
        EXPECT_TRUE(dialog.m_iconPath.IsEmpty());
        // OK comes after the icon was chosen and dropped again, so the setting must end up empty
        // and not hold the earlier choice.
        Press(dialog, static_cast<int>(IDOK));
    });
    EXPECT_TRUE(m_settings.m_iconPath.IsEmpty());
}

// ---- The overwrite question and the progress window

TEST_F(ExportDialogsTest, TheOverwriteQuestionAnswersOkOrCancelAndItsBox)
{
    // The third case ticks the box and then cancels, which shows that the tick alone does not
    // count.
    const std::pair<int, bool> cases[] = { { int(IDOK), true }, { int(IDOK), false }, { int(IDCANCEL), true } };
    for (const auto& [button, tick] : cases)
    {
        // The path is given with backslashes, and the question is expected to show it with forward
        // slashes.
        COverwriteFileDlg dialog("\\home\\someone\\Synth");
        EXPECT_EQ(button, RunWith(dialog, [&] {
            EXPECT_EQ(CString("The file /home/someone/Synth already exists.\nDo you want to replace it?"),
                      dialog.GetQuestion());
            if (tick)
                ClickBox(dialog, COverwriteFileDlg::kDontAskId);
            Press(dialog, button);
        }));
        // Groups as (button == IDOK && tick) ? 1 : 0, so 1 is expected for the first case only.
        EXPECT_EQ(button == IDOK && tick ? 1 : 0, dialog.m_dontAsk) << "read on OK only";
    }
}

TEST_F(ExportDialogsTest, ProgressCancelAbortsTheEnginesTrackerAndClosesTheWindow)
{
    // Declared first because the tracker and the dialog both receive its address; it is therefore
    // destroyed after them.
    CSynth synth;
    CSaveProgress progress(&synth, 10);
    // The dialog is given the engine and not the tracker, so Cancel has to reach progress through
    // synth.
    CProgressDlg dialog(&synth);
    dialog.m_text = "Creating standalone application...";
    // Create returns at once, unlike DoModal, so the test itself can advance the progress while
    // the window is open.
    ASSERT_TRUE(dialog.Create(WindowBackend::Headless));
    EXPECT_EQ(CString("Creating standalone application..."),
              static_cast<CStaticText*>(dialog.GetDlgItem(CProgressDlg::kTextId))->GetText());
    // Attached after Create, when the bar control exists. From then on the tracker drives the bar:
    // its range ends at the 10 steps given to the constructor, and two steps move it to 2.
    progress.AttachBar(&dialog);
    progress.Step(true);
    progress.Step(true);
    auto* pBar = static_cast<CProgressCtrl*>(dialog.GetDlgItem(CProgressDlg::kBarId));
    ASSERT_NE(nullptr, pBar);
    EXPECT_EQ(10, pBar->GetHigh());
    EXPECT_EQ(2, pBar->GetPos());
    // A single Cancel has two effects to check: the tracker is marked as aborted, which a running
    // export can poll, and the window is closed.
    dialog.SendCommand(static_cast<unsigned>(IDCANCEL), 0, nullptr);
    EXPECT_TRUE(progress.IsAborted());
    EXPECT_FALSE(dialog.IsCreated());
}
