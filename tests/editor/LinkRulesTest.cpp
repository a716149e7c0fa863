// The link rules of the editor: the type table, the double-precision kinds,
// Template lists, the stream-loop refusal and the Shift+Ctrl override,
// indexes that name no connector; automatic links beside a component and
// the chains "Link Selected" proposes.
#include "tests/editor/support/EditorFixture.h"

#include "catalogue/ConnType.h"
#include "platform/window/WindowTypes.h"
#include "settings/AppSettings.h"

#include <string>

namespace
{
// A component whose Template inputs allow a fixed list of types.
class CListedTemplate : public CInst
{
public:
    using CInst::CInst;
    // The input's index is ignored, so one list holds for every input of the component.
    CString GetAllowedInputTypes(int) override { return m_allowed; }
    // Set by the test after the component is built. Names are separated by commas or line breaks,
    // and an empty list allows any type.
    CString m_allowed;
};

// Gives "item:1->near:0", with combined indices. The first operand is made a std::string so that
// the additions join text; two plain character pointers cannot be added.
std::string Describe(const LinkEnds& e)
{
    return std::string(e.from.GetCaption().GetString()) + ":" + std::to_string(e.fromIndex) + "->" +
           e.to.GetCaption().GetString() + ":" + std::to_string(e.toIndex);
}

// Keeps the order of the list, so comparing the result also checks the order in which links are
// proposed.
std::vector<std::string> Describe(const std::vector<LinkEnds>& list)
{
    std::vector<std::string> out;
    for (const LinkEnds& e : list)
        out.push_back(Describe(e));
    return out;
}

// Sets a fixed reach for automatic links. The settings object is shared by the whole program, so
// the former value is kept in the fixture and put back after each test.
class LinkRulesTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        m_savedProximity = CAppSettings::Instance().m_autoLinkProximity;
        // The distances in the automatic link tests are chosen around this reach of 8, so another
        // value could change which neighbours they find.
        CAppSettings::Instance().m_autoLinkProximity = 8;
    }
    // GoogleTest runs this even after a fatal failure in the test body, so a failing test does not
    // pass its reach on to the next one.
    void TearDown() override
    {
        CAppSettings::Instance().m_autoLinkProximity = m_savedProximity;
    }

    // Can an output of type out feed an input of type in (one component
    // of each, kinds of the given type ids)?
    bool Pair(int out, int in, int fromKind = 900, int toKind = 901)
    {
        // The source has no inputs, so combined index 0 is its output. Repeated calls place
        // components on the same spots, which does no harm because CanLink is asked by reference
        // and not by position.
        CInst* pFrom = Add(Kind({}, { out }, fromKind), 0, 0);
        CInst* pTo = Add(Kind({ in }, {}, toKind), 20, 0);
        return Modifier().CanLink(CInstRef(pFrom), 0, CInstRef(pTo), 0);
    }

    // The caption is what Describe prints, so it must be unique among the components of a test for
    // the expected text to name one of them.
    CInst* Named(CSymbol* pKind, int x, int y, const char* caption)
    {
        CInst* p = Add(pKind, x, y);
        p->SetCaption(caption);
        return p;
    }

    int m_savedProximity = 0;
};
}

TEST_F(LinkRulesTest, TypeTableDecidesWhichOutputsFeedWhichInputs)
{
    // The table depends on direction, so some pairs stand in both: String feeds Font but Font does
    // not feed String, and Float feeds Poly but not the reverse. Colour and Trigger feed each
    // other.
    struct Case
    {
        const char* name;
        int out, in;
        bool allowed;
    } cases[] = {
        { "Float to Poly", ConnFloat, ConnPoly, true },
        { "Poly to Float", ConnPoly, ConnFloat, false },
        { "Poly to String shows as text", ConnPoly, ConnString, true },
        { "Trigger to Colour", ConnTrigger, ConnColour, true },
        { "Trigger to Mono", ConnTrigger, ConnMono, false },
        { "Colour to Trigger", ConnColour, ConnTrigger, true },
        { "Mem to Trigger", ConnMem, ConnTrigger, false },
        { "Int to Boolean", ConnInt, ConnBoolean, true },
        { "String to Font", ConnString, ConnFont, true },
        { "Font to String", ConnFont, ConnString, false },
        { "Stream to Mono4", ConnStream, ConnMono4, true },
        { "PolyBoolean to StreamBoolean", ConnPolyBoolean, ConnStreamBoolean, true },
        { "PolyBoolean to MonoBoolean", ConnPolyBoolean, ConnMonoBoolean, false },
        { "MemMono to MemStereo", ConnMemMono, ConnMemStereo, true },
        { "Graph to FloatArray", ConnGraph, ConnFloatArray, true },
        { "Code to String", ConnCode, ConnString, true },
        { "Area to Pen", ConnArea, ConnPen, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, Pair(c.out, c.in)) << c.name;
}

TEST_F(LinkRulesTest, DoublePrecisionKindsOnlyMeetEachOther)
{
    // The connector type alone does not decide: the kind ids are part of each case, because a
    // component's kind can mark it as double precision. The last two rows show the way out, a kind
    // that takes a double input and whose output counts as a plain Stream.
    struct Case
    {
        const char* name;
        int out, fromKind, in, toKind;
        bool allowed;
    } cases[] = {
        { "2Double output to a Float input", ConnStreamDouble, 520, ConnFloat, 901, false },
        { "2Double output to a double adder", ConnStreamDouble, 520, ConnStreamDouble, 522, true },
        { "Stream output into a double-to-int", ConnStream, 900, ConnStreamDouble, 523, false },
        { "double adder output to a plain Stream input", ConnStreamDouble, 522, ConnStream, 901, false },
        { "double adder to back-to-single", ConnStreamDouble, 522, ConnStreamDouble, 521, true },
        { "back-to-single output is a plain Stream", ConnStream, 521, ConnPoly, 901, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, Pair(c.out, c.in, c.fromKind, c.toKind)) << c.name;
}

TEST_F(LinkRulesTest, TemplateInputTakesOnlyTheTypesOfItsList)
{
    struct Case
    {
        const char* name;
        const char* allowed;
        int out;
        bool linked;
    } cases[] = {
        { "listed Int", "Float,Int", ConnInt, true },
        { "listed Float", "Float,Int", ConnFloat, true },
        { "unlisted String", "Float,Int", ConnString, false },
        { "line breaks separate too", "Float\r\nString", ConnString, true },
        { "Poly by its input name", "Poly", ConnPoly, true },
        { "empty list takes anything", "", ConnString, true },
    };
    for (const Case& c : cases)
    {
        CInst* pFrom = Add(Kind({}, { c.out }), 0, 0);
        // The list belongs to the component, so each case gets a new target and its list is set
        // before CanLink asks for it.
        auto* pTo = Add<CListedTemplate>(Kind({ ConnTemplate }, {}), 20, 0);
        pTo->m_allowed = c.allowed;
        EXPECT_EQ(c.linked, Modifier().CanLink(CInstRef(pFrom), 0, CInstRef(pTo), 0)) << c.name;
    }
}

TEST_F(LinkRulesTest, PolyIntoASectionWithPolyToMonoAndRunOnceIsRefusedUnlessShiftAndCtrlAreHeld)
{
    // target's Poly input reaches a Poly to Mono and a Run Once downstream.
    auto* pSource = Add<CStreamStage>(Kind({}, { ConnPoly }), 0, 0);
    // The target passes Poly on, so whatever hangs on its output belongs to the section that a new
    // Poly link would feed.
    auto* pTarget = Add<CStreamStage>(Kind({ ConnPoly }, { ConnPoly }), 20, 0);
    auto* pConvert = Add<CStreamStage>(Kind({ ConnPoly }, { ConnMono }, 8), 40, 0);
    auto* pOnce = Add<CStreamStage>(Kind({ ConnPoly }, { ConnPoly }, 145), 40, 10);
    // Link counts outputs from 0, without the inputs before them, while CanLink takes combined
    // indices. The target's only output is 0 here, though its combined index is 1.
    Link(pTarget, 0, pConvert, 0);
    const CInstRef source(pSource), target(pTarget);
    // Asked before the Run Once is linked, so this shows that the Poly to Mono is not enough. The
    // refusal two lines down then comes from both being downstream.
    EXPECT_TRUE(Modifier().CanLink(source, 0, target, 0)) << "a Poly to Mono alone stops Mono ends only";
    Link(pTarget, 0, pOnce, 0);
    EXPECT_FALSE(Modifier().CanLink(source, 0, target, 0));

    // The arguments are Shift, Ctrl and a third key that stays up. Shift alone must not lift the
    // refusal; both together do.
    SetModifierState(true, false, false);
    EXPECT_FALSE(Modifier().CanLink(source, 0, target, 0)) << "Shift alone";
    SetModifierState(true, true, false);
    EXPECT_TRUE(Modifier().CanLink(source, 0, target, 0));
    // With both keys still held, a Mem output is accepted by the Poly input.
    CInst* pMem = Add(Kind({}, { ConnMem }), 0, 10);
    EXPECT_TRUE(Modifier().CanLink(CInstRef(pMem), 0, target, 0)) << "any types";
}

TEST_F(LinkRulesTest, IndexesThatNameNoConnectorAreRefusedEvenWithShiftAndCtrl)
{
    // One input and one output each, so combined index 0 is the input, 1 the output and 2 is past
    // the end.
    CInst* pFrom = Add(Kind({ ConnFloat }, { ConnFloat }), 0, 0);
    CInst* pTo = Add(Kind({ ConnFloat }, { ConnFloat }), 20, 0);
    const CInstRef from(pFrom), to(pTo);
    struct Case
    {
        const char* name;
        CInstRef from;
        int fromIndex;
        CInstRef to;
        int toIndex;
    } cases[] = {
        { "negative source", from, -1, to, 0 },
        { "source past the outputs", from, 2, to, 0 },
        { "target index names an output", from, 1, to, 1 },
        { "negative target", from, 1, to, -1 },
        { "no source", CInstRef(), 1, to, 0 },
        { "no target", from, 1, CInstRef(), 0 },
    };
    // The same refusals run with and without the keys: the override lifts rules about types, but
    // an index or a reference that names nothing leaves nothing to link.
    for (bool override : { false, true })
    {
        SetModifierState(override, override, false);
        for (const Case& c : cases)
            EXPECT_FALSE(Modifier().CanLink(c.from, c.fromIndex, c.to, c.toIndex)) << c.name << (override ? " (held)" : "");
        // The same two components with valid indices are accepted in both rounds, so the refusals
        // above come from the indices and the empty references, not from the types.
        EXPECT_TRUE(Modifier().CanLink(from, 1, to, 0));
        EXPECT_TRUE(Modifier().CanLink(from, 0, to, 0)) << "an input as the source";
    }
}

TEST_F(LinkRulesTest, LinkDraggedBetweenTwoPointsNeedsConnectorsUnderBothAndNoSameLink)
{
    CInst* pFrom = Add(Kind({}, { ConnFloat }), 0, 0);
    CInst* pTo = Add(Kind({ ConnFloat }, {}), 20, 0);
    // Connector centres at zoom 8: output (48, 8), input (160, 8); the
    // points lie inside the boxes.
    const int outX = 46, inX = 162, rowY = 9;
    // Each point is 2 pixels inward of its connector's centre and 1 below it, so a hit does not
    // depend on meeting the centre exactly.
    EXPECT_TRUE(Modifier().CanLinkAtPoints(outX, rowY, inX, rowY, false));
    EXPECT_FALSE(Modifier().CanLinkAtPoints(outX, rowY, inX + 40, rowY, false)) << "nothing at point 2";
    EXPECT_FALSE(Modifier().CanLinkAtPoints(24, 16, inX, rowY, false)) << "a body, no connector";
    Link(pFrom, 0, pTo, 0);
    EXPECT_FALSE(Modifier().CanLinkAtPoints(outX, rowY, inX, rowY, false)) << "already linked";
    // The last argument allows a second link between the same connectors; the line above gets the
    // refusal with it off.
    EXPECT_TRUE(Modifier().CanLinkAtPoints(outX, rowY, inX, rowY, true));
}

TEST_F(LinkRulesTest, AutoLinkTakesTheFirstLevelPairOfTheNearestNeighbour)
{
    // Outputs at rows 1, 3, 5; the neighbour's inputs at rows 3, 5: output 1
    // meets input 0, and output 2 input 1 would match too.
    CSymbol* pThree = Kind({}, { ConnFloat, ConnFloat, ConnFloat });
    // Set at y 12 against the item's 10, the inputs lie on board rows 13 and 15, level with the
    // item's outputs 1 and 2. The farther neighbour has the same rows, so only distance tells the
    // two apart.
    CSymbol* pTwo = Kind({ ConnFloat, ConnFloat }, {});
    CInst* pItem = Named(pThree, 10, 10, "item");
    CInst* pNear = Named(pTwo, 18, 12, "near");
    Named(pTwo, 24, 12, "far");
    const CInstRef item(pItem);
    EXPECT_EQ(std::vector<std::string> { "item:1->near:0" }, Describe(Modifier().FindRightAutoLink(item)));
    // Searching from the neighbour's side finds the same link, still written from output to input.
    EXPECT_EQ(std::vector<std::string> { "item:1->near:0" }, Describe(Modifier().FindLeftAutoLink(CInstRef(pNear))));

    // A pair already linked is passed over for the next level one.
    Link(pItem, 1, pNear, 0);
    EXPECT_EQ(std::vector<std::string> { "item:2->near:1" }, Describe(Modifier().FindRightAutoLink(item)));
}

TEST_F(LinkRulesTest, AutoLinkSkipsRefusedTypesAndNeighboursOutOfReach)
{
    // The nearest neighbour takes Float only, which a Poly output may not feed, so the search goes
    // on to the next. The item's output is at x 16 and the poly input at x 23, a distance of 7 and
    // within the reach of 8.
    CInst* pItem = Named(Kind({}, { ConnPoly }), 10, 10, "item");
    Named(Kind({ ConnFloat }, {}), 17, 10, "float");
    Named(Kind({ ConnPoly }, {}), 23, 10, "poly");
    EXPECT_EQ(std::vector<std::string> { "item:0->poly:0" }, Describe(Modifier().FindRightAutoLink(CInstRef(pItem))));
    // Thirty rows below the others, so they are not level with it. Its one neighbour starts at x
    // 40, 24 units from the output at x 16, and is out of reach.
    CInst* pAlone = Named(Kind({}, { ConnFloat }), 10, 40, "alone");
    Named(Kind({ ConnFloat }, {}), 40, 40, "distant");
    EXPECT_TRUE(Modifier().FindRightAutoLink(CInstRef(pAlone)).empty());
}

TEST_F(LinkRulesTest, AutoLinksListEveryLeftProposalBeforeTheRightOnes)
{
    CSymbol* pPass = Kind({ ConnFloat }, { ConnFloat });
    Named(pPass, 0, 10, "a");
    CInst* pB = Named(pPass, 8, 10, "b");
    Named(pPass, 16, 10, "c");
    CInst* pD = Named(pPass, 24, 10, "d");
    Named(pPass, 32, 10, "e");
    // Both left proposals, for b and then d, stand before both right ones. Taking each item's two
    // sides together would give a, b, c, d in a row instead.
    const std::vector<std::string> expected { "a:1->b:0", "c:1->d:0", "b:1->c:0", "d:1->e:0" };
    EXPECT_EQ(expected, Describe(Modifier().FindAutoLinks({ CInstRef(pB), CInstRef(pD) })));
}

TEST_F(LinkRulesTest, LinkSelectedChainsEachItemToTheNextColumn)
{
    CSymbol* pPass = Kind({ ConnFloat }, { ConnFloat });
    struct Case
    {
        const char* name;
        // Each caption is the item's place in this list. In the first case item 1 is leftmost,
        // then 2, then 0, so the chain follows positions and not the order of selection. In the
        // second, the lone output of item 0 serves both items of the next column.
        std::vector<std::pair<int, int>> places;        // selected in this order
        std::vector<std::string> expected;
    } cases[] = {
        { "a row of three", { { 40, 0 }, { 0, 0 }, { 20, 0 } }, { "1:1->2:0", "2:1->0:0" } },
        { "one left, two stacked right", { { 0, 4 }, { 20, 0 }, { 20, 8 } }, { "0:1->1:0", "0:1->2:0" } },
        { "touching boxes are no column", { { 0, 0 }, { 6, 0 } }, {} },
    };
    // Components of earlier cases stay on the board, so 40 rows between the bands keep the cases
    // from overlapping.
    int band = 0;       // each case in a band of its own
    for (const Case& c : cases)
    {
        // The proposals come from the selection, so items of the case before must be dropped from
        // it first.
        Modifier().ClearSelection(false);
        int n = 0;
        for (const auto& p : c.places)
        {
            CInst* pItem = Named(pPass, p.first, p.second + band, std::to_string(n++).c_str());
            Modifier().SetItemSelected(CInstRef(pItem), true);
        }
        band += 40;
        EXPECT_EQ(c.expected, Describe(Modifier().GetLinkSelectedLinks())) << c.name;
    }
}

TEST_F(LinkRulesTest, LinkSelectedLeavesLinkedConnectorsAlone)
{
    CSymbol* pPass = Kind({ ConnFloat }, { ConnFloat });
    CInst* pA = Named(pPass, 0, 0, "a");
    CInst* pB = Named(pPass, 20, 0, "b");
    CInst* pC = Named(pPass, 40, 0, "c");
    // This uses up a's only output and b's only input, so that step of the chain has no free pair
    // left, while b's output still goes on to c.
    Link(pA, 0, pB, 0);
    for (CInst* p : { pA, pB, pC })
        Modifier().SetItemSelected(CInstRef(p), true);
    EXPECT_EQ(std::vector<std::string> { "b:1->c:0" }, Describe(Modifier().GetLinkSelectedLinks()));
}
