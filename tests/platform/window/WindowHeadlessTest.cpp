// The window layer on its headless back end: the tree, focus and capture
// order, input routing with MK_ flags and client points, mouse-leave
// tracking, paints and the screen surface, timers, menus, notifications, the
// clipboard, key state and the popups.
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/Clipboard.h"
#include "platform/window/KeyState.h"
#include "platform/window/Menu.h"
#include "platform/window/Popups.h"
#include "platform/window/UserInterface.h"
#include "platform/window/Window.h"
#include "platform/window/WindowHeadless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records every message as a line of text.
class CRecordingWnd : public CWnd
{
public:
    // Destroys the window while this class's part still exists. From the base destructor,
    // OnDestroy would no longer reach the override here and nothing would be logged.
    ~CRecordingWnd() override { DestroyWindow(); }

    // A negative result refuses the creation.
    int OnCreate() override { return m_failCreate ? -1 : 0; }
    void OnDestroy() override { Log("destroy"); }
    void OnSize(int w, int h) override { Log("size " + std::to_string(w) + "x" + std::to_string(h)); }
    void OnPaint() override
    {
        // Without a picture there is no Graphics, but the paint rectangle is still there. It is
        // therefore logged before the check of Get().
        CPaintGraphics paint(this);
        const CRect& r = paint.GetPaintRect();
        Log("paint " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
            std::to_string(r.bottom));
        if (paint.Get())
        {
            gfx::SolidBrush brush{gfx::Color(m_paintColour)};
            // Larger than the windows painted here on purpose: what reaches the surface is limited
            // by the paint rectangle, which the tests check by pixel.
            paint.Get()->FillRectangle(&brush, gfx::Rect(0, 0, 1000, 1000));
        }
    }
    void OnSetFocus(CWnd* pOld) override { Log(std::string("setfocus ") + (pOld ? Name(pOld) : "none")); }
    void OnKillFocus(CWnd* pNew) override { Log(std::string("killfocus ") + (pNew ? Name(pNew) : "none")); }
    void OnCaptureChanged(CWnd* pNew) override { Log(std::string("capturechanged ") + (pNew ? Name(pNew) : "none")); }
    intptr_t OnMouseLeave() override
    {
        Log("leave");
        return 0;
    }
    void OnLButtonDown(unsigned flags, CPoint p) override { Mouse("ldown", flags, p); }
    void OnLButtonUp(unsigned flags, CPoint p) override { Mouse("lup", flags, p); }
    void OnLButtonDblClk(unsigned flags, CPoint p) override { Mouse("ldbl", flags, p); }
    void OnRButtonDown(unsigned flags, CPoint p) override { Mouse("rdown", flags, p); }
    void OnMouseMove(unsigned flags, CPoint p) override { Mouse("move", flags, p); }
    bool OnMouseWheel(unsigned flags, short delta, CPoint screen) override
    {
        // The wheel's point is in screen coordinates, unlike those of the other mouse messages,
        // which are client points.
        Log("wheel " + std::to_string(delta) + " " + std::to_string(flags) + " " + std::to_string(screen.x));
        return true;
    }
    void OnKeyDown(unsigned vk, unsigned, unsigned flags) override
    {
        // Bit 0x4000 is set when the key was already down before this message.
        Log("keydown " + std::to_string(vk) + ((flags & 0x4000) ? " repeat" : ""));
    }
    void OnKeyUp(unsigned vk, unsigned, unsigned) override { Log("keyup " + std::to_string(vk)); }
    void OnChar(unsigned ch, unsigned, unsigned) override { Log("char " + std::to_string(ch)); }
    void OnTimer(TimerId id) override
    {
        Log("timer " + std::to_string(id));
        // Stops the timer at its first tick, so a test sees one line however long the loop runs.
        KillTimer(id);
    }
    bool OnCommand(unsigned id, unsigned, CWnd*) override
    {
        Log("command " + std::to_string(id));
        return true;
    }
    intptr_t OnNotify(uintptr_t wParam, CNotifyRecord& record) override
    {
        Log("notify " + std::to_string(wParam) + " " + std::to_string(record.code));
        // A value other than 0, so that a handled notification differs from one sent to no window.
        return 7;
    }

    // The cast is unchecked: a window that trades focus or capture with this one must be a
    // CRecordingWnd too.
    std::string Name(CWnd* p) const { return p == this ? m_name : static_cast<CRecordingWnd*>(p)->m_name; }
    void Log(const std::string& line) { m_log->push_back(m_name + ": " + line); }
    void Mouse(const char* what, unsigned flags, CPoint p)
    {
        Log(std::string(what) + " " + std::to_string(flags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }

    std::string m_name;
    // Not owned. It must be set before the window is created, because Log uses it without a check,
    // and must outlive the window.
    std::vector<std::string>* m_log = nullptr;
    bool m_failCreate = false;
    // Read at paint time, so a change shows just in the areas painted afterwards.
    gfx::ARGB m_paintColour = 0xFF00FF00;
};

// A top-level window with two children side by side, all writing to one log, so the order of
// messages between windows can be compared as well.
class WindowHeadlessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        for (CRecordingWnd* p : { &top, &a, &b })
            p->m_log = &log;
        top.m_name = "top";
        a.m_name = "a";
        b.m_name = "b";
        // The client area starts at (100, 50) on the screen. That puts a at (110, 70) and b at
        // (220, 70), the origins behind the screen points in the tests.
        ASSERT_TRUE(top.CreateTopLevel("test", CRect(100, 50, 300, 250), WindowBackend::Headless));
        ASSERT_TRUE(a.CreateChild(&top, 11, CRect(10, 20, 110, 80)));
        ASSERT_TRUE(b.CreateChild(&top, 12, CRect(120, 20, 180, 80)));
        // Lets the first paints run, which fill the surfaces with green, then drops the messages
        // of creation so that each test starts with an empty log.
        RunMainLoopFor(5);
        log.clear();
    }
    void TearDown() override
    {
        // Modifiers and capture belong to no single window and would carry over into the next
        // test.
        HeadlessSetModifiers(false, false, false);
        CWnd::ReleaseCapture();
    }

    // Declared before the windows: members are destroyed in reverse order, and the windows'
    // destructors still log here.
    std::vector<std::string> log;
    CRecordingWnd top;
    CRecordingWnd a;
    CRecordingWnd b;
};

TEST_F(WindowHeadlessTest, TreePlacementAndPoints)
{
    EXPECT_TRUE(top.IsHeadless());
    EXPECT_EQ(&a, top.GetDlgItem(11));
    EXPECT_EQ(nullptr, top.GetDlgItem(13));
    EXPECT_EQ(&top, a.GetParent());
    EXPECT_EQ(&top, b.GetTopLevel());
    EXPECT_EQ(CRect(0, 0, 100, 60), a.GetClientRect());
    // 100 + 10 + 5 = 115 across and 50 + 20 + 5 = 75 down.
    EXPECT_EQ(CPoint(115, 75), a.ClientToScreen(CPoint(5, 5)));
    EXPECT_EQ(CPoint(5, 5), a.ScreenToClient(CPoint(115, 75)));
    a.MoveWindow(CRect(10, 20, 60, 40));
    // The rectangle is in the parent's coordinates and the message carries the size: 60 - 10 by 40
    // - 20.
    EXPECT_EQ((std::vector<std::string> { "a: size 50x20" }), log);
    EXPECT_TRUE(a.IsWindowVisible());
    // Hiding the parent hides a too, though a itself was not told to hide.
    top.ShowWindow(false);
    EXPECT_FALSE(a.IsWindowVisible());
}

TEST_F(WindowHeadlessTest, ACreationRefusedByOnCreateLeavesNothing)
{
    CRecordingWnd refused;
    refused.m_log = &log;
    refused.m_name = "refused";
    refused.m_failCreate = true;
    // The id must not stay behind in the parent either, or GetDlgItem would return a window that
    // was never created.
    EXPECT_FALSE(refused.CreateChild(&top, 13, CRect(0, 0, 5, 5)));
    EXPECT_FALSE(refused.IsCreated());
    EXPECT_EQ(nullptr, top.GetDlgItem(13));
}

TEST_F(WindowHeadlessTest, DestroyingAParentDestroysItsChildrenFirst)
{
    // The fixture's destructors call DestroyWindow again on all three, so a second call has to be
    // harmless.
    top.DestroyWindow();
    EXPECT_EQ((std::vector<std::string> { "a: destroy", "b: destroy", "top: destroy" }), log);
    EXPECT_FALSE(a.IsCreated());
    EXPECT_EQ(0u, top.GetChildren().size());
}

TEST_F(WindowHeadlessTest, FocusKillsTheOldBeforeSettingTheNew)
{
    a.SetFocus();
    b.SetFocus();
    // The window losing the focus hears first and is told who gets it; the new one is told who had
    // it.
    EXPECT_EQ((std::vector<std::string> { "a: setfocus none", "a: killfocus b", "b: setfocus a" }), log);
    EXPECT_EQ(&b, CWnd::GetFocus());
    log.clear();
    // Focus lost to no window of the program: the handler gets null, and GetFocus answers null.
    HeadlessFocus(&b, false);
    EXPECT_EQ((std::vector<std::string> { "b: killfocus none" }), log);
    EXPECT_EQ(nullptr, CWnd::GetFocus());
}

TEST_F(WindowHeadlessTest, MouseGoesToTheCaptureWindowInItsClientPoints)
{
    HeadlessMouseButton(&a, 1, true, CPoint(5, 6));
    a.SetCapture();
    // Aimed at b but delivered to a, which has the capture. The point is converted: b starts 120 -
    // 10 = 110 to the right of a, at the same height.
    HeadlessMouseMove(&b, CPoint(2, 3));
    // Taking the capture over tells the old holder who has it now; releasing it tells the holder
    // "none".
    b.SetCapture();
    CWnd::ReleaseCapture();
    // The flags show the state after the change, so the release arrives with 0 while the press and
    // the move had 1.
    HeadlessMouseButton(&a, 1, false, CPoint(5, 6));
    const std::vector<std::string> expected = {
        "a: ldown 1 5,6",
        "a: move 1 112,3",          // b's (2, 3) is a's (112, 3)
        "a: capturechanged b",
        "b: capturechanged none",
        "a: lup 0 5,6",
    };
    EXPECT_EQ(expected, log);
}

TEST_F(WindowHeadlessTest, FlagsCarryButtonsShiftAndCtrl)
{
    HeadlessSetModifiers(true, true, false);
    // Button 3 is the right one and 1 the left. The left button is not yet down here, so
    // MK_LBUTTON is missing from the first line alone.
    HeadlessMouseButton(&a, 3, true, CPoint(1, 1));
    HeadlessMouseButton(&a, 1, true, CPoint(1, 1));
    HeadlessMouseWheel(&a, -120, CPoint(1, 1));
    HeadlessMouseDoubleClick(&a, 1, CPoint(1, 1));
    const unsigned both = MK_RBUTTON | MK_SHIFT | MK_CONTROL;
    EXPECT_EQ("a: rdown " + std::to_string(both) + " 1,1", log[0]);
    EXPECT_EQ("a: ldown " + std::to_string(both | MK_LBUTTON) + " 1,1", log[1]);
    // The wheel point is on the screen: 100 + 10 + 1 = 111.
    EXPECT_EQ("a: wheel -120 " + std::to_string(both | MK_LBUTTON) + " 111", log[2]);
    EXPECT_EQ("a: ldbl " + std::to_string(both | MK_LBUTTON) + " 1,1", log[3]);
    // A key that is down sets the high bit of the short, which makes it negative.
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    // Buttons stay down until released, and TearDown resets just the modifiers and the capture.
    HeadlessMouseButton(&a, 1, false, CPoint(1, 1));
    HeadlessMouseButton(&a, 3, false, CPoint(1, 1));
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
}

TEST_F(WindowHeadlessTest, KeysGoToTheFocusWindowWithRepeatsAndCharacters)
{
    b.SetFocus();
    log.clear();
    // Sent to a, yet b receives it because b has the focus.
    HeadlessKey(&a, 'A', true);
    // No release came in between, so this press is reported as a repeat.
    HeadlessKey(&a, 'A', true);
    HeadlessChar(&a, 'a');
    HeadlessKey(&a, 'A', false);
    const std::vector<std::string> expected = { "b: keydown 65", "b: keydown 65 repeat", "b: char 97", "b: keyup 65" };
    EXPECT_EQ(expected, log);
    EXPECT_GE(GetKeyState('A'), 0);
}

TEST_F(WindowHeadlessTest, LeaveIsDeliveredOnceAfterTracking)
{
    // Not tracked yet, so no message is sent.
    HeadlessMouseLeave(&a, CPoint(-5, -5));
    a.TrackMouseLeave();
    HeadlessMouseLeave(&a, CPoint(-5, -5));
    // The leave before this one used up the tracking; another would need a new TrackMouseLeave.
    HeadlessMouseLeave(&a, CPoint(-5, -5));
    EXPECT_EQ((std::vector<std::string> { "a: leave" }), log);
    // The pointer may lie outside the window: 110 - 5 = 105 and 70 - 5 = 65.
    EXPECT_EQ(CPoint(105, 65), CWnd::GetCursorPos());
}

TEST_F(WindowHeadlessTest, InvalidAreasPaintOnceFromTheLoopIntoTheScreenSurface)
{
    a.m_paintColour = 0xFFFF0000;
    // The areas add up to one bounding rectangle, 0,0 to 30,15, painted once. Nothing is painted
    // until the loop runs.
    a.InvalidateRect(CRect(0, 0, 10, 10));
    a.InvalidateRect(CRect(20, 5, 30, 15));
    a.InvalidateRect(CRect(-50, -50, -40, -40));        // outside: nothing
    EXPECT_TRUE(log.empty());
    RunMainLoopFor(5);
    EXPECT_EQ((std::vector<std::string> { "a: paint 0,0,30,15" }), log);
    const gfx::Bitmap* pScreen = a.GetScreenSurface();
    ASSERT_NE(nullptr, pScreen);
    gfx::Color c;
    // Right and bottom are exclusive, so (29, 14) is the last pixel painted red.
    pScreen->GetPixel(29, 14, &c);
    EXPECT_EQ(0xFFFF0000u, c.GetValue());
    pScreen->GetPixel(30, 14, &c);           // outside the painted part: the first paint's
    EXPECT_EQ(0xFF00FF00u, c.GetValue());
    log.clear();
    // Nothing is invalid any more, so no paint follows.
    a.UpdateWindow();
    EXPECT_TRUE(log.empty());
}

TEST_F(WindowHeadlessTest, ClientGraphicsDrawsIntoTheSurfaceAndPictureSaves)
{
    {
        // The block ends the drawing before the surface is read.
        CClientGraphics client(&b);
        ASSERT_NE(nullptr, client.Get());
        client.Get()->Clear(gfx::Color(0xFF112233));
    }
    gfx::Color c;
    // The last pixel of b, which is 60 by 60.
    b.GetScreenSurface()->GetPixel(59, 59, &c);
    EXPECT_EQ(0xFF112233u, c.GetValue());
    const std::string path = ::testing::TempDir() + "window-surface.png";
    ASSERT_TRUE(b.SaveScreenPicture(path.c_str()));
    std::unique_ptr<gfx::Bitmap> pRead(gfx::Bitmap::FromFile(path.c_str()));
    ASSERT_EQ(60u, pRead->GetWidth());
    pRead->GetPixel(0, 0, &c);
    EXPECT_EQ(0xFF112233u, c.GetValue());
    // A window too large for a surface draws nothing.
    b.MoveWindow(CRect(0, 0, 40000, 10));
    // Get() returns null when there is no surface, so code that draws has to check it.
    CClientGraphics none(&b);
    EXPECT_EQ(nullptr, none.Get());
}

// A console program turns headless pictures off: its windows still get their
// paint calls, in the same order, but nothing draws and no surface is made.
TEST_F(WindowHeadlessTest, WithoutPicturesWindowsPaintIntoNothing)
{
    // Restores the setting even when an ASSERT leaves the test early; other tests need the
    // pictures.
    struct PicturesOff
    {
        PicturesOff() { SetHeadlessPicturesKept(false); }
        ~PicturesOff() { SetHeadlessPicturesKept(true); }
    };
    CRecordingWnd fresh;
    fresh.m_name = "fresh";
    fresh.m_log = &log;
    {
        PicturesOff off;
        // The setting also holds for windows created before it was changed.
        EXPECT_FALSE(a.KeepsPicture());
        ASSERT_TRUE(fresh.CreateChild(&top, 13, CRect(0, 0, 50, 50)));
        RunMainLoopFor(5);
        EXPECT_EQ(nullptr, fresh.GetScreenSurface());
        CClientGraphics client(&fresh);
        EXPECT_EQ(nullptr, client.Get());
        log.clear();
        fresh.InvalidateRect(CRect(0, 0, 10, 10));
        RunMainLoopFor(5);
        EXPECT_EQ((std::vector<std::string> { "fresh: paint 0,0,10,10" }), log);
        EXPECT_EQ(nullptr, fresh.GetScreenSurface());
    }
    // Turned on again, the same window paints into a surface.
    EXPECT_TRUE(fresh.KeepsPicture());
    fresh.m_paintColour = 0xFF0000FF;
    // Asks for a full paint, and that paint brings the surface into being.
    fresh.Invalidate();
    RunMainLoopFor(5);
    ASSERT_NE(nullptr, fresh.GetScreenSurface());
    gfx::Color c;
    fresh.GetScreenSurface()->GetPixel(5, 5, &c);
    EXPECT_EQ(0xFF0000FFu, c.GetValue());
}

TEST_F(WindowHeadlessTest, TimersRunOnTheLoopAndStopWithTheWindow)
{
    EXPECT_EQ(3u, a.SetTimer(3, 10));
    // Waits for the tick itself, up to a second, so a slow machine does not fail the test.
    EXPECT_TRUE(RunMainLoopUntil([&] { return !log.empty(); }, 1000));
    EXPECT_EQ("a: timer 3", log[0]);
    b.SetTimer(4, 10);
    b.DestroyWindow();
    // Removes the "destroy" line. The 50 ms that follow would fit several ticks of either timer if
    // one were still running.
    log.clear();
    RunMainLoopFor(50);
    EXPECT_TRUE(log.empty());
    CWnd uncreated;
    // 0 means that no timer was started, as there is no window to own it.
    EXPECT_EQ(0u, uncreated.SetTimer(1, 10));
}

TEST_F(WindowHeadlessTest, MenusAnswerFromTheScriptAndRefuseGreyedItems)
{
    CMenu menu;
    menu.AppendItem(101, "&Open");
    menu.AppendItem(102, "Grey", MF_GRAYED);
    menu.AppendSeparator();
    CMenu sub;
    sub.AppendItem(201, "Deep");
    menu.AppendSubMenu("More", sub);
    // The item sits in the submenu: both CheckItem and FindItem on the outer menu must reach into
    // it.
    menu.CheckItem(201, true);
    ASSERT_NE(nullptr, menu.FindItem(201));
    EXPECT_TRUE(menu.FindItem(201)->flags & MF_CHECKED);

    // Choices are used up in the order queued, one for each menu shown.
    HeadlessQueueMenuChoice(201);
    HeadlessQueueMenuChoice(102);
    EXPECT_EQ(201u, menu.TrackPopupMenu(CPoint(7, 8), &a));
    // The script picks the greyed item 102, so the menu returns 0 and a gets no command.
    EXPECT_EQ(0u, menu.TrackPopupMenu(CPoint(7, 8), &a));
    EXPECT_EQ(0u, menu.TrackPopupMenu(CPoint(7, 8), &a));     // empty script: closed
    EXPECT_EQ((std::vector<std::string> { "a: command 201" }), log);
    EXPECT_EQ(CPoint(7, 8), HeadlessLastMenuPoint());
    ASSERT_NE(nullptr, HeadlessLastMenu());
    // Open, Grey, the separator and More; the submenu's own item is not counted.
    EXPECT_EQ(4, HeadlessLastMenu()->GetItemCount());
}

TEST_F(WindowHeadlessTest, NotificationsAndCommandsReachTheirHandlers)
{
    CNotifyRecord record(5);
    // The handler's 7 comes back to the sender, while a null receiver gives 0.
    EXPECT_EQ(7, CWnd::SendNotify(&top, 1, record));
    EXPECT_EQ(0, CWnd::SendNotify(nullptr, 1, record));
    EXPECT_TRUE(b.SendCommand(32845));
    EXPECT_EQ((std::vector<std::string> { "top: notify 1 5", "b: command 32845" }), log);
}

TEST_F(WindowHeadlessTest, TheClipboardKeepsACopyOfThePicture)
{
    gfx::Bitmap picture(3, 2, gfx::PixelFormat32bppARGB);
    picture.SetPixel(2, 1, gfx::Color(0xFF804020));
    ASSERT_TRUE(SetClipboardBitmap(picture));
    // Changed after the copy: the clipboard must have kept pixels of its own.
    picture.SetPixel(2, 1, gfx::Color(0xFF000000));
    std::unique_ptr<gfx::Bitmap> pPasted = GetClipboardBitmap();
    ASSERT_NE(nullptr, pPasted);
    gfx::Color c;
    pPasted->GetPixel(2, 1, &c);
    EXPECT_EQ(0xFF804020u, c.GetValue());
}

TEST_F(WindowHeadlessTest, ToolTipSitsBelowTheRectangleSizedToItsText)
{
    CToolTipWindow tip;
    tip.Show(&a, "Volume", CRect(10, 10, 30, 20));
    ASSERT_TRUE(tip.IsShown());
    const CRect place = tip.GetPlacement();
    // Left is 100 + 10 + 10 = 120. The top lies 2 below the rectangle's bottom: 50 + 20 + 20 + 2 =
    // 92.
    EXPECT_EQ(CPoint(120, 92), CPoint(place.left, place.top));     // a's (10, 22) on the screen
    EXPECT_GT(place.Width(), 30);
    // Paints at once, so the surface can be read without running the loop.
    tip.UpdateWindow();
    gfx::Color c;
    tip.GetScreenSurface()->GetPixel(1, 1, &c);
    EXPECT_EQ(0xFFFFFFE1u, c.GetValue());
    // An empty text hides the tip.
    tip.Show(&a, "", CRect());
    EXPECT_FALSE(tip.IsShown());
}

TEST_F(WindowHeadlessTest, DragImageFollowsThePointerWithTheMaskColourClear)
{
    gfx::Bitmap image(4, 4, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&image);
    g.Clear(gfx::Color(0xFFC8C8C8));
    image.SetPixel(1, 1, gfx::Color(0xFF0000FF));
    CDragImageWindow drag;
    // Pixels of exactly this colour become clear; the image was filled with it, apart from the
    // blue one at (1, 1).
    drag.SetImage(image, 0xFFC8C8C8);
    // The first point is the spot in the image held under the pointer, the second the pointer on
    // the screen: 50 - 1 = 49 and 60 - 1 = 59, and the image is 4 by 4.
    drag.BeginDrag(&a, CPoint(1, 1), CPoint(50, 60));
    EXPECT_TRUE(drag.IsDragging());
    EXPECT_EQ(CRect(49, 59, 53, 63), drag.GetPlacement());
    drag.DragMove(CPoint(70, 80));
    EXPECT_EQ(CRect(69, 79, 73, 83), drag.GetPlacement());
    // The colour shown behind the clear pixels, set before the paint so that it appears in the
    // surface.
    drag.SetBackgroundColour(0xFF000000);
    drag.UpdateWindow();
    gfx::Color c;
    drag.GetScreenSurface()->GetPixel(1, 1, &c);
    EXPECT_EQ(0xFF0000FFu, c.GetValue());
    drag.GetScreenSurface()->GetPixel(0, 0, &c);
    EXPECT_EQ(0xFF000000u, c.GetValue());          // masked: the ground shows
    drag.EndDrag();
    EXPECT_FALSE(drag.IsWindowVisible());
}
}
