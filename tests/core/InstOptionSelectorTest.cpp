// The option selector base: box geometry, single and multi choice, presses
// and hit tests, the saved selection (also damaged and old records), name
// shortening and the drawing of a box. Device lists are the derived classes'.
#include "ModuleTestSupport.h"

#include "audio/AsioDriverHost.h"
#include "audio/RedrawQueue.h"
#include "catalogue/ConnType.h"
#include "core/InstOptionSelector.h"
#include "core/MouseEvent.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "tests/support/BuildFolder.h"

#include <cmath>
#include <set>
#include <utility>

namespace
{

// A selector whose names, mode and disabled options the test sets; it
// records what reaches SelectOption.
class CTestSelector : public CInstOptionSelector
{
public:
    CTestSelector(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstOptionSelector(pSynth, pParent, pSymbol, x, y)
    {
    }

    // Only the names are replaced. Flags already set stay, as the multi-choice save test relies on
    // when it loads index 5 into three names and adds the missing names afterwards.
    void SetNames(std::initializer_list<const char*> names)
    {
        ClearOptionNames();
        for (const char* p : names)
            AddOptionName(p);
    }
    // Can be called after Make: the next press already uses the new layout, with no relayout call
    // in between.
    void SetLeftLayout(bool left) { m_leftLayout = left ? 1 : 0; }
    // The set is read at each call, so a test may change m_disabled at any time before the press
    // or the load it is meant to affect.
    bool IsOptionDisabled(int index) override { return m_disabled.count(index) != 0; }
    // The record is made before the base acts, so a call that the base then ignores is listed too.
    // Clearing an option and pressing a disabled one do not come through here, which is why the
    // tests can count entries to tell a choice from a refusal.
    void SelectOption(int index, bool byUser) override
    {
        m_selects.emplace_back(index, byUser);
        CInstOptionSelector::SelectOption(index, byUser);
    }

    float Height() const { return m_height; }
    int Choice() const { return m_choice; }
    int FlagCount() const { return m_flags.GetSize(); }

    std::set<int> m_disabled;
    std::vector<std::pair<int, bool>> m_selects;
};

// The multi-choice form, as a concrete class fixes it.
class CMultiSelector : public CTestSelector
{
public:
    CMultiSelector(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CTestSelector(pSynth, pParent, pSymbol, x, y)
    {
        // Set in the body because the flag belongs to the base class and cannot appear in this
        // class's initialiser list. It has to be 0 before the first option is set, since it
        // decides whether the choice goes into m_choice or into m_flags.
        m_singleChoice = 0;
    }
};

// The schematic window's painting, counted.
class CCountingWindow : public CRedrawTarget
{
public:
    bool IsVisible() override { return true; }
    void RedrawItemNow(CInst*) override { m_items++; }
    void RedrawItemAreaNow(CInst*, const RedrawRect&) override { m_areas++; }
    void RedrawAllNow() override { m_views++; }
    void UpdateNavigator(int) override {}

    // Three separate counters let a test tell a repaint of the whole view from one of a single
    // component or of a part of it.
    int m_items = 0;
    int m_areas = 0;
    int m_views = 0;
};

// The first version whose files hold selector data; a load with 12 reads nothing.
constexpr int kSelectorVersion = 13;

Bytes SaveSelection(CInstOptionSelector* p)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        p->SaveData(ar);
        // The archive buffers what is written, so it is closed, and thereby flushed, before the
        // memory file is read below.
        ar.Close();
    }
    const uint8_t* pData = file.GetData();
    // A file that nothing was written to may have no buffer; the null pointer is turned into an
    // empty result instead of being used in pointer arithmetic.
    return pData ? Bytes(pData, pData + file.GetLength()) : Bytes();
}

// Reads the bytes back as a record of the given version. Errors are not caught here: the
// damaged-record test expects the archive exception to reach it.
void LoadSelection(CInstOptionSelector* p, const Bytes& bytes, int version = kSelectorVersion)
{
    // The memory file works directly on a writable buffer, so it gets a copy. The copy is declared
    // first and therefore outlives both the file and the archive.
    Bytes copy = bytes;
    CMemFile file(copy.data(), copy.size());
    CArchive ar(&file, CArchive::load);
    p->LoadData(ar, version);
}

MouseEvent Press(float x, float y, int kind = MouseLDown)
{
    // The braces zero the remaining fields, so m_handled starts at 0 and a 1 found there later was
    // written by the selector.
    MouseEvent event {};
    event.m_x = x;
    event.m_y = y;
    event.m_zoom = 10.0f;
    event.m_kind = kind;
    return event;
}

class OptionSelectorTest : public testing::Test
{
protected:
    // A counting window is a local of the test body and is already gone at this point. The
    // engine's pointer to it is cleared before the schematic is destroyed, so nothing done during
    // that destruction can reach a dead window.
    void TearDown() override { s.Synth().SetSchematicWnd(nullptr); }

    // Adds a selector of the wanted class to the schematic and names its options afterwards, so
    // the names are set on a component that already has its place and its outputs.
    template <class T = CTestSelector>
    T* Make(std::initializer_list<const char*> names, int x = 10, int y = 20)
    {
        T* p = s.Add<T>(m_kind, x, y);
        p->SetNames(names);
        return p;
    }

    // Must stay above m_kind, whose initialiser uses it: members are built in the order of their
    // declaration.
    CTestSchematic s;
    // No inputs and two outputs, so the resize test can check the spacing between outputs as well
    // as their column.
    CSymbol* m_kind = s.MakeKind({}, { ConnInt, ConnString });
};

}

// ---- Geometry

TEST_F(OptionSelectorTest, BoxHeightFollowsTheOptionCountWithAFloorOfFive)
{
    const struct
    {
        // The braces below build each list in place, so its backing array lives as long as the
        // cases. Copying the lists into a container would leave them pointing at arrays that have
        // ended.
        std::initializer_list<const char*> names;
        int height;
    } cases[] = {
        { {}, 5 },
        { { "a" }, 5 },
        { { "a", "b" }, 7 },
        { { "a", "b", "c", "d" }, 11 },
    };
    for (const auto& c : cases)
    {
        CTestSelector* p = Make(c.names);
        // The height is 3 plus 2 for each option: two options give 7 and four give 11. No options
        // would give 3, which the floor raises to 5, the height for one.
        EXPECT_EQ(c.height, p->GetBoxHeight()) << p->GetOptionCount() << " options";
    }
}

TEST_F(OptionSelectorTest, PixelRectangleIsTruncatedAndOneUnitLeftOfTheBox)
{
    CTestSelector* p = Make({ "a", "b" });
    int left, top, width, height;
    // The box spans x 10 to 22. The rectangle starts one unit before it and is 14 units wide, so
    // it ends at 23 and leaves one unit free on either side.
    p->GetRect(&left, &top, &width, &height, 2.5f);
    EXPECT_EQ(22, left);        // (10 - 1) * 2.5
    EXPECT_EQ(50, top);
    EXPECT_EQ(35, width);       // (12 + 2) * 2.5
    EXPECT_EQ(17, height);      // 7 * 2.5 = 17.5
}

TEST_F(OptionSelectorTest, ResizeKeepsAMinimumWidthAndMovesTheOutputsToItsColumn)
{
    const struct
    {
        float w;
        // The width is w less 2 with a floor of 6, so 8.5 gives 6.5 while 5 would give 3 and is
        // raised. Not-a-number also has to end at 6, although every ordering comparison with it is
        // false; a floor written the other way round would let it through.
        float width;
        // Columns are whole units, so the width is truncated: 19.75 puts the outputs at 19.
        int column;
    } cases[] = {
        { 5.0f, 6.0f, 6 },
        { 8.0f, 6.0f, 6 },
        { 8.5f, 6.5f, 6 },
        { 21.75f, 19.75f, 19 },
        { NAN, 6.0f, 6 },
    };
    for (const auto& c : cases)
    {
        CTestSelector* p = Make({ "a" });
        // A wrong index is planted on purpose. The loop below then shows that a resize renumbers
        // the outputs as well as moving them.
        p->GetOutputAt(0)->SetIndex(7);
        p->Resize(c.w, 99.0f);
        EXPECT_FLOAT_EQ(c.width, p->GetBoxWidth()) << c.w;
        EXPECT_FLOAT_EQ(8.0f, p->Height()) << "the resize does not use the height";
        for (int i = 0; i < p->GetOutputCount(); i++)
        {
            EXPECT_EQ(i, p->GetOutputAt(static_cast<short>(i))->GetIndex());
            EXPECT_EQ(c.column, p->GetOutputAt(static_cast<short>(i))->GetXOffset()) << c.w;
            // Outputs start 3 units down and are 2 apart, so the two of them sit at 3 and 5.
            EXPECT_EQ(3 + 2 * i, p->GetOutputAt(static_cast<short>(i))->GetYOffset());
        }
    }
}

// ---- Selection

TEST_F(OptionSelectorTest, SingleChoiceTogglesReplacesAndSkipsDisabledOptions)
{
    CTestSelector* p = Make({ "a", "b", "c" });
    p->m_disabled = { 2 };
    EXPECT_EQ(-1, p->GetFirstSelected());
    EXPECT_EQ(0, p->GetSelectedCount());

    p->ToggleOption(1);
    EXPECT_TRUE(p->IsSelected(1));
    EXPECT_EQ(1, p->GetFirstSelected());
    EXPECT_EQ(1, p->GetSelectedCount());

    p->ToggleOption(0);
    EXPECT_EQ(0, p->Choice()) << "another option replaces the choice";
    EXPECT_FALSE(p->IsSelected(1));

    p->ToggleOption(2);
    EXPECT_EQ(0, p->Choice()) << "a disabled option is not chosen";

    p->ToggleOption(0);
    EXPECT_EQ(-1, p->Choice()) << "pressing the chosen option clears it";
    EXPECT_EQ(0, p->GetSelectedCount());
    // Four presses, two entries: options 1 and 0 were chosen, the press on disabled option 2 was
    // stopped earlier, and the last press cleared the choice without calling SelectOption.
    ASSERT_EQ(2u, p->m_selects.size());
    EXPECT_TRUE(p->m_selects[0].second) << "presses select by user";

    p->SetOption(1);
    p->ResetChoice();
    EXPECT_EQ(-1, p->Choice());
}

TEST_F(OptionSelectorTest, MultiChoiceKeepsFlagsPerIndexAndGrowsThem)
{
    CMultiSelector* p = Make<CMultiSelector>({ "a", "b", "c" });
    p->m_disabled = { 1 };
    p->ToggleOption(2);
    p->ToggleOption(0);
    // The option is disabled, so this press must leave no flag, although flags exist on both sides
    // of it.
    p->ToggleOption(1);
    EXPECT_TRUE(p->IsSelected(0));
    EXPECT_FALSE(p->IsSelected(1));
    EXPECT_TRUE(p->IsSelected(2));
    EXPECT_EQ(0, p->GetFirstSelected());
    EXPECT_EQ(2, p->GetSelectedCount());

    p->ToggleOption(0);
    EXPECT_FALSE(p->IsSelected(0));
    // The first selected option is the lowest set flag, not the earliest press: with 0 cleared the
    // answer moves up to 2.
    EXPECT_EQ(2, p->GetFirstSelected());

    // Past the names: the flags grow with zeros between.
    p->SetOption(7);
    // The size is the highest index ever set plus one, here 7 + 1.
    EXPECT_EQ(8, p->FlagCount());
    EXPECT_TRUE(p->IsSelected(7));
    EXPECT_FALSE(p->IsSelected(5));
    EXPECT_FALSE(p->IsSelected(100)) << "beyond the flags nothing is chosen";
    // Options 2 and 7 are counted. The count goes over the flags, not the names, so an option
    // without a name is included.
    EXPECT_EQ(2, p->GetSelectedCount());
}

TEST_F(OptionSelectorTest, NegativeAndOutsideIndexesInMultiChoiceAreCallerErrors)
{
    CMultiSelector* p = Make<CMultiSelector>({ "a" });
    EXPECT_THROW(p->SetOption(-1), CInvalidArgException);
    // The same bad index is ignored here but throws in SetOption just above, so a caller that
    // needs to hear of the error must use SetOption.
    EXPECT_NO_THROW(p->SelectOption(-1, true));
    // Naming an option creates no flag, and neither rejected call left one behind. The flags are
    // still empty, which is also why index 3 is out of range for ClearOption below.
    EXPECT_EQ(0, p->FlagCount());
    EXPECT_THROW(p->ClearOption(3), CInvalidArgException);

    // Single choice takes any index as the choice.
    CTestSelector* pSingle = Make({ "a" });
    pSingle->SetOption(-5);
    EXPECT_EQ(-5, pSingle->Choice());
    // The index is not compared with the choice: clearing 42 removes the choice of -5.
    pSingle->ClearOption(42);
    EXPECT_EQ(-1, pSingle->Choice());
}

TEST_F(OptionSelectorTest, NamesAndEmptyText)
{
    CTestSelector* p = Make({ "Offline", "JACK" });
    EXPECT_EQ(CString("JACK"), p->GetOptionName(1));
    EXPECT_TRUE(p->GetOptionName(2).IsEmpty());
    EXPECT_TRUE(p->GetOptionName(-1).IsEmpty());
    EXPECT_EQ(CString("<no options>"), p->GetEmptyText());
    p->ClearOptionNames();
    EXPECT_EQ(0, p->GetOptionCount());
}

TEST_F(OptionSelectorTest, AsioDriverOptionsReplaceTheNamesInDriverOrder)
{
    // Six old names make leftovers show up if the refresh were to append to the list or overwrite
    // only part of it.
    CTestSelector* p = Make({ "stale", "names", "from", "before", "the", "refresh" });
    p->FillAsioDriverOptions();
    CStringArray drivers;
    // The expected list comes from the same machine at run time, so no driver has to be installed.
    // With none, both sizes are 0 and the test still proves that the old names went away.
    AsioGetDriverNames(drivers);
    ASSERT_EQ(drivers.GetSize(), p->GetOptionCount());
    for (int i = 0; i < drivers.GetSize(); i++)
        EXPECT_EQ(drivers[i], p->GetOptionName(i));
}

// ---- Presses and hit tests

TEST_F(OptionSelectorTest, APressTogglesTheRowUnderItWithRightAndBottomEdgesExcluded)
{
    // Points are measured from a row's top left corner; an edge flag puts
    // the point exactly on the row's right or bottom edge. At the origin the
    // module point equals the row coordinates, so edges are exact.
    enum Edge { None, Right, Bottom };
    const struct
    {
        const char* what;
        int row;
        float dx;
        float dy;
        Edge edge;
        int kind;
        // The expected m_choice after the press. A value of -1 also means that the event must stay
        // unhandled.
        int toggled;        // -1: none
    } cases[] = {
        { "top left corner", 0, 0.0f, 0.0f, None, MouseLDown, 0 },
        { "middle of row 1", 1, 4.0f, 0.8f, None, MouseLDown, 1 },
        { "last row", 2, 9.0f, 1.5f, None, MouseLDown, 2 },
        { "left of the row", 0, -0.01f, 0.5f, None, MouseLDown, -1 },
        { "right edge", 0, 0.0f, 0.5f, Right, MouseLDown, -1 },
        { "bottom edge", 0, 1.0f, 0.0f, Bottom, MouseLDown, -1 },
        { "above the first row", 0, 1.0f, -0.01f, None, MouseLDown, -1 },
        { "button up", 0, 1.0f, 0.5f, None, MouseLUp, -1 },
        { "double click", 0, 1.0f, 0.5f, None, MouseLDouble, -1 },
        { "right button", 0, 1.0f, 0.5f, None, MouseRDown, -1 },
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh selector, so the choice starts at -1 and no earlier case can turn
        // a press into a clearing one.
        CTestSelector* p = Make({ "a", "b", "c" }, 0, 0);
        float left, top, width, height;
        p->GetOptionRect(c.row, left, top, width, height);
        // The edge is computed as the sum of left and width, as a caller would do it, so the point
        // is not shifted by rounding a decimal offset.
        const float x = c.edge == Right ? left + width : left + c.dx;
        const float y = c.edge == Bottom ? top + height : top + c.dy;
        MouseEvent event = Press(x, y, c.kind);
        p->OnEditMouse(&event);
        EXPECT_EQ(c.toggled, p->Choice()) << c.what;
        // A press that misses, or an event that is not a left press, stays unhandled.
        EXPECT_EQ(c.toggled >= 0 ? 1 : 0, event.m_handled) << c.what;
    }
}

TEST_F(OptionSelectorTest, PressPointsAreInModuleUnitsAndFollowTheLayout)
{
    const struct
    {
        bool leftLayout;
        // The component stands at (10, 20). For the second case, 19.9 less 10 is 9.9, still inside
        // the row, and 24.5 less 20 is 4.5, which falls in row 1. The third case gives 10.1 and is
        // already outside.
        float x;
        float y;
        int toggled;
    } cases[] = {
        { true, 10.6f, 22.5f, 0 },
        { true, 19.9f, 24.5f, 1 },
        { true, 20.1f, 24.5f, -1 },     // past the row's right end
        { true, 5.0f, 22.5f, -1 },      // at the row in the component's own units
        { false, 11.0f, 22.5f, -1 },    // rows start 2 units in
        { false, 12.1f, 26.5f, 2 },
        { false, 21.4f, 26.5f, 2 },
    };
    for (const auto& c : cases)
    {
        CTestSelector* p = Make({ "a", "b", "c" }, 10, 20);
        p->SetLeftLayout(c.leftLayout);
        MouseEvent event = Press(c.x, c.y);
        p->OnEditMouse(&event);
        EXPECT_EQ(c.toggled, p->Choice()) << c.x << ", " << c.y << (c.leftLayout ? " left" : " right");
    }
}

TEST_F(OptionSelectorTest, APressOnARowRepaintsTheWholeViewAndAMissDoesNot)
{
    CCountingWindow window;
    // The window is attached before the selector is made, so the zero counts below also show that
    // adding and naming a selector repaints nothing.
    s.Synth().SetSchematicWnd(&window);
    CMultiSelector* p = Make<CMultiSelector>({ "a", "b" }, 10, 20);

    MouseEvent miss = Press(5.0f, 5.0f);
    p->OnEditMouse(&miss);
    EXPECT_EQ(0, window.m_views);

    // Relative to the component this is (1, 4.5), a point in row 1.
    MouseEvent hit = Press(11.0f, 24.5f);
    p->OnEditMouse(&hit);
    EXPECT_TRUE(p->IsSelected(1));
    EXPECT_EQ(1, window.m_views);
    EXPECT_EQ(0, window.m_items + window.m_areas);

    // The same event object is sent again, whatever the first press wrote into it; the option
    // toggles back.
    p->OnEditMouse(&hit);
    EXPECT_FALSE(p->IsSelected(1)) << "a second press clears it";
    EXPECT_EQ(2, window.m_views);

    p->LayoutOptions();
    // A relayout goes through the item repaint, not through the whole view that a press uses.
    EXPECT_EQ(1, window.m_items) << "a new layout repaints the component";
}

TEST_F(OptionSelectorTest, HitTestCoversTheRowsBoundingRectangle)
{
    CTestSelector* pEmpty = Make({}, 10, 20);
    EXPECT_FALSE(pEmpty->HitTestControl(1.0f, 3.0f)) << "no options, no control";

    CTestSelector* p = Make({ "a", "b", "c" }, 10, 20);
    float left, top, width, height;
    p->GetOptionRect(0, left, top, width, height);
    float lastLeft, lastTop, lastWidth, lastHeight;
    p->GetOptionRect(2, lastLeft, lastTop, lastWidth, lastHeight);
    // The bounds run from the top of the first row to the bottom of the last one. Left and right
    // are taken from row 0 alone, as the rows share their columns.
    const float bottom = lastTop + lastHeight;
    const struct
    {
        float x;
        float y;
        // Left and top belong to the control, right and bottom do not, as with a single row. The
        // strip between two rows is inside here, although a press on a row's bottom edge toggles
        // nothing.
        bool inside;
    } cases[] = {
        { left, top, true },
        { left + width - 0.01f, bottom - 0.01f, true },
        { 5.0f, top + height + 0.2f, true },     // between rows: inside the bounds
        { left + width, 3.0f, false },
        { 5.0f, bottom, false },
        { left - 0.01f, 3.0f, false },
        { 5.0f, top - 0.01f, false },
        { 15.0f, 25.0f, false },                // module units are not relative
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, p->HitTestControl(c.x, c.y)) << c.x << ", " << c.y;
}

// ---- Saved selection

TEST_F(OptionSelectorTest, SingleChoiceSavesWidthHeightAndChoiceAndLoadsThemBack)
{
    CTestSelector* p = Make({ "a", "b", "c" });
    p->Resize(16.5f, 0.0f);
    p->SetOption(2);
    const Bytes saved = SaveSelection(p);
    // The record is two floats and an integer. The saved width is the box width of 14.5, not the
    // 16.5 given to Resize.
    EXPECT_EQ(CBytes().F32(14.5f).F32(8.0f).I32(2).Get(), saved);

    CTestSelector* pCopy = Make({ "a", "b", "c" });
    pCopy->SetOption(0);
    LoadSelection(pCopy, saved);
    EXPECT_EQ(2, pCopy->Choice());
    // The loaded width is taken as it stands. Running it through the resize rule again would lose
    // 2 units with each save and load.
    EXPECT_FLOAT_EQ(14.5f, pCopy->GetBoxWidth());
    EXPECT_EQ(14, pCopy->GetOutputAt(0)->GetXOffset());
    // The earlier SetOption(0) is not in the list, because it sets the option without going
    // through SelectOption; the one entry comes from the load.
    ASSERT_EQ(1u, pCopy->m_selects.size());
    EXPECT_FALSE(pCopy->m_selects[0].second) << "loading selects not by user";

    // No choice is saved as -1.
    CTestSelector* pNone = Make({ "a" });
    EXPECT_EQ(CBytes().F32(12.0f).F32(8.0f).I32(-1).Get(), SaveSelection(pNone));
}

TEST_F(OptionSelectorTest, MultiChoiceSavesTheChosenIndexesInIncreasingOrder)
{
    CMultiSelector* p = Make<CMultiSelector>({ "a", "b", "c", "d", "e", "f" });
    // Set out of order on purpose, so increasing order in the record must come from the flags and
    // not from the order of the calls.
    for (int i : { 5, 0, 2 })
        p->SetOption(i);
    p->SetOption(3);
    // Index 3 now has a flag that is 0. It must neither be counted nor written.
    p->ClearOption(3);
    const Bytes saved = SaveSelection(p);
    // The number of chosen options comes first, then the indexes.
    EXPECT_EQ(CBytes().F32(12.0f).F32(8.0f).I32(3).I32(0).I32(2).I32(5).Get(), saved);

    // Loaded into fewer names: the flags grow to the saved indexes, and the
    // options are chosen once the names reach them. Earlier choices stay.
    CMultiSelector* pCopy = Make<CMultiSelector>({ "a", "b", "c" });
    pCopy->SetOption(1);
    LoadSelection(pCopy, saved);
    EXPECT_EQ(6, pCopy->FlagCount());
    // Indexes 0, 2 and 5 from the record join the earlier 1. A multi-choice load adds to the
    // selection instead of replacing it.
    EXPECT_EQ(4, pCopy->GetSelectedCount());
    EXPECT_TRUE(pCopy->IsSelected(5));
    pCopy->SetNames({ "a", "b", "c", "d", "e", "f" });
    EXPECT_TRUE(pCopy->IsSelected(5));
    EXPECT_EQ(SaveSelection(pCopy), CBytes().F32(12.0f).F32(8.0f).I32(4).I32(0).I32(1).I32(2).I32(5).Get());
}

TEST_F(OptionSelectorTest, LoadingSkipsDisabledOptionsInBothModes)
{
    CMultiSelector* pMulti = Make<CMultiSelector>({ "a", "b", "c" });
    pMulti->m_disabled = { 1 };
    LoadSelection(pMulti, CBytes().F32(10.0f).F32(8.0f).I32(3).I32(0).I32(1).I32(2).Get());
    EXPECT_TRUE(pMulti->IsSelected(0));
    EXPECT_FALSE(pMulti->IsSelected(1));
    EXPECT_TRUE(pMulti->IsSelected(2));

    CTestSelector* pSingle = Make({ "a", "b" });
    pSingle->m_disabled = { 1 };
    LoadSelection(pSingle, CBytes().F32(10.0f).F32(8.0f).I32(1).Get());
    EXPECT_EQ(-1, pSingle->Choice());
    // The disabled option was filtered out before SelectOption, so the derived class does not hear
    // of it at all.
    EXPECT_TRUE(pSingle->m_selects.empty());
    EXPECT_FLOAT_EQ(10.0f, pSingle->GetBoxWidth()) << "the size is still taken";
}

TEST_F(OptionSelectorTest, FilesBeforeVersion13CarryNoSelectorData)
{
    CTestSelector* p = Make({ "a", "b" });
    p->SetOption(1);
    Bytes bytes = CBytes().F32(20.0f).F32(30.0f).I32(0).Get();
    // LoadSelection is not used here: its archive ends with the call, and this test has to read on
    // from the same one.
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    p->LoadData(ar, 12);
    EXPECT_EQ(1, p->Choice());
    EXPECT_FLOAT_EQ(12.0f, p->GetBoxWidth());
    EXPECT_FLOAT_EQ(8.0f, p->Height());
    float first = 0.0f;
    // The first float of the record is still waiting, so the old version moved the archive by no
    // byte.
    ar >> first;
    EXPECT_FLOAT_EQ(20.0f, first) << "nothing was read";
}

TEST_F(OptionSelectorTest, DamagedRecordsFailTheLoadWithAnArchiveError)
{
    const struct
    {
        // The cases fail in different ways: bytes run out, a count or an index is out of
        // proportion, or a size is unusable. The 1e30 width is finite, so a test for infinity
        // alone would accept it.
        const char* what;
        bool multi;
        Bytes bytes;
    } cases[] = {
        { "cut in the width", false, { 0x00, 0x00 } },
        { "no choice", false, CBytes().F32(12.0f).F32(8.0f).Get() },
        { "fewer indexes than counted", true, CBytes().F32(12.0f).F32(8.0f).I32(3).I32(0).Get() },
        { "huge count", true, CBytes().F32(12.0f).F32(8.0f).I32(0x7FFFFFFF).I32(0).Get() },
        { "negative count", true, CBytes().F32(12.0f).F32(8.0f).I32(-2).Get() },
        { "count beyond the bytes", true, CBytes().F32(12.0f).F32(8.0f).I32(5000).I32(1).Get() },
        { "huge index", true, CBytes().F32(12.0f).F32(8.0f).I32(1).I32(2000000000).Get() },
        { "infinite width", false, CBytes().F32(INFINITY).F32(8.0f).I32(0).Get() },
        { "not-a-number height", false, CBytes().F32(12.0f).F32(NAN).I32(0).Get() },
        { "absurd width", false, CBytes().F32(1e30f).F32(8.0f).I32(0).Get() },
    };
    for (const auto& c : cases)
    {
        CTestSelector* p = c.multi ? Make<CMultiSelector>({ "a" }) : Make({ "a" });
        EXPECT_THROW(LoadSelection(p, c.bytes), CArchiveException) << c.what;
        // Index 0 may have been set before the error, which allows one flag. In the case that
        // counts 5000, applying index 1 would have made two flags, so the record must be refused
        // before that. The huge index must not enlarge the flags either.
        EXPECT_LE(p->FlagCount(), 1) << c.what;
    }
}

TEST_F(OptionSelectorTest, NegativeLoadedIndexesAreIgnoredInMultiChoice)
{
    CMultiSelector* p = Make<CMultiSelector>({ "a", "b" });
    LoadSelection(p, CBytes().F32(12.0f).F32(8.0f).I32(2).I32(-1).I32(1).Get());
    // Only index 1 shaped the flags, giving 1 + 1 entries. The -1 is skipped without an error, so
    // the record goes on loading, unlike with a negative count.
    EXPECT_EQ(2, p->FlagCount());
    EXPECT_EQ(1, p->GetFirstSelected());
}

// ---- Names shown in rows

TEST(OptionSelectorNames, ALongNameIsShortenedToAPrefixWithAnEllipsis)
{
    // One unit per character.
    const auto measure = [](const CString& text) { return static_cast<float>(text.GetLength()); };
    const struct
    {
        const char* name;
        // The three dots take 3 units. At 5.9 that leaves 2.9, so two letters fit; at 10 seven do.
        // A name that fits exactly stays whole. At width 1 the dots are returned although they are
        // too wide, so the result of shortening is not guaranteed to fit.
        float width;
        const char* shown;
    } cases[] = {
        { "abc", 3.0f, "abc" },
        { "abcdef", 5.0f, "ab..." },
        { "abcdef", 5.9f, "ab..." },
        { "abcdefghijklmnop", 10.0f, "abcdefg..." },
        { "abcdef", 3.0f, "..." },
        { "abcdef", 1.0f, "..." },
        { "", 0.0f, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.shown), CInstOptionSelector::ShortenName(c.name, c.width, measure))
            << c.name << " in " << c.width;
}

// ---- Drawing

namespace
{
// Grid units are turned into a pixel by truncation, so a sample on the border between two areas
// reads the pixel that starts there.
uint32_t PixelAt(const gfx::Bitmap& bitmap, float gx, float gy, float s)
{
    gfx::Color colour;
    bitmap.GetPixel(static_cast<int>(gx * s), static_cast<int>(gy * s), &colour);
    return colour.GetValue();
}

bool IsNearWhite(uint32_t argb)
{
    // The limits are strict, so the E0E0E0 background of the drawing test does not count as white.
    // Alpha is left out.
    return (argb & 0xFF) > 0xE0 && ((argb >> 8) & 0xFF) > 0xE0 && ((argb >> 16) & 0xFF) > 0xE0;
}
}

TEST_F(OptionSelectorTest, DrawsTheBoxRowsChoiceLineAndShortenedNames)
{
    constexpr float kScale = 12.0f;
    m_kind->m_title = "Device Out";
    CTestSelector* p = Make({ "Disabled one", "JACK", "A driver name far too long for its row" }, 1, 3);
    p->SetCaption("Output");
    p->m_disabled = { 0 };
    p->SetOption(1);
    // 14 less 2 gives a box 12 units wide, with the outputs in column 12.
    p->Resize(14.0f, 0.0f);     // outputs at the box's right edge

    gfx::Bitmap bitmap(static_cast<int>(16 * kScale), static_cast<int>(14 * kScale));
    {
        // The inner scope ends the graphics object before the bitmap is saved and its pixels are
        // read.
        gfx::Graphics graphics(&bitmap);
        graphics.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
        graphics.Clear(gfx::Color(0xFFE0E0E0));
        p->Draw(graphics, kScale, nullptr, nullptr);
    }
    // Kept in the build folder for a look.
    EXPECT_EQ(gfx::Ok, bitmap.Save(BuildFolderFile("option-selector.png").c_str(), "image/png"));

    // Grid points, relative to the component at (1, 3).
    const auto at = [&](float x, float y) { return PixelAt(bitmap, 1 + x, 3 + y, kScale); };
    // Three options make the box 9 units high, so 8.5 is still on the body but under the last row.
    EXPECT_EQ(0xFF606060u, at(0.2f, 8.5f)) << "body";
    EXPECT_EQ(0xFFFFFFFFu, at(0.3f, 0.75f)) << "title bar";
    EXPECT_EQ(0xFF737373u, at(0.8f, 2.5f)) << "disabled row";
    EXPECT_EQ(0xFF600000u, at(0.8f, 4.5f)) << "chosen row";
    // The row samples are 2 units apart, the row pitch, and stay close to the left edge, before
    // the area where text is looked for.
    EXPECT_EQ(0xFF808080u, at(0.8f, 6.5f)) << "plain row";
    EXPECT_EQ(0xFFFF8080u, at(10.875f, 4.0f)) << "choice line to the output";
    EXPECT_EQ(0xFFE0E0E0u, at(6.0f, 10.0f)) << "below the box and its shadow";

    // The long name is drawn shortened: text inside its row, none past it.
    int whiteInRow = 0;
    int whitePastRow = 0;
    // One step is one pixel at this scale. The scan stops at 11.9, just before the right edge of
    // the box at 12.
    for (float x = 1.0f; x < 11.9f; x += 1.0f / kScale)
    {
        for (float y = 6.4f; y < 7.6f; y += 1.0f / kScale)
            (x < 9.8f ? whiteInRow : whitePastRow) += IsNearWhite(at(x, y)) ? 1 : 0;
    }
    // The limit is loose because the number of white pixels depends on the font and its smoothing.
    // None at all past the row can be asked for exactly.
    EXPECT_GT(whiteInRow, 20);
    EXPECT_EQ(0, whitePastRow);
}

TEST_F(OptionSelectorTest, WithoutOptionsTheEmptyTextTakesTheFirstRow)
{
    constexpr float kScale = 12.0f;
    CTestSelector* p = Make({}, 0, 0);
    gfx::Bitmap bitmap(static_cast<int>(14 * kScale), static_cast<int>(6 * kScale));
    {
        gfx::Graphics graphics(&bitmap);
        // The position is passed in here, while Draw takes it from the component.
        p->DrawZoomed(graphics, 0.0f, 0.0f, kScale);
    }
    int white = 0;
    for (float x = 0.5f; x < 10.0f; x += 1.0f / kScale)
    {
        for (float y = 2.3f; y < 3.7f; y += 1.0f / kScale)
            white += IsNearWhite(PixelAt(bitmap, x, y, kScale)) ? 1 : 0;
    }
    EXPECT_GT(white, 20);
    // The pixel has the body colour; a row drawn there would have shown the grey 808080 of a plain
    // row.
    EXPECT_EQ(0xFF606060u, PixelAt(bitmap, 0.7f, 2.35f, kScale)) << "no tab is drawn";
}
