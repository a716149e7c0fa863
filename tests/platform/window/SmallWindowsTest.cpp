// The small painting aids and controls the program's dialogs share, on the
// headless back end: the memory picture copied onto its target at the end,
// the section header's text and background, the hyperlink's colours and its
// beep when the address cannot be opened.
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/Beep.h"
#include "platform/window/Controls.h"
#include "platform/window/MemDC.h"
#include "platform/window/WindowHeadless.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
constexpr gfx::ARGB kRed = 0xFFFF0000;
constexpr gfx::ARGB kBlue = 0xFF0000FF;
constexpr gfx::ARGB kWhite = 0xFFFFFFFF;
constexpr gfx::ARGB kFace = 0xFFF0F0F0;

// Gives 0 for a missing picture or a point outside it. That is fully transparent, so it equals
// none of the opaque colours above and a failed read cannot pass for one of them.
gfx::ARGB Pixel(const gfx::Bitmap* pBitmap, int x, int y)
{
    gfx::Color c;
    if (!pBitmap || pBitmap->GetPixel(x, y, &c) != gfx::Ok)
        return 0;
    return c.GetValue();
}

// A red target with a shifted origin: the memory picture must land where
// the target's own drawing would.
class MemDCTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_target.Clear(gfx::Color(kRed));
        // From here on the target adds 5 to both coordinates: drawing at (10, 10) lands on the
        // pixel (15, 15). The tests draw in shifted coordinates but read plain pixels.
        m_target.TranslateTransform(5, 5);
    }
    // The surface is declared before the graphics that draws on it, so it is built first and
    // destroyed last.
    gfx::Bitmap m_surface { 40, 30 };
    gfx::Graphics m_target { &m_surface };
};

TEST_F(MemDCTest, TheAreaReachesTheTargetOnlyAtTheEndAndWhole)
{
    const gfx::RectF area(10, 10, 10, 8);
    {
        // The inner block matters: the copy onto the target happens when the memory picture is
        // destroyed at its end.
        ormand::CMemDC memory(&m_target, &area);
        ASSERT_NE(nullptr, memory.Get());
        gfx::SolidBrush blue{gfx::Color(kBlue)};
        // With the shift this square covers the pixels 17 to 20 both ways, so (18, 18) would be
        // blue by now if the drawing went straight to the target.
        memory.Get()->FillRectangle(&blue, gfx::RectF(12, 12, 4, 4));
        EXPECT_EQ(kRed, Pixel(&m_surface, 18, 18)) << "nothing shows while drawing";
    }
    EXPECT_EQ(kBlue, Pixel(&m_surface, 17, 17)) << "drawn in the target's coordinates";
    EXPECT_EQ(kBlue, Pixel(&m_surface, 20, 20));
    EXPECT_EQ(kWhite, Pixel(&m_surface, 15, 15)) << "the rest of the area is the paper";
    // The area covers the pixels 15 to 24 across and 15 to 22 down. This is its last pixel; the
    // red ones checked below lie just outside.
    EXPECT_EQ(kWhite, Pixel(&m_surface, 24, 22));
    EXPECT_EQ(kRed, Pixel(&m_surface, 14, 15)) << "left of the area";
    EXPECT_EQ(kRed, Pixel(&m_surface, 25, 15)) << "right of the area";
    EXPECT_EQ(kRed, Pixel(&m_surface, 15, 23)) << "below the area";
}

TEST_F(MemDCTest, WithoutAnAreaTheVisibleClipIsTakenAndTranslucentDrawingReplacesNothingBeneath)
{
    // In pixels the clip runs from 5 to 10 across and from 5 to 8 down.
    m_target.SetClip(gfx::RectF(0, 0, 6, 4));
    {
        // No area is given, so the picture takes the clip's size; the last argument is the paper
        // it starts with, here green.
        ormand::CMemDC memory(&m_target, nullptr, 0xFF00FF00);
        EXPECT_FLOAT_EQ(6.0f, memory.GetRect().Width);
        EXPECT_FLOAT_EQ(4.0f, memory.GetRect().Height);
        // Half transparent black over the left three columns, the pixels 5 to 7. It has to mix
        // with the green paper and not with the red target.
        gfx::SolidBrush veil{gfx::Color(0x80000000)};
        memory.Get()->FillRectangle(&veil, gfx::RectF(0, 0, 3, 4));
    }
    EXPECT_EQ(0xFF00FF00u, Pixel(&m_surface, 9, 6)) << "the given paper";
    const gfx::ARGB veiled = Pixel(&m_surface, 6, 6);
    // Green darkened by black has no red part. Had the veil been blended over the target, some of
    // its red would remain.
    EXPECT_EQ(0u, (veiled >> 16) & 0xFF) << std::hex << veiled << ": the paper darkened, no red from beneath";
    EXPECT_EQ(kRed, Pixel(&m_surface, 12, 6)) << "outside the clip";
}

TEST_F(MemDCTest, AnEmptyAreaMakesNoPictureAndChangesNothing)
{
    // No width is enough to make the area empty, whatever its height. Get() then gives null, so a
    // caller has to check it before drawing.
    const gfx::RectF empty(10, 10, 0, 5);
    {
        ormand::CMemDC memory(&m_target, &empty);
        EXPECT_EQ(nullptr, memory.Get());
    }
    EXPECT_EQ(kRed, Pixel(&m_surface, 15, 17));
}

// ---- Controls in a headless frame

class SmallControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        ASSERT_TRUE(m_frame.CreateTopLevel("controls", CRect(0, 0, 300, 120), WindowBackend::Headless));
    }
    void TearDown() override
    {
        // The opener is shared by all links, and the link test installs one that refers to its own
        // locals. It must not outlive that test.
        CStaticLink::SetOpener(nullptr);
        m_frame.DestroyWindow();
    }
    // The control's picture after a paint.
    static const gfx::Bitmap* Painted(CWnd& control)
    {
        // Marks the control as dirty and paints it at once, without a message loop. Read the
        // picture through the pointer of the latest call, as the tests do after each change.
        control.Invalidate(true);
        control.UpdateWindow();
        return control.GetScreenSurface();
    }
    // The first pixel of a row that is neither face nor background.
    static std::optional<gfx::ARGB> FirstInk(const gfx::Bitmap* pBitmap, int row, int width, gfx::ARGB ground)
    {
        // The scan passes over both the face and the given ground and stops at the first other
        // colour. A row without ink gives no value, which differs from ink that happens to be
        // black.
        for (int x = 0; x < width; x++)
        {
            const gfx::ARGB p = Pixel(pBitmap, x, row);
            if (p != kFace && p != ground)
                return p;
        }
        return std::nullopt;
    }
    CWnd m_frame;
};

TEST_F(SmallControlsTest, ASectionHeaderIsDarkGreyTextOnTheFaceOrOnItsBackground)
{
    CSectionHeader header;
    ASSERT_TRUE(header.CreateChild(&m_frame, 20, CRect(0, 0, 200, 20)));
    header.SetText("Output Settings");
    const gfx::Bitmap* pPicture = Painted(header);
    EXPECT_EQ(kFace, Pixel(pPicture, 190, 10)) << "transparent: the face around the text";
    EXPECT_EQ(kFace, Pixel(pPicture, 1, 1));
    // Any inked row will do, so the check does not depend on the font's exact height or baseline.
    bool inked = false;
    for (int y = 0; y < 16 && !inked; y++)
        inked = FirstInk(pPicture, y, 120, kFace).has_value();
    EXPECT_TRUE(inked) << "the text is drawn";

    header.SetTransparent(false);
    pPicture = Painted(header);
    EXPECT_EQ(0xFF545454u, Pixel(pPicture, 1, 1)) << "the background behind the text";
    // The point (190, 10) lies to the right of the text, so the dark background must end before
    // it.
    EXPECT_EQ(kFace, Pixel(pPicture, 190, 10)) << "only behind the text";
}

TEST_F(SmallControlsTest, ALinkThatCannotBeOpenedBeepsAndKeepsItsColour)
{
    CStaticLink link;
    ASSERT_TRUE(link.CreateChild(&m_frame, 21, CRect(0, 30, 200, 50)));
    link.SetText("mailto:nobody");
    bool opens = false;
    int asked = 0;
    // The opener stands in for the desktop. It counts the requests and answers with opens,
    // captured by reference, so that the test can switch from failure to success later.
    CStaticLink::SetOpener([&](const CString&) {
        asked++;
        return opens;
    });
    // Paints anew and takes the first inked pixel from the top. As the text stays the same, this
    // is the same spot each time, and its colours can be compared. 0 means that nothing was drawn.
    const auto firstInk = [&] {
        const gfx::Bitmap* pPicture = Painted(link);
        for (int y = 0; y < 20; y++)
            if (const std::optional<gfx::ARGB> p = FirstInk(pPicture, y, 150, kFace))
                return *p;
        return gfx::ARGB(0);
    };
    const gfx::ARGB unvisited = firstInk();
    // The beeps are counted on from here, since earlier code may have beeped already.
    const int beeps = GetBeepCount();
    HeadlessMouseButton(&link, 1, true, CPoint(5, 10));
    HeadlessMouseButton(&link, 1, false, CPoint(5, 10));
    EXPECT_EQ(1, asked);
    EXPECT_EQ(beeps + 1, GetBeepCount()) << "a failure beeps";
    EXPECT_FALSE(link.IsVisited());
    EXPECT_EQ(unvisited, firstInk()) << "the colour stays";

    opens = true;
    HeadlessMouseButton(&link, 1, true, CPoint(5, 10));
    HeadlessMouseButton(&link, 1, false, CPoint(5, 10));
    EXPECT_EQ(beeps + 1, GetBeepCount()) << "opened: no beep";
    EXPECT_TRUE(link.IsVisited());
    const gfx::ARGB visited = firstInk();
    EXPECT_NE(unvisited, visited);
    // Blue before, purple after (the text is anti-aliased: its darkest
    // pixels lean to the colour).
    EXPECT_GT(unvisited & 0xFF, (unvisited >> 16) & 0xFF) << std::hex << unvisited;
    // On a grey face the edge pixels of blue text have equal red and green. More red than green
    // therefore shows purple even in a pale pixel.
    EXPECT_GT((visited >> 16) & 0xFF, (visited >> 8) & 0xFF) << std::hex << visited;
}
}
