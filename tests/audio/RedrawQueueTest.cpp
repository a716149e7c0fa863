// Redraw requests: grid areas to window pixels, the deferred queues with
// their merging rule, the window and suspend checks, and pending redraws.
#include "tests/support/StreamHarness.h"

#include "settings/AppSettings.h"
#include "audio/RedrawQueue.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The schematic window's painting, recorded.
class CFakeWindow : public CRedrawTarget
{
public:
    // One painting call. Fields a kind does not use keep their defaults, so a whole-view record
    // has a null pItem and an empty rect.
    struct CCall
    {
        char kind;              // 'i' item, 'a' area, 'v' whole view, 'c' connector labels
        CInst* pItem;
        RedrawRect rect;
        bool wide = false;
    };

    bool IsVisible() override { return m_visible; }
    void RedrawItemNow(CInst* pItem) override { m_calls.push_back({ 'i', pItem, {} }); }
    void RedrawItemAreaNow(CInst* pItem, const RedrawRect& rect) override { m_calls.push_back({ 'a', pItem, rect }); }
    void RedrawAllNow() override { m_calls.push_back({ 'v', nullptr, {} }); }
    // Kept apart from m_calls, so the tests' counts of painting calls are not raised by navigator
    // updates.
    void UpdateNavigator(int flag) override { m_navigator.push_back(flag); }
    void RedrawConnectorsNow(CInst* pItem, bool wide) override { m_calls.push_back({ 'c', pItem, {}, wide }); }

    bool m_visible = true;
    std::vector<CCall> m_calls;
    std::vector<int> m_navigator;
};

// Counts invalidations, which lets a test see that a redraw also reached the dialog set with
// SetCustomDialog.
class CFakeDialog : public CModalRedrawTarget
{
public:
    void InvalidateAll() override { m_invalidations++; }
    int m_invalidations = 0;
};

// A pending component that leaves the list while it restores.
class CSelfRemovingInst : public CInst
{
public:
    using CInst::CInst;
    // Runs inside RunPendingRedraws and shrinks the pending list while that call is still working
    // through it.
    void RestoreEditState() override
    {
        m_restores++;
        GetSynth()->RemovePendingRedraw(this);
    }
    int m_restores = 0;
};

Area MakeArea(float x, float y, float w, float h)
{
    Area a;
    a.x = x;
    a.y = y;
    a.width = w;
    a.height = h;
    return a;
}

// The item sits at grid (10, 20) and the zoom is 4 with origin 0, so the item's own corner (0, 0)
// falls on window pixel (40, 80).
class RedrawQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.Synth().SetSchematicWnd(&m_window);
        h.Module()->SetZoom(4.0f);
        h.Module()->SetViewOrigin(0.0f, 0.0f);
        m_pItem = h.Add<CInst>(h.MakeMonoKind(0, 0), 10, 20);
        // The settings object is shared by the whole process. The value is saved here and put back
        // in TearDown, so a test that changes it does not affect later ones.
        m_navigatorSetting = CAppSettings::Instance().m_navigatorUpdates;
    }

    void TearDown() override
    {
        CAppSettings::Instance().m_navigatorUpdates = m_navigatorSetting;
        // m_window is declared after h and so is destroyed first; without this the synth would
        // still point to a dead window while it is torn down.
        h.Synth().SetSchematicWnd(nullptr);
    }

    // The window pixels of a grid area of the item at zoom 4, origin 0.
    RedrawRect Pixels(float x, float y, float w, float hgt)
    {
        RedrawRect r;
        r.left = int32_t(4.0 * (10 + x));
        r.top = int32_t(4.0 * (20 + y));
        // Adding 0.9999 before the truncation rounds a fractional far edge up and leaves a whole
        // one alone: for x 0 and w 3, 52.9999 gives 52.
        r.right = int32_t(4.0 * (10 + (w + x)) + 0.9999);
        r.bottom = int32_t(4.0 * (20 + (hgt + y)) + 0.9999);
        return r;
    }

    static void ExpectRect(const RedrawRect& expected, const RedrawRect& actual)
    {
        EXPECT_EQ(expected.left, actual.left);
        EXPECT_EQ(expected.top, actual.top);
        EXPECT_EQ(expected.right, actual.right);
        EXPECT_EQ(expected.bottom, actual.bottom);
    }

    CStreamHarness h;
    CFakeWindow m_window;
    CInst* m_pItem = nullptr;
    int m_navigatorSetting = 2;
};

// The first two areas span 0 to 2 and 1 to 3 on both axes, so they are painted once as 0 to 3. The
// third starts at 5, meets neither and stays a separate call, in the order queued.
TEST_F(RedrawQueueTest, OverlappingAreasFlushAsTheirUnionDisjointOnesApart)
{
    h.Synth().QueueRedrawArea(m_pItem, MakeArea(0, 0, 2, 2));
    h.Synth().QueueRedrawArea(m_pItem, MakeArea(1, 1, 2, 2));
    h.Synth().QueueRedrawArea(m_pItem, MakeArea(5, 5, 1, 1));
    h.Synth().FlushRedrawQueues();
    ASSERT_EQ(2u, m_window.m_calls.size());
    EXPECT_EQ('a', m_window.m_calls[0].kind);
    ExpectRect(Pixels(0, 0, 3, 3), m_window.m_calls[0].rect);
    ExpectRect(Pixels(5, 5, 1, 1), m_window.m_calls[1].rect);
    // The queues are empty after a flush.
    h.Synth().FlushRedrawQueues();
    EXPECT_EQ(2u, m_window.m_calls.size());
}

TEST_F(RedrawQueueTest, AnAreaOverlappingTwoQueuedOnesEnlargesBoth)
{
    h.Synth().QueueRedrawArea(m_pItem, MakeArea(0, 0, 1, 1));
    h.Synth().QueueRedrawArea(m_pItem, MakeArea(3, 0, 1, 1));
    // Spans 0.5 to 3.5 and so meets both queued areas, 0 to 1 and 3 to 4. Each grows where it
    // stands, to 0 to 3.5 and 0.5 to 4; the two are not joined, although they now overlap each
    // other.
    h.Synth().QueueRedrawArea(m_pItem, MakeArea(0.5f, 0, 3, 1));
    // Touching edges do not overlap.
    h.Synth().QueueRedrawArea(m_pItem, MakeArea(4, 0, 1, 1));
    h.Synth().FlushRedrawQueues();
    ASSERT_EQ(3u, m_window.m_calls.size());
    ExpectRect(Pixels(0, 0, 3.5f, 1), m_window.m_calls[0].rect);
    ExpectRect(Pixels(0.5f, 0, 3.5f, 1), m_window.m_calls[1].rect);
    ExpectRect(Pixels(4, 0, 1, 1), m_window.m_calls[2].rect);
}

TEST_F(RedrawQueueTest, AnEmptyAreaQueuesTheWholeItemOnce)
{
    h.Synth().QueueRedrawArea(m_pItem, MakeArea(1, 1, 0, 5));
    // A height of 1e-8 counts as empty just as the zero width above does, so both requests ask for
    // the whole item and the second is a duplicate that adds no call.
    h.Synth().QueueRedrawArea(m_pItem, MakeArea(1, 1, 5, 1e-8f));
    h.Synth().FlushRedrawQueues();
    ASSERT_EQ(1u, m_window.m_calls.size());
    EXPECT_EQ('i', m_window.m_calls[0].kind);
    EXPECT_EQ(m_pItem, m_window.m_calls[0].pItem);
}

// The item is queued both as a whole (empty area) and by area, so UnqueueRedraw has to take it out
// of both queues.
TEST_F(RedrawQueueTest, AComponentUnqueuedBeforeTheFlushIsNotPainted)
{
    h.Synth().QueueRedrawArea(m_pItem, MakeArea(1, 1, 0, 0));
    h.Synth().QueueRedrawArea(m_pItem, MakeArea(1, 1, 2, 2));
    h.Synth().UnqueueRedraw(m_pItem);
    h.Synth().FlushRedrawQueues();
    EXPECT_TRUE(m_window.m_calls.empty());
}

TEST_F(RedrawQueueTest, HiddenWindowOrSuspendedAudioPaintsNothing)
{
    m_window.m_visible = false;
    h.Synth().RequestRedrawArea(m_pItem, MakeArea(0, 0, 1, 1));
    EXPECT_EQ(0, h.Synth().RedrawNow(RedrawRequest()));
    m_window.m_visible = true;
    // The window is visible again here, so the suspended audio alone must stop the painting.
    h.Synth().SuspendAudio(true, false, false);
    h.Synth().RequestRedrawArea(m_pItem, MakeArea(0, 0, 1, 1));
    RedrawRequest whole;
    whole.item = m_pItem;
    EXPECT_EQ(0, h.Synth().RedrawNow(whole));
    EXPECT_TRUE(m_window.m_calls.empty());
    h.Synth().ResumeAudio(false, false, false);
    EXPECT_EQ(1, h.Synth().RedrawNow(whole));
    // One call, from the last RedrawNow: the requests refused earlier were dropped, not held back
    // until the audio resumed.
    ASSERT_EQ(1u, m_window.m_calls.size());
}

TEST_F(RedrawQueueTest, AreaRequestsRoundTheFarEdgesUpAndStayInTheShownModule)
{
    h.Synth().RequestRedrawArea(m_pItem, MakeArea(0.1f, 0.1f, 1.0f, 1.0f));
    ASSERT_EQ(1u, m_window.m_calls.size());
    const RedrawRect& r = m_window.m_calls[0].rect;
    EXPECT_EQ(40, r.left);                  // trunc(4 * 10.1)
    EXPECT_EQ(80, r.top);
    EXPECT_EQ(45, r.right);                 // trunc(4 * 11.1 + 0.9999)
    // trunc(4 * 21.1 + 0.9999), which is 85.3999 before truncation; the near edge above drops its
    // fraction instead.
    EXPECT_EQ(85, r.bottom);

    // A component of another module is not painted.
    CInstCustom* pOther = h.Add<CInstCustom>(nullptr);
    CInst* pInner = new CInst(&h.Synth(), pOther, h.MakeMonoKind(0, 0), 1, 1);
    pOther->GetContents()->AddInstance(pInner);
    h.Synth().RequestRedrawArea(pInner, MakeArea(0, 0, 1, 1));
    // The empty area takes the whole-item route, so the check for the shown module is tried there
    // as well as on the direct area request.
    h.Synth().QueueRedrawArea(pInner, MakeArea(0, 0, 0, 0));
    h.Synth().FlushRedrawQueues();
    EXPECT_EQ(1u, m_window.m_calls.size());
}

TEST_F(RedrawQueueTest, RedrawNowShiftsByTheViewOriginAndFollowsTheNavigatorSetting)
{
    CFakeDialog dialog;
    h.Synth().SetCustomDialog(&dialog);
    h.Module()->SetViewOrigin(3.2f, 7.6f);
    RedrawRequest request;
    request.useArea = true;
    // This rect is already in pixels, unlike the grid areas of the other requests. With the origin
    // at (3.2, 7.6) the result is shifted by 3 and 8: 10 becomes 7 and 20 becomes 12, where an
    // origin cut to 7 would give 13.
    request.rect = { 10, 20, 30, 40 };
    request.navigator = true;
    CAppSettings::Instance().m_navigatorUpdates = 2;
    EXPECT_EQ(1, h.Synth().RedrawNow(request));
    ASSERT_EQ(1u, m_window.m_calls.size());
    ExpectRect(RedrawRect { 7, 12, 27, 32 }, m_window.m_calls[0].rect);
    EXPECT_TRUE(m_window.m_navigator.empty());
    CAppSettings::Instance().m_navigatorUpdates = 0;
    h.Synth().RedrawNow(request);
    request.navigator = false;
    // The forced flag gets an update of 1 under setting 1 even though the plain navigator flag is
    // off.
    request.forceNavigator = true;
    CAppSettings::Instance().m_navigatorUpdates = 1;
    h.Synth().RedrawNow(request);
    EXPECT_EQ((std::vector<int> { 1, 1 }), m_window.m_navigator);
    // One invalidation for each of the three RedrawNow calls, including the first, which updated
    // no navigator.
    EXPECT_EQ(3, dialog.m_invalidations);
    // The dialog is local to this test while the synth lives on in the fixture, so the pointer
    // must be cleared before the dialog goes.
    h.Synth().SetCustomDialog(nullptr);
}

TEST_F(RedrawQueueTest, ConnectorLabelsRepaintAtOnceAndTheNavigatorFollowsTheSetting)
{
    struct Case
    {
        int setting;
        bool navigator;
        bool wide;
        std::vector<int> updates;
    };
    // When the navigator is asked for, setting 0 passes flag 1, setting 1 passes flag 0 and
    // setting 2 sends nothing. The last row shows that setting 0 sends nothing either when it is
    // not asked for.
    const Case cases[] = {
        { 0, true, true, { 1 } },
        { 1, true, false, { 0 } },
        { 2, true, true, {} },
        { 0, false, false, {} },
    };
    for (const Case& c : cases)
    {
        m_window.m_calls.clear();
        m_window.m_navigator.clear();
        CAppSettings::Instance().m_navigatorUpdates = c.setting;
        h.Synth().RedrawConnectors(m_pItem, c.wide, c.navigator);
        // No flush comes before this check: the labels are painted within the call and do not go
        // through the deferred queues.
        ASSERT_EQ(1u, m_window.m_calls.size()) << c.setting;
        EXPECT_EQ('c', m_window.m_calls[0].kind);
        EXPECT_EQ(m_pItem, m_window.m_calls[0].pItem);
        EXPECT_EQ(c.wide, m_window.m_calls[0].wide);
        EXPECT_EQ(c.updates, m_window.m_navigator) << c.setting << (c.navigator ? " asked" : " not asked");
    }
    m_window.m_calls.clear();
    h.Synth().SetSchematicWnd(nullptr);
    h.Synth().RedrawConnectors(m_pItem, false, true);
    EXPECT_TRUE(m_window.m_calls.empty()) << "no window: nothing to paint";
}

TEST_F(RedrawQueueTest, APendingComponentMayRemoveItselfWhileItRestores)
{
    auto* pFirst = h.Add<CSelfRemovingInst>(h.MakeMonoKind(0, 0));
    auto* pSecond = h.Add<CSelfRemovingInst>(h.MakeMonoKind(0, 0));
    EXPECT_FALSE(h.Synth().AddPendingRedraw(nullptr));
    EXPECT_TRUE(h.Synth().AddPendingRedraw(pFirst));
    EXPECT_TRUE(h.Synth().AddPendingRedraw(pSecond));
    // pFirst leaves the list during its own restore, which moves pSecond up. A walk that then
    // simply stepped on would miss pSecond, so both counts are checked.
    h.Synth().RunPendingRedraws();
    EXPECT_EQ(1, pFirst->m_restores);
    EXPECT_EQ(1, pSecond->m_restores);
    h.Synth().RunPendingRedraws();
    EXPECT_EQ(1, pFirst->m_restores);
    // False because pFirst already took itself off the list; for the same reason the second run
    // restored nothing.
    EXPECT_FALSE(h.Synth().RemovePendingRedraw(pFirst));
}

}
