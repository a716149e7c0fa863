// The editing model's navigation without a window: opening modules, going up
// and along the path with a recording navigator, bookmarks (the toggle back,
// removal, modules deleted with theirs), the zoom bar, Tab through edit
// controls, wireless partners, and insertion: the one-of-a-kind rules and
// the next place's rows.
#include "audio/Synth.h"
#include "audio/SynthLists.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstCustom.h"
#include "core/InstWirelessIn.h"
#include "core/ModuleContents.h"
#include "editor/modifier/NavigatorPanel.h"
#include "editor/modifier/SchematicModifier.h"
#include "editor/modifier/ZoomBar.h"
#include "platform/ui/MessageRecorder.h"
#include "settings/ProcessFlags.h"
#include "tests/support/CaseNames.h"
#include "window/ToolboxPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Windows virtual-key codes. A bookmark's number is its key's code less 111, so F3, 114, shows as
// 3 and F5, 116, as 5.
constexpr int kF1 = 112;
constexpr int kF3 = 114;
constexpr int kF5 = 116;

// Counts what the model asks of the navigator's drawing.
class CRecordingNavigator : public CNavigatorPanel
{
public:
    // Keeps the two kinds of refresh apart, so a test can ask for a full one. The base class is
    // not called, so nothing is drawn and no window is needed.
    void Refresh(bool currentOnly) override { (currentOnly ? m_currentRefreshes : m_fullRefreshes)++; }
    void Render(bool /*currentOnly*/) override { m_renders++; }
    int m_fullRefreshes = 0;
    int m_currentRefreshes = 0;
    int m_renders = 0;
};

class CRecordingZoomBar : public CZoomBar
{
public:
    int m_invalidations = 0;

protected:
    // Replaces the slider's redraw with a count, which shows whether a zoom change reached the
    // bar.
    void InvalidateSlider() override { m_invalidations++; }
};

// A component with an in-schematic edit control that counts its showings.
class CEditable : public CInst
{
public:
    using CInst::CInst;
    // Answering true makes this a stop for Tab; a plain CInst is passed over.
    bool HasEditControl() override { return true; }
    void ShowEditControl() override { m_shown++; }
    int m_shown = 0;
};

// A stored module file: makes an empty module where it is dropped.
class CStoredEmptyModule : public CStoredModule
{
public:
    // The synth is only borrowed, so it must outlive this object.
    explicit CStoredEmptyModule(CSynth* pSynth) : m_pSynth(pSynth) {}
    // Turns client pixels into the nearest grid unit, as in 48 / 8 = 6 or 100 / 8 = 12.5, which
    // becomes 13. The new module is put into the target here, so the caller gets a pointer to
    // something already in place.
    CInstCustom* CreateInstance(CInstCustom* pTarget, int x, int y, float zoom) override
    {
        auto* p = new CInstCustom(m_pSynth, pTarget, nullptr, static_cast<int>(x / zoom + 0.5f),
                                  static_cast<int>(y / zoom + 0.5f));
        pTarget->GetContents()->AddInstance(p);
        return p;
    }

private:
    CSynth* m_pSynth;
};

// Root R holding modules A (holding A1, which holds a component) and B
// (holding a component), each at zoom 8.
class NavigationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SymbolLibrary::Build();
        // The mode belongs to the whole process, so it is kept and put back in TearDown; otherwise
        // later tests would run in the mode set here.
        m_savedMode = IsApplicationMode();
        SetApplicationMode(false);
        // The stock kind must be filled in before Add hands out its address below.
        m_kind.m_kindId = 900;
        m_kind.SetBounds(0, 0, 6, 3);
        A = AddModule(Root(), 10, 10);
        A1 = AddModule(A, 10, 10);
        B = AddModule(Root(), 30, 10);
        // These two are the first in their modules, and tests fetch them with GetInstAt(0).
        Add<CInst>(A1, 5, 5);
        Add<CInst>(B, 5, 5);
        for (CInstCustom* p : { Root(), A, A1, B })
            p->SetZoom(8.0f);
        // Attached last, so the model meets a finished tree with its zooms set.
        m.SetDocument(&m_synth);
    }
    void TearDown() override { SetApplicationMode(m_savedMode); }

    CInstCustom* Root() { return m_synth.GetRootModule(); }
    CInstCustom* Shown() { return m_synth.GetCurrentModule(); }
    // Builds the component directly, not through the model's insertion, so the tree does not
    // depend on the rules under test. Without a kind it gets the fixture's own.
    template <class T>
    T* Add(CInstCustom* pModule, int x, int y, CSymbol* pKind = nullptr)
    {
        T* p = new T(&m_synth, pModule, pKind ? pKind : &m_kind, x, y);
        pModule->GetContents()->AddInstance(p);
        return p;
    }
    CInstCustom* AddModule(CInstCustom* pParent, int x, int y)
    {
        auto* p = new CInstCustom(&m_synth, pParent, nullptr, x, y);
        pParent->GetContents()->AddInstance(p);
        return p;
    }
    static CInstRef R(CInst* p) { return CInstRef(p); }
    // True only when p is the whole selection; p selected together with something else does not
    // count.
    bool SelectionIs(CInst* p) const
    {
        const std::vector<CInstRef> s = m.GetSelection();
        return s.size() == 1 && s.front().Get() == p;
    }

    CMessageRecorder m_messages;
    CSymbol m_kind;
    // The order of these members matters: the synth is destroyed before the kind its components
    // were given, but after the model that has it as its document.
    CSynth m_synth;
    CSchematicModifier m { nullptr };
    CInstCustom* A = nullptr;
    CInstCustom* A1 = nullptr;
    CInstCustom* B = nullptr;
    bool m_savedMode = false;
};

// ---- Attachments

TEST_F(NavigationTest, NavigatorAndZoomBarAttachBothWaysAndDetachWhenEitherGoes)
{
    // Shown before a navigator exists, so attaching one has to hand over the path already reached.
    m.ShowModule(R(A));
    {
        CRecordingNavigator navigator;
        // Attached from the navigator's side here and from the model's side for the bar below;
        // either way both ends must know each other.
        navigator.SetModifier(&m);
        EXPECT_EQ(&navigator, m.GetNavigator());
        EXPECT_EQ((std::vector<CInstCustom*> { Root(), A }), navigator.GetModulePath());
        EXPECT_EQ(1, navigator.GetCurrentLevel());
        CRecordingZoomBar bar;
        m.SetZoomBar(&bar);
        EXPECT_EQ(&m, bar.GetModifier());
        // The slider is logarithmic, from 0 at zoom 1 to 1 at zoom 200. Module A's zoom of 8 gives
        // log(4.482) / log(100), about 0.326.
        EXPECT_NEAR(std::log(1 + 99 * 7.0 / 199) / std::log(100.0), bar.GetSlider().GetPosition(), 1e-6);
    }
    // Both panels died with the scope, so the model must have let go of them or it would keep
    // pointers to dead objects.
    EXPECT_EQ(nullptr, m.GetNavigator());
    EXPECT_EQ(nullptr, m.GetZoomBar());

    // The other way round: the navigator lives longer and must forget the model.
    CRecordingNavigator outliving;
    {
        CSchematicModifier shortLived(nullptr);
        shortLived.SetNavigator(&outliving);
        EXPECT_EQ(&shortLived, outliving.GetModifier());
    }
    EXPECT_EQ(nullptr, outliving.GetModifier());
}

TEST_F(NavigationTest, ZoomIsStoredWholeAndShownOnTheBar)
{
    CRecordingZoomBar bar;
    bar.SetModifier(&m);
    const struct
    {
        float asked;
        float stored;
    } cases[] = { { 0.3f, 1 }, { 2.5f, 3 }, { 7.5f, 8 } };
    // Halves go up, 2.5 to 3 and 7.5 to 8, while 0.3 becomes 1 where rounding alone would give 0.
    // A stored 3 puts the slider at about 0.150.
    for (const auto& c : cases)
    {
        m.SetZoom(c.asked, true);
        EXPECT_FLOAT_EQ(c.stored, m.GetZoom()) << c.asked;
        EXPECT_NEAR(std::log(1 + 99 * (c.stored - 1) / 199) / std::log(100.0), bar.GetSlider().GetPosition(), 1e-6)
            << c.asked;
    }
    // With false as its second argument the zoom changes without the bar being asked to redraw.
    const int before = bar.m_invalidations;
    m.SetZoom(4, false);
    EXPECT_EQ(before, bar.m_invalidations);
}

// ---- Opening, going up, the path

TEST_F(NavigationTest, OpeningAndGoingUpKeepThePathAndSelectWhereTheUserCameFrom)
{
    CRecordingNavigator navigator;
    navigator.SetModifier(&m);
    ASSERT_TRUE(m.OpenItem(R(A)));
    ASSERT_TRUE(m.OpenItem(R(A1)));
    EXPECT_EQ(A1, Shown());
    EXPECT_EQ((std::vector<CInstCustom*> { Root(), A, A1 }), m.GetModulePath());
    EXPECT_EQ(2, navigator.GetCurrentLevel());

    // Each step up selects the module just left; at the root there is nowhere to go, so the call
    // returns false and the level stays 0.
    ASSERT_TRUE(m.GoToParentModule());
    EXPECT_EQ(A, Shown());
    EXPECT_TRUE(SelectionIs(A1));
    ASSERT_TRUE(m.GoToParentModule());
    EXPECT_TRUE(SelectionIs(A));
    EXPECT_FALSE(m.GoToParentModule());
    EXPECT_EQ(0, navigator.GetCurrentLevel());

    // Back into A: the deeper level stays and A1, the way on, is selected.
    ASSERT_TRUE(m.OpenItem(R(A)));
    EXPECT_EQ((std::vector<CInstCustom*> { Root(), A, A1 }), m.GetModulePath());
    EXPECT_TRUE(SelectionIs(A1));

    // Digit 9 on three levels: the deepest.
    m.GoToPathLevelClamped(8);
    EXPECT_EQ(A1, Shown());
    EXPECT_EQ(2, navigator.GetCurrentLevel());
    // A thumbnail click: the navigator takes the level, the model shows it.
    ASSERT_TRUE(navigator.SetCurrentLevel(0, true));
    EXPECT_EQ(0, m.GoToPathLevel(0));
    EXPECT_TRUE(SelectionIs(A));
    // The path has levels 0 to 2, so 3 is refused with a non-zero result and the root stays shown.
    EXPECT_EQ(3, m.GoToPathLevel(3));
    EXPECT_EQ(Root(), Shown());

    // Into B: a new branch replaces the levels below the root.
    ASSERT_TRUE(m.OpenItem(R(B)));
    EXPECT_EQ((std::vector<CInstCustom*> { Root(), B }), m.GetModulePath());
    // A plain component is no module, so it cannot be opened.
    EXPECT_FALSE(m.OpenItem(R(B->GetContents()->GetInstAt(0))));
}

TEST_F(NavigationTest, WithoutANavigatorTheShownModuleStillGetsItsPath)
{
    ASSERT_TRUE(m.OpenItem(R(A)));
    ASSERT_TRUE(m.OpenItem(R(A1)));
    EXPECT_EQ((std::vector<CInstCustom*> { Root(), A, A1 }), m.GetModulePath());
    // A jump, not a step down: the path is built from B's own parents, so A and A1 drop out of it.
    m.ShowModule(R(B));
    EXPECT_EQ((std::vector<CInstCustom*> { Root(), B }), m.GetModulePath());
    EXPECT_EQ(2, m.GoToPathLevel(0)) << "the path levels are the navigator's";
    EXPECT_EQ(B, Shown());
}

// ---- Bookmarks

TEST_F(NavigationTest, TheKeyOfTheShownModuleReturnsToWhereTheJumpCameFrom)
{
    m.ShowModule(R(A1));
    m.BookmarkCurrentModule(kF3);
    m.ShowModule(R(B));
    // The jump to A1 also remembers B as the place it came from. Pressed again in A1, the key
    // leads to B, and from there to A1 once more.
    m.GoToBookmark(kF3);
    EXPECT_EQ(A1, Shown());
    m.GoToBookmark(kF3);
    EXPECT_EQ(B, Shown());
    m.GoToBookmark(kF3);
    EXPECT_EQ(A1, Shown());
    m.GoToBookmark(kF1);      // unused: nothing
    EXPECT_EQ(A1, Shown());
    EXPECT_EQ(3, m.GetBookmarkNumber(R(A1)));
}

TEST_F(NavigationTest, AModuleHasOneKeyAndItsOwnKeyAgainRemovesIt)
{
    CRecordingNavigator navigator;
    navigator.SetModifier(&m);
    m.ShowModule(R(B));
    m.BookmarkCurrentModule(kF3);
    // A second key moves the bookmark instead of adding one, so F3 no longer leads anywhere.
    m.BookmarkCurrentModule(kF5);
    EXPECT_EQ(5, m.GetBookmarkNumber(R(B)));
    m.ShowModule(R(A1));
    m.GoToBookmark(kF3);
    EXPECT_EQ(A1, Shown()) << "F3 is free again";

    m.ShowModule(R(B));
    // Read after ShowModule, so that only refreshes caused by removing the bookmark are counted.
    const int fullBefore = navigator.m_fullRefreshes;
    m.BookmarkCurrentModule(kF5);
    EXPECT_EQ(0, m.GetBookmarkNumber(R(B)));
    EXPECT_EQ(fullBefore + 1, navigator.m_fullRefreshes);
    m.ShowModule(R(A1));
    // F5 was B's key until it was pressed there again; now the jump does nothing and A1 stays
    // shown.
    m.GoToBookmark(kF5);
    EXPECT_EQ(A1, Shown());
}

TEST_F(NavigationTest, AnEmptyModuleShowsNoBookmarkNumber)
{
    auto* pEmpty = AddModule(Root(), 50, 10);
    m.SetBookmark(kF1, R(pEmpty));
    // 0 also stands for no bookmark, so the jump below is what proves that the bookmark exists.
    EXPECT_EQ(0, m.GetBookmarkNumber(R(pEmpty)));
    m.GoToBookmark(kF1);
    EXPECT_EQ(pEmpty, Shown());
}

TEST_F(NavigationTest, ADeletedModuleTakesTheBookmarksAndPathLevelsWithinIt)
{
    CRecordingNavigator navigator;
    navigator.SetModifier(&m);
    // F1 leads to A1, inside the module to be deleted, F2 to that module itself, and F3 to B,
    // which must keep its bookmark.
    m.SetBookmark(kF1, R(A1));
    m.SetBookmark(kF1 + 1, R(A));
    m.SetBookmark(kF3, R(B));
    m.ShowModule(R(A1));
    m.GoToBookmark(kF3);            // the jump back would lead into A1
    m.ShowModule(R(A));
    ASSERT_TRUE(m.OpenItem(R(A1)));
    // Back to the root with the deeper levels still on the path, so the deletion has levels below
    // the shown one to cut off.
    ASSERT_TRUE(navigator.SetCurrentLevel(0, true));
    m.GoToPathLevel(0);
    ASSERT_EQ(Root(), Shown());
    ASSERT_EQ((std::vector<CInstCustom*> { Root(), A, A1 }), m.GetModulePath());

    // This takes A out of the root without destroying it, as the same pointer is used to restore
    // it below.
    m.DeleteItems({ R(A) });
    EXPECT_EQ(0, m.GetBookmarkNumber(R(A1)));
    EXPECT_EQ(0, m.GetBookmarkNumber(R(A)));
    EXPECT_EQ(3, m.GetBookmarkNumber(R(B)));
    EXPECT_EQ((std::vector<CInstCustom*> { Root() }), m.GetModulePath());
    EXPECT_EQ((std::vector<CInstCustom*> { Root() }), navigator.GetModulePath());
    // F1's bookmark went with A1, so the key does nothing and the root stays shown.
    m.GoToBookmark(kF1);
    EXPECT_EQ(Root(), Shown());
    m.ShowModule(R(B));
    m.GoToBookmark(kF3);            // in B: no way back into the deleted tree
    EXPECT_EQ(B, Shown());
    EXPECT_EQ(1, navigator.GetCurrentLevel());

    m.RestoreItems({ R(A) });
    // A is back in first place, ahead of B, not appended at the end.
    EXPECT_EQ(A, Root()->GetContents()->GetInstAt(0));
}

// ---- Tab through edit controls

TEST_F(NavigationTest, TabStepsThroughEditControlsInReadingOrderAndWraps)
{
    m.ShowModule(R(B));
    auto* pFirst = Add<CEditable>(B, 10, 20);
    // Stands between two edit controls in the row, so the steps below show that Tab skips it.
    auto* pPlain = Add<CInst>(B, 15, 20);
    auto* pSecond = Add<CEditable>(B, 20, 20);
    auto* pThird = Add<CEditable>(B, 30, 20);
    (void)pPlain;

    // Null means Tab was pressed outside any control; with nothing selected it starts at the
    // first.
    m.SelectNextItem(nullptr);
    EXPECT_TRUE(SelectionIs(pFirst));
    EXPECT_EQ(1, pFirst->m_shown);
    m.SelectNextItem(pFirst);
    EXPECT_TRUE(SelectionIs(pSecond));
    // Past the last control Tab wraps to the first, and stepping back from the first leads to the
    // last.
    m.SelectNextItem(pThird);
    EXPECT_TRUE(SelectionIs(pFirst));
    m.SelectPreviousItem(pFirst);
    EXPECT_TRUE(SelectionIs(pThird));

    // From nowhere, a selected item with a control comes first.
    m.ClearSelection(false);
    m.SetItemSelected(R(pSecond), true);
    m.SelectNextItem(nullptr);
    EXPECT_TRUE(SelectionIs(pSecond));
    // Once when Tab reached it from pFirst, once now; a selected item's control is shown again.
    EXPECT_EQ(2, pSecond->m_shown);
}

TEST_F(NavigationTest, TabFromTheOnlyEditControlSelectsNothingNew)
{
    m.ShowModule(R(B));
    auto* pOnly = Add<CEditable>(B, 10, 20);
    // The plain component that SetUp put into B; it has no edit control.
    CInst* pOther = B->GetContents()->GetInstAt(0);
    m.SetItemSelected(R(pOther), true);
    // Attached after the selection is made, so that change is not among the renders counted below.
    CRecordingNavigator navigator;
    navigator.SetModifier(&m);
    m.SelectNextItem(pOnly);
    EXPECT_TRUE(SelectionIs(pOther));
    // With no other control to go to, the only one is not shown again and the selection stays on
    // pOther.
    EXPECT_EQ(0, pOnly->m_shown);
    EXPECT_EQ(1, navigator.m_renders);
}

// ---- Wireless partners

TEST_F(NavigationTest, AWirelessInputWithoutSendersTabsToItself)
{
    CSymbol inKind;
    inKind.m_kindId = 402;
    inKind.SetBounds(0, 0, 3, 3);
    // Another module is shown on purpose: going to the partner has to open A1 as well as select
    // the item.
    m.ShowModule(R(B));
    auto* pIn = Add<CInstWirelessIn>(A1, 5, 15, &inKind);
    m.ShowNextWirelessPartner(R(pIn));
    EXPECT_EQ(A1, Shown());
    EXPECT_TRUE(SelectionIs(pIn));
    // Starts at -1 so that a count of 0 written by the call can be told from one never written.
    int count = -1;
    bool isIn = false;
    EXPECT_EQ(0, m.GetWirelessPartnerIndex(&count, &isIn));
    EXPECT_EQ(0, count);
    EXPECT_TRUE(isIn);
    m.ClearWirelessHighlight();
    // After clearing there is no partner to index, which -1 tells apart from index 0 above.
    EXPECT_EQ(-1, m.GetWirelessPartnerIndex(&count, &isIn));
}

// ---- Insertion

struct RuleCase
{
    std::string name;
    short typeId;
    bool inside;            // asked inside module A, else in the root
    // Prepares an existing component of a kind, or is null when the case needs none. As a plain
    // function pointer it takes only lambdas that capture nothing.
    void (*arrange)(CSynth&, CInstCustom* pA, CInstCustom* pB, CInst* pAny);
    // The expected GetInsertRule answer: -1 for a kind without a limit, 1 when the first of a
    // limited kind may go in, 0 when it is refused.
    int rule;
};

// GoogleTest finds this by its name and parameter type and prints a failing case with it, instead
// of the struct's raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name << ": type " << c.typeId << (c.inside ? " inside A" : " in the top module") << ", rule " << c.rule;
}

// NavigationTest has no parameter of its own, so the interface is added beside it to make GetParam
// available.
class InsertRuleTest : public NavigationTest, public ::testing::WithParamInterface<RuleCase>
{
};

TEST_P(InsertRuleTest, OneOfAKindRules)
{
    const RuleCase& c = GetParam();
    // An ordinary component standing in for a sound output or preset manager, since the arrange
    // step only registers it as one.
    CInst* pAny = A1->GetContents()->GetInstAt(0);
    if (c.arrange)
        c.arrange(m_synth, A, B, pAny);
    m.ShowModule(R(c.inside ? A : Root()));
    EXPECT_EQ(c.rule, m.GetInsertRule(c.typeId));
    // CanInsertType must agree with the rule: both -1 and 1 allow the insertion.
    EXPECT_EQ(c.rule != 0, m.CanInsertType(c.typeId));
    // Takes the borrowed component back from the synth and from A before the fixture is torn down.
    m_synth.SetDirectSoundOut(nullptr);
    A->SetPresetManager(nullptr);
}

// The rows show how far each limit reaches. A sound output counts for the whole synth, so one
// registered elsewhere blocks a second inside A; a preset manager counts per module, so B's does
// not block A's.
const RuleCase kRuleCases[] = {
    { "ModuleInputInTop", 138, false, nullptr, 0 },
    { "ModuleInputInside", 138, true, nullptr, -1 },
    { "ModuleWirelessOutInTop", 419, false, nullptr, 0 },
    { "NewModule", 1, false, nullptr, -1 },
    { "OrdinaryPrimitive", 900, true, nullptr, -1 },
    { "FirstDirectSoundOut", 169, false, nullptr, 1 },
    { "SecondDirectSoundOut", 169, true, [](CSynth& s, CInstCustom*, CInstCustom*, CInst* p) { s.SetDirectSoundOut(p); },
      0 },
    { "PresetManagerInTop", 190, false, nullptr, 0 },
    { "FirstPresetManager", 190, true, [](CSynth&, CInstCustom*, CInstCustom* pB, CInst* p) { pB->SetPresetManager(p); },
      1 },
    { "SecondPresetManager", 190, true, [](CSynth&, CInstCustom* pA, CInstCustom*, CInst* p) { pA->SetPresetManager(p); },
      0 },
    { "HelpInTop", 170, false, nullptr, 0 },
    { "FirstHelpInside", 170, true, nullptr, 1 },
};

INSTANTIATE_TEST_SUITE_P(Kinds, InsertRuleTest, ::testing::ValuesIn(kRuleCases), RowName());

TEST_F(NavigationTest, ASecondPresetManagerPlacedInTheModuleIsRefused)
{
    CSymbol managerKind;
    managerKind.m_kindId = 190;
    m.ShowModule(R(B));
    EXPECT_EQ(1, m.GetInsertRule(190));
    // Placed by Add, with no SetPresetManager call from the test, and the rule must still go from
    // 1 to 0.
    Add<CInst>(B, 20, 20, &managerKind);
    EXPECT_EQ(0, m.GetInsertRule(190));
    CSchematicModifier none(nullptr);
    // Without a document even kind 900, unlimited in the table above, is refused.
    EXPECT_EQ(0, none.GetInsertRule(900));
    EXPECT_FALSE(none.CanInsertType(900));
}

TEST_F(NavigationTest, TheNextPlaceRunsInRowsInsideTheVisibleArea)
{
    CStoredEmptyModule stored(&m_synth);
    ToolboxItem item;
    item.pModule = &stored;
    const CRect visible(0, 0, 400, 300);    // 50 x 37.5 grid units at zoom 8
    m.ShowModule(R(B));

    const CInstRef first = m.AddItemAtNextPlace(&item, visible);
    ASSERT_FALSE(first.IsEmpty());
    // The first item goes 6 units in from the top left of the visible area.
    EXPECT_EQ(6, first.Get()->GetX());
    EXPECT_EQ(6, first.Get()->GetY());
    const float width = first.GetRect(1).Width;
    // The next place follows in the same row, after the item's width and a gap of 4.
    EXPECT_FLOAT_EQ(6 + width + 4, m.GetNextPlace().X);
    EXPECT_FLOAT_EQ(6, m.GetNextPlace().Y);

    // Past the view's right: a new row 6 units in and 10 units lower.
    m.SetNextPlaceFromClient(480, 48);
    const CInstRef second = m.AddItemAtNextPlace(&item, visible);
    // 480 / 8 is 60, past the visible 50 units, so x starts again at 6 and y goes from 48 / 8 = 6
    // to 16.
    EXPECT_EQ(6, second.Get()->GetX());
    EXPECT_EQ(16, second.Get()->GetY());

    // Below the view: back to its top, scrolled.
    m.SetScrollOrigin(80, 0);
    m.SetNextPlaceFromClient(80, 400);
    const CInstRef third = m.AddItemAtNextPlace(&item, visible);
    // The scroll of 80 pixels counts: (80 + 80) / 8 is 20, still inside the view, so x is kept.
    // 400 / 8 is 50, below the view's 37.5, so y returns to 6.
    EXPECT_EQ(20, third.Get()->GetX());
    EXPECT_EQ(6, third.Get()->GetY());

    // Nothing made: the place still moves on by the gap.
    item.pModule = nullptr;
    item.pSymbol = nullptr;
    const gfx::PointF before = m.GetNextPlace();
    EXPECT_TRUE(m.AddItemAtNextPlace(&item, visible).IsEmpty());
    // No width is added when nothing was made, just the gap of 4.
    EXPECT_FLOAT_EQ(before.X + 4, m.GetNextPlace().X);
}

TEST_F(NavigationTest, AModuleInputInsertedInsideGivesTheModuleAConnector)
{
    m.ShowModule(R(A));
    const int inputsBefore = A->GetInputCount();
    const CInstRef input = m.InsertTypeAt(R(A), 16, 16, 138);
    ASSERT_FALSE(input.IsEmpty());
    // The connector type placed inside appears on the module itself as one more input.
    EXPECT_EQ(inputsBefore + 1, A->GetInputCount());
    // Two refusals: a place left of the board, and a target that is a component, not a module.
    EXPECT_TRUE(m.InsertTypeAt(R(A), -8, 16, 138).IsEmpty());
    EXPECT_TRUE(m.InsertTypeAt(R(A1->GetContents()->GetInstAt(0)), 16, 16, 138).IsEmpty());
}

TEST_F(NavigationTest, WithoutADocumentNothingIsInserted)
{
    CSchematicModifier none(nullptr);
    // Has a synth of its own and could make a module, so the refusals below come from the missing
    // document.
    CStoredEmptyModule stored(&m_synth);
    ToolboxItem item;
    item.pModule = &stored;
    const int count = B->GetContents()->GetInstCount();
    EXPECT_TRUE(none.InsertTypeAt(R(B), 16, 16, 1).IsEmpty());
    EXPECT_TRUE(none.InsertItemIntoModule(R(B), 16, 16, &item).IsEmpty());
    EXPECT_TRUE(none.InsertItemAt(16, 16, &item).IsEmpty());
    EXPECT_EQ(count, B->GetContents()->GetInstCount()) << "the module holds what it held";
}
}
