// GraphicsPath: the arc angle convention, bounds, cardinal splines, figure
// joining, fill modes, flattening, widening and hit tests.
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Pen.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gfx;

namespace
{

// Builds paths and checks them in two ways: by their stored points and type bytes, and by what
// bounds and hit tests report. FirstPoint and LastPoint give the ends of a path and need one that
// already has points. The arc cases run through a parametrised fixture that compares those ends
// with expected positions, while the other tests each build their own paths. Tolerances follow the
// expected error, from 1e-4 for plain float rounding to 0.1 for curve bounds.
PointF FirstPoint(const GraphicsPath& p)
{
    return p.Points().front();
}

PointF LastPoint(const GraphicsPath& p)
{
    PointF last;
    p.GetLastPoint(&last);
    return last;
}

} // namespace

// One arc, with the points where it should begin and end. The expected points are written out by
// hand, not computed from the angles.
struct ArcCase
{
    RectF rect;
    REAL start;
    REAL sweep;
    PointF from;
    PointF to;
};

void PrintTo(const ArcCase& c, std::ostream* os)
{
    // Start and sweep are enough to tell the cases apart, since no two cases share both.
    PrintFields(os, c.start, c.sweep);
}

class ArcTest : public ::testing::TestWithParam<ArcCase>
{
};

// Angles are polar angles of the points on the ellipse, clockwise from +x
// in a y-down space; a negative sweep runs counter-clockwise.
TEST_P(ArcTest, StartsAndEndsWhereTheAnglesPoint)
{
    const ArcCase& c = GetParam();
    GraphicsPath p;
    ASSERT_EQ(Ok, p.AddArc(c.rect, c.start, c.sweep));
    EXPECT_NEAR(c.from.X, FirstPoint(p).X, 1e-3);
    EXPECT_NEAR(c.from.Y, FirstPoint(p).Y, 1e-3);
    EXPECT_NEAR(c.to.X, LastPoint(p).X, 1e-3);
    EXPECT_NEAR(c.to.Y, LastPoint(p).Y, 1e-3);
}

// On the 200 x 100 ellipse the polar angle 45 meets the point where
// y/x = 1: x = 100 cos t, y = 50 sin t with tan t = 2.
const REAL k45 = REAL(100 / std::sqrt(5.0));

// The sweep of 450 is held to one full turn, so the arc ends where it began, at (50, 100);
// unlimited, it would end at 90 + 450 = 540, the same as 180, at (0, 50). In the last case k45 is
// about 44.7, measured from the centre (100, 50).
INSTANTIATE_TEST_SUITE_P(Angles, ArcTest,
    ::testing::Values(ArcCase{ RectF(0, 0, 100, 100), 0, 90, PointF(100, 50), PointF(50, 100) },
        ArcCase{ RectF(0, 0, 100, 100), 270, 90, PointF(50, 0), PointF(100, 50) },
        ArcCase{ RectF(0, 0, 100, 100), 180, -90, PointF(0, 50), PointF(50, 100) },
        ArcCase{ RectF(0, 0, 100, 100), 90, 450, PointF(50, 100), PointF(50, 100) },
        ArcCase{ RectF(0, 0, 200, 100), 45, 135, PointF(100 + k45, 50 + k45), PointF(0, 50) }), PrintedName());

TEST(PathTest, BoundsFollowTheCurveNotItsControlPoints)
{
    GraphicsPath quarter;
    quarter.AddArc(0, 0, 100, 100, 0, 90);
    RectF b;
    quarter.GetBounds(&b);
    EXPECT_NEAR(50, b.X, 0.1);
    EXPECT_NEAR(50, b.Y, 0.1);
    EXPECT_NEAR(50, b.Width, 0.1);
    EXPECT_NEAR(50, b.Height, 0.1);

    GraphicsPath ellipse;
    ellipse.AddEllipse(10, 20, 60, 30);
    ellipse.GetBounds(&b);
    EXPECT_NEAR(10, b.X, 0.05);
    EXPECT_NEAR(20, b.Y, 0.05);
    EXPECT_NEAR(60, b.Width, 0.1);
    EXPECT_NEAR(30, b.Height, 0.1);

    Pen pen(Color(Color::Black), 4);
    ellipse.GetBounds(&b, nullptr, &pen);
    // Half of the pen's width of 4 lies outside the outline, so the left edge moves from 10 to 8.
    EXPECT_NEAR(8, b.X, 0.05) << "a pen widens the bounds by half its width";

    GraphicsPath empty;
    empty.GetBounds(&b);
    // b still holds the ellipse's bounds, so this also shows that an empty path overwrites the
    // rectangle with zeros.
    EXPECT_TRUE(b.Equals(RectF(0, 0, 0, 0)));
}

TEST(PathTest, CardinalSplineControlPointsUseTensionOverThree)
{
    PointF pts[3] = { PointF(0, 0), PointF(10, 10), PointF(20, 0) };
    GraphicsPath p;
    ASSERT_EQ(Ok, p.AddCurve(pts, 3, 0.5f));
    // Segment 0: p0 + t/3 (p1 - p0), p1 - t/3 (p2 - p0); segment 1: p1 +
    // t/3 (p2 - p0), p2 - t/3 (p2 - p1); the ends repeat their point.
    const PointF expected[7] = { PointF(0, 0), PointF(10 / 6.0f, 10 / 6.0f), PointF(10 - 20 / 6.0f, 10),
        PointF(10, 10), PointF(10 + 20 / 6.0f, 10), PointF(20 - 10 / 6.0f, 10 / 6.0f), PointF(20, 0) };
    // One start point and three more for each of the two Bezier segments.
    ASSERT_EQ(7, p.GetPointCount());
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_NEAR(expected[i].X, p.Points()[size_t(i)].X, 1e-4) << i;
        EXPECT_NEAR(expected[i].Y, p.Points()[size_t(i)].Y, 1e-4) << i;
    }
    EXPECT_EQ(PathPointTypeStart, p.Types()[0]);
    EXPECT_EQ(PathPointTypeBezier, p.Types()[1]);

    GraphicsPath part;
    ASSERT_EQ(Ok, part.AddCurve(pts, 3, 1, 1, 0.5f));
    EXPECT_EQ(4, part.GetPointCount()) << "only the segment from offset 1";
    EXPECT_NEAR(10, FirstPoint(part).X, 1e-4);
    // The tangent spans the points at 0 and 20, which gives 10 + 20 / 6 = 13.33. Treated as the
    // start of a curve, the point would give 10 + 10 / 6 = 11.67.
    EXPECT_NEAR(20 / 6.0f + 10, part.Points()[1].X, 1e-4) << "tangent still uses the point before the offset";
    // Two segments from offset 1 would need a point at index 3, but the array ends at index 2.
    EXPECT_EQ(InvalidParameter, part.AddCurve(pts, 3, 1, 2, 0.5f));
}

TEST(PathTest, ClosedCurvePassesThroughItsPointsAndEncloses)
{
    PointF pts[4] = { PointF(0, 50), PointF(50, 0), PointF(100, 50), PointF(50, 100) };
    GraphicsPath p;
    ASSERT_EQ(Ok, p.AddClosedCurve(pts, 4));
    // Closing the curve adds a segment back to the start, so four points give four segments of
    // three points each.
    EXPECT_EQ(1 + 4 * 3, p.GetPointCount());
    EXPECT_TRUE(p.Types().back() & PathPointTypeCloseSubpath);
    for (int i = 0; i < 4; ++i)
    {
        // Each segment stores two control points and then its end, so the given points stand at
        // every third index.
        EXPECT_NEAR(pts[i].X, p.Points()[size_t(3 * i)].X, 1e-4);
        EXPECT_NEAR(pts[i].Y, p.Points()[size_t(3 * i)].Y, 1e-4);
    }
    EXPECT_TRUE(p.IsVisible(50, 50));
    EXPECT_FALSE(p.IsVisible(5, 5));
}

TEST(PathTest, OpenItemsJoinTheFigureUntilStartFigure)
{
    GraphicsPath p;
    p.AddLine(0, 0, 10, 0);
    p.AddLine(20, 0, 30, 0);        // joined by a line from (10,0)
    // Joining adds no point of its own: the third point simply has the line type instead of the
    // start type.
    ASSERT_EQ(4, p.GetPointCount());
    EXPECT_EQ(PathPointTypeLine, p.Types()[2]);
    p.StartFigure();
    p.AddLine(0, 10, 10, 10);
    EXPECT_EQ(PathPointTypeStart, p.Types()[4]);
    p.AddRectangle(RectF(0, 0, 5, 5));
    EXPECT_EQ(PathPointTypeStart, p.Types()[6]) << "closed shapes start their own figure";
    EXPECT_TRUE(p.Types().back() & PathPointTypeCloseSubpath);
}

TEST(PathTest, FillModeDecidesTheInsideOfAStar)
{
    PointF star[5];
    for (int i = 0; i < 5; ++i)
    {
        // Steps of 144 degrees visit every second tip of a pentagon, so the edges cross and wind
        // twice around the centre. Twice is even, hence outside in alternate mode, but not zero,
        // hence inside in winding mode. The tip near (50, 15) is enclosed once and is inside
        // either way.
        double a = (-90 + i * 144) * M_PI / 180;
        star[i] = PointF(REAL(50 + 40 * std::cos(a)), REAL(50 + 40 * std::sin(a)));
    }
    GraphicsPath p;
    p.AddPolygon(star, 5);
    EXPECT_FALSE(p.IsVisible(50, 52)) << "alternate: the centre is outside";
    p.SetFillMode(FillModeWinding);
    EXPECT_TRUE(p.IsVisible(50, 52)) << "winding: the centre is inside";
    EXPECT_TRUE(p.IsVisible(50, 15));
}

TEST(PathTest, FlattenKeepsTheCurveWithinFlatness)
{
    GraphicsPath p;
    p.AddEllipse(0, 0, 200, 200);
    ASSERT_EQ(Ok, p.Flatten(nullptr, 0.25f));
    // With radius 100 a chord may span about 8 degrees before it strays 0.25 from the circle, so
    // roughly 45 chords are needed and 16 is a loose lower limit.
    ASSERT_GT(p.GetPointCount(), 16);
    for (size_t i = 0; i < p.Points().size(); ++i)
    {
        // The type byte also carries flags such as the close mark, so it is masked before the
        // comparison.
        EXPECT_NE(PathPointTypeBezier, p.Types()[i] & PathPointTypePathTypeMask);
        double r = std::hypot(p.Points()[i].X - 100.0, p.Points()[i].Y - 100.0);
        EXPECT_NEAR(100, r, 0.05) << "flattened points lie on the circle (Bezier arcs are within 0.03)";
    }
    // Chords between them stay within the flatness.
    for (size_t i = 1; i < p.Points().size(); ++i)
    {
        double mx = (p.Points()[i].X + p.Points()[i - 1].X) / 2.0, my = (p.Points()[i].Y + p.Points()[i - 1].Y) / 2.0;
        // A chord is furthest from the circle at its midpoint, so one probe for each chord is
        // enough. The extra 0.03 allows for the Bezier arcs themselves.
        EXPECT_LT(100 - std::hypot(mx - 100, my - 100), 0.25 + 0.03);
    }
}

TEST(PathTest, TransformMovesEveryPoint)
{
    GraphicsPath p;
    p.AddRectangle(RectF(1, 1, 2, 3));
    Matrix m;
    m.Scale(8, 8);
    p.Transform(&m);
    RectF b;
    p.GetBounds(&b);
    // Scaling small whole numbers by 8 is exact in floating point, so no tolerance is needed.
    EXPECT_TRUE(b.Equals(RectF(8, 8, 16, 24)));
}

TEST(PathTest, WidenGivesTheStrokeAreaEvenForSmallCoordinates)
{
    // A pen of width 1 on a path scaled to 8 units: about a unit wide.
    GraphicsPath p;
    p.AddLine(0.0f, 0.0f, 0.5f, 0.0f);
    Matrix up;
    up.Scale(8, 8);
    p.Transform(&up);
    Pen pen(Color(Color::Black), 1);
    ASSERT_EQ(Ok, p.Widen(&pen));
    EXPECT_EQ(FillModeWinding, p.GetFillMode());
    RectF b;
    p.GetBounds(&b);
    EXPECT_NEAR(1.0, b.Height, 1e-3);
    // The line is 0.5 * 8 = 4 long, and the pen's flat caps add nothing to it.
    EXPECT_NEAR(4.0, b.Width, 1e-3);
    // The pen of width 1 reaches 0.5 to each side of the line, so 0.4 is inside and 0.6 outside.
    EXPECT_TRUE(p.IsVisible(2, 0.4f));
    EXPECT_FALSE(p.IsVisible(2, 0.6f));
}

TEST(PathTest, OutlineHitTestUsesPenWidthJoinsAndCaps)
{
    GraphicsPath p;
    PointF corner[3] = { PointF(0, 0), PointF(100, 0), PointF(100, 100) };
    p.AddLines(corner, 3);
    Pen pen(Color(Color::Black), 10);
    // A width of 10 reaches 5 to each side, which puts 4 on the stroke and 6 off it.
    EXPECT_TRUE(p.IsOutlineVisible(50, 4, &pen));
    EXPECT_FALSE(p.IsOutlineVisible(50, 6, &pen));
    EXPECT_TRUE(p.IsOutlineVisible(104, 50, &pen));
    // A bevel would cut the corner from (100, -5) to (105, 0) and leave this point out, as 103 + 3
    // is more than 105.
    EXPECT_TRUE(p.IsOutlineVisible(103, -3, &pen)) << "the miter corner";
    EXPECT_FALSE(p.IsOutlineVisible(-3, 0, &pen)) << "flat start cap";
    pen.SetStartCap(LineCapSquare);
    // A square cap extends the line by half the pen's width, to x = -5. The flat cap has to be
    // tested first because the same pen is changed here.
    EXPECT_TRUE(p.IsOutlineVisible(-3, 0, &pen));
}

TEST(PathTest, PiesStartAtTheCentre)
{
    GraphicsPath p;
    p.AddPie(0, 0, 100, 100, 0, 90);
    EXPECT_NEAR(50, FirstPoint(p).X, 1e-4);
    EXPECT_NEAR(50, FirstPoint(p).Y, 1e-4);
    // The sweep from 0 to 90 covers the quarter to the lower right; this point is about 28 from
    // the centre, within the radius of 50.
    EXPECT_TRUE(p.IsVisible(70, 70));
    EXPECT_FALSE(p.IsVisible(30, 70)) << "the quarter below-left is outside";
}

TEST(PathTest, BadArgumentsAddNothing)
{
    GraphicsPath p;
    PointF one(1, 1);
    EXPECT_EQ(InvalidParameter, p.AddPolygon(&one, 1));
    // A rectangle of zero width has no ellipse to take an arc from.
    EXPECT_EQ(InvalidParameter, p.AddArc(0, 0, 0, 10, 0, 90));
    // A Bezier run needs a start point and three more for each segment, so a single point is
    // refused.
    EXPECT_EQ(InvalidParameter, p.AddBeziers(&one, 1));
    EXPECT_EQ(0, p.GetPointCount());
    EXPECT_EQ(InvalidParameter, p.GetLastStatus());
    EXPECT_EQ(Ok, p.GetLastStatus()) << "reading the status clears it";
}

TEST(PathTest, AddStringAddsGlyphOutlinesInsideTheLayout)
{
    FontFamily family("Arial");
    GraphicsPath p;
    ASSERT_EQ(Ok, p.AddString("Hi", -1, &family, FontStyleRegular, 40, RectF(10, 10, 200, 100), nullptr));
    ASSERT_GT(p.GetPointCount(), 8);
    RectF b;
    p.GetBounds(&b);
    EXPECT_GT(b.X, 10);
    EXPECT_GT(b.Y, 10);
    EXPECT_LT(b.GetRight(), 10 + 200);
    EXPECT_LT(b.Height, 40);
    // At an em size of 40 the H should be about 0.72 * 40 = 29 high, between the limits of 20 and
    // 40.
    EXPECT_GT(b.Height, 20) << "capital H is about 0.72 em tall";
}

TEST(PathTest, AddPathJoinsOnlyWhenAskedTo)
{
    GraphicsPath tail;
    tail.AddLine(10, 0, 20, 0);
    GraphicsPath joined;
    joined.AddLine(0, 0, 5, 0);
    joined.AddPath(&tail, true);
    // Index 2 is the tail's first point. When connected it turns from a start into a line, which
    // bridges the gap from (5, 0) to (10, 0).
    EXPECT_EQ(PathPointTypeLine, joined.Types()[2]);
    GraphicsPath separate;
    separate.AddLine(0, 0, 5, 0);
    separate.AddPath(&tail, false);
    EXPECT_EQ(PathPointTypeStart, separate.Types()[2]);
    // Source and target are the same object here, so the four points being read belong to the
    // arrays that grow. Code that appends must not rely on iterators into them staying valid.
    separate.AddPath(&separate, false);
    EXPECT_EQ(8, separate.GetPointCount()) << "appending a path to itself doubles it";
}
