// The run-time's panel on a real GTK window (Xvfb under test.sh), input made
// by the X server: keys reach the engine's key listeners with their codes,
// a double click on a control gives it one press per click and the double
// code after the second (0 then 7 left, 5 then 8 right), a right click
// gives 5 then 6, and every dispatch holds the left press's locks. The
// window is saved as a PNG in the build folder. Skipped without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>

#include <vector>

#include <X11/keysym.h>

namespace
{
TEST(PanelInputDisplayTest, KeysRightClicksAndDoubleClicksFromTheXServer)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWindowHarness h(WindowBackend::Gtk);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    h.Wnd().SetEditingAllowed(false);
    h.Wnd().SetNavigationAllowed(false);
    auto* pProbe = new CLockProbe(&h.Synth(), h.Root(), 10, 5);
    h.Root()->GetContents()->AddInstance(pProbe);
    CKeyLog downs;
    CKeyLog ups;
    h.Synth().AddKeyDownInst(&downs);
    h.Synth().AddKeyUpInst(&ups);
    h.Wnd().RedrawAllNow();

    // Without a window manager the keyboard follows the pointer.
    const CPoint onProbe(100, 50);
    MoveTo(h.Wnd(), onProbe);
    h.Wnd().SetFocus();
    Settle();
    pProbe->TakeKinds();
    for (KeySymbol key : { XK_a, XK_Escape, XK_Home })
        PressKey(key);
    Settle();
    RunMainLoopUntil([&] { return ups.m_keys.size() >= 3; }, 2000);
    EXPECT_EQ((std::vector<int> { 'A', VK_ESCAPE, VK_HOME }), downs.m_keys);
    EXPECT_EQ(downs.m_keys, ups.m_keys);
    EXPECT_TRUE(h.Wnd().HasFocus());

    struct Gesture
    {
        int button;
        int clicks;
        std::vector<int> kinds;
    };
    const Gesture gestures[] = {
        // Press, release (captured, then plain), the double click standing
        // for the second press, its release.
        { 1, 2, { MouseLDown, MouseLUpCaptured, MouseLUp, MouseLDown, MouseLDouble, MouseLUpCaptured, MouseLUp } },
        { 3, 2, { MouseRDown, MouseRUp, MouseRDown, MouseRDouble, MouseRUp } },
        { 3, 1, { MouseRDown, MouseRUp } },
    };
    for (const Gesture& g : gestures)
    {
        ServerClicks(g.button, g.clicks);
        Settle();
        RunMainLoopUntil([&] { return pProbe->m_events.size() >= g.kinds.size(); }, 2000);
        Settle(50);
        EXPECT_EQ(g.kinds, pProbe->TakeKinds()) << "button " << g.button << ", " << g.clicks << " clicks";
        EXPECT_FALSE(h.Wnd().IsComponentCaptured());
    }
    EXPECT_EQ(std::vector<bool>(pProbe->m_locked.size(), true), pProbe->m_locked);
    EXPECT_TRUE(h.Probe()->m_events.empty()) << "only the top item under the point";

    h.Wnd().RedrawAllNow();
    Settle();
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("panel-input-display.png").c_str()));
    h.Synth().RemoveKeyDownInst(&downs);
    h.Synth().RemoveKeyUpInst(&ups);
    h.Root()->GetContents()->RemoveInst(pProbe);
    delete pProbe;
}
}
