// Painting of the schematic window, headless, by probe pixels: the back
// buffer and a stale item redraw, the content cache by mode, the margin of
// item-area redraws, a surface that cannot be made, the editor's grid.
#include "tests/support/WindowTestSupport.h"

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/ui/MessageService.h"
#include "platform/window/UserInterface.h"
#include "platform/graphics/Brush.h"
#include "window/CachedSurface.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

namespace
{
constexpr gfx::ARGB kRed = 0xFFFF0000;

// Gives 0, a fully transparent pixel, when there is no bitmap or the read fails, so a missing
// surface can never match an opaque colour such as kRed. A test that expects 0 itself has to check
// for the bitmap first.
gfx::ARGB PixelOf(const gfx::Bitmap* pBitmap, int x, int y)
{
    gfx::Color c;
    if (!pBitmap || pBitmap->GetPixel(x, y, &c) != gfx::Ok)
        return 0;
    return c.GetValue();
}

class PaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(h.IsCreated());
        RunMainLoopFor(5);
    }

    // Built with the fixture object, so the window already exists when SetUp runs.
    CWindowHarness h { WindowBackend::Headless };
};

TEST_F(PaintTest, FirstPaintShowsTheFrontPanelDrawnStraightIntoTheBackBuffer)
{
    EXPECT_EQ(CProbeModule::kColour, h.ScreenPixel(96, 52));
    EXPECT_EQ(0xFFFFFFFFu, h.ScreenPixel(20, 20));
    EXPECT_GT(h.Probe()->m_draws, 0);
    EXPECT_EQ(CProbeModule::kColour, PixelOf(h.Wnd().GetBackBuffer().GetBitmap(), 96, 52));
    // Outside the editor the module goes straight to the back buffer, so the cache must not hold a
    // bitmap at all.
    EXPECT_FALSE(h.Wnd().GetContentCache().HasBitmap());
}

TEST_F(PaintTest, AnItemRedrawThenPaintRepaintsTheBackBufferFirst)
{
    h.Probe()->m_colour = kRed;
    h.Wnd().RedrawItemNow(static_cast<CInst*>(h.Probe()));
    // The screen has the item's new look; the back buffer still the old.
    EXPECT_EQ(kRed, h.ScreenPixel(96, 52));
    EXPECT_EQ(CProbeModule::kColour, PixelOf(h.Wnd().GetBackBuffer().GetBitmap(), 96, 52));
    EXPECT_TRUE(h.Wnd().IsBackBufferStale());

    // A paint that only copied the back buffer would bring the old colour back to the screen. Both
    // reads below are red only if the stale buffer is redrawn before it is shown.
    h.Wnd().Invalidate(false);
    h.Wnd().UpdateWindow();
    EXPECT_FALSE(h.Wnd().IsBackBufferStale());
    EXPECT_EQ(kRed, PixelOf(h.Wnd().GetBackBuffer().GetBitmap(), 96, 52));
    EXPECT_EQ(kRed, h.ScreenPixel(96, 52));
}

TEST_F(PaintTest, TheContentCacheFollowsTheClientSizeOnlyInTheEditor)
{
    // The same resize is made in both modes: here the back buffer takes the new width while the
    // cache stays at 0 x 0, and the editor harness below gives its cache the full 300 x 150.
    h.Wnd().MoveWindow(CRect(0, 0, 300, 150));
    EXPECT_EQ(300, h.Wnd().GetBackBuffer().GetWidth());
    EXPECT_EQ(0, h.Wnd().GetContentCache().GetWidth());
    EXPECT_EQ(0, h.Wnd().GetContentCache().GetHeight());

    CWindowHarness editor(WindowBackend::Headless, true);
    ASSERT_TRUE(editor.IsCreated());
    editor.Wnd().MoveWindow(CRect(0, 0, 300, 150));
    EXPECT_EQ(300, editor.Wnd().GetContentCache().GetWidth());
    EXPECT_EQ(150, editor.Wnd().GetContentCache().GetHeight());
}

struct MarginCase
{
    float zoom;
    // Pixels added on each side of the area. The rows fit zoom / 8 with a minimum of 1: 8 gives 1,
    // 24 gives 3, and 1 is raised to 1.
    int margin;
};

void PrintTo(const MarginCase& c, std::ostream* os)
{
    PrintFields(os, c.zoom);
}

class ItemAreaMarginTest : public PaintTest, public ::testing::WithParamInterface<MarginCase>
{
};

TEST_P(ItemAreaMarginTest, TheAreaGrowsByTheMarginInsideTheItem)
{
    const MarginCase& c = GetParam();
    h.Root()->SetZoom(c.zoom);
    // Puts the probe on the screen at the new zoom in its old colour. The colour changes only
    // afterwards, so each red pixel below comes from the area redraw alone.
    h.Wnd().RedrawAllNow();
    // One pixel of the probe's box, one pixel in from its corner.
    const int left = static_cast<int>(8 * c.zoom) + 1;
    const int top = static_cast<int>(5 * c.zoom) + 1;
    h.Probe()->m_colour = kRed;
    h.Wnd().RedrawItemAreaNow(static_cast<CInst*>(h.Probe()), RedrawRect { left, top, left + 1, top + 1 });
    // The area is one pixel wide and its right edge is exclusive. At zoom 16, left is 129 and the
    // margin 2, so red reaches 131 and 132 keeps the old colour.
    EXPECT_EQ(kRed, h.ScreenPixel(left + c.margin, top));
    EXPECT_EQ(CProbeModule::kColour, h.ScreenPixel(left + 1 + c.margin, top));
    // The area grows upwards too: top - 1 is 5 x zoom, the first row of the probe's box. The
    // ground probe at left - 2 tests the cut only where the margin is 2 or more; at zoom 16 the
    // grown area starts at 127, but the box at 128.
    EXPECT_EQ(kRed, h.ScreenPixel(left, top - 1));
    // Cut to the item: the pixel left of its box keeps the ground.
    EXPECT_EQ(0xFFFFFFFFu, h.ScreenPixel(left - 2, top));
    EXPECT_TRUE(h.Wnd().IsBackBufferStale());
}

INSTANTIATE_TEST_SUITE_P(Zooms, ItemAreaMarginTest, ::testing::Values(
    MarginCase{ 1.0f, 1 }, MarginCase{ 8.0f, 1 }, MarginCase{ 16.0f, 2 }, MarginCase{ 24.0f, 3 }), PrintedName());

TEST_F(PaintTest, AnAreaBesideTheItemDrawsNothing)
{
    h.Probe()->m_colour = kRed;
    const int draws = h.Probe()->m_draws;
    // The rectangle misses the probe's box entirely, so the module must not even be asked to draw.
    h.Wnd().RedrawItemAreaNow(static_cast<CInst*>(h.Probe()), RedrawRect { 200, 150, 210, 160 });
    EXPECT_EQ(draws, h.Probe()->m_draws);
    // Nothing reached the screen, so the back buffer has not fallen behind it and must not be
    // marked stale.
    EXPECT_FALSE(h.Wnd().IsBackBufferStale());
}

TEST_F(PaintTest, ASurfaceThatCannotBeMadeIsReportedOnceAndPaintingEnds)
{
    // Has to exist before the first failing paint, or the single report would be missed.
    CMessageRecorder messages;
    // Too wide for any bitmap: every Present fails.
    h.Wnd().OnSize(40000, 10);
    h.Wnd().Invalidate(false);
    h.Wnd().UpdateWindow();
    h.Wnd().RedrawAllNow();
    h.Wnd().Invalidate(false);
    h.Wnd().UpdateWindow();
    RunMainLoopFor(5);
    // The two UpdateWindow calls and RedrawAllNow each try to paint, yet one message may come out.
    // The assert also guards the index in the next line.
    ASSERT_EQ(1u, messages.GetCount());
    EXPECT_NE(nullptr, strstr(messages.GetMessages()[0].text.GetString(), "40000 x 10"));
}

TEST_F(PaintTest, WithoutAnEngineOrASizeNothingIsPainted)
{
    CSchematicWnd wnd(&MakeSchematicModifier);
    // An empty rectangle gives the window no size, and no engine is attached. The size arrives
    // below while the engine stays absent, so each lack is tried on its own terms.
    ASSERT_TRUE(wnd.Create(&h.Frame(), 2, CRect(0, 0, 0, 0)));
    wnd.RepaintBackBuffer();
    EXPECT_FALSE(wnd.GetBackBuffer().HasBitmap());
    wnd.MoveWindow(CRect(0, 0, 50, 50));
    wnd.RedrawAllNow();
    EXPECT_FALSE(wnd.GetBackBuffer().HasBitmap());
    // From here to the timers there is nothing to compare: the calls only have to return without
    // an engine.
    wnd.ResetView();
    wnd.ZoomIn();
    // Timers and focus before an engine is attached do nothing either.
    wnd.OnTimer(CSchematicWnd::kTimerClock);
    wnd.OnTimer(CSchematicWnd::kTimerRedraw);
    wnd.OnTimer(CSchematicWnd::kTimerCpuLoad);
    wnd.SetFocus();
    // Taking the focus is not enough to become the active window; without an engine it must not be
    // registered as such.
    EXPECT_NE(&wnd, CSchematicWnd::GetActiveWnd());
}

TEST(EditorPaintTest, TheEditorGroundHasTheGridWithMajorLinesEvery40Pixels)
{
    InitUserInterface(false);
    CWindowHarness h(WindowBackend::Headless, true);
    ASSERT_TRUE(h.IsCreated());
    RunMainLoopFor(5);
    // Row 3 and column 3 lie between grid lines, so each probe meets at most one line. 8 and 32
    // are minor lines, 40 and 80 major ones, and 12 and 1 fall on plain ground.
    EXPECT_EQ(0xFFCDCDCDu, h.ScreenPixel(8, 3));
    EXPECT_EQ(0xFFCDCDCDu, h.ScreenPixel(32, 3));
    EXPECT_EQ(0xFFC0C0C0u, h.ScreenPixel(40, 3));
    EXPECT_EQ(0xFFC0C0C0u, h.ScreenPixel(3, 80));
    EXPECT_EQ(0xFFD7D7D7u, h.ScreenPixel(12, 3));
    EXPECT_EQ(0xFFD7D7D7u, h.ScreenPixel(1, 3));
    // The board's frame lies outside it but tints its first column.
    EXPECT_LT(h.ScreenPixel(0, 3) & 0xFF, 0xD7u);
    EXPECT_EQ(CProbeModule::kColour, h.ScreenPixel(96, 52));
    // The editor renders the module into the content cache.
    EXPECT_TRUE(h.Wnd().GetContentCache().HasBitmap());
}

// ---- CachedSurface

TEST(CachedSurfaceTest, ANewSizeDropsThePicturesTheSameSizeKeepsThem)
{
    CachedSurface surface;
    surface.Resize(20, 10);
    surface.Allocate();
    ASSERT_TRUE(surface.HasBitmap());
    surface.Resize(20, 10);
    EXPECT_TRUE(surface.HasBitmap());
    // One pixel of difference is enough to drop the bitmap, and Resize does not make a new one.
    surface.Resize(21, 10);
    EXPECT_FALSE(surface.HasBitmap());
}

TEST(CachedSurfaceTest, PresentAllocatesFirstThenDrawsWhatWasRendered)
{
    gfx::Bitmap target(20, 10, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(&target);
    CachedSurface surface;
    surface.Resize(20, 10);
    // False means that the picture was only just allocated and has no content yet: the caller must
    // render into GetGraphics() and present again.
    EXPECT_FALSE(surface.Present(g));
    ASSERT_NE(nullptr, surface.GetGraphics());
    surface.GetGraphics()->Clear(gfx::Color(kRed));
    EXPECT_TRUE(surface.Present(g));
    EXPECT_EQ(kRed, PixelOf(&target, 5, 5));
    // What is rendered after a Present reaches the next one.
    surface.GetGraphics()->Clear(gfx::Color(0xFF00FF00));
    EXPECT_TRUE(surface.Present(g));
    EXPECT_EQ(0xFF00FF00u, PixelOf(&target, 5, 5));
}

TEST(CachedSurfaceTest, APictureMadeAfterAResetStartsClearAndAScaledTargetGetsItAtDevicePixels)
{
    gfx::Bitmap target(20, 10, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(&target);
    CachedSurface surface;
    surface.Resize(20, 10);
    surface.Allocate();
    surface.GetGraphics()->Clear(gfx::Color(kRed));
    // The next picture of this size reuses the dropped bitmap: nothing of
    // the old picture may show through.
    surface.Reset();
    EXPECT_FALSE(surface.HasBitmap());
    EXPECT_FALSE(surface.Present(g));
    ASSERT_TRUE(surface.HasBitmap());
    // 0 is fully transparent; red here would be left over from the picture before Reset.
    EXPECT_EQ(0u, PixelOf(surface.GetBitmap(), 5, 5));
    gfx::SolidBrush red{gfx::Color(kRed)};
    surface.GetGraphics()->FillRectangle(&red, 0, 0, 2, 2);
    g.Clear(gfx::Color(0xFF0000FF));
    g.ScaleTransform(4, 4);
    EXPECT_TRUE(surface.Present(g));
    EXPECT_EQ(kRed, PixelOf(&target, 1, 1));
    // If the target's scale of 4 applied, the 2 x 2 square would cover 8 x 8 pixels and (3, 3)
    // would be red. It stays blue, which also shows that the clear part of the picture does not
    // overwrite the target.
    EXPECT_EQ(0xFF0000FFu, PixelOf(&target, 3, 3));
}

TEST(CachedSurfaceTest, NoSizeAnswersTrueWithoutDrawing)
{
    gfx::Bitmap target(4, 4, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(&target);
    CachedSurface surface;
    EXPECT_FALSE(surface.Present(g));   // allocates a picture of no size
    EXPECT_TRUE(surface.Present(g));
}

TEST(CachedSurfaceTest, PresentRectCopiesOnlyTheRectangleAndNothingOutside)
{
    gfx::Bitmap target(20, 10, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(&target);
    CachedSurface surface;
    surface.Resize(20, 10);
    // The right and bottom edges are exclusive: the rectangle covers 2 to 4, so (4, 4) is copied
    // and (5, 5) is not.
    const CRect part(2, 2, 5, 5);
    EXPECT_FALSE(surface.PresentRect(g, &part));
    surface.GetGraphics()->Clear(gfx::Color(kRed));
    EXPECT_TRUE(surface.PresentRect(g, &part));
    EXPECT_EQ(kRed, PixelOf(&target, 4, 4));
    EXPECT_EQ(0u, PixelOf(&target, 5, 5));
    g.Clear(gfx::Color(0xFF0000FF));
    const CRect outside(30, 30, 40, 40);
    // Having nothing to copy is no failure: the answer is still true, and the target keeps its
    // blue up to the last pixel.
    EXPECT_TRUE(surface.PresentRect(g, &outside));
    EXPECT_EQ(0xFF0000FFu, PixelOf(&target, 19, 9));
}
}
