// Pictures drawn on a View: Bitmap Draw (area or natural size, alpha),
// Bitmap Area (a part of the picture, colour matrix) and Bitmap Draw
// Transform; where each lands on a scrolled view and that a missing value
// never stops the draw call.
#include "tests/components/gui/ViewTestSupport.h"

#include "platform/graphics/Brush.h"

#include <gtest/gtest.h>

namespace
{
using gfx::ARGB;
constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kGreen = 0xFF00FF00;
constexpr ARGB kBlue = 0xFF0000FF;

// More than half red: a scaled edge pixel may be blended.
bool Reddish(ARGB c)
{
    return (c >> 24) > 0x80 && ((c >> 16) & 0xFF) > 0x80 && ((c >> 8) & 0xFF) < 0x80 && (c & 0xFF) < 0x80;
}

bool Greenish(ARGB c)
{
    return (c >> 24) > 0x80 && ((c >> 8) & 0xFF) > 0x80 && ((c >> 16) & 0xFF) < 0x80;
}

std::unique_ptr<gfx::Bitmap> Solid(int w, int h, ARGB colour)
{
    auto pBitmap = std::make_unique<gfx::Bitmap>(w, h, gfx::PixelFormat32bppARGB);
    gfx::Graphics graphics(pBitmap.get());
    graphics.Clear(gfx::Color(colour));
    return pBitmap;
}

class BitmapDrawTest : public CViewTest
{
protected:
    // fill: the canvas's colour before the draw (transparent to read alphas).
    void Draw(float scale, float originX = 0, float originY = 0, ARGB fill = 0xFFFFFFFF)
    {
        m_canvas = gfxtest::Canvas(64, 64, fill);
        gfx::Graphics graphics(m_canvas.get());
        Root()->Draw(graphics, scale, originX, originY);
    }
    gfx::Rect RedBounds() const { return gfxtest::BoundsWhere(*m_canvas, Reddish); }
    ARGB Px(int x, int y) const { return gfxtest::Px(*m_canvas, x, y); }

    std::unique_ptr<gfx::Bitmap> m_canvas;
    std::unique_ptr<gfx::Bitmap> m_picture = Solid(8, 4, kRed);
};

std::string Text(const gfx::Rect& r)
{
    return std::to_string(r.X) + "," + std::to_string(r.Y) + " " + std::to_string(r.Width) + "x" +
           std::to_string(r.Height);
}

}

// Bitmap Draw follows the scrolled view from the module's grid origin;
// Bitmap Draw Transform stays at the surface's top-left corner. Without an
// Area the picture is its own size at the default zoom, scaled with the view.
TEST_F(BitmapDrawTest, WithoutAnAreaThePictureHasItsSizeAtTheDefaultZoom)
{
    struct Case { int typeId; float scale; float originX; float originY; gfx::Rect expected; };
    for (const Case& c : { Case { 106, 8, 0, 0, gfx::Rect(0, 0, 8, 4) },
                           Case { 106, 16, 0, 0, gfx::Rect(0, 0, 16, 8) },
                           Case { 106, 8, -16, -8, gfx::Rect(16, 8, 8, 4) },
                           Case { 372, 16, 0, 0, gfx::Rect(0, 0, 16, 8) },
                           Case { 372, 8, -16, -8, gfx::Rect(0, 0, 8, 4) } })
    {
        m_pRoot = nullptr;
        OnView(c.typeId, { ConnArea, ConnBitmap, c.typeId == 106 ? ConnInt : ConnColourMatrix });
        V(0)->m_hasArea = false;
        V(1)->m_pBitmap = m_picture.get();
        V(2)->m_int = 255;
        V(2)->m_hasMatrix = false;
        Draw(c.scale, c.originX, c.originY);
        EXPECT_EQ(Text(c.expected), Text(RedBounds())) << c.typeId << " at scale " << c.scale;
    }
}

TEST_F(BitmapDrawTest, AnAreaIsTheDestinationInGridUnits)
{
    for (int typeId : { 106, 372 })
    {
        m_pRoot = nullptr;
        OnView(typeId, { ConnArea, ConnBitmap });
        V(0)->m_area = Area { 1, 2, 3, 1 };
        V(1)->m_pBitmap = m_picture.get();
        Draw(8, 4, 0);
        EXPECT_EQ(Text(gfx::Rect(4, 16, 24, 8)), Text(RedBounds())) << typeId;
    }
}

// An unlinked Alpha draws opaque; a linked one scales the picture's own
// opacity by alpha / 255, saturating beyond the range.
TEST_F(BitmapDrawTest, AlphaScalesThePicturesOpacity)
{
    struct Case { bool linked; int alpha; int expected; };
    for (const Case& c : { Case { false, 0, 255 }, Case { true, 255, 255 }, Case { true, 128, 128 },
                           Case { true, 0, 0 }, Case { true, 510, 255 }, Case { true, -5, 0 } })
    {
        m_pRoot = nullptr;
        if (c.linked)
            OnView(106, { ConnArea, ConnBitmap, ConnInt });
        else
            OnView(106, { ConnArea, ConnBitmap });
        V(0)->m_area = Area { 0, 0, 1, 1 };
        V(1)->m_pBitmap = m_picture.get();
        if (c.linked)
            V(2)->m_int = c.alpha;
        Draw(8, 0, 0, 0x00000000);
        EXPECT_NEAR(c.expected, static_cast<int>(Px(4, 4) >> 24), 1) << c.linked << " " << c.alpha;
        if (c.expected > 0)
        {
            EXPECT_EQ(0xFF0000u, Px(4, 4) & 0xFFFFFF);
        }
    }
}

// A 20 x 20 pixel part of the picture into 4 x 4 grid units at scale 10:
// 40 x 40 pixels; the picture's green border stays out of it. A matrix that
// sends red to blue recolours the part; Bitmap Draw Transform halves alpha.
TEST_F(BitmapDrawTest, BitmapAreaDrawsThePartThroughTheMatrix)
{
    std::unique_ptr<gfx::Bitmap> pFramed = Solid(40, 40, kGreen);
    {
        gfx::Graphics graphics(pFramed.get());
        gfx::SolidBrush red { gfx::Color(kRed) };
        graphics.FillRectangle(&red, gfx::Rect(10, 10, 20, 20));
    }
    ColourMatrix redToBlue = ColourMatrix::Identity();
    redToBlue.m[0] = 0;
    redToBlue.m[2] = 1;
    struct Case { bool hasMatrix; ARGB centre; };
    for (const Case& c : { Case { false, kRed }, Case { true, kBlue } })
    {
        m_pRoot = nullptr;
        OnView(172, { ConnBitmap, ConnArea, ConnArea, ConnColourMatrix });
        V(0)->m_pBitmap = pFramed.get();
        V(1)->m_area = Area { 10, 10, 20, 20 };
        V(2)->m_area = Area { 1, 1, 4, 4 };
        V(3)->m_hasMatrix = c.hasMatrix;
        V(3)->m_matrix = redToBlue;
        Draw(10);
        EXPECT_TRUE(gfxtest::PixelNear(*m_canvas, 30, 30, c.centre, 2)) << c.hasMatrix;
        const gfx::Rect drawn = gfxtest::BoundsWhere(*m_canvas, gfxtest::NotWhite);
        EXPECT_EQ(Text(gfx::Rect(10, 10, 40, 40)), Text(drawn)) << c.hasMatrix;
        EXPECT_EQ(0, gfxtest::CountWhere(*m_canvas, Greenish)) << c.hasMatrix;
    }

    m_pRoot = nullptr;
    OnView(372, { ConnArea, ConnBitmap, ConnColourMatrix });
    V(0)->m_area = Area { 0, 0, 1, 1 };
    V(1)->m_pBitmap = m_picture.get();
    V(2)->m_matrix.m[3 * 5 + 3] = 0.5f;
    Draw(8, 0, 0, 0x00000000);
    EXPECT_NEAR(128, static_cast<int>(Px(4, 4) >> 24), 1);
}

// Whatever is missing, nothing is drawn and the draw call goes on.
TEST_F(BitmapDrawTest, AMissingValueSkipsOnlyTheDrawing)
{
    struct Case { int typeId; std::vector<int> types; int missing; };
    const Case cases[] = {
        { 106, { ConnArea, ConnBitmap, ConnInt }, 1 },                      // no picture
        { 172, { ConnBitmap, ConnArea, ConnArea, ConnColourMatrix }, 0 },   // no picture
        { 172, { ConnBitmap, ConnArea, ConnArea, ConnColourMatrix }, 1 },   // no source area
        { 172, { ConnBitmap, ConnArea, ConnArea, ConnColourMatrix }, 2 },   // no destination
        { 372, { ConnArea, ConnBitmap, ConnColourMatrix }, 1 },             // no picture
    };
    for (const Case& c : cases)
    {
        m_pRoot = nullptr;
        m_log.clear();
        CInst* p = Make(c.typeId);
        Link(Root(), 0, p, 0);
        m_chainSources.clear();
        for (size_t i = 0; i < c.types.size(); i++)
        {
            m_chainSources.push_back(ChainSource(c.types[i]));
            Link(m_chainSources.back(), 0, p, static_cast<int>(i) + 1);
            m_chainSources.back()->m_pBitmap = m_picture.get();
            m_chainSources.back()->m_area = Area { 0, 0, 2, 2 };
        }
        CChainSource* pMissing = V(c.missing);
        pMissing->m_pBitmap = nullptr;
        pMissing->m_hasArea = false;
        CChainRecorder* pAfter = Recorder("after");
        Link(p, 0, pAfter, 0);
        Draw(8, 3, 0);
        EXPECT_EQ(std::vector<std::string> { "after:draw" }, m_log) << c.typeId << " without " << c.missing;
        EXPECT_FLOAT_EQ(3, pAfter->m_lastOriginX);
        EXPECT_EQ(0, gfxtest::CountWhere(*m_canvas, gfxtest::NotWhite)) << c.typeId << " without " << c.missing;
    }
}
