// The View's drawing methods on a real surface: scripts draw in grid units
// through a View over a white bitmap at a chosen grid step, the pixels show
// what reached it.
#include "core/InstCustom.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Matrix.h"
#include "ruby/RubyClassesTestSupport.h"
#include "ruby/RubyDrawResources.h"
#include "ruby/RubyView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Scripts paint through Draw and the tests read the pixels back. Paint, clip and smoothing stay on
// the surface from one Draw to the next, so a test that counts pixels afresh calls Canvas in
// between.
class RubyViewDrawingTest : public ::testing::Test
{
protected:
    RubyViewDrawingTest() { Canvas(64, 64); }

    void Canvas(int width, int height)
    {
        // The graphics object draws into the bitmap, so it goes before the assignment below
        // destroys the old one.
        m_graphics.reset();
        m_bitmap = std::make_unique<gfx::Bitmap>(width, height);
        m_graphics.reset(gfx::Graphics::FromImage(m_bitmap.get()));
        // White is the background that Painted compares with.
        m_graphics->Clear(gfx::Color(255, 255, 255));
    }

    // Evaluates source with $view a View over the canvas at step (and $bitmap
    // a Bitmap of m_picture when there is one); the inspect text of its value.
    std::string Draw(const std::string& source, float step = 8.0f, bool withGraphics = true)
    {
        RunOnInterpreter([&] {
            RubyViewData data;
            // The view gets a bare pointer and the fixture keeps ownership. A null stands for a
            // view without a surface.
            data.graphics = withGraphics ? m_graphics.get() : nullptr;
            data.gridStep = step;
            // Fixed at 8 by 8 grid units whatever the canvas or step is; at step 8 that is exactly
            // the 64 by 64 canvas.
            data.width = 8;
            data.height = 8;
            VALUE view = RubyViewNew(data);
            // A Ruby global is a root for the garbage collector, which keeps the view alive
            // between this block and the evaluation.
            rb_gv_set("$view", view);
            rb_gv_set("$bitmap", m_picture ? RubyBitmapFromBitmap(m_picture.get()) : Qnil);
        });
        const std::string result = EvalInspect(source);
        RunOnInterpreter([&] {
            // Detached before returning because the next Canvas deletes the graphics object the
            // view was pointed at.
            RubyViewDetach(rb_gv_get("$view"));
            rb_gv_set("$view", Qnil);
            rb_gv_set("$bitmap", Qnil);
        });
        return result;
    }

    // Any difference from opaque white counts, so a faint smoothed edge is painted too, while
    // white drawn on white is not seen.
    bool Painted(int x, int y) const
    {
        gfx::Color c;
        m_bitmap->GetPixel(x, y, &c);
        return c.GetValue() != gfx::Color(255, 255, 255).GetValue();
    }
    gfx::Color Pixel(int x, int y) const
    {
        gfx::Color c;
        m_bitmap->GetPixel(x, y, &c);
        return c;
    }
    int PaintedCount() const
    {
        int n = 0;
        for (unsigned y = 0; y < m_bitmap->GetHeight(); y++)
            for (unsigned x = 0; x < m_bitmap->GetWidth(); x++)
                n += Painted(int(x), int(y)) ? 1 : 0;
        return n;
    }
    // A picture of one opaque colour.
    void Picture(int width, int height, gfx::Color colour)
    {
        // The picture stays for later Draw calls of the test, which offer it to the script as
        // $bitmap.
        m_picture = std::make_unique<gfx::Bitmap>(width, height);
        std::unique_ptr<gfx::Graphics> g(gfx::Graphics::FromImage(m_picture.get()));
        g->Clear(colour);
    }

    std::unique_ptr<gfx::Bitmap> m_bitmap;
    // Declared after the bitmap so that it is destroyed first.
    std::unique_ptr<gfx::Graphics> m_graphics;
    std::unique_ptr<gfx::Bitmap> m_picture;
};

// Ruby source, not an object: each script it is pasted into makes its own brush.
const char* const kRed = "Brush.new(Color.new(255, 0, 0))";

TEST_F(RubyViewDrawingTest, ARectangleAtGridStepEightFillsItsPixelsAndAQuarterUnitPenIsTwoPixelsWide)
{
    // At 8 pixels a unit, [1, 1, 2, 2] starts at pixel 8 and is 16 wide, so it covers 8 to 23 both
    // ways. Pixels 7 and 24 are the first ones outside.
    Draw(std::string("$view.drawRectangle(") + kRed + ", [1, 1, 2, 2])");
    EXPECT_TRUE(Painted(8, 8));
    EXPECT_TRUE(Painted(23, 23));
    EXPECT_FALSE(Painted(7, 12));
    EXPECT_FALSE(Painted(24, 12));
    EXPECT_FALSE(Painted(12, 24));
    EXPECT_EQ(16 * 16, PaintedCount());

    Canvas(64, 64);
    // The pen width is in grid units as well: 0.25 * 8 = 2 pixels. The line lies at y = 4 * 8 =
    // 32, and the loop counts painted rows around it in column 32.
    Draw("$view.drawLine(Pen.new(Color.new(0, 0, 0), 0.25), [1, 4], [7, 4])");
    int rows = 0;
    for (int y = 28; y < 36; y++)
        rows += Painted(32, y) ? 1 : 0;
    EXPECT_EQ(2, rows);
}

TEST_F(RubyViewDrawingTest, ABrushDrawsNoLinesArcsOrOpenPointListsButFillsPolygons)
{
    const std::string brush = kRed;
    Draw("$view.drawLine(" + brush + ", [0, 0], [7, 7]); $view.drawArc(" + brush + ", [0, 0, 7, 7], 0, 180); " +
         "$view.drawLines(" + brush + ", [[0, 0], [7, 0], [7, 7]]); $view.drawBeziers(" + brush +
         ", [[0, 0], [2, 7], [5, 7], [7, 0]])");
    EXPECT_EQ(0, PaintedCount());
    Draw("$view.drawCurve(Pen.new, [[0, 0], [3, 7], [7, 0]], 1, 1)");
    EXPECT_EQ(0, PaintedCount()) << "four arguments to drawCurve draw nothing";
    // The triangle has its corners at pixels (8, 8), (56, 8) and (56, 56). Point (48, 24) lies
    // above its diagonal and (16, 48) below it.
    Draw("$view.drawPolygon(" + brush + ", [[1, 1], [7, 1], [7, 7]])");
    EXPECT_TRUE(Painted(48, 24));
    EXPECT_FALSE(Painted(16, 48));
}

TEST_F(RubyViewDrawingTest, ARoundRectWithACornerWiderThanItselfStaysInsideItsRectangle)
{
    // The rectangle covers pixels 16 to 31 across, and a corner of 5 units is 40 pixels, more than
    // that width. Columns 14 and 33 leave one pixel each side for smoothing.
    Draw(std::string("$view.drawRoundRect(") + kRed + ", [2, 1, 2, 6], 5)");
    EXPECT_TRUE(Painted(24, 32));
    for (int y = 0; y < 64; y++)
    {
        EXPECT_FALSE(Painted(14, y)) << "left of the rectangle, row " << y;
        EXPECT_FALSE(Painted(33, y)) << "right of the rectangle, row " << y;
    }
}

TEST_F(RubyViewDrawingTest, APathDrawsTheSameWhicheverArgumentComesFirst)
{
    const std::string path = "p = GraphicsPath.new; p.addEllipse([1, 1, 5, 3]); ";
    Draw(path + "$view.drawPath(p, " + kRed + ")");
    const int first = PaintedCount();
    // The ellipse spans pixels 8 to 48 by 8 to 32, so (28, 20) is its centre.
    const gfx::Color centre = Pixel(28, 20);
    Canvas(64, 64);
    Draw(path + "$view.drawPath(" + kRed + ", p)");
    // Two empty canvases would be equal as well, so the first drawing must have left something.
    EXPECT_GT(first, 0);
    EXPECT_EQ(first, PaintedCount());
    EXPECT_EQ(centre.GetValue(), Pixel(28, 20).GetValue());
}

TEST_F(RubyViewDrawingTest, ABitmapAtAPointIsOnePixelAPixelAtTheDefaultZoomAndTwiceAtDoubleZoom)
{
    const float zoom = GetDefaultModuleZoom();
    // Wide enough for the 80 by 40 pixels of the doubled picture, which the usual 64 would cut.
    Canvas(128, 64);
    Picture(40, 20, gfx::Color(0, 0, 255));
    Draw("$view.drawBitmap($bitmap, [0, 0])", zoom);
    EXPECT_EQ(40 * 20, PaintedCount());
    EXPECT_TRUE(Painted(39, 19));
    Canvas(128, 64);
    Draw("$view.drawBitmap($bitmap, [0, 0])", 2 * zoom);
    EXPECT_EQ(80 * 40, PaintedCount());
    EXPECT_TRUE(Painted(79, 39));
}

TEST_F(RubyViewDrawingTest, ABitmapsAlphaFadesItAndItsAngleTurnsItAboutItsCentreLeavingTheTransform)
{
    const float zoom = GetDefaultModuleZoom();
    Picture(40, 20, gfx::Color(255, 0, 0));
    Draw("$view.drawBitmap($bitmap, [0, 0], 255)", zoom);
    EXPECT_EQ(0, Pixel(10, 10).GetG());
    Canvas(64, 64);
    Draw("$view.drawBitmap($bitmap, [0, 0], 128)", zoom);
    // Half-faded red over white leaves green at 255 * (1 - 128 / 255) = 127, with 3 allowed for
    // rounding. Red is 255 in both colours and does not change.
    EXPECT_NEAR(127, Pixel(10, 10).GetG(), 3);
    EXPECT_EQ(255, Pixel(10, 10).GetR());

    Canvas(64, 64);
    // A nil alpha holds the place so that the angle can follow. Turned by 90 degrees about its
    // centre (20, 10), the 40 by 20 picture covers x from 10 to 30 and y from -10 to 30, which
    // takes in (20, 25) and leaves out (2, 5).
    Draw("$view.drawBitmap($bitmap, [0, 0], nil, 90)", zoom);
    EXPECT_TRUE(Painted(20, 25)) << "turned, the picture reaches below its own 20 rows";
    EXPECT_FALSE(Painted(2, 5)) << "turned, its left end is gone";
    gfx::Matrix after;
    // A rotation left on the surface would turn whatever is drawn next.
    m_graphics->GetTransform(&after);
    EXPECT_TRUE(after.IsIdentity());
}

TEST_F(RubyViewDrawingTest, ASectionOfABitmapDrawsOnlyThatSection)
{
    const float zoom = GetDefaultModuleZoom();
    Picture(40, 20, gfx::Color(0, 128, 0));
    Draw("$view.drawBitmapSection($bitmap, [0, 0, 10, 10], [1, 1, 2, 2])", zoom);
    // The 10 by 10 pixel section is stretched over 2 by 2 grid units. The expected 16 pixels a
    // side rest on a default zoom of 8.
    EXPECT_EQ(16 * 16, PaintedCount());
}

TEST_F(RubyViewDrawingTest, MeasureStringGivesItsKeysInOrderInGridUnits)
{
    const std::string call = "$view.measureString('Hello', Font.new('Arial', 1, ''), StringFormat.new, [0, 0])";
    EXPECT_EQ(Draw(call + ".keys"), "[\"width\", \"height\", \"bounds\", \"chars\", \"lines\"]");
    // Measured at a point, characters and lines stay 0. The rectangle further down is what gives 5
    // characters on 1 line.
    EXPECT_EQ(Draw(call + ".values_at('chars', 'lines')"), "[0, 0]");
    const std::string widthAt8 = Draw(call + "['width'].round(1)", 8.0f);
    EXPECT_EQ(widthAt8, Draw(call + "['width'].round(1)", 16.0f)) << "the width is in grid units";
    // Guards the comparison above, which two zero widths would also pass.
    EXPECT_NE("0.0", widthAt8);
    EXPECT_EQ(Draw("$view.measureString('Hello', Font.new('Arial', 1, ''), StringFormat.new, [0, 0, 20, 5])"
                   ".values_at('chars', 'lines')"),
              "[5, 1]");
    EXPECT_EQ(Draw("$view.measureString('Hello', Font.new('Arial', 1, ''), nil, [0, 0])"), "nil");
}

TEST_F(RubyViewDrawingTest, DrawStringTakesOnlyBrushesAndRaisesForPlainValues)
{
    const std::string font = "Font.new('Arial', 2, '')";
    // A pen is refused quietly, with nil and no paint, while the number 3 below raises. A good
    // call answers nil too, so the pixel count is what tells them apart.
    EXPECT_EQ("nil", Draw("$view.drawString('Hi', " + font + ", nil, [0, 0], Pen.new)"));
    EXPECT_EQ(0, PaintedCount()) << "a pen is no brush";
    // A position of 0 means the result begins with this text; the rest of the message is left
    // open.
    EXPECT_EQ(Draw("$view.drawString('Hi', " + font + ", nil, [0, 0], 3)").rfind("raised TypeError", 0), 0u);
    EXPECT_EQ(Draw("$view.drawString(3, " + font + ", nil, [0, 0], Brush.new)").rfind("raised TypeError", 0), 0u);
    EXPECT_EQ("nil", Draw("$view.drawString('Hi', " + font + ", nil, [0, 0], " + kRed + ")"));
    EXPECT_GT(PaintedCount(), 0);
}

TEST_F(RubyViewDrawingTest, SmoothingOffReportsThatItWasOnAndDrawsHardEdges)
{
    m_graphics->SetSmoothingMode(gfx::SmoothingModeAntiAlias);
    // The answer is the state before the call: 1 because smoothing was on, then 0 twice because it
    // was off. The nil call still turns it on again, as the mode below shows.
    EXPECT_EQ(Draw("$view.setSmoothingMode('off')"), "1");
    EXPECT_EQ(gfx::SmoothingModeNone, m_graphics->GetSmoothingMode());
    EXPECT_EQ(Draw("$view.setSmoothingMode('OFF')"), "0");
    EXPECT_EQ(Draw("$view.setSmoothingMode(nil)"), "0");
    EXPECT_EQ(gfx::SmoothingModeAntiAlias, m_graphics->GetSmoothingMode());
    // Here too the answer is the earlier setting. The 5 is the hint that 'cleartype' set and the 2
    // is the one that 'sbpp' set.
    EXPECT_EQ(Draw("$view.setTextRenderingHint('cleartype')"), "4");
    EXPECT_EQ(Draw("$view.setTextRenderingHint('sbpp')"), "5");
    EXPECT_EQ(Draw("$view.setTextRenderingHint('whatever')"), "2");
}

TEST_F(RubyViewDrawingTest, TheClipLimitsDrawingAndReadsBackInGridUnits)
{
    EXPECT_EQ(Draw("$view.setClip([0, 0, 2, 3]); $view.getClip"), "[0.0, 0.0, 2.0, 3.0]");
    // Combining with nil leaves the clip as it was, even for a union. The clip itself was set in
    // the previous Draw and is still on the surface.
    EXPECT_EQ(Draw("$view.combineClip(nil, 'union'); $view.getClip"), "[0.0, 0.0, 2.0, 3.0]");
    Draw(std::string("$view.drawRectangle(") + kRed + ", [0, 0, 8, 8])");
    // The clip of 2 by 3 units lets through 16 by 24 pixels of a rectangle that covers the whole
    // canvas.
    EXPECT_EQ(16 * 24, PaintedCount());
    Canvas(64, 64);
    // A list of points clips to a polygon, here the triangle (0, 0), (32, 0), (0, 32) in pixels.
    // At (30, 30) the sum of 60 is beyond its long side, where x + y = 32.
    Draw(std::string("$view.setClip([[0, 0], [4, 0], [0, 4]]); $view.drawRectangle(") + kRed + ", [0, 0, 8, 8])");
    EXPECT_TRUE(Painted(4, 4));
    EXPECT_FALSE(Painted(30, 30));
    Canvas(64, 64);
    Draw(std::string("$view.setClip([0, 0, 1, 1]); $view.setClip(nil); $view.drawRectangle(") + kRed +
         ", [0, 0, 8, 8])");
    EXPECT_EQ(64 * 64, PaintedCount());
}

TEST_F(RubyViewDrawingTest, AViewWithoutASurfaceDrawsNothingAndAnswersNil)
{
    EXPECT_EQ(Draw(std::string("$view.drawRectangle(") + kRed + ", [0, 0, 8, 8]); $view.getClip", 8.0f, false),
              "nil");
    // Step and size come from the view's own data and need no surface, unlike the smoothing mode.
    EXPECT_EQ(Draw("[$view.gridStep, $view.width, $view.setSmoothingMode('off')]", 8.0f, false), "[8.0, 8.0, nil]");
    EXPECT_EQ(0, PaintedCount());
}

}
