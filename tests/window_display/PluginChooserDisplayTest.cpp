// The plug-in chooser in a real GTK window (under Xvfb when there is no
// display), over a "Plugins Folder" of 300 small VST 2 plug-ins (copies of
// the test gain in sub-folders, beside a plain library and a link back to
// the folder, which add nothing) and the LV2 test bundles: the list a click
// on an empty VST Plugin component makes, its scroll bar, End and Return
// pressed by the X server, and the dialog made taller, the list with it;
// then the dialog resized by its X window, as a window manager does when
// its corner is dragged: margins, buttons and the scroll bar checked on the
// screen's pixels. Rows of one line: the dialog opens wide enough for an
// entry naming its file; one longer than the work area ends in "..." on its
// own line and shows whole in a tip on hover. Pictures go to the build
// folder. Skipped without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "components/stream/InstVst2.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/Controls.h"
#include "platform/window/DlgVstSelect.h"
#include "platform/window/UserInterface.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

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

// ---- Resized by its window

namespace
{
// The GTK window of the dialog: the one top-level window with its title.
GtkWindow* DialogWindow()
{
    GtkWindow* pFound = nullptr;
    GList* pAll = gtk_window_list_toplevels();
    for (GList* p = pAll; p; p = p->next)
    {
        GtkWindow* pWindow = GTK_WINDOW(p->data);
        const char* title = gtk_window_get_title(pWindow);
        if (title && std::string(title) == "Select a plugin" && gtk_widget_get_mapped(GTK_WIDGET(pWindow)))
            pFound = pWindow;
    }
    g_list_free(pAll);
    return pFound;
}

// What the X server shows of the window, its pixels read back from the
// screen, as a user sees it.
struct ShownWindow
{
    int width = 0;
    int height = 0;
    GdkPixbuf* pPixels = nullptr;

    explicit ShownWindow(GtkWindow* pWindow)
    {
        GdkWindow* pGdk = gtk_widget_get_window(GTK_WIDGET(pWindow));
        gdk_display_sync(gdk_display_get_default());
        int x = 0, y = 0;
        gdk_window_get_origin(pGdk, &x, &y);
        width = gdk_window_get_width(pGdk);
        height = gdk_window_get_height(pGdk);
        pPixels = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
    }
    ~ShownWindow()
    {
        if (pPixels)
            g_object_unref(pPixels);
    }
    uint32_t At(int x, int y) const
    {
        const guchar* p = gdk_pixbuf_get_pixels(pPixels) + y * gdk_pixbuf_get_rowstride(pPixels) +
                          x * gdk_pixbuf_get_n_channels(pPixels);
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    // Rows of column x between top and bottom that have the colour.
    int CountInColumn(int x, int top, int bottom, uint32_t rgb) const
    {
        int count = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, height); y++)
            count += At(x, y) == rgb ? 1 : 0;
        return count;
    }
};
}

// A user drags the dialog's corner: the window manager resizes the X
// window, and the dialog hears of it from the server, not from MoveWindow.
// The list and the buttons then keep their margins to the window's new
// edges and the list's scroll bar is drawn in its new place.
TEST(PluginChooserResizeTest, AWindowResizedByTheServerKeepsItsMarginsAndTheScrollBar)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CDlgVstSelect dialog(nullptr);
    // A name in UTF-8 first, as LV2 descriptions give them (the picture shows it).
    dialog.AddEntry("\xCE\xBC-Law Compressor (LV2)", "urn:mu-law");
    for (int i = 0; i < 400; i++)
        dialog.AddEntry(("Effect " + std::to_string(i) + " (VST 2)").c_str());
    constexpr uint32_t kTrough = 0xE0E0E0;
    constexpr uint32_t kBorder = 0x7A7A7A;
    struct SizeCase
    {
        int width;
        int height;
    };
    PostToMainThread([&] {
        Settle(300);
        GtkWindow* pWindow = DialogWindow();
        ASSERT_NE(nullptr, pWindow);
        auto* pList = dynamic_cast<CListBox*>(dialog.GetDlgItem(CDlgVstSelect::kListId));
        ASSERT_NE(nullptr, pList);
        for (const SizeCase& c : { SizeCase{ 700, 620 }, SizeCase{ 520, 400 }, SizeCase{ 900, 700 } })
        {
            const std::string name = "plugin_chooser_resized_" + std::to_string(c.width) + ".png";
            Display* pX = gdk_x11_display_get_xdisplay(gdk_display_get_default());
            XResizeWindow(pX, gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(pWindow))), unsigned(c.width),
                          unsigned(c.height));
            XFlush(pX);
            Settle(400);
            dialog.UpdateWindow();
            pList->UpdateWindow();
            Settle(200);
            const ShownWindow shown(pWindow);
            ASSERT_NE(nullptr, shown.pPixels) << name;
            gdk_pixbuf_save(shown.pPixels, BuildFolderFile(name).c_str(), "png", nullptr, nullptr);
            ASSERT_EQ(c.width, shown.width) << name;
            ASSERT_EQ(c.height, shown.height) << name;
            // The layout's figures: the dialog's client area is the window.
            EXPECT_EQ(c.width, dialog.GetClientRect().Width()) << name;
            EXPECT_EQ(c.height, dialog.GetClientRect().Height()) << name;
            const CRect list = pList->GetPlacement();
            const CRect cancel = dialog.GetDlgItem(IDCANCEL)->GetPlacement();
            EXPECT_EQ(c.width - 10, list.right) << name;
            EXPECT_EQ(c.width - 10, cancel.right) << name;
            EXPECT_EQ(c.height - 10, cancel.bottom) << name;
            // The pixels: the list's right border 10 px inside the window's
            // edge, the scroll bar's trough just inside it down the list.
            const int middle = (list.top + list.bottom) / 2;
            EXPECT_EQ(kBorder, shown.At(c.width - 11, middle)) << name;
            const int troughColumn = c.width - 11 - CVScrollBar::kWidth / 2;
            EXPECT_GT(shown.CountInColumn(troughColumn, list.top + 1, list.bottom - 1, kTrough), list.Height() / 3)
                << name << ": no scroll bar at the list's right edge";
        }
        dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal(WindowBackend::Gtk);
}

// ---- Rows of one line

namespace
{
constexpr const char* kDragonfly = "Dragonfly Room Reverb (Michael Willis, VST 2) [DragonflyRoomReverb-vst.so]";

// The window's pixel rows from top to bottom (exclusive) between the
// columns that hold ink (anything but the list's white), as offsets from top.
std::vector<int> InkRows(const ShownWindow& shown, int left, int right, int top, int bottom)
{
    std::vector<int> rows;
    for (int y = top; y < bottom; y++)
    {
        bool ink = false;
        for (int x = left; x < right && !ink; x++)
            ink = shown.At(x, y) != 0xFFFFFF;
        if (ink)
            rows.push_back(y - top);
    }
    return rows;
}
}

// A row is one line. The dialog opens wide enough for an entry that names
// its file ("... (Michael Willis, VST 2) [DragonflyRoomReverb-vst.so]"),
// which then shows whole; one longer than the work area allows opens the
// dialog as wide as it may be and ends in "...", drawn on the line its
// first words stand on (the same pixel rows as the whole entry's), never
// on a second line over its neighbours; the pointer resting on it shows
// the whole text in a tip, which a short row does not.
TEST(PluginChooserRowTest, LongEntriesWidenTheDialogAndACutOneEndsInDotsAndShowsWholeOnHover)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    std::string longest;
    for (int i = 0; i < 6; i++)
        longest += std::string(i ? " " : "") + kDragonfly;
    CDlgVstSelect dialog(nullptr);
    for (int i = 0; i < 4; i++)
        dialog.AddEntry(("Effect " + std::to_string(i) + " (VST 2)").c_str());
    dialog.AddEntry(kDragonfly);
    dialog.AddEntry(longest.c_str());
    const int dragonflyRow = 4, longestRow = 5;
    PostToMainThread([&] {
        Settle(300);
        GtkWindow* pWindow = DialogWindow();
        ASSERT_NE(nullptr, pWindow);
        auto* pList = dynamic_cast<CListBox*>(dialog.GetDlgItem(CDlgVstSelect::kListId));
        ASSERT_NE(nullptr, pList);
        ASSERT_FALSE(pList->HasScrollBar());
        const CRect area = GetWorkArea();
        EXPECT_EQ(area.Width() - 2 * CDlgVstSelect::kScreenMargin, dialog.GetClientRect().Width())
            << "as wide as the work area lets it";
        EXPECT_FALSE(pList->IsRowCut(dragonflyRow)) << "the entry naming its file shows whole";
        EXPECT_TRUE(pList->IsRowCut(longestRow));
        const CRect placed = dialog.GetPlacement();
        EXPECT_GE(placed.left, area.left);
        EXPECT_LE(placed.right, area.right);

        pList->UpdateWindow();
        Settle(200);
        {
            const ShownWindow shown(pWindow);
            ASSERT_NE(nullptr, shown.pPixels);
            gdk_pixbuf_save(shown.pPixels, BuildFolderFile("plugin_chooser_long_rows.png").c_str(), "png", nullptr,
                            nullptr);
            const CRect list = pList->GetPlacement();
            const int left = list.left + 2, right = list.right - 2;
            const auto rowInk = [&](int row) {
                const int top = list.top + row * CListBox::kRowHeight;
                return InkRows(shown, left, right, top, top + CListBox::kRowHeight);
            };
            EXPECT_FALSE(rowInk(dragonflyRow).empty());
            EXPECT_EQ(rowInk(dragonflyRow), rowInk(longestRow)) << "the cut entry keeps to its first line";
            const int below = list.top + (longestRow + 1) * CListBox::kRowHeight;
            EXPECT_TRUE(InkRows(shown, left, right, below, below + CListBox::kRowHeight).empty())
                << "nothing of it below its row";
            // Its end: the dots, up to the row's right end.
            const int top = list.top + longestRow * CListBox::kRowHeight;
            EXPECT_FALSE(InkRows(shown, right - 24, right - 4, top, top + CListBox::kRowHeight).empty())
                << "the cut row runs on to the list's right edge";
        }

        // Hovered: the whole text in a tip on the screen; a short row none.
        const auto rowCentre = [&](int row) { return CPoint(60, row * CListBox::kRowHeight + CListBox::kRowHeight / 2); };
        MoveTo(*pList, rowCentre(longestRow));
        Settle(200);
        const CToolTipWindow& tip = pList->GetTip();
        EXPECT_TRUE(tip.IsShown());
        EXPECT_EQ(longest, tip.GetText().Std());
        const CRect tipAt = tip.GetPlacement();
        const CRect monitor = GetMonitorRects().front();
        EXPECT_GE(tipAt.left, monitor.left);
        EXPECT_LE(tipAt.right, monitor.right) << "on the screen, wrapped at its width";
        if (GdkPixbuf* pScreen = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), monitor.left, monitor.top,
                                                             monitor.Width(), monitor.Height()))
        {
            gdk_pixbuf_save(pScreen, BuildFolderFile("plugin_chooser_long_row_tip.png").c_str(), "png", nullptr,
                            nullptr);
            g_object_unref(pScreen);
        }
        MoveTo(*pList, rowCentre(0));
        Settle(200);
        EXPECT_FALSE(tip.IsShown()) << "a row shown whole has no tip";
        dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal(WindowBackend::Gtk);
}
