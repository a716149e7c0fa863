// The View chain through draw components: stacking and mouse priority,
// stop and capture rules, pen scaling and probe pixels of the shapes,
// graphs, transforms, clip, loop and gradients, and the ends of the chain.
#include "tests/components/gui/ViewTestSupport.h"

#include "components/gui/InstDrawTransforms.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/StringFormat.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace
{
using gfx::ARGB;
// Colours are alpha first and fully opaque. The probes compare all 32 bits, so a blended edge
// pixel equals none of them. White also stands for "not painted": tests that never clear the
// canvas rely on it starting white.
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kBlack = 0xFF000000;
constexpr ARGB kRed = 0xFFFF0000;

// Runs a chain of components against a real bitmap. OnView hangs a component on the root's view
// and V(n) reaches the sources feeding that component's inputs. A further OnView adds to the same
// root, and V(n) then means the newer sources. Setting m_pRoot to null starts a fresh view.
// Recorders append to m_log, so the order of calls can be checked as well as the pixels.
class ViewChainTest : public CViewTest
{
protected:
    ViewChainTest() : m_canvas(gfxtest::Canvas(64, 64)), m_graphics(m_canvas.get()) {}

    // At the default scale one grid unit is 8 pixels, so the 64 pixel canvas shows 8 by 8 units.
    // The probe coordinates in the tests are worked out from this.
    void Draw(float scale = 8) { Root()->Draw(m_graphics, scale); }
    ARGB Px(int x, int y) { return gfxtest::Px(*m_canvas, x, y); }

    // Must stay declared before m_graphics, which is built from this bitmap. Members are
    // constructed in declaration order and destroyed in reverse, so the graphics goes before its
    // bitmap.
    std::unique_ptr<gfx::Bitmap> m_canvas;
    gfx::Graphics m_graphics;
};

// ---- Chain order, stop and capture

TEST_F(ViewChainTest, FirstLinkDrawsUnderneathAndLastLinkGetsTheMouseFirst)
{
    CInst* pPass = OnView(442, {});     // Mouse Move Blocker: the plain pass-through
    Link(pPass, 0, Recorder("first"), 0);
    Link(pPass, 0, Recorder("last"), 0);
    Draw();
    Root()->HitTest(1, 1);
    Root()->Mouse(MouseLDown, 1, 1);
    // Drawing follows the order of linking, while hit tests and mouse events run backwards, so
    // what is painted on top is asked first. The number after a mouse entry is the message, 0 for
    // MouseLDown.
    EXPECT_EQ((std::vector<std::string> { "first:draw", "last:draw", "last:hit", "first:hit", "last:0", "first:0" }),
              m_log);
}

TEST_F(ViewChainTest, StopKeepsEarlierLinksOutAndACapturedMoveStopsAtAnUnflaggedLink)
{
    CInst* pPass = OnView(442, {});
    CChainRecorder* pFirst = Recorder("first");
    CChainRecorder* pLast = Recorder("last");
    Link(pPass, 0, pFirst, 0);
    Link(pPass, 0, pLast, 0);
    pLast->m_stops = true;
    Root()->Mouse(MouseLDown, 1, 1);
    EXPECT_EQ(std::vector<std::string> { "last:0" }, m_log);

    // The first recorder asks for the capture: only its links are flagged.
    m_log.clear();
    pLast->m_stops = false;
    // The request travels from the recorder's input up to the root, flagging the links it passes.
    // The link to "last" lies off that path, so the captured move below skips it although it is
    // first in mouse order.
    pFirst->GetInputConnector(0)->R2L_SetCapture(Id());
    EXPECT_EQ(1, Root()->m_captures);
    Root()->Mouse(MouseMoveCaptured, 2, 2);
    EXPECT_EQ(std::vector<std::string> { "first:4" }, m_log);

    // A left press clears the flags on its way down.
    m_log.clear();
    Root()->Mouse(MouseLDown, 1, 1);
    Root()->Mouse(MouseMoveCaptured, 2, 2);
    // There is no "4" entry: once the press has cleared the flags, the captured move finds no link
    // to follow.
    EXPECT_EQ((std::vector<std::string> { "last:0", "first:0" }), m_log);
}

TEST_F(ViewChainTest, DrawCustomAndGuiTestEndTheChain)
{
    for (int typeId : { 370, 70 })
    {
        m_log.clear();
        CInst* pEnd = OnView(typeId, { ConnString });
        // Drawn as a one unit square at the origin, this would cover pixels 0 to 7, so the white
        // probe at (4, 4) shows that nothing was painted.
        V(0)->m_text = "rect 0 0 1 1";
        CChainRecorder* pBehind = Recorder("behind");
        // The recorder would accept any hit, so a false HitTest can only mean that the chain never
        // asked it.
        pBehind->m_hit = true;
        Link(pEnd, 0, pBehind, 0);
        Draw();
        EXPECT_FALSE(Root()->HitTest(1, 1));
        Root()->Mouse(MouseLDown, 1, 1);
        EXPECT_TRUE(m_log.empty()) << typeId;
        EXPECT_EQ(kWhite, Px(4, 4));
    }
}

// ---- Shapes

TEST_F(ViewChainTest, APenOfHalfAGridUnitIsFourPixelsAtScaleEightAndTheLinkedPenKeepsItsWidth)
{
    OnView(219, { ConnArea, ConnPen });
    V(0)->m_area = Area { 1, 1, 4, 4 };
    V(1)->m_pen.SetWidth(0.5f);
    Draw();
    // The top edge at y 8, four pixels thick: 6..9.
    for (int y = 6; y <= 9; y++)
        EXPECT_EQ(kBlack, Px(20, y)) << y;
    // Half a unit is 4 pixels, centred on the edge at y 8, so rows 5 and 10 are the first ones
    // outside the line.
    EXPECT_EQ(kWhite, Px(20, 5));
    EXPECT_EQ(kWhite, Px(20, 10));
    // The scale must not leak into the linked pen: a width left at 4 would grow again with each
    // draw.
    EXPECT_FLOAT_EQ(0.5f, V(1)->m_pen.GetWidth());
}

TEST_F(ViewChainTest, AShapeWithoutAreaOrPenStillPassesTheDrawOn)
{
    CInst* pRect = OnView(219, { ConnArea, ConnPen });
    V(0)->m_hasArea = false;
    Link(pRect, 0, Recorder("behind"), 0);
    // This second component joins the same view, so V(1) below is its colour source and one Draw
    // runs both chains in the order they were added.
    CInst* pFill = OnView(218, { ConnArea, ConnColour });
    V(1)->m_hasColour = false;
    Link(pFill, 0, Recorder("behind fill"), 0);
    Draw();
    EXPECT_EQ((std::vector<std::string> { "behind:draw", "behind fill:draw" }), m_log);
}

struct FillCase
{
    int typeId;
    int x;
    int y;
    bool filled;
};

void PrintTo(const FillCase& c, std::ostream* os)
{
    // The expected result is not printed. Type and point already differ between all the cases
    // below, so they are enough to tell them apart.
    PrintFields(os, c.typeId, c.x, c.y);
}

class ShapeFillTest : public ViewChainTest, public ::testing::WithParamInterface<FillCase> {};

// Area (1, 1, 4, 4) at scale 8: pixels 8..40.
TEST_P(ShapeFillTest, FillsItsShapeInTheArea)
{
    const FillCase& c = GetParam();
    OnView(c.typeId, { ConnArea, ConnColour });
    V(0)->m_area = Area { 1, 1, 4, 4 };
    V(1)->m_colour = kRed;
    Draw();
    EXPECT_EQ(c.filled ? kRed : kWhite, Px(c.x, c.y));
}

// The points sit close to the outlines. The ellipse has its centre at (24, 24) and a radius of 16,
// and (9, 9) is about 21 pixels away, so it stays white. x 41 is just past the right edge at 40.
INSTANTIATE_TEST_SUITE_P(Kinds, ShapeFillTest, ::testing::Values(
    FillCase { 218, 9, 9, true },       // Filled Rectangle: the corner
    FillCase { 218, 41, 20, false },
    FillCase { 220, 9, 9, false },      // Filled Ellipse: not the corner
    FillCase { 220, 24, 24, true },
    FillCase { 53, 8, 8, false },       // Filled Round Rectangle: a corner of 8 px cut off
    FillCase { 53, 24, 9, true }), PrintedName());

TEST_F(ViewChainTest, ALineWithNegativeWidthDrawsToTheLeft)
{
    OnView(62, { ConnArea, ConnPen });
    // The line runs from x 32 back to x 8 at y 16, and the pen is 2 pixels thick. (16, 16) lies on
    // it, while (36, 16) would be painted only if the width were taken as positive.
    V(0)->m_area = Area { 4, 2, -3, 0 };
    V(1)->m_pen.SetWidth(0.25f);
    Draw();
    EXPECT_EQ(kBlack, Px(16, 16));
    EXPECT_EQ(kWhite, Px(36, 16));
}

// ---- Graphs

TEST_F(ViewChainTest, GraphLinesOfOneAndMinusOneRunFromTheTopLeftToTheBottomMiddle)
{
    OnView(163, { ConnFloatArray, ConnArea, ConnPen });
    // Values from 1 to -1 span the Area from top to bottom, and two values on 32 pixels are 16
    // apart. The line therefore crosses zero at (8, 16) and ends at half the width, leaving x 24
    // empty.
    V(0)->m_floats = { 1.0f, -1.0f };
    V(1)->m_area = Area { 0, 0, 4, 4 };
    V(2)->m_pen.SetWidth(0.25f);
    Draw();
    // From (0, 0) to (16, 32).
    EXPECT_EQ(kBlack, Px(8, 16));
    EXPECT_EQ(kWhite, Px(24, 16));
    EXPECT_EQ(kWhite, Px(8, 4));
}

TEST_F(ViewChainTest, GraphDotsWithOneValueDrawsNothingButPassesTheDrawOnWithoutContext)
{
    CInst* pDots = OnView(618, { ConnFloatArray, ConnArea, ConnColour, ConnFloat });
    V(0)->m_floats = { 0.5f };
    V(1)->m_area = Area { 0, 0, 4, 4 };
    V(3)->m_float = 1;
    CChainRecorder* pBehind = Recorder("behind");
    Link(pDots, 0, pBehind, 0);
    int context = 0;
    // Called on the root's output directly because the Draw helper takes no context. A non-null
    // one goes in, so the null seen by the recorder shows that the component does not hand it on.
    Root()->GetOutputAt(0)->L2R_Draw(Id(), &m_graphics, 0, 0, 8, &context, nullptr);
    EXPECT_EQ(std::vector<std::string> { "behind:draw" }, m_log);
    EXPECT_EQ(nullptr, pBehind->m_lastContext);
    for (int x = 0; x < 32; x += 4)
        EXPECT_EQ(kWhite, Px(x, 16));

    V(0)->m_floats = { 0.0f, 0.0f };
    Draw();
    EXPECT_EQ(kBlack, Px(0, 16));       // centred: 0 sits on the middle line
    EXPECT_EQ(kBlack, Px(31, 16));
}

TEST_F(ViewChainTest, PointArrayLinesUseTheShorterSequence)
{
    OnView(241, { ConnArea, ConnPointArray, ConnPen });
    V(0)->m_area = Area { 0, 0, 4, 4 };
    // Points are fractions of the Area here, not values from -1 to 1 as in the graph: 0.5 is half
    // of 32 pixels, y 16. Three xs and two ys give two points.
    V(1)->m_xs = { 0.0f, 1.0f, 1.0f };
    V(1)->m_ys = { 0.5f, 0.5f };
    V(2)->m_pen.SetWidth(0.25f);
    Draw();
    EXPECT_EQ(kBlack, Px(16, 16));      // the middle line
    EXPECT_EQ(kWhite, Px(30, 4));       // the third x has no y: no line up
}

// ---- Transforms, clip, loop

TEST_F(ViewChainTest, TranslateMovesDrawingsAndEventsByItsOffset)
{
    CInst* pTranslate = OnView(84, { ConnFloat, ConnFloat });
    V(0)->m_float = 1;
    // Made without a view, so its chain input 0 is linked to the translate and its Area and colour
    // are fed by hand through inputs 1 and 2.
    CInst* pFill = Make(218);
    Link(pTranslate, 0, pFill, 0);
    CChainSource* pArea = ChainSource(ConnArea);
    pArea->m_area = Area { 0, 0, 1, 1 };
    CChainSource* pColour = ChainSource(ConnColour);
    pColour->m_colour = kRed;
    Link(pArea, 0, pFill, 1);
    Link(pColour, 0, pFill, 2);
    CChainRecorder* pBehind = Recorder("behind");
    Link(pFill, 0, pBehind, 0);
    Draw();
    EXPECT_EQ(kWhite, Px(4, 4));
    EXPECT_EQ(kRed, Px(12, 4));
    Root()->Mouse(MouseLDown, 5, 0);
    // Events get the opposite of the drawing offset: the press at x 5 arrives as 5 - 1 = 4, in the
    // coordinates the shapes behind use.
    EXPECT_FLOAT_EQ(4, pBehind->m_lastX);

    // Areas going up are moved back.
    pBehind->GetInputConnector(0)->R2L_InvalidateArea(Id(), &pArea->m_area);
    ASSERT_EQ(1u, Root()->m_areas.size());
    EXPECT_FLOAT_EQ(1, Root()->m_areas[0].x);
}

TEST_F(ViewChainTest, RotateByNinetyRedrawsTheBoxOfTheTurnedArea)
{
    CInst* pRotate = OnView(107, { ConnFloat, ConnFloat, ConnFloat });
    V(2)->m_float = 90;
    CChainRecorder* pBehind = Recorder("behind");
    Link(pRotate, 0, pBehind, 0);
    const Area area { 0, 0, 2, 1 };
    pBehind->GetInputConnector(0)->R2L_InvalidateArea(Id(), &area);
    ASSERT_EQ(1u, Root()->m_areas.size());
    // A quarter turn about the origin takes (x, y) to (-y, x), so the far corner (2, 1) lands on
    // (-1, 2). The box around the turned corners starts at (-1, 0), 1 wide and 2 high.
    const Area& box = Root()->m_areas[0];
    EXPECT_NEAR(-1, box.x, 1e-5);
    EXPECT_NEAR(0, box.y, 1e-5);
    EXPECT_NEAR(1, box.width, 1e-5);
    EXPECT_NEAR(2, box.height, 1e-5);

    // The point (0, 1) turned back by 90 degrees about the pivot is (1, 0).
    pBehind->m_hit = true;
    EXPECT_TRUE(Root()->HitTest(0, 1));
    EXPECT_NEAR(1, pBehind->m_lastX, 1e-5);
    EXPECT_NEAR(0, pBehind->m_lastY, 1e-5);
}

TEST_F(ViewChainTest, ScaleByZeroAndRotateAtThePivotTakeNoHitAndPassNoEvent)
{
    CInst* pScale = OnView(162, { ConnFloat, ConnFloat });
    V(1)->m_float = 2;      // sx stays 0
    CChainRecorder* pScaled = Recorder("scaled");
    pScaled->m_hit = true;
    Link(pScale, 0, pScaled, 0);
    CInst* pRotate = OnView(107, { ConnFloat, ConnFloat, ConnFloat });
    V(0)->m_float = 3;
    V(1)->m_float = 2;
    V(2)->m_float = 45;
    CChainRecorder* pTurned = Recorder("turned");
    pTurned->m_hit = true;
    Link(pRotate, 0, pTurned, 0);
    // The point is exactly the rotation's pivot (3, 2), where there is no direction to turn back.
    // Both recorders would accept a hit, so false means neither was reached.
    EXPECT_FALSE(Root()->HitTest(3, 2));
    Root()->Mouse(MouseLDown, 3, 2);
    Draw();
    // Only the event side stops at the pivot; the draw still passes the rotation. The zero scale
    // passes neither.
    EXPECT_EQ(std::vector<std::string> { "turned:draw" }, m_log);
}

TEST_F(ViewChainTest, ClipModeThreeDrawsOnlyOutsideTheArea)
{
    CInst* pClip = OnView(428, { ConnArea, ConnInt });
    V(0)->m_area = Area { 0, 0, 2, 2 };
    V(1)->m_int = 3;
    CInst* pFill = Make(218);
    Link(pClip, 0, pFill, 0);
    CChainSource* pArea = ChainSource(ConnArea);
    pArea->m_area = Area { 0, 0, 4, 4 };
    Link(pArea, 0, pFill, 1);
    CChainSource* pColour = ChainSource(ConnColour);
    pColour->m_colour = kRed;
    Link(pColour, 0, pFill, 2);
    Draw();
    // The clip Area covers pixels 0 to 15 and the fill 0 to 31. (4, 20) shares its column with the
    // excluded square, so it shows that only the square is left out, not the whole strip.
    EXPECT_EQ(kWhite, Px(4, 4));
    EXPECT_EQ(kRed, Px(20, 20));
    EXPECT_EQ(kRed, Px(4, 20));
    // The clip is restored for what is drawn after.
    gfx::Region region;
    m_graphics.GetClip(&region);
    // A new graphics object has an infinite clip, so finding it infinite again means the exclusion
    // was undone.
    EXPECT_TRUE(region.IsInfinite(&m_graphics));
}

TEST_F(ViewChainTest, DrawLoopPassesItsValuesAndStopsAfterAThousandAndOnePasses)
{
    CInst* pLoop = OnView(116, { ConnFloat, ConnFloat, ConnFloat });
    V(1)->m_float = 1;
    V(2)->m_float = 3;
    Link(pLoop, 0, Recorder("behind"), 0);
    std::vector<float> values;
    CTestSink* pSink = Sink();
    Link(pLoop, 1, pSink, 0);
    Draw();
    ASSERT_EQ(3, pSink->Count());
    EXPECT_EQ(3, std::count(m_log.begin(), m_log.end(), "behind:draw"));
    // Counting from 0 by 1 while below 3 gives the passes 0, 1 and 2, and the output still holds
    // the last value after the loop.
    EXPECT_FLOAT_EQ(2, pLoop->GetOutputAt(1)->R2L_GetFloat(Id()));

    m_log.clear();
    V(1)->m_float = -1;
    Draw();
    // Counting down from 0 never reaches 3, so only the pass limit ends the loop. Each pass adds
    // one log entry.
    EXPECT_EQ(CInstDrawLoop::kMaxPasses, static_cast<int>(m_log.size()));

    m_log.clear();
    // A step of zero runs no pass at all, rather than running up to the limit.
    V(1)->m_float = 0;
    Draw();
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ViewChainTest, SmoothRestoresTheModesAfterItsPass)
{
    OnView(224, { ConnBoolean });
    V(0)->m_bool = true;
    m_graphics.SetSmoothingMode(gfx::SmoothingModeNone);
    Draw();
    EXPECT_EQ(gfx::SmoothingModeNone, m_graphics.GetSmoothingMode());
}

// ---- Gradients

TEST_F(ViewChainTest, LinearGradientFillsAnEllipseOnlyForEll)
{
    // Both chains stay on the one view, so the second pass draws the first shape too. "Ellipse"
    // has to come first: the rectangle drawn for "circle" would otherwise fill the corner that
    // must stay white.
    for (const char* shape : { "Ellipse", "circle" })
    {
        m_graphics.Clear(gfx::Color(kWhite));
        OnView(446, { ConnArea, ConnString, ConnColour, ConnColour, ConnFloat });
        V(0)->m_area = Area { 0, 0, 4, 4 };
        V(1)->m_text = shape;
        V(2)->m_colour = kRed;
        // Equal end colours make the gradient flat, so the pixels can be compared exactly and only
        // the shape matters.
        V(3)->m_colour = kRed;
        Draw();
        EXPECT_EQ(std::string(shape) == "circle" ? kRed : kWhite, Px(1, 1)) << shape;
        EXPECT_EQ(kRed, Px(16, 16)) << shape;
    }
}

// ---- Text and sunburst pixels

bool Painted(ARGB c)
{
    return c != kWhite;
}

// Text Draw paints inside its Area only: centred both ways without a
// linked font or format ("Arial Black" one grid unit high), at the linked
// format's alignment and the linked font's size times the scale otherwise;
// without a colour it paints nothing and still passes the draw on.
TEST_F(ViewChainTest, TextDrawPaintsInsideItsAreaWhereItsFormatPutsIt)
{
    // Two pixels times the scale of 8 gives text about 16 pixels high, which is why the linked
    // case asks for at least 10 pixels of ink.
    gfx::Font font("Arial", 2.0f, gfx::FontStyleRegular, gfx::UnitPixel);
    gfx::StringFormat nearFormat;
    nearFormat.SetAlignment(gfx::StringAlignmentNear);
    nearFormat.SetLineAlignment(gfx::StringAlignmentNear);
    struct Case { bool linked; int minLeft, maxLeft, minHeight; };
    for (const Case& c : { Case { false, 8, 30, 4 }, Case { true, 0, 3, 10 } })
    {
        m_graphics.Clear(gfx::Color(kWhite));
        // Starts a new view for each case; otherwise the text of the case before would be drawn
        // again and widen the measured ink.
        m_pRoot = nullptr;
        CInst* pText = OnView(96, { ConnArea, ConnColour, ConnString, ConnFont, ConnStringFormat });
        // Pixels 0 to 63 across and 8 to 31 down, which are the limits the ink is checked against
        // below.
        V(0)->m_area = Area { 0, 1, 8, 3 };
        V(1)->m_colour = kRed;
        V(2)->m_text = "Wm";
        V(3)->m_pFont = c.linked ? &font : nullptr;
        V(4)->m_pFormat = c.linked ? &nearFormat : nullptr;
        CChainRecorder* pAfter = Recorder("after");
        Link(pText, 0, pAfter, 0);
        Draw();
        const gfx::Rect ink = gfxtest::BoundsWhere(*m_canvas, Painted);
        ASSERT_FALSE(ink.IsEmptyArea()) << c.linked;
        EXPECT_GE(ink.X, c.minLeft) << c.linked;
        EXPECT_LE(ink.X, c.maxLeft) << c.linked;
        EXPECT_GE(ink.Y, 8) << c.linked;
        EXPECT_LE(ink.X + ink.Width, 64) << c.linked;
        EXPECT_LE(ink.Y + ink.Height, 32) << c.linked;
        EXPECT_GE(ink.Height, c.minHeight) << c.linked;
        if (!c.linked)      // centred: as much room left as right, give or take
        {
            // 32 is the middle of the 64 pixel wide Area. The tolerance allows for the uneven
            // space the glyphs keep at their sides.
            EXPECT_NEAR(32, ink.X + ink.Width / 2.0, 3);
        }
        EXPECT_EQ(std::vector<std::string> { "after:draw" }, m_log);
        m_log.clear();
    }

    m_graphics.Clear(gfx::Color(kWhite));
    V(1)->m_hasColour = false;
    Draw();
    EXPECT_EQ(0, gfxtest::CountWhere(*m_canvas, Painted));
    EXPECT_EQ(std::vector<std::string> { "after:draw" }, m_log);
}

// Sunburst Gradient: the centre colour at the path's centre (or the linked
// centre point), the boundary colour towards the edge; "rect" fills the
// rectangle, anything else the ellipse, and nothing falls outside the Area.
TEST_F(ViewChainTest, SunburstFillsFromItsCentreToItsBoundary)
{
    constexpr ARGB kBlue = 0xFF0000FF;
    const auto red = [](ARGB c) { return static_cast<int>((c >> 16) & 0xFF); };
    struct Case { const char* shape; bool centreLinked; int centreX; bool cornerFilled; };
    for (const Case& c : { Case { "Rectangle", false, 32, true }, Case { "", false, 32, false },
                           Case { "rect", true, 16, true } })
    {
        m_graphics.Clear(gfx::Color(kWhite));
        m_pRoot = nullptr;
        if (c.centreLinked)
            OnView(447, { ConnArea, ConnString, ConnColour, ConnColour, ConnFloat, ConnFloat });
        else
            OnView(447, { ConnArea, ConnString, ConnColour, ConnColour });
        V(0)->m_area = Area { 1, 1, 6, 6 };     // pixels 8..55
        V(1)->m_text = c.shape;
        V(2)->m_colour = kRed;
        V(3)->m_colour = kBlue;
        if (c.centreLinked)
        {
            // The linked centre is in grid units from the view's origin, not from the Area's
            // corner: 2 * 8 = 16 and 4 * 8 = 32, where counting from the corner would give x 24.
            V(4)->m_float = 2;
            V(5)->m_float = 4;
        }
        Draw();
        EXPECT_TRUE(gfxtest::PixelNear(*m_canvas, c.centreX, 32, kRed, 24)) << c.shape;
        // Compares the red part 20 pixels to the right of the centre, still inside the Area in all
        // three cases, so a flat fill fails.
        EXPECT_GT(red(Px(c.centreX, 32)), red(Px(c.centreX + 20, 32)) + 40) << c.shape;
        // (9, 9) is just inside the Area's corner but outside the ellipse, so it tells the two
        // shapes apart.
        EXPECT_EQ(c.cornerFilled, Px(9, 9) != kWhite) << c.shape;
        EXPECT_EQ(kWhite, Px(6, 32)) << c.shape;
        EXPECT_EQ(kWhite, Px(57, 32)) << c.shape;
        const gfx::Rect filled = gfxtest::BoundsWhere(*m_canvas, Painted);
        EXPECT_GE(filled.X, 8) << c.shape;
        EXPECT_LE(filled.X + filled.Width, 56) << c.shape;
    }
}
}

