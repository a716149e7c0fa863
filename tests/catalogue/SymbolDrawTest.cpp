// Drawing a kind descriptor and the connector glyphs: element order, the
// shadow pass, the selection outline, connector descriptors with and without
// a glyph, glyphs in an icon rectangle and the type icon lookup (with the
// plain grey glyphs of the second Float and Boolean codes). Also writes a
// sheet of every glyph into the build folder for a person to look at.
#include "catalogue/SymbolLibrary.h"
#include "DrawTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

namespace
{

using namespace gfxtest;

bool Painted(ARGB c)
{
    return (c >> 24) != 0;
}

std::unique_ptr<Bitmap> Render(int w, int h, const std::function<void(Graphics&)>& fn, ARGB fill = 0xFFFFFFFF,
                               SmoothingMode smoothing = SmoothingModeAntiAlias)
{
    auto canvas = Canvas(w, h, fill);
    Graphics g(canvas.get());
    g.SetSmoothingMode(smoothing);
    fn(g);
    return canvas;
}

class SymbolDrawing : public testing::Test
{
protected:
    static void SetUpTestSuite() { SymbolLibrary::Build(); }
};

TEST_F(SymbolDrawing, ElementsPaintInListOrderAtTheGridPosition)
{
    CSymbol symbol;
    const CQFloat red(255, 255, 0, 0);
    const CQFloat blue(255, 0, 0, 255);
    symbol.AddFillRect(0, 0, 4, 4, &red);
    symbol.AddFillRect(2, 2, 4, 4, &blue);      // over the red one's corner
    const auto canvas = Render(120, 120, [&](Graphics& g) { symbol.Draw(&g, 10, 2, 3); });
    EXPECT_TRUE(PixelNear(*canvas, 25, 35, 0xFFFF0000));
    EXPECT_TRUE(PixelNear(*canvas, 45, 55, 0xFF0000FF));       // overlap: the later element
    EXPECT_TRUE(PixelNear(*canvas, 75, 85, 0xFF0000FF));
    EXPECT_TRUE(PixelNear(*canvas, 19, 29, 0xFFFFFFFF));
}

TEST_F(SymbolDrawing, ShadowPassDrawsOnlyShadows)
{
    CSymbol symbol;
    const CQFloat red(255, 255, 0, 0);
    symbol.AddFillRect(0, 0, 4, 4, &red);
    symbol.AddLine(0, 0, 4, 4, &red, 0.5f);
    const auto canvas = Render(100, 100, [&](Graphics& g) { symbol.DrawShadow(&g, 10, 1, 1); }, 0x00000000);
    const Rect shadow = BoundsWhere(*canvas, Painted);
    EXPECT_NEAR(14, shadow.X, 1);               // (10, 10) moved by 0.4 units
    EXPECT_NEAR(14, shadow.Y, 1);
    EXPECT_NEAR(40, shadow.Width, 1);
    EXPECT_EQ(0, CountWhere(*canvas, [](ARGB c) { return ((c >> 16) & 0xFF) > 0x90; }));   // nothing red
    EXPECT_EQ(ARGB(127), Px(*canvas, 30, 30) >> 24);
}

TEST_F(SymbolDrawing, SelectionOutlineIsTheBoundsInWholePixels)
{
    CSymbol symbol;
    symbol.SetBounds(-1, 0, 8, 5);
    const auto canvas = Render(160, 100, [&](Graphics& g) { symbol.DrawSelection(&g, 8, 10, 4); });
    // From (72, 32) to (136, 72), 3 pixels wide, not anti-aliased.
    for (const Point& p : { Point(72, 32), Point(136, 32), Point(136, 72), Point(72, 72), Point(100, 32),
                            Point(100, 72), Point(72, 50), Point(136, 50), Point(71, 50), Point(73, 50) })
        EXPECT_TRUE(PixelNear(*canvas, p.X, p.Y, 0xFF00FF00)) << p.X << "," << p.Y;
    for (const Point& p : { Point(69, 50), Point(75, 50), Point(100, 50), Point(100, 29), Point(100, 75) })
        EXPECT_TRUE(PixelNear(*canvas, p.X, p.Y, 0xFFFFFFFF)) << p.X << "," << p.Y;
    EXPECT_EQ(0, CountWhere(*canvas, [](ARGB c) { return c != 0xFFFFFFFF && c != 0xFF00FF00; }));
}

TEST_F(SymbolDrawing, SelectionLeavesTheGraphicsSettingsAsTheyWere)
{
    CSymbol symbol;
    symbol.SetBounds(0, 0, 2, 2);
    auto canvas = Canvas(40, 40);
    Graphics g(canvas.get());
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    symbol.DrawSelection(&g, 8, 1, 1);
    EXPECT_EQ(SmoothingModeAntiAlias, g.GetSmoothingMode());
}

TEST_F(SymbolDrawing, ConnectorDescriptorDrawsItsGlyphCentredOnThePoint)
{
    CSymbInput withGlyph;
    withGlyph.m_glyph = GetConnectorGlyph(7);       // Mono: blue disc, white dot
    CSymbOutput withoutGlyph;
    int drawn = -1;
    int shadowed = -1;
    const auto canvas = Render(100, 100, [&](Graphics& g) {
        drawn = withGlyph.Draw(&g, 20, 2.5f, 2.5f);
        EXPECT_EQ(0, withoutGlyph.Draw(&g, 20, 1, 1));
        EXPECT_EQ(0, withoutGlyph.DrawShadow(&g, 20, 1, 1));
    });
    EXPECT_EQ(1, drawn);
    EXPECT_TRUE(PixelNear(*canvas, 50, 50, 0xFFFFFFFF, 8));     // the white dot at the centre
    EXPECT_TRUE(PixelNear(*canvas, 50, 40, 0xFF000080, 8));     // blue fill
    const Rect glyph = BoundsWhere(*canvas, NotWhite);
    // Disc radius 0.9 plus half the 0.3 ring: 21 pixels each way.
    EXPECT_NEAR(29, glyph.X, 1);
    EXPECT_NEAR(42, glyph.Width, 2);

    const auto shadow = Render(100, 100, [&](Graphics& g) { shadowed = withGlyph.DrawShadow(&g, 20, 2, 2); },
                               0x00000000);
    EXPECT_EQ(1, shadowed);
    // Half an alpha where only the disc's shadow falls (centre (40, 40)
    // moved by 8, half a unit out); where the dot's shadow overlaps it too,
    // the two compose.
    EXPECT_EQ(ARGB(127), Px(*shadow, 58, 48) >> 24);
    EXPECT_EQ(ARGB(191), Px(*shadow, 48, 48) >> 24);
}

TEST_F(SymbolDrawing, GlyphInARectangleFillsNineTenthsOfTheSmallerSide)
{
    const CSymbolConnector* pFloat = GetConnectorGlyph(2);
    ASSERT_NE(nullptr, pFloat);
    const auto canvas = Render(140, 100, [&](Graphics& g) { pFloat->DrawInRect(&g, 10, 20, 100, 60); });
    // Radius 30 about (60, 50): the disc reaches 27, the ring 31.5.
    const Rect glyph = BoundsWhere(*canvas, NotWhite);
    EXPECT_NEAR(60 - 31.5, glyph.X, 1.5);
    EXPECT_NEAR(50 - 31.5, glyph.Y, 1.5);
    EXPECT_NEAR(63, glyph.Width, 2);
    EXPECT_NEAR(63, glyph.Height, 2);
    EXPECT_TRUE(PixelNear(*canvas, 50, 62, 0xFF004000, 8));    // green fill, away from the F and the ring
}

TEST_F(SymbolDrawing, TypeIconOfAnUnknownIndexDrawsNothingAndAnswersTheNameCount)
{
    for (int index : { 0, 53, 54, 100, -1, -1000 })
    {
        int answer = 0;
        const auto canvas = Render(60, 60, [&](Graphics& g) { answer = DrawConnTypeGlyph(&g, index, 0, 0, 60, 60); });
        EXPECT_EQ(53, answer) << index;
        EXPECT_EQ(0, CountWhere(*canvas, NotWhite)) << index;
    }
}

TEST_F(SymbolDrawing, TypeIconOfAKnownIndexDrawsUnlessTheRectangleIsEmpty)
{
    const struct
    {
        float w, h;
        bool drawn;
    } cases[] = { { 60, 60, true }, { 0, 60, false }, { 60, 0, false }, { -5, 60, false } };
    for (int index : { 1, 2, 36, 52 })
    {
        for (const auto& k : cases)
        {
            int answer = -1;
            const auto canvas = Render(60, 60, [&](Graphics& g) {
                answer = DrawConnTypeGlyph(&g, index, 0, 0, k.w, k.h);
            });
            EXPECT_EQ(0, answer) << index;
            EXPECT_EQ(k.drawn, CountWhere(*canvas, NotWhite) > 100) << index << " " << k.w << "x" << k.h;
        }
    }
}

// Pixels inside the radius about (cx, cy) that are (nearly) white: the
// marks of a glyph.
int WhiteInside(const Bitmap& canvas, int cx, int cy, int radius)
{
    int n = 0;
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
        {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius)
                continue;
            const ARGB c = Px(canvas, x, y);
            n += ((c & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) > 0xC0) ? 1 : 0;
        }
    return n;
}

// The second Float and Boolean codes draw the plain grey glyphs: grey disc,
// grey translucent ring, no mark; the first codes draw green with a mark.
TEST_F(SymbolDrawing, SecondFloatAndBooleanCodesDrawPlainGreyGlyphs)
{
    const struct
    {
        int code;
        int glyphIndex;
        ARGB fill;
        bool marked;
    } cases[] = {
        { ConnFloatPlain, 50, 0xFF606060, false },
        { ConnBooleanPlain, 51, 0xFF606060, false },
        { ConnFloat, 2, 0xFF004000, true },
        { ConnBoolean, 16, 0xFF004000, true },
    };
    for (const auto& k : cases)
    {
        for (bool input : { true, false })
        {
            const CSymbolConnector* pGlyph = input ? GetInputTemplate(k.code)->m_glyph
                                                   : GetOutputTemplate(k.code)->m_glyph;
            ASSERT_NE(nullptr, pGlyph);
            EXPECT_EQ(k.glyphIndex, pGlyph->m_glyphIndex);
            const auto canvas = Render(100, 100, [&](Graphics& g) {
                if (input)
                    GetInputTemplate(k.code)->Draw(&g, 40, 1.25f, 1.25f);
                else
                    GetOutputTemplate(k.code)->Draw(&g, 40, 1.25f, 1.25f);
            });
            // Centre (50, 50); disc radius 36; ring from 30 to 42.
            EXPECT_TRUE(PixelNear(*canvas, 50 - 25, 50, k.fill, 4)) << k.code;
            EXPECT_EQ(k.marked, WhiteInside(*canvas, 50, 50, 26) > 20) << k.code;
            if (!k.marked)
            {
                // The ring (200, 160, 160, 160) over the grey disc, and over
                // white past the disc's edge.
                EXPECT_TRUE(PixelNear(*canvas, 50 + 33, 50, 0xFF929292, 4)) << k.code;
                EXPECT_TRUE(PixelNear(*canvas, 50 + 39, 50, 0xFFB4B4B4, 4)) << k.code;
            }
        }
    }
}

// A sheet of every glyph, large, with its index and name, for a person to
// look at: glyph-sheet.png in the build folder. The background is light
// grey so that the white rings of the poly glyphs show.
TEST_F(SymbolDrawing, WritesASheetOfEveryGlyph)
{
    constexpr int kCell = 150;
    constexpr int kColumns = 8;
    constexpr int kRows = (52 + kColumns - 1) / kColumns;
    constexpr ARGB kBackground = 0xFFC8C8C8;
    auto sheet = Canvas(kColumns * kCell, kRows * kCell, kBackground);
    {
        Graphics g(sheet.get());
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        g.SetTextRenderingHint(TextRenderingHintAntiAlias);
        for (int index = 1; index <= 52; ++index)
        {
            const float x = float((index - 1) % kColumns * kCell);
            const float y = float((index - 1) / kColumns * kCell);
            EXPECT_EQ(0, DrawConnTypeGlyph(&g, index, x + 15, y + 5, 120, 120));
            CString label;
            label.Format("%d %s", index, ConnectorTypeNames[index]);
            drawtest::Caption(g, label.GetString(), RectF(x, y + 125, kCell, 22), 9);
        }
    }
    // Every cell has its glyph: the disc (or memory block) reaches 40
    // pixels left of the centre.
    for (int index = 1; index <= 52; ++index)
    {
        const int cx = (index - 1) % kColumns * kCell + 75;
        const int cy = (index - 1) / kColumns * kCell + 65;
        EXPECT_NE(kBackground, Px(*sheet, cx - 40, cy)) << index;
    }
    const std::string path = BuildFolderFile("glyph-sheet.png");
    ASSERT_EQ(Ok, sheet->Save(path.c_str(), "image/png")) << path;
    std::cout << "glyph sheet: " << path << "\n";
}

}
