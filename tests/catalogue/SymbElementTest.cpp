// The shape elements: their extents (truncated, with the empty box for the
// rounded rectangle and the open right and bottom of a text), where each
// lands at a grid position and at a pixel offset, their shadows (alpha
// halved, the text's opaque), the dash style names, blended drawing and the
// outlines they add to a path. Checked by probe pixels and painted bounds.
#include "catalogue/SymbElement.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

using namespace gfxtest;

// Draws shape elements into in-memory bitmaps and checks the result, along with the extents, dash
// names and path bounds that need no canvas. Small factories build an element in grid units;
// Render runs a drawing lambda on a new canvas and returns the bitmap, which is then probed at
// single pixels or scanned for the bounds or count of matching ones. With grid placement a pixel
// position is the scale times the sum of grid position and element coordinate, so expected numbers
// can be worked out by hand. Most canvases are white; this clear one serves the shadows, whose
// alpha has to be read back.
constexpr ARGB kClearCanvas = 0x00000000;

SymbColour Argb(int a, int r, int g, int b)
{
    SymbColour c;
    c.alpha = a;
    c.red = r;
    c.green = g;
    c.blue = b;
    return c;
}

// T must be default-constructible and have these five fields. Whatever else it holds, such as a
// pen width or angles, keeps its constructor value until the caller sets it.
template <class T>
std::unique_ptr<T> Box(double x, double y, double w, double h, SymbColour colour)
{
    auto p = std::make_unique<T>();
    p->m_x = x;
    p->m_y = y;
    p->m_width = w;
    p->m_height = h;
    p->m_colour = colour;
    return p;
}

// dx and dy are the way from the start to the end, not the end point: (1, 1, 4, 0) ends at (5, 1).
// They may be negative.
std::unique_ptr<CSymbLine> MakeLine(double x, double y, double dx, double dy, double width, SymbColour colour)
{
    auto p = std::make_unique<CSymbLine>();
    p->m_x = x;
    p->m_y = y;
    p->m_dx = dx;
    p->m_dy = dy;
    p->m_penWidth = width;
    p->m_colour = colour;
    return p;
}

std::unique_ptr<CSymbArc> MakeArc(double x, double y, double w, double h, double start, double sweep, double width,
                                  SymbColour colour)
{
    auto p = Box<CSymbArc>(x, y, w, h, colour);
    p->m_startAngle = start;
    p->m_sweepAngle = sweep;
    p->m_penWidth = width;
    return p;
}

// The default empty dash name counts as solid, as the dash name test shows.
std::unique_ptr<CSymbEllipse> MakeEllipse(double x, double y, double w, double h, double width, SymbColour colour,
                                          const char* dash = "")
{
    auto p = Box<CSymbEllipse>(x, y, w, h, colour);
    p->m_penWidth = width;
    p->m_dashStyle = dash;
    return p;
}

// The two flags can only be given to the constructor here; the rest is set through fields. Font
// and size are the same for every text, which lets a test compare ink heights between drawings.
std::unique_ptr<CSymbText> MakeText(const char* text, double x, double y, double w, double h, SymbColour fill,
                                    SymbColour ink, bool roundedRight, bool centred)
{
    auto p = std::make_unique<CSymbText>(roundedRight, centred);
    p->m_text = text;
    p->m_fontName = "Arial";
    p->m_size = 0.8;
    p->m_x = x;
    p->m_y = y;
    p->m_width = w;
    p->m_height = h;
    p->m_fillColour = fill;
    p->m_textColour = ink;
    return p;
}

// Draws with fn into a fresh canvas and hands it back.
std::unique_ptr<Bitmap> Render(int w, int h, const std::function<void(Graphics&)>& fn, ARGB fill = 0xFFFFFFFF,
                               SmoothingMode smoothing = SmoothingModeAntiAlias)
{
    auto canvas = Canvas(w, h, fill);
    // The Graphics is local and is destroyed before the caller gets to read the bitmap.
    Graphics g(canvas.get());
    g.SetSmoothingMode(smoothing);
    fn(g);
    return canvas;
}

// Any alpha above zero counts, even a faint anti-aliased fringe. This only tells something on a
// clear canvas, since a white one is opaque everywhere.
bool Painted(ARGB c)
{
    return (c >> 24) != 0;
}

bool IsRed(ARGB c)
{
    return Near(c, 0xFFFF0000, 8);
}

// ---- extents ----

struct ExtentCase
{
    const char* name;
    // Builds the element on demand and returns it as the base type, so the four getters are called
    // through CSymbElement.
    std::function<std::unique_ptr<CSymbElement>()> make;
    int left, top, right, bottom;
};

TEST(SymbElementExtent, EachClassReportsItsBoxTruncatedTowardZero)
{
    const SymbColour c = Argb(255, 1, 2, 3);
    // Right and bottom are the truncated sum of position and size, not a sum of truncated parts:
    // 2.9 + 0.6 = 3.5 gives 3. Truncation goes toward zero, so -0.5 gives 0 where rounding down
    // would give -1. The sides are not sorted either: the backwards line runs from y 2.9 to -0.5
    // and reports top 2, bottom 0. A box of 1000 to -1000 is inverted, so taking minimum and
    // maximum over several elements passes it by.
    const ExtentCase cases[] = {
        { "base", [] { return std::make_unique<CSymbElement>(); }, 1000, 1000, -1000, -1000 },
        { "round rect", [&] { return Box<CSymbRoundRect>(1, 2, 5, 6, c); }, 1000, 1000, -1000, -1000 },
        { "line", [&] { return MakeLine(1.6, 2, 0.8, 0, 0.2, c); }, 1, 2, 2, 2 },
        { "line backwards", [&] { return MakeLine(-0.5, 2.9, 3.4, -3.4, 0.2, c); }, 0, 2, 2, 0 },
        { "fill ellipse", [&] { return Box<CSymbFillEllipse>(-0.5, -0.9, 3.4, 1.8, c); }, 0, 0, 2, 0 },
        { "fill rect", [&] { return Box<CSymbFillRect>(2.9, -1.5, 0.6, 4.4, c); }, 2, -1, 3, 2 },
        { "text", [&] { return MakeText("x", 2.9, -0.5, 10, 2, c, c, true, true); }, 2, 0, -1000, -1000 },
        { "arc", [&] { return MakeArc(-1.9, 0.5, 3.8, 1.6, 0, 90, 0.2, c); }, -1, 0, 1, 2 },
        { "ellipse", [&] { return MakeEllipse(-0.9, -0.9, 1.8, 1.8, 0.3, c); }, 0, 0, 0, 0 },
    };
    for (const ExtentCase& k : cases)
    {
        const std::unique_ptr<CSymbElement> p = k.make();
        EXPECT_EQ(k.left, p->GetLeft()) << k.name;
        EXPECT_EQ(k.top, p->GetTop()) << k.name;
        EXPECT_EQ(k.right, p->GetRight()) << k.name;
        EXPECT_EQ(k.bottom, p->GetBottom()) << k.name;
    }
}

// ---- placement: grid position and pixel offset ----

TEST(SymbElementPlacement, GridPositionScalesWithTheElementPixelOffsetDoesNot)
{
    // With scale 10, grid (2, 3) puts the left edge at (2 + 1) * 10 = 30 and the top at (3 + 1) *
    // 10 = 40. Pixel offset (5, 7) is added after scaling: 5 + 1 * 10 = 15 and 7 + 1 * 10 = 17.
    const auto rect = Box<CSymbFillRect>(1, 1, 2, 2, Argb(255, 255, 0, 0));
    struct Case
    {
        const char* name;
        std::function<void(Graphics&)> draw;
        Rect expected;
    };
    // The search below is for red, the element's own colour, so the colour handed to FillAtPixel
    // must have no effect on this class. The label must not change the painted box either.
    const Case cases[] = {
        { "Draw at grid (2, 3)", [&](Graphics& g) { rect->Draw(&g, 10, 2, 3); }, Rect(30, 40, 20, 20) },
        { "DrawAt pixel (5, 7)", [&](Graphics& g) { rect->DrawAt(&g, 10, 5, 7); }, Rect(15, 17, 20, 20) },
        { "DrawAtPixel (5, 7)", [&](Graphics& g) { rect->DrawAtPixel(&g, 10, 5, 7); }, Rect(15, 17, 20, 20) },
        { "FillAtPixel (5, 7)", [&](Graphics& g) { rect->FillAtPixel(&g, 10, 0xDEADBEEF, 5, 7); }, Rect(15, 17, 20, 20) },
        { "DrawWithLabel (2, 3)", [&](Graphics& g) { rect->DrawWithLabel(&g, 10, 2, 3, "ignored"); }, Rect(30, 40, 20, 20) },
    };
    for (const Case& k : cases)
    {
        // Smoothing is off so that the edges fall on whole pixels and the rectangle can be
        // compared exactly.
        const auto canvas = Render(80, 80, k.draw, 0xFFFFFFFF, SmoothingModeNone);
        const Rect got = BoundsWhere(*canvas, IsRed);
        EXPECT_TRUE(got.Equals(k.expected)) << k.name << ": painted " << got.X << "," << got.Y << " " << got.Width
                                            << "x" << got.Height;
    }
}

TEST(SymbElementPlacement, RoundedRectangleHasHalfUnitCornersAndFillsItsBox)
{
    const auto rr = Box<CSymbRoundRect>(0, 0, 4, 3, Argb(255, 255, 0, 0));
    const auto canvas = Render(120, 100, [&](Graphics& g) { rr->Draw(&g, 20, 1, 1); });
    // Box (20, 20) to (100, 80); corner radius 10 pixels.
    EXPECT_TRUE(PixelNear(*canvas, 60, 50, 0xFFFF0000));
    EXPECT_TRUE(PixelNear(*canvas, 60, 21, 0xFFFF0000));        // top edge, mid-way
    EXPECT_TRUE(PixelNear(*canvas, 21, 50, 0xFFFF0000));        // left edge
    // Each probe lies just inside the box but outside the corner's arc. For the first, the arc is
    // centred on (30, 30), and (21, 21) is about 12.7 pixels away, beyond the radius of 10.
    for (const Point& corner : { Point(21, 21), Point(98, 21), Point(98, 78), Point(21, 78) })
        EXPECT_TRUE(PixelNear(*canvas, corner.X, corner.Y, 0xFFFFFFFF)) << corner.X << "," << corner.Y;
    const Rect bounds = BoundsWhere(*canvas, NotWhite);
    EXPECT_NEAR(20, bounds.X, 1);
    EXPECT_NEAR(80, bounds.Width, 1);
    EXPECT_NEAR(60, bounds.Height, 1);
}

TEST(SymbElementPlacement, LineHasRoundCapsAndItsPenWidthScales)
{
    const auto line = MakeLine(1, 1, 4, 0, 0.4, Argb(255, 255, 0, 0));
    const auto canvas = Render(80, 40, [&](Graphics& g) { line->Draw(&g, 10, 0, 1); });
    // From (10, 20) to (50, 20), 4 pixels wide; round caps reach 2 pixels past the ends.
    EXPECT_TRUE(PixelNear(*canvas, 30, 20, 0xFFFF0000, 8));
    // Flat ends would paint nothing left of 10 or right of 50, so these two pixels can only come
    // from the caps, which span 8 to 52. They may be partly covered, hence the test for not white
    // instead of red.
    EXPECT_TRUE(NotWhite(Px(*canvas, 8, 20)));
    EXPECT_TRUE(NotWhite(Px(*canvas, 51, 20)));
    EXPECT_FALSE(NotWhite(Px(*canvas, 54, 20)));
    // The stroke covers y 18 to 22, so 24 is clear of its soft edge too.
    EXPECT_FALSE(NotWhite(Px(*canvas, 30, 24)));
}

TEST(SymbElementPlacement, ArcFollowsTheAngleConvention)
{
    // A quarter from 0 degrees (right) clockwise to 90 (bottom) of the circle
    // of radius 20 about (20, 20), pen 4 pixels.
    const auto arc = MakeArc(0, 0, 4, 4, 0, 90, 0.4, Argb(255, 255, 0, 0));
    const auto canvas = Render(50, 50, [&](Graphics& g) { arc->Draw(&g, 10, 0, 0); });
    // The point on the circle is 20 + 20 * cos 45 = 34.1 in both directions. Since y grows
    // downwards, a positive sweep turns clockwise on the screen.
    EXPECT_TRUE(IsRed(Px(*canvas, 34, 34)));        // 45 degrees
    EXPECT_TRUE(IsRed(Px(*canvas, 40, 21)));        // near 0 degrees
    // The opposite point, 20 - 14.1 = 5.9, rounded to 6.
    EXPECT_FALSE(NotWhite(Px(*canvas, 6, 6)));      // 225 degrees: not swept
    EXPECT_FALSE(NotWhite(Px(*canvas, 34, 6)));     // 315 degrees: not swept
}

// ---- text box ----

class SymbTextBox : public testing::Test
{
protected:
    // These two must match the Argb values given to MakeText in this fixture and its tests. Yellow
    // and blue share no channel, which is what lets IsInk tell them apart.
    static constexpr ARGB kFill = 0xFFFFFF00;   // yellow
    static constexpr ARGB kInk = 0xFF0000FF;    // blue

    // White has full red, so the bare canvas is not ink. An even blend of fill and ink has a blue
    // of about 128 and does not count either, so a pixel has to be more than half ink.
    static bool IsInk(ARGB c)
    {
        // Blue dominates; anti-aliased edges blend towards yellow.
        return int(c & 0xFF) > 128 && int((c >> 16) & 0xFF) < 128;
    }

    // Box (20, 20) to (220, 60) at scale 20: grid box (1, 1, 10, 2).
    static std::unique_ptr<Bitmap> DrawBox(const char* text, bool roundedRight, bool centred)
    {
        const auto p = MakeText(text, 1, 1, 10, 2, Argb(255, 255, 255, 0), Argb(255, 0, 0, 255), roundedRight,
                                centred);
        return Render(240, 80, [&](Graphics& g) { p->Draw(&g, 20, 0, 0); });
    }
};

TEST_F(SymbTextBox, HalfCircleEndIsOnTheSideTheFlagSays)
{
    // The empty text leaves only the fill, so no glyph can cover a probe.
    const auto right = DrawBox("", true, true);
    const auto left = DrawBox("", false, true);
    // Top corners: the square end is filled, the rounded one is not.
    EXPECT_TRUE(PixelNear(*right, 21, 21, kFill));
    // The half circle has a radius of 20, half the box height, and its centre is at (200, 40).
    // This pixel is about 26 away and stays white; the one at mid-height is 18 away and is filled.
    EXPECT_TRUE(PixelNear(*right, 218, 21, 0xFFFFFFFF));
    EXPECT_TRUE(PixelNear(*right, 218, 40, kFill, 8));      // the half circle reaches the edge mid-height
    EXPECT_TRUE(PixelNear(*left, 21, 21, 0xFFFFFFFF));
    EXPECT_TRUE(PixelNear(*left, 218, 21, kFill));
    EXPECT_TRUE(PixelNear(*left, 21, 40, kFill, 8));
}

TEST_F(SymbTextBox, EmptyTextStillFillsItsBox)
{
    const auto canvas = DrawBox("", true, false);
    // The bounds still span the full 200 by 40 although one end is round, because the half circle
    // touches the right edge at mid-height.
    const Rect filled = BoundsWhere(*canvas, [](ARGB c) { return Near(c, kFill, 8); });
    EXPECT_NEAR(20, filled.X, 1);
    EXPECT_NEAR(20, filled.Y, 1);
    EXPECT_NEAR(200, filled.Width, 2);
    EXPECT_NEAR(40, filled.Height, 2);
    EXPECT_EQ(0, CountWhere(*canvas, IsInk));
}

TEST_F(SymbTextBox, AlignmentFollowsTheFlagsAndTextStaysInsideTheBox)
{
    // Without the centred flag the text goes to the rounded side: left for false, right for true.
    // The centred flag overrides that.
    const auto leftAligned = DrawBox("Mm", false, false);
    const auto rightAligned = DrawBox("Mm", true, false);
    const auto centred = DrawBox("Mm", true, true);
    const Rect l = BoundsWhere(*leftAligned, IsInk);
    const Rect r = BoundsWhere(*rightAligned, IsInk);
    const Rect c = BoundsWhere(*centred, IsInk);
    // Empty bounds would make the position checks below meaningless, so the test stops here if no
    // ink was found.
    ASSERT_GT(l.Width, 0);
    ASSERT_GT(r.Width, 0);
    ASSERT_GT(c.Width, 0);
    // Left-aligned text starts after the 0.5-unit inset (10 pixels) and the
    // layout padding; right-aligned ends before them.
    EXPECT_GE(l.X, 30);
    EXPECT_LT(l.X, 40);
    EXPECT_LE(r.GetRight(), 210);
    EXPECT_GT(r.GetRight(), 198);
    // The middle of the box is (20 + 220) / 2 = 120.
    EXPECT_NEAR(120, c.X + c.Width / 2.0, 3);
    for (const Rect& ink : { l, r, c })
    {
        EXPECT_GE(ink.Y, 20);
        EXPECT_LE(ink.GetBottom(), 60);
        // The same glyphs must have the same height under each alignment; a difference would mean
        // that one of them was clipped or scaled.
        EXPECT_EQ(l.Height, ink.Height);
    }
}

TEST_F(SymbTextBox, DrawAtFillsAPlainRectangleAndCentresTheText)
{
    const auto p = MakeText("Mm", 1, 1, 10, 2, Argb(255, 255, 255, 0), Argb(255, 0, 0, 255), true, false);
    const auto canvas = Render(240, 80, [&](Graphics& g) { p->DrawAt(&g, 20, 0, 0); });
    // Draw leaves this same pixel white when the right end is rounded, so finding it filled shows
    // that DrawAt ignores the flag.
    EXPECT_TRUE(PixelNear(*canvas, 218, 21, kFill));            // square corners both ends
    EXPECT_TRUE(PixelNear(*canvas, 21, 21, kFill));
    const Rect ink = BoundsWhere(*canvas, IsInk);
    EXPECT_NEAR(120, ink.X + ink.Width / 2.0, 3);               // centred despite the flags
}

TEST_F(SymbTextBox, DrawAtPixelDrawsNothing)
{
    const auto p = MakeText("Mm", 1, 1, 10, 2, Argb(255, 255, 255, 0), Argb(255, 0, 0, 255), true, true);
    const auto canvas = Render(240, 80, [&](Graphics& g) { p->DrawAtPixel(&g, 20, 0, 0); });
    // The canvas starts white, so a count of zero means that the box fill is absent as well as the
    // text.
    EXPECT_EQ(0, CountWhere(*canvas, NotWhite));
}

// ---- shadows ----

struct ShadowCase
{
    const char* name;
    // Takes the colour as an argument so that one shape can be tried with several alphas.
    std::function<std::unique_ptr<CSymbElement>(SymbColour)> make;
    Point probe;        // inside the shadow, outside the element (scale 20, grid (1, 1))
};

class SymbElementShadow : public testing::Test
{
protected:
    static std::unique_ptr<Bitmap> Shadow(const CSymbElement& e)
    {
        // Only the shadow is drawn, not the element. On a clear canvas its alpha arrives unblended
        // with a background. The probe points depend on the scale of 20 and grid (1, 1) used here.
        return Render(160, 160, [&](Graphics& g) { e.DrawShadow(&g, 20, 1, 1); }, kClearCanvas);
    }

    static const std::vector<ShadowCase>& Cases()
    {
        // The outline is probed in the middle of its shadow's stroke: the shadow's box ends at y
        // 108 and the 10 pixel pen covers 103 to 113, while the element's own stroke would end at
        // 105.
        static const std::vector<ShadowCase> cases = {
            // Element (1, 1, 4, 3) at grid (1, 1) covers (40, 40)-(120, 100);
            // its shadow is 8 pixels further right and down.
            { "fill rect", [](SymbColour c) { return Box<CSymbFillRect>(1, 1, 4, 3, c); }, Point(125, 105) },
            { "fill ellipse", [](SymbColour c) { return Box<CSymbFillEllipse>(1, 1, 4, 3, c); }, Point(88, 105) },
            { "round rect", [](SymbColour c) { return Box<CSymbRoundRect>(1, 1, 4, 3, c); }, Point(90, 105) },
            { "ellipse outline", [](SymbColour c) { return MakeEllipse(1, 1, 4, 3, 0.5, c); }, Point(88, 108) },
        };
        return cases;
    }
};

TEST_F(SymbElementShadow, GreyWithHalfTheAlphaOffsetByFourTenths)
{
    for (const ShadowCase& k : Cases())
    {
        for (int alpha : { 255, 200, 7 })
        {
            const auto element = k.make(Argb(alpha, 255, 0, 0));
            const auto canvas = Shadow(*element);
            const ARGB got = Px(*canvas, k.probe.X, k.probe.Y);
            // The halving is an integer division: 255 gives 127, 200 gives 100 and 7 gives 3.
            EXPECT_EQ(ARGB(alpha / 2), got >> 24) << k.name << " alpha " << alpha;
            // The grey is compared only for the results 127 and 100. At an alpha of 3, rounding in
            // the colour channels can exceed a tolerance of 2.
            if (alpha / 2 >= 100)
            {
                // The alpha is masked off because it was checked above and the expected value
                // carries none.
                EXPECT_TRUE(Near(got & 0xFFFFFF, 0x808080, 2)) << k.name << std::hex << " got " << got;
            }
        }
    }
}

TEST_F(SymbElementShadow, ShadowIsTheShapeMovedNotGrown)
{
    const auto rect = Box<CSymbFillRect>(1, 1, 4, 3, Argb(255, 255, 0, 0));
    const auto canvas = Shadow(*rect);
    // The left edge is 20 * (1 + 1 + 0.4) = 48. A shadow made by enlarging the element would start
    // at 40 or measure 88 across.
    const Rect got = BoundsWhere(*canvas, Painted);
    // (40, 40, 80, 60) moved by 8 pixels; anti-aliasing may touch one more.
    EXPECT_NEAR(48, got.X, 1);
    EXPECT_NEAR(48, got.Y, 1);
    EXPECT_NEAR(80, got.Width, 1);
    EXPECT_NEAR(60, got.Height, 1);
}

TEST_F(SymbElementShadow, TextShadowIsOpaqueGreyWithARoundedRightEnd)
{
    // Both flags share one set of expectations: the shadow's round end is on the right even when
    // the element's own is on the left.
    for (bool roundedRight : { false, true })
    {
        // The fill alpha of 100 would give 50 if the text halved it like the other shapes; the
        // probes below expect 255.
        const auto text = MakeText("Shadow", 1, 1, 5, 2, Argb(100, 255, 0, 0), Argb(255, 0, 0, 255), roundedRight,
                                   false);
        const auto canvas = Shadow(*text);
        // Box (40, 40, 100, 40) moved to (48, 48): square left end, round right end.
        EXPECT_TRUE(PixelNear(*canvas, 49, 49, 0xFF808080)) << roundedRight;
        // The round end is centred on (128, 68) with a radius of 20, which leaves this pixel about
        // 26 away and outside.
        EXPECT_TRUE(PixelNear(*canvas, 146, 49, 0x00000000)) << roundedRight;
        EXPECT_TRUE(PixelNear(*canvas, 100, 70, 0xFF808080)) << roundedRight;
        // No text: nothing bluer than the grey.
        EXPECT_EQ(0, CountWhere(*canvas, [](ARGB c) { return int(c & 0xFF) > int((c >> 16) & 0xFF) + 16; }));
    }
}

TEST_F(SymbElementShadow, LinesArcsAndTheBaseCastNone)
{
    const auto line = MakeLine(1, 1, 4, 2, 0.5, Argb(255, 255, 0, 0));
    const auto arc = MakeArc(1, 1, 4, 4, 0, 270, 0.5, Argb(255, 255, 0, 0));
    const CSymbElement base;
    // The casts give the list a single element type; pointers to different classes in one braced
    // list would not compile.
    for (const CSymbElement* p : { static_cast<const CSymbElement*>(line.get()),
                                   static_cast<const CSymbElement*>(arc.get()), &base })
        EXPECT_EQ(0, CountWhere(*Shadow(*p), Painted));
}

// ---- ellipse outline: dash names and blending ----

TEST(SymbEllipseDash, NamesAreExactAndCaseSensitive)
{
    // The rows after the five proper names are near misses. A wrong case, a trailing space or an
    // empty name falls back to solid and does not fail.
    const struct
    {
        const char* name;
        DashStyle style;
    } cases[] = {
        { "solid", DashStyleSolid }, { "dash", DashStyleDash }, { "dot", DashStyleDot },
        { "dashdot", DashStyleDashDot }, { "dashdotdot", DashStyleDashDotDot },
        { "Dash", DashStyleSolid }, { "DOT", DashStyleSolid }, { "dashDot", DashStyleSolid },
        { "dashStyleSolid", DashStyleSolid }, { "dash ", DashStyleSolid }, { "", DashStyleSolid },
    };
    for (const auto& k : cases)
        EXPECT_EQ(int(k.style), CSymbEllipse::DashStyleFromName(k.name)) << '"' << k.name << '"';
}

TEST(SymbEllipseDash, DashedOutlineLeavesGapsOnlyInDraw)
{
    // Draw takes a grid position and DrawAt a pixel offset, but at (0, 0) both put the ellipse in
    // the same place, so their ink counts can be compared.
    auto countInk = [](const CSymbEllipse& e, bool atPixel) {
        const auto canvas = Render(220, 220, [&](Graphics& g) {
            if (atPixel)
                e.DrawAt(&g, 20, 0, 0);
            else
                e.Draw(&g, 20, 0, 0);
        });
        return CountWhere(*canvas, NotWhite);
    };
    const auto solid = MakeEllipse(1, 1, 9, 9, 0.2, Argb(255, 0, 0, 0), "solid");
    const auto dotted = MakeEllipse(1, 1, 9, 9, 0.2, Argb(255, 0, 0, 0), "dot");
    const auto wrongCase = MakeEllipse(1, 1, 9, 9, 0.2, Argb(255, 0, 0, 0), "Dot");
    const int solidInk = countInk(*solid, false);
    // A floor that keeps the ratios below meaningful. The circle is 180 pixels across and its pen
    // 4 wide, so roughly 180 * 3.14 * 4 = 2260 pixels are expected.
    ASSERT_GT(solidInk, 500);
    EXPECT_LT(countInk(*dotted, false), solidInk * 3 / 4);          // dots leave gaps
    // "Dot" is not a known name, so its ink must match the solid outline within two per cent.
    EXPECT_NEAR(solidInk, countInk(*wrongCase, false), solidInk / 50);
    EXPECT_NEAR(solidInk, countInk(*dotted, true), solidInk / 50);  // DrawAt is always solid
}

TEST(SymbEllipseBlend, EachChannelBlendedAndTruncated)
{
    // The element's own colour is nearly black, far from every green expected below, so a blend
    // that used it would show.
    auto e = MakeEllipse(1, 1, 6, 6, 0.6, Argb(255, 9, 9, 9));
    e->m_blendFrom = Argb(255, 0, 200, 10);
    e->m_blendTo = Argb(255, 255, 100, 11);
    // Centre of the stroke on the left side: (20 + 0, 80) at scale 20, 12 pixels wide.
    const struct
    {
        // 0 gives m_blendFrom and 1 gives m_blendTo. At 0.25 red is 63.75, cut to 63 (3F), green
        // is 200 - 25 = 175 (AF) and blue is 10.25, cut to 10 (0A).
        double t;
        ARGB expected;
    } cases[] = {
        { 0.0, 0xFF00C80A }, { 0.25, 0xFF3FAF0A }, { 0.5, 0xFF7F960A }, { 1.0, 0xFFFF640B },
    };
    for (const auto& k : cases)
    {
        const auto canvas = Render(160, 160, [&](Graphics& g) { e->DrawBlended(&g, 20, 0, 0, k.t); });
        EXPECT_TRUE(PixelNear(*canvas, 20, 80, k.expected)) << "t = " << k.t;
    }
}

TEST(SymbFillEllipseBlend, BlendIgnoresT)
{
    // Only the plain colour is set, and that is what DrawBlended must paint whatever t says. The
    // box starts at 20 * (1 + 1) = 40 and is 80 wide, so its centre is (80, 80).
    const auto e = Box<CSymbFillEllipse>(1, 1, 4, 4, Argb(255, 255, 0, 0));
    const auto canvas = Render(120, 120, [&](Graphics& g) { e->DrawBlended(&g, 20, 1, 1, 0.7); });
    EXPECT_TRUE(PixelNear(*canvas, 80, 80, 0xFFFF0000));
    const Rect got = BoundsWhere(*canvas, NotWhite);
    EXPECT_NEAR(40, got.X, 1);
    EXPECT_NEAR(80, got.Width, 1);
}

// ---- outlines added to a path ----

TEST(SymbElementPath, LinesArcsAndEllipsesAddTheirOutlineOthersNothing)
{
    const SymbColour c = Argb(255, 0, 0, 0);
    struct Case
    {
        const char* name;
        std::function<void(GraphicsPath&)> add;
        RectF bounds;       // empty: nothing added
    };
    const auto line = MakeLine(1, 1, 3, 2, 0.2, c);
    const auto arc = MakeArc(0, 0, 4, 2, 0, 180, 0.2, c);
    const auto ellipse = MakeEllipse(1, 1, 2, 3, 0.2, c);
    const auto rect = Box<CSymbFillRect>(1, 1, 2, 3, c);
    const auto text = MakeText("x", 1, 1, 2, 3, c, c, true, true);
    // The line starts at ((1 + 1) * 10, (2 + 1) * 10) = (20, 30). The arc's box is (10, 20, 40,
    // 20), and a sweep from 0 to 180 degrees is its lower half, hence y 30 and height 10. With a
    // pixel offset of 5 that half starts at 5 + 10 = 15. Pen widths do not enter into any of these
    // bounds.
    const Case cases[] = {
        { "line", [&](GraphicsPath& p) { line->AddToPath(&p, 10, 1, 2); }, RectF(20, 30, 30, 20) },
        { "arc", [&](GraphicsPath& p) { arc->AddToPath(&p, 10, 1, 2); }, RectF(10, 30, 40, 10) },
        { "arc at pixel", [&](GraphicsPath& p) { arc->AddToPathAt(&p, 10, 5, 5); }, RectF(5, 15, 40, 10) },
        { "ellipse", [&](GraphicsPath& p) { ellipse->AddToPath(&p, 10, 1, 2); }, RectF(20, 30, 20, 30) },
        { "fill rect", [&](GraphicsPath& p) { rect->AddToPath(&p, 10, 1, 2); }, RectF() },
        { "text", [&](GraphicsPath& p) { text->AddToPathAt(&p, 10, 1, 2); }, RectF() },
    };
    for (const Case& k : cases)
    {
        GraphicsPath path;
        k.add(path);
        // A zero width marks the rows that must add nothing. For them the point count is checked,
        // since an empty path has no bounds worth comparing.
        if (k.bounds.Width == 0)
        {
            EXPECT_EQ(0, path.GetPointCount()) << k.name;
            continue;
        }
        RectF got;
        // Called without a pen, so it measures the bare outline and not the stroke.
        path.GetBounds(&got);
        EXPECT_NEAR(k.bounds.X, got.X, 0.01) << k.name;
        EXPECT_NEAR(k.bounds.Y, got.Y, 0.01) << k.name;
        EXPECT_NEAR(k.bounds.Width, got.Width, 0.01) << k.name;
        EXPECT_NEAR(k.bounds.Height, got.Height, 0.01) << k.name;
    }
}

}
