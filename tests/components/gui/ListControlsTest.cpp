// The Drop List and Popup List controls, headless: the list text's items,
// depths and menu (commands, submenus, column breaks, checks), choosing
// from the menu and from the list window, drawing and hit tests in the
// View chain, and their records.
#include "tests/components/gui/PanelHostTestSupport.h"

#include "components/gui/InstListControls.h"
#include "core/MouseEvent.h"
#include "platform/window/Menu.h"
#include "platform/window/PopupListWnd.h"
#include "platform/window/WindowHeadless.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace
{

// Runs the two list controls without real windows: a list text comes from a source, the headless
// layer records the menu or takes the simulated mouse input, and the tests then read the choice
// from the outputs. The drop list turns its text into items with depths and builds a menu from
// them, whose answer has to be queued before the menu is opened. The popup list takes an area from
// the view above it and opens a list window on a press inside that area. Both keep their choice in
// the saved record, the drop list as an index and the popup list as a text.
std::vector<std::string> Texts(const std::vector<CString>& items)
{
    std::vector<std::string> out;
    for (const CString& item : items)
        out.push_back(item.GetString());
    return out;
}

// ---- Drop list: items, depths and the heading counts

struct DropItemsCase
{
    const char* list;
    std::vector<std::string> items;
    std::vector<int> depths;
    // Does not run in step with the items: the first case below has four items but three counts.
    std::vector<int> popupCounts;
};

void PrintTo(const DropItemsCase& c, std::ostream* os)
{
    // Only the list text identifies a case; the expected vectors would make the name unreadable.
    PrintFields(os, c.list);
}

class DropListItemsTest : public CPanelHostTest, public ::testing::WithParamInterface<DropItemsCase> {};

TEST_P(DropListItemsTest, SplitsTheListIntoItemsDepthsAndHeadingCounts)
{
    const DropItemsCase& c = GetParam();
    auto* p = MakeAs<CInstGuiDropList>(237);
    CTestSource* pList = Source(ConnString);
    pList->m_text = c.list;
    Link(pList, 0, p, 3);
    // Called directly, so the splitting is tested without opening a menu.
    p->RebuildItems(false);
    EXPECT_EQ(c.items, Texts(p->GetItems()));
    EXPECT_EQ(c.depths, p->GetDepths());
    EXPECT_EQ(c.popupCounts, p->GetPopupCounts());
}

// In the first case "<<" after A raises the depth to 1 for B and C, and ">>" brings it back to 0
// for D. The markers are not items themselves. A line break separates items as a comma does, and
// spaces around an item are trimmed.
INSTANTIATE_TEST_SUITE_P(Lists, DropListItemsTest, ::testing::Values(
    DropItemsCase{ "A,<<,B,C,>>,D", { "A", "B", "C", "D" }, { 0, 1, 1, 0 }, { 1, 1, 1 } },
    DropItemsCase{ " one , two\r\nthree ", { "one", "two", "three" }, { 0, 0, 0 }, { 0, 0, 0 } },
    DropItemsCase{ ">>,A,B", { "A", "B" }, { 0, 0 }, { 0, 0 } },            // ">>" at depth 0 stays at 0
    DropItemsCase{ "A,B,<<", { "A", "B" }, { 0, 0 }, { 0, 0 } },            // a trailing "<<" adds no item
    DropItemsCase{ "", {}, {}, { 0 } }), PrintedName());

// ---- Drop list: the menu and the choice

class DropListTest : public CPanelHostTest
{
protected:
    // Wires the inputs that all menu tests need: the view, the list and the opening trigger.
    // Inputs 1 and 2, the position, and 5, the check, are left to the tests that use them. The
    // sink hears the text on its input 0 and the index on its input 1.
    CInstGuiDropList* MakeDropList(const char* list)
    {
        auto* p = MakeAs<CInstGuiDropList>(237);
        Link(AreaRoot(), 0, p, 0);
        m_pList = Source(ConnString);
        m_pList->m_text = list;
        Link(m_pList, 0, p, 3);
        m_pOpen = Source(ConnTrigger);
        Link(m_pOpen, 0, p, 4);
        m_pSink = Sink(2);
        Link(p, 0, m_pSink, 0);
        Link(p, 1, m_pSink, 1);
        return p;
    }

    CTestSource* m_pList = nullptr;
    CTestSource* m_pOpen = nullptr;
    CTestSink* m_pSink = nullptr;
};

TEST_F(DropListTest, ChoosingFromASubmenuGivesItsIndexTextAndCount)
{
    CInstGuiDropList* p = MakeDropList("A,<<,B,C,>>,D");
    // Has to be queued before the trigger, as the opened menu takes its answer from here.
    HeadlessQueueMenuChoice(64001);
    const int shown = HeadlessMenusShown();
    m_pOpen->Fire();
    ASSERT_EQ(shown + 1, HeadlessMenusShown());

    // A heads a submenu holding B (64000) and C (64001); D is 64002.
    const CMenu* pMenu = HeadlessLastMenu();
    ASSERT_NE(nullptr, pMenu);
    ASSERT_EQ(2, pMenu->GetItemCount());
    EXPECT_STREQ("A", pMenu->GetItem(0).text.GetString());
    const CMenu* pSub = pMenu->GetSubMenu(0);
    ASSERT_NE(nullptr, pSub);
    ASSERT_EQ(2, pSub->GetItemCount());
    EXPECT_EQ(64000u, pSub->GetItem(0).id);
    EXPECT_EQ(64001u, pSub->GetItem(1).id);
    EXPECT_EQ(64002u, pMenu->GetItem(1).id);

    // A heading cannot be chosen and takes no number, so 64001 - 64000 = 1 is C, although C is the
    // third item of the list.
    EXPECT_EQ(1, PullInt(p, 1));
    EXPECT_STREQ("C", PullText(p, 0).GetString());
    // The count does include the heading: A, B, C and D.
    EXPECT_EQ(4, PullInt(p, 2));
    EXPECT_EQ((std::vector<int>{ 0, 1 }), m_pSink->Inputs());
    // In the editor the window's back buffer is repainted.
    EXPECT_EQ(1, m_host.m_repaints);
}

TEST_F(DropListTest, OpensAtTheViewPointAndForgetsItsCallbackWhenClosedWithoutChoice)
{
    CInstGuiDropList* p = MakeDropList("x,y");
    CTestSource* pX = Source(ConnFloat);
    pX->m_float = 3;
    Link(pX, 0, p, 1);
    CTestSource* pY = Source(ConnFloat);
    pY->m_float = 2;
    Link(pY, 0, p, 2);
    // No choice was queued, so the menu closes without one and the outputs must stay silent.
    m_pOpen->Fire();
    // Grid (3, 2) at 8 pixels per unit, on the host's screen place.
    EXPECT_EQ(m_host.ClientToScreen(CPoint(24, 16)), HeadlessLastMenuPoint());
    EXPECT_EQ(nullptr, m_host.m_callback);
    EXPECT_EQ(0, m_pSink->Count());
}

TEST_F(DropListTest, TheCheckInputChecksAnEntryOnlyWhenLinkedAndInRange)
{
    struct CheckCase { bool linked; int value; unsigned checkedId; };
    // With two entries only 0 and 1 are valid, so 2 checks nothing. The unlinked case has a valid
    // value, which shows that the link itself is what counts.
    for (const CheckCase c : { CheckCase{ true, 1, 64001 }, CheckCase{ true, 2, 0 }, CheckCase{ false, 1, 0 } })
    {
        CInstGuiDropList* p = MakeDropList("a,b");
        if (c.linked)
        {
            CTestSource* pCheck = Source(ConnInt);
            pCheck->m_int = c.value;
            Link(pCheck, 0, p, 5);
        }
        m_pOpen->Fire();
        const CMenu* pMenu = HeadlessLastMenu();
        ASSERT_NE(nullptr, pMenu);
        // Zero can stand for "none checked" because entry ids start at 64000.
        unsigned checked = 0;
        for (int i = 0; i < pMenu->GetItemCount(); i++)
        {
            if (pMenu->GetItem(i).flags & MF_CHECKED)
                checked = pMenu->GetItem(i).id;
        }
        EXPECT_EQ(c.checkedId, checked) << "linked " << c.linked << " value " << c.value;
    }
}

TEST_F(DropListTest, ANullOrOutOfRangeCommandChangesNothing)
{
    CInstGuiDropList* p = MakeDropList("a,b");
    // Fills the items first, so that 2 is refused for lying just past the last index, 1, and not
    // for want of a list.
    p->RebuildItems(false);
    p->OnMenuCommand(2);
    p->OnMenuCommand(-1);
    EXPECT_EQ(0, p->GetSelection());
    EXPECT_EQ(0, m_pSink->Count());
}

struct ColumnCase
{
    const char* style;
    int screenHeight;
    int items;
    // Zero means that the menu gets no column breaks.
    int perColumn;
};

void PrintTo(const ColumnCase& c, std::ostream* os)
{
    PrintFields(os, c.style, c.screenHeight, c.items);
}

// Needs no panel host, as the rule is a static function of the style, the screen height and the
// number of items.
class DropListColumnsTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(DropListColumnsTest, StyleAndScreenDecideTheEntriesPerColumn)
{
    const ColumnCase& c = GetParam();
    EXPECT_EQ(c.perColumn, CInstGuiDropList::EntriesPerColumn(c.style, c.screenHeight, c.items));
}

// An entry is reckoned at 19 pixels. Ten items need 11 x 19 = 209 and fit, yet a positive number
// as the style breaks them all the same, and "Scroll" prevents breaks even for 40 items that do
// not fit.
INSTANTIATE_TEST_SUITE_P(Styles, DropListColumnsTest, ::testing::Values(
    ColumnCase{ "", 768, 10, 0 },           // fits the screen: no breaks
    ColumnCase{ "", 768, 40, 39 },          // 41 x 19 > 768: 768 / 19 - 1 per column
    ColumnCase{ "AutoCol", 768, 40, 39 },
    ColumnCase{ "0", 768, 40, 39 },         // no positive number: the screen's rule
    ColumnCase{ "x", 768, 10, 0 },
    ColumnCase{ "5", 768, 10, 5 },
    ColumnCase{ "Scroll", 768, 40, 0 }), PrintedName());

TEST_F(DropListTest, FivePerColumnBreaksEveryMenuAndCountsAHeadingInItsSubmenu)
{
    CInstGuiDropList* p = MakeDropList("a,b,c,d,e,f,g,H,<<,1,2,3,4,5,6,>>,z");
    p->RebuildItems(false);
    const CMenu menu = p->BuildMenu(5, -1);
    // Root: a..g, H, z; the sixth entry (f) starts a new column.
    ASSERT_EQ(9, menu.GetItemCount());
    // With five to a column the next break would come at index 10, past the nine root entries, so
    // exactly one is expected.
    for (int i = 0; i < menu.GetItemCount(); i++)
        EXPECT_EQ(i == 5, (menu.GetItem(i).flags & MF_MENUBARBREAK) != 0) << "root entry " << i;
    // H's submenu: H counts as its first entry, so "5" starts the new column.
    const CMenu* pSub = menu.GetSubMenu(7);
    ASSERT_NE(nullptr, pSub);
    ASSERT_EQ(6, pSub->GetItemCount());
    for (int i = 0; i < pSub->GetItemCount(); i++)
        EXPECT_EQ(i == 4, (pSub->GetItem(i).flags & MF_MENUBARBREAK) != 0) << "submenu entry " << i;
}

TEST_F(DropListTest, TheSelectionIsSavedAndTheCheckTriggerSetsIt)
{
    CInstGuiDropList* p = MakeDropList("a,b,c");
    CTestSource* pCheck = Source(ConnInt);
    pCheck->m_int = 2;
    Link(pCheck, 0, p, 5);
    pCheck->Fire();
    EXPECT_EQ(2, p->GetSelection());
    pCheck->m_int = 3;      // out of range: kept
    pCheck->Fire();
    EXPECT_EQ(2, p->GetSelection());
    // The index is stored as four bytes with the lowest first.
    EXPECT_EQ((Bytes{ 2, 0, 0, 0 }), SavedData(p));
    auto* pLoaded = MakeAs<CInstGuiDropList>(237);
    LoadSavedData(pLoaded, SavedData(p), 60);
    // No list is linked to the loaded control, so the index is kept as read and not checked
    // against any items.
    EXPECT_EQ(2, pLoaded->GetSelection());
}

// ---- Popup list

class PopupListTest : public CPanelHostTest
{
protected:
    // Area (2, 2, 6, 2) on the root's View, list "a..t" (20 items).
    CInstGuiPopupList* MakePopup(const char* list)
    {
        // The control sits below the view that supplies its area, so the area is set on that view
        // and not on the control.
        auto* p = static_cast<CInstGuiPopupList*>(OnView(194, { ConnArea }, AreaRoot()));
        V(0)->m_area = Area{ 2, 2, 6, 2 };
        m_pList = Source(ConnString);
        m_pList->m_text = list;
        Link(m_pList, 0, p, 5);
        m_pList->Fire();
        // Linked after the list has been fired, so nothing sent while the items are taken in
        // reaches it. Output 0 is not watched: it carries the View chain on.
        m_pSink = Sink(2);
        Link(p, 1, m_pSink, 0);
        Link(p, 2, m_pSink, 1);
        return p;
    }

    CTestSource* m_pList = nullptr;
    CTestSink* m_pSink = nullptr;
};

const char* const kTwenty = "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t";

TEST_F(PopupListTest, WithoutAnAreaNothingIsDrawnButTheDrawIsPassedOn)
{
    auto* p = static_cast<CInstGuiPopupList*>(OnView(194, { ConnArea }, Root()));
    // The view answers without an area, which must stop this control's own drawing but not the
    // chain below it.
    V(0)->m_hasArea = false;
    CChainRecorder* pBelow = Recorder("below");
    Link(p, 0, pBelow, 0);
    gfx::Bitmap bitmap(64, 64, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(&bitmap);
    Root()->Draw(g, 8);
    EXPECT_EQ((std::vector<std::string>{ "below:draw" }), m_log);
}

TEST_F(PopupListTest, NewItemsWithoutTheCurrentTextShowTheFirst)
{
    CInstGuiPopupList* p = MakePopup("x,y,z");
    EXPECT_STREQ("x", p->GetCurrentText().GetString());
    CTestSource* pSet = Source(ConnInt);
    pSet->m_int = 2;
    Link(pSet, 0, p, 7);
    pSet->Fire();
    EXPECT_STREQ("z", PullText(p, 1).GetString());
    EXPECT_EQ(2, PullInt(p, 2));
    m_pList->m_text = "y,z";
    m_pList->Fire();
    // The text decides, not the position: "z" has moved from index 2 to 1 and stays the current
    // one.
    EXPECT_STREQ("z", p->GetCurrentText().GetString());     // still listed
    m_pList->m_text = "p,q";
    m_pList->Fire();
    EXPECT_STREQ("p", p->GetCurrentText().GetString());
    p->SetEditTextRaw("absent");
    // A current text that is not in the list is reported as index 0, the same as the first item.
    EXPECT_EQ(0, PullInt(p, 2));
    m_pList->m_text = "";
    m_pList->Fire();
    EXPECT_STREQ("", p->GetCurrentText().GetString());
    // Neither new lists nor the set input fire the outputs; that is left to a choice by the user.
    EXPECT_EQ(0, m_pSink->Count());
}

TEST_F(PopupListTest, APressInTheAreaOpensTheListOverTheControlAndAReleasePicks)
{
    CInstGuiPopupList* p = MakePopup(kTwenty);
    p->SetEditTextRaw("k");
    const MouseEvent e = AreaRoot()->Mouse(MouseLDown, 3, 3);
    EXPECT_EQ(1, e.m_handled);
    CVQGuiPopupList& list = p->GetListWindow();
    ASSERT_TRUE(list.IsOpen());
    // Eight of the twenty rows are shown. "k" has index 10, so with the first visible item at 6 it
    // lies on row 10 - 6 = 4.
    EXPECT_EQ(8, list.GetRows());
    EXPECT_EQ(6, list.GetFirst());
    EXPECT_EQ(4, list.GetOpenRow());
    // The highlighted row lies over the control: left 16, top 16 + 1.5.
    const CRect rect = CInstGuiPopupList::ListRect(16, 16, 48, 16);
    const CPoint control = m_host.ClientToScreen(CPoint(rect.left, rect.top));
    // The window starts four rows higher than the control, which puts row 4 exactly over it.
    EXPECT_EQ(control.y - 4 * list.GetItemHeight(), list.GetPlacement().top);
    EXPECT_EQ(control.x, list.GetPlacement().left);

    // Down two rows, then release: "m" is chosen.
    const int h = list.GetItemHeight();
    // Points at the middle of row 6, to stay clear of the row borders; 6 plus the first visible
    // item, 6, is index 12, "m".
    HeadlessMouseMove(&list, CPoint(5, 6 * h + h / 2));
    HeadlessMouseButton(&list, 1, false, CPoint(5, 6 * h + h / 2));
    EXPECT_FALSE(list.IsOpen());
    EXPECT_STREQ("m", p->GetCurrentText().GetString());
    EXPECT_EQ(12, PullInt(p, 2));
    EXPECT_EQ((std::vector<int>{ 0, 1 }), m_pSink->Inputs());
    EXPECT_EQ(1, m_host.m_navigatorUpdates);
    // The mouse capture has to be given up once the list closes, or later mouse input would still
    // go to this control.
    EXPECT_EQ(nullptr, s.Synth().GetCaptureInst());
}

TEST_F(PopupListTest, APressOutsideTheAreaGoesDownTheChainAndOpensNothing)
{
    CInstGuiPopupList* p = MakePopup("a,b");
    CChainRecorder* pBelow = Recorder("below");
    Link(p, 0, pBelow, 0);
    const MouseEvent e = AreaRoot()->Mouse(MouseLDown, 20, 20);
    // An unhandled press is what lets the components further down the chain have their turn, as
    // the log shows.
    EXPECT_EQ(0, e.m_handled);
    EXPECT_FALSE(p->GetListWindow().IsOpen());
    EXPECT_EQ((std::vector<std::string>{ "below:0" }), m_log);
    EXPECT_TRUE(AreaRoot()->HitTest(2, 2));         // edges included
    // The far corner is 2 + 6 = 8 and 2 + 2 = 4.
    EXPECT_TRUE(AreaRoot()->HitTest(8, 4));
}

TEST_F(PopupListTest, RowsInputLimitsTheVisibleRows)
{
    struct RowsCase { bool linked; int rows; int shown; };
    // Without a link eight rows are shown. A linked number is held between 1 and the number of
    // items, so 0 and -3 give 1, and 40 gives 20.
    for (const RowsCase c : { RowsCase{ false, 0, 8 }, RowsCase{ true, 0, 1 }, RowsCase{ true, -3, 1 },
                              RowsCase{ true, 5, 5 }, RowsCase{ true, 40, 20 } })
    {
        CInstGuiPopupList* p = MakePopup(kTwenty);
        if (c.linked)
        {
            CTestSource* pRows = Source(ConnInt);
            pRows->m_int = c.rows;
            Link(pRows, 0, p, 6);
        }
        p->OpenPopup();
        EXPECT_EQ(c.shown, p->GetListWindow().GetRows()) << "linked " << c.linked << " rows " << c.rows;
        // Closes the list before the next case makes its own control, and shows that cancelling
        // fires nothing.
        p->GetListWindow().Cancel();
        EXPECT_EQ(0, m_pSink->Count());
    }
}

TEST_F(PopupListTest, TheCurrentTextIsSavedAsAString)
{
    CInstGuiPopupList* p = MakePopup("one,two");
    p->SetEditTextRaw("two");
    // One length byte, 3, comes before the characters.
    EXPECT_EQ((Bytes{ 3, 't', 'w', 'o' }), SavedData(p));
    auto* pLoaded = MakeAs<CInstGuiPopupList>(194);
    LoadSavedData(pLoaded, SavedData(p), 60);
    // The loaded control has no list, so the text must come from the record and survive without
    // being found among any items.
    EXPECT_STREQ("two", pLoaded->GetCurrentText().GetString());
}

}
