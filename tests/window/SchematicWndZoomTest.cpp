// Zoom, scrolling and timers of the schematic window, headless: the wheel's
// zoom steps and scroll notches, the scroll bar, the view reset, the event
// clock and pending redraws; and the window's small services.
#include "tests/support/WindowTestSupport.h"

#include "core/TimedEvent.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/KeyState.h"
#include "platform/window/Menu.h"
#include "platform/window/StatusBar.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "settings/ProcessFlags.h"
#include "window/ToolboxPanel.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <thread>

namespace
{
// Drives the schematic window without a display, through simulated wheel, button and menu input
// and through direct calls, then reads back the zoom, the view origin, the timers and what small
// recording subclasses noted. The fixture gives each of its tests a fresh harness, whose document,
// root component and window the test acts on; tests of plain window services build a bare window
// instead. Modifier keys and application mode are set outside the harness, so they are put back
// after use. Work that is posted or run by a timer takes effect only while the main loop runs, so
// those tests run it before they look.
class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a window
        // that was not created.
        ASSERT_TRUE(h.IsCreated());
        RunMainLoopFor(5);
    }
    // The simulated modifiers do not belong to the harness: a Ctrl or Shift left down here would
    // turn the next test's plain wheel into a zoom or a sideways scroll.
    void TearDown() override { HeadlessSetModifiers(false, false, false); }

    // The origin is in pixels at the current zoom, not in grid units: at zoom 8, one grid unit is
    // 8 of these.
    gfx::PointF Origin()
    {
        float x = 0, y = 0;
        h.Root()->GetViewOrigin(&x, &y);
        return gfx::PointF(x, y);
    }

    CWindowHarness h { WindowBackend::Headless, true };
};

struct WheelZoomCase
{
    float from;
    short delta;
    float to;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the case type. The expected zoom is left out; a case is told apart by its inputs.
void PrintTo(const WheelZoomCase& c, std::ostream* os)
{
    PrintFields(os, c.from, c.delta);
}

class WheelZoomTest : public EditorWindowTest, public ::testing::WithParamInterface<WheelZoomCase>
{
};

// A notch multiplies 1 + 99 x zoom / 200 by 100^(5/200), about 1.122, and rounds the zoom that
// results: from 100, 50.5 becomes 56.66, which is zoom 112.4, stored as 112. At low zooms rounding
// alone would undo the step (1 gives 1.37), so a notch moves by at least 1, and 1 is also the
// floor. A delta of 0 counts as a step down, 8 to 7.
TEST_P(WheelZoomTest, CtrlWheelStepsAlongTheLogarithmicScale)
{
    const WheelZoomCase& c = GetParam();
    h.Root()->SetZoom(c.from);
    HeadlessSetModifiers(false, true, false);
    HeadlessMouseWheel(&h.Wnd(), c.delta, CPoint(160, 100));
    EXPECT_FLOAT_EQ(c.to, h.Root()->GetZoom());
}

INSTANTIATE_TEST_SUITE_P(Steps, WheelZoomTest, ::testing::Values(
    WheelZoomCase{ 1, 120, 2 }, WheelZoomCase{ 2, 120, 3 }, WheelZoomCase{ 2, -120, 1 },
    WheelZoomCase{ 3, 120, 4 }, WheelZoomCase{ 3, -120, 2 }, WheelZoomCase{ 8, 120, 9 },
    WheelZoomCase{ 8, -120, 7 }, WheelZoomCase{ 100, 120, 112 }, WheelZoomCase{ 100, -120, 89 },
    WheelZoomCase{ 200, 120, 225 }, WheelZoomCase{ 8, 0, 7 }, WheelZoomCase{ 1, -120, 1 }), PrintedName());

TEST_F(EditorWindowTest, CtrlWheelMovesThePointUnderThePointerToTheCentre)
{
    h.Root()->SetZoom(8.0f);
    h.Root()->SetViewOrigin(40.0f, 16.0f);
    HeadlessSetModifiers(false, true, false);
    HeadlessMouseWheel(&h.Wnd(), 120, CPoint(200, 60));
    // Zoom 8 -> 9.22 (stored 9): (9.22 / 8 x 240 + 0.5) - 160 and the same
    // for y with 76 - 100, which stays at 0.
    const float next = static_cast<float>(200.0 * (std::pow(100.0, (200.0 * std::log(1 + 99 * 8 / 200.0) /
                                                                    std::log(100.0) + 5) / 200.0) - 1) / 99.0);
    // The origin follows the unrounded zoom: 9.2226 / 8 x 240 gives 277 and so 117, where the
    // stored 9 would give 110.
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(next / 8 * 240 + 0.5f) - 160), Origin().X);
    EXPECT_FLOAT_EQ(0.0f, Origin().Y);
}

TEST_F(EditorWindowTest, ANotchScrollsTwoGridUnitsAndTheOriginStaysOnTheBoard)
{
    h.Root()->SetZoom(8.0f);
    h.Root()->SetViewOrigin(40.0f, 80.0f);
    HeadlessMouseWheel(&h.Wnd(), 120, CPoint(100, 100));
    EXPECT_FLOAT_EQ(64.0f, Origin().Y);           // 2 grid units up
    HeadlessSetModifiers(true, false, false);
    HeadlessMouseWheel(&h.Wnd(), -120, CPoint(100, 100));
    EXPECT_FLOAT_EQ(56.0f, Origin().X);           // Shift: 2 grid units right
    HeadlessSetModifiers(false, false, false);
    // Each turn of three notches asks for 48 pixels: the first takes 64 to 16, the second would
    // reach -32 and stops at 0.
    HeadlessMouseWheel(&h.Wnd(), 3 * 120, CPoint(100, 100));
    HeadlessMouseWheel(&h.Wnd(), 3 * 120, CPoint(100, 101));
    EXPECT_FLOAT_EQ(0.0f, Origin().Y);
    h.Root()->SetViewOrigin(8150.0f, 8150.0f);
    HeadlessMouseWheel(&h.Wnd(), -120, CPoint(100, 100));
    // A notch down from 8150 would give 8166, but the origin ends at 1019 grid units, which is
    // 8152 pixels at zoom 8.
    EXPECT_FLOAT_EQ(8 * 1019.0f, Origin().Y);
}

TEST_F(EditorWindowTest, TheWheelIsIgnoredInApplicationModeAndOutsideTheClientArea)
{
    h.Root()->SetZoom(8.0f);
    h.Root()->SetViewOrigin(0.0f, 80.0f);
    // x = 400 lies outside the client area, which is 320 pixels wide.
    HeadlessMouseWheel(&h.Wnd(), 120, CPoint(400, 100));
    EXPECT_FLOAT_EQ(80.0f, Origin().Y);
    SetApplicationMode(true);
    HeadlessMouseWheel(&h.Wnd(), 120, CPoint(100, 100));
    // Switched off before the check, so that the mode does not reach later tests even when the
    // check fails.
    SetApplicationMode(false);
    EXPECT_FLOAT_EQ(80.0f, Origin().Y);
}

struct ScrollCase
{
    int code;
    int position;
    float originX;
};

void PrintTo(const ScrollCase& c, std::ostream* os)
{
    static const EnumName s_codes[] =
    {
        ENUMERATOR_NAME(SB_LINELEFT), ENUMERATOR_NAME(SB_LINERIGHT), ENUMERATOR_NAME(SB_PAGELEFT),
        ENUMERATOR_NAME(SB_PAGERIGHT), ENUMERATOR_NAME(SB_THUMBPOSITION), ENUMERATOR_NAME(SB_THUMBTRACK),
    };
    *os << NameInTable(s_codes, c.code, "SB_CODE") << ", ";
    PrintFields(os, c.position);
}

class ScrollBarTest : public EditorWindowTest, public ::testing::WithParamInterface<ScrollCase>
{
};

// At zoom 8 a line is 8 pixels, so 80 becomes 72 or 88. A page is 320 pixels: 80 + 320 is 400,
// while 80 - 320 is cut to 0. The thumb codes take the position itself without snapping it to the
// grid (300 stays 300), up to the limit of 8152. Code 8 leaves the origin alone.
TEST_P(ScrollBarTest, StepsInGridUnitsFromOrigin80)
{
    const ScrollCase& c = GetParam();
    h.Root()->SetZoom(8.0f);
    h.Root()->SetViewOrigin(80.0f, 0.0f);
    h.Wnd().OnHScroll(c.code, c.position);
    EXPECT_FLOAT_EQ(c.originX, Origin().X);
    // The bar shows the origin that was really set, not the one asked for: a thumb position of
    // 9000 reads back as 8152.
    EXPECT_EQ(static_cast<int>(c.originX), h.Wnd().GetScrollPos(SB_HORZ));
}

// The client area is 320 pixels wide: a page is 40 grid units.
INSTANTIATE_TEST_SUITE_P(Codes, ScrollBarTest, ::testing::Values(
    ScrollCase{ SB_LINELEFT, 0, 72 }, ScrollCase{ SB_LINERIGHT, 0, 88 }, ScrollCase{ SB_PAGELEFT, 0, 0 },
    ScrollCase{ SB_PAGERIGHT, 0, 400 }, ScrollCase{ SB_THUMBTRACK, 300, 300 },
    ScrollCase{ SB_THUMBPOSITION, 9000, 8152 }, ScrollCase{ 8, 0, 80 }), PrintedName());

TEST_F(EditorWindowTest, ZoomStepsAndTheViewReset)
{
    h.Root()->SetZoom(8.0f);
    h.Wnd().ZoomIn();
    EXPECT_FLOAT_EQ(9.0f, h.Root()->GetZoom());
    h.Root()->SetZoom(1.0f);
    h.Wnd().ZoomOut();
    EXPECT_FLOAT_EQ(1.0f, h.Root()->GetZoom());
    h.Root()->SetZoom(13.0f);
    h.Root()->SetViewOrigin(50.0f, 60.0f);
    h.Wnd().ResetView();
    EXPECT_FLOAT_EQ(GetDefaultModuleZoom(), h.Root()->GetZoom());
    EXPECT_FLOAT_EQ(0.0f, Origin().X);
    // In the document's run mode the reset keeps the origin.
    h.Synth().SetRunFlag(true);
    h.Root()->SetViewOrigin(50.0f, 60.0f);
    h.Wnd().ResetView();
    h.Synth().SetRunFlag(false);
    EXPECT_FLOAT_EQ(50.0f, Origin().X);
}

// ---- Timers

class CDelayedProbe : public CTimedEventBase
{
public:
    // The counter belongs to the test, and the thread flag is static, so the test needs no access
    // to the event once it has been posted.
    explicit CDelayedProbe(std::atomic<int>* pRuns) : m_pRuns(pRuns) {}
    void Run() override
    {
        // Stored before the atomic increment, so whoever sees the new count also sees the flag.
        m_onMain = IsMainThread();
        (*m_pRuns)++;
    }
    static bool m_onMain;

private:
    std::atomic<int>* m_pRuns;
};
bool CDelayedProbe::m_onMain = false;

TEST_F(EditorWindowTest, Timer101RunsADelayedEventPostedToTheEngine)
{
    std::atomic<int> runs { 0 };
    auto* pEvent = new CDelayedProbe(&runs);
    // Due at the engine's present time, so the event can run at the clock timer's next tick.
    pEvent->SetTime(h.Synth().GetTimedEventTime());
    h.Synth().PostDelayedTimedEvent(pEvent);
    EXPECT_TRUE(h.Wnd().IsTimerRunning(CSchematicWnd::kTimerClock));
    EXPECT_TRUE(RunMainLoopUntil([&] { return runs.load() == 1; }, 2000));
    EXPECT_TRUE(CDelayedProbe::m_onMain);
}

// Counts the calls that a pending redraw makes on its component.
class CPendingProbe : public CInst
{
public:
    using CInst::CInst;
    void RestoreEditState() override { m_restores++; }
    int m_restores = 0;
};

TEST_F(EditorWindowTest, Timer100RunsPendingRedraws)
{
    CPendingProbe probe(&h.Synth(), h.Root(), nullptr, 0, 0);
    h.Synth().AddPendingRedraw(&probe);
    // Two calls, not one: the component stays registered after the first redraw, until it is
    // removed.
    EXPECT_TRUE(RunMainLoopUntil([&] { return probe.m_restores >= 2; }, 2000));
    // The probe is a local of this test, so the engine must drop its pointer before the scope
    // ends. The check above is not fatal, so this line is reached even when it fails.
    h.Synth().RemovePendingRedraw(&probe);
}

// The slot holds the id of the next editing timer, or 0 for none. The auto-link tick hands over to
// the flash; four flash ticks keep it there, the fifth passes on to creating the links, and that
// tick empties the slot.
TEST_F(EditorWindowTest, TheEditingTimersShareOneSlot)
{
    h.Wnd().OnTimer(CSchematicWnd::kTimerAutoLink);
    EXPECT_EQ(CSchematicWnd::kTimerLinkFlash, h.Wnd().GetEditTimer());
    for (int i = 0; i < 4; i++)
        h.Wnd().OnTimer(CSchematicWnd::kTimerLinkFlash);
    EXPECT_EQ(CSchematicWnd::kTimerLinkFlash, h.Wnd().GetEditTimer());
    h.Wnd().OnTimer(CSchematicWnd::kTimerLinkFlash);
    EXPECT_EQ(CSchematicWnd::kTimerCreateLinks, h.Wnd().GetEditTimer());
    h.Wnd().OnTimer(CSchematicWnd::kTimerCreateLinks);
    EXPECT_EQ(0u, h.Wnd().GetEditTimer());
    // A left release drops a proposal waiting to flash.
    h.Wnd().OnTimer(CSchematicWnd::kTimerAutoLink);
    HeadlessMouseButton(&h.Wnd(), 1, true, CPoint(300, 190));
    HeadlessMouseButton(&h.Wnd(), 1, false, CPoint(300, 190));
    EXPECT_EQ(0u, h.Wnd().GetEditTimer());
}

// ---- Services

class CPaneRecorder : public CStatusBar
{
public:
    // Keeps the last text of each pane. Reading a pane that was never written through operator[]
    // adds an empty text, so it compares equal to "".
    void SetPaneText(int pane, const CString& text) override { m_panes[pane] = text; }
    std::map<int, CString> m_panes;
};

struct CpuCase
{
    float percent;
    const char* text;
};

void PrintTo(const CpuCase& c, std::ostream* os)
{
    PrintFields(os, c.percent);
}

class CpuLoadTest : public ::testing::TestWithParam<CpuCase>
{
};

// Loads above 100 are shown as 100.0, and a negative load gives an empty text. 42.25 is exact in
// binary, so formatting to one decimal meets a tie and yields the even digit, 42.2.
TEST_P(CpuLoadTest, WritesPaneThree)
{
    CSchematicWnd wnd(&MakeSchematicModifier);
    CPaneRecorder panes;
    wnd.SetStatusBar(&panes);
    wnd.ShowCpuLoad(GetParam().percent);
    EXPECT_STREQ(GetParam().text, panes.m_panes[3].GetString());
}

INSTANTIATE_TEST_SUITE_P(Values, CpuLoadTest, ::testing::Values(
    CpuCase{ 150.0f, "CPU = 100.0%" }, CpuCase{ 42.25f, "CPU = 42.2%" }, CpuCase{ 0.0f, "CPU = 0.0%" },
    CpuCase{ -1.0f, "" }), PrintedName());

TEST(StatusTextTest, EmptyTextIsReady)
{
    CSchematicWnd wnd(&MakeSchematicModifier);
    CPaneRecorder panes;
    wnd.ShowCpuLoad(10.0f);     // no status bar yet: nothing
    wnd.SetStatusBar(&panes);
    wnd.SetStatusText("");
    EXPECT_STREQ("Ready", panes.m_panes[0].GetString());
    wnd.SetStatusText("Hello");
    EXPECT_STREQ("Hello", panes.m_panes[0].GetString());
}

class CToolboxRecorder : public CToolboxPanel
{
public:
    // Window and panel set each other: SetToolboxPanel on the window arrives here, and this calls
    // it again. The window must therefore recognise a panel it already has, or the two would
    // recurse. A null window ends the link without calling back.
    void SetSchematicWnd(CSchematicWnd* pWnd) override
    {
        m_pWnd = pWnd;
        if (pWnd)
            pWnd->SetToolboxPanel(this);
    }
    // Both kinds of use go into one list, tagged 'r' or 'm', so their order relative to each other
    // can be checked too.
    void UseRecentItem(int index, CPoint) override { m_uses.push_back({ 'r', index }); }
    void UseMarkedItem(int index, CPoint) override { m_uses.push_back({ 'm', index }); }
    void RedrawNow() override { m_redraws++; }
    bool IsItemWindow(const CWnd*) const override { return false; }

    CSchematicWnd* m_pWnd = nullptr;
    std::vector<std::pair<char, int>> m_uses;
    int m_redraws = 0;
};

// Ids 64000 to 64099 are recent entries and 64100 to 64299 marked ones, each indexed from the
// start of its range: 64030 is recent 30, 64150 is marked 50. 64300 lies past the end, so seven
// choices give six uses.
TEST_F(EditorWindowTest, ToolboxMenuCommandsSplitRecentAndMarkedEntries)
{
    CToolboxRecorder toolbox;
    h.Wnd().SetToolboxPanel(&toolbox);
    EXPECT_EQ(&h.Wnd(), toolbox.m_pWnd);
    CMenu menu;
    CMenu entries;
    for (unsigned id : { 64000u, 64030u, 64099u, 64100u, 64150u, 64299u, 64300u })
        entries.AppendItem(id, "entry");
    menu.AppendSubMenu("Toolbox", entries);
    for (unsigned id : { 64000u, 64030u, 64099u, 64100u, 64150u, 64299u, 64300u })
    {
        // The choice has to be queued first, because ShowPopupMenu takes it as the user's answer.
        HeadlessQueueMenuChoice(id);
        h.Wnd().ShowPopupMenu(&menu, 0, 10, 10);
    }
    // A command with no menu pending is not the toolbox's.
    h.Wnd().SendCommand(64001);
    const std::vector<std::pair<char, int>> expected = { { 'r', 0 }, { 'r', 30 }, { 'r', 99 }, { 'm', 0 },
                                                         { 'm', 50 }, { 'm', 199 } };
    EXPECT_EQ(expected, toolbox.m_uses);
    // The toolbox is destroyed at the end of this body, before the fixture's window, which must
    // not keep a pointer to it.
    h.Wnd().SetToolboxPanel(nullptr);
}

// Snapping rounds on the board, not in the window: the origin is added, the sum goes to the
// nearest grid line, and the origin is taken off again. With origin 5, 12 becomes 17, then 16,
// then 11. Board positions are limited to 0 and to 1024 grid units, 8192 pixels at zoom 8.
TEST_F(EditorWindowTest, SnappedPointsLieOnTheGridAndNeverBelowZero)
{
    h.Root()->SetZoom(8.0f);
    h.Root()->SetViewOrigin(0.0f, 0.0f);
    EXPECT_EQ(CPoint(16, 24), h.Wnd().SnapPointToGrid(CPoint(13, 27)));
    EXPECT_EQ(CPoint(0, 0), h.Wnd().SnapPointToGrid(CPoint(-30, -3)));
    h.Root()->SetViewOrigin(5.0f, 0.0f);
    EXPECT_EQ(CPoint(11, 0), h.Wnd().SnapPointToGrid(CPoint(12, 2)));
    EXPECT_EQ(CPoint(8192 - 5, 8192), h.Wnd().SnapPointToGrid(CPoint(90000, 90000)));
}

TEST_F(EditorWindowTest, FocusMakesTheWindowActiveAndMovesTheCpuMeter)
{
    ASSERT_TRUE(h.Wnd().IsTimerRunning(CSchematicWnd::kTimerCpuLoad));
    CSchematicWnd second(&MakeSchematicModifier);
    ASSERT_TRUE(second.Create(&h.Frame(), 3, CRect(0, 0, 50, 50)));
    second.AttachDocument(&h.Synth());
    h.Wnd().SetFocus();
    EXPECT_EQ(&h.Wnd(), CSchematicWnd::GetActiveWnd());
    second.SetFocus();
    EXPECT_EQ(&second, CSchematicWnd::GetActiveWnd());
    // The load meter runs only in the active window, so its timer stops here and starts in the
    // window that took the focus.
    EXPECT_FALSE(h.Wnd().IsTimerRunning(CSchematicWnd::kTimerCpuLoad));
    EXPECT_TRUE(second.IsTimerRunning(CSchematicWnd::kTimerCpuLoad));
    EXPECT_TRUE(second.IsTimerRunning(CSchematicWnd::kTimerClock));
    second.AttachDocument(nullptr);
    second.DestroyWindow();
    // The second window had taken over the document, so the harness's window gets it back before
    // the fixture is torn down.
    h.Wnd().AttachDocument(&h.Synth());
}

TEST_F(EditorWindowTest, DestroyingTheActiveWindowLeavesNoneActive)
{
    {
        CSchematicWnd second(&MakeSchematicModifier);
        ASSERT_TRUE(second.Create(&h.Frame(), 3, CRect(0, 0, 50, 50)));
        second.AttachDocument(&h.Synth());
        second.SetFocus();
        EXPECT_EQ(&second, CSchematicWnd::GetActiveWnd());
    }
    EXPECT_EQ(nullptr, CSchematicWnd::GetActiveWnd());
    // The document knows one window, the last attached. Destroying that one clears the link and
    // does not fall back to the harness's window, which must attach again.
    EXPECT_EQ(nullptr, h.Synth().GetSchematicWnd());
    h.Wnd().AttachDocument(&h.Synth());
    h.Wnd().SetFocus();
    EXPECT_EQ(&h.Wnd(), CSchematicWnd::GetActiveWnd());
    EXPECT_TRUE(h.Wnd().IsTimerRunning(CSchematicWnd::kTimerCpuLoad));
}

TEST_F(EditorWindowTest, RedrawRequestsFromAnotherThreadArePostedToTheLoop)
{
    h.Probe()->m_colour = 0xFFFF0000;
    std::thread worker([&] { h.Synth().RedrawNow(RedrawRequest()); });
    // The main thread waits here without running its loop, so the request must return without
    // waiting for the drawing, or both threads would stall. It also means the pixel below is read
    // before any redraw.
    worker.join();
    EXPECT_NE(0xFFFF0000u, h.ScreenPixel(96, 52));
    RunMainLoopFor(5);
    EXPECT_EQ(0xFFFF0000u, h.ScreenPixel(96, 52));
}

TEST_F(EditorWindowTest, SelectionServicesAndPointsOfTheFrame)
{
    h.Wnd().ReplaceSelection({ CInstRef(h.Probe()) });
    h.Wnd().MoveSelectionBy(2, -1);
    // The probe starts at (10, 5), so moving by (2, -1) gives (12, 4). With an empty selection the
    // later move changes nothing.
    EXPECT_EQ(12, h.Probe()->GetX());
    EXPECT_EQ(4, h.Probe()->GetY());
    h.Wnd().ReplaceSelection({});
    h.Wnd().MoveSelectionBy(5, 5);
    EXPECT_EQ(12, h.Probe()->GetX());
    EXPECT_EQ(CPoint(7, 9), h.Wnd().ClientToFrame(CPoint(7, 9)));
}

TEST(ImageEncoderTest, FindsTheEncoderByMimeType)
{
    std::string encoder;
    // The result is an index, so 0 is a valid find and -1 means that no encoder has the type.
    EXPECT_GE(CSchematicWnd::FindImageEncoder("image/png", &encoder), 0);
    EXPECT_EQ("image/png", encoder);
    EXPECT_EQ(-1, CSchematicWnd::FindImageEncoder("image/x-none", &encoder));
}
}
