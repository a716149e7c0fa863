// The shared drawing helpers: the figures' pieces, null pens and brushes,
// the text rendering hint, the quality guard, and the bubble and tag by
// probe pixels.
#include "drawing/GraphicsQualityGuard.h"
#include "drawing/LabelBubble.h"
#include "drawing/RoundRect.h"
#include "drawing/TextHelpers.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{
// Checks the shared drawing helpers in two ways: by the points and point types of the paths they
// build, and by single pixels read back from small bitmaps. HasPoint and ArcCount read a path for
// the figure tests, whose cases state which straight edges remain for a given size and radius.
// BubbleRow scans one row of a painted bubble, so the label test can compare measured extents.
// Other tests read state back from the Graphics after a call: the last status, the text hint or
// the smoothing mode. Each test makes its own bitmap or path, so their order does not matter.
bool HasPoint(const gfx::GraphicsPath& path, float x, float y)
{
    for (const gfx::PointF& p : path.Points())
    {
        // The tolerance absorbs float rounding in sums such as w - r; the cases differ by whole
        // pixels, so neighbouring points are never confused.
        if (std::fabs(p.X - x) < 1e-3f && std::fabs(p.Y - y) < 1e-3f)
            return true;
    }
    return false;
}

// A cubic Bezier segment adds three points, two controls and an end, so twelve Bezier points mean
// four corner arcs.
int ArcCount(const gfx::GraphicsPath& path)
{
    int beziers = 0;
    for (uint8_t t : path.Types())
    {
        // The type byte also carries flags. The last point of a closed figure has the close flag
        // set and would not compare equal without the mask.
        if ((t & gfx::PathPointTypePathTypeMask) == gfx::PathPointTypeBezier)
            beziers++;
    }
    return beziers / 3;
}

// The first four fields are the input of the figure; arcs and the four edge flags are what it must
// contain.
struct FigureCase
{
    float w;
    float h;
    float r;
    bool tab;
    int arcs;
    bool top;
    bool right;
    bool bottom;
    bool left;
};

// GoogleTest finds this by argument-dependent lookup. Only the inputs are printed, not the
// expectations.
void PrintTo(const FigureCase& c, std::ostream* os)
{
    PrintFields(os, c.w, c.h, c.r, c.tab);
}

class RoundRectFigureTest : public ::testing::TestWithParam<FigureCase>
{
};

// An edge is there when both its ends are points of the figure.
TEST_P(RoundRectFigureTest, EdgesOnlyWhereTheCornersLeaveRoom)
{
    const FigureCase& c = GetParam();
    gfx::GraphicsPath path;
    AddRoundRectToPath(path, 0, 0, c.w, c.h, c.r, c.tab);
    const float w = c.w, h = c.h, r = c.r;
    EXPECT_EQ(c.arcs, ArcCount(path));
    // With w = 8 and r = 4 both ends are the one point (4, 0), so expecting no top edge there also
    // means that the arcs must put no point on it.
    EXPECT_EQ(c.top, HasPoint(path, r, 0) && HasPoint(path, w - r, 0));
    EXPECT_EQ(c.right, HasPoint(path, w, r) && HasPoint(path, w, h - r));
    if (c.tab)
    {
        // A tab has a square lower left corner, so its bottom edge ends at (0, h). With w = r = 4
        // both ends are that same corner, which the left edge supplies anyway; only w - r > 0
        // tells a real bottom edge from a single point.
        EXPECT_EQ(c.bottom, HasPoint(path, w - r, h) && HasPoint(path, 0, h) && w - r > 0);
        EXPECT_EQ(c.left, HasPoint(path, 0, h) && HasPoint(path, 0, r));
    }
    else
    {
        EXPECT_EQ(c.bottom, HasPoint(path, w - r, h) && HasPoint(path, r, h));
        EXPECT_EQ(c.left, HasPoint(path, 0, h - r) && HasPoint(path, 0, r));
    }
    // The close flag sits on the last point of the figure. Without it a pen would leave the gap
    // back to the first point open.
    EXPECT_NE(0, path.Types().back() & gfx::PathPointTypeCloseSubpath);
}

// The second case separates the axes: the top runs from 4 to w - r = 6, while h - r = 0 lies
// before r = 4 and leaves no room for the sides.
INSTANTIATE_TEST_SUITE_P(Shapes, RoundRectFigureTest, ::testing::Values(
    FigureCase{ 8, 8, 4, false, 4, false, false, false, false },    // w = h = 2r: the corner arcs only
    FigureCase{ 10, 4, 4, false, 4, true, false, true, false },     // top and bottom, no sides
    FigureCase{ 10, 10, 4, false, 4, true, true, true, true },
    FigureCase{ 4, 10, 4, true, 3, false, true, false, true },      // tab with w = r: left edge, no bottom
    FigureCase{ 10, 10, 4, true, 3, true, true, true, true }), PrintedName());

TEST(RoundRectTest, ABoxWithRadiusZeroIsAPlainRectangle)
{
    gfx::Bitmap bitmap(20, 20, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&bitmap);
    // The box starts at 2 and is 10 wide, so it covers pixels 2 to 11 and 12 is the first one
    // outside. Corner pixels are probed because rounding or a blended edge would show there first.
    FillRoundRectColor(g, 0xFFFF0000, 2, 2, 10, 10, 0);
    gfx::Color c;
    bitmap.GetPixel(2, 2, &c);
    EXPECT_EQ(0xFFFF0000u, c.GetValue());
    bitmap.GetPixel(11, 11, &c);
    EXPECT_EQ(0xFFFF0000u, c.GetValue());
    bitmap.GetPixel(12, 12, &c);
    EXPECT_EQ(0u, c.GetValue());
}

TEST(RoundRectTest, ARadiusBeyondTheSidesStillClosesTheFigure)
{
    gfx::GraphicsPath path;
    AddRoundBoxToPath(path, 0, 0, 4, 4, 10);
    // This must be an assertion that stops the test: back() on an empty list of types is
    // undefined.
    ASSERT_GT(path.GetPointCount(), 0);
    EXPECT_NE(0, path.Types().back() & gfx::PathPointTypeCloseSubpath);
}

TEST(RoundRectTest, NullPensAndBrushesDrawNothingAndLeaveTheStatus)
{
    gfx::Bitmap bitmap(20, 20, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&bitmap);
    DrawRoundRectPath(g, nullptr, 1, 1, 10, 10, 2);
    EXPECT_EQ(gfx::InvalidParameter, g.GetLastStatus());
    DrawRoundTabPath(g, nullptr, 1, 1, 10, 10, 2);
    EXPECT_EQ(gfx::InvalidParameter, g.GetLastStatus());
    DrawRoundRect(g, nullptr, 1, 1, 10, 10, 2);
    EXPECT_EQ(gfx::InvalidParameter, g.GetLastStatus());
    FillRoundRect(g, nullptr, 1, 1, 10, 10, 2);
    EXPECT_EQ(gfx::InvalidParameter, g.GetLastStatus());
    gfx::Color c;
    // (5, 5) lies well inside the box, where a fill would show.
    bitmap.GetPixel(5, 5, &c);
    EXPECT_EQ(0u, c.GetValue());
}

TEST(TextHelpersTest, AntiAliasedTextLeavesTheSystemDefaultHint)
{
    gfx::Bitmap bitmap(60, 20, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&bitmap);
    const gfx::RectF layout(0, 0, 60, 20);
    // The starting hint differs from the expected one, so the system default found afterwards can
    // only come from the call. A caller that wants another hint has to set it again.
    g.SetTextRenderingHint(gfx::TextRenderingHintAntiAlias);
    DrawTextInRect(g, "Hi", "Arial", 12, 0xFF000000, 1, 1, &layout, gfx::FontStyleRegular, true);
    EXPECT_EQ(gfx::TextRenderingHintSystemDefault, g.GetTextRenderingHint());
    g.SetTextRenderingHint(gfx::TextRenderingHintSingleBitPerPixel);
    DrawTextInRect(g, "Hi", "Arial", 12, 0xFF000000, 0, 0, &layout, gfx::FontStyleRegular, false);
    EXPECT_EQ(gfx::TextRenderingHintSingleBitPerPixel, g.GetTextRenderingHint());
}

TEST(TextHelpersTest, MeasuringMatchesTheGraphicsMeasure)
{
    gfx::Bitmap bitmap(1, 1, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&bitmap);
    gfx::RectF measured;
    MeasureTextRect(&measured, g, "New Name", "Arial", 9.6f, gfx::FontStyleRegular, 1000);
    const gfx::Font font("Arial", 9.6f, gfx::FontStyleRegular, gfx::UnitPixel);
    gfx::RectF expected;
    // A length of -1 measures the whole null-terminated string.
    g.MeasureString("New Name", -1, &font, gfx::RectF(0, 0, 1000, 100), &expected);
    EXPECT_FLOAT_EQ(expected.Width, measured.Width);
    // Two empty measurements would also agree; this rules them out.
    EXPECT_GT(measured.Width, 20.0f);
}

TEST(QualityGuardTest, RestoresTheModesAlsoWhenAnExceptionLeavesTheScope)
{
    gfx::Bitmap bitmap(1, 1, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&bitmap);
    // Both modes start at values the guard does not set, so a guard that restored nothing would be
    // noticed.
    g.SetSmoothingMode(gfx::SmoothingModeNone);
    g.SetTextRenderingHint(gfx::TextRenderingHintSingleBitPerPixelGridFit);
    try
    {
        GraphicsQualityGuard guard(g);
        EXPECT_EQ(gfx::SmoothingModeHighQuality, g.GetSmoothingMode());
        EXPECT_EQ(gfx::TextRenderingHintAntiAlias, g.GetTextRenderingHint());
        // Unwinding destroys the guard before the handler is entered, so the checks after the
        // catch see the restored modes.
        throw std::runtime_error("leave");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(gfx::SmoothingModeNone, g.GetSmoothingMode());
    EXPECT_EQ(gfx::TextRenderingHintSingleBitPerPixelGridFit, g.GetTextRenderingHint());
}

// The bubble's box: its left edge and width found by probing the fill.
struct CBubbleBox
{
    // -1 means that no painted pixel was found. Both ends are inclusive, so the width is right -
    // left + 1.
    int left = -1;
    int right = -1;
};

CBubbleBox BubbleRow(const CString& text, float x, int nominal, int row)
{
    gfx::Bitmap bitmap(200, 40, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&bitmap);
    DrawLabelBubble(g, 0x80FFFFFF, text, x, 10, 10, nominal);
    CBubbleBox box;
    for (int px = 0; px < 200; px++)
    {
        gfx::Color c;
        bitmap.GetPixel(px, row, &c);
        // Only alpha counts, so a faint anti-aliased edge pixel belongs to the box too.
        if ((c.GetValue() >> 24) != 0)
        {
            if (box.left < 0)
                box.left = px;
            box.right = px;
        }
    }
    return box;
}

TEST(LabelBubbleTest, ANarrowLabelKeepsItsLeftEdgeAWideOneGrowsBothWays)
{
    const gfx::Font font("Arial", 10, gfx::FontStyleRegular, gfx::UnitPixel);
    gfx::Bitmap scratch(1, 1, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&scratch);
    gfx::RectF m;
    g.MeasureString("Oscillator", -1, &font, gfx::RectF(0, 0, 1000, 1000), &m);

    // A nominal width of 500 is far more than the text needs, so the left edge stays at the text's
    // own start.
    const CBubbleBox narrow = BubbleRow("Oscillator", 60, 500, 14);
    EXPECT_NEAR(60 + m.X, narrow.left, 1.0);
    // Nominal width 20 px narrower than the text: 10 px further left.
    const CBubbleBox wide = BubbleRow("Oscillator", 60, static_cast<int>(m.Width) - 20, 14);
    // The cast to int drops up to a pixel: a text 48.6 wide gets nominal 28, an excess of 20.6 and
    // a shift of 10.3. The tolerance covers that and the pixel grid. Both edges shift alike, as
    // the text and so the bubble's width are the same.
    EXPECT_NEAR(narrow.left - 10, wide.left, 1.5);
    EXPECT_NEAR(narrow.right - 10, wide.right, 1.5);
    // An empty label still has a bubble 0.6 H wide.
    const CBubbleBox empty = BubbleRow("", 60, 0, 14);
    EXPECT_NEAR(0.6 * m.Height, empty.right - empty.left + 1, 2.0);
}

TEST(ValueTagTest, FlaggedTagsAreLightRedOthersWhite)
{
    gfx::Bitmap bitmap(120, 20, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&bitmap);
    DrawValueTag(g, "", 20, 2, 10, true);
    DrawValueTag(g, "", 80, 2, 10, false);
    gfx::Color c;
    // The labels are empty, so the pixel at the centre shows the plate and not a glyph. The tags
    // cover about 0 to 40 and 60 to 100, which puts the later probe at 45 in the gap between them.
    bitmap.GetPixel(20, 7, &c);
    EXPECT_EQ(0xFFFF8080u, c.GetValue());
    bitmap.GetPixel(80, 7, &c);
    EXPECT_EQ(0xFFFFFFFFu, c.GetValue());
    // 4 x size wide around x: nothing beyond.
    bitmap.GetPixel(45, 7, &c);
    EXPECT_EQ(0u, c.GetValue());
    EXPECT_EQ(gfx::TextRenderingHintAntiAlias, g.GetTextRenderingHint());
}
}
