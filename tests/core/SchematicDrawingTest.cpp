// Component and link drawing in the schematic: box and connector hit tests,
// the link's shape (ends, arrow, order dashes, bend points), the fade of
// link colours, and probe pixels of drawn boxes and links.
#include "SchematicTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "core/LinkDrawing.h"
#include "core/LinkPoints.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
using gfxtest::Canvas;
using gfxtest::Px;

// A kind with a 6 by 3 box at (0, 0), an input at (0, 1) and an output at
// (6, 1), both Float, and a filled body.
class DrawingSchematic : public CTestSchematic
{
public:
    static constexpr gfx::ARGB kBody = 0xFF2080C0;

    DrawingSchematic()
    {
        m_kind.m_kindId = 901;
        m_kind.SetBounds(0, 0, 6, 3);
        m_kind.AddInputAt(ConnFloat, 0, 1, "in");
        m_kind.AddOutputAt(ConnFloat, 6, 1, "out");
        m_kind.AddRoundRectARGB(0.5f, 0, 5, 3, 0xFF, 0x20, 0x80, 0xC0);
    }

    CInst* Box(int x, int y, const char* caption = "")
    {
        CInst* p = Add(&m_kind, x, y);
        p->SetCaption(caption);
        return p;
    }

private:
    CSymbol m_kind;
};

float Along(const gfx::PointF& a, const gfx::PointF& p)
{
    return std::hypot(p.X - a.X, p.Y - a.Y);
}

bool IsFinite(const gfx::PointF& p)
{
    return std::isfinite(p.X) && std::isfinite(p.Y);
}
}

TEST(ComponentGeometry, BoxIncludesBothEndsAndConnectorsAreOpenSquares)
{
    DrawingSchematic s;
    CInst* p = s.Box(10, 5);
    int x = 0, y = 0, w = 0, h = 0;
    p->GetRect(&x, &y, &w, &h, 8);
    EXPECT_EQ(80, x);
    EXPECT_EQ(40, y);
    EXPECT_EQ(48, w);
    EXPECT_EQ(24, h);
    EXPECT_TRUE(p->HitTest(80, 40, 8));
    EXPECT_TRUE(p->HitTest(128, 64, 8));
    EXPECT_FALSE(p->HitTest(129, 64, 8));
    EXPECT_FALSE(p->HitTest(79, 40, 8));

    // The output's point is grid (16, 6): pixels (128, 48) at s = 8.
    CInstOutput* pOut = p->GetOutputAt(0);
    EXPECT_EQ(pOut, p->OutputAtPoint(128, 48, 8));
    EXPECT_EQ(pOut, p->OutputAtPoint(135, 55, 8));
    EXPECT_EQ(nullptr, p->OutputAtPoint(136, 48, 8));
    EXPECT_EQ(pOut, p->OutputAtPoint(121, 48, 8));
    EXPECT_EQ(nullptr, p->OutputAtPoint(120, 48, 8));
    EXPECT_EQ(p->GetInputAt(0), p->InputAtPoint(80, 48, 8));
    EXPECT_EQ(nullptr, p->InputAtPoint(128, 48, 8));
}

TEST(LinkShape, TheThirdLinkOfAnOutputShowsTwoDashesAtTheirDistances)
{
    DrawingSchematic s;
    CInst* pFrom = s.Box(2, 2);
    s.Link(pFrom, 0, s.Box(20, 0), 0);
    s.Link(pFrom, 0, s.Box(20, 6), 0);
    CLink* pThird = s.Link(pFrom, 0, s.Box(20, 12), 0);
    ASSERT_NE(nullptr, pThird);

    const LinkShape shape = ComputeLinkShape(*pThird, 12, false, 0, 0, 0.5f);
    ASSERT_TRUE(shape.drawn);
    EXPECT_FLOAT_EQ(8 * 12, shape.a.X);
    EXPECT_FLOAT_EQ(3 * 12, shape.a.Y);
    ASSERT_EQ(2u, shape.outputDashes.size());
    const float expected[2][2] = { { 15.4f, 18.4f }, { 20.6f, 23.6f } };
    for (int i = 0; i < 2; i++)
    {
        EXPECT_NEAR(expected[i][0], Along(shape.a, shape.outputDashes[i].from), 1e-3) << i;
        EXPECT_NEAR(expected[i][1], Along(shape.a, shape.outputDashes[i].to), 1e-3) << i;
    }
    // The only link of its input: no dashes there.
    EXPECT_TRUE(shape.inputDashes.empty());
    // The arrow's head sits 1.4 x 0.85 s before B, on the line.
    EXPECT_NEAR(1.4f * 0.85f * 12, Along(shape.b, shape.arrow.to), 1e-3);
}

TEST(LinkShape, SecondLinkOfAnInputShowsOneDashFromB)
{
    DrawingSchematic s;
    CInst* pTo = s.Box(20, 2);
    s.Link(s.Box(2, 0), 0, pTo, 0);
    CLink* pSecond = s.Link(s.Box(2, 8), 0, pTo, 0);
    const LinkShape shape = ComputeLinkShape(*pSecond, 12, false, 0, 0, 0.5f);
    ASSERT_EQ(1u, shape.inputDashes.size());
    EXPECT_NEAR(2.2f * 12 + 1, Along(shape.b, shape.inputDashes[0].from), 1e-3);
    EXPECT_NEAR(2.2f * 12 + 4, Along(shape.b, shape.inputDashes[0].to), 1e-3);
    EXPECT_TRUE(shape.outputDashes.empty());
}

TEST(LinkShape, EndsThatCoincideDrawNothingAndADragEndNeedsBothCoordinates)
{
    DrawingSchematic s;
    // Output of the first box at (8, 1) = input of the second at (8, 1).
    CLink* pLink = s.Link(s.Box(2, 0), 0, s.Box(8, 0), 0);
    EXPECT_FALSE(ComputeLinkShape(*pLink, 8, false, 0, 0, 0.5f).drawn);
    const LinkShape dragged = ComputeLinkShape(*pLink, 8, true, 200, 100, 0.5f);
    EXPECT_TRUE(dragged.drawn);
    EXPECT_FLOAT_EQ(200, dragged.b.X);
    // endX 0: the input's position stays the end.
    EXPECT_FALSE(ComputeLinkShape(*pLink, 8, true, 0, 100, 0.5f).drawn);
}

TEST(LinkShape, ABendPointOnTheOutputEndStillGivesFiniteDashesOffA)
{
    DrawingSchematic s;
    CInst* pFrom = s.Box(2, 2);
    s.Link(pFrom, 0, s.Box(30, 2), 0);
    CLink* pLink = s.Link(pFrom, 0, s.Box(30, 20), 0);
    pLink->GetOrCreatePoints().AddPoint(8, 3);      // on A
    pLink->GetOrCreatePoints().AddPoint(8, 21);     // straight down, then right
    const LinkShape shape = ComputeLinkShape(*pLink, 8, false, 0, 0, 0.5f);
    ASSERT_TRUE(shape.drawn);
    ASSERT_EQ(1u, shape.outputDashes.size());
    const LinkSegment& d = shape.outputDashes[0];
    EXPECT_TRUE(IsFinite(d.from) && IsFinite(d.to));
    // The dash keeps its distances from A along the first path point off A.
    EXPECT_NEAR(1.2f * 8 + 1, Along(shape.a, d.from), 1e-3);
    EXPECT_NEAR(1.2f * 8 + 8.0f / 3, Along(shape.a, d.to), 1e-3);
    EXPECT_TRUE(IsFinite(shape.arrow.from) && IsFinite(shape.arrow.to));
}

struct FadeCase
{
    gfx::ARGB colour;
    int fade;
    gfx::ARGB expected;
};

void PrintTo(const FadeCase& c, std::ostream* os)
{
    PrintFields(os, c.colour, c.fade);
}

class LinkFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P(LinkFade, BlendsTowardsOpaqueOrWhite)
{
    EXPECT_EQ(GetParam().expected, FadeLinkColour(GetParam().colour, GetParam().fade));
}

INSTANTIATE_TEST_SUITE_P(Table, LinkFade, ::testing::Values(
    FadeCase{ 0x80000000, 0, 0x80000000 },
    FadeCase{ 0x80000000, 100, 0xFF000000 },        // black: opaque black
    FadeCase{ 0x80FFFFFF, 100, 0xFFFFFFFF },        // white: pure white
    FadeCase{ 0x80FFFF80, 100, 0xFFFFFFFF },        // light yellow too
    FadeCase{ 0x80204060, 50, 0x80102030 },         // g = 1 keeps alpha, halves the colour
    FadeCase{ 0x80204060, 75, 0xC0081018 }), PrintedName());       // g = 0.5

TEST(SchematicPixels, ABoxDrawsItsBodyCaptionAndGlyphs)
{
    DrawingSchematic s;
    CInst* p = s.Box(10, 5, "Box");
    auto canvas = Canvas(240, 120);
    {
        gfx::Graphics g(canvas.get());
        p->Draw(g, 8, nullptr, nullptr);
    }
    EXPECT_TRUE(gfxtest::PixelNear(*canvas, 104, 52, DrawingSchematic::kBody, 2));
    // The caption bubble above the box, the glyphs at the connector points.
    EXPECT_NE(0xFFFFFFFFu, Px(*canvas, 84, 31));
    // Beside the white letter in the glyph's centre.
    EXPECT_NE(0xFFFFFFFFu, Px(*canvas, 80 - 5, 48));
    EXPECT_NE(0xFFFFFFFFu, Px(*canvas, 128 + 5, 48));
    EXPECT_EQ(0xFFFFFFFFu, Px(*canvas, 200, 100));
}

// Boxes of one kind share a kept picture: a box elsewhere is the same
// picture moved, and what differs between boxes still shows (the caption,
// a connector at another offset).
TEST(SchematicPixels, BoxesOfOneKindShowTheirOwnCaptionAndConnectors)
{
    DrawingSchematic s;
    CInst* pA = s.Box(4, 5, "A");
    CInst* pB = s.Box(24, 5, "A much wider caption");
    CInst* pC = s.Box(4, 15, "A");
    CInst* pD = s.Box(24, 15, "A");
    pD->GetInputAt(0)->SetOffset(0, 3);
    auto canvas = Canvas(400, 200);
    {
        gfx::Graphics g(canvas.get());
        for (CInst* p : {pA, pB, pC, pD})
            p->Draw(g, 8, nullptr, nullptr);
    }
    // C is A ten grid units lower.
    for (int y = 10; y < 70; y++)
        for (int x = 0; x < 90; x++)
            ASSERT_EQ(Px(*canvas, x, y), Px(*canvas, x, y + 80)) << x << "," << y;
    // B's bubble reaches beyond A's width on both sides.
    const auto bubbleInk = [&](int left) {
        int n = 0;
        for (int y = 20; y < 38; y++)
            for (int x = std::max(0, left - 40); x < left + 90; x++)
                n += Px(*canvas, x, y) != 0xFFFFFFFFu;
        return n;
    };
    EXPECT_GT(bubbleInk(192), bubbleInk(32) + 100);
    // D's input glyph sits two grid units lower than C's.
    EXPECT_EQ(0xFFFFFFFFu, Px(*canvas, 27, 144));
    EXPECT_NE(0xFFFFFFFFu, Px(*canvas, 187, 144));
}

TEST(SchematicPixels, DashesOfTheThirdLinkShowBesideTheLine)
{
    DrawingSchematic s;
    CInst* pFrom = s.Box(2, 3);
    s.Link(pFrom, 0, s.Box(30, 0), 0);
    s.Link(pFrom, 0, s.Box(30, 8), 0);
    CLink* pThird = s.Link(pFrom, 0, s.Box(30, 3), 0);     // horizontal at grid y 4
    auto canvas = Canvas(480, 160);
    {
        gfx::Graphics g(canvas.get());
        pThird->Draw(g, 12, false, 0, 0, 0);
    }
    // A = (96, 48). The dash pen is 6 pixels wide, the line 3.6 (pixel
    // centres at half units): three pixels off the line only the dashes show.
    const int y = 48 + 3;
    EXPECT_NE(0xFFFFFFFFu, Px(*canvas, 96 + 17, y));
    EXPECT_EQ(0xFFFFFFFFu, Px(*canvas, 96 + 19, y));
    EXPECT_NE(0xFFFFFFFFu, Px(*canvas, 96 + 22, y));
    EXPECT_EQ(0xFFFFFFFFu, Px(*canvas, 96 + 30, y));
    // The line runs between the clipped circles, not over the glyph at A.
    EXPECT_NE(0xFFFFFFFFu, Px(*canvas, 200, 48));
    EXPECT_EQ(0xFFFFFFFFu, Px(*canvas, 98, 48));
}

TEST(SchematicPixels, ErrorLinksDashInRed)
{
    DrawingSchematic s;
    CLink* pLink = s.Link(s.Box(2, 2), 0, s.Box(40, 2), 0);
    pLink->SetErrorBits(true, false);           // trigger loop alone: dash
    auto canvas = Canvas(480, 80);
    {
        gfx::Graphics g(canvas.get());
        pLink->Draw(g, 8, false, 0, 0, 0);
    }
    int red = 0, white = 0;
    for (int x = 100; x < 300; x++)
    {
        const gfx::ARGB c = Px(*canvas, x, 24);
        const int r = (c >> 16) & 0xFF, gr = (c >> 8) & 0xFF;
        red += r > 200 && gr < 160;
        white += c == 0xFFFFFFFF;
    }
    EXPECT_GT(red, 40);
    EXPECT_GT(white, 10);       // the gaps of the dashes
}
