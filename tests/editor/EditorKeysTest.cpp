// The schematic window's editing keys and commands, headless: the key table
// runs only while a schematic is edited, quick insert places the letter's
// kind at the pointer or lined up under the one selected item and keeps it
// on the board, the trigger-limit chord reaches no key component, the
// caption editor renames and moves on with Tab, double clicks open modules
// and leave them, and the link menu offers what the pointer is on.
#include "tests/editor/support/EditorWindowFixture.h"

#include "platform/window/Dialog.h"
#include "platform/window/Menu.h"
#include "platform/window/WindowHeadless.h"

#include <ostream>
#include <string>

namespace
{
constexpr unsigned kKeyT = 'T';
constexpr unsigned kKeyZ = 'Z';

TEST_F(EditorWindowTest, KeyTableIsOffInApplicationModeEvenWhenTheWindowMayEdit)
{
    // A window whose owner never turned editing off: application mode
    // alone must keep the letters the engine's.
    SetApplicationMode(true);
    const int before = Top()->GetContents()->GetInstCount();
    Key(kKeyZ);
    EXPECT_EQ(before, Top()->GetContents()->GetInstCount());
    EXPECT_EQ((std::vector<int> { static_cast<int>(kKeyZ) }), m_downs.m_keys);
}

TEST_F(EditorWindowTest, LetterInsertsItsKindAtThePointerAsAnUndoableEdit)
{
    Pointer(CPoint(80, 40));
    Key(kKeyZ);
    ASSERT_EQ(1u, Modifier().GetSelection().size());
    const CInstRef added = Modifier().GetSelection().front();
    EXPECT_EQ(17, added.GetTypeId());
    EXPECT_EQ(10, added.Get()->GetX());
    EXPECT_EQ(5, added.Get()->GetY());
    // The key reached the engine as well.
    EXPECT_EQ((std::vector<int> { static_cast<int>(kKeyZ) }), m_downs.m_keys);
    const int placed = Top()->GetContents()->GetInstCount();
    EXPECT_TRUE(Wnd().UndoEdit());
    EXPECT_EQ(placed - 1, Top()->GetContents()->GetInstCount());
}

struct GapCase
{
    const char* name;
    unsigned key;
    int typeId;
    int gap;        // grid units right of the selected item's left edge
};

void PrintTo(const GapCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuickInsertGapTest : public EditorWindowTest, public ::testing::WithParamInterface<GapCase>
{
};

TEST_P(QuickInsertGapTest, NewComponentLinesUpUnderTheSelectedItem)
{
    // Inside a module: its inputs may be placed there.
    CInstCustom* pModule = PlaceModule(20, 20);
    Show(pModule);
    CInst* pSelected = Place(ComponentKinds::kAddKind, 30, 40, pModule);
    Modifier().SetItemSelected(CInstRef(pSelected), true);
    const gfx::RectF r = CInstRef(pSelected).GetRect(1.0f);
    Key(GetParam().key);
    ASSERT_EQ(1u, Modifier().GetSelection().size());
    const CInstRef added = Modifier().GetSelection().front();
    ASSERT_EQ(GetParam().typeId, added.GetTypeId());
    // Placed from the selected item's box (which the kind may draw off its
    // grid point), rounded to the grid.
    EXPECT_EQ(static_cast<int>(r.X + GetParam().gap + 0.5f), added.Get()->GetX());
    EXPECT_EQ(static_cast<int>(r.Y + r.Height + 1.0f), added.Get()->GetY());
}

INSTANTIATE_TEST_SUITE_P(Kinds, QuickInsertGapTest,
                         ::testing::Values(GapCase { "Button", 'Z', 17, 1 }, GapCase { "Module", 'M', 1, 2 },
                                           GapCase { "ModuleInput", 'I', 138, 0 },
                                           GapCase { "WirelessIn", 'R', 402, 0 }),
                         [](const ::testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

TEST_F(EditorWindowTest, PointerBeyondTheBoardPlacesTheComponentOnIt)
{
    Modifier().SetScrollOrigin(8.0f * 1000, 8.0f * 1000);
    Pointer(CPoint(390, 290));
    Key('M');
    ASSERT_EQ(1u, Modifier().GetSelection().size());
    const gfx::RectF g = Modifier().GetSelection().front().GetRect(1.0f);
    EXPECT_LE(g.X + g.Width, 1024.0f);
    EXPECT_LE(g.Y + g.Height, 1024.0f);
    EXPECT_GT(g.X, 1000.0f);
}

TEST_F(EditorWindowTest, TriggerLimitChordReachesNoKeyComponentAndInsertsNothing)
{
    const int before = Top()->GetContents()->GetInstCount();
    HeadlessSetModifiers(true, true, true);
    // The chord runs the trigger-limit dialog: cancelled as soon as it runs.
    PostToMainThread([] {
        if (auto* pDialog = dynamic_cast<CDialog*>(CWnd::GetModalWindow()))
            pDialog->EndDialog(IDCANCEL);
    });
    Key(kKeyT);
    HeadlessSetModifiers(false, false, false);
    EXPECT_EQ(before, Top()->GetContents()->GetInstCount());
    EXPECT_TRUE(m_downs.m_keys.empty());
    // Plain T still places a Wireless Out.
    Key(kKeyT);
    EXPECT_EQ(before + 1, Top()->GetContents()->GetInstCount());
}

TEST_F(EditorWindowTest, CaptionTypedInPlaceIsRenamedAndTabMovesToTheNextItem)
{
    CInst* pFirst = Place(ComponentKinds::kAddKind, 10, 10);
    CInst* pSecond = Place(ComponentKinds::kAddKind, 30, 10);
    Wnd().SetLabelTarget(CInstRef(pFirst), -1);
    Wnd().BeginLabelEdit();
    CLabelEdit* pEdit = Wnd().GetLabelEdit();
    ASSERT_TRUE(pEdit && pEdit->IsCreated());
    pEdit->SetText("Gain");
    HeadlessKey(pEdit, VK_TAB, true);
    EXPECT_STREQ("Gain", static_cast<const char*>(CInstRef(pFirst).GetCaption()));
    // The editor is open again, on the next component.
    EXPECT_EQ(pSecond, Wnd().GetLabelTarget().Get());
    ASSERT_TRUE(Wnd().GetLabelEdit()->IsCreated());
    // Escape keeps the second caption as it was: no edit.
    HeadlessKey(Wnd().GetLabelEdit(), VK_ESCAPE, true);
    EXPECT_TRUE(CInstRef(pSecond).GetCaption().IsEmpty());
    ASSERT_TRUE(Wnd().UndoEdit());
    EXPECT_TRUE(CInstRef(pFirst).GetCaption().IsEmpty());
}

TEST_F(EditorWindowTest, DoubleClickOpensAModuleAndOnEmptySpaceGoesBackOut)
{
    CInstCustom* pModule = PlaceModule(10, 10);
    Modifier().SetItemSelected(CInstRef(pModule), true);
    const gfx::RectF r = CInstRef(pModule).GetRect(8.0f);
    HeadlessMouseDoubleClick(&Wnd(), 1, CPoint(static_cast<int>(r.X + 4), static_cast<int>(r.Y + r.Height / 2)));
    EXPECT_EQ(pModule, Modifier().GetCurrentModule().Get());
    HeadlessMouseDoubleClick(&Wnd(), 1, CPoint(300, 250));
    EXPECT_EQ(Top(), Modifier().GetCurrentModule().Get());
    EXPECT_TRUE(Modifier().IsSelected(CInstRef(pModule)));
}

struct LinkMenuCase
{
    const char* name;
    bool onBendPoint;
    bool hasBendPoints;
    bool addEnabled;       // 32846
    bool removeAllEnabled; // 32845
    bool removeEnabled;    // 32844
};

void PrintTo(const LinkMenuCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkMenuTest : public ::testing::TestWithParam<LinkMenuCase>
{
};

bool Enabled(const CMenu& menu, unsigned id)
{
    const CMenu::CItem* pItem = menu.FindItem(id);
    return pItem && !(pItem->flags & MF_GRAYED);
}

TEST_P(LinkMenuTest, OffersWhatThePointerIsOn)
{
    const LinkMenuCase& c = GetParam();
    std::unique_ptr<CMenu> menu = CSchematicWnd::BuildEditorMenu({}, {});
    CMenu* pLink = menu->GetSubMenuForEdit(4);
    ASSERT_NE(nullptr, pLink);
    CSchematicWnd::EnableLinkMenu(*pLink, c.onBendPoint, c.hasBendPoints);
    EXPECT_EQ(c.addEnabled, Enabled(*pLink, 32846));
    EXPECT_EQ(c.removeAllEnabled, Enabled(*pLink, 32845));
    EXPECT_EQ(c.removeEnabled, Enabled(*pLink, 32844));
    EXPECT_TRUE(Enabled(*pLink, 32843)) << "deleting the link is always offered";
}

INSTANTIATE_TEST_SUITE_P(States, LinkMenuTest,
                         ::testing::Values(LinkMenuCase { "PlainLink", false, false, true, false, false },
                                           LinkMenuCase { "BentLinkOffItsPoints", false, true, true, true, false },
                                           LinkMenuCase { "OnABendPoint", true, true, false, true, true }),
                         [](const ::testing::TestParamInfo<LinkMenuCase>& info) { return std::string(info.param.name); });

TEST(EditorMenuTest, EmptySpaceMenuListsTheToolboxEntries)
{
    std::unique_ptr<CMenu> menu = CSchematicWnd::BuildEditorMenu({ "Marked A" }, { "Recent A", "Recent B" });
    const CMenu* pEmpty = menu->GetSubMenu(0);
    ASSERT_NE(nullptr, pEmpty);
    const CMenu* pMarked = pEmpty->GetSubMenu(0);
    const CMenu* pRecent = pEmpty->GetSubMenu(1);
    ASSERT_TRUE(pMarked && pRecent);
    ASSERT_EQ(1, pMarked->GetItemCount());
    EXPECT_EQ(64100u, pMarked->GetItem(0).id);
    ASSERT_EQ(2, pRecent->GetItemCount());
    EXPECT_EQ(64001u, pRecent->GetItem(1).id);
    EXPECT_STREQ("Recent B", static_cast<const char*>(pRecent->GetItem(1).text));
}
}
