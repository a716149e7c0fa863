// The run-time's panel beyond the left button, headless: keys go on to the
// engine's key listeners (presses not while the document is busy, releases
// always; Escape gives the panel the focus back), the right button and
// double clicks reach the control under the pointer with the codes a
// component expects and under the same locks as the left press, and a
// right press off every control goes to the parent (the program's view,
// whose context menu opens) while one on a control never does.
#include "tests/support/WindowTestSupport.h"

#include "platform/thread/MainLoop.h"
#include "platform/window/Controls.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "settings/ProcessFlags.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr CPoint kOnProbe(100, 50);
constexpr CPoint kOffProbe(10, 10);

// The run-time's arrangement: application mode, stand-alone, the schematic
// window as child 1 of a frame that records what it is passed.
class PanelInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(h.IsCreated());
        ASSERT_TRUE(m_frame.CreateTopLevel("frame", CRect(0, 0, 400, 300), WindowBackend::Headless));
        ASSERT_TRUE(m_wnd.Create(&m_frame, 1, CRect(20, 10, 340, 210)));
        m_wnd.AttachDocument(&h.Synth());
        // As the run-time's view sets it: the panel neither edits nor
        // navigates.
        m_wnd.SetEditingAllowed(false);
        m_wnd.SetNavigationAllowed(false);
        // On top of the harness's probe, at the same place.
        m_pProbe = new CLockProbe(&h.Synth(), h.Root(), 10, 5);
        h.Root()->GetContents()->AddInstance(m_pProbe);
        h.Synth().AddKeyDownInst(&m_downs);
        h.Synth().AddKeyUpInst(&m_ups);
        HeadlessMouseMove(&m_wnd, CPoint(1, 1));
        HeadlessMouseMove(&m_wnd, CPoint(2, 1));
        m_wnd.SetFocus();
    }
    void TearDown() override
    {
        h.Synth().RemoveKeyDownInst(&m_downs);
        h.Synth().RemoveKeyUpInst(&m_ups);
        h.Synth().SetBusy(false);
        m_wnd.AttachDocument(nullptr);
        h.Root()->GetContents()->RemoveInst(m_pProbe);
        delete m_pProbe;
    }
    void Key(unsigned vk)
    {
        HeadlessKey(&m_wnd, vk, true);
        HeadlessKey(&m_wnd, vk, false);
    }

    CWindowHarness h { WindowBackend::Headless };
    CRightFrame m_frame;
    CSchematicWnd m_wnd { &MakeSchematicModifier };
    CLockProbe* m_pProbe = nullptr;
    CKeyLog m_downs;
    CKeyLog m_ups;
};

// ---- Right button and double clicks on a control

struct GestureCase
{
    const char* name;
    void (*run)(CWnd* pWnd, CPoint point);
    std::vector<int> kinds;
};

void PrintTo(const GestureCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class PanelGestureTest : public PanelInputTest, public ::testing::WithParamInterface<GestureCase>
{
};

TEST_P(PanelGestureTest, TheControlGetsItsCodesUnderTheLeftPresssLocksAndTheParentNothing)
{
    const GestureCase& c = GetParam();
    c.run(&m_wnd, kOnProbe);
    EXPECT_EQ(c.kinds, m_pProbe->TakeKinds());
    EXPECT_EQ(std::vector<bool>(c.kinds.size(), true), m_pProbe->m_locked);
    EXPECT_TRUE(m_frame.m_downs.empty());
    EXPECT_TRUE(h.Probe()->m_events.empty()) << "only the top item under the point";
    HeadlessMouseButton(&m_wnd, 1, false, kOnProbe);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, PanelGestureTest,
    ::testing::Values(
        GestureCase { "LeftDoubleClick", [](CWnd* p, CPoint at) { HeadlessMouseDoubleClick(p, 1, at); },
                      { MouseLDown, MouseLDouble } },
        GestureCase { "RightDoubleClick", [](CWnd* p, CPoint at) { HeadlessMouseDoubleClick(p, 3, at); },
                      { MouseRDown, MouseRDouble } },
        GestureCase { "RightClick",
                      [](CWnd* p, CPoint at) {
                          HeadlessMouseButton(p, 3, true, at);
                          HeadlessMouseButton(p, 3, false, at);
                      },
                      { MouseRDown, MouseRUp } }),
    [](const ::testing::TestParamInfo<GestureCase>& info) { return std::string(info.param.name); });

TEST_F(PanelInputTest, TheRightReleaseEndsThePressUnlessTheEngineHoldsAComponentCapture)
{
    HeadlessMouseButton(&m_wnd, 3, true, kOnProbe);
    ASSERT_TRUE(m_wnd.IsComponentCaptured());
    EXPECT_EQ(m_pProbe, m_wnd.GetCaptureRef().Get());
    HeadlessMouseButton(&m_wnd, 3, false, CPoint(300, 150));
    EXPECT_FALSE(m_wnd.IsComponentCaptured());
    // The release reaches the pressed control wherever it happens.
    ASSERT_EQ(2u, m_pProbe->m_events.size());
    EXPECT_EQ(MouseRUp, m_pProbe->m_events[1].kind);

    h.Synth().SetCaptureInst(m_pProbe);
    HeadlessMouseButton(&m_wnd, 3, true, kOnProbe);
    HeadlessMouseButton(&m_wnd, 3, false, kOnProbe);
    EXPECT_TRUE(m_wnd.IsComponentCaptured());
    h.Synth().SetCaptureInst(nullptr);
    HeadlessMouseButton(&m_wnd, 1, false, kOnProbe);
}

TEST_F(PanelInputTest, ARightPressOffEveryControlGoesToTheParentOnlyWhenStandAlone)
{
    HeadlessMouseButton(&m_wnd, 3, true, kOffProbe);
    HeadlessMouseButton(&m_wnd, 3, false, kOffProbe);
    EXPECT_EQ((std::vector<CPoint> { CPoint(30, 20) }), m_frame.m_downs);
    // A control that does not handle the press keeps it all the same.
    m_pProbe->m_handles = false;
    HeadlessMouseButton(&m_wnd, 3, true, kOnProbe);
    HeadlessMouseButton(&m_wnd, 3, false, kOnProbe);
    EXPECT_EQ(1u, m_frame.m_downs.size());
    EXPECT_EQ((std::vector<int> { MouseRDown, MouseRUp }), m_pProbe->TakeKinds());
    // Inside an editor (not stand-alone) the parent never gets it.
    SetStandAlone(false);
    HeadlessMouseButton(&m_wnd, 3, true, kOffProbe);
    HeadlessMouseButton(&m_wnd, 3, false, kOffProbe);
    SetStandAlone(true);
    EXPECT_EQ(1u, m_frame.m_downs.size());
}

TEST_F(PanelInputTest, ABusyDocumentTakesNoRightPressOrDoubleClick)
{
    h.Synth().SetBusy(true);
    HeadlessMouseButton(&m_wnd, 3, true, kOnProbe);
    HeadlessMouseButton(&m_wnd, 3, false, kOnProbe);
    HeadlessMouseDoubleClick(&m_wnd, 1, kOnProbe);
    HeadlessMouseDoubleClick(&m_wnd, 3, kOnProbe);
    h.Synth().SetBusy(false);
    EXPECT_TRUE(m_pProbe->m_events.empty());
    EXPECT_TRUE(m_frame.m_downs.empty());
}

// ---- Keys

TEST_F(PanelInputTest, KeysReachTheEngineAndABusyDocumentSwallowsOnlyPresses)
{
    Key('A');
    Key(VK_HOME);
    EXPECT_EQ((std::vector<int> { 'A', VK_HOME }), m_downs.m_keys);
    EXPECT_EQ((std::vector<int> { 'A', VK_HOME }), m_ups.m_keys);
    h.Synth().SetBusy(true);
    Key('B');
    EXPECT_EQ(2u, m_downs.m_keys.size());
    EXPECT_EQ((std::vector<int> { 'A', VK_HOME, 'B' }), m_ups.m_keys) << "a held key must not stay down";
}

TEST_F(PanelInputTest, EscapeFromAControlsWindowGivesThePanelTheFocus)
{
    CButton button;
    ASSERT_TRUE(button.CreateChild(&m_wnd, 50, CRect(0, 0, 40, 20)));
    button.SetFocus();
    ASSERT_TRUE(button.HasFocus());
    // The button passes Escape to its parent, the panel.
    HeadlessKey(&button, VK_ESCAPE, true);
    EXPECT_TRUE(m_wnd.HasFocus());
    EXPECT_EQ((std::vector<int> { VK_ESCAPE }), m_downs.m_keys);
    HeadlessKey(&m_wnd, VK_ESCAPE, false);
}

TEST_F(PanelInputTest, AKeyHidesTheToolTip)
{
    m_wnd.GetToolTip().SetDelays(0, 60000);
    m_wnd.GetToolTip().Show("tip", CRect(0, 0, 300, 200));
    RunMainLoopUntil([this] { return m_wnd.GetToolTip().IsShown(); }, 2000);
    ASSERT_TRUE(m_wnd.GetToolTip().IsShown());
    Key('A');
    EXPECT_FALSE(m_wnd.GetToolTip().IsShown());
}
}
