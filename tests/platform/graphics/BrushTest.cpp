// Brushes: solid blending, linear gradients (angles, blends, presets, wrap),
// path gradients (centre, boundary, focus, clamp), hatch patterns and
// textures with their wrap modes.
#include "GraphicsEnumNames.h"
#include "GraphicsTestSupport.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/GraphicsPath.h"
#include "support/CaseNames.h"

using namespace gfx;
using namespace gfxtest;

TEST(BrushTest, SolidBrushBlendsByItsAlpha)
{
    auto canvas = Canvas(10, 10);
    Graphics g(canvas.get());
    SolidBrush half(Color(128, 255, 0, 0));
    g.FillRectangle(&half, 0, 0, 10, 10);
    // Alpha 128 leaves 127 of 255 of the white canvas: green and blue fall to 127 (0x7F), and red
    // is full in both colours.
    EXPECT_TRUE(PixelNear(*canvas, 5, 5, 0xFFFF7F7F, 2));
    g.SetCompositingMode(CompositingModeSourceCopy);
    // Source copy stores the brush colour together with its alpha of 0x80 instead of mixing it
    // with what is there.
    g.FillRectangle(&half, 0, 0, 5, 5);
    EXPECT_TRUE(PixelNear(*canvas, 2, 2, 0x80FF0000, 1)) << "source copy replaces";
}

TEST(BrushTest, LinearGradientRunsAlongItsAngle)
{
    auto canvas = Canvas(100, 100);
    Graphics g(canvas.get());
    LinearGradientBrush across(RectF(0, 0, 100, 100), Color(Color::Black), Color(Color::White), 0.0f);
    g.FillRectangle(&across, 0, 0, 100, 100);
    // Colours are taken near pixel centres: column 0 lies at 0.5 of 100, a grey of about 1 and not
    // 0, which the tolerance admits.
    EXPECT_TRUE(PixelNear(*canvas, 0, 50, 0xFF000000, 4));
    EXPECT_TRUE(PixelNear(*canvas, 50, 10, 0xFF808080, 4));
    EXPECT_TRUE(PixelNear(*canvas, 50, 90, 0xFF808080, 4)) << "constant down a column";
    EXPECT_TRUE(PixelNear(*canvas, 99, 50, 0xFFFFFFFF, 4));

    LinearGradientBrush down(RectF(0, 0, 100, 100), Color(Color::Black), Color(Color::White), LinearGradientModeVertical);
    g.FillRectangle(&down, 0, 0, 100, 100);
    EXPECT_TRUE(PixelNear(*canvas, 10, 0, 0xFF000000, 4));
    EXPECT_TRUE(PixelNear(*canvas, 90, 50, 0xFF808080, 4));

    LinearGradientBrush diagonal(RectF(0, 0, 100, 100), Color(Color::Black), Color(Color::White),
        LinearGradientModeForwardDiagonal);
    g.FillRectangle(&diagonal, 0, 0, 100, 100);
    EXPECT_TRUE(PixelNear(*canvas, 0, 0, 0xFF000000, 6)) << "the start corner takes the first colour";
    EXPECT_TRUE(PixelNear(*canvas, 99, 99, 0xFFFFFFFF, 6));
    // Along the diagonal, the corners (99, 0) and (0, 99) lie half way between start and end, so
    // they get the middle grey.
    EXPECT_TRUE(PixelNear(*canvas, 99, 0, 0xFF808080, 6)) << "the other diagonal is the middle";
}

TEST(BrushTest, LinearGradientTilesOrMirrorsOutsideItsRectangle)
{
    auto canvas = Canvas(80, 4);
    Graphics g(canvas.get());
    LinearGradientBrush brush(PointF(0, 0), PointF(40, 0), Color(Color::Black), Color(Color::White));
    g.FillRectangle(&brush, 0, 0, 80, 4);
    // Column 41 has its centre 1.5 pixels into the second stretch of 40, about 10 of 255. Tiled,
    // it is that far from black; flipped, the same distance from white.
    EXPECT_TRUE(PixelNear(*canvas, 41, 2, 0xFF000000, 16)) << "tile starts over";
    brush.SetWrapMode(WrapModeTileFlipX);
    g.FillRectangle(&brush, 0, 0, 80, 4);
    EXPECT_TRUE(PixelNear(*canvas, 41, 2, 0xFFFFFFFF, 16)) << "flip comes back";
    // Clamp is refused for a linear gradient, and the refused call leaves the earlier wrap mode in
    // force.
    EXPECT_EQ(InvalidParameter, brush.SetWrapMode(WrapModeClamp));
    EXPECT_EQ(WrapModeTileFlipX, brush.GetWrapMode());
}

TEST(BrushTest, BlendsAndPresetsShapeTheGradient)
{
    auto canvas = Canvas(101, 4);
    Graphics g(canvas.get());
    // The odd width puts the centre of pixel 50 at 50.5, exactly the middle of 101, where the
    // focus of 0.5 lies.
    LinearGradientBrush brush(PointF(0, 0), PointF(101, 0), Color(Color::Black), Color(Color::White));
    brush.SetBlendTriangularShape(0.5f);
    g.FillRectangle(&brush, 0, 0, 101, 4);
    EXPECT_TRUE(PixelNear(*canvas, 50, 2, 0xFFFFFFFF, 6)) << "the second colour at the focus";
    EXPECT_TRUE(PixelNear(*canvas, 0, 2, 0xFF000000, 6));
    EXPECT_TRUE(PixelNear(*canvas, 100, 2, 0xFF000000, 6));
    // On the rising side the triangle reaches 25.5 / 50.5, about half, so the colour is near the
    // middle grey.
    EXPECT_TRUE(PixelNear(*canvas, 25, 2, 0xFF808080, 8));

    brush.SetBlendBellShape(0.5f);
    g.FillRectangle(&brush, 0, 0, 101, 4);
    EXPECT_TRUE(PixelNear(*canvas, 50, 2, 0xFFFFFFFF, 6));
    // The gradient is grey here, so the lowest byte, blue, stands for all three colours.
    EXPECT_LT(Px(*canvas, 12, 2) & 0xFF, 0x40u) << "bell flanks stay low longer than a triangle";

    Color colors[3] = { Color(Color::Red), Color(Color::Lime), Color(Color::Blue) };
    REAL positions[3] = { 0, 0.5f, 1 };
    ASSERT_EQ(Ok, brush.SetInterpolationColors(colors, positions, 3));
    EXPECT_EQ(0, brush.GetBlendCount()) << "presets replace the blend";
    g.FillRectangle(&brush, 0, 0, 101, 4);
    EXPECT_TRUE(PixelNear(*canvas, 50, 2, 0xFF00FF00, 8));
    EXPECT_TRUE(PixelNear(*canvas, 0, 2, 0xFFFF0000, 8));
    // The first position must be 0, so a list that starts at 0.1 is refused.
    REAL badPositions[3] = { 0.1f, 0.5f, 1 };
    EXPECT_EQ(InvalidParameter, brush.SetInterpolationColors(colors, badPositions, 3));
}

TEST(BrushTest, PathGradientGoesFromSurroundToCentreInsideThePathOnly)
{
    auto canvas = Canvas(100, 100);
    Graphics g(canvas.get());
    GraphicsPath circle;
    // A circle around (50, 50) with radius 40; the distances checked below follow from it.
    circle.AddEllipse(10, 10, 80, 80);
    PathGradientBrush brush(&circle);
    brush.SetCenterColor(Color(Color::Red));
    Color blue(Color::Blue);
    // The count is passed by pointer. One colour serves for the whole boundary.
    int one = 1;
    ASSERT_EQ(Ok, brush.SetSurroundColors(&blue, &one));
    PointF centre;
    brush.GetCenterPoint(&centre);
    EXPECT_NEAR(50, centre.X, 0.5);
    EXPECT_NEAR(50, centre.Y, 0.5);
    g.FillRectangle(&brush, 0, 0, 100, 100);
    EXPECT_TRUE(PixelNear(*canvas, 50, 50, 0xFFFF0000, 12));
    EXPECT_TRUE(PixelNear(*canvas, 12, 50, 0xFF0000FF, 24));
    // The centre of pixel 30 lies 19.5 from the middle, nearly half of the radius 40, so red and
    // blue mix in about equal parts.
    EXPECT_TRUE(PixelNear(*canvas, 30, 50, 0xFF800080, 24)) << "half way between";
    EXPECT_TRUE(PixelNear(*canvas, 3, 3, 0xFFFFFFFF)) << "clamp: nothing outside the path";

    // The centre colour now fills the path shrunk to half, a radius of 20. Pixel 35 is 14.5 from
    // the middle and so plain red, where the first fill had a mixture.
    brush.SetFocusScales(0.5f, 0.5f);
    g.FillRectangle(&brush, 0, 0, 100, 100);
    EXPECT_TRUE(PixelNear(*canvas, 35, 50, 0xFFFF0000, 12)) << "inside the focus: the centre colour";
}

TEST(BrushTest, PathGradientSurroundColoursFollowThePoints)
{
    auto canvas = Canvas(100, 100);
    Graphics g(canvas.get());
    PointF square[4] = { PointF(0, 0), PointF(100, 0), PointF(100, 100), PointF(0, 100) };
    PathGradientBrush brush(square, 4);
    Color corners[4] = { Color(Color::Red), Color(Color::Lime), Color(Color::Blue), Color(Color::Yellow) };
    int n = 4;
    ASSERT_EQ(Ok, brush.SetSurroundColors(corners, &n));
    // Five colours for four points are refused. The fill after this still shows the four corner
    // colours, so the refused call has not replaced them.
    int tooMany = 5;
    Color five[5];
    EXPECT_EQ(InvalidParameter, brush.SetSurroundColors(five, &tooMany));
    g.FillRectangle(&brush, 0, 0, 100, 100);
    // The colours go with the points in order: red at the first point (0, 0), lime at (100, 0),
    // blue at (100, 100) and yellow at (0, 100).
    EXPECT_TRUE(PixelNear(*canvas, 1, 1, 0xFFFF0000, 24));
    EXPECT_TRUE(PixelNear(*canvas, 98, 1, 0xFF00FF00, 24));
    EXPECT_TRUE(PixelNear(*canvas, 98, 98, 0xFF0000FF, 24));
    EXPECT_TRUE(PixelNear(*canvas, 1, 98, 0xFFFFFF00, 24));
}

class HatchTest : public ::testing::TestWithParam<HatchStyle>
{
};

TEST_P(HatchTest, TileRepeatsEveryEightDevicePixels)
{
    HatchStyle style = GetParam();
    auto canvas = Canvas(32, 32);
    Graphics g(canvas.get());
    HatchBrush brush(style, Color(Color::Black), Color(Color::White));
    g.FillRectangle(&brush, 0, 0, 32, 32);
    // A canvas of 32 x 32 holds four tiles each way, so both the pattern and its repetition are
    // checked against PatternRow.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            // The highest bit of a row is its leftmost pixel: x = 3, and likewise x = 11, tests
            // 0x80 >> 3 = 0x10.
            bool fore = (HatchBrush::PatternRow(style, y % 8) & (0x80 >> (x % 8))) != 0;
            // ASSERT stops at the first wrong pixel, where EXPECT could report up to 1024 of them.
            ASSERT_EQ(fore ? Color::Black : Color::White, Px(*canvas, x, y)) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Styles, HatchTest,
    ::testing::Values(HatchStyleHorizontal, HatchStyleVertical, HatchStyleForwardDiagonal, HatchStyleBackwardDiagonal,
        HatchStyleCross, HatchStyleDiagonalCross, HatchStyle50Percent, HatchStyleSolidDiamond), PrintedName());

TEST(HatchTest, StylesDrawWhatTheirNamesSay)
{
    auto row = [](HatchStyle s, int y) { return HatchBrush::PatternRow(s, y); };
    EXPECT_EQ(0xFF, row(HatchStyleHorizontal, 0));
    EXPECT_EQ(0x00, row(HatchStyleHorizontal, 3));
    EXPECT_EQ(0x80, row(HatchStyleVertical, 5));
    // The set bit moves one pixel per row: forward starts at the left edge and has reached 0x10 in
    // row 3, backward starts at the right edge and has reached 0x08.
    EXPECT_EQ(0x80 >> 3, row(HatchStyleForwardDiagonal, 3)) << "down to the right";
    EXPECT_EQ(0x01 << 3, row(HatchStyleBackwardDiagonal, 3)) << "down to the left";
    EXPECT_EQ(0xFF, row(HatchStyleCross, 0));
    EXPECT_EQ(0x80, row(HatchStyleCross, 4));
    // Both diagonals together: 0x20 | 0x04 = 0x24 in row 2.
    EXPECT_EQ((0x80 >> 2) | (0x01 << 2), row(HatchStyleDiagonalCross, 2));

    // An unknown style leaves an error status but a readable brush that falls back to horizontal
    // lines. The background argument is left out so that its default shows too.
    HatchBrush bad(HatchStyle(60), Color(Color::Black));
    EXPECT_EQ(InvalidParameter, bad.GetLastStatus());
    EXPECT_EQ(HatchStyleHorizontal, bad.GetHatchStyle());
    Color back;
    bad.GetBackgroundColor(&back);
    EXPECT_EQ(Color::Black, back.GetValue()) << "the default background";
}

TEST(HatchTest, PatternStaysOnDevicePixelsUnderTransforms)
{
    auto canvas = Canvas(16, 16);
    Graphics g(canvas.get());
    g.ScaleTransform(3, 3);
    HatchBrush brush(HatchStyleHorizontal, Color(Color::Black), Color(Color::White));
    // Six units scaled by three cover 18 device pixels, more than the canvas. Row 8 is the first
    // row of the second tile and black; a pattern scaled along would have its line on rows 0 to 2
    // and leave row 8 white.
    g.FillRectangle(&brush, 0, 0, 6, 6);
    EXPECT_EQ(Color::Black, Px(*canvas, 5, 8));
    EXPECT_EQ(Color::White, Px(*canvas, 5, 9)) << "one-pixel lines, not three";
}

namespace
{

// 2 x 2: red, green / blue, yellow.
std::unique_ptr<Bitmap> Quad()
{
    // Four different colours, so that a flip in x can be told from a flip in y.
    auto bmp = std::make_unique<Bitmap>(2, 2, PixelFormat32bppARGB);
    bmp->SetPixel(0, 0, Color(Color::Red));
    bmp->SetPixel(1, 0, Color(Color::Lime));
    bmp->SetPixel(0, 1, Color(Color::Blue));
    bmp->SetPixel(1, 1, Color(Color::Yellow));
    return bmp;
}

} // namespace

struct TextureCase
{
    WrapMode wrap;
    ARGB at2x0;     // the pixel right of the first tile
    ARGB at0x2;     // the pixel below it
};

void PrintTo(const TextureCase& c, std::ostream* os)
{
    PrintFields(os, c.wrap);
}

class TextureTest : public ::testing::TestWithParam<TextureCase>
{
};

TEST_P(TextureTest, WrapModeDecidesWhatLiesBesideTheImage)
{
    const TextureCase& c = GetParam();
    auto image = Quad();
    auto canvas = Canvas(8, 8);
    Graphics g(canvas.get());
    // Smoothing would mix neighbouring texels in so small an image; nearest neighbour keeps the
    // colours exact for EXPECT_EQ.
    g.SetInterpolationMode(InterpolationModeNearestNeighbor);
    TextureBrush brush(image.get(), c.wrap);
    g.FillRectangle(&brush, 0, 0, 8, 8);
    EXPECT_EQ(Color::Red, Px(*canvas, 0, 0));
    EXPECT_EQ(Color::Yellow, Px(*canvas, 1, 1));
    EXPECT_EQ(c.at2x0, Px(*canvas, 2, 0));
    EXPECT_EQ(c.at0x2, Px(*canvas, 0, 2));
}

// Plain tiling starts over with red at (2, 0) and (0, 2). A flip in x repeats the right column
// first, lime, and a flip in y the bottom row first, blue. Clamp paints nothing beyond the image,
// so the white canvas shows.
INSTANTIATE_TEST_SUITE_P(Wraps, TextureTest,
    ::testing::Values(TextureCase{ WrapModeTile, Color::Red, Color::Red },
        TextureCase{ WrapModeTileFlipX, Color::Lime, Color::Red },
        TextureCase{ WrapModeTileFlipY, Color::Red, Color::Blue },
        TextureCase{ WrapModeTileFlipXY, Color::Lime, Color::Blue },
        TextureCase{ WrapModeClamp, Color::White, Color::White }), PrintedName());

TEST(TextureTest, BrushKeepsItsOwnCopyAndFollowsItsTransform)
{
    auto image = Quad();
    TextureBrush brush(image.get());
    image->SetPixel(0, 0, Color(Color::Black));     // after the brush was made
    auto canvas = Canvas(8, 8);
    Graphics g(canvas.get());
    g.SetInterpolationMode(InterpolationModeNearestNeighbor);
    // Each texel now covers two by two pixels: (1, 1) still falls in the red texel, and (2, 1) is
    // the first column of the lime one.
    brush.ScaleTransform(2, 2);
    g.FillRectangle(&brush, 0, 0, 8, 8);
    EXPECT_EQ(Color::Red, Px(*canvas, 1, 1)) << "unchanged copy, two pixels per texel";
    EXPECT_EQ(Color::Lime, Px(*canvas, 2, 1));
}
