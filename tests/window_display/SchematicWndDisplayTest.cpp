// The schematic window in a real GTK window (under Xvfb when there is no
// display): input synthesised by the X server (XTest on GDK's display)
// reaches the probe module as the same events as headless, and the display shows the front panel; the
// window layer's GTK back end shows its surface and turns keys into
// virtual keys. Skipped without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include <X11/keysym.h>

namespace
{
bool StartDisplay()
{
    return InitUserInterface(true);
}

TEST(SchematicWindowDisplayTest, InputFromTheXServerReachesTheProbeAsHeadless)
{
    if (!StartDisplay())
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWindowHarness h(WindowBackend::Gtk);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_FALSE(h.Wnd().IsHeadless());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    const auto pInput = MakeServerInput(&h.Wnd());
    RunClickScenario(h, *pInput, BuildFolderFile("schematic-window-display.png"));
}

// A shared scenario on a shown GTK window with input from the X server.
void RunOnDisplay(void (*scenario)(CWindowHarness&, CInputDriver&, const std::string&), const char* pngName)
{
    CWindowHarness h(WindowBackend::Gtk);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    const auto pInput = MakeServerInput(&h.Wnd());
    scenario(h, *pInput, BuildFolderFile(pngName));
}

TEST(SchematicWindowDisplayTest, AModuleShowsItsFrontPanelAndPassesItTheMouse)
{
    if (!StartDisplay())
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    RunOnDisplay(&RunPanelScenario, "module-panel-display.png");
}

TEST(SchematicWindowDisplayTest, AFrontPanelShowsAnInnerModulePanelAndPassesItTheMouse)
{
    if (!StartDisplay())
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    RunOnDisplay(&RunNestedPanelScenario, "nested-panels-display.png");
}

TEST(SchematicWindowDisplayTest, TheCustomDialogRunsModallyAndTakesTheMouse)
{
    if (!StartDisplay())
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWindowHarness h(WindowBackend::Gtk);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    RunCustomDialogScenario(
        h,
        [](CWnd* pDialog) -> std::unique_ptr<CInputDriver> {
            EXPECT_FALSE(pDialog->IsHeadless()) << "the dialog opens on its owner's back end";
            EXPECT_TRUE(WaitUntilShown(pDialog, 5000));
            return MakeServerInput(pDialog);
        },
        BuildFolderFile("custom-dialog-display.png"));
}

TEST(SchematicWindowDisplayTest, TheLibraryNoticeTakesClicksOnItsControls)
{
    if (!StartDisplay())
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWindowHarness h(WindowBackend::Gtk);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    RunLibraryNoticeScenario(
        h.Frame(),
        [](CWnd* pControl) -> std::unique_ptr<CInputDriver> {
            EXPECT_TRUE(WaitUntilShown(pControl, 5000));
            return MakeServerInput(pControl);
        },
        BuildFolderFile("library-notice-display.png"));
}

// Paints its surface blue and records the keys the GTK back end delivers.
class CKeyWnd : public CWnd
{
public:
    ~CKeyWnd() override { DestroyWindow(); }
    void OnPaint() override
    {
        CPaintGraphics paint(this);
        if (paint.Get())
            paint.Get()->Clear(gfx::Color(0xFF2080FF));
    }
    void OnKeyDown(unsigned vk, unsigned, unsigned) override { m_keys.push_back(vk); }
    void OnChar(unsigned ch, unsigned, unsigned) override { m_chars.push_back(ch); }
    std::vector<unsigned> m_keys;
    std::vector<unsigned> m_chars;
};

TEST(WindowGtkTest, TheDisplayShowsTheScreenSurfaceAndKeysArriveAsVirtualKeys)
{
    if (!StartDisplay())
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWnd frame;
    ASSERT_TRUE(frame.CreateTopLevel("keys", CRect(0, 0, 120, 80), WindowBackend::Gtk));
    CKeyWnd wnd;
    ASSERT_TRUE(wnd.CreateChild(&frame, 1, CRect(10, 10, 110, 70)));
    ASSERT_TRUE(WaitUntilShown(&wnd, 5000));
    const std::string path = BuildFolderFile("window-gtk-surface.png");
    ASSERT_TRUE(wnd.SaveScreenPicture(path.c_str()));
    std::unique_ptr<gfx::Bitmap> pShown(gfx::Bitmap::FromFile(path.c_str()));
    ASSERT_TRUE(pShown && pShown->GetWidth() == 100);
    gfx::Color c;
    pShown->GetPixel(50, 30, &c);
    EXPECT_EQ(0xFF2080FFu, c.GetValue());

    // Without a window manager the keyboard follows the pointer.
    MakeServerInput(&wnd)->Move(CPoint(50, 30));
    wnd.SetFocus();
    RunMainLoopFor(50);
    for (KeySymbol key : { XK_a, XK_Home })
    {
        ServerKey(key, true);
        ServerKey(key, false);
    }
    gdk_display_sync(gdk_display_get_default());
    RunMainLoopUntil([&] { return wnd.m_keys.size() >= 2; }, 2000);
    EXPECT_EQ((std::vector<unsigned> { 'A', VK_HOME }), wnd.m_keys);
    EXPECT_EQ((std::vector<unsigned> { 'a' }), wnd.m_chars);
}
}
