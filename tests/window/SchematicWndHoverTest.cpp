// Hover feedback of the schematic window, headless: the cursor pictures
// (every id the rules name has one; an unknown id shows the arrow), the
// cursor over connectors, the status text for the selection, and the tool
// tip's delays with its quick mode, driven through its timer handler.
#include "tests/support/WindowTestSupport.h"

#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/ModuleContents.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/StatusBar.h"
#include "platform/window/UserInterface.h"
#include "settings/AppSettings.h"
#include "window/SchematicCursors.h"
#include "window/VQToolTipCtrl.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Keeps the last text written to each pane, so a test can read back what the window wrote. A later
// write to the same pane replaces the earlier one, and reading a pane that was not written yields
// an empty string.
class CPaneRecorder : public CStatusBar
{
public:
    void SetPaneText(int pane, const CString& text) override { m_panes[pane] = text; }
    std::map<int, CString> m_panes;
};

// Gives each test a fresh headless window holding one component kind at a known zoom, so grid
// positions translate to client pixels by plain multiplication. The tool tip tests derive from it
// for the same window.
class HoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        SymbolLibrary::Build();
        ASSERT_TRUE(h.IsCreated());
        m_kind.m_kindId = 903;
        // The box is 6 by 4 grid units, with inputs on its left edge at heights 1 and 3 and the
        // output on its right edge at height 1. A component added at (20, 30) therefore has its
        // connectors at (20, 31), (20, 33) and (26, 31).
        m_kind.SetBounds(0, 0, 6, 4);
        m_kind.AddInputAt(1, 0, 1, "a");
        m_kind.AddInputAt(1, 0, 3, "b");
        m_kind.AddOutputAt(1, 6, 1, "x");
        // One grid unit becomes 8 client pixels; At() multiplies by the same 8, so the two must
        // change together.
        h.Root()->SetZoom(8.0f);
        h.Wnd().SetStatusBar(&m_panes);
    }
    // The recorder is declared after the harness and so is destroyed before it; detaching it here
    // keeps the window from holding a pointer to a dead status bar.
    void TearDown() override { h.Wnd().SetStatusBar(nullptr); }

    CInst* Add(int x, int y)
    {
        CInst* p = new CInst(&h.Synth(), h.Root(), &m_kind, x, y);
        h.Root()->GetContents()->AddInstance(p);
        return p;
    }
    // The client point of a connector's grid point (scroll origin 0).
    static CPoint At(int gx, int gy) { return CPoint(gx * 8, gy * 8); }

    CSymbol m_kind;             // outlives the harness's components
    CWindowHarness h { WindowBackend::Headless, true, 400, 300 };
    CPaneRecorder m_panes;
};

TEST(SchematicCursorsTest, EveryNamedIdHasAPictureAndUnknownIdsShowTheArrow)
{
    for (int id : { 104, 105, 142, 143, 155, 156, 157, 158, 160, 163, 164, 165, 167, 169, 170, 171, 172, 173, 174,
                    175, 176, 177, 178, 179 })
    {
        CPoint hot;
        std::unique_ptr<gfx::Bitmap> pPicture = DrawCursorPicture(id, &hot);
        ASSERT_NE(nullptr, pPicture) << id;
        EXPECT_EQ(kCursorPictureSide, int(pPicture->GetWidth())) << id;
        // The hot spot has to lie inside the square picture, so each coordinate runs from 0 to the
        // side length less one.
        EXPECT_TRUE(hot.x >= 0 && hot.x < kCursorPictureSide && hot.y >= 0 && hot.y < kCursorPictureSide) << id;
    }
    // 103 and 180 lie just outside the lowest and highest ids listed above; the rest cover zero, a
    // far larger id and a negative one.
    for (int id : { 0, 103, 180, 999, -5 })
        EXPECT_FALSE(HasCursorPicture(id)) << id;
}

TEST_F(HoverTest, Cursor170ShowsItsPictureAndAnUnknownIdTheArrow)
{
    ApplySchematicCursor(h.Wnd(), 170);
    EXPECT_EQ(170, h.Wnd().GetCursorPictureKey());
    // Coming after 170, this also shows that an unknown id clears the earlier picture instead of
    // leaving it in place.
    ApplySchematicCursor(h.Wnd(), 999);
    EXPECT_EQ(0, h.Wnd().GetCursorPictureKey());
    EXPECT_EQ(CursorShape::Arrow, h.Wnd().GetCursor());
}

TEST_F(HoverTest, AnUnlinkedInputOffersALinkAndAnOutputOrLinkedInputItsEnd)
{
    CInst* a = Add(20, 30);
    CInst* b = Add(40, 30);
    // The link runs from output 0 of a to input 1 of b, which makes (40, 33) the linked input,
    // while both inputs of a stay free.
    h.Root()->AddLink(a, b, 0, 1);
    struct Case
    {
        CPoint point;
        int id;
        const char* what;
    };
    // The box at (20, 30) covers client x from 160 up to but not including 208. The output sits at
    // 26 * 8 = 208, so its case steps one pixel left to 207 to hit the component. The body and an
    // unlinked input share id 158, so the id alone does not tell them apart.
    const Case cases[] = {
        { At(20, 31), 158, "unlinked input" },
        { At(26, 31) - CPoint(1, 0), 164, "output (on the box's right edge, which is outside it)" },
        { At(40, 33), 164, "linked input" },
        { At(23, 32), 158, "the body" },
        { At(45, 20), 0, "the empty board" },
    };
    for (const Case& c : cases)
    {
        h.Wnd().UpdateCursor(0, c.point.x, c.point.y);
        EXPECT_EQ(c.id, h.Wnd().GetCursorId()) << c.what;
        EXPECT_EQ(c.id, h.Wnd().GetCursorPictureKey()) << c.what;
    }
}

TEST_F(HoverTest, AnOutputGetsAFrameAnUnlinkedInputNone)
{
    Add(20, 30);
    h.Wnd().UpdateConnectorHover(0, At(26, 31).x - 1, At(26, 31).y);
    EXPECT_TRUE(h.Wnd().IsConnectorHovered());
    EXPECT_FLOAT_EQ(26 * 8 - 16.0f, h.Wnd().GetConnectorBand().X) << "the connector's square grown by the zoom";
    // Moving straight from the output to the input checks that the earlier frame is dropped, not
    // merely that none is added.
    h.Wnd().UpdateConnectorHover(0, At(20, 31).x, At(20, 31).y);
    EXPECT_FALSE(h.Wnd().IsConnectorHovered());
}

TEST_F(HoverTest, TheStatusBarDescribesTheSelection)
{
    CInst* a = Add(2, 2);
    CInst* b = Add(12, 2);
    CInst* c = Add(22, 2);
    // The pane is read only after this call, which is what brings its text up to date with the
    // selection.
    h.Wnd().OnSetCursor();
    EXPECT_EQ(CString("Ready"), m_panes.m_panes[0]);
    h.Wnd().ReplaceSelection({ CInstRef(a) });
    h.Wnd().OnSetCursor();
    EXPECT_EQ(CString("1 Component Selected"), m_panes.m_panes[0]);
    h.Wnd().ReplaceSelection({ CInstRef(a), CInstRef(b), CInstRef(c) });
    h.Wnd().OnSetCursor();
    EXPECT_EQ(CString("3 Components Selected"), m_panes.m_panes[0]);
    h.Wnd().ReplaceSelection({ CInstRef(h.Probe()) });
    // Find returning 0 means the text starts with these words; anything may follow them.
    EXPECT_EQ(0, h.Wnd().BuildStatusText().Find("1 Module Selected"));
}

TEST_F(HoverTest, InternalDiagnosticsNameAModulesContentsAndEveryItemsPlace)
{
    CInst* a = Add(2, 2);
    CInstCustom* module = h.Probe();
    CInst* inner = new CInst(&h.Synth(), module, &m_kind, 1, 1);
    module->GetContents()->AddInstance(inner);
    // The settings object is shared by the whole process, so the old value is kept and put back
    // once the texts are collected, before any of them is checked.
    const int32_t before = CAppSettings::Instance().m_internal;
    CAppSettings::Instance().m_internal = 4826;
    h.Wnd().ReplaceSelection({ CInstRef(module) });
    CString expected;
    const int place = CInstRef(module).GetIndexInParent();
    // The same index is expected twice: once in the part about the module's contents and once in
    // the tail that a single plain component gets too.
    expected.Format(", made from 1 components index %d, index = %d", place, place);
    const CString moduleText = h.Wnd().BuildStatusText();
    h.Wnd().ReplaceSelection({ CInstRef(a) });
    CString componentExpected;
    componentExpected.Format("1 Component Selected, index = %d", CInstRef(a).GetIndexInParent());
    const CString componentText = h.Wnd().BuildStatusText();
    h.Wnd().ReplaceSelection({ CInstRef(a), CInstRef(module) });
    const CString twoText = h.Wnd().BuildStatusText();
    CAppSettings::Instance().m_internal = before;

    EXPECT_GE(place, 0);
    // The match must begin at the text's length less the expected length, which makes this an
    // "ends with" check; the wording before it is left open.
    EXPECT_EQ(moduleText.GetLength() - expected.GetLength(), moduleText.Find(expected)) << moduleText.GetString();
    EXPECT_EQ(componentExpected, componentText);
    // With two items selected there is no index, and the module is counted as a component.
    EXPECT_EQ(CString("2 Components Selected"), twoText);
}

// ---- The tool tip's delays, by its timer handler (no waiting)

class ToolTipTest : public HoverTest
{
protected:
    CVQToolTipCtrl& Tip() { return h.Wnd().GetToolTip(); }
    // The pointer rests in the hot rectangle: the show delay starts.
    void Rest(const char* text)
    {
        Tip().Show(text, CRect(0, 0, 100, 100));
        Tip().RelayMouseMove(CPoint(50, 50));
    }
};

TEST_F(ToolTipTest, ShowsAfterTheInitialDelayAndHidesAfterTheDisplayTime)
{
    Tip().SetDelays(1000, 3000);
    Rest("tip");
    EXPECT_EQ(CVQToolTipCtrl::kShowTimer, Tip().GetPendingTimer());
    EXPECT_EQ(1000u, Tip().GetPendingDelay());
    // Calling the handler directly stands in for the elapsed second; showing the tip then leaves
    // the hide timer pending with the second delay.
    Tip().OnTimer(CVQToolTipCtrl::kShowTimer);
    EXPECT_TRUE(Tip().IsShown());
    EXPECT_EQ(CVQToolTipCtrl::kHideTimer, Tip().GetPendingTimer());
    EXPECT_EQ(3000u, Tip().GetPendingDelay());
    Tip().OnTimer(CVQToolTipCtrl::kHideTimer);
    EXPECT_FALSE(Tip().IsShown());
}

TEST_F(ToolTipTest, TheFourthTipInARowShowsAfterAHundredMilliseconds)
{
    Tip().SetDelays(1000, 3000);
    const char* texts[] = { "one", "two", "three" };
    // The reset timer's handler is not run between rounds, so the three tips count as one row.
    // Each still waits the full 1000, and quick mode is checked only after the third.
    for (const char* text : texts)
    {
        Rest(text);
        EXPECT_EQ(1000u, Tip().GetPendingDelay()) << text;
        Tip().OnTimer(CVQToolTipCtrl::kShowTimer);
        ASSERT_TRUE(Tip().IsShown()) << text;
        Tip().RelayButtonDown();
    }
    EXPECT_TRUE(Tip().IsQuickMode());
    Rest("four");
    EXPECT_EQ(100u, Tip().GetPendingDelay());
    // A pause that lets the reset timer run ends quick mode.
    Tip().OnTimer(CVQToolTipCtrl::kResetTimer);
    // Tip four was waiting only 100; after the reset the full delay applies again.
    Rest("five");
    EXPECT_EQ(1000u, Tip().GetPendingDelay());
}

TEST_F(ToolTipTest, TheTipTakesItsMeasuredSizeAndPaintsAPaleGroundInsideADarkFrame)
{
    Tip().SetDelays(1000, 3000);
    Rest("Name\nwhat it does");
    Tip().OnTimer(CVQToolTipCtrl::kShowTimer);
    ASSERT_TRUE(Tip().IsShown());
    CWnd& tip = Tip().GetWindow();
    const CRect size = CVQToolTipCtrl::MeasureText(CVQToolTipCtrl::SplitLines("Name\nwhat it does"));
    EXPECT_EQ(size.Width(), tip.GetClientRect().Width());
    EXPECT_EQ(size.Height(), tip.GetClientRect().Height());
    // Painting has to happen before the surface is read, or there would be no drawn pixels to
    // sample.
    tip.UpdateWindow();
    const gfx::Bitmap* pSurface = tip.GetScreenSurface();
    ASSERT_NE(nullptr, pSurface);
    gfx::Color frame, ground;
    // Column 0 at half height falls on the frame, while three pixels in from the lower right
    // corner falls on the ground.
    pSurface->GetPixel(0, size.Height() / 2, &frame);
    pSurface->GetPixel(size.Width() - 3, size.Height() - 3, &ground);
    // Premultiplied on the surface: compare the colour's hue, not its bytes.
    EXPECT_LT(frame.GetR(), 0x40);
    EXPECT_GT(ground.GetR(), 0xC0);
    EXPECT_GT(ground.GetB(), ground.GetR() - 0x40);
    EXPECT_LT(ground.GetB(), ground.GetR());
}

TEST(ToolTipMeasureTest, SeveralLinesStackWithTheFirstBoldAndOneLineIsRegular)
{
    // This test has no fixture, so it sets up the user interface itself before measuring text.
    InitUserInterface(false);
    const CRect one = CVQToolTipCtrl::MeasureText({ "Gain" });
    const CRect boldFirst = CVQToolTipCtrl::MeasureText({ "Gain", "x" });
    const CRect two = CVQToolTipCtrl::MeasureText({ "Gain", "Gain" });
    // Bold is wider than regular: a second line makes the first bold.
    EXPECT_GT(boldFirst.Width(), one.Width());
    // The bold first line is the widest in both cases, so replacing "x" with a regular "Gain"
    // leaves the width unchanged.
    EXPECT_EQ(two.Width(), boldFirst.Width());
    // Each line adds its height and 5 pixels; 4 more at the end.
    const int lineHeight = one.Height() - 4;
    // For a text height of 15, one line measures 15 + 5 + 4 = 24, lineHeight is 20 and two lines
    // come to 44. The tolerance of 1 below leaves room for bold and regular heights to differ
    // slightly.
    EXPECT_GT(lineHeight, 10);
    EXPECT_NEAR(2 * lineHeight + 4, two.Height(), 1);
    // No lines at all still give the fixed 12 pixels of width and the closing 4 of height.
    EXPECT_TRUE(CVQToolTipCtrl::MeasureText({}).Width() == 12 && CVQToolTipCtrl::MeasureText({}).Height() == 4);
}

TEST(ToolTipMeasureTest, TheTipStaysInsideTheScreenAreaOnTheRight)
{
    const CRect size(0, 0, 100, 30);
    const CRect screen(0, 0, 1024, 768);
    // With room to spare, the tip goes 8 pixels right of and 24 below the pointer.
    EXPECT_EQ(CPoint(408, 324), CVQToolTipCtrl::PlaceBeside(CPoint(400, 300), size, screen));
    // Here 1000 + 8 + 100 = 1108 would pass the right edge at 1024, so x is pulled back to 1024 -
    // 100 = 924 and y stays as it was.
    EXPECT_EQ(CPoint(924, 324), CVQToolTipCtrl::PlaceBeside(CPoint(1000, 300), size, screen));
}

TEST(ToolTipLinesTest, LinesSplitAtLineBreaksWithoutATrailingEmptyOne)
{
    // Empty text gives no lines rather than one empty line, and a closing line break adds none.
    EXPECT_TRUE(CVQToolTipCtrl::SplitLines("").empty());
    EXPECT_EQ(1u, CVQToolTipCtrl::SplitLines("a\n").size());
    const std::vector<CString> lines = CVQToolTipCtrl::SplitLines("Name\nwhat it does");
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(CString("what it does"), lines[1]);
}
}
