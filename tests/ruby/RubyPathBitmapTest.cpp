// GraphicsPath, Bitmap and BitmapData as scripts see them: figures, bounds,
// widening and hit tests at small coordinates; bitmap sizes by zoom; locked
// pixels, and what a BitmapData may still do after its unlock.
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Image.h"
#include "ruby/RubyClassesTestSupport.h"
#include "ruby/RubyDrawResources.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

// Checks the drawing classes through Ruby expressions, and the scaled texture brush through the
// C++ objects behind them. The path rows go to the parameterised suite RubyExpressionCase. The
// bitmap tests share two numbered picture files, written before the first of them runs, and build
// Ruby source around the quoted file names. Most start from a prefix that loads a picture and
// often locks it, so every expression works on a fresh bitmap and the pixel values can be
// predicted from the coordinates.
const RubyCase kPathCases[] = {
    { "EmptyBounds", "GraphicsPath.new.getBounds", "[0.0, 0.0, 0.0, 0.0]" },
    { "RectangleBounds", "p = GraphicsPath.new; p.addRectangle([1, 2, 3, 4]); p.getBounds", "[1.0, 2.0, 3.0, 4.0]" },
    { "RectangleOfThreeAddsNothing", "p = GraphicsPath.new; p.addRectangle([1, 2, 3]); p.getPathData(0)", "[]" },
    { "LinePoints", "p = GraphicsPath.new; p.addLine([0, 0], [2.5, 1]); p.getPathData(nil)", "[[0.0, 0.0], [2.5, 1.0]]" },
    { "LinesSkipNonPoints", "p = GraphicsPath.new; p.addLines([[0, 0], 5, [1], [1, 1]]); p.getPathData(0).size", "2" },
    { "PolygonOfNoPointAddsNothing", "p = GraphicsPath.new; p.addPolygon([1, 'x']); p.getPathData(0)", "[]" },
    { "PolygonWithoutArgumentsAddsNothing", "p = GraphicsPath.new; p.addPolygon; p.getPathData(0)", "[]" },
    { "CurveThroughThree", "p = GraphicsPath.new; p.addCurve([[0, 0], [1, 1], [2, 0]]); p.getPathData(0).size", "7" },
    { "CurveWithThreeArgumentsAddsNothing",
      "p = GraphicsPath.new; p.addCurve([[0, 0], [1, 1], [2, 0]], 1, 1); p.getPathData(0)", "[]" },
    { "CurveFromOffset",
      "p = GraphicsPath.new; p.addCurve([[0, 0], [1, 1], [2, 0], [3, 3]], 1, 1, 0.5); d = p.getPathData(0); [d.size, d[0], d[-1]]",
      "[4, [1.0, 1.0], [2.0, 0.0]]" },
    { "CurveOffsetPastTheEndAddsNothing",
      "p = GraphicsPath.new; p.addCurve([[0, 0], [1, 1]], 5, 9, 0.5); p.getPathData(0)", "[]" },
    { "AddPathToItself", "p = GraphicsPath.new; p.addRectangle([0, 0, 1, 1]); p.addPath(p, true); p.getPathData(0).size",
      "8" },
    { "AddPathOfOtherKindAddsNothing", "p = GraphicsPath.new; p.addPath(Pen.new, false); p.getPathData(0)", "[]" },
    { "FlattenOfEllipse", "p = GraphicsPath.new; p.addEllipse([0, 0, 4, 4]); p.flatten(0.01); p.getPathData(0).size > 13",
      "true" },
    { "VisibleWithoutArgumentsIsFalse", "GraphicsPath.new.isVisible", "false" },
    { "VisibleInsideSmallRectangle", "p = GraphicsPath.new; p.addRectangle([0, 0, 0.5, 0.5]); [p.isVisible([0.25, 0.25]), p.isVisible([0.75, 0.25])]",
      "[true, false]" },
    { "VisibleOfNoPointIsFalse", "p = GraphicsPath.new; p.addRectangle([0, 0, 1, 1]); p.isVisible(3)", "false" },
    { "OutlineWithOnlyAPointIsFalse", "p = GraphicsPath.new; p.addLine([0, 0], [1, 0]); p.isOutlineVisible([0.5, 0])",
      "false" },
    { "OutlineWithABrushIsFalse",
      "p = GraphicsPath.new; p.addLine([0, 0], [1, 0]); p.isOutlineVisible([0.5, 0], Brush.new)", "false" },
    { "OutlineOfThinPen",
      "p = GraphicsPath.new; p.addLine([0, 0], [1, 0]); [p.isOutlineVisible([0.5, 0.05], Pen.new(Color.new, 0.25)), p.isOutlineVisible([0.5, 0.3], Pen.new(Color.new, 0.25))]",
      "[true, false]" },
    { "WidenWithViewOfWrongKindRaises",
      "begin; p = GraphicsPath.new; p.widen(Pen.new, 5); rescue TypeError; 'type error'; end", "\"type error\"" },
    { "WidenWithoutArgumentsChangesNothing", "p = GraphicsPath.new; p.addLine([0, 0], [1, 0]); p.widen; p.getPathData(0).size",
      "2" },
    // A pen of width 1 widens a path of coordinates below 1 to about one unit.
    { "WidenBelowAUnit",
      "p = GraphicsPath.new; p.addLine([0.25, 0.5], [0.75, 0.5]); p.widen(Pen.new(Color.new, 1)); b = p.getBounds; [b[1].round(2), b[3].round(2)]",
      "[0.0, 1.0]" },
    { "WidenWithNilChangesNothing", "p = GraphicsPath.new; p.addLine([0, 0], [1, 0]); p.widen(nil); p.getPathData(0)",
      "[[0.0, 0.0], [1.0, 0.0]]" },
    { "NewTakesNoArguments", "begin; GraphicsPath.new(1); rescue ArgumentError; 'argument error'; end", "\"argument error\"" },
};
INSTANTIATE_TEST_SUITE_P(GraphicsPath, RubyExpressionCase, ::testing::ValuesIn(kPathCases));

// A picture file of the size given, its pixels numbered, written once per run.
std::string PictureFile(int width, int height)
{
    // The size is part of the name, so pictures of different sizes do not overwrite each other.
    const std::string path = ::testing::TempDir() + "ruby-bitmap-" + std::to_string(width) + "x" +
                             std::to_string(height) + ".png";
    gfx::Bitmap bitmap(width, height, gfx::PixelFormat32bppARGB);
    // Red holds x, green holds y and blue is fixed at 7, so a pixel's bytes show which pixel was
    // read.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, gfx::Color(255, uint8_t(x), uint8_t(y), 7));
    // An ASSERT cannot be used in a function that returns a value, so after a failed save the path
    // is still returned.
    EXPECT_EQ(gfx::Ok, bitmap.Save(path.c_str(), "image/png"));
    return path;
}

std::string Quoted(const std::string& text)
{
    // The text is not escaped, so it must contain no single quote.
    return "'" + text + "'";
}

class RubyBitmapTest : public ::testing::Test
{
protected:
    // Runs once for the suite, before its first test.
    static void SetUpTestSuite()
    {
        s_wide = Quoted(PictureFile(64, 2));
        s_small = Quoted(PictureFile(2, 2));
    }
    // Static because GoogleTest makes a new fixture object for each test.
    static std::string s_wide;
    static std::string s_small;
};
std::string RubyBitmapTest::s_wide;
std::string RubyBitmapTest::s_small;

TEST_F(RubyBitmapTest, SizesByZoom)
{
    const std::string b = "b = Bitmap.new(" + s_wide + "); ";
    // The width is pixels divided by zoom: 64 / 8 = 8.0 by default and 64 / 16 = 4.0 when given.
    // Zooms of 0 and -2 count as 1, which avoids a division by zero.
    EXPECT_EQ("[8.0, 4.0, 64.0, 64.0, 0.25]", EvalInspect(b + "[b.width, b.width(16), b.width(0), b.width(-2), b.height]"));
    EXPECT_EQ("[64, 2]", EvalInspect(b + "[b.widthPixels, b.heightPixels]"));
    CAppSettings& settings = CAppSettings::Instance();
    // The settings object is shared by the whole process, so the old zoom is put back below;
    // EXPECT lets the test reach that line even on a mismatch.
    const float zoom = settings.m_defaultZoom;
    settings.m_defaultZoom = 16.0f;
    EXPECT_EQ("4.0", EvalInspect(b + "b.width"));
    settings.m_defaultZoom = zoom;
}

TEST_F(RubyBitmapTest, AMissingFileIsABitmapOfNoSize)
{
    // A file that cannot be read raises nothing; scripts have to look at the pixel size to notice.
    EXPECT_EQ("[\"Bitmap\", 0, 0, 0.0]",
              EvalInspect("b = Bitmap.new('/no/such/picture.png'); [b.class.name, b.widthPixels, b.heightPixels, b.width]"));
    EXPECT_EQ("\"type error\"", EvalInspect("begin; Bitmap.new(5); rescue TypeError; 'type error'; end"));
    // Names are not cut to any length.
    EXPECT_EQ("0", EvalInspect("Bitmap.new('/tmp/' + 'x' * 4000 + '.png').widthPixels"));
}

TEST_F(RubyBitmapTest, LockedPixelsRoundTrip)
{
    const std::string b = "b = Bitmap.new(" + s_small + "); d = b.lock; ";
    // 2 * 2 pixels of 4 bytes make the 16 bytes of the array.
    EXPECT_EQ("[2, 2, 4, 16, true]", EvalInspect(b + "[d.width, d.height, d.bpp, d.toArray.size, d.pixels > 0]"));
    // Blue, green, red, alpha of pixel (1, 0).
    EXPECT_EQ("[7, 0, 1, 255]", EvalInspect(b + "d.toArray[4, 4]"));
    // A longer array writes only the buffer's 16 bytes.
    EXPECT_EQ("[16, [9, 9, 9, 9]]", EvalInspect(b + "d.fromArray([9] * 40); a = d.toArray; [a.size, a[12, 4]]"));
    // A short array changes only the leading bytes, and 4.9 is truncated to 4.
    EXPECT_EQ("[1, 2, 3, 4]", EvalInspect(b + "d.fromArray([1, 2, 3, 4.9]); d.toArray[0, 4]"));
    EXPECT_EQ("\"type error\"", EvalInspect(b + "begin; d.fromArray(['x']); rescue TypeError; 'type error'; end"));
    // An argument that is no array answers nil, whereas a wrong element inside an array raises.
    EXPECT_EQ("nil", EvalInspect(b + "d.fromArray(5)"));
}

TEST_F(RubyBitmapTest, ADataRecordIsDeadAfterUnlock)
{
    const std::string b = "b = Bitmap.new(" + s_small + "); d = b.lock; ";
    // After the unlock the write is ignored, the array is empty and the address is 0, so no stale
    // pixel address stays visible.
    EXPECT_EQ("[[], 0]", EvalInspect(b + "b.unlock(d); d.fromArray([1] * 16); [d.toArray, d.pixels]"));
    // A second unlock, and a lock after the unlock, work on the bitmap anew.
    EXPECT_EQ("16", EvalInspect(b + "b.unlock(d); b.unlock(d); b.lock.toArray.size"));
    // While locked, a second lock gives a dead record.
    EXPECT_EQ("[[], 16]", EvalInspect(b + "e = b.lock; [e.toArray, d.toArray.size]"));
}

TEST_F(RubyBitmapTest, UnlockTakesOnlyItsOwnRecord)
{
    const std::string b = "b = Bitmap.new(" + s_small + "); d = b.lock; ";
    EXPECT_EQ("\"type error\"", EvalInspect(b + "begin; b.unlock(5); rescue TypeError; 'type error'; end"));
    // Wrapped objects of other classes, and another bitmap's record, do nothing.
    EXPECT_EQ("16", EvalInspect(b + "b.unlock(Pen.new); b.unlock(Color.new); d.toArray.size"));
    // The second bitmap comes from the same file, so only the record's tie to its own bitmap can
    // tell them apart.
    EXPECT_EQ("16", EvalInspect(b + "c = Bitmap.new(" + s_small + "); c.unlock(d); d.toArray.size"));
}

TEST_F(RubyBitmapTest, ADataRecordKeepsItsBitmapAlive)
{
    // The bitmap object goes out of reach; the collector must not free the
    // pixels the record reads.
    const std::string source = "d = Bitmap.new(" + s_small + ").lock; 3.times { GC.start(full_mark: true, immediate_sweep: true) }; " +
                               "Array.new(2000) { 'x' * 64 }; GC.start; d.toArray[4, 4]";
    // The 2000 strings are there to reuse memory the collector may have freed, so that pixels
    // released too early would read differently.
    EXPECT_EQ("[7, 0, 1, 255]", EvalInspect(source));
}

TEST_F(RubyBitmapTest, MarshalledAsNothing)
{
    // The 3 after the bitmap shows that the rest of the array still loads correctly.
    EXPECT_EQ("[nil, 3]", EvalInspect("Marshal.load(Marshal.dump([Bitmap.new(" + s_small + "), 3]))"));
}

TEST_F(RubyBitmapTest, ATextureBrushScalesByTheDefaultZoom)
{
    // Ruby values are handled inside the function given to the interpreter. An ASSERT in there
    // leaves only that function.
    ASSERT_TRUE(RunOnInterpreter([&] {
        const VALUE brush = EvalValue(("TextureBrush.new(Bitmap.new(" + s_small + "))").c_str());
        ASSERT_TRUE(RubyIsBrush(brush));
        // The tool must stay in scope while pTexture is used, since that pointer is taken from it.
        const RubyDrawTool tool = MakeRubyDrawTool(brush, 16.0f);
        const auto* pTexture = dynamic_cast<const gfx::TextureBrush*>(tool.brush);
        ASSERT_NE(nullptr, pTexture);
        // The tool draws with a different brush object than the script's own.
        EXPECT_NE(BrushFromRuby(brush), tool.brush);
        EXPECT_EQ(2.0, pTexture->Transform().Get(0));       // 16 over the default zoom of 8
        EXPECT_EQ(gfx::WrapModeTile, pTexture->GetWrapMode());
    }));
}

}
