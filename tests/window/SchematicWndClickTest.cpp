// The front-panel click road of the schematic window, headless: the probe
// module as the root's only item gets presses, captured moves, the release
// pair, hover moves and the leave pair; the dispatchers' record.
#include "tests/support/WindowTestSupport.h"

#include "catalogue/Symbol.h"
#include "core/ModuleContents.h"
#include "platform/graphics/Graphics.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>


namespace
{
// Gives each test a window on a document with the probe module, with a known last mouse position.
// The harness is a member and so already built when SetUp runs, which is why SetUp can ask whether
// the window was created.
class ClickRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(h.IsCreated());
        RunMainLoopFor(5);
        // The last move position is the process's: start from a point
        // beside the probe so that no test's first move is taken for a
        // repeat.
        HeadlessMouseMove(&h.Wnd(), CPoint(1, 1));
        // Whatever the last point was, one of the two moves differs from it, and the position ends
        // at (2, 1). Neither point lies on the probe, so its event list stays empty.
        HeadlessMouseMove(&h.Wnd(), CPoint(2, 1));
    }

    CWindowHarness h { WindowBackend::Headless };
};

TEST_F(ClickRoadTest, HeadlessScenarioMatchesTheDisplayRun)
{
    // The scenario and its checks are shared and take the input driver as a parameter. This test
    // chooses the headless driver and the name of the picture file.
    std::unique_ptr<CInputDriver> input = MakeHeadlessInput(&h.Wnd());
    RunClickScenario(h, *input, BuildFolderFile("schematic-window-headless.png"));
}

TEST_F(ClickRoadTest, PressIsCodeZeroAtTheTruncatedViewPointOverTheZoom)
{
    // Scrolled by (3, 5) at zoom 16: the client point (60, 40) is the view
    // point (63, 45), the grid point (3.9375, 2.8125).
    h.Root()->SetZoom(16.0f);
    h.Root()->SetViewOrigin(3.0f, 5.0f);
    // Puts the probe at the grid's origin, so that the point (3.9375, 2.8125) falls on it.
    h.Probe()->MoveTo(0, 0, 16.0f);
    HeadlessMouseButton(&h.Wnd(), 1, true, CPoint(60, 40));
    ASSERT_EQ(1u, h.Probe()->m_events.size());
    const CProbeEvent& e = h.Probe()->m_events[0];
    EXPECT_EQ(MouseLDown, e.kind);
    // The pixel position in the event is the view point, scrolling included: 60 + 3 = 63 and 40 +
    // 5 = 45. The grid position is that divided by 16.
    EXPECT_EQ(63, e.pixelX);
    EXPECT_EQ(45, e.pixelY);
    EXPECT_FLOAT_EQ(63.0f / 16.0f, e.x);
    EXPECT_FLOAT_EQ(45.0f / 16.0f, e.y);
    EXPECT_TRUE(h.Wnd().IsComponentCaptured());
    EXPECT_EQ(h.Probe(), h.Wnd().GetCaptureRef().Get());
    EXPECT_TRUE(h.Wnd().HasFocus());
    // Ends the press, so that no button and no component capture is left for what follows.
    HeadlessMouseButton(&h.Wnd(), 1, false, CPoint(60, 40));
}

// The probe covers the pixels (72..136, 40..64). (10, 10) lies outside it, while (129, 44) lies
// inside its rectangle but beside its control. The control decides, so both clicks must leave the
// event list empty.
TEST_F(ClickRoadTest, AClickBesideTheModuleReachesNothing)
{
    HeadlessMouseButton(&h.Wnd(), 1, true, CPoint(10, 10));
    HeadlessMouseButton(&h.Wnd(), 1, false, CPoint(10, 10));
    // A press outside that ends over the module is no click on it either
    // when the module's control does not lie there.
    HeadlessMouseButton(&h.Wnd(), 1, true, CPoint(129, 44));
    HeadlessMouseButton(&h.Wnd(), 1, false, CPoint(129, 44));
    EXPECT_TRUE(h.Probe()->m_events.empty());
    EXPECT_FALSE(h.Wnd().IsComponentCaptured());
}

// An ordinary component that would take every press.
class CPlainProbe : public CInst
{
public:
    using CInst::CInst;
    // Claims each point it is asked about and marks each event as handled, so an empty m_kinds
    // shows that the window never offered it the mouse.
    bool HitTestControl(float, float) override { return true; }
    void OnEditMouse(MouseEvent* pEvent) override
    {
        m_kinds.push_back(pEvent->m_kind);
        pEvent->m_handled = 1;
    }
    std::vector<int> m_kinds;
};

TEST_F(ClickRoadTest, InApplicationModeOnlyModulesGetTheMouse)
{
    CSymbol kind;
    kind.m_kindId = 900;
    kind.SetBounds(0, 0, 6, 3);
    // One beside the probe, one over it (later in the array: on top).
    auto* pBeside = new CPlainProbe(&h.Synth(), h.Root(), &kind, 20, 10);
    // At zoom 8 this one covers (88..136, 40..64) and with it the point (100, 50) on the probe.
    // The one beside covers (160..208, 80..104) and with it (170, 85).
    auto* pOver = new CPlainProbe(&h.Synth(), h.Root(), &kind, 11, 5);
    h.Root()->GetContents()->AddInstance(pBeside);
    h.Root()->GetContents()->AddInstance(pOver);
    HeadlessMouseButton(&h.Wnd(), 1, true, CPoint(170, 85));
    HeadlessMouseButton(&h.Wnd(), 1, false, CPoint(170, 85));
    HeadlessMouseButton(&h.Wnd(), 1, true, CPoint(100, 50));
    HeadlessMouseButton(&h.Wnd(), 1, false, CPoint(100, 50));
    EXPECT_TRUE(pBeside->m_kinds.empty());
    EXPECT_TRUE(pOver->m_kinds.empty());
    // The click at (100, 50) passes through the ordinary component and gives the probe a press and
    // the two events of a release. The click at (170, 85) gives it nothing.
    ASSERT_EQ(3u, h.Probe()->m_events.size());
    EXPECT_EQ(MouseLDown, h.Probe()->m_events[0].kind);
    // Both components point to the local kind, which ends with this function while the harness
    // lives on. They are taken out and deleted here so that none is left with a dangling pointer.
    for (CInst* p : { static_cast<CInst*>(pBeside), static_cast<CInst*>(pOver) })
    {
        h.Root()->GetContents()->RemoveInst(p);
        delete p;
    }
}

TEST_F(ClickRoadTest, ARepeatedMoveIsIgnoredEvenForTheHover)
{
    HeadlessMouseMove(&h.Wnd(), CPoint(100, 50));
    HeadlessMouseMove(&h.Wnd(), CPoint(101, 50));
    ASSERT_EQ(2u, h.Probe()->m_events.size());
    // The same point again: no third event, although the pointer is over the probe and nothing is
    // pressed.
    HeadlessMouseMove(&h.Wnd(), CPoint(101, 50));
    EXPECT_EQ(2u, h.Probe()->m_events.size());
}

TEST_F(ClickRoadTest, MouseLeaveSendsTheCursorPointAndTheFarPointThenEndsTheHover)
{
    HeadlessMouseMove(&h.Wnd(), CPoint(100, 50));
    ASSERT_TRUE(h.Wnd().IsTrackingMouseLeave());
    HeadlessMouseLeave(&h.Wnd(), CPoint(330, 50));
    // A reference to the live list and not a copy, so the size check at the end also sees an event
    // added by the second leave message.
    const std::vector<CProbeEvent>& e = h.Probe()->m_events;
    ASSERT_EQ(3u, e.size());
    EXPECT_EQ(MouseMove, e[1].kind);
    EXPECT_EQ(330, e[1].pixelX);
    EXPECT_EQ(MouseMove, e[2].kind);
    EXPECT_EQ(-999, e[2].pixelX);
    EXPECT_EQ(-999, e[2].pixelY);
    // The far point goes through the same division as a real one: -999 / 8 = -124.875.
    EXPECT_FLOAT_EQ(-124.875f, e[2].x);
    EXPECT_FLOAT_EQ(-124.875f, e[2].y);
    EXPECT_TRUE(h.Wnd().GetHoverRef().IsEmpty());
    // Nothing tracked: the message is answered and nothing sent.
    EXPECT_EQ(1, h.Wnd().OnMouseLeave());
    EXPECT_EQ(3u, e.size());
}

TEST_F(ClickRoadTest, NoLeaveMovesWhileAComponentHoldsTheMouse)
{
    HeadlessMouseMove(&h.Wnd(), CPoint(100, 50));
    HeadlessMouseButton(&h.Wnd(), 1, true, CPoint(100, 50));
    // The leave message is answered with 1 but sends neither of its two moves, so the list holds
    // just the hover move and the press.
    EXPECT_EQ(1, h.Wnd().OnMouseLeave());
    ASSERT_EQ(2u, h.Probe()->m_events.size());
    EXPECT_EQ(MouseLDown, h.Probe()->m_events[1].kind);
    HeadlessMouseButton(&h.Wnd(), 1, false, CPoint(100, 50));
}

TEST_F(ClickRoadTest, CaptureTakenAwayWithoutTheFocusEndsThePress)
{
    HeadlessMouseMove(&h.Wnd(), CPoint(100, 50));
    HeadlessMouseButton(&h.Wnd(), 1, true, CPoint(100, 50));
    // A captured move makes the window take the system capture.
    HeadlessMouseMove(&h.Wnd(), CPoint(104, 50));
    ASSERT_EQ(&h.Wnd(), CWnd::GetCapture());
    HeadlessFocus(&h.Wnd(), false);
    // Another window of the program takes the mouse.
    CWnd other;
    ASSERT_TRUE(other.CreateChild(&h.Frame(), 7, CRect(0, 0, 10, 10)));
    other.SetCapture();
    const std::vector<CProbeEvent>& e = h.Probe()->m_events;
    // The list so far: hover move, press, captured move, then the release pair. The test sends no
    // button release; the window makes the pair itself, at the last point it knew, x = 104.
    ASSERT_EQ(5u, e.size());
    EXPECT_EQ(MouseMoveCaptured, e[2].kind);
    EXPECT_EQ(MouseLUpCaptured, e[3].kind);
    EXPECT_EQ(104, e[3].pixelX);
    EXPECT_EQ(MouseLUp, e[4].kind);
    EXPECT_FALSE(h.Wnd().IsComponentCaptured());
    // The local window still holds the capture and is about to go, so the capture is given up
    // first.
    CWnd::ReleaseCapture();
}

TEST_F(ClickRoadTest, BusyDocumentTakesNoMouse)
{
    // All three messages arrive while the document is busy, and the probe must see none of them,
    // not even the hover move.
    h.Synth().SetBusy(true);
    HeadlessMouseMove(&h.Wnd(), CPoint(100, 50));
    HeadlessMouseButton(&h.Wnd(), 1, true, CPoint(100, 50));
    HeadlessMouseButton(&h.Wnd(), 1, false, CPoint(100, 50));
    h.Synth().SetBusy(false);
    EXPECT_TRUE(h.Probe()->m_events.empty());
}

TEST_F(ClickRoadTest, AMenuCallbackRunsOnceAndIsClearedByAPress)
{
    // Static because a lambda that captures nothing can still reach them. They keep their values
    // between runs in one process, hence the reset below.
    static int s_item = -1;
    static int s_calls = 0;
    s_item = -1;
    s_calls = 0;
    int context = 0;
    h.Wnd().SetMenuCallback([](void*, int item) { s_item = item; s_calls++; }, &context);
    // The command number less 64000 is the item: 64003 gives 3. The callback is dropped after one
    // call, so the next command leaves both the item and the count as they were.
    h.Wnd().SendCommand(64003);
    h.Wnd().SendCommand(64004);
    EXPECT_EQ(3, s_item);
    EXPECT_EQ(1, s_calls);
    // A press clears a pending callback before it does anything else.
    h.Wnd().SetMenuCallback([](void*, int) { s_calls++; }, &context);
    HeadlessMouseButton(&h.Wnd(), 1, true, CPoint(10, 10));
    HeadlessMouseButton(&h.Wnd(), 1, false, CPoint(10, 10));
    // The press at (10, 10) hit nothing and still cleared the callback, so this command has no one
    // to call and the count stays 1.
    h.Wnd().SendCommand(64000);
    EXPECT_EQ(1, s_calls);
}

// ---- The dispatchers' record

struct DispatchCase
{
    int x;
    int y;
    float zoom;
    // The expected position is the pixel over the zoom: 20 / 8 = 2.5 and 36 / 8 = 4.5.
    float gridX;
    float gridY;
};

void PrintTo(const DispatchCase& c, std::ostream* os)
{
    PrintFields(os, c.x, c.y, c.zoom);
}

class DispatchTest : public ::testing::TestWithParam<DispatchCase>
{
};

// Calls the dispatcher directly, with no window involved. The probe has no parent module, so the
// position on the panel equals the position in the component and both pairs carry the same
// numbers.
TEST_P(DispatchTest, GridPointIsThePixelOverTheZoomInBothPairs)
{
    const DispatchCase& c = GetParam();
    CSynth synth;
    CProbeModule probe(&synth, nullptr, 0, 0);
    const CInstRef ref(&probe);
    EXPECT_TRUE(ref.SendMouseRDown(c.x, c.y, c.zoom, nullptr));
    ASSERT_EQ(1u, probe.m_events.size());
    const CProbeEvent& e = probe.m_events[0];
    EXPECT_EQ(MouseRDown, e.kind);
    EXPECT_FLOAT_EQ(c.gridX, e.x);
    EXPECT_FLOAT_EQ(c.gridY, e.y);
    EXPECT_FLOAT_EQ(c.gridX, e.panelX);
    EXPECT_FLOAT_EQ(c.gridY, e.panelY);
    EXPECT_EQ(c.x, e.pixelX);
    EXPECT_FLOAT_EQ(c.zoom, e.zoom);
}

// A plain point, the far point that a leave sends, and a zoom that does not divide evenly, so that
// a cut to whole units would show.
INSTANTIATE_TEST_SUITE_P(Points, DispatchTest, ::testing::Values(
    DispatchCase{ 20, 36, 8.0f, 2.5f, 4.5f },
    DispatchCase{ -999, -999, 8.0f, -124.875f, -124.875f },
    DispatchCase{ 7, 1, 3.0f, 7.0f / 3.0f, 1.0f / 3.0f }), PrintedName());

TEST(DispatcherTest, EveryCodeAndTheUnhandledAnswer)
{
    CSynth synth;
    CProbeModule probe(&synth, nullptr, 0, 0);
    // The probe still records the events but declines them, which separates the answer given to
    // the caller from the delivery.
    probe.m_handles = false;
    const CInstRef ref(&probe);
    using Send = bool (CInstRef::*)(int, int, float, gfx::Graphics*) const;
    // Listed in the order of the event codes, because the loop below compares each event's kind
    // with its place in this array. A new dispatcher has to be put in at its code.
    const Send sends[] = { &CInstRef::SendMouseLDown, &CInstRef::SendMouseLUp, &CInstRef::SendMouseLUpCaptured,
                           &CInstRef::SendMouseMove, &CInstRef::SendMouseMoveCaptured, &CInstRef::SendMouseRDown,
                           &CInstRef::SendMouseRUp, &CInstRef::SendMouseLDouble, &CInstRef::SendMouseRDouble };
    for (Send send : sends)
        EXPECT_FALSE((ref.*send)(8, 8, 8.0f, nullptr));
    ASSERT_EQ(9u, probe.m_events.size());
    for (int code = 0; code < 9; code++)
        EXPECT_EQ(code, probe.m_events[code].kind);
    EXPECT_FALSE(CInstRef().SendMouseLDown(0, 0, 8.0f, nullptr));
}
}

namespace
{

// Button 3 goes to the parent window instead of the component, but only after the component under
// a left press has been sent its release pair. Without that pair the probe would believe the left
// button to be still down.
TEST(RightButtonTest, ARightPressGoesToTheParentAfterEndingAComponentCapture)
{
    InitUserInterface(false);
    CWindowHarness h(WindowBackend::Headless);
    CRightFrame frame;
    ASSERT_TRUE(frame.CreateTopLevel("frame", CRect(0, 0, 400, 300), WindowBackend::Headless));
    CSchematicWnd wnd(&MakeSchematicModifier);
    ASSERT_TRUE(wnd.Create(&frame, 1, CRect(20, 10, 340, 210)));
    // A second window on the harness's document, so the probe there records what this window
    // sends.
    wnd.AttachDocument(&h.Synth());
    HeadlessMouseMove(&wnd, CPoint(1, 1));
    HeadlessMouseMove(&wnd, CPoint(100, 50));
    HeadlessMouseButton(&wnd, 1, true, CPoint(100, 50));
    ASSERT_TRUE(wnd.IsComponentCaptured());
    HeadlessMouseButton(&wnd, 3, true, CPoint(5, 6));
    // The parent gets the point in its own coordinates: the window lies at (20, 10) in the frame,
    // so (5, 6) becomes (25, 16).
    EXPECT_EQ((std::vector<CPoint> { CPoint(25, 16) }), frame.m_downs);
    EXPECT_FALSE(wnd.IsComponentCaptured());
    std::vector<int> kinds;
    for (const CProbeEvent& e : h.Probe()->m_events)
        kinds.push_back(e.kind);
    EXPECT_EQ((std::vector<int> { MouseMove, MouseLDown, MouseLUpCaptured, MouseLUp }), kinds);
    HeadlessMouseButton(&wnd, 3, false, CPoint(5, 6));
    HeadlessMouseButton(&wnd, 1, false, CPoint(100, 50));
}
}

namespace
{
TEST_F(ClickRoadTest, AModuleShowsItsFrontPanelAndPassesItTheMouse)
{
    // As with the click scenario, the steps and checks are shared, and the headless driver and the
    // picture file are what is chosen here.
    std::unique_ptr<CInputDriver> input = MakeHeadlessInput(&h.Wnd());
    RunPanelScenario(h, *input, BuildFolderFile("module-panel-headless.png"));
}

TEST_F(ClickRoadTest, AFrontPanelShowsAnInnerModulePanelAndPassesItTheMouse)
{
    std::unique_ptr<CInputDriver> input = MakeHeadlessInput(&h.Wnd());
    RunNestedPanelScenario(h, *input, BuildFolderFile("nested-panels-headless.png"));
}
}
