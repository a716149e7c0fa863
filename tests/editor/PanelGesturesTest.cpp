// Front-panel editing in a headless editor window: a selected module whose
// panel is edited in its box takes the left button (objects moved, one
// resized by its grip, the area's edge dragged), the arrow keys (nudges of
// a grid unit, a pixel at the default zoom, one pixel) and the right button
// (the layer menu and its four restacking commands). Each gesture is one
// edit whose undo gives back the saved bytes; a gesture that changes
// nothing leaves no edit, and a press on the readout starts no drag.
#include "tests/editor/support/EditorWindowFixture.h"

#include "editor/actions/PanelActions.h"
#include "editor/actions/UndoStack.h"
#include "platform/window/Menu.h"
#include "settings/AppSettings.h"
#include "tests/editor/support/PanelEditScene.h"
#include "window/PanelObjects.h"

#include <ostream>

namespace
{
class PanelGesturesTest : public EditorWindowTest
{
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        m_savedPixels = CAppSettings::Instance().m_showMeasurementsInPixels;
        m_savedDefaultZoom = CAppSettings::Instance().m_defaultZoom;
        CAppSettings::Instance().m_defaultZoom = 8.0f;
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_showMeasurementsInPixels = m_savedPixels;
        CAppSettings::Instance().m_defaultZoom = m_savedDefaultZoom;
        EditorWindowTest::TearDown();
    }
    // The module at (6, 4) selected: its area's (0, 0) is client (56, 40).
    void Select(const PanelEditScene& s)
    {
        Wnd().ReplaceSelection({ CInstRef(s.module) });
        Wnd().RedrawAllNow();
        m_start = Saved();
    }
    PanelEditScene Simple()
    {
        PanelEditScene s = BuildPanelEditScene(Top(), 6, 4, "Knob", { { 2, 2, 3, 2 }, { 8, 2, 2, 2 }, { 12, 6, 2, 3 } });
        Select(s);
        return s;
    }
    CPoint Client(const PanelEditScene& s, int panelX, int panelY)
    {
        CPanelEditOverlay overlay(CInstRef(s.module));
        int x = panelX, y = panelY;
        overlay.PanelToView(x, y, Top()->GetZoom());
        return CPoint(x, y);
    }
    void Drag(CPoint from, CPoint to)
    {
        HeadlessMouseButton(&Wnd(), 1, true, from);
        HeadlessMouseMove(&Wnd(), CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
        HeadlessMouseMove(&Wnd(), to);
        HeadlessMouseButton(&Wnd(), 1, false, to);
    }
    void Click(CPoint at)
    {
        HeadlessMouseButton(&Wnd(), 1, true, at);
        HeadlessMouseButton(&Wnd(), 1, false, at);
    }
    const std::vector<std::unique_ptr<Action>>& Edits() { return Wnd().GetUndoStack().GetDoneActions(); }
    // The one edit made is of type T, and its undo gives back the start.
    template <class T>
    void ExpectOneEditUndoneToTheStart()
    {
        ASSERT_EQ(1u, Edits().size());
        EXPECT_NE(nullptr, dynamic_cast<T*>(Edits().front().get()));
        EXPECT_NE(m_start, Saved());
        ASSERT_TRUE(Wnd().UndoEdit());
        EXPECT_EQ(m_start, Saved());
    }

    Bytes m_start;

private:
    bool m_savedPixels = true;
    float m_savedDefaultZoom = 8.0f;
};

TEST_F(PanelGesturesTest, DraggingAnObjectMovesItByWholeUnitsInOneEdit)
{
    PanelEditScene s = Simple();
    // [0] at (2, 2): pressed at panel (20, 20), dragged by (21, 5) pixels.
    Drag(Client(s, 20, 20), Client(s, 41, 25));
    EXPECT_EQ(5.0f, GuiObjectGetRect(s.objects[0]).X);
    EXPECT_EQ(3.0f, GuiObjectGetRect(s.objects[0]).Y);
    EXPECT_EQ(8.0f, GuiObjectGetRect(s.objects[1]).X) << "not selected";
    EXPECT_FALSE(Wnd().IsPanelPressed());
    ExpectOneEditUndoneToTheStart<ActOffsetGuiSelection>();
    EXPECT_EQ(2.0f, GuiObjectGetRect(s.objects[0]).X);
}

TEST_F(PanelGesturesTest, AGestureThatEndsWhereItBeganLeavesNoEdit)
{
    PanelEditScene s = Simple();
    Click(Client(s, 20, 20));
    EXPECT_EQ(std::vector<CInst*> { s.objects[0] }, Wnd().GetPanelOverlay().GetSelection());
    Drag(Client(s, 20, 20), Client(s, 22, 21));     // snaps back to no offset
    Drag(Client(s, 120, 80), Client(s, 124, 84));   // a band over nothing
    EXPECT_TRUE(Edits().empty());
    EXPECT_EQ(m_start, Saved());
    EXPECT_TRUE(Wnd().GetPanelOverlay().GetSelection().empty()) << "the band selected nothing";
}

TEST_F(PanelGesturesTest, TheGripResizesTheOneSelectedObject)
{
    PanelEditScene s = Simple();
    Click(Client(s, 20, 20));
    // [0] spans panel (16, 16) .. (40, 32); its grip is centred on the corner.
    Drag(Client(s, 40, 32), Client(s, 56, 40));
    EXPECT_EQ(5.0f, GuiObjectGetRect(s.objects[0]).Width);
    EXPECT_EQ(3.0f, GuiObjectGetRect(s.objects[0]).Height);
    ExpectOneEditUndoneToTheStart<ActResizeGuiObject>();
    EXPECT_EQ(3.0f, GuiObjectGetRect(s.objects[0]).Width);
}

TEST_F(PanelGesturesTest, DraggingTheAreasEdgeResizesTheArea)
{
    PanelEditScene s = Simple();
    // The area is 160 x 96 pixels: its right edge, half-way down.
    Drag(Client(s, 160, 48), Client(s, 176, 50));
    EXPECT_EQ(22.0f, s.client->GetArea().width);
    EXPECT_EQ(12.0f, s.client->GetArea().height);
    ExpectOneEditUndoneToTheStart<ActResizeGuiClientArea>();
    EXPECT_EQ(20.0f, s.client->GetArea().width);
}

// The press on the readout is a switch: a drag after it moves nothing.
TEST_F(PanelGesturesTest, APressOnTheReadoutSwitchesItsUnitsAndStartsNoDrag)
{
    PanelEditScene s = Simple();
    Click(Client(s, 20, 20));
    ASSERT_EQ(1, Wnd().GetPanelOverlay().GetSelectionCount());
    CAppSettings& settings = CAppSettings::Instance();
    const bool before = settings.m_showMeasurementsInPixels;
    // The readout sits above [0], from panel y 4.8 to 16.
    Drag(Client(s, 18, 10), Client(s, 58, 34));
    EXPECT_NE(before, settings.m_showMeasurementsInPixels);
    EXPECT_FALSE(Wnd().IsPanelPressed());
    EXPECT_EQ(2.0f, GuiObjectGetRect(s.objects[0]).X);
    EXPECT_TRUE(Edits().empty());
    EXPECT_EQ(m_start, Saved());
}

struct NudgeCase
{
    const char* name;
    bool ctrl, shift;
    unsigned vk;
    float dx, dy;       // grid units at zoom 16 with the default zoom 8
};

void PrintTo(const NudgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PanelNudgeTest : public PanelGesturesTest, public ::testing::WithParamInterface<NudgeCase>
{
};

TEST_P(PanelNudgeTest, ArrowsMoveTheSelectedObjectsAsOneEdit)
{
    const NudgeCase& c = GetParam();
    PanelEditScene s = Simple();
    Click(Client(s, 20, 20));
    Top()->SetZoom(16.0f);
    Wnd().RedrawAllNow();
    m_start = Saved();
    const gfx::RectF was = GuiObjectGetRect(s.objects[0]);
    HeadlessSetModifiers(c.shift, c.ctrl, false);
    Key(c.vk);
    HeadlessSetModifiers(false, false, false);
    const gfx::RectF now = GuiObjectGetRect(s.objects[0]);
    EXPECT_FLOAT_EQ(c.dx, now.X - was.X);
    EXPECT_FLOAT_EQ(c.dy, now.Y - was.Y);
    EXPECT_TRUE(Modifier().IsSelected(CInstRef(s.module))) << "the module stays selected";
    ExpectOneEditUndoneToTheStart<ActOffsetGuiSelection>();
}

const NudgeCase kNudgeCases[] = {
    { "RightByAGridUnit", false, false, VK_RIGHT, 1, 0 },
    { "ShiftUpByAGridUnit", false, true, VK_UP, 0, -1 },
    { "CtrlLeftByAPixelAtTheDefaultZoom", true, false, VK_LEFT, -0.125f, 0 },
    { "CtrlShiftDownByOnePixel", true, true, VK_DOWN, 0, 0.0625f },
};

INSTANTIATE_TEST_SUITE_P(Keys, PanelNudgeTest, ::testing::ValuesIn(kNudgeCases),
                         [](const ::testing::TestParamInfo<NudgeCase>& info) { return std::string(info.param.name); });

// ---- The layer menu

class PanelLayerMenuTest : public PanelGesturesTest
{
protected:
    PanelEditScene Layered()
    {
        PanelEditScene s = BuildLayeredPanelScene(Top(), 6, 4, "Knob", { { 2, 2, 3, 3 }, { 7, 2, 3, 3 }, { 12, 2, 3, 3 } });
        Select(s);
        return s;
    }
    // A right press on the object of a layer, answered by choosing id.
    void RightPress(const PanelEditScene& s, int layer, unsigned id)
    {
        const gfx::RectF r = GuiObjectGetScaledRect(s.objects[layer], Top()->GetZoom());
        HeadlessQueueMenuChoice(id);
        const CPoint at = Client(s, static_cast<int>(r.X) + 4, static_cast<int>(r.Y) + 4);
        HeadlessMouseButton(&Wnd(), 3, true, at);
        HeadlessMouseButton(&Wnd(), 3, false, at);
    }
    std::vector<int> Order(const PanelEditScene& s)
    {
        std::vector<int> order;
        for (CInstWirelessIn* p : s.layers)
            order.push_back(CGuiItemRef(p, s.sender).GetOrder());
        return order;
    }
    static bool Enabled(const CMenu& menu, unsigned id)
    {
        const CMenu::CItem* pItem = menu.FindItem(id);
        return pItem && !(pItem->flags & MF_GRAYED);
    }
};

TEST_F(PanelLayerMenuTest, TheFirstAndLastLayerCannotGoFurther)
{
    PanelEditScene s = Layered();
    struct
    {
        int layer;
        bool towardsEnd, towardsStart;
    } cases[] = { { 0, true, false }, { 2, false, true }, { 1, true, true } };
    for (const auto& c : cases)
    {
        const int shown = HeadlessMenusShown();
        RightPress(s, c.layer, 0);
        ASSERT_EQ(shown + 1, HeadlessMenusShown()) << c.layer;
        const CMenu* pMenu = HeadlessLastMenu();
        ASSERT_NE(nullptr, pMenu);
        EXPECT_EQ(c.towardsEnd, Enabled(*pMenu, CSchematicWnd::kCmdLayerToEnd)) << c.layer;
        EXPECT_EQ(c.towardsEnd, Enabled(*pMenu, CSchematicWnd::kCmdLayerLater)) << c.layer;
        EXPECT_EQ(c.towardsStart, Enabled(*pMenu, CSchematicWnd::kCmdLayerToStart)) << c.layer;
        EXPECT_EQ(c.towardsStart, Enabled(*pMenu, CSchematicWnd::kCmdLayerEarlier)) << c.layer;
        EXPECT_EQ(std::vector<CInst*> { s.objects[c.layer] }, Wnd().GetPanelOverlay().GetSelection());
    }
    EXPECT_TRUE(Edits().empty()) << "closed without a choice";
}

struct RestackCase
{
    const char* name;
    int layer;
    unsigned command;
    std::vector<int> order;     // each layer's place afterwards
};

void PrintTo(const RestackCase& c, std::ostream* os)
{
    *os << c.name;
}

class PanelRestackTest : public PanelLayerMenuTest, public ::testing::WithParamInterface<RestackCase>
{
};

TEST_P(PanelRestackTest, EachCommandRestacksTheClickedLayerAsOneEdit)
{
    const RestackCase& c = GetParam();
    PanelEditScene s = Layered();
    ASSERT_EQ((std::vector<int> { 0, 1, 2 }), Order(s));
    RightPress(s, c.layer, c.command);
    EXPECT_EQ(c.order, Order(s));
    ExpectOneEditUndoneToTheStart<ActReorderGuiItem>();
    EXPECT_EQ((std::vector<int> { 0, 1, 2 }), Order(s));
}

const RestackCase kRestackCases[] = {
    { "FirstToTheEnd", 0, CSchematicWnd::kCmdLayerToEnd, { 2, 0, 1 } },
    { "LastToTheStart", 2, CSchematicWnd::kCmdLayerToStart, { 1, 2, 0 } },
    { "FirstOneLater", 0, CSchematicWnd::kCmdLayerLater, { 1, 0, 2 } },
    { "LastOneEarlier", 2, CSchematicWnd::kCmdLayerEarlier, { 0, 2, 1 } },
};

INSTANTIATE_TEST_SUITE_P(Commands, PanelRestackTest, ::testing::ValuesIn(kRestackCases),
                         [](const ::testing::TestParamInfo<RestackCase>& info) { return std::string(info.param.name); });
}
