// Bitmaps: pixel formats, straight ARGB access, LockBits, Clone, drawing
// onto every format, and DrawImage with source rectangles and colour
// matrices.
#include "GraphicsEnumNames.h"
#include "GraphicsTestSupport.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/ImageAttributes.h"
#include "support/CaseNames.h"

#include <cstring>
#include <vector>

using namespace gfx;
using namespace gfxtest;

// One format with the colour handed to SetPixel and the one GetPixel must give back, which differ
// where the format has no alpha.
struct FormatCase
{
    PixelFormat format;
    ARGB written;
    ARGB read;
    int tolerance;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    PrintFields(os, PixelFormatName(c.format), c.written);
}

class FormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTest, SetPixelThenGetPixelInStraightArgb)
{
    const FormatCase& c = GetParam();
    Bitmap bmp(3, 2, c.format);
    ASSERT_EQ(Ok, bmp.GetLastStatus());
    EXPECT_EQ(c.format, bmp.GetPixelFormat());
    ASSERT_EQ(Ok, bmp.SetPixel(2, 1, Color(c.written)));
    EXPECT_TRUE(PixelNear(bmp, 2, 1, c.read, c.tolerance));
    // Pixel (0, 0) has not been written, so it still shows what the constructor left there.
    EXPECT_TRUE(PixelNear(bmp, 0, 0, IsAlphaPixelFormat(c.format) ? 0x00000000 : 0xFF000000))
        << "new bitmaps are transparent black, or black without alpha";
    // On a 3 x 2 bitmap the last valid pixel is (2, 1); x = 3 and y = 2 are each one past the end.
    EXPECT_EQ(InvalidParameter, bmp.SetPixel(3, 0, Color(c.written)));
    Color ignored;
    EXPECT_EQ(InvalidParameter, bmp.GetPixel(0, 2, &ignored));
}

// The premultiplied format needs a tolerance because its rounding loses detail: channel 0x80 at
// alpha 0x80 is stored as 64 and comes back as about 127.5. The formats without alpha drop it
// without blending, so 0x10203040 reads as 0xFF203040.
INSTANTIATE_TEST_SUITE_P(Formats, FormatTest,
    ::testing::Values(FormatCase{ PixelFormat32bppARGB, 0x80FF8040, 0x80FF8040, 0 },
        FormatCase{ PixelFormat32bppPARGB, 0x80FF8040, 0x80FF8040, 2 },
        FormatCase{ PixelFormat24bppRGB, 0x80FF8040, 0xFFFF8040, 0 },
        FormatCase{ PixelFormat32bppRGB, 0x10203040, 0xFF203040, 0 }), PrintedName());

TEST(BitmapTest, ImpossibleSizesGiveAnEmptyImageThatDrawsNothing)
{
    Bitmap none(0, 10);
    EXPECT_EQ(InvalidParameter, none.GetLastStatus());
    EXPECT_EQ(0u, none.GetWidth());
    // A Graphics can be made on the failed bitmap; the error then comes from the drawing call.
    Graphics g(&none);
    SolidBrush red(Color(Color::Red));
    EXPECT_EQ(InvalidParameter, g.FillRectangle(&red, 0, 0, 5, 5));
    auto canvas = Canvas(10, 10);
    Graphics onCanvas(canvas.get());
    EXPECT_EQ(InvalidParameter, onCanvas.DrawImage(&none, 0.0f, 0.0f));
    EXPECT_EQ(0, CountWhere(*canvas, NotWhite));
}

TEST(BitmapTest, LockBitsReadsAndWritesInTheRequestedFormat)
{
    Bitmap bmp(4, 3, PixelFormat32bppARGB);
    bmp.SetPixel(1, 1, Color(0x80FF0000));
    // Covers the bitmap pixels (1, 1) to (2, 2). Scan0 points at the first pixel of this area, not
    // of the bitmap.
    Rect area(1, 1, 2, 2);
    BitmapData data;
    ASSERT_EQ(Ok, bmp.LockBits(&area, ImageLockModeRead | ImageLockModeWrite, PixelFormat24bppRGB, &data));
    EXPECT_EQ(2u, data.Width);
    EXPECT_EQ(2u, data.Height);
    // Two pixels of three bytes make 6, rounded up to 8.
    EXPECT_EQ(8, data.Stride) << "rows padded to four bytes";
    auto* p = static_cast<uint8_t*>(data.Scan0);
    EXPECT_EQ(0x00, p[0]);
    EXPECT_EQ(0xFF, p[2]) << "blue, green, red order";
    // One lock at a time: until UnlockBits, a second lock and single pixel access both give
    // WrongState.
    BitmapData again;
    EXPECT_EQ(WrongState, bmp.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &again));
    Color c;
    EXPECT_EQ(WrongState, bmp.GetPixel(0, 0, &c)) << "locked";
    // The offset is one stride of 8 plus one pixel of 3 bytes, which is bitmap pixel (2, 2) since
    // the area starts at (1, 1). Its green and red were 0 from the start, so it ends as pure blue.
    p[8 + 3] = 0xFF;    // second row, second pixel: blue 0xFF (first byte of that pixel)
    ASSERT_EQ(Ok, bmp.UnlockBits(&data));
    EXPECT_TRUE(PixelNear(bmp, 2, 2, 0xFF0000FF));
    EXPECT_TRUE(PixelNear(bmp, 1, 1, 0xFFFF0000)) << "written back from 24 bits: opaque";
}

TEST(BitmapTest, LockBitsWithTheCallersBufferAndReadOnlyLocks)
{
    Bitmap bmp(2, 2, PixelFormat32bppPARGB);
    bmp.SetPixel(0, 0, Color(0xFF112233));
    uint32_t buffer[4] = {};
    BitmapData data;
    // With ImageLockModeUserInputBuf the caller sets Scan0 and Stride before the lock; a row of
    // two 32-bit pixels takes 8 bytes.
    data.Scan0 = buffer;
    data.Stride = 8;
    ASSERT_EQ(Ok, bmp.LockBits(nullptr, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat32bppARGB, &data));
    // The bitmap holds premultiplied pixels and the lock asks for straight ones; at alpha 0xFF
    // both are the same, so the value is exact.
    EXPECT_EQ(0xFF112233u, buffer[0]);
    // Index 3 is row 1, column 1 of the two by two buffer, the pixel checked after the unlock.
    buffer[3] = 0xFFFFFFFF;
    ASSERT_EQ(Ok, bmp.UnlockBits(&data));
    EXPECT_TRUE(PixelNear(bmp, 1, 1, 0x00000000)) << "a read lock writes nothing back";
    EXPECT_EQ(WrongState, bmp.UnlockBits(&data)) << "not locked any more";
}

TEST(BitmapTest, CloneCopiesAnAreaIntoAnotherFormat)
{
    auto source = Canvas(10, 10, 0x80FF0000);
    source->SetPixel(5, 5, Color(0xFF00FF00));
    // The area starts at (4, 4), so the green source pixel (5, 5) lands at (1, 1) of the copy. The
    // caller owns the returned bitmap.
    std::unique_ptr<Bitmap> copy(source->Clone(Rect(4, 4, 3, 3), PixelFormat32bppPARGB));
    ASSERT_TRUE(copy);
    EXPECT_EQ(3u, copy->GetWidth());
    EXPECT_EQ(PixelFormat32bppPARGB, copy->GetPixelFormat());
    EXPECT_TRUE(PixelNear(*copy, 1, 1, 0xFF00FF00));
    EXPECT_TRUE(PixelNear(*copy, 0, 0, 0x80FF0000, 2));
    // 8 + 3 = 11 reaches past the width of 10. The area is refused as a whole, not cropped, and
    // the error is left on the source because there is no copy to carry it.
    EXPECT_EQ(nullptr, source->Clone(Rect(8, 8, 3, 3), PixelFormat32bppARGB));
    EXPECT_EQ(InvalidParameter, source->GetLastStatus());
}

struct DrawFormatCase
{
    PixelFormat format;
};

void PrintTo(const DrawFormatCase& c, std::ostream* os)
{
    *os << PixelFormatName(c.format);
}

class DrawOnFormatTest : public ::testing::TestWithParam<DrawFormatCase>
{
};

// Drawing reaches the pixels whatever the format, and pixels written
// between drawing calls survive the next drawing.
TEST_P(DrawOnFormatTest, DrawingAndPixelAccessInterleave)
{
    Bitmap bmp(20, 20, GetParam().format);
    Graphics g(&bmp);
    g.Clear(Color(Color::White));
    SolidBrush blue(Color(Color::Blue));
    g.FillRectangle(&blue, 0, 0, 10, 20);
    EXPECT_TRUE(PixelNear(bmp, 5, 5, Color::Blue));
    EXPECT_TRUE(PixelNear(bmp, 15, 5, Color::White));
    // Written behind the back of the Graphics, which stays open. The fill after it covers just (0,
    // 0) to (4, 4), so a drawing call that brought back older pixels would lose this red one.
    bmp.SetPixel(15, 15, Color(Color::Red));
    g.FillRectangle(&blue, 0, 0, 5, 5);
    EXPECT_TRUE(PixelNear(bmp, 15, 15, Color::Red)) << "set between two drawings";
}

INSTANTIATE_TEST_SUITE_P(Formats, DrawOnFormatTest,
    ::testing::Values(DrawFormatCase{ PixelFormat32bppARGB }, DrawFormatCase{ PixelFormat32bppPARGB },
        DrawFormatCase{ PixelFormat24bppRGB }, DrawFormatCase{ PixelFormat32bppRGB }), PrintedName());

TEST(DrawImageTest, SourceRectangleIsScaledIntoTheDestination)
{
    // A 40 x 40 picture: its part (10, 10, 20, 20) is red, the rest green.
    auto picture = Canvas(40, 40, 0xFF00FF00);
    {
        // The inner block ends this Graphics before the picture serves as a source.
        Graphics pg(picture.get());
        SolidBrush red(Color(Color::Red));
        pg.FillRectangle(&red, 10, 10, 20, 20);
    }
    auto canvas = Canvas(100, 100);
    Graphics g(canvas.get());
    // The 20 x 20 source part is doubled to 40 x 40. Green next to it must not be drawn along the
    // edges, which the count of pure green pixels checks.
    g.DrawImage(picture.get(), RectF(50, 50, 40, 40), 10, 10, 20, 20, UnitPixel);
    Rect painted = BoundsWhere(*canvas, NotWhite);
    EXPECT_TRUE(painted.Equals(Rect(50, 50, 40, 40))) << painted.X << "," << painted.Y << " " << painted.Width;
    EXPECT_EQ(0, CountWhere(*canvas, [](ARGB c) { return c == 0xFF00FF00; })) << "only the red part";

    g.Clear(Color(Color::White));
    // Without a size the picture keeps its 40 x 40 pixels. Its red part starts at 10, so on the
    // canvas column 15 is red and column 14 still green.
    g.DrawImage(picture.get(), 5.0f, 5.0f);
    EXPECT_TRUE(BoundsWhere(*canvas, NotWhite).Equals(Rect(5, 5, 40, 40))) << "natural size";
    EXPECT_TRUE(PixelNear(*canvas, 5 + 10, 5 + 10, Color::Red));
    EXPECT_TRUE(PixelNear(*canvas, 5 + 9, 5 + 10, 0xFF00FF00));
}

TEST(DrawImageTest, ColorMatrixScalesAlphaAndMixesChannels)
{
    auto picture = Canvas(4, 4, 0xFFFF0000);
    auto canvas = Canvas(10, 10, 0xFF000000);
    Graphics g(canvas.get());
    // Rows are the input channels red, green, blue, alpha and a constant 1; columns are the
    // outputs. Starting from the identity, only the alpha factor is changed.
    ColorMatrix alpha = {};
    for (int i = 0; i < 5; ++i)
        alpha.m[i][i] = 1;
    alpha.m[3][3] = 0.5f;
    ImageAttributes attributes;
    attributes.SetColorMatrix(&alpha);
    g.DrawImage(picture.get(), RectF(0, 0, 4, 4), 0, 0, 4, 4, UnitPixel, &attributes);
    EXPECT_TRUE(PixelNear(*canvas, 1, 1, 0xFF800000, 2)) << "half opacity over black";

    // For opaque red, blue is 1 x m[0][2] = 1, green is 0 x 1 + 0.5 from the constant row, which
    // rounds to 0x80, and red has no entry in its column and becomes 0. The result is 0xFF0080FF.
    ColorMatrix swap = {};      // red becomes blue, plus a constant green
    swap.m[0][2] = 1;
    swap.m[1][1] = 1;
    swap.m[3][3] = 1;
    swap.m[4][1] = 0.5f;
    attributes.SetColorMatrix(&swap);
    g.DrawImage(picture.get(), RectF(5, 5, 4, 4), 0, 0, 4, 4, UnitPixel, &attributes);
    EXPECT_TRUE(PixelNear(*canvas, 6, 6, 0xFF0080FF, 1));
    // Apply runs the same matrix on a single colour, without any drawing.
    EXPECT_EQ(0xFF0080FFu, attributes.Apply(0xFFFF0000));
}

TEST(DrawImageTest, ParallelogramTurnsThePicture)
{
    auto picture = Canvas(20, 10, 0xFF0000FF);
    auto canvas = Canvas(40, 40);
    Graphics g(canvas.get());
    // The points receive the upper left, upper right and lower left corners of the picture. Its
    // width of 20 runs down from (30, 5) to (30, 25) and its height of 10 runs left to (20, 5), so
    // the painted area is 10 wide and 20 high.
    PointF plg[3] = { PointF(30, 5), PointF(30, 25), PointF(20, 5) };     // turned 90 degrees
    ASSERT_EQ(Ok, g.DrawImage(picture.get(), plg, 3));
    Rect painted = BoundsWhere(*canvas, NotWhite);
    EXPECT_EQ(20, painted.X);
    EXPECT_EQ(10, painted.Width);
    EXPECT_EQ(20, painted.Height);
}

TEST(DrawImageTest, CachedBitmapDrawsAtDevicePixels)
{
    auto picture = Canvas(5, 5, 0xFF0000FF);
    auto canvas = Canvas(20, 20);
    Graphics g(canvas.get());
    CachedBitmap cached(picture.get(), &g);
    g.TranslateTransform(2, 3);
    g.ScaleTransform(3, 3);
    // Just the translation counts: (4, 4) + (2, 3) = (6, 7). With the scale applied to the
    // position as well it would start at (2 + 12, 3 + 12) = (14, 15).
    ASSERT_EQ(Ok, g.DrawCachedBitmap(&cached, 4, 4));
    EXPECT_TRUE(BoundsWhere(*canvas, NotWhite).Equals(Rect(6, 7, 5, 5))) << "moved, not scaled";
}

// A cached picture over a premultiplied bitmap is blended in place under no
// clip or whole-pixel rectangles, and through Cairo under any other clip:
// both give the same bytes, for every alpha over every background.
TEST(DrawImageTest, CachedBitmapBlendsTheSameInPlaceAsThroughCairo)
{
    Bitmap picture(16, 16, PixelFormat32bppPARGB);
    Bitmap background(24, 24, PixelFormat32bppPARGB);
    // A fixed seed gives the same pixels on every run, so a mismatch can be repeated.
    uint32_t seed = 12345;
    // Takes bits 16 to 23 of the generator, as the lowest bits of such a generator repeat after a
    // short cycle. The unsigned arithmetic wraps on purpose.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
    const auto fill = [&](Bitmap& bmp, bool clearCorner) {
        Rect all(0, 0, int(bmp.GetWidth()), int(bmp.GetHeight()));
        BitmapData data;
        ASSERT_EQ(Ok, bmp.LockBits(&all, ImageLockModeWrite, PixelFormat32bppPARGB, &data));
        for (int y = 0; y < all.Height; y++)
            for (int x = 0; x < all.Width; x++)
            {
                // Valid premultiplied pixels: no channel above alpha; the
                // first rows fully clear and fully opaque.
                const uint32_t a = y == 0 && clearCorner ? 0 : y == 1 ? 255 : next();
                // The remainder by a + 1 lies between 0 and a, which keeps each channel within
                // alpha.
                const uint32_t r = a ? next() % (a + 1) : 0, gr = a ? next() % (a + 1) : 0, b = a ? next() % (a + 1) : 0;
                // Stride counts bytes, so it is divided by 4 to index 32-bit words.
                static_cast<uint32_t*>(data.Scan0)[y * data.Stride / 4 + x] = a << 24 | r << 16 | gr << 8 | b;
            }
        ASSERT_EQ(Ok, bmp.UnlockBits(&data));
    };
    fill(picture, true);
    fill(background, false);
    // Draws the same picture over a fresh copy of the background, with the same clip rectangle
    // given either as a path or as a rectangle. The form of the clip is the one difference between
    // the two runs.
    const auto blended = [&](bool pathClip) {
        auto canvas = std::unique_ptr<Bitmap>(background.Clone(0, 0, 24, 24, PixelFormat32bppPARGB));
        Graphics g(canvas.get());
        CachedBitmap cached(&picture, &g);
        if (pathClip)
        {
            GraphicsPath area;
            area.AddRectangle(RectF(2, 3, 20, 18));
            g.SetClip(&area);
        }
        else
        {
            g.SetClip(RectF(2, 3, 20, 18));
        }
        // Set after the clip, so the clip stays at (2, 3) while the picture moves to (3, -2) + (1,
        // 1) = (4, -1), partly above the canvas.
        g.TranslateTransform(1, 1);
        EXPECT_EQ(Ok, g.DrawCachedBitmap(&cached, 3, -2));
        return canvas;
    };
    // The premultiplied words themselves (reading pixels would unpremultiply).
    const auto words = [](Bitmap& bmp) {
        Rect all(0, 0, int(bmp.GetWidth()), int(bmp.GetHeight()));
        BitmapData data;
        // EXPECT, not ASSERT: the fatal form returns without a value, which a lambda returning a
        // vector does not allow.
        EXPECT_EQ(Ok, bmp.LockBits(&all, ImageLockModeRead, PixelFormat32bppPARGB, &data));
        std::vector<uint32_t> out;
        for (int y = 0; y < all.Height; y++)
            for (int x = 0; x < all.Width; x++)
                out.push_back(static_cast<const uint32_t*>(data.Scan0)[y * data.Stride / 4 + x]);
        bmp.UnlockBits(&data);
        return out;
    };
    // The temporary bitmap lives until the end of the full expression, long enough for its words
    // to be copied out.
    const std::vector<uint32_t> inPlace = words(*blended(false));
    const std::vector<uint32_t> throughCairo = words(*blended(true));
    const std::vector<uint32_t> before = words(background);
    int changed = 0;
    for (size_t i = 0; i < inPlace.size(); i++)
    {
        ASSERT_EQ(throughCairo[i], inPlace[i]) << "pixel " << i % 24 << "," << i / 24;
        changed += inPlace[i] != before[i];
    }
    // The picture spans x 4 to 19 and y -1 to 14, and the clip starts at y 3, leaving 16 x 12 =
    // 192 pixels. The limit is lower because a nearly clear pixel may change nothing.
    EXPECT_GT(changed, 150) << "the picture was drawn";
    // Pixel (1, 10) lies left of the clip edge at x = 2.
    EXPECT_EQ(before[10 * 24 + 1], inPlace[10 * 24 + 1]) << "outside the clip";
}

TEST(BitmapTest, DrawingLeavesUntouchedStraightPixelsExact)
{
    Bitmap bmp(10, 10, PixelFormat32bppARGB);
    bmp.SetPixel(9, 9, Color(0x01FF8040));     // premultiplied this would be (1, 1, 0, 0)
    Graphics g(&bmp);
    SolidBrush red(Color(Color::Red));
    g.FillRectangle(&red, 0, 0, 5, 5);
    // Converted to premultiplied and back, this pixel would return as about 0x01FFFF00, with its
    // green and blue lost. Pixels outside the fill therefore have to keep their stored value.
    EXPECT_TRUE(PixelNear(bmp, 9, 9, 0x01FF8040));
    EXPECT_TRUE(PixelNear(bmp, 2, 2, Color::Red));
}
