// Fonts and text: the pinned families, the compiled-in font configuration,
// metrics, measuring, alignment, wrapping, clipping and direction. Text is
// checked by geometry (bounds of measured and painted areas), never pixel
// by pixel.
#include "GraphicsEnumNames.h"
#include "GraphicsTestSupport.h"
#include "support/SourceTree.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StringFormat.h"
#include "platform/graphics/detail/FontSetup.h"
#include "support/CaseNames.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace gfx;
using namespace gfxtest;

namespace
{

// Liberation Sans (Arial's metrics): line spacing 2355/2048 em; Liberation
// Mono (Courier New's): advance 1229/2048 em.
const double kSansLineSpacing = 2355.0 / 2048;
const double kMonoAdvance = 1229.0 / 2048;

// Only the lowest byte, blue, is looked at, which is enough for black text on white, where the
// channels fall together. The threshold leaves out faint antialiased edges: 0xBF counts as ink,
// 0xC0 does not.
bool IsInk(ARGB c)
{
    return (c & 0xFF) < 0xC0;   // dark enough to be glyph, on white
}

} // namespace

TEST(FontTest, FamiliesResolveToThePinnedFreeFonts)
{
    EXPECT_EQ("Liberation Sans", FontFamily("Arial").GetResolvedName());
    EXPECT_EQ("Liberation Mono", FontFamily("Courier New").GetResolvedName());
    EXPECT_EQ("Liberation Serif", FontFamily("Times New Roman").GetResolvedName());
    // An unknown name does not fail. It resolves to the same family as the generic sans serif.
    EXPECT_EQ("Liberation Sans", FontFamily("No Such Family 123").GetResolvedName());
    EXPECT_EQ("Liberation Sans", FontFamily::GenericSansSerif()->GetResolvedName());
}

TEST(FontTest, CompiledInConfigurationMatchesTheFile)
{
    // Binary mode keeps line endings as stored, so the comparison with the compiled-in text is
    // byte for byte.
    std::ifstream in(RepositoryPath("platform/graphics/fonts.conf"), std::ios::binary);
    ASSERT_TRUE(in) << "platform/graphics/fonts.conf beside the sources";
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), std::string(detail::FontsConfText()))
        << "fonts.conf and detail/FontsConf.cpp differ: update the compiled-in copy";
}

TEST(FontTest, InstalledCollectionListsFontsAndMappedNames)
{
    InstalledFontCollection fonts;
    const std::vector<std::string>& names = fonts.GetFamilyNames();
    // The elements are std::string, so the search compares the characters and not the pointers.
    auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    EXPECT_TRUE(has("Arial"));
    EXPECT_TRUE(has("Courier New"));
    EXPECT_TRUE(has("Liberation Sans"));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // GetFamilies writes into storage the caller provides, so the array is sized by the count
    // first. found must then equal that count, with no entry left unfilled.
    std::vector<FontFamily> families(size_t(fonts.GetFamilyCount()));
    int found = 0;
    ASSERT_EQ(Ok, fonts.GetFamilies(fonts.GetFamilyCount(), families.data(), &found));
    EXPECT_EQ(fonts.GetFamilyCount(), found);
}

TEST(FontTest, SizesAndMetricsFollowUnits)
{
    // A point is 1/72 inch, so 12 points give 12 * 96 / 72 = 16 pixels.
    Font points("Arial", 12, FontStyleBold, UnitPoint);
    EXPECT_FLOAT_EQ(16, points.GetEmPixels(96)) << "12 points at 96 dpi";
    Font pixels("Arial", 20, FontStyleRegular, UnitPixel);
    // The height is the full line spacing and not the em size: 20 * 2355 / 2048 is about 23
    // pixels.
    EXPECT_NEAR(20 * kSansLineSpacing, pixels.GetHeight(96.0f), 0.05);
    FontFamily arial("Arial");
    EXPECT_EQ(2048, arial.GetEmHeight(FontStyleRegular));
    // These values are in design units, 2048 to the em. Ascent and descent add up to 2288, so the
    // line spacing holds about 67 units more than the two together.
    EXPECT_NEAR(2355, arial.GetLineSpacing(FontStyleRegular), 2);
    EXPECT_NEAR(1854, arial.GetCellAscent(FontStyleRegular), 2);
    EXPECT_NEAR(434, arial.GetCellDescent(FontStyleRegular), 2);

    // A Font with an empty family name can be constructed but is not available. Measuring with it
    // must answer InvalidParameter.
    Font noName("", 10);
    EXPECT_FALSE(noName.IsAvailable());
    auto canvas = Canvas(10, 10);
    Graphics g(canvas.get());
    RectF box;
    EXPECT_EQ(InvalidParameter, g.MeasureString("x", -1, &noName, PointF(0, 0), &box));
}

TEST(MeasureTest, LineHeightAndMonospacedWidth)
{
    auto canvas = Canvas(10, 10);
    Graphics g(canvas.get());
    Font mono("Courier New", 20, FontStyleRegular, UnitPixel);
    RectF box;
    ASSERT_EQ(Ok, g.MeasureString("MMMM", -1, &mono, PointF(0, 0), &box));
    // Each advance is about 12 pixels, so four take 48.01. The default padding adds 20 / 6 on each
    // side, 6.67 in all, which gives about 54.67.
    EXPECT_NEAR(4 * 20 * kMonoAdvance + 20.0 / 3, box.Width, 0.05) << "four advances plus a sixth of an em each side";
    EXPECT_NEAR(20 * 1.1328, box.Height, 0.1) << "Liberation Mono's line spacing";

    Font sans("Arial", 20, FontStyleRegular, UnitPixel);
    ASSERT_EQ(Ok, g.MeasureString("one\ntwo\nthree", -1, &sans, PointF(0, 0), &box));
    // Line feeds start new lines, and the height is exactly three line spacings, about 69 pixels,
    // with no vertical padding.
    EXPECT_NEAR(3 * 20 * kSansLineSpacing, box.Height, 0.05);

    RectF typographic;
    // The typographic format drops the side padding, so the width is the bare advances, about
    // 48.01.
    g.MeasureString("MMMM", -1, &mono, PointF(0, 0), StringFormat::GenericTypographic(), &typographic);
    EXPECT_NEAR(4 * 20 * kMonoAdvance, typographic.Width, 0.05) << "no padding";

    RectF trailing;
    g.MeasureString("MMMM   ", -1, &mono, PointF(0, 0), StringFormat::GenericTypographic(), &trailing);
    EXPECT_NEAR(typographic.Width, trailing.Width, 0.01) << "trailing spaces do not count";
    // This format is built from flags alone and so has the padding again. Two letters and two
    // spaces count as four advances, the same 54.67 as for MMMM.
    StringFormat withSpaces(StringFormatFlagsMeasureTrailingSpaces);
    g.MeasureString("MM  ", -1, &mono, PointF(0, 0), &withSpaces, &trailing);
    EXPECT_NEAR(4 * 20 * kMonoAdvance + 20.0 / 3, trailing.Width, 0.05);

    RectF empty;
    // Empty text gives a box of no size at the layout's origin, without even the padding.
    g.MeasureString("", -1, &mono, RectF(3, 4, 50, 50), nullptr, &empty);
    EXPECT_TRUE(empty.Equals(RectF(3, 4, 0, 0)));
}

// A plug-in's name comes in UTF-8 ("\xCE\xBC-Law Compressor", a Greek mu)
// and stays so in our 8-bit strings; the rest of our text is Windows-1252.
// Text that is valid UTF-8 is drawn as UTF-8, any other as Windows-1252:
// counted in a monospaced font's advances, each case's characters.
TEST(MeasureTest, TextThatIsValidUtf8IsDrawnAsUtf8AndOtherTextAsWindows1252)
{
    // A hex escape in a literal takes in every hex digit that follows it. The characters after the
    // escapes here are not hex digits, and a new case with one there needs its literal split.
    struct CodingCase
    {
        const char* text;
        int characters;
    };
    auto canvas = Canvas(10, 10);
    Graphics g(canvas.get());
    Font mono("Courier New", 20, FontStyleRegular, UnitPixel);
    // The width tells the two readings apart. The first text has six bytes but five characters: as
    // UTF-8 it is about 60 pixels wide, byte by byte it would be about 72. In the last text the
    // lone 0xB5 makes the whole string invalid UTF-8, so its valid first pair also counts as two
    // characters.
    for (const CodingCase& c : { CodingCase{ "\xCE\xBC-Law", 5 },      // UTF-8 mu: one character
                                 CodingCase{ "\xCF\x80 \xCE\xA9", 3 },  // UTF-8 pi, space, omega
                                 CodingCase{ "Caf\xC3\xA9", 4 },        // UTF-8 e acute
                                 CodingCase{ "Caf\xE9", 4 },            // Windows-1252 e acute
                                 CodingCase{ "\xB5s", 2 },              // Windows-1252 micro sign
                                 CodingCase{ "\xCE\xBC \xB5", 4 } })    // mixed: not UTF-8, byte by byte
    {
        RectF box;
        // The typographic format has no padding, so the width is the number of characters times
        // the advance.
        ASSERT_EQ(Ok, g.MeasureString(c.text, -1, &mono, PointF(0, 0), StringFormat::GenericTypographic(), &box));
        EXPECT_NEAR(c.characters * 20 * kMonoAdvance, box.Width, 0.05) << c.text;
    }
}

// One pair of alignments with the place expected for the text box, given as fractions so that the
// test needs no knowledge of the text's own size.
struct AlignCase
{
    StringAlignment align;
    StringAlignment lineAlign;
    double expectLeft;      // fraction of the free room left of and above the text
    double expectTop;
};

void PrintTo(const AlignCase& c, std::ostream* os)
{
    PrintFields(os, c.align, c.lineAlign);
}

class AlignTest : public ::testing::TestWithParam<AlignCase>
{
};

// The expected position comes from the measured size. A box 30 wide, centred in the layout of 200
// at x 2, must start at 2 + 0.5 * (200 - 30) = 87. Near uses the fraction 0, Far uses 1.
TEST_P(AlignTest, MeasuredBoxSitsWhereTheAlignmentPutsIt)
{
    const AlignCase& c = GetParam();
    auto canvas = Canvas(10, 10);
    Graphics g(canvas.get());
    Font font("Arial", 10, FontStyleRegular, UnitPixel);
    StringFormat format;
    format.SetAlignment(c.align);
    format.SetLineAlignment(c.lineAlign);
    const RectF layout(2, 3, 200, 100);
    RectF box;
    int chars = 0, lines = 0;
    ASSERT_EQ(Ok, g.MeasureString("Hello", -1, &font, layout, &format, &box, &chars, &lines));
    EXPECT_EQ(5, chars);
    EXPECT_EQ(1, lines);
    EXPECT_NEAR(layout.X + c.expectLeft * (layout.Width - box.Width), box.X, 0.05);
    EXPECT_NEAR(layout.Y + c.expectTop * (layout.Height - box.Height), box.Y, 0.05);
}

// The first three rows use the same alignment on both axes. The last one mixes Far across with
// Near down, so exchanged axes show up.
INSTANTIATE_TEST_SUITE_P(Alignments, AlignTest,
    ::testing::Values(AlignCase{ StringAlignmentNear, StringAlignmentNear, 0, 0 },
        AlignCase{ StringAlignmentCenter, StringAlignmentCenter, 0.5, 0.5 },
        AlignCase{ StringAlignmentFar, StringAlignmentFar, 1, 1 },
        AlignCase{ StringAlignmentFar, StringAlignmentNear, 1, 0 }), PrintedName());

// Values that stored files and scripts hand over as integers: out of range
// ones are refused and leave the setting, and the check itself is defined
// for every integer (the undefined-behaviour checker had stopped at the
// comparison of an alignment of 5).
TEST(StringFormatTest, OutOfRangeIntegersAreRefusedAndLeaveTheSetting)
{
    // The values lie just outside the alignments on both sides, at the ends of int, and at 256,
    // which would turn into a valid 0 if it were cut to a byte before the check.
    for (int value : { -1, 3, 5, 256, INT_MAX, INT_MIN })
    {
        // A new format for each value keeps a trimming accepted in one round out of the next.
        StringFormat format;
        // The starting values are set first, so that a refused call which still stored or reset
        // something is seen by the getters below.
        format.SetAlignment(StringAlignmentFar);
        format.SetLineAlignment(StringAlignmentCenter);
        format.SetTrimming(StringTrimmingWord);
        format.SetHotkeyPrefix(HotkeyPrefixShow);
        EXPECT_EQ(InvalidParameter, format.SetAlignment(static_cast<StringAlignment>(value))) << value;
        EXPECT_EQ(InvalidParameter, format.SetLineAlignment(static_cast<StringAlignment>(value))) << value;
        // Trimming runs from 0 to 5: 3 and 5 are its own.
        const bool trimming = value >= StringTrimmingNone && value <= StringTrimmingEllipsisPath;
        EXPECT_EQ(trimming ? Ok : InvalidParameter, format.SetTrimming(static_cast<StringTrimming>(value))) << value;
        EXPECT_EQ(InvalidParameter, format.SetHotkeyPrefix(static_cast<HotkeyPrefix>(value))) << value;
        EXPECT_EQ(StringAlignmentFar, format.GetAlignment());
        EXPECT_EQ(StringAlignmentCenter, format.GetLineAlignment());
        // Trimming is the one setting that may change in this loop: for 3 and 5 the getter returns
        // the new value, for the others still StringTrimmingWord.
        EXPECT_EQ(trimming ? static_cast<StringTrimming>(value) : StringTrimmingWord, format.GetTrimming());
        EXPECT_EQ(HotkeyPrefixShow, format.GetHotkeyPrefix());
    }
}

TEST(MeasureTest, FromAPointCentreAndFarAlignAroundThePoint)
{
    auto canvas = Canvas(10, 10);
    Graphics g(canvas.get());
    Font font("Arial", 12, FontStyleRegular, UnitPixel);
    StringFormat centre;
    centre.SetAlignment(StringAlignmentCenter);
    RectF box;
    g.MeasureString("centred", -1, &font, PointF(100, 20), &centre, &box);
    // A point gives no width to align within, so the point is the anchor: a centred box has its
    // middle there, and a far one ends there.
    EXPECT_NEAR(100, box.X + box.Width / 2, 0.05);
    StringFormat far;
    far.SetAlignment(StringAlignmentFar);
    g.MeasureString("ends here", -1, &font, PointF(100, 20), &far, &box);
    EXPECT_NEAR(100, box.GetRight(), 0.05);
}

TEST(MeasureTest, WrappingFillsLinesAndCountsWhatFits)
{
    auto canvas = Canvas(10, 10);
    Graphics g(canvas.get());
    Font font("Arial", 10, FontStyleRegular, UnitPixel);
    const char* text = "one two three four five six seven eight";
    RectF box;
    int chars = 0, lines = 0;
    // At 1000 high the layout has room for about 86 lines of 11.5 pixels, so only the width of 60
    // breaks the text and every character must be counted.
    g.MeasureString(text, -1, &font, RectF(0, 0, 60, 1000), nullptr, &box, &chars, &lines);
    EXPECT_GT(lines, 2);
    EXPECT_EQ(int(std::strlen(text)), chars);
    EXPECT_LE(box.Width, 60);
    // The height is the line count times the line spacing, so wrapped lines add no extra gap.
    EXPECT_NEAR(lines * 10 * kSansLineSpacing, box.Height, 0.05);

    // Only two lines fit: a line limit keeps whole lines only.
    StringFormat limit(StringFormatFlagsLineLimit);
    // The layout is 2.5 lines high, about 28.7 pixels. The third line would fit only in part and
    // is left out, so chars counts less than the whole text.
    g.MeasureString(text, -1, &font, RectF(0, 0, 60, 2.5f * 10 * REAL(kSansLineSpacing)), &limit, &box, &chars, &lines);
    EXPECT_EQ(2, lines);
    EXPECT_LT(chars, int(std::strlen(text)));
    EXPECT_GT(chars, 4);

    StringFormat noWrap(StringFormatFlagsNoWrap);
    // Without wrapping the text is wider than 60 and is cut, so the box reports the layout's width
    // and not the text's own.
    g.MeasureString(text, -1, &font, RectF(0, 0, 60, 1000), &noWrap, &box, &chars, &lines);
    EXPECT_EQ(1, lines);
    EXPECT_NEAR(60, box.Width, 0.01) << "cut to the layout width";
}

TEST(DrawStringTest, InkStaysInsideTheLayoutAndFollowsAlignment)
{
    auto canvas = Canvas(200, 60);
    Graphics g(canvas.get());
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    Font font("Arial", 20, FontStyleRegular, UnitPixel);
    SolidBrush black(Color(Color::Black));
    StringFormat centre;
    centre.SetAlignment(StringAlignmentCenter);
    centre.SetLineAlignment(StringAlignmentCenter);
    const RectF layout(20, 10, 160, 40);
    ASSERT_EQ(Ok, g.DrawString("Mid", -1, &font, layout, &centre, &black));
    Rect ink = BoundsWhere(*canvas, IsInk);
    ASSERT_FALSE(ink.IsEmptyArea());
    // The layout spans x 20..180 and y 10..50, so its centre is 100,30. The vertical tolerance is
    // wider because the line box is what gets centred, and the ink of these letters does not fill
    // it evenly.
    EXPECT_NEAR(100, ink.X + ink.Width / 2.0, 2.0) << "centred horizontally";
    EXPECT_NEAR(30, ink.Y + ink.Height / 2.0, 4.0) << "centred vertically";

    // A layout narrower than the word clips it.
    g.Clear(Color(Color::White));
    StringFormat noWrap(StringFormatFlagsNoWrap);
    g.DrawString("WWWWWWWW", -1, &font, RectF(10, 10, 30, 40), &noWrap, &black);
    ink = BoundsWhere(*canvas, IsInk);
    EXPECT_GE(ink.X, 10);
    EXPECT_LE(ink.GetRight(), 40);
    StringFormat noClip(StringFormatFlagsNoWrap | StringFormatFlagsNoClip);
    // No clearing is needed before this call: the clipped text ends by x 40, so any ink beyond 60
    // comes from the unclipped drawing.
    g.DrawString("WWWWWWWW", -1, &font, RectF(10, 10, 30, 40), &noClip, &black);
    EXPECT_GT(BoundsWhere(*canvas, IsInk).GetRight(), 60);
}

TEST(DrawStringTest, EightBitTextIsWindows1252)
{
    auto canvas = Canvas(100, 40);
    Graphics g(canvas.get());
    Font font("Arial", 20, FontStyleRegular, UnitPixel);
    RectF euro, e;
    // A lone 0x80 or 0xE9 is not valid UTF-8, so both are read as Windows-1252. Either glyph is
    // 1139 units wide, about 11.1 pixels at this size.
    g.MeasureString("\x80", -1, &font, PointF(0, 0), StringFormat::GenericTypographic(), &euro);
    EXPECT_NEAR(20 * 1139.0 / 2048, euro.Width, 0.05) << "0x80 is the euro sign";
    g.MeasureString("\xE9", -1, &font, PointF(0, 0), StringFormat::GenericTypographic(), &e);
    EXPECT_NEAR(20 * 1139.0 / 2048, e.Width, 0.05) << "0xE9 is e acute";
    RectF withNul;
    // The explicit length of 3 takes the text past the NUL in its middle. A length of -1 would end
    // it there.
    EXPECT_EQ(Ok, g.MeasureString("a\0b", 3, &font, PointF(0, 0), StringFormat::GenericTypographic(), &withNul));
    EXPECT_GT(withNul.Width, 0);
}

TEST(DrawStringTest, VerticalAndRightToLeftText)
{
    auto canvas = Canvas(10, 10);
    Graphics g(canvas.get());
    Font font("Arial", 10, FontStyleRegular, UnitPixel);
    StringFormat vertical(StringFormatFlagsDirectionVertical);
    RectF box;
    g.MeasureString("Vertical text", -1, &font, RectF(0, 0, 100, 200), &vertical, &box);
    EXPECT_GT(box.Height, box.Width * 3) << "runs down the page";
    // Vertical lines are stacked from the right, so the near edge of the box is the layout's right
    // edge at 100.
    EXPECT_NEAR(100, box.GetRight(), 0.05) << "the first line at the right";

    StringFormat rtl(StringFormatFlagsDirectionRightToLeft);
    g.MeasureString("abc", -1, &font, RectF(0, 0, 200, 20), &rtl, &box);
    EXPECT_NEAR(200, box.GetRight(), 0.05) << "near is the right side";
}

TEST(DrawStringTest, WorldTransformScalesText)
{
    auto canvas = Canvas(10, 10);
    Graphics g(canvas.get());
    // The size is in world units, so the transform scales the glyphs: 2 units at a scale of 8 are
    // 16 pixels. The measured box is in world units too, and so must not change.
    Font font("Arial", 2, FontStyleRegular, UnitWorld);
    RectF small, large;
    g.MeasureString("size", -1, &font, PointF(0, 0), &small);
    g.ScaleTransform(8, 8);
    g.MeasureString("size", -1, &font, PointF(0, 0), &large);
    EXPECT_NEAR(small.Width, large.Width, 1e-4) << "measured in world units either way";

    auto big = Canvas(200, 60);
    Graphics bg(big.get());
    bg.ScaleTransform(8, 8);
    SolidBrush black(Color(Color::Black));
    bg.DrawString("size", -1, &font, PointF(1, 1), &black);
    Rect ink = BoundsWhere(*big, IsInk);
    // The measured width includes padding of a sixth of an em on each side, which carries no ink.
    // On screen that is 8 * 2 * 2 / 6, about 5.3 pixels, added back before comparing.
    EXPECT_NEAR(small.Width * 8, ink.Width + 8 * 2 * 2 / 6.0, 12) << "about eight times wider on screen";
    // The text starts at world x 1, which is pixel 8, so no ink may lie left of it.
    EXPECT_GE(ink.X, 8);
}

TEST(MeasureTest, HotkeyPrefixesAndTabStops)
{
    auto canvas = Canvas(10, 10);
    Graphics g(canvas.get());
    Font font("Arial", 20, FontStyleRegular, UnitPixel);
    RectF plain, hidden, shown;
    g.MeasureString("Save", -1, &font, PointF(0, 0), &plain);
    StringFormat hide;
    hide.SetHotkeyPrefix(HotkeyPrefixHide);
    // Hide removes the prefix character and Show turns it into an underline. In both cases the
    // width must equal that of the plain word.
    g.MeasureString("&Save", -1, &font, PointF(0, 0), &hide, &hidden);
    EXPECT_NEAR(plain.Width, hidden.Width, 0.01);
    StringFormat show;
    show.SetHotkeyPrefix(HotkeyPrefixShow);
    g.MeasureString("&Save", -1, &font, PointF(0, 0), &show, &shown);
    EXPECT_NEAR(plain.Width, shown.Width, 0.01) << "the prefix underlines, it is not drawn";
    RectF amp;
    g.MeasureString("a&&b", -1, &font, PointF(0, 0), &hide, &amp);
    RectF single;
    // Without a format the ampersand is an ordinary character, which gives the width that the
    // doubled one must collapse to.
    g.MeasureString("a&b", -1, &font, PointF(0, 0), &single);
    EXPECT_NEAR(single.Width, amp.Width, 0.01) << "&& is one ampersand";

    StringFormat tabs(0);
    REAL stops[1] = { 100 };
    tabs.SetTabStops(0, 1, stops);
    RectF tabbed;
    g.MeasureString("a\tb", -1, &font, PointF(0, 0), &tabs, &tabbed);
    // The b starts 100 after the text's origin and is about 11.1 wide. With 6.7 of padding the box
    // comes to about 117.8.
    EXPECT_NEAR(100 + 20 * 1139.0 / 2048 + 20.0 / 3, tabbed.Width, 0.1) << "b starts at the tab stop";
}
