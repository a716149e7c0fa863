// The exported-window components (requests to the view, only in the
// run-time; the background colour's record), the Index Selector (sorting,
// Set, firing once per change) and the Trigger Button.
#include "tests/components/gui/PanelHostTestSupport.h"

#include "components/gui/InstExeWindow.h"
#include "components/gui/InstIndexSelector.h"
#include "core/MouseEvent.h"
#include "settings/ProcessFlags.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace
{

// Drives components made by type number through test sources and sinks: a test links sources that
// hold the values, fires them, and reads what came out. For the exported-window types that is the
// list of codes the host's view recorded, and for the selector and the button it is the sink's
// trigger count and the values pulled from the outputs. The first fixture switches the
// process-wide stand-alone flag on, because requests are sent only then, and puts the old value
// back afterwards. Links can themselves trigger an input, so recorded codes are cleared or counts
// taken after the wiring.
class ExeWindowTest : public CPanelHostTest
{
protected:
    ExeWindowTest() : m_savedStandAlone(IsStandAlone()) { SetStandAlone(true); }
    ~ExeWindowTest() override { SetStandAlone(m_savedStandAlone); }

    // Fires input inIndex of the component once, input 0 carrying value.
    std::vector<int32_t> Requests(int typeId, int inIndex, int value)
    {
        CInst* p = Make(typeId);
        CTestSource* pValue = Source(ConnInt);
        pValue->m_int = value;
        // Only 557 reads a value, the option on input 0; the other two types fire without one.
        if (typeId == 557)
            Link(pValue, 0, p, 0);
        CTestSource* pFire = Source(ConnTrigger);
        Link(pFire, 0, p, inIndex);
        // Cleared after the links are made, so that the codes returned come from the single Fire
        // below and not from the wiring.
        m_host.m_view.m_codes.clear();
        pFire->Fire();
        return m_host.m_view.m_codes;
    }

    // The flag outlives the test, so the value found by the constructor is kept here for the
    // destructor, even when a test changes the flag again.
    bool m_savedStandAlone;
};

struct ZoomCase
{
    int option;
    int32_t code;
};

// The option by the zoom choice it stands for; an option no choice has
// keeps its number ("Option100").
void PrintTo(const ZoomCase& c, std::ostream* os)
{
    static const EnumName s_choices[] =
    {
        { -1, "ToggleFullScreen" }, { 0, "Zoom25Percent" }, { 1, "Zoom50Percent" }, { 2, "Zoom75Percent" },
        { 3, "Zoom100Percent" }, { 4, "Zoom125Percent" }, { 5, "Zoom150Percent" }, { 6, "Zoom200Percent" },
        { 7, "FitToScreen" },
    };
    *os << NameInTable(s_choices, c.option, "Option");
}

class ExeZoomTest : public ExeWindowTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ExeZoomTest, TheOptionBecomesTheRequestCode)
{
    EXPECT_EQ(std::vector<int32_t>{ GetParam().code }, Requests(557, 1, GetParam().option));
}

// Options 0 to 7 give the option plus 6, so 3 becomes 9; anything above 7 gives 14, and -1 gives
// 5.
INSTANTIATE_TEST_SUITE_P(Options, ExeZoomTest, ::testing::Values(
    ZoomCase{ 0, 6 }, ZoomCase{ 1, 7 }, ZoomCase{ 2, 8 }, ZoomCase{ 3, 9 }, ZoomCase{ 4, 10 },
    ZoomCase{ 5, 11 }, ZoomCase{ 6, 12 }, ZoomCase{ 7, 13 },
    ZoomCase{ 8, 14 }, ZoomCase{ 100, 14 },     // beyond the choices: the view does nothing
    ZoomCase{ -1, 5 }), PrintedName());                         // toggles full screen

TEST_F(ExeWindowTest, QuitAndFullScreenSendTheirCodesAndTheZoomValueAloneSendsNothing)
{
    EXPECT_EQ(std::vector<int32_t>{ 999 }, Requests(558, 0, 0));
    EXPECT_EQ(std::vector<int32_t>{ 5 }, Requests(485, 0, 0));
    // Input 0 only holds the option. Firing it with 3 sends nothing, while input 1 with the same
    // option would send 9.
    EXPECT_EQ(std::vector<int32_t>{}, Requests(557, 0, 3));
}

TEST_F(ExeWindowTest, InAnEditorNoRequestIsSent)
{
    // Overrides the fixture's setting; the same inputs that send 999, 5 and 9 in stand-alone mode
    // must now leave the list empty.
    SetStandAlone(false);
    EXPECT_EQ(std::vector<int32_t>{}, Requests(558, 0, 0));
    EXPECT_EQ(std::vector<int32_t>{}, Requests(485, 0, 0));
    EXPECT_EQ(std::vector<int32_t>{}, Requests(557, 1, 3));
}

TEST_F(ExeWindowTest, TheBackgroundColourIsSavedAndLoadedOpaque)
{
    auto* p = MakeAs<CInstExeBackCol>(1055);
    EXPECT_EQ(0xFFFFFFFFu, p->GetColour());
    CChainSource* pColour = ChainSource(ConnColour);
    pColour->m_colour = 0x80112233;
    Link(pColour, 0, p, 0);         // the link triggers the input
    EXPECT_EQ(0x80112233u, p->GetColour());
    // The record holds red, green and blue only. The alpha 0x80 is dropped here and comes back as
    // 0xFF on load.
    EXPECT_EQ((Bytes{ 0x11, 0x22, 0x33 }), SavedData(p));
    auto* pLoaded = MakeAs<CInstExeBackCol>(1055);
    LoadSavedData(pLoaded, SavedData(p), 60);
    EXPECT_EQ(0xFF112233u, pLoaded->GetColour());
}

// ---- Index Selector

class IndexSelectorTest : public CPanelHostTest
{
protected:
    // Wires sort to input 1 before the list to input 0, so the order is already decided when the
    // list arrives. Each call replaces the three member pointers, so they belong to the latest
    // selector.
    CInstIndexSelector* MakeSelector(const char* list, bool sort)
    {
        auto* p = MakeAs<CInstIndexSelector>(408);
        m_pList = Source(ConnString);
        m_pList->m_text = list;
        m_pSort = Source(ConnBoolean);
        m_pSort->m_bool = sort;
        Link(m_pSort, 0, p, 1);
        Link(m_pList, 0, p, 0);
        m_pSink = Sink(2);
        Link(p, 0, m_pSink, 0);
        Link(p, 1, m_pSink, 1);
        return p;
    }
    std::vector<std::string> Options(CInstIndexSelector* p)
    {
        std::vector<std::string> out;
        for (int i = 0; i < p->GetOptionCount(); i++)
            out.push_back(p->GetOptionName(i).GetString());
        return out;
    }

    CTestSource* m_pList = nullptr;
    CTestSource* m_pSort = nullptr;
    CTestSink* m_pSink = nullptr;
};

// Order is by character code, so both capitals precede both small letters; the spaces after the
// commas do not become part of the options.
TEST_F(IndexSelectorTest, SortingPutsUpperCaseFirst)
{
    CInstIndexSelector* p = MakeSelector("b, a, B, A", true);
    EXPECT_EQ((std::vector<std::string>{ "A", "B", "a", "b" }), Options(p));
    EXPECT_EQ(0, PullInt(p, 0));
    EXPECT_STREQ("A", PullText(p, 1).GetString());
}

TEST_F(IndexSelectorTest, TheSameListFiresASortedSelectorOnceAndAnUnsortedOneEveryTime)
{
    struct FireCase { bool sort; int triggers; };
    for (const FireCase c : { FireCase{ true, 0 }, FireCase{ false, 2 } })
    {
        MakeSelector("x,y", c.sort);
        // Counted after the set-up, so the triggers of the first reading of the list are left out.
        const int before = m_pSink->Count();
        m_pList->Fire();
        m_pList->Fire();
        // The sink watches both outputs, so each expected trigger counts twice: the unsorted case
        // gives 2 x 2 = 4.
        EXPECT_EQ(c.triggers * 2, m_pSink->Count() - before) << "sort " << c.sort;
    }
}

TEST_F(IndexSelectorTest, SetChoosesTheFirstMatchUnlessTheChoiceAlreadyHasIt)
{
    struct SetCase { const char* set; int before; int after; };
    // In "a,b,c,b" the text "b" fits indexes 1 and 3: from 0 the first match, 1, is taken, but
    // from 3 the choice stays. A text not in the list leaves the choice alone.
    for (const SetCase c : { SetCase{ "b", 0, 1 }, SetCase{ "b", 3, 3 }, SetCase{ "zz", 2, 2 }, SetCase{ "", 2, 2 } })
    {
        CInstIndexSelector* p = MakeSelector("a,b,c,b", false);
        p->SetOption(c.before);
        CTestSource* pSet = Source(ConnString);
        pSet->m_text = c.set;
        Link(pSet, 0, p, 2);
        pSet->Fire();
        EXPECT_EQ(c.after, PullInt(p, 0)) << "set " << c.set << " from " << c.before;
    }
}

TEST_F(IndexSelectorTest, AnEmptyListGivesIndexZeroAndNoText)
{
    CInstIndexSelector* p = MakeSelector("", false);
    EXPECT_EQ(0, p->GetOptionCount());
    EXPECT_EQ(0, PullInt(p, 0));
    EXPECT_STREQ("", PullText(p, 1).GetString());
}

TEST_F(IndexSelectorTest, AChoiceBeyondAShorterListReturnsToTheFirst)
{
    CInstIndexSelector* p = MakeSelector("a,b,c", false);
    p->SetOption(2);
    m_pList->m_text = "p,q";
    m_pList->Fire();
    // Index 2 is not valid for two options; it goes back to 0 and is not clamped to the last, 1.
    EXPECT_EQ(0, PullInt(p, 0));
    EXPECT_STREQ("p", PullText(p, 1).GetString());
}

TEST_F(IndexSelectorTest, AUserChoiceFiresBothOutputsWithOneFreshId)
{
    CInstIndexSelector* p = MakeSelector("a,b,c", false);
    const int before = m_pSink->Count();
    p->SelectOption(2, true);
    // Must stop the test on failure, since the next line indexes both new triggers.
    ASSERT_EQ(before + 2, m_pSink->Count());
    EXPECT_EQ(m_pSink->m_triggers[before].first, m_pSink->m_triggers[before + 1].first);
    EXPECT_EQ(2, PullInt(p, 0));
    EXPECT_STREQ("c", PullText(p, 1).GetString());
}

TEST_F(IndexSelectorTest, TheRecordKeepsChoiceAndPropertyFlags)
{
    CInstIndexSelector* p = MakeSelector("a,b,c", false);
    p->SetOption(1);
    const Bytes saved = SavedData(p);
    // Guards the subtractions below, which would wrap round on a record shorter than two bytes.
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(0, saved[saved.size() - 2]);      // property enabled
    EXPECT_EQ(0, saved[saved.size() - 1]);      // no binding
    auto* pLoaded = MakeAs<CInstIndexSelector>(408);
    LoadSavedData(pLoaded, saved, 60);
    // The loaded selector has no list linked, so the stored choice is read directly and not pulled
    // through an output.
    EXPECT_EQ(1, pLoaded->GetFirstSelected());
    EXPECT_FALSE(pLoaded->IsPropertyEnabled());
}

// ---- Trigger Button

TEST_F(IndexSelectorTest, TheButtonFiresOnThePressOnly)
{
    CInst* p = Make(17);
    CTestSink* pSink = Sink(1);
    Link(p, 0, pSink, 0);
    // The sink's count adds up over the loop, so the left press has to come last; any kind after
    // it would still see 1.
    for (int kind : { MouseLUp, MouseMove, MouseRDown, MouseLDown })
    {
        MouseEvent e {};
        e.m_kind = kind;
        p->OnEditMouse(&e);
        EXPECT_EQ(kind == MouseLDown ? 1 : 0, pSink->Count()) << "kind " << kind;
    }
    struct HitCase { float x; float y; bool hit; };
    // The button covers x 1 to 3 and y 2 to 4 with the edges included, so both corners hit, while
    // 0.9 and 4.1 miss.
    for (const HitCase c : { HitCase{ 1, 2, true }, HitCase{ 3, 4, true }, HitCase{ 2, 3, true },
                             HitCase{ 0.9f, 3, false }, HitCase{ 2, 4.1f, false } })
        EXPECT_EQ(c.hit, p->HitTestControl(c.x, c.y)) << c.x << "," << c.y;
}

TEST_F(IndexSelectorTest, TheButtonsPropertyRecordIsReadFromVersion59)
{
    CInst* p = Make(17);
    // Before 59 the record holds nothing: the bytes are left.
    LoadSavedData(p, Bytes{}, 58);
    EXPECT_FALSE(p->HasPropertyPanel());
    // The two bytes are the property flag, here 1, and then the binding flag, 0.
    LoadSavedData(p, Bytes{ 1, 0 }, 59);
    EXPECT_TRUE(p->HasPropertyPanel());
}

}
