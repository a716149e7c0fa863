// The plug-in chooser in a real GTK window (under Xvfb when there is no
// display), over a "Plugins Folder" of 300 small VST 2 plug-ins (copies of
// the test gain in sub-folders, beside a plain library and a link back to
// the folder, which add nothing) and the LV2 test bundles: the list a click
// on an empty VST Plugin component makes, its scroll bar, End and Return
// pressed by the X server, and the dialog made taller, the list with it.
// Pictures of both go to the build folder. Skipped without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "components/stream/InstVst2.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/Controls.h"
#include "platform/window/DlgVstSelect.h"
#include "platform/window/UserInterface.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <X11/keysym.h>

namespace
{
constexpr int kCopies = 300;

class PluginChooserDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!InitUserInterface(true))
            GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
        m_root = std::filesystem::temp_directory_path() / ("plugin-chooser-" + std::to_string(::getpid()));
        const std::filesystem::path plugins = m_root / "plugins";
        for (int i = 0; i < kCopies; i++)
        {
            char name[64];
            std::snprintf(name, sizeof name, "group%d/Chooser Gain %03d.so", i / 100, i);
            std::filesystem::create_directories((plugins / name).parent_path());
            std::filesystem::copy_file(std::string(VST2_TEST_PLUGINS) + "/good.so", plugins / name);
        }
        std::filesystem::copy_file("/lib/x86_64-linux-gnu/libm.so.6", plugins / "libplain.so");
        std::filesystem::create_symlink("..", plugins / "group0" / "back");
        std::filesystem::create_directories(m_root / "no-vst");
        CAppSettings& s = CAppSettings::Instance();
        m_savedPlugins = s.m_pluginsFolder;
        s.m_pluginsFolder = SystemPathFromPosix(plugins.string());
        Keep("VST_PATH", (m_root / "no-vst").string());
        Keep("LV2_PATH", LV2_TEST_BUNDLES);
    }
    void TearDown() override
    {
        if (m_root.empty())
            return;
        CAppSettings::Instance().m_pluginsFolder = m_savedPlugins;
        for (const auto& saved : m_env)
        {
            if (saved.second.first)
                setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
            else
                unsetenv(saved.first.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    void Keep(const std::string& name, const std::string& value)
    {
        const char* p = std::getenv(name.c_str());
        m_env.push_back({ name, { p != nullptr, p ? p : "" } });
        setenv(name.c_str(), value.c_str(), 1);
    }

    std::filesystem::path m_root;
    CString m_savedPlugins;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_env;
};

TEST_F(PluginChooserDisplayTest, ALongListScrollsReachesItsEndByKeyAndGrowsWithTheDialog)
{
    const std::vector<PluginChoice> choices = CInstVst2::PluginChoices();
    int vst2 = 0;
    for (const PluginChoice& choice : choices)
        vst2 += choice.text.Find("(VST 2)") >= 0 ? 1 : 0;
    // Each copy once: not the plain library, nothing again through the link.
    EXPECT_EQ(kCopies, vst2);
    std::string last;
    PostToMainThread([&] {
        Settle(300);
        auto* pDialog = dynamic_cast<CDlgVstSelect*>(CWnd::GetModalWindow());
        ASSERT_NE(nullptr, pDialog);
        auto* pList = dynamic_cast<CListBox*>(pDialog->GetDlgItem(CDlgVstSelect::kListId));
        ASSERT_NE(nullptr, pList);
        EXPECT_EQ(int(choices.size()), pList->GetCount());
        EXPECT_TRUE(pList->HasScrollBar());
        EXPECT_EQ(pList, CWnd::GetFocus());
        SavePicture(*pDialog, "plugin_chooser.png");

        // A click on the first row (the display has no window manager to
        // give the dialog the keyboard), then End: the last entry,
        // selected and in view.
        Click(*pList, CPoint(30, CListBox::kRowHeight / 2));
        EXPECT_EQ(0, pList->GetCurSel());
        PressKey(XK_End);
        Settle();
        const int lastIndex = pList->GetCount() - 1;
        EXPECT_EQ(lastIndex, pList->GetCurSel());
        EXPECT_EQ(lastIndex, pList->GetTopIndex() + pList->VisibleRows() - 1);
        last = pList->GetText(lastIndex).Std();

        // Made taller and wider: the list follows, the buttons stay at the corner.
        const CRect before = pList->GetClientRect();
        const int rowsBefore = pList->VisibleRows();
        const CRect at = pDialog->GetPlacement();
        pDialog->MoveWindow(CRect(at.left, at.top, at.left + at.Width() + 160, at.top + at.Height() + 240));
        Settle(300);
        EXPECT_EQ(before.Width() + 160, pList->GetClientRect().Width());
        EXPECT_EQ(before.Height() + 240, pList->GetClientRect().Height());
        EXPECT_GT(pList->VisibleRows(), rowsBefore + 10);
        EXPECT_EQ(lastIndex, pList->GetTopIndex() + pList->VisibleRows() - 1);
        const CRect cancel = pDialog->GetDlgItem(IDCANCEL)->GetPlacement();
        EXPECT_EQ(pDialog->GetClientRect().bottom - 10, cancel.bottom);
        SavePicture(*pDialog, "plugin_chooser_taller.png");

        // Return in the list is the dialog's OK.
        PressKey(XK_Return);
        Settle();
        if (!pDialog->IsEnded())
        {
            ADD_FAILURE() << "Return did not end the dialog";
            pDialog->EndDialog(IDCANCEL);
        }
    });
    const CString picked = ChoosePluginEntry(choices);
    EXPECT_FALSE(picked.IsEmpty());
    EXPECT_EQ(choices.back().value, picked) << last;
}
}
