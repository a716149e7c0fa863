// The schematic window's link hover and bend-point gestures, headless: which
// link the pointer hovers (and what covers it), the cursor and status text
// it gives, the edit a press and drag on it makes (a bend point moved or
// added, Ctrl deleting, Shift straightening), Escape and the right button
// cancelling a drag, the link menu's commands and states, the pulse of
// timer 6, and the gestures' drawing: the dragged link, the proposals and
// the moving selection drawn apart from the content cache.
#include "tests/window/HeadlessGestureFixture.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "core/Link.h"
#include "editor/actions/ActChangeLinkPoints.h"
#include "editor/actions/LinkActions.h"
#include "editor/actions/UndoStack.h"
#include "editor/geometry/LinkRef.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/graphics/Image.h"
#include "platform/window/KeyState.h"
#include "platform/window/Menu.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "settings/AppSettings.h"
#include "tests/core/SchematicTestSupport.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// At zoom 8 with the origin at (0, 0), client pixels are grid units x 8.
// source (4, 14): output (combined 1) at (80, 120); sink (20, 14): input 0
// at (160, 120). The link between them runs straight along y = 120; with a
// bend point at grid (15, 18) it passes through (120, 144).
constexpr CPoint kOnLink(120, 120);
constexpr CPoint kBendPoint(120, 144);
constexpr CPoint kAway(120, 200);
const gfx::PointF kBendGrid(15, 18);

std::string Points(const std::vector<gfx::PointF>& points, float zoom)
{
    std::string text = "[";
    for (const gfx::PointF& p : points)
        text += (text.size() > 1 ? " " : "") + std::to_string(int(p.X / zoom)) + "," + std::to_string(int(p.Y / zoom));
    return text + "]";
}

std::string Describe(const Action* pAction)
{
    if (const auto* p = dynamic_cast<const ActChangeLinkPoints*>(pAction))
        return "ActChangeLinkPoints(" + Points(p->oldPoints, p->zoom) + " -> " + Points(p->newPoints, p->zoom) + ")";
    if (dynamic_cast<const ActDeleteLink*>(pAction))
        return "ActDeleteLink";
    return "other";
}

gfx::ARGB PixelOf(const gfx::Bitmap* pBitmap, int x, int y)
{
    gfx::Color c;
    if (!pBitmap || pBitmap->GetPixel(x, y, &c) != gfx::Ok)
        return 0;
    return c.GetValue();
}

class LinkHoverFixture : public CHeadlessGestureFixture
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(h.IsCreated());
        ClearKeyState();
        SymbolLibrary::Build();
        h.Root()->SetZoom(8.0f);
        h.Root()->SetViewOrigin(0.0f, 0.0f);
        m_source = Add(Kind({ ConnFloat }, { ConnFloat }), 4, 14, "source");
        m_sink = Add(Kind({ ConnFloat, ConnFloat }, { ConnFloat }), 20, 14, "sink");
        m_pLink = CInstRef(m_source).LinkTo(1, CInstRef(m_sink), 0, false, -1, -1);
        ASSERT_NE(nullptr, m_pLink);
        h.Wnd().RedrawAllNow();
        // The last move position is the process's: start from points no
        // test moves to.
        Move(CPoint(1, 1));
        Move(CPoint(2, 1));
    }
    void TearDown() override
    {
        HeadlessSetModifiers(false, false, false);
        ClearKeyState();
    }

    CSymbol* Kind(std::initializer_list<int> inputs, std::initializer_list<int> outputs)
    {
        m_kinds.push_back(MakeConnectorKind(inputs, outputs, 950 + int(m_kinds.size()), 1));
        CSymbol* pKind = m_kinds.back().get();
        const float height = static_cast<float>(2 * std::max(inputs.size(), outputs.size()) + 1);
        pKind->SetBounds(0, 0, 6, height);
        // A filled body, so that where an item is drawn shows.
        pKind->AddRoundRectARGB(0.5f, 0, 6, height, 0xFF, 0x20, 0x80, 0xC0);
        return pKind;
    }
    void Bend() { CLinkRef(m_pLink).SetBendPoints({ gfx::PointF(kBendGrid.X * 8, kBendGrid.Y * 8) }, 8.0f); }
    std::string LinkPoints() const { return Points(CLinkRef(m_pLink).GetBendPoints(8.0f), 8.0f); }

    std::vector<std::string> Edits() { return DescribedEdits(Describe); }
    int SinkLinks() const { return m_sink->GetInputAt(0)->GetLinkCount(); }

    CInst* m_source = nullptr;
    CInst* m_sink = nullptr;
    CLink* m_pLink = nullptr;
};

// ---- Which link is hovered

struct HoverCase
{
    const char* name;
    CPoint point;
    bool selectSink;
    bool hovered;
};

void PrintTo(const HoverCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkHoverTest : public LinkHoverFixture, public ::testing::WithParamInterface<HoverCase>
{
};

TEST_P(LinkHoverTest, ThePointerHoversTheLinkWithinItsTolerance)
{
    const HoverCase& c = GetParam();
    if (c.selectSink)
        Model().SetItemSelected(CInstRef(m_sink), true);
    Move(c.point);
    EXPECT_EQ(c.hovered, h.Wnd().IsLinkHovered());
    EXPECT_EQ(c.hovered ? m_pLink : nullptr, h.Wnd().IsLinkHovered() ? h.Wnd().GetHoveredLink() : nullptr);
    const CString hint = "Click and drag to bend the link; CTRL + click to delete; SHIFT + click to straighten";
    EXPECT_EQ(c.hovered, h.Wnd().BuildStatusText() == hint);
    EXPECT_EQ(c.hovered ? CSchematicWnd::kTimerLinkPulse : 0u, h.Wnd().GetEditTimer());
    // Leaving the link ends the hover; the pulse stops at its next tick.
    Move(kAway);
    EXPECT_FALSE(h.Wnd().IsLinkHovered());
    h.Wnd().OnTimer(CSchematicWnd::kTimerLinkPulse);
    EXPECT_EQ(0u, h.Wnd().GetEditTimer());
}

// The tolerance at zoom 8 is 8 / 8 + 4 = 5 pixels, strictly.
INSTANTIATE_TEST_SUITE_P(Points, LinkHoverTest,
                         ::testing::Values(HoverCase { "OnTheLine", kOnLink, false, true },
                                           HoverCase { "FourPixelsOff", CPoint(120, 124), false, true },
                                           HoverCase { "FivePixelsOff", CPoint(120, 125), false, false },
                                           HoverCase { "OverItsOutput", CPoint(78, 120), false, false },
                                           HoverCase { "NearTheSelectedSink", CPoint(162, 121), true, false }),
                         [](const ::testing::TestParamInfo<HoverCase>& info) { return std::string(info.param.name); });

TEST_F(LinkHoverFixture, ALinkOverASelectedItemIsNotHoveredOverAnUnselectedOneItIs)
{
    // A blocker lying across the link's line at (96..144, 104..128).
    CInst* pBlocker = Add(Kind({ ConnFloat }, { ConnFloat }), 12, 13, "blocker");
    Move(kOnLink);
    EXPECT_TRUE(h.Wnd().IsLinkHovered());
    Move(kAway);
    Model().SetItemSelected(CInstRef(pBlocker), true);
    Move(kOnLink);
    EXPECT_FALSE(h.Wnd().IsLinkHovered());
}

struct CursorCase
{
    const char* name;
    bool bent;
    CPoint point;
    bool shift;
    bool ctrl;
    int cursor;
};

void PrintTo(const CursorCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkCursorTest : public LinkHoverFixture, public ::testing::WithParamInterface<CursorCase>
{
};

TEST_P(LinkCursorTest, TheHoveredLinkChoosesTheCursor)
{
    const CursorCase& c = GetParam();
    if (c.bent)
        Bend();
    HeadlessSetModifiers(c.shift, c.ctrl, false);
    Move(c.point);
    ASSERT_TRUE(h.Wnd().IsLinkHovered());
    EXPECT_EQ(c.cursor, h.Wnd().GetCursorId());
}

INSTANTIATE_TEST_SUITE_P(
    States, LinkCursorTest,
    ::testing::Values(CursorCase { "OnTheLine", false, kOnLink, false, false, 172 },
                      CursorCase { "OnABendPoint", true, kBendPoint, false, false, 160 },
                      CursorCase { "ShiftOnABentLink", true, kBendPoint, true, false, 174 },
                      CursorCase { "ShiftOnAStraightLink", false, kOnLink, true, false, 172 },
                      CursorCase { "CtrlShowsTheArrow", false, kOnLink, false, true, 0 }),
    [](const ::testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

// ---- Presses and bend drags

struct PressCase
{
    const char* name;
    bool bent;
    bool shift;
    bool ctrl;
    CPoint press;
    CPoint release;
    const char* edit;       // "" none
    const char* points;     // the link's bend points afterwards; "gone" when deleted
};

void PrintTo(const PressCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkPressTest : public LinkHoverFixture, public ::testing::WithParamInterface<PressCase>
{
};

TEST_P(LinkPressTest, APressAndDragOnALinkIsOneEdit)
{
    const PressCase& c = GetParam();
    if (c.bent)
        Bend();
    Move(c.press);
    HeadlessSetModifiers(c.shift, c.ctrl, false);
    Press(c.press);
    Move(CPoint((c.press.x + c.release.x) / 2, (c.press.y + c.release.y) / 2 + 1));
    Move(c.release);
    Release(c.release);
    EXPECT_FALSE(h.Wnd().IsBendDragging());
    EXPECT_NE(&h.Wnd(), CWnd::GetCapture());
    const std::vector<std::string> edits = Edits();
    if (*c.edit)
        EXPECT_EQ(std::vector<std::string> { c.edit }, edits);
    else
        EXPECT_TRUE(edits.empty()) << edits.front();
    EXPECT_EQ(c.points, SinkLinks() == 0 ? std::string("gone") : LinkPoints());
    // Undo gives the link back as it was.
    if (*c.edit)
    {
        h.Wnd().UndoEdit();
        EXPECT_EQ(1, SinkLinks());
        EXPECT_EQ(c.bent ? "[15,18]" : "[]", LinkPoints());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, LinkPressTest,
    ::testing::Values(
        PressCase { "DragOnAStraightLinkAddsAPoint", false, false, false, kOnLink, CPoint(120, 160),
                    "ActChangeLinkPoints([] -> [15,20])", "[15,20]" },
        PressCase { "DragOnABendPointMovesIt", true, false, false, kBendPoint, CPoint(131, 170),
                    "ActChangeLinkPoints([15,18] -> [16,21])", "[16,21]" },
        PressCase { "ClickOnABendPointKeepsNoEdit", true, false, false, kBendPoint, kBendPoint, "", "[15,18]" },
        PressCase { "CtrlClickDeletes", false, false, true, kOnLink, kOnLink, "ActDeleteLink", "gone" },
        PressCase { "ShiftClickStraightens", true, true, false, kBendPoint, kBendPoint,
                    "ActChangeLinkPoints([15,18] -> [])", "[]" },
        PressCase { "ShiftClickOnAStraightLinkKeepsNoEdit", false, true, false, kOnLink, kOnLink, "", "[]" }),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

struct CancelCase
{
    const char* name;
    bool escape;        // else the right button
};

void PrintTo(const CancelCase& c, std::ostream* os)
{
    *os << c.name;
}

class BendCancelTest : public LinkHoverFixture, public ::testing::WithParamInterface<CancelCase>
{
};

TEST_P(BendCancelTest, PutsTheLinkBackWithoutAnEdit)
{
    Bend();
    const int menus = HeadlessMenusShown();
    Move(kBendPoint);
    Press(kBendPoint);
    Move(CPoint(140, 180));
    ASSERT_TRUE(h.Wnd().IsBendDragging());
    EXPECT_EQ("[18,23]", LinkPoints());
    if (GetParam().escape)
    {
        HeadlessKey(&h.Wnd(), VK_ESCAPE, true);
        HeadlessKey(&h.Wnd(), VK_ESCAPE, false);
    }
    else
    {
        HeadlessMouseButton(&h.Wnd(), 3, true, CPoint(140, 180));
        HeadlessMouseButton(&h.Wnd(), 3, false, CPoint(140, 180));
    }
    EXPECT_FALSE(h.Wnd().IsBendDragging());
    EXPECT_EQ("[15,18]", LinkPoints());
    Move(CPoint(150, 190));
    Release(CPoint(150, 190));
    EXPECT_EQ("[15,18]", LinkPoints());
    EXPECT_TRUE(Edits().empty());
    EXPECT_EQ(0, HeadlessMenusShown() - menus) << "the right press opens no menu";
}

INSTANTIATE_TEST_SUITE_P(Keys, BendCancelTest,
                         ::testing::Values(CancelCase { "Escape", true }, CancelCase { "RightButton", false }),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// ---- The link menu

struct MenuCase
{
    const char* name;
    bool bent;
    CPoint point;
    unsigned command;
    bool addEnabled;        // 32846
    bool removeEnabled;     // 32844
    bool straightenEnabled; // 32845
    const char* edit;
    const char* points;
};

void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkMenuCommandTest : public LinkHoverFixture, public ::testing::WithParamInterface<MenuCase>
{
};

bool Enabled(const CMenu* pMenu, unsigned id)
{
    const CMenu::CItem* pItem = pMenu ? pMenu->FindItem(id) : nullptr;
    return pItem && !(pItem->flags & MF_GRAYED);
}

TEST_P(LinkMenuCommandTest, TheRightPressOnTheHoveredLinkOffersWhatThePointerIsOn)
{
    const MenuCase& c = GetParam();
    if (c.bent)
        Bend();
    Move(c.point);
    ASSERT_TRUE(h.Wnd().IsLinkHovered());
    const int shown = HeadlessMenusShown();
    HeadlessQueueMenuChoice(c.command);
    HeadlessMouseButton(&h.Wnd(), 3, true, c.point);
    HeadlessMouseButton(&h.Wnd(), 3, false, c.point);
    ASSERT_EQ(shown + 1, HeadlessMenusShown());
    const CMenu* pMenu = HeadlessLastMenu();
    EXPECT_TRUE(Enabled(pMenu, CSchematicWnd::kCmdDeleteLink));
    EXPECT_EQ(c.addEnabled, Enabled(pMenu, CSchematicWnd::kCmdAddBendPoint));
    EXPECT_EQ(c.removeEnabled, Enabled(pMenu, CSchematicWnd::kCmdRemoveBendPoint));
    EXPECT_EQ(c.straightenEnabled, Enabled(pMenu, CSchematicWnd::kCmdRemoveBendPoints));
    EXPECT_EQ(std::vector<std::string> { c.edit }, Edits());
    EXPECT_EQ(c.points, SinkLinks() == 0 ? std::string("gone") : LinkPoints());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LinkMenuCommandTest,
    ::testing::Values(
        MenuCase { "DeleteLink", false, kOnLink, 32843, true, false, false, "ActDeleteLink", "gone" },
        MenuCase { "AddBendPointOnTheLine", false, CPoint(121, 122), 32846, true, false, false,
                   "ActChangeLinkPoints([] -> [15,15])", "[15,15]" },
        MenuCase { "RemoveTheBendPointUnderThePointer", true, kBendPoint, 32844, false, true, true,
                   "ActChangeLinkPoints([15,18] -> [])", "[]" },
        MenuCase { "RemoveAllBendPoints", true, kBendPoint, 32845, false, true, true,
                   "ActChangeLinkPoints([15,18] -> [])", "[]" }),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// ---- Timer 6 and a link that goes away

TEST_F(LinkHoverFixture, TimerSixPulsesTheHoveredLinkAndStopsWithoutOne)
{
    Move(kOnLink);
    std::vector<int> pulses;
    for (int i = 0; i < 12; i++)
    {
        h.Wnd().OnTimer(CSchematicWnd::kTimerLinkPulse);
        pulses.push_back(h.Wnd().GetHoveredLinkPulse());
        EXPECT_EQ(CSchematicWnd::kTimerLinkPulse, h.Wnd().GetEditTimer());
    }
    EXPECT_EQ((std::vector<int> { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 90, 80 }), pulses);
    Move(kAway);
    h.Wnd().OnTimer(CSchematicWnd::kTimerLinkPulse);
    EXPECT_EQ(0u, h.Wnd().GetEditTimer());
}

TEST_F(LinkHoverFixture, AHoveredLinkThatGoesAwayIsForgotten)
{
    Move(kOnLink);
    ASSERT_TRUE(h.Wnd().IsLinkHovered());
    // The engine takes the link away behind the window's back (detached,
    // not freed: the test frees it).
    CInstRef(m_sink).DeleteLink(m_pLink);
    const std::unique_ptr<CLink> gone(m_pLink);
    EXPECT_EQ(nullptr, h.Wnd().GetHoveredLink());
    h.Wnd().RedrawAllNow();
    h.Wnd().OnTimer(CSchematicWnd::kTimerLinkPulse);
    EXPECT_FALSE(h.Wnd().IsLinkHovered());
    EXPECT_EQ(0u, h.Wnd().GetEditTimer());
    // The menu commands have nothing to act on.
    h.Wnd().OnCommand(CSchematicWnd::kCmdDeleteLink, 0, nullptr);
    EXPECT_TRUE(Edits().empty());
}

// ---- Drawing the gestures

TEST_F(LinkHoverFixture, TheMovingSelectionIsDrawnWhereItIsNotWhereTheCacheHadIt)
{
    CInst* pMover = Add(Kind({}, { ConnFloat }), 4, 30, "mover");     // (32..80, 240..264)
    h.Wnd().RedrawAllNow();
    // Off the grid lines: the ground, the mover's place and where it goes.
    const CPoint ground(302, 298), from(54, 250), to(198, 250);
    // Each redraw may make the surfaces anew: read them afresh.
    const auto back = [&](CPoint p) { return PixelOf(h.Wnd().GetBackBuffer().GetBitmap(), p.x, p.y); };
    const gfx::ARGB empty = back(ground);
    ASSERT_NE(empty, back(from)) << "the mover is drawn";
    ASSERT_EQ(empty, back(to));
    Press(CPoint(56, 252));
    Move(CPoint(100, 253));
    Move(CPoint(200, 252));
    ASSERT_TRUE(h.Wnd().IsMovingSelection());
    // The cache has only the rest; the back buffer shows the mover moved.
    EXPECT_EQ(empty, PixelOf(h.Wnd().GetContentCache().GetBitmap(), from.x, from.y));
    EXPECT_EQ(empty, back(from));
    EXPECT_NE(empty, back(to));
    Release(CPoint(200, 252));
    EXPECT_EQ(22, pMover->GetX());
    EXPECT_EQ(empty, back(from));
    EXPECT_NE(empty, back(to));
}

// How many pixels of a row segment differ from a picture taken before.
class RowProbe
{
public:
    RowProbe(const CSchematicWnd& wnd, int x0, int x1, int y) : m_wnd(wnd), m_x0(x0), m_y(y)
    {
        for (int x = x0; x < x1; x++)
            m_before.push_back(PixelOf(wnd.GetBackBuffer().GetBitmap(), x, y));
    }
    int Changed() const
    {
        int n = 0;
        for (size_t i = 0; i < m_before.size(); i++)
            n += PixelOf(m_wnd.GetBackBuffer().GetBitmap(), m_x0 + int(i), m_y) != m_before[i];
        return n;
    }

private:
    const CSchematicWnd& m_wnd;
    int m_x0;
    int m_y;
    std::vector<gfx::ARGB> m_before;
};

TEST_F(LinkHoverFixture, TheDraggedLinkAndTheProposalsAreDrawn)
{
    // A new link from the sink's output towards empty space: dashed, so
    // some of the pixels along it are inked.
    const RowProbe path(h.Wnd(), 230, 300, 120);
    Press(CPoint(206, 120));
    Move(CPoint(250, 121));
    Move(CPoint(320, 120));
    ASSERT_TRUE(h.Wnd().IsLinkDragging());
    EXPECT_GT(path.Changed(), 10);
    Release(CPoint(320, 120));
    EXPECT_EQ(0, path.Changed());

    // A proposal: the mover's output held level with the sink's free input.
    CAppSettings& settings = CAppSettings::Instance();
    const bool autoLink = settings.m_enableAutoLink;
    const int32_t proximity = settings.m_autoLinkProximity;
    settings.m_enableAutoLink = true;
    settings.m_autoLinkProximity = 8;
    Add(Kind({}, { ConnFloat }), 4, 30, "mover");
    h.Wnd().RedrawAllNow();
    Press(CPoint(50, 250));
    Move(CPoint(80, 200));
    Move(CPoint(114, 138));
    ASSERT_EQ(1u, h.Wnd().GetLinkCandidates().size());
    // Between the mover's output (144, 136) and the sink's input 1 (160,
    // 136): the line goes with the release, which drops the proposal.
    const RowProbe proposal(h.Wnd(), 146, 158, 136);
    Release(CPoint(114, 138));
    EXPECT_GT(proposal.Changed(), 3);
    settings.m_enableAutoLink = autoLink;
    settings.m_autoLinkProximity = proximity;
}
}
