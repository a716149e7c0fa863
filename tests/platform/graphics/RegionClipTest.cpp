// Regions and Graphics clips: every combine mode, exact bounds, clips kept
// in device space, saved states, and clips that take effect in drawing.
#include "GraphicsEnumNames.h"
#include "GraphicsTestSupport.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/Region.h"
#include "support/CaseNames.h"

using namespace gfx;
using namespace gfxtest;

namespace
{

// Checks what a region or a clip lets through, by probing single points and pixels and by
// comparing bounding boxes. One table of combine modes drives two tests, one on a Region and one
// on the clip of a Graphics, so both are held to the same answers. The clip and transform tests
// draw on small white canvases and read pixels or bounds back, with the world transform deciding
// the units of each answer. The last suite draws a shape twice, with and without a clip elsewhere,
// and compares the two canvases.
const RectF kA(0, 0, 20, 20);
const RectF kB(10, 10, 20, 20);

// Probes: only in A, in both, only in B, in neither.
const PointF kOnlyA(5, 5), kBoth(15, 15), kOnlyB(25, 25), kNeither(25, 5);

} // namespace

// The first operand is kA and the second kB. bounds is the enclosing box and not the area: Xor has
// a hole at 10..20 and still reports 0,0,30,30. The probe kNeither at 25,5 lies inside that box,
// so a region reduced to its box is caught there.
struct CombineCase
{
    CombineMode mode;
    bool onlyA, both, onlyB, neither;
    RectF bounds;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case names its mode
// and not the raw bytes of the struct.
void PrintTo(const CombineCase& c, std::ostream* os)
{
    PrintFields(os, c.mode);
}

class CombineTest : public ::testing::TestWithParam<CombineCase>
{
};

TEST_P(CombineTest, RegionHasTheCombinedArea)
{
    const CombineCase& c = GetParam();
    Region r(kA);
    Region b(kB);
    // Combine changes r in place with b as the right operand. The sides matter for two modes:
    // Exclude keeps kA without kB, Complement keeps kB without kA.
    ASSERT_EQ(Ok, r.Combine(&b, c.mode));
    EXPECT_EQ(c.onlyA, r.IsVisible(kOnlyA));
    EXPECT_EQ(c.both, r.IsVisible(kBoth));
    EXPECT_EQ(c.onlyB, r.IsVisible(kOnlyB));
    EXPECT_EQ(c.neither, r.IsVisible(kNeither));
    RectF bounds;
    r.GetBounds(&bounds);
    EXPECT_TRUE(bounds.Equals(c.bounds)) << bounds.X << "," << bounds.Y << " " << bounds.Width << "x" << bounds.Height;
}

TEST_P(CombineTest, ClipLimitsDrawingToTheCombinedArea)
{
    const CombineCase& c = GetParam();
    auto canvas = Canvas(40, 40);
    Graphics g(canvas.get());
    // This puts kA in place as the left operand, so the mode in the next call works on the same
    // pair as in the Region test.
    g.SetClip(kA);
    g.SetClip(kB, c.mode);
    SolidBrush red(Color(Color::Red));
    // The fill covers the whole canvas, so only the clip can keep a probe from turning red.
    g.FillRectangle(&red, 0, 0, 40, 40);
    auto painted = [&](PointF p) { return Px(*canvas, int(p.X), int(p.Y)) == Color::Red; };
    EXPECT_EQ(c.onlyA, painted(kOnlyA));
    EXPECT_EQ(c.both, painted(kBoth));
    EXPECT_EQ(c.onlyB, painted(kOnlyB));
    EXPECT_EQ(c.neither, painted(kNeither));
}

// Intersect runs from the larger left edge, 10, to the smaller right edge, 20, hence 10,10,10,10.
// Exclude and Complement each leave an L shape, whose box is still the full kA or kB.
INSTANTIATE_TEST_SUITE_P(Modes, CombineTest,
    ::testing::Values(CombineCase{ CombineModeReplace, false, true, true, false, kB },
        CombineCase{ CombineModeIntersect, false, true, false, false, RectF(10, 10, 10, 10) },
        CombineCase{ CombineModeUnion, true, true, true, false, RectF(0, 0, 30, 30) },
        CombineCase{ CombineModeXor, true, false, true, false, RectF(0, 0, 30, 30) },
        CombineCase{ CombineModeExclude, true, false, false, false, kA },
        CombineCase{ CombineModeComplement, false, false, true, false, kB }), PrintedName());

TEST(RegionTest, BoundsAreExactForRectangles)
{
    Region r(RectF(0, 0, 20, 20));
    // The excluded rectangle spans x 10..40 and y -5..25, the full height of the right half, so
    // what remains is again a rectangle, 10 wide and 20 high.
    r.Exclude(RectF(10, -5, 30, 30));
    RectF b;
    r.GetBounds(&b);
    EXPECT_TRUE(b.Equals(RectF(0, 0, 10, 20)));

    Region gone(RectF(0, 0, 10, 10));
    gone.Exclude(RectF(-1, -1, 20, 20));
    EXPECT_TRUE(gone.IsEmpty());

    // A default Region is infinite, and its bounds are a fixed box from -4194304 to 4194304 on
    // both axes. Intersecting it with a rectangle must give exactly that rectangle.
    Region infinite;
    EXPECT_TRUE(infinite.IsInfinite());
    infinite.GetBounds(&b);
    EXPECT_TRUE(b.Equals(RectF(-4194304, -4194304, 8388608, 8388608)));
    infinite.Intersect(RectF(1, 2, 3, 4));
    infinite.GetBounds(&b);
    EXPECT_TRUE(b.Equals(RectF(1, 2, 3, 4)));
}

TEST(RegionTest, PathRegionsUseTheFillModeAndTransform)
{
    GraphicsPath circle;
    circle.AddEllipse(0, 0, 100, 100);
    Region r(&circle);
    EXPECT_TRUE(r.IsVisible(50, 50));
    // The circle has its centre at 50,50 and radius 50. The point 5,5 is about 63.6 away, inside
    // the box but outside the curve.
    EXPECT_FALSE(r.IsVisible(5, 5));
    r.Translate(100, 0);
    EXPECT_TRUE(r.IsVisible(150, 50));
    EXPECT_FALSE(r.IsVisible(50, 50));
    RectF b;
    r.GetBounds(&b);
    EXPECT_NEAR(100, b.X, 0.1);
    EXPECT_NEAR(100, b.Width, 0.2);
}

TEST(ClipTest, ClipStaysInDeviceSpaceWhileTheTransformChanges)
{
    auto canvas = Canvas(50, 50);
    Graphics g(canvas.get());
    g.SetClip(RectF(0, 0, 10, 10));
    g.TranslateTransform(5, 5);
    RectF b;
    // The clip stays at device 0..10. World is device minus 5, so it reads as -5..5.
    g.GetClipBounds(&b);
    EXPECT_TRUE(b.Equals(RectF(-5, -5, 10, 10))) << "world bounds move against the transform";
    SolidBrush red(Color(Color::Red));
    // In device pixels the fill covers 5..45 and the clip cuts it at 10, so red runs from 5 to 9.
    // Pixel 10 is outside because the right edge is exclusive.
    g.FillRectangle(&red, 0, 0, 40, 40);
    EXPECT_TRUE(PixelNear(*canvas, 9, 9, Color::Red));
    EXPECT_TRUE(PixelNear(*canvas, 10, 10, Color::White));
    EXPECT_TRUE(PixelNear(*canvas, 4, 4, Color::White)) << "outside the translated fill";
}

TEST(ClipTest, ClipBoundsComeBackInWorldUnits)
{
    // A view at 8 pixels per grid unit clips to the grid rectangle 0,0,2,3.
    auto canvas = Canvas(64, 64);
    Graphics g(canvas.get());
    g.ScaleTransform(8, 8);
    // The transform in force now turns the rectangle into device 0,0,16,24. Later transform
    // changes alter only how it is read back.
    g.SetClip(RectF(0, 0, 2, 3));
    RectF b;
    g.GetClipBounds(&b);
    EXPECT_TRUE(b.Equals(RectF(0, 0, 2, 3)));
    g.ResetTransform();
    g.GetClipBounds(&b);
    EXPECT_TRUE(b.Equals(RectF(0, 0, 16, 24)));
    g.ResetClip();
    g.GetClipBounds(&b);
    EXPECT_TRUE(b.Equals(RectF(-4194304, -4194304, 8388608, 8388608)));
    // With the clip reset, only the visible bounds are limited by the 64 by 64 canvas.
    g.GetVisibleClipBounds(&b);
    EXPECT_TRUE(b.Equals(RectF(0, 0, 64, 64)));
}

TEST(ClipTest, PathClipExcludesWhatIsOutsideTheShape)
{
    auto canvas = Canvas(100, 100);
    Graphics g(canvas.get());
    Region clip;    // everything but two circles, as around connector glyphs
    GraphicsPath circles;
    circles.AddEllipse(10, 10, 30, 30);
    circles.AddEllipse(60, 60, 30, 30);
    clip.Exclude(&circles);
    g.SetClip(&clip);
    Pen pen(Color(Color::Blue), 3);
    // The diagonal passes through both circle centres, 25,25 and 75,75, each with radius 15. The
    // point 50,50 is about 35 from either centre, so the line shows there.
    g.DrawLine(&pen, 0, 0, 99, 99);
    EXPECT_TRUE(PixelNear(*canvas, 25, 25, Color::White)) << "inside the first circle";
    EXPECT_TRUE(PixelNear(*canvas, 75, 75, Color::White));
    EXPECT_TRUE(PixelNear(*canvas, 50, 50, Color::Blue));
    EXPECT_TRUE(PixelNear(*canvas, 5, 5, Color::Blue));
}

TEST(ClipTest, SaveRestoreBringsBackClipTransformAndSettings)
{
    auto canvas = Canvas(40, 40);
    Graphics g(canvas.get());
    g.SetClip(RectF(0, 0, 20, 20));
    GraphicsState state = g.Save();
    g.SetClip(RectF(0, 0, 5, 5), CombineModeIntersect);
    g.TranslateTransform(3, 3);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    // The inner state is saved on top of the first one. Restoring the first drops it, so the later
    // Restore(inner) answers Ok and changes nothing.
    GraphicsState inner = g.Save();
    ASSERT_EQ(Ok, g.Restore(state));
    EXPECT_EQ(SmoothingModeNone, g.GetSmoothingMode());
    Matrix m;
    g.GetTransform(&m);
    EXPECT_TRUE(m.IsIdentity());
    RectF b;
    g.GetClipBounds(&b);
    EXPECT_TRUE(b.Equals(RectF(0, 0, 20, 20)));
    EXPECT_EQ(Ok, g.Restore(inner)) << "a state saved after the restored one is gone";
    g.GetClipBounds(&b);
    EXPECT_TRUE(b.Equals(RectF(0, 0, 20, 20)));
}

TEST(ClipTest, ClearFillsOnlyTheClipAndEmptyClipDrawsNothing)
{
    auto canvas = Canvas(20, 20);
    Graphics g(canvas.get());
    g.SetClip(RectF(5, 5, 5, 5));
    g.Clear(Color(0x80FF0000));
    EXPECT_TRUE(PixelNear(*canvas, 6, 6, 0x80FF0000)) << "clear replaces, it does not blend";
    EXPECT_TRUE(PixelNear(*canvas, 4, 4, Color::White));
    // The new rectangle shares nothing with the clip at 5..10, so the intersection is empty.
    // Drawing then still succeeds and leaves no pixel.
    g.SetClip(RectF(50, 50, 5, 5), CombineModeIntersect);
    EXPECT_TRUE(g.IsClipEmpty());
    SolidBrush red(Color(Color::Red));
    EXPECT_EQ(Ok, g.FillRectangle(&red, 0, 0, 20, 20));
    EXPECT_EQ(0, CountWhere(*canvas, [](ARGB c) { return c == Color::Red; }));
}

TEST(TransformTest, WorldTransformsComposeInTheirOrder)
{
    auto canvas = Canvas(60, 60);
    Graphics g(canvas.get());
    g.TranslateTransform(30, 10);
    g.RotateTransform(90);      // prepend: rotate, then translate
    SolidBrush red(Color(Color::Red));
    // A point x,y turns into -y,x and then moves to 30-y, 10+x. In the other order the rectangle
    // would land at negative x, off the canvas.
    g.FillRectangle(&red, 0, 0, 20, 5);     // becomes x 25..30, y 10..30
    Rect painted = BoundsWhere(*canvas, [](ARGB c) { return c == Color::Red; });
    EXPECT_TRUE(painted.Equals(Rect(25, 10, 5, 20))) << painted.X << "," << painted.Y << " " << painted.Width << "x"
                                                     << painted.Height;

    g.ResetTransform();
    g.ScaleTransform(2, 2);
    // Appended, the move is not scaled: 5 * 2 + 10 = 20. Prepended, it would give (5 + 10) * 2 =
    // 30.
    g.TranslateTransform(10, 0, MatrixOrderAppend);     // scale, then move 10 pixels
    PointF p(5, 5);
    g.TransformPoints(CoordinateSpaceDevice, CoordinateSpaceWorld, &p, 1);
    EXPECT_FLOAT_EQ(20, p.X);
    EXPECT_FLOAT_EQ(10, p.Y);
}

TEST(TransformTest, PageUnitScalesWorldUnits)
{
    auto canvas = Canvas(100, 100);
    Graphics g(canvas.get());
    g.SetPageUnit(UnitPoint);   // 96/72 pixels per unit
    PointF p(72, 36);
    g.TransformPoints(CoordinateSpaceDevice, CoordinateSpaceWorld, &p, 1);
    EXPECT_FLOAT_EQ(96, p.X);
    EXPECT_FLOAT_EQ(48, p.Y);
}

// A clip that is no intersection of shapes is applied as a mask; the mask
// and the drawing's group cover only the shape's reach, so that shape must
// come out whole: miter tips, anchor and custom caps and wide pens reach
// well past the path's points.
struct MaskedShapeCase
{
    const char* name;
    // Runs once on each canvas, so it must set up its own pen or brush and give the same result
    // both times.
    std::function<void(Graphics&)> draw;
    Point reach;        // inside the shape, more than two pixels past its path's points
};

void PrintTo(const MaskedShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class MaskedClipTest : public ::testing::TestWithParam<MaskedShapeCase>
{
};

TEST_P(MaskedClipTest, TheWholeShapeIsDrawnWithAndWithoutAClipAwayFromIt)
{
    auto plain = Canvas(80, 80);
    auto masked = Canvas(80, 80);
    {
        Graphics g(plain.get());
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        GetParam().draw(g);
    }
    {
        Graphics g(masked.get());
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        GraphicsPath away;
        // The ellipse fills 74..78, beyond the compared area, yet its curved edge makes the clip
        // more than a plain rectangle.
        away.AddEllipse(74.0f, 74.0f, 4.0f, 4.0f);
        Region excluded(&away);
        ASSERT_EQ(Ok, g.ExcludeClip(&excluded));
        GetParam().draw(g);
    }
    int differing = 0;
    // Stopping at 72 keeps the excluded ellipse and its soft rim out of the comparison.
    for (int y = 0; y < 72; y++)
        for (int x = 0; x < 72; x++)
            differing += Px(*plain, x, y) != Px(*masked, x, y);
    EXPECT_EQ(0, differing);
    const Point p = GetParam().reach;
    // Equal canvases alone would also pass if both lacked the shape's outer part, so the reach
    // must differ from the white background on each.
    EXPECT_NE(0xFFFFFFFFu, Px(*plain, p.X, p.Y)) << "the shape's reach is drawn";
    EXPECT_NE(0xFFFFFFFFu, Px(*masked, p.X, p.Y)) << "the shape's reach is drawn under the clip";
}

INSTANTIATE_TEST_SUITE_P(Shapes, MaskedClipTest,
    ::testing::Values(
        MaskedShapeCase{ "SharpMiterJoin", [](Graphics& g) {
            // The arms meet at 40,40 with a half angle of about 18.4 degrees, so the miter ratio
            // is about 3.2, under the limit of 10. The tip reaches 3 * 3.2, about 9.5 pixels, past
            // the point, and the probe sits 6 past it.
            Pen pen(Color(0xFF0000C0), 6.0f);
            pen.SetLineJoin(LineJoinMiter);
            pen.SetMiterLimit(10.0f);
            const PointF v[] = { PointF(10, 30), PointF(40, 40), PointF(10, 50) };
            g.DrawLines(&pen, v, 3);
        }, Point(46, 40) },
        MaskedShapeCase{ "ArrowAnchorCap", [](Graphics& g) {
            // The line alone covers y 37.5..42.5, so only the cap can colour the probe at y 44.
            Pen pen(Color(0x80000000), 5.0f);
            pen.SetEndCap(LineCapArrowAnchor);
            g.DrawLine(&pen, PointF(20, 40), PointF(40, 40));
        }, Point(31, 44) },
        MaskedShapeCase{ "WideCurve", [](Graphics& g) {
            // At 40,40 the curve runs level, and half the pen's width puts its upper edge at 35.5,
            // just above the probe's row.
            Pen pen(Color(0xFF008000), 9.0f);
            const PointF v[] = { PointF(10, 60), PointF(40, 40), PointF(60, 60) };
            g.DrawCurve(&pen, v, 3);
        }, Point(40, 36) },
        MaskedShapeCase{ "FilledEllipse", [](Graphics& g) {
            SolidBrush brush(Color(0xC0C00000));
            g.FillEllipse(&brush, 25.0f, 25.0f, 30.0f, 30.0f);
        }, Point(40, 40) }),
    PrintedName());
