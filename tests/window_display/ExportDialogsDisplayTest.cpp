// The export dialogs in real GTK windows (under Xvfb when there is no
// display), driven by clicks and keys the X server makes: the plug-in
// dialog's defaults, the folder field checked when the focus leaves it, a
// new id, the instrument button and the alternate create (kind 101); the
// application dialog's " Application" and its Cancel before any file is
// touched; the overwrite question, the progress window, and two library
// notices in the order their components are met. Pictures of each go to the
// build folder. Skipped without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "app/EXEDlg.h"
#include "app/OverwriteFileDlg.h"
#include "app/ProgressDlg.h"
#include "app/VSTDlg.h"
#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "core/InstCustom.h"
#include "core/LibraryWarnings.h"
#include "core/ModuleContents.h"
#include "core/SaveProgress.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <X11/keysym.h>

namespace
{
// A temporary folder holding the plug-in and program folders; the
// settings the dialogs write put back afterwards.
class ExportDialogsDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!InitUserInterface(true))
            GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
        m_root = std::filesystem::temp_directory_path() / ("export-dialogs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root / "plugins");
        std::filesystem::create_directories(m_root / "programs");
        CAppSettings& s = CAppSettings::Instance();
        m_savedPlugins = s.m_pluginsFolder;
        m_savedExe = s.m_exeFolder;
        m_savedExeName = s.m_lastExeName;
        m_savedPluginName = s.m_lastPluginName;
        m_savedId = s.m_lastPluginsId;
        m_savedIcon = s.m_iconPath;
        s.m_pluginsFolder = System("plugins");
        s.m_exeFolder = System("programs");
    }
    void TearDown() override
    {
        CAppSettings& s = CAppSettings::Instance();
        s.m_pluginsFolder = m_savedPlugins;
        s.m_exeFolder = m_savedExe;
        s.m_lastExeName = m_savedExeName;
        s.m_lastPluginName = m_savedPluginName;
        s.m_lastPluginsId = m_savedId;
        s.m_iconPath = m_savedIcon;
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    CString System(const std::string& name) const { return SystemPathFromPosix((m_root / name).string()); }

    // Runs the dialog on GTK with steps posted into its modal loop.
    static intptr_t RunWith(CDialog& dialog, std::function<void()> steps)
    {
        PostToMainThread([&dialog, steps = std::move(steps)] {
            Settle(300);
            steps();
            if (!dialog.IsEnded())
            {
                ADD_FAILURE() << "the steps did not end the dialog";
                dialog.EndDialog(IDCANCEL);
            }
        });
        return dialog.DoModal(WindowBackend::Gtk);
    }

    static CWnd& Item(CDialog& dialog, int id)
    {
        CWnd* p = dialog.GetDlgItem(id);
        EXPECT_NE(nullptr, p) << "control " << id;
        static CWnd s_none;
        return p ? *p : s_none;
    }
    static CString Text(CDialog& dialog, int id)
    {
        auto* p = dynamic_cast<CEditChild*>(dialog.GetDlgItem(id));
        return p ? p->GetText() : CString("<no edit>");
    }
    // A click in the middle of a control.
    static void ClickOn(CDialog& dialog, int id)
    {
        CWnd& item = Item(dialog, id);
        const CRect r = item.GetClientRect();
        Click(item, CPoint(r.Width() / 2, r.Height() / 2));
    }
    // The picture of the dialog as the display shows it.
    static void Picture(CDialog& dialog, const char* name) { SavePicture(dialog, name); }

    std::filesystem::path m_root;
    CString m_savedPlugins, m_savedExe, m_savedExeName, m_savedPluginName, m_savedId, m_savedIcon;
};

bool IsValidPluginId(const CString& id)
{
    if (id.GetLength() != 4)
        return false;
    for (int i = 0; i < 4; i++)
        if (id[i] < 32 || id[i] > '}' || CVSTDlg::IsReservedIdCharacter(id[i]))
            return false;
    return true;
}

std::vector<std::string> FilesUnder(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files.push_back(entry.path().string());
    return files;
}
}

TEST_F(ExportDialogsDisplayTest, PluginDialogFolderIdAndAlternateCreateByServerInput)
{
    CAppSettings::Instance().m_lastPluginName = "";
    CAppSettings::Instance().m_lastPluginsId = "";
    CAppSettings::Instance().m_lastPluginFormat = CVSTDlg::kFormatLv2;
    const CString plugins = System("plugins");
    const CString shown = (m_root / "plugins").string();    // the field shows the POSIX path
    CVSTDlg dialog;
    EXPECT_EQ(IDOK, RunWith(dialog, [&] {
        Picture(dialog, "export-plugin-dialog-defaults.png");
        EXPECT_EQ(CString("VST"), Text(dialog, CExportDlg::kNameId));
        const CString firstId = Text(dialog, CVSTDlg::kPluginIdId);
        EXPECT_TRUE(IsValidPluginId(firstId)) << firstId.Std();
        EXPECT_EQ(shown, Text(dialog, CExportDlg::kFolderId));

        // A slash typed at the end of an existing folder goes when the
        // focus leaves the field for the name.
        ClickOn(dialog, CExportDlg::kFolderId);
        PressKey(XK_End);
        TypeText("/");
        EXPECT_EQ(shown + "/", Text(dialog, CExportDlg::kFolderId));
        ClickOn(dialog, CExportDlg::kNameId);
        EXPECT_EQ(shown, Text(dialog, CExportDlg::kFolderId));
        // A folder that is not there goes back to the text before the edit.
        ClickOn(dialog, CExportDlg::kFolderId);
        PressKey(XK_End);
        TypeText("zz");
        EXPECT_EQ(shown + "zz", Text(dialog, CExportDlg::kFolderId));
        ClickOn(dialog, CVSTDlg::kVendorId);
        EXPECT_EQ(shown, Text(dialog, CExportDlg::kFolderId));

        ClickOn(dialog, CVSTDlg::kNewPluginIdId);
        const CString newId = Text(dialog, CVSTDlg::kPluginIdId);
        EXPECT_TRUE(IsValidPluginId(newId)) << newId.Std();
        ClickOn(dialog, CVSTDlg::kKindId + 1);
        EXPECT_EQ(1, static_cast<CButton&>(Item(dialog, CVSTDlg::kKindId + 1)).GetCheck());
        EXPECT_EQ(0, static_cast<CButton&>(Item(dialog, CVSTDlg::kKindId)).GetCheck());
        // The format is a group of its own: choosing VST 2 leaves the kind.
        EXPECT_EQ(1, static_cast<CButton&>(Item(dialog, CVSTDlg::kFormatId)).GetCheck());
        ClickOn(dialog, CVSTDlg::kFormatId + 1);
        EXPECT_EQ(1, static_cast<CButton&>(Item(dialog, CVSTDlg::kFormatId + 1)).GetCheck());
        EXPECT_EQ(0, static_cast<CButton&>(Item(dialog, CVSTDlg::kFormatId)).GetCheck());
        EXPECT_EQ(1, static_cast<CButton&>(Item(dialog, CVSTDlg::kKindId + 1)).GetCheck());
        Picture(dialog, "export-plugin-dialog-instrument.png");
        ClickOn(dialog, CVSTDlg::kCreateAlternateId);
    }));
    EXPECT_TRUE(dialog.m_created);
    EXPECT_EQ(101, dialog.m_kind) << "instrument, created with the alternate command";
    EXPECT_EQ(CVSTDlg::kFormatVst2, dialog.m_format);
    EXPECT_EQ(CVSTDlg::kFormatVst2, CAppSettings::Instance().m_lastPluginFormat);
    EXPECT_EQ(plugins, CAppSettings::Instance().m_pluginsFolder);
    EXPECT_EQ(dialog.m_pluginId, CAppSettings::Instance().m_lastPluginsId);
    EXPECT_FALSE(std::filesystem::exists(m_root / "pluginszz"));
}

// The folder field follows the format while it shows a default nobody
// chose: ~/.lv2 for an LV2 bundle, ~/.vst (made when missing) for VST 2, in
// a temporary HOME; the VST 2 folder does not become the "Plugins Folder".
TEST_F(ExportDialogsDisplayTest, TheFormatRadioMovesTheDefaultFolderBetweenLv2AndVst)
{
    const std::filesystem::path home = m_root / "home";
    std::filesystem::create_directories(home / ".lv2");
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    CAppSettings::Instance().m_pluginsFolder = DefaultPluginsFolder();
    CAppSettings::Instance().m_lastPluginFormat = CVSTDlg::kFormatLv2;
    const CString lv2 = (home / ".lv2").string();      // the field shows POSIX paths
    const CString vst = (home / ".vst").string();
    CVSTDlg dialog;
    EXPECT_EQ(IDOK, RunWith(dialog, [&] {
        EXPECT_EQ(lv2, Text(dialog, CExportDlg::kFolderId));
        ClickOn(dialog, CVSTDlg::kFormatId + 1);
        EXPECT_EQ(vst, Text(dialog, CExportDlg::kFolderId));
        EXPECT_TRUE(std::filesystem::is_directory(home / ".vst"));
        Picture(dialog, "export-plugin-dialog-vst2-folder.png");
        ClickOn(dialog, CVSTDlg::kFormatId);
        EXPECT_EQ(lv2, Text(dialog, CExportDlg::kFolderId));
        ClickOn(dialog, CVSTDlg::kFormatId + 1);
        ClickOn(dialog, IDOK);
    }));
    ::setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(CVSTDlg::kFormatVst2, dialog.m_format);
    EXPECT_EQ(SystemPathFromPosix((home / ".vst").string()), dialog.m_folder);
    EXPECT_EQ(SystemPathFromPosix((home / ".lv2").string()), CAppSettings::Instance().m_pluginsFolder);
}

TEST_F(ExportDialogsDisplayTest, ApplicationDialogProposesTheApplicationNameAndCancelTouchesNothing)
{
    CAppSettings::Instance().m_lastExeName = "";
    // The stored icon (a picture the decoder reads by its content) shows in
    // the preview: an orange square with a dark centre.
    gfx::Bitmap icon(32, 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            icon.SetPixel(x, y, gfx::Color(x > 8 && x < 24 && y > 8 && y < 24 ? 0xFF203040 : 0xFFF08020));
    ASSERT_EQ(gfx::Ok, icon.Save((m_root / "mine.ico").string().c_str(), "image/png"));
    CAppSettings::Instance().m_iconPath = System("mine.ico");
    const std::vector<std::string> before = FilesUnder(m_root);
    CEXEDlg dialog;
    EXPECT_EQ(IDCANCEL, RunWith(dialog, [&] {
        EXPECT_EQ(CString(" Application"), Text(dialog, CExportDlg::kNameId));
        ASSERT_NE(nullptr, dialog.GetPreviewPicture());
        EXPECT_EQ(32u, dialog.GetPreviewPicture()->GetWidth());
        EXPECT_EQ(CString((m_root / "programs").string()), Text(dialog, CExportDlg::kFolderId));
        ClickOn(dialog, CEXEDlg::kFullScreenId);
        Picture(dialog, "export-application-dialog.png");
        ClickOn(dialog, static_cast<int>(IDCANCEL));
    }));
    EXPECT_FALSE(dialog.m_created);
    EXPECT_EQ(CString(""), CAppSettings::Instance().m_lastExeName);
    EXPECT_EQ(before, FilesUnder(m_root)) << "nothing written before the export was confirmed";
}

TEST_F(ExportDialogsDisplayTest, OverwriteQuestionAndProgressWindow)
{
    COverwriteFileDlg question("\\home\\someone\\Synth.so");
    EXPECT_EQ(IDOK, RunWith(question, [&] {
        EXPECT_EQ(0, question.GetQuestion().Find("The file /home/someone/Synth.so already exists."));
        ClickOn(question, COverwriteFileDlg::kDontAskId);
        Picture(question, "export-overwrite-dialog.png");
        ClickOn(question, static_cast<int>(IDOK));
    }));
    EXPECT_EQ(1, question.m_dontAsk);

    CSynth synth;
    CSaveProgress progress(&synth, 4);
    CProgressDlg window(&synth);
    window.m_text = "Creating VST plugin...";
    ASSERT_TRUE(window.Create());
    ASSERT_TRUE(WaitUntilShown(&window, 5000));
    progress.AttachBar(&window);
    progress.Step(true);
    progress.Step(true);
    Settle(300);
    Picture(window, "export-progress-window.png");
    ClickOn(window, static_cast<int>(IDCANCEL));
    EXPECT_TRUE(progress.IsAborted());
    EXPECT_FALSE(window.IsCreated());
}

TEST_F(ExportDialogsDisplayTest, TwoPhidgetsAndALabJackShowTwoNoticesInOrder)
{
    CSynth synth;
    CSymbol labJack;
    labJack.m_kindId = 1013;
    CSymbol plain;
    struct CPhidget : CInst
    {
        using CInst::CInst;
        bool NeedsPhidgets() override { return true; }
    };
    CInstCustom top(&synth, nullptr, nullptr, 0, 0);
    top.GetContents()->AddInstance(new CPhidget(&synth, &top, &plain, 0, 0));
    top.GetContents()->AddInstance(new CInst(&synth, &top, &labJack, 0, 0));
    top.GetContents()->AddInstance(new CPhidget(&synth, &top, &plain, 0, 0));
    ResetLibraryNoticeAnswers();

    // Each notice, when it is up, is pictured and answered with OK.
    std::vector<std::string> titles;     // the texts of the notices shown
    bool watching = true;
    std::function<void()> watch = [&] {
        CWnd* pModal = CWnd::GetModalWindow();
        auto* pNotice = dynamic_cast<CDLLWarningDlg*>(pModal);
        if (pNotice && !pNotice->IsEnded() && pNotice->GetDlgItem(static_cast<int>(IDOK)))
        {
            Settle(200);
            // The notice's text is its first child.
            auto* pText = dynamic_cast<CStaticText*>(pNotice->GetDlgItem(0));
            titles.push_back(pText ? pText->GetText().Std() : std::string("<no text>"));
            Picture(*pNotice, titles.size() == 1 ? "export-notice-1.png" : "export-notice-2.png");
            ClickOn(*pNotice, static_cast<int>(IDOK));
        }
        if (watching)
            PostToMainThread(watch);
    };
    PostToMainThread(watch);
    GetDllWarningMask(&top);
    watching = false;
    Settle();
    EXPECT_EQ((std::vector<std::string> { LibraryNoticeOf(LibraryFamily::Phidgets).text.Std(),
                                          LibraryNoticeOf(LibraryFamily::LabJack).text.Std() }),
              titles);
    ResetLibraryNoticeAnswers();
}
