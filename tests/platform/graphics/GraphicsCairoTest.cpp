// The bridge for window back ends: a Graphics on a Cairo context keeps the
// context's matrix as its device space, honours its clip, leaves its state
// alone, and masks complex clips in the right place.
#include "GraphicsTestSupport.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/GraphicsCairo.h"

using namespace gfx;
using namespace gfxtest;

namespace
{

// Draws through a Graphics bound to a cairo context, or into a Bitmap, and then reads the raw
// words of the cairo surface underneath. SurfacePixel flushes pending drawing before each read and
// takes absolute surface coordinates, so tests with a translated context add the offset of 10
// themselves. The words are 32-bit premultiplied ARGB, which is why a half-transparent colour
// reads back darker than it was set.
uint32_t SurfacePixel(cairo_surface_t* s, int x, int y)
{
    cairo_surface_flush(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    // The stride counts bytes, so the row offset is added to the byte pointer before the cast; x
    // then counts whole pixels.
    return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x];
}

} // namespace

TEST(GraphicsCairoTest, ContextMatrixIsDeviceSpaceAndItsClipStays)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 60);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 10, 10);
    // Given after the translation, so the clip covers surface pixels 10 to 39 on both axes: 39 is
    // painted, 40 is not.
    cairo_rectangle(cr, 0, 0, 30, 30);
    cairo_clip(cr);
    {
        // The inner scope destroys the Graphics while the context still lives, so the checks below
        // see its finished work.
        std::unique_ptr<Graphics> g = CreateGraphicsForCairo(cr, 30, 30);
        SolidBrush red(Color(Color::Red));
        ASSERT_EQ(Ok, g->FillRectangle(&red, 0, 0, 100, 100));
    }
    EXPECT_EQ(0xFFFF0000u, SurfacePixel(surface, 10, 10));
    EXPECT_EQ(0xFFFF0000u, SurfacePixel(surface, 39, 39));
    EXPECT_EQ(0u, SurfacePixel(surface, 40, 40)) << "the context's own clip";
    EXPECT_EQ(0u, SurfacePixel(surface, 9, 9));
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    EXPECT_EQ(10, m.x0) << "the context's state is as it was";
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST(GraphicsCairoTest, MaskedClipLinesUpWithTheDeviceOrigin)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 60);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 10, 10);
    std::unique_ptr<Graphics> g = CreateGraphicsForCairo(cr, 40, 40);
    g->SetClip(RectF(0, 0, 20, 20));
    // Xor leaves two separate areas that no single rectangle describes. The probes hit the first
    // square only, both, the second only, and neither.
    g->SetClip(RectF(10, 10, 20, 20), CombineModeXor);
    SolidBrush red(Color(Color::Red));
    g->FillRectangle(&red, 0, 0, 40, 40);
    EXPECT_EQ(0xFFFF0000u, SurfacePixel(surface, 10 + 5, 10 + 5));
    EXPECT_EQ(0u, SurfacePixel(surface, 10 + 15, 10 + 15)) << "the overlap is out";
    EXPECT_EQ(0xFFFF0000u, SurfacePixel(surface, 10 + 25, 10 + 25));
    EXPECT_EQ(0u, SurfacePixel(surface, 10 + 25, 10 + 5));
    g.reset();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST(GraphicsCairoTest, BitmapSurfaceShowsWhatWasDrawnAndSet)
{
    Bitmap bmp(4, 4, PixelFormat32bppARGB);
    {
        Graphics g(&bmp);
        g.Clear(Color(0x80FF0000));
    }
    bmp.SetPixel(3, 3, Color(Color::Blue));
    cairo_surface_t* s = GetBitmapSurface(bmp);
    ASSERT_NE(nullptr, s);
    // Alpha 0x80 is 128, so red 255 is stored as 255 * 128 / 255 = 128, or 0x80.
    EXPECT_EQ(0x80800000u, SurfacePixel(s, 0, 0)) << "premultiplied";
    EXPECT_EQ(0xFF0000FFu, SurfacePixel(s, 3, 3));
    Bitmap none(0, 0);
    EXPECT_EQ(nullptr, GetBitmapSurface(none));
}
