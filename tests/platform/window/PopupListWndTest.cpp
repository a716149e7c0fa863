// The popup list window, headless: where it opens for a current item, the
// row the pointer highlights, scrolling while dragged beyond its edges, and
// what a release picks.
#include "platform/thread/MainLoop.h"
#include "platform/window/PopupListWnd.h"
#include "platform/window/WindowHeadless.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class PopupListWndTest : public ::testing::Test
{
protected:
    PopupListWndTest()
    {
        InitMainThread();
        m_parent.CreateTopLevel("parent", CRect(200, 300, 600, 700), WindowBackend::Headless);
    }
    ~PopupListWndTest() override
    {
        m_list.DestroyWindow();
        m_parent.DestroyWindow();
    }

    // count items "0", "1", ...; opened over the control at (40, 100).
    void Open(int count, const char* current, int maxRows = 8)
    {
        m_list.m_items.clear();
        for (int i = 0; i < count; i++)
            m_list.m_items.push_back(CString(std::to_string(i).c_str()));
        m_list.m_maxRows = maxRows;
        m_list.SetSelection(current);
        ASSERT_TRUE(m_list.Open(&m_parent, CRect(40, 100, 120, 114), "Arial", 0));
    }
    int Row() const { return m_list.GetItemHeight(); }

    CWnd m_parent;
    int m_picks = 0;
    int m_closes = 0;
    CVQGuiPopupList m_list { [this] { m_picks++; }, [this] { m_closes++; } };
};

struct OpenCase
{
    int count;
    const char* current;
    int rows;
    int first;
    int row;        // the row over the control
};

void PrintTo(const OpenCase& c, std::ostream* os)
{
    PrintFields(os, c.count, c.current);
}

class PopupListOpenTest : public PopupListWndTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(PopupListOpenTest, TheCurrentItemOpensOverTheControl)
{
    const OpenCase& c = GetParam();
    Open(c.count, c.current);
    EXPECT_EQ(c.rows, m_list.GetRows());
    EXPECT_EQ(c.first, m_list.GetFirst());
    EXPECT_EQ(c.row, m_list.GetOpenRow());
    ASSERT_GT(Row(), 0);
    const CPoint control = m_parent.ClientToScreen(CPoint(40, 100));
    EXPECT_EQ(control.y - c.row * Row(), m_list.GetPlacement().top);
    EXPECT_EQ(c.rows * Row() + 2, m_list.GetPlacement().Height());
    EXPECT_EQ(&m_list, CWnd::GetCapture());
}

INSTANTIATE_TEST_SUITE_P(Places, PopupListOpenTest, ::testing::Values(
    OpenCase{ 3, "2", 3, 0, 2 },
    OpenCase{ 20, "10", 8, 6, 4 },
    OpenCase{ 20, "19", 8, 12, 7 },
    OpenCase{ 20, "0", 8, 0, 0 },
    OpenCase{ 20, "none", 8, 0, 4 }), PrintedName());      // no current item: the middle row

TEST_F(PopupListWndTest, PressAndReleaseWithoutMovingPicksTheCurrentItem)
{
    Open(20, "10");
    HeadlessMouseButton(&m_list, 1, false, CPoint(5, 4 * Row() + 2));
    EXPECT_FALSE(m_list.IsOpen());
    EXPECT_EQ(1, m_picks);
    EXPECT_EQ(1, m_closes);
    EXPECT_STREQ("10", m_list.GetHotText().GetString());
    EXPECT_EQ(nullptr, CWnd::GetCapture());
}

TEST_F(PopupListWndTest, ThePointerHighlightsItsRowAndAReleaseOutsidePicksNothing)
{
    Open(20, "10");
    HeadlessMouseMove(&m_list, CPoint(5, 1 * Row() + 1));
    EXPECT_EQ(7, m_list.GetHot());
    HeadlessMouseMove(&m_list, CPoint(-30, 1 * Row() + 1));     // beside the list
    EXPECT_EQ(-1, m_list.GetHot());
    HeadlessMouseButton(&m_list, 1, false, CPoint(-30, 1 * Row() + 1));
    EXPECT_FALSE(m_list.IsOpen());
    EXPECT_EQ(0, m_picks);
    EXPECT_EQ(1, m_closes);
    EXPECT_STREQ("", m_list.GetHotText().GetString());
}

struct ScrollCase
{
    int y;          // pointer, relative to the list's top (negative: above)
    int step;
    int firstAfterTick;
};

void PrintTo(const ScrollCase& c, std::ostream* os)
{
    PrintFields(os, c.y);
}

class PopupListScrollTest : public PopupListWndTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(PopupListScrollTest, DraggingBeyondAnEdgeScrollsPerTick)
{
    const ScrollCase& c = GetParam();
    Open(20, "10");     // first 6
    HeadlessMouseMove(&m_list, CPoint(5, c.y));
    EXPECT_EQ(c.step, m_list.GetScrollStep());
    m_list.OnTimer(CVQGuiPopupList::kScrollTimer);
    EXPECT_EQ(c.firstAfterTick, m_list.GetFirst());
    // Back inside: scrolling stops, the row under the pointer is hot.
    HeadlessMouseMove(&m_list, CPoint(5, 1));
    EXPECT_EQ(c.firstAfterTick, m_list.GetHot());
}

INSTANTIATE_TEST_SUITE_P(Edges, PopupListScrollTest, ::testing::Values(
    ScrollCase{ -120, -2, 4 },      // 120 px above: 2 rows per 100 ms
    ScrollCase{ -1, -1, 5 },        // just above the top edge: 1 row
    ScrollCase{ -400, -8, 0 },      // never above the first item
    ScrollCase{ 1000, 20, 12 }), PrintedName());   // far below: stops at the last page

}
