// CPictureCache: a look painted once per key and place fraction, copied to
// other places with the pixels of painting it there; graphics it cannot
// serve, looks beyond their reach and looks outside the clip.
#include "drawing/PictureCache.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr int kSide = 64;

std::unique_ptr<gfx::Bitmap> Canvas()
{
    auto bitmap = std::make_unique<gfx::Bitmap>(kSide, kSide, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(bitmap.get());
    g.Clear(gfx::Color(0xFFD7D7D7));
    return bitmap;
}

uint32_t PixelAt(const gfx::Bitmap& bitmap, int x, int y)
{
    gfx::Color c;
    bitmap.GetPixel(x, y, &c);
    return c.GetValue();
}

int ChannelDistance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

// A translucent ring and an anti-aliased stroke around (x, y), as a
// component's glyphs are: overlapping shapes with partial alpha.
struct Look
{
    int paints = 0;
    void operator()(gfx::Graphics& g, float x, float y)
    {
        paints++;
        g.SetSmoothingMode(gfx::SmoothingModeHighQuality);
        gfx::SolidBrush fill{gfx::Color(0x964078FF)};
        g.FillEllipse(&fill, x - 5.3f, y - 4.1f, 11.0f, 9.0f);
        gfx::Pen pen(gfx::Color(0x80000000), 1.3f);
        g.DrawLine(&pen, x - 6, y + 3, x + 7, y - 2);
    }
};

// Every pixel around (ax, ay) against the one as far from (bx, by), where
// both lie on the canvas.
int LargestDifference(const gfx::Bitmap& a, int ax, int ay, const gfx::Bitmap& b, int bx, int by)
{
    int most = 0;
    const auto inside = [](int x, int y) { return x >= 0 && y >= 0 && x < kSide && y < kSide; };
    for (int dy = -8; dy <= 8; dy++)
        for (int dx = -8; dx <= 8; dx++)
            if (inside(ax + dx, ay + dy) && inside(bx + dx, by + dy))
                most = std::max(most, ChannelDistance(PixelAt(a, ax + dx, ay + dy), PixelAt(b, bx + dx, by + dy)));
    return most;
}

const gfx::RectF kReach(-8, -8, 16, 16);

struct PlaceCase
{
    const char* name;
    float x, y;             // the second place
    float shiftX, shiftY;   // the graphics' translation
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PictureCachePlaces : public ::testing::TestWithParam<PlaceCase>
{
};

// Painted once at (20, 20), copied to the second place: the same pixels
// as painting there, up to the rounding of blending a finished picture
// instead of each shape (a few levels where the translucent shapes overlap);
// the first place's look is exactly the copy's.
TEST_P(PictureCachePlaces, ACopyMatchesPaintingAtThePlace)
{
    const PlaceCase& c = GetParam();
    CPictureCache cache;
    Look look;
    auto cached = Canvas();
    auto painted = Canvas();
    {
        gfx::Graphics g(cached.get());
        g.TranslateTransform(c.shiftX, c.shiftY);
        const auto at = [&](float x, float y) {
            return cache.Draw(g, "look", x, y, kReach, [&](gfx::Graphics& p) { look(p, x, y); });
        };
        ASSERT_TRUE(at(20, 20));
        ASSERT_TRUE(at(c.x, c.y));
    }
    EXPECT_EQ(1, look.paints) << "one picture for both places";
    EXPECT_EQ(1u, cache.GetPictureCount());
    {
        gfx::Graphics g(painted.get());
        g.TranslateTransform(c.shiftX, c.shiftY);
        Look direct;
        direct(g, 20, 20);
        direct(g, c.x, c.y);
    }
    const int sx = int(c.shiftX), sy = int(c.shiftY);
    EXPECT_LE(LargestDifference(*cached, int(c.x) + sx, int(c.y) + sy, *painted, int(c.x) + sx, int(c.y) + sy), 4);
    EXPECT_EQ(0, LargestDifference(*cached, 20 + sx, 20 + sy, *cached, int(c.x) + sx, int(c.y) + sy));
    EXPECT_NE(0xFFD7D7D7u, PixelAt(*cached, int(c.x) + sx, int(c.y) + sy)) << "drawn at all";
}

INSTANTIATE_TEST_SUITE_P(
    Places, PictureCachePlaces,
    ::testing::Values(PlaceCase{"Right", 44, 20, 0, 0}, PlaceCase{"Below", 20, 44, 0, 0},
                      PlaceCase{"ShiftedGraphics", 44, 40, 5, -3}, PlaceCase{"CutByTheEdge", 60, 61, 0, 0}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// A place half a pixel off keeps a picture of its own (the same look at a
// whole-pixel shift would land half a pixel wrong).
TEST(PictureCacheTest, AFractionOfAPixelAndAnotherKeyMakeNewPictures)
{
    CPictureCache cache;
    Look look;
    auto canvas = Canvas();
    gfx::Graphics g(canvas.get());
    const auto at = [&](const char* key, float x, float y) {
        return cache.Draw(g, key, x, y, kReach, [&](gfx::Graphics& p) { look(p, x, y); });
    };
    at("look", 20, 20);
    at("look", 40, 20);
    EXPECT_EQ(1, look.paints);
    at("look", 40.5f, 40);
    EXPECT_EQ(2, look.paints);
    at("other", 20, 40);
    EXPECT_EQ(3, look.paints);
    EXPECT_EQ(3u, cache.GetPictureCount());
    cache.Clear();
    EXPECT_EQ(0u, cache.GetPictureCount());
}

// The caller paints whenever the cache answers false; nothing may have been
// drawn by then, or the look would show twice.
TEST(PictureCacheTest, ScaledOrCopyingGraphicsAndLooksBeyondTheirReachAreLeftToTheCaller)
{
    CPictureCache cache;
    Look look;
    auto canvas = Canvas();
    gfx::Graphics g(canvas.get());
    const auto paint = [&](gfx::Graphics& p) { look(p, 20, 20); };

    g.ScaleTransform(2, 2);
    EXPECT_FALSE(cache.Draw(g, "look", 20, 20, kReach, paint));
    g.ResetTransform();
    g.TranslateTransform(0.5f, 0);
    EXPECT_FALSE(cache.Draw(g, "look", 20, 20, kReach, paint));
    g.ResetTransform();
    g.SetCompositingMode(gfx::CompositingModeSourceCopy);
    EXPECT_FALSE(cache.Draw(g, "look", 20, 20, kReach, paint));
    g.SetCompositingMode(gfx::CompositingModeSourceOver);
    EXPECT_EQ(0, look.paints);

    // The ellipse reaches 5.3 pixels left of the origin.
    EXPECT_FALSE(cache.Draw(g, "look", 20, 20, gfx::RectF(-3, -8, 11, 16), paint));
    EXPECT_FALSE(cache.Draw(g, "look", 20, 20, gfx::RectF(-3, -8, 11, 16), paint));
    EXPECT_EQ(1, look.paints) << "a look found too wide is remembered";
    for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++)
            ASSERT_EQ(0xFFD7D7D7u, PixelAt(*canvas, x, y)) << x << "," << y;
}

// Outside the clip nothing is painted or copied; a clip through the look
// cuts the copy as it cuts painting.
TEST(PictureCacheTest, TheClipLeavesOutLooksOutsideItAndCutsTheOthers)
{
    CPictureCache cache;
    Look look;
    auto canvas = Canvas();
    gfx::Graphics g(canvas.get());
    g.SetClip(gfx::RectF(0, 0, 20, 64));
    const auto at = [&](float x, float y) {
        return cache.Draw(g, "look", x, y, kReach, [&](gfx::Graphics& p) { look(p, x, y); });
    };
    EXPECT_TRUE(at(44, 20));
    EXPECT_EQ(0, look.paints);
    EXPECT_TRUE(at(20, 40));
    EXPECT_EQ(1, look.paints);
    EXPECT_NE(0xFFD7D7D7u, PixelAt(*canvas, 18, 40));
    for (int y = 0; y < kSide; y++)
        for (int x = 20; x < kSide; x++)
            ASSERT_EQ(0xFFD7D7D7u, PixelAt(*canvas, x, y)) << x << "," << y;
}
}
