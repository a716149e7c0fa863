// CLinkRef on small schematics: the straight link's two-point line and the
// tolerance of a click on it, where a clicked bend point lands among the
// existing ones, a full bend-point list, bend-point edits and their
// clamping, the bend-point squares, the pulse, the ends of a link, the none
// answers of an empty reference, and the free connector pair of "Link
// Selected".
#include "tests/core/SchematicTestSupport.h"
#include "tests/editor/GeometryText.h"
#include "tests/support/CaseNames.h"

#include "catalogue/ConnType.h"
#include "core/LinkPoints.h"
#include "editor/geometry/LinkRef.h"
#include "editor/modifier/SchematicModifier.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
// Pixels per grid unit: grid (6, 3) is pixel (48, 24). Eight is a power of two, so multiplying and
// dividing by it is exact in float and the points can be compared as text.
constexpr float kZoom = 8.0f;

// A link from the output of a component at (0, 0) (output at grid (6, 3))
// to the input of one at (20, 0) (input at grid (20, 3)): a horizontal line
// from (48, 24) to (160, 24) at zoom 8.
class LinkRefTest : public ::testing::Test
{
protected:
    // A fatal assertion in here keeps the test body from running, so each test can rely on the
    // line from (48, 24) to (160, 24).
    void SetUp() override
    {
        CSymbol* pKind = s.MakeKind({ ConnFloat }, { ConnFloat });
        m_pFrom = s.Add(pKind, 0, 0);
        m_pTo = s.Add(pKind, 20, 0);
        link = CLinkRef(s.Link(m_pFrom, 0, m_pTo, 0));
        ASSERT_FALSE(link.IsEmpty());
        ASSERT_EQ("(48, 24)", Text(link.GetStartPoint(kZoom)));
        ASSERT_EQ("(160, 24)", Text(link.GetEndPoint(kZoom)));
    }

    // Turns grid units into pixels at kZoom, the form SetBendPoints expects when it is given that
    // zoom: { 10, 12 } becomes (80, 96).
    std::vector<gfx::PointF> Grid(std::initializer_list<gfx::PointF> points)
    {
        std::vector<gfx::PointF> out;
        for (const gfx::PointF& p : points)
            out.emplace_back(p.X * kZoom, p.Y * kZoom);
        return out;
    }

    CTestSchematic s;
    CInst* m_pFrom = nullptr;
    CInst* m_pTo = nullptr;
    // Declared after the schematic, so it is destroyed before the link it refers to.
    CLinkRef link;
};

// The middle of a flattened segment lies on that segment, so a click there is on the line, clear
// of both its ends.
gfx::PointF Middle(const gfx::PointF& a, const gfx::PointF& b)
{
    return gfx::PointF((a.X + b.X) / 2, (a.Y + b.Y) / 2);
}
}

TEST_F(LinkRefTest, AStraightLinkIsTwoPointsAndAClickWithinOneGridUnitBendsIt)
{
    EXPECT_FALSE(link.HasBendPoints());
    EXPECT_EQ(2u, link.GetFlattenedPath(kZoom).size());
    EXPECT_EQ("(48, 24, 112 x 0)", Text(link.GetBounds(kZoom)));

    // The miss comes first, while the link is still straight. The line runs at y 24 and the click
    // at y 32, so the distance is exactly 8 pixels and the tolerance excludes its own limit.
    EXPECT_EQ(-1, link.InsertBendPoint(100, 24 + kZoom, kZoom)) << "exactly one grid unit away is off the line";
    EXPECT_FALSE(link.HasBendPoints()) << "a miss leaves the link straight";

    // At y 31 the click is 7 pixels off the line, which is within reach. The answer is the new
    // point's index, 0 as it is the only one.
    EXPECT_EQ(0, link.InsertBendPoint(100, 24 + kZoom - 1, kZoom));
    ASSERT_TRUE(link.HasBendPoints());
    // (100 / 8 + 0.5, 31 / 8 + 0.5), truncated.
    EXPECT_EQ("(13, 4)", Text(link.GetBendPoints(1.0f)));
}

TEST_F(LinkRefTest, AClickedBendPointLandsBetweenTheBendPointsAroundItAlongTheCurve)
{
    const std::vector<gfx::PointF> bends = Grid({ { 10, 12 }, { 16, 12 } });
    for (int expected : { 0, 1, 2 })
    {
        // Each round inserts a point, so the list is set back to the two bends before the next
        // one. The curve is read afterwards, because it follows from the bends.
        link.SetBendPoints(bends, kZoom);
        const std::vector<gfx::PointF> line = link.GetFlattenedPath(kZoom);
        ASSERT_GT(line.size(), 4u) << "a bent link is drawn as a curve";
        // The flattened segments that carry the two bend points.
        int first = link.HitTestSegment(bends[0].X, bends[0].Y, 1.0f, kZoom, nullptr, nullptr);
        int second = link.HitTestSegment(bends[1].X, bends[1].Y, 1.0f, kZoom, nullptr, nullptr);
        // These three checks make room for the clicks: at least one segment before the first bend,
        // one strictly between the two and one after the second. Without them the segment picked
        // below could be one that carries a bend, where the expected index is not clear.
        ASSERT_LT(0, first);
        ASSERT_LT(first + 1, second);
        ASSERT_LT(second + 1, static_cast<int>(line.size()) - 1);
        // Takes the first segment, one halfway between the bends, or the last. A line of n points
        // has n - 1 segments, so the last index is size - 2.
        const int segment = expected == 0 ? 0 : expected == 1 ? (first + second) / 2 : static_cast<int>(line.size()) - 2;
        const gfx::PointF click = Middle(line[segment], line[segment + 1]);

        EXPECT_EQ(expected, link.InsertBendPoint(click.X, click.Y, kZoom)) << "segment " << segment;
        const std::vector<gfx::PointF> now = link.GetBendPoints(kZoom);
        ASSERT_EQ(3u, now.size());
        // The old bends keep their order around the new one. Inserted at 0, they move to 1 and 2;
        // inserted at 1, they stand at 0 and 2; inserted at 2, they stay at 0 and 1.
        EXPECT_EQ(Text(bends[0]), Text(now[expected == 0 ? 1 : 0]));
        EXPECT_EQ(Text(bends[1]), Text(now[expected == 2 ? 1 : 2]));
    }
}

TEST_F(LinkRefTest, ABendPointClickedIntoAFullListIsRefusedButItsPlaceIsAnswered)
{
    // Filled through the list itself, in grid units. The reference is kept so that the count and
    // the first value can be read again after the refused click.
    CLinkPoints& points = link.Get()->GetOrCreatePoints();
    // Every bend point at the input's end: a click on the line before it
    // goes in front of them all.
    for (int i = 0; i < CLinkPoints::kMaxValues; i++)
        points.AddPoint(20, 3);
    const int full = points.GetCount();
    ASSERT_EQ(CLinkPoints::kMaxValues / 2 + 1, full) << "the append stops adding";

    // The click is at grid (10, 3). Had it been stored in front, the first X would read 10 instead
    // of 20, so the answer 0 tells only where the point belongs, not that it was added.
    EXPECT_EQ(0, link.InsertBendPoint(80, 24, kZoom));
    EXPECT_EQ(full, points.GetCount());
    EXPECT_EQ(20, points.GetX(0)) << "nothing moved up";
}

TEST_F(LinkRefTest, BendPointEditsConvertClampAndStraightenTheLink)
{
    // SetBendPoints does not clamp: left of the board stays negative.
    link.SetBendPoints({ gfx::PointF(-24, 8), gfx::PointF(83, 20) }, kZoom);
    // Half a unit is added and the sum truncated toward zero: -24 / 8 + 0.5 = -2.5 gives -2, where
    // rounding to nearest would give -3. 83 / 8 + 0.5 = 10.875 gives 10.
    EXPECT_EQ("(-2, 1) (10, 3)", Text(link.GetBendPoints(1.0f)));

    // Moving does clamp, unlike setting: -24 becomes 0 here, and the next line's 400000 / 8 =
    // 50000 stops at 32767, the largest 16-bit signed value. An index past the list is ignored.
    link.MoveBendPoint(0, -24, 8, kZoom);
    link.MoveBendPoint(1, 10.0f * 40000, 36, kZoom);
    link.MoveBendPoint(2, 8, 8, kZoom);     // no such point
    EXPECT_EQ("(0, 1) (32767, 5)", Text(link.GetBendPoints(1.0f)));

    link.SetBendPoints(Grid({ { 3, 4 }, { 10, 12 } }), kZoom);
    // The offsets are cut to 2 and -1, so (3, 4) becomes (5, 3). Rounding down would have made the
    // second one -2 and the result (5, 2).
    link.OffsetBendPoints(2.9f, -1.9f);
    EXPECT_EQ("(5, 3) (12, 11)", Text(link.GetBendPoints(1.0f)))
        << "whole grid units, truncated";

    // Index 5 names no point and leaves both in place. The two removals of index 0 then take one
    // point each, since the second moves up after the first.
    link.RemoveBendPoint(5);
    link.RemoveBendPoint(0);
    EXPECT_TRUE(link.HasBendPoints());
    link.RemoveBendPoint(0);
    EXPECT_FALSE(link.HasBendPoints()) << "the last one removed leaves no list";
    // A straight link has no list at all, rather than an empty one, so a null pointer is the state
    // to test for.
    EXPECT_EQ(nullptr, link.Get()->GetPoints());
    EXPECT_EQ(2u, link.GetFlattenedPath(kZoom).size());

    link.SetBendPoints(Grid({ { 12, 3 } }), kZoom);
    link.SetBendPoints({}, kZoom);
    EXPECT_EQ(nullptr, link.Get()->GetPoints()) << "an empty list of points straightens the link";
}

TEST_F(LinkRefTest, ABendPointSquareHoldsItsLeftAndTopEdgesOnly)
{
    link.SetBendPoints(Grid({ { 10, 10 }, { 14, 10 } }), kZoom);
    // With a half side of 4 the square around (80, 80) covers 76 up to, but not including, 84 on
    // both axes: 83.99 hits and 84 misses.
    const float half = kZoom / 2;
    struct Case
    {
        float x, y;
        int expected;
    } cases[] = {
        { 80 - half, 80 - half, 0 }, { 80 + half - 0.01f, 80 + half - 0.01f, 0 }, { 80 + half, 80, -1 },
        { 80, 80 + half, -1 },       { 112, 80, 1 },                               { 96, 80, -1 },
    };
    for (const Case& c : cases)
    {
        // Starts at a value that no case expects, so the comparison also shows that a miss writes
        // a default point instead of leaving the argument alone.
        gfx::PointF at(-1, -1);
        EXPECT_EQ(c.expected, link.HitTestBendPoint(c.x, c.y, half, kZoom, &at)) << c.x << ", " << c.y;
        EXPECT_EQ(Text(c.expected == -1 ? gfx::PointF() : link.GetBendPoints(kZoom)[c.expected]), Text(at));
    }
}

TEST_F(LinkRefTest, TheEndsNameBothOwnersWithTheOutputsCombinedIndex)
{
    const LinkEnds ends = link.GetLinkEnds();
    EXPECT_EQ(m_pFrom, ends.from.Get());
    EXPECT_EQ(1, ends.fromIndex) << "one input before the output";
    EXPECT_EQ(m_pTo, ends.to.Get());
    EXPECT_EQ(0, ends.toIndex);
    EXPECT_EQ(ConnFloat, link.GetOutputType());
    EXPECT_EQ(0, link.GetInputPosition());
}

TEST(LinkRefPulse, ClimbsToAHundredThenSwingsBetweenSeventyAndAHundred)
{
    // No link is needed, as the pulse is kept by the reference itself. Ten steps climb to 100;
    // from there six steps make one swing down to 70 and back, and the last two begin the next
    // swing.
    CLinkRef ref;
    std::vector<int> seen;
    for (int i = 0; i < 18; i++)
    {
        ref.StepPulse();
        seen.push_back(ref.GetPulse());
    }
    EXPECT_EQ((std::vector<int>{ 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 90, 80, 70, 80, 90, 100, 90, 80 }), seen);
}

TEST(LinkRefEmpty, AnEmptyReferenceAnswersNoneAndChangesNothing)
{
    CLinkRef none;
    EXPECT_FALSE(none.HasBendPoints());
    EXPECT_EQ(-1, none.GetOutputPosition());
    EXPECT_EQ(-1, none.GetInputType());
    EXPECT_TRUE(none.GetLinkEnds().from.IsEmpty());
    EXPECT_EQ(-1, none.GetLinkEnds().fromIndex);
    // Even without a link the path has two points, the same number as for a straight link.
    EXPECT_EQ("(0, 0) (0, 0)", Text(none.GetFlattenedPath(8)));
    EXPECT_EQ(Text(gfx::RectF()), Text(none.GetBounds(8)));
    EXPECT_EQ(-1, none.InsertBendPoint(0, 0, 8));
    EXPECT_EQ(-1, none.HitTestSegment(0, 0, 8, 8, nullptr, nullptr));
    // Setting points on an empty reference is quietly dropped, which the next line reads back.
    none.SetBendPoints({ gfx::PointF(1, 1) }, 8);
    EXPECT_TRUE(none.GetBendPoints(1).empty());
}

// ---- The free connector pair

namespace
{
// One row of the table. Output indices are combined ones, counted after the source's two inputs,
// so the first output is 2. When found is false, the expected indices are not compared.
struct PairCase
{
    const char* name;
    int fromOutputs;
    int toInputs;
    std::vector<int> linkedOutputs;     // combined indices already linked
    std::vector<int> linkedInputs;
    std::vector<std::pair<int, int>> taken;     // (fromIndex, toIndex) on the same pair
    bool found;
    int fromIndex;
    int toIndex;
};

// GoogleTest finds this through the namespace of PairCase and prints the row's name instead of the
// raw bytes of the struct.
void PrintTo(const PairCase& c, std::ostream* os)
{
    *os << c.name;
}

class FreeConnectorPairTest : public ::testing::TestWithParam<PairCase>
{
};
}

TEST_P(FreeConnectorPairTest, TheFirstUnlinkedUntakenPairInConnectorOrder)
{
    const PairCase& c = GetParam();
    CTestSchematic s;
    // The two inputs matter only for numbering: they set an output's combined index apart from its
    // own number, so confusing the two fails the test.
    CSymbol* pFromKind = s.MakeKind({ ConnFloat, ConnFloat }, {}, 901);
    for (int i = 0; i < c.fromOutputs; i++)
        pFromKind->AddOutputAt(ConnFloat, 6, 3 + 2 * i, "");
    CSymbol* pToKind = s.MakeKind({}, {}, 902);
    for (int i = 0; i < c.toInputs; i++)
        pToKind->AddInputAt(ConnFloat, 0, 3 + 2 * i, "");
    CSymbol* pOther = s.MakeKind({ ConnFloat }, { ConnFloat }, 903);
    const CInstRef a(s.Add(pFromKind, 0, 0));
    const CInstRef b(s.Add(pToKind, 20, 0));
    // A third component at the other end of the existing links marks connectors of a and b as
    // linked without joining a and b to each other.
    CInst* pOutside = s.Add(pOther, 40, 0);
    // Link takes the output's own number, hence the two inputs are subtracted: combined index 3 is
    // output 1.
    for (int n : c.linkedOutputs)
        s.Link(a.Get(), n - 2, pOutside, 0);
    for (int n : c.linkedInputs)
        s.Link(pOutside, 0, b.Get(), n);
    // These pairs are only proposals, handed to the search as already used. No link is made for
    // them.
    std::vector<LinkEnds> taken;
    for (const auto& t : c.taken)
        taken.emplace_back(a, t.first, b, t.second);

    CSchematicModifier m(nullptr);
    LinkEnds out;
    ASSERT_EQ(c.found, m.FindFreeConnectorPair(a, b, taken, out));
    if (!c.found)
        return;
    EXPECT_EQ(a, out.from);
    EXPECT_EQ(c.fromIndex, out.fromIndex);
    EXPECT_EQ(b, out.to);
    EXPECT_EQ(c.toIndex, out.toIndex);
}

// Being taken and being linked differ. A taken connector is passed only where its side has
// several: with two outputs, one input and (2, 0) taken, the answer is (3, 0), which uses input 0
// again. A linked connector is refused even when it is the only one.
INSTANTIATE_TEST_SUITE_P(
    LinkSelected, FreeConnectorPairTest,
    ::testing::Values(
        PairCase{ "FirstOutputToFirstInput", 2, 1, {}, {}, {}, true, 2, 0 },
        PairCase{ "ATakenOutputOfSeveralIsPassed", 2, 1, {}, {}, { { 3, 0 } }, true, 2, 0 },
        PairCase{ "TheNextAfterTheTakenFirst", 2, 1, {}, {}, { { 2, 0 } }, true, 3, 0 },
        PairCase{ "EveryOutputOfSeveralTaken", 2, 1, {}, {}, { { 2, 0 }, { 3, 0 } }, false, 0, 0 },
        PairCase{ "ALoneOutputAndInputServeSeveralProposals", 1, 1, {}, {}, { { 2, 0 } }, true, 2, 0 },
        PairCase{ "ATakenInputOfSeveralIsPassed", 1, 2, {}, {}, { { 2, 0 } }, true, 2, 1 },
        PairCase{ "LinkedConnectorsNeverServe", 2, 2, { 2 }, { 0 }, {}, true, 3, 1 },
        PairCase{ "OnlyOutputAndInputLinked", 1, 1, { 2 }, { 0 }, {}, false, 0, 0 },
        PairCase{ "NoOutputs", 0, 1, {}, {}, {}, false, 0, 0 },
        PairCase{ "NoInputs", 1, 0, {}, {}, {}, false, 0, 0 }),
    RowName());
