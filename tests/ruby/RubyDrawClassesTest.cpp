// The drawing resource classes as scripts see them: Color, Pen, the
// brushes, Font and StringFormat; their names for enumerations, their text
// marshalling, and the draw tool that scales a pen or brush.
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "ruby/RubyBrushes.h"
#include "ruby/RubyClassesTestSupport.h"
#include "ruby/RubyDrawResources.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Evaluates source on the interpreter thread and hands its value to check there.
void WithValue(const char* source, const std::function<void(VALUE)>& check)
{
    // The check runs inside the call, while the value is still in use on the interpreter thread,
    // so native pointers taken from it should stay within the check. A fatal assertion in a check
    // leaves that check alone, not the calling test.
    ASSERT_TRUE(RunOnInterpreter([&] { check(EvalValue(source)); }));
}

// The last column is the inspected result, so a string keeps its quotes. One argument is a grey,
// two are alpha and grey, three are red, green and blue, four put alpha first. Numbers keep their
// low eight bits: 300 - 256 = 44, and -1 becomes 255. Loading cuts fields the same way, reads 'x'
// as 0, and takes a text without separators as the last field, blue.
const RubyCase kColorCases[] = {
    { "NoArgumentsOpaqueBlack", "Color.new.getARGB", "[255, 0, 0, 0]" },
    { "GreyIsOpaque", "Color.new(128).getARGB", "[255, 128, 128, 128]" },
    { "AlphaAndGrey", "Color.new(100, 128).getARGB", "[100, 128, 128, 128]" },
    { "RedCutToEightBits", "Color.new(300, 0, 0).getARGB", "[255, 44, 0, 0]" },
    { "NegativeCutToEightBits", "Color.new(-1, 0, 0).getARGB", "[255, 255, 0, 0]" },
    { "FloatTruncated", "Color.new(2.9).getARGB", "[255, 2, 2, 2]" },
    { "FurtherArgumentsIgnored", "Color.new(1, 2, 3, 4, 5).getARGB", "[1, 2, 3, 4]" },
    { "SetAnswersReceiver", "c = Color.new; c.setARGB(7).equal?(c)", "true" },
    { "SetWithoutArgumentsIsBlack", "c = Color.new(5); c.setARGB; c.getARGB", "[255, 0, 0, 0]" },
    { "TextRaisesTypeError", "begin; Color.new('x'); rescue TypeError; 'type error'; end", "\"type error\"" },
    { "Dump", "Color.new(10, 20, 30, 40)._dump(0)", "\"10:20:30:40\"" },
    { "LoadCutsEachField", "Color._load('300:-1:x:7').getARGB", "[44, 255, 0, 7]" },
    { "LoadOfOneFieldIsBlue", "Color._load('5').getARGB", "[0, 0, 0, 5]" },
    { "LoadOfNonStringRaises", "begin; Color._load(3); rescue TypeError; 'type error'; end", "\"type error\"" },
    { "MarshalRoundTrip", "Marshal.load(Marshal.dump([Color.new(9, 8, 7, 6)]))[0].getARGB", "[9, 8, 7, 6]" },
    { "DupIsItsOwnValue", "a = Color.new(1); b = a.dup; a.setARGB(2); b.getARGB", "[255, 1, 1, 1]" },
    { "AllocatedIsOpaqueBlack", "Color.allocate.getARGB", "[255, 0, 0, 0]" },
};
INSTANTIATE_TEST_SUITE_P(Color, RubyExpressionCase, ::testing::ValuesIn(kColorCases));

// A pen's text is alpha, red, green, blue and then the width with six decimals. The constructor
// judges its arguments separately: 5 is no colour and leaves black, yet the width 3 beside it
// counts. A pen filled by a hatch has no single colour and is written as black. On loading, '3.5'
// is all width, so the four colour fields are 0, and 1e999, too large for a float, leaves the
// width at 1.
const RubyCase kPenCases[] = {
    { "DefaultDump", "Pen.new._dump(0)", "\"255:0:0:0:1.000000\"" },
    { "ColourAndWidth", "Pen.new(Color.new(10, 20, 30, 40), 2.5)._dump(0)", "\"10:20:30:40:2.500000\"" },
    { "NoColourIsBlack", "Pen.new(5, 3)._dump(0)", "\"255:0:0:0:3.000000\"" },
    { "ScriptSubclassIsNoColour", "class MyColor < Color; end; Pen.new(MyColor.new(255, 0, 0))._dump(0)",
      "\"255:0:0:0:1.000000\"" },
    { "SetWidth", "p = Pen.new; p.setWidth(4); p.getWidth", "4.0" },
    { "SetWidthOfTextRaises", "begin; Pen.new.setWidth('x'); rescue TypeError; 'type error'; end", "\"type error\"" },
    { "NegativeWidthKeepsWidth", "p = Pen.new(Color.new, 2); p.setWidth(-1); p.getWidth", "2.0" },
    { "SetColourOfNonColourKeeps", "p = Pen.new(Color.new(1, 2, 3, 4)); p.setColor(7); p._dump(0)",
      "\"1:2:3:4:1.000000\"" },
    { "HatchPenDumpsBlack", "p = Pen.new(Color.new(1, 2, 3, 4)); p.setBrush(HatchBrush.new(4, Color.new(9))); p._dump(0)",
      "\"255:0:0:0:1.000000\"" },
    { "SolidBrushPenDumpsItsColour", "p = Pen.new(Color.new(1, 2, 3, 4)); p.setBrush(Brush.new(Color.new(9))); p._dump(0)",
      "\"255:9:9:9:1.000000\"" },
    { "LoadRoundTrip", "Pen._load(Pen.new(Color.new(1, 2, 3, 4), 0.5)._dump(0))._dump(0)", "\"1:2:3:4:0.500000\"" },
    { "LoadWithoutFieldsIsWidthOnly", "Pen._load('3.5')._dump(0)", "\"0:0:0:0:3.500000\"" },
    { "LoadOfHugeWidthKeepsOne", "Pen._load('1:2:3:4:1e999').getWidth", "1.0" },
    { "MarshalRoundTrip", "Marshal.load(Marshal.dump(Pen.new(Color.new(5, 6, 7, 8), 3)))._dump(0)",
      "\"5:6:7:8:3.000000\"" },
    { "DupHasColourAndWidth", "Pen.new(Color.new(1, 2, 3, 4), 3).dup._dump(0)", "\"1:2:3:4:3.000000\"" },
    { "SettersAnswerNil", "Pen.new.setDashStyle('dot')", "nil" },
};
INSTANTIATE_TEST_SUITE_P(Pen, RubyExpressionCase, ::testing::ValuesIn(kPenCases));

const RubyCase kTextCases[] = {
    { "FontDump", "Font.new('', 10, 'Bold Italic')._dump(0)", "\"Arial Black:10.000000:3\"" },
    { "FontLoadRoundTrip", "Font._load(Font.new('Courier New', 7.5, 4)._dump(0))._dump(0)", "\"Courier New:7.500000:4\"" },
    { "FontMarshalRoundTrip", "Marshal.load(Marshal.dump(Font.new('Arial', 12, 'italic')))._dump(0)",
      "\"Arial:12.000000:2\"" },
    { "FontLoadKeepsEmptyName", "Font._load(':9:1')._dump(0)", "\":9.000000:1\"" },
    { "FontLoadOfBadSizeIsZero", "Font._load('Arial:nan:1')._dump(0)", "\"Arial:0.000000:1\"" },
    { "FontNameMustBeText", "begin; Font.new(5, 10, 0); rescue TypeError; 'type error'; end", "\"type error\"" },
    { "FontSizeMustBeNumber", "begin; Font.new('Arial', 'x', 0); rescue TypeError; 'type error'; end", "\"type error\"" },
    { "FormatDump", "f = StringFormat.new; f.setFlags(4096); f.setAlignment('right'); f.setLineAlignment('bottom'); f._dump(0)",
      "\"4096:2:2\"" },
    { "FormatLoadRoundTrip", "StringFormat._load('2:1:2')._dump(0)", "\"2:1:2\"" },
    { "FormatMarshalRoundTrip", "f = StringFormat.new; f.setAlignment(1); Marshal.load(Marshal.dump(f))._dump(0)",
      "\"0:1:0\"" },
    { "FormatOutOfRangeAlignmentRefused", "f = StringFormat.new; f.setAlignment(2); f.setAlignment(9); f._dump(0)",
      "\"0:2:0\"" },
    { "FormatLoadOutOfRangeIsNear", "StringFormat._load('0:-5:77')._dump(0)", "\"0:0:0\"" },
    { "FormatFlagsMustBeNumber", "begin; StringFormat.new.setFlags('x'); rescue TypeError; 'type error'; end",
      "\"type error\"" },
};
INSTANTIATE_TEST_SUITE_P(Text, RubyExpressionCase, ::testing::ValuesIn(kTextCases));

// Unsuitable arguments make new answer nil instead of raising, so a script has to test the result
// before using it. In [1, [2]] neither element is a point of two numbers, which leaves the path
// without points. The special brushes derive from Object, so Ruby's is_a?(Brush) is false for
// them. Allocating a hatch brush directly raises, which leaves no object without a native brush
// behind it.
const RubyCase kBrushCases[] = {
    { "HatchWithoutColourIsNil", "HatchBrush.new('cross', 5)", "nil" },
    { "HatchWithOneArgumentIsNil", "HatchBrush.new('cross')", "nil" },
    { "TextureOfNonBitmapIsNil", "TextureBrush.new(Color.new)", "nil" },
    { "PathGradientOfNothingIsNil", "PathGradientBrush.new(5)", "nil" },
    { "PathGradientOfNoPointIsNil", "PathGradientBrush.new([1, [2]])", "nil" },
    { "LinearNeedsTwoColours", "LinearGradientBrush.new([0, 0, 1, 1], Color.new, 3, 0, true)", "nil" },
    { "LinearNeedsARectangle", "LinearGradientBrush.new([0, 0, 1], Color.new, Color.new, 0, true)", "nil" },
    { "BrushesAreNoSubclasses", "[HatchBrush, TextureBrush, PathGradientBrush, LinearGradientBrush].map(&:superclass).uniq",
      "[Object]" },
    { "OwnNewOnlyForAllocatedLess", "begin; HatchBrush.allocate; rescue TypeError; 'type error'; end", "\"type error\"" },
    { "BrushWithoutMarshal", "begin; Marshal.dump(Brush.new); rescue TypeError; 'type error'; end", "\"type error\"" },
};
INSTANTIATE_TEST_SUITE_P(Brushes, RubyExpressionCase, ::testing::ValuesIn(kBrushCases));

// ---- Enumerations by name: what the native object holds afterwards

enum class PenField { Dash, StartCap, EndCap, DashCap, Join, Alignment };

// The expected value is an int because the six fields have different enumeration types; the field
// member picks the getter to compare.
struct PenEnumCase
{
    const char* name;
    const char* source;     // the last value is the pen
    PenField field;
    int expected;
};
void PrintTo(const PenEnumCase& c, std::ostream* os) { *os << c.name; }

class PenEnumTest : public ::testing::TestWithParam<PenEnumCase> {};

int FieldOf(const gfx::Pen& pen, PenField field)
{
    switch (field)
    {
    case PenField::Dash: return pen.GetDashStyle();
    case PenField::StartCap: return pen.GetStartCap();
    case PenField::EndCap: return pen.GetEndCap();
    case PenField::DashCap: return pen.GetDashCap();
    case PenField::Join: return pen.GetLineJoin();
    case PenField::Alignment: return pen.GetAlignment();
    }
    // Reached when the field matches no case. The answer -1 equals none of the expected values, so
    // such a row fails instead of passing by chance.
    return -1;
}

TEST_P(PenEnumTest, NameGivesValue)
{
    const PenEnumCase& c = GetParam();
    WithValue(c.source, [&](VALUE value) {
        // A value that is no pen gives null, and the assertion then stops the check before the
        // pointer is used.
        const gfx::Pen* pPen = PenFromRuby(value);
        ASSERT_NE(nullptr, pPen);
        EXPECT_EQ(c.expected, FieldOf(*pPen, c.field));
    });
}

// Names match in any letter case, and numbers are taken as well. The same word can differ by
// setter: 'custom' is 255 as an end cap, flat as a start cap and solid as a dash style. Rows that
// expect a fallback first set another value, such as 'round' before 'custom', so that falling back
// can be told from doing nothing. The last row shows that dup leaves the dash style at its
// default, although it carries colour and width over.
INSTANTIATE_TEST_SUITE_P(
    Pen, PenEnumTest,
    ::testing::Values(
        PenEnumCase { "DashLowerCase", "p = Pen.new; p.setDashStyle('dot'); p", PenField::Dash, gfx::DashStyleDot },
        PenEnumCase { "DashUpperCase", "p = Pen.new; p.setDashStyle('DOT'); p", PenField::Dash, gfx::DashStyleDot },
        PenEnumCase { "DashNumber", "p = Pen.new; p.setDashStyle(2); p", PenField::Dash, gfx::DashStyleDot },
        PenEnumCase { "DashCustomIsSolid", "p = Pen.new; p.setDashStyle('dot'); p.setDashStyle('custom'); p",
                      PenField::Dash, gfx::DashStyleSolid },
        PenEnumCase { "EndCapCustom", "p = Pen.new; p.setEndCap('custom'); p", PenField::EndCap, 255 },
        PenEnumCase { "StartCapCustomIsFlat", "p = Pen.new; p.setStartCap('round'); p.setStartCap('custom'); p",
                      PenField::StartCap, gfx::LineCapFlat },
        PenEnumCase { "StartCapArrowAnchor", "p = Pen.new; p.setStartCap('ArrowAnchor'); p", PenField::StartCap,
                      gfx::LineCapArrowAnchor },
        PenEnumCase { "EndCapNumber", "p = Pen.new; p.setEndCap(19); p", PenField::EndCap, gfx::LineCapDiamondAnchor },
        PenEnumCase { "DashCapSquareIsFlat", "p = Pen.new; p.setDashCap('square'); p", PenField::DashCap, gfx::DashCapFlat },
        PenEnumCase { "DashCapTriangle", "p = Pen.new; p.setDashCap('triangle'); p", PenField::DashCap, gfx::DashCapTriangle },
        PenEnumCase { "JoinMiterClipped", "p = Pen.new; p.setLineJoin('miterclipped'); p", PenField::Join,
                      gfx::LineJoinMiterClipped },
        PenEnumCase { "JoinEmptyIsMiter", "p = Pen.new; p.setLineJoin('bevel'); p.setLineJoin(''); p", PenField::Join,
                      gfx::LineJoinMiter },
        PenEnumCase { "AlignmentInset", "p = Pen.new; p.setAlignment('inset'); p", PenField::Alignment,
                      gfx::PenAlignmentInset },
        PenEnumCase { "CopyKeepsDefaults", "p = Pen.new; p.setDashStyle('dash'); p.dup", PenField::Dash,
                      gfx::DashStyleSolid }));

struct WrapCase
{
    const char* name;
    const char* source;     // the last value is the brush
    int expected;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class BrushWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(BrushWrapTest, NameGivesWrapMode)
{
    const WrapCase& c = GetParam();
    WithValue(c.source, [&](VALUE value) {
        // The wrap mode belongs to the transformable brushes. The cast gives null both for a value
        // that is no brush and for a brush without a transform, so one assertion covers both.
        const auto* pBrush = dynamic_cast<const gfx::TransformableBrush*>(BrushFromRuby(value));
        ASSERT_NE(nullptr, pBrush);
        EXPECT_EQ(c.expected, pBrush->GetWrapMode());
    });
}

// A macro, so that the compiler joins it with the literal written after it. The text ends in a
// semicolon and a space and leaves the brush in b, which the code that follows relies on.
#define LINEAR "b = LinearGradientBrush.new([0, 0, 4, 4], Color.new, Color.new(255), 0, false); "
// Also leaves its brush in b, so a script that uses both macros must save the first brush before
// the second replaces it.
#define RADIAL "b = PathGradientBrush.new([[0, 0], [4, 0], [0, 4]]); "

// The two gradients read the same names differently. A linear gradient turns 'clamp' into tile and
// 'flipxy' into a flip along x. A path gradient starts clamped, and 'clamp', 'NoTile' and the
// empty name bring it back there; those rows set another mode first, so the return is visible.
INSTANTIATE_TEST_SUITE_P(
    Brushes, BrushWrapTest,
    ::testing::Values(WrapCase { "LinearClampIsTile", LINEAR "b.setWrapMode('clamp'); b", gfx::WrapModeTile },
                      WrapCase { "LinearFlip", LINEAR "b.setWrapMode('FLIP'); b", gfx::WrapModeTileFlipX },
                      WrapCase { "LinearFlipXYIsFlipX", LINEAR "b.setWrapMode('flipxy'); b", gfx::WrapModeTileFlipX },
                      WrapCase { "PathPointsClampByDefault", RADIAL "b", gfx::WrapModeClamp },
                      WrapCase { "PathTile", RADIAL "b.setWrapMode('tile'); b", gfx::WrapModeTile },
                      WrapCase { "PathClamp", RADIAL "b.setWrapMode('tile'); b.setWrapMode('clamp'); b", gfx::WrapModeClamp },
                      WrapCase { "PathEmptyIsClamp", RADIAL "b.setWrapMode('tile'); b.setWrapMode(''); b", gfx::WrapModeClamp },
                      WrapCase { "PathNoTile", RADIAL "b.setWrapMode('flipy'); b.setWrapMode('NoTile'); b", gfx::WrapModeClamp },
                      WrapCase { "PathFlipY", RADIAL "b.setWrapMode('flipy'); b", gfx::WrapModeTileFlipY }));

TEST(RubyHatchBrush, NameGivesStyleOverTransparentBackground)
{
    // With one colour given, the background is 0 in all four channels, alpha included, so what
    // lies beneath shows between the lines. The foreground is opaque because Color.new with three
    // arguments sets alpha to 255.
    WithValue("HatchBrush.new('dottedgrid', Color.new(255, 0, 0))", [](VALUE value) {
        const auto* pHatch = dynamic_cast<const gfx::HatchBrush*>(BrushFromRuby(value));
        ASSERT_NE(nullptr, pHatch);
        EXPECT_EQ(43, pHatch->GetHatchStyle());
        EXPECT_EQ(0xFFFF0000u, pHatch->GetForeground().GetValue());
        EXPECT_EQ(0u, pHatch->GetBackground().GetValue());
    });
    // The script's 'DownwardDiagonal' is the library's forward diagonal, so the two sets of names
    // cannot be matched by spelling. Color.new(2) is an opaque grey, hence 0xFF020202.
    WithValue("HatchBrush.new('DownwardDiagonal', Color.new(1), Color.new(2))", [](VALUE value) {
        const auto* pHatch = dynamic_cast<const gfx::HatchBrush*>(BrushFromRuby(value));
        ASSERT_NE(nullptr, pHatch);
        EXPECT_EQ(gfx::HatchStyleForwardDiagonal, pHatch->GetHatchStyle());
        EXPECT_EQ(0xFF020202u, pHatch->GetBackground().GetValue());
    });
    // A name not in the table is the horizontal style; a fourth argument
    // drops the background.
    WithValue("HatchBrush.new('nosuch', Color.new(1), Color.new(2), 0)", [](VALUE value) {
        const auto* pHatch = dynamic_cast<const gfx::HatchBrush*>(BrushFromRuby(value));
        ASSERT_NE(nullptr, pHatch);
        EXPECT_EQ(gfx::HatchStyleHorizontal, pHatch->GetHatchStyle());
        // The background is 0 although Color.new(2) was passed: it is the presence of the fourth
        // argument that drops it.
        EXPECT_EQ(0u, pHatch->GetBackground().GetValue());
    });
}

struct HatchNameCase
{
    const char* name;
    const char* text;
    int expected;
};
void PrintTo(const HatchNameCase& c, std::ostream* os) { *os << c.name; }

class HatchNameTest : public ::testing::TestWithParam<HatchNameCase> {};

TEST_P(HatchNameTest, GivesStyle)
{
    // The lookup takes plain text and returns a number, so this test needs no trip to the
    // interpreter thread.
    EXPECT_EQ(GetParam().expected, RubyHatchStyle(GetParam().text));
}

// Numbers 1 to 52 are taken as they are; 0, 53, empty text and unknown names all give 0, the
// horizontal style. 'HORIZONTAL' is not found either, but lands on the same 0. '05PERCENT' gives
// 6, so a name that starts with digits must not be read as the number 5. Matching is by upper case
// here, so script text such as 'dottedgrid' has to be raised before it reaches this lookup.
INSTANTIATE_TEST_SUITE_P(
    Hatch, HatchNameTest,
    ::testing::Values(HatchNameCase { "FirstByNumber", "1", 1 }, HatchNameCase { "FirstByName", "VERTICAL", 1 },
                      HatchNameCase { "LastByNumber", "52", 52 }, HatchNameCase { "LastByName", "SOLIDDIAMOND", 52 },
                      HatchNameCase { "LeadingZeroName", "05PERCENT", 6 }, HatchNameCase { "ExtraName", "UPWARDDIAGONAL", 3 },
                      HatchNameCase { "ZeroIsDefault", "0", 0 }, HatchNameCase { "PastTheEnd", "53", 0 },
                      HatchNameCase { "HorizontalNotByName", "HORIZONTAL", 0 }, HatchNameCase { "Empty", "", 0 },
                      HatchNameCase { "LowerCaseNotMatched", "cross", 0 }));

// ---- Fonts and string formats

TEST(RubyFont, StyleByTextOrNumber)
{
    // Styles are bits that add up: bold 1 and italic 2 make 3, underline is 4, strikeout is 8. The
    // style may come as words, a number, a number written as text or a symbol, and nil means
    // regular.
    struct Case { const char* source; const char* family; int style; };
    for (const Case& c : { Case { "Font.new('', 10, 'Bold Italic')", "Arial Black", 3 },
                           Case { "Font.new('Arial', 10, 'underline')", "Arial", 4 },
                           Case { "Font.new('Arial', 10, 2)", "Arial", 2 },
                           Case { "Font.new('Arial', 10, '5')", "Arial", 5 },
                           Case { "Font.new('Arial', 10, :strikeout)", "Arial", 8 },
                           Case { "Font.new('Arial', 10, nil)", "Arial", 0 } })
    {
        WithValue(c.source, [&](VALUE value) {
            const gfx::Font* pFont = FontFromRuby(value);
            // The source is added to each message because all rows share one test, and the failing
            // row could not be told otherwise. A failed row ends its own check and the loop goes
            // on with the next.
            ASSERT_NE(nullptr, pFont) << c.source;
            EXPECT_EQ(c.family, pFont->Family().GetName()) << c.source;
            EXPECT_EQ(c.style, pFont->GetStyle()) << c.source;
            EXPECT_EQ(10.0f, pFont->GetSize()) << c.source;
            EXPECT_EQ(gfx::UnitPixel, pFont->GetUnit()) << c.source;
        });
    }
}

TEST(RubyStringFormat, AlignmentByNameOrNumber)
{
    // Each axis knows its own words: 'right' is 2 for setAlignment but 0 for setLineAlignment, and
    // 'bottom' is the reverse. A word meant for the other axis therefore gives the near side,
    // without an error.
    struct Case { const char* call; int alignment; int lineAlignment; };
    for (const Case& c : { Case { "f.setAlignment('Centre')", 1, 0 }, Case { "f.setAlignment(1)", 1, 0 },
                           Case { "f.setAlignment('middle')", 1, 0 }, Case { "f.setAlignment('right')", 2, 0 },
                           Case { "f.setAlignment('bottom')", 0, 0 }, Case { "f.setLineAlignment('right')", 0, 0 },
                           Case { "f.setLineAlignment('bottom')", 0, 2 }, Case { "f.setLineAlignment('FAR')", 0, 2 },
                           Case { "f.setLineAlignment(nil)", 0, 0 } })
    {
        // Kept in a local string because WithValue receives a bare pointer, which must stay valid
        // until the call returns.
        const std::string source = std::string("f = StringFormat.new; ") + c.call + "; f";
        WithValue(source.c_str(), [&](VALUE value) {
            const gfx::StringFormat* pFormat = StringFormatFromRuby(value);
            ASSERT_NE(nullptr, pFormat) << c.call;
            EXPECT_EQ(c.alignment, pFormat->GetAlignment()) << c.call;
            // Both axes are compared in each row, which also shows that setting one leaves the
            // other at 0.
            EXPECT_EQ(c.lineAlignment, pFormat->GetLineAlignment()) << c.call;
        });
    }
}

// ---- The draw tool

TEST(RubyDrawTool, PenWidthAndGradientsScaleTexturesByTheDefaultZoom)
{
    WithValue("Pen.new(Color.new, 0.25)", [](VALUE value) {
        // The width is multiplied by the zoom, 0.25 * 8 = 2, on a pen of the tool's own. Scaling
        // the script's pen instead would make it wider with every drawing call.
        const RubyDrawTool tool = MakeRubyDrawTool(value, 8.0f);
        ASSERT_NE(nullptr, tool.pen);
        EXPECT_EQ(nullptr, tool.brush);
        EXPECT_EQ(2.0f, tool.pen->GetWidth());
        EXPECT_EQ(0.25f, PenFromRuby(value)->GetWidth());      // the script's pen is left alone
    });
    WithValue("Brush.new(Color.new(3))", [](VALUE value) {
        // A solid brush has nothing to scale, so the tool borrows the script's brush and owns
        // none. Such a tool must not be used after the Ruby object that holds the brush is gone.
        const RubyDrawTool tool = MakeRubyDrawTool(value, 8.0f);
        EXPECT_EQ(BrushFromRuby(value), tool.brush);             // the script's own brush
        EXPECT_EQ(nullptr, tool.ownedBrush);
    });
    WithValue(LINEAR "b", [](VALUE value) {
        // A gradient has a size, so the zoom has to go into its transform, and that is done on a
        // copy to keep the script's brush unchanged.
        const RubyDrawTool tool = MakeRubyDrawTool(value, 8.0f);
        const auto* pCopy = dynamic_cast<const gfx::LinearGradientBrush*>(tool.brush);
        ASSERT_NE(nullptr, pCopy);
        EXPECT_NE(BrushFromRuby(value), tool.brush);
        // Elements 0 and 3 of the matrix are the scales along x and y, so this and the next check
        // together show an even zoom.
        EXPECT_EQ(8.0, pCopy->Transform().Get(0));
        EXPECT_EQ(8.0, pCopy->Transform().Get(3));
    });
    // A pen filled with a gradient gets its brush scaled too.
    WithValue(RADIAL "p = Pen.new(Color.new, 1); p.setBrush(b); p", [](VALUE value) {
        // The zoom has to reach both the pen's width and the brush that fills it; otherwise the
        // gradient would keep its unscaled size inside a scaled line.
        const RubyDrawTool tool = MakeRubyDrawTool(value, 4.0f);
        ASSERT_NE(nullptr, tool.pen);
        ASSERT_NE(nullptr, tool.pen->PeekBrush());
        const auto* pBrush = dynamic_cast<const gfx::PathGradientBrush*>(tool.pen->PeekBrush());
        ASSERT_NE(nullptr, pBrush);
        EXPECT_EQ(4.0, pBrush->Transform().Get(0));
    });
    // These two are constants of the interpreter and need no evaluation, so the call is made
    // directly on the test's thread. Color.new creates an object and has to go through WithValue.
    for (VALUE nothing : { Qnil, Qtrue })
        EXPECT_TRUE(MakeRubyDrawTool(nothing, 8.0f).IsEmpty());
    WithValue("Color.new", [](VALUE value) { EXPECT_TRUE(MakeRubyDrawTool(value, 8.0f).IsEmpty()); });
}

TEST(RubyDrawTool, SetBrushWithAPenChangesNothing)
{
    // A pen is no brush, so the call is ignored without raising: the pen stays a solid colour pen,
    // for which PeekBrush gives null.
    WithValue("p = Pen.new(Color.new(1, 2, 3, 4)); p.setBrush(Pen.new(Color.new(9))); p", [](VALUE value) {
        const gfx::Pen* pPen = PenFromRuby(value);
        ASSERT_NE(nullptr, pPen);
        EXPECT_EQ(gfx::PenTypeSolidColor, pPen->GetPenType());
        EXPECT_EQ(nullptr, pPen->PeekBrush());
    });
}

TEST(RubyDrawResources, ClassChecksAreByExactName)
{
    // The path gradient is saved in r because LINEAR assigns b again. The list then holds one
    // brush of each of the five classes.
    WithValue(RADIAL "r = b; " LINEAR "[Brush.new, HatchBrush.new(1, Color.new), r, b, TextureBrush.new(Bitmap.new(''))]",
              [](VALUE list) {
        ASSERT_TRUE(RB_TYPE_P(list, T_ARRAY));
        // Without the exact length, an evaluation that returned a shorter list would pass the loop
        // with fewer checks.
        ASSERT_EQ(5, RARRAY_LEN(list));
        for (long i = 0; i < RARRAY_LEN(list); i++)
            EXPECT_TRUE(RubyIsBrush(rb_ary_entry(list, i))) << i;
    });
    // MyBrush is refused although it derives from Brush, because the check compares the class name
    // exactly. Text that merely spells 'Brush' is refused as well, since the value's class counts
    // and not its content.
    WithValue("class MyBrush < Brush; end; [MyBrush.new, Pen.new, Color.new, 'Brush', nil]", [](VALUE list) {
        ASSERT_TRUE(RB_TYPE_P(list, T_ARRAY));
        for (long i = 0; i < RARRAY_LEN(list); i++)
        {
            EXPECT_FALSE(RubyIsBrush(rb_ary_entry(list, i))) << i;
            // The accessor has to agree with the class check: what RubyIsBrush refuses must come
            // back as null, not as a pointer to some other native object.
            EXPECT_EQ(nullptr, BrushFromRuby(rb_ary_entry(list, i))) << i;
        }
        // The indexes follow the list above: entry 1 is the pen, offered as a colour, and entry 2
        // is the colour, offered as a pen.
        EXPECT_FALSE(ColorFromRuby(rb_ary_entry(list, 1)).has_value());
        EXPECT_EQ(nullptr, PenFromRuby(rb_ary_entry(list, 2)));
    });
}

}

// ---- The registered classes: their methods and arities

struct ClassTableCase
{
    // Serves both as the test's name and as the Ruby constant put into the script, so it must be
    // spelled exactly as the class is registered.
    const char* name;
    std::vector<std::string> methods;       // "name:arity"; "self.name:arity" for singleton methods
};
void PrintTo(const ClassTableCase& c, std::ostream* os) { *os << c.name; }

class RubyDrawClassTable : public ::testing::TestWithParam<ClassTableCase> {};

TEST_P(RubyDrawClassTable, DefinesItsMethodsWithTheirArities)
{
    // Sorted here and again in the script, so rows may list methods in any order. Both sorts
    // compare the bytes of these plain names, which gives the same sequence on both sides.
    std::vector<std::string> expected = GetParam().methods;
    std::sort(expected.begin(), expected.end());
    std::string joined;
    for (const std::string& m : expected)
        joined += (joined.empty() ? "" : " ") + m;
    const std::string c = GetParam().name;
    // Private methods are added because Ruby makes initialize and initialize_copy private, and
    // instance_methods would leave them out. Passing false keeps inherited methods away. For Font
    // the script yields "_dump:1 self._load:1 self.new:3".
    const std::string source =
        "c = " + c + "; ((c.instance_methods(false) + c.private_instance_methods(false)).map { |m| \"#{m}:#{c.instance_method(m).arity}\" } + " +
        "c.singleton_methods(false).map { |m| \"self.#{m}:#{c.method(m).arity}\" }).sort.join(' ')";
    // The whole list is compared, so a method added, removed or given another arity fails here
    // until its row is changed too. The quotes are there because the result is an inspected
    // string.
    EXPECT_EQ("\"" + joined + "\"", EvalInspect(source));
    EXPECT_EQ("Object", EvalInspect(c + ".superclass"));
}

// An arity of -1 means a variable number of arguments, which the method has to count itself.
// Classes listed with self.new build their objects in a singleton method, while Pen, Brush and
// Color go through initialize; those three also define initialize_copy, which is what dup calls.
INSTANTIATE_TEST_SUITE_P(
    Registration, RubyDrawClassTable,
    ::testing::Values(
        ClassTableCase { "Pen", { "_dump:1", "self._load:1", "setWidth:1", "setColor:1", "setBrush:1", "setDashStyle:1",
                                  "setAlignment:1", "setEndCap:1", "setStartCap:1", "setCustomEndCap:1",
                                  "setCustomStartCap:1", "setDashCap:1", "setLineJoin:1", "setMiterLimit:1",
                                  "scaleTransform:2", "resetTransform:0", "getWidth:0", "initialize_copy:1",
                                  "initialize:-1" } },
        ClassTableCase { "CustomLineCap", { "self.new:3", "setWidthScale:1", "setStrokeCaps:2", "setStrokeJoin:1" } },
        ClassTableCase { "Brush", { "initialize_copy:1", "initialize:-1", "setColor:1" } },
        ClassTableCase { "TextureBrush", { "self.new:1", "setWrapMode:1", "rotateTransform:1", "scaleTransform:2",
                                           "translateTransform:2", "resetTransform:0" } },
        ClassTableCase { "HatchBrush", { "self.new:-1" } },
        ClassTableCase { "PathGradientBrush",
                         { "self.new:1", "setBlend:1", "setBlendTriangularShape:2", "setBlendBellShape:2",
                           "setInterpolationColors:1", "setWrapMode:1", "rotateTransform:1", "scaleTransform:2",
                           "translateTransform:2", "setSurroundColors:1", "setCenterColor:1", "setFocusScales:2",
                           "setCenterPoint:2", "resetTransform:0" } },
        ClassTableCase { "LinearGradientBrush",
                         { "self.new:5", "setBlend:1", "setBlendTriangularShape:2", "setBlendBellShape:2",
                           "setInterpolationColors:1", "setWrapMode:1", "rotateTransform:1", "scaleTransform:2",
                           "translateTransform:2", "resetTransform:0" } },
        ClassTableCase { "Color", { "_dump:1", "self._load:1", "getARGB:0", "setARGB:-1", "initialize_copy:1",
                                    "initialize:-1" } },
        // _dump and _load come from the prelude: a bitmap marshals as nothing.
        ClassTableCase { "Bitmap", { "self.new:1", "width:-1", "height:-1", "widthPixels:0", "heightPixels:0", "lock:0",
                                     "unlock:1", "_dump:1", "self._load:1" } },
        ClassTableCase { "BitmapData", { "width:0", "height:0", "bpp:0", "pixels:0", "toArray:0", "fromArray:1" } },
        ClassTableCase { "StringFormat", { "self.new:0", "_dump:1", "self._load:1", "setFlags:1", "setAlignment:1",
                                           "setLineAlignment:1" } },
        ClassTableCase { "Font", { "self.new:3", "_dump:1", "self._load:1" } },
        ClassTableCase { "GraphicsPath",
                         { "self.new:0", "addRectangle:1", "addLine:2", "addEllipse:1", "addArc:3", "addPie:3",
                           "addCurve:-1", "addClosedCurve:-1", "addBeziers:-1", "addPolygon:-1", "addLines:-1",
                           "addPath:2", "closeFigure:0", "flatten:1", "getPathData:1", "widen:-1", "isVisible:-1",
                           "isOutlineVisible:-1", "getBounds:0" } }),
    [](const auto& info) { return std::string(info.param.name); });
