// BitmapStore: pixel formats, conversions and the lazy hand-over between a
// bitmap's own pixels and its Cairo surface.
#include "platform/graphics/detail/BitmapStore.h"

#include <cstring>

namespace gfx::detail
{

namespace
{

// Keeps a bitmap's bytes beside a Cairo image surface and brings one side up to date only when it
// is next used. Where Cairo can work on the bytes directly, the surface is built over them and the
// hand-over is just a flush or a dirty mark; other formats are converted pixel by pixel. m_newer
// records the side that changed last: PixelsWritten and DrawingDone set it, ForPixelRead and
// SourceSurface convert and clear it. Direct byte changes therefore go between ForPixelRead and
// PixelsWritten, and drawing between BeginDrawing and DrawingDone.
const int kMaxSide = 32767;     // Cairo's limit for image surfaces

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

// Adding 127 before dividing rounds to nearest. For 0x80FF0000 alpha is 128, red becomes (255 *
// 128 + 127) / 255 = 128, and the result is 0x80800000.
uint32_t Premultiply(uint32_t argb)
{
    uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    if (a == 0)
        return 0;
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return Pack(a, mul((argb >> 16) & 0xFF), mul((argb >> 8) & 0xFF), mul(argb & 0xFF));
}

// Does not restore every input of Premultiply: red 100 at alpha 10 is stored as 4 and comes back
// as 102. Alpha 0 returns early, which also avoids dividing by zero.
uint32_t Unpremultiply(uint32_t pargb)
{
    uint32_t a = pargb >> 24;
    if (a == 255 || a == 0)
        return a == 0 ? 0 : pargb;
    auto div = [a](uint32_t c)
    {
        uint32_t v = (c * 255 + a / 2) / a;
        // A channel above its alpha would overflow the byte: 20 at alpha 10 gives 510 and is cut
        // to 255.
        return v > 255 ? 255u : v;
    };
    return Pack(a, div((pargb >> 16) & 0xFF), div((pargb >> 8) & 0xFF), div(pargb & 0xFF));
}

// Rounds the row up to a multiple of 4 bytes: 5 pixels of 3 bytes take 15, so the stride is 16.
int StrideFor(int width, PixelFormat format)
{
    int bytes = GetPixelFormatSize(format) / 8;
    return (width * bytes + 3) & ~3;
}

uint32_t ReadPixel(const uint8_t* row, int x, PixelFormat format)
{
    if (format == PixelFormat24bppRGB)
    {
        const uint8_t* p = row + x * 3;
        return Pack(255, p[2], p[1], p[0]);
    }
    uint32_t v;
    // memcpy reads the value without assuming that the row pointer is aligned for uint32_t.
    std::memcpy(&v, row + x * 4, 4);
    if (format == PixelFormat32bppRGB)
        return v | 0xFF000000u;
    if (format == PixelFormat32bppPARGB)
        return Unpremultiply(v);
    return v;
}

void WritePixel(uint8_t* row, int x, PixelFormat format, uint32_t argb)
{
    if (format == PixelFormat24bppRGB)
    {
        uint8_t* p = row + x * 3;
        p[0] = uint8_t(argb);
        p[1] = uint8_t(argb >> 8);
        p[2] = uint8_t(argb >> 16);
        return;
    }
    if (format == PixelFormat32bppRGB)
        argb |= 0xFF000000u;
    else if (format == PixelFormat32bppPARGB)
        argb = Premultiply(argb);
    std::memcpy(row + x * 4, &argb, 4);
}

// m_stride is declared before m_pixels in the class, so it is already set when the buffer size is
// computed from it.
BitmapStore::BitmapStore(int width, int height, PixelFormat format)
    : m_width(width), m_height(height), m_format(format), m_stride(StrideFor(width, format)),
      m_pixels(size_t(m_stride) * size_t(height), 0)
{
    if (SharesBuffer())
    {
        cairo_format_t cf = format == PixelFormat32bppRGB ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
        // The surface points into m_pixels, so the vector must not be resized while the surface
        // lives.
        m_surface = cairo_image_surface_create_for_data(m_pixels.data(), cf, width, height, m_stride);
    }
    else
    {
        cairo_format_t cf = format == PixelFormat24bppRGB ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
        m_surface = cairo_image_surface_create(cf, width, height);
    }
    if (format == PixelFormat32bppRGB)
    {
        // Opaque black, so that Cairo and the pixel readers agree.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                WritePixel(Row(y), x, format, 0xFF000000u);
    }
}

std::unique_ptr<BitmapStore> BitmapStore::Create(int width, int height, PixelFormat format)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    if (format != PixelFormat24bppRGB && format != PixelFormat32bppRGB && format != PixelFormat32bppARGB
        && format != PixelFormat32bppPARGB)
        return nullptr;
    std::unique_ptr<BitmapStore> store(new BitmapStore(width, height, format));
    // Cairo reports failure through the status of the surface it returns, not through a null
    // pointer.
    if (cairo_surface_status(store->m_surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return store;
}

// The destructor body runs before the members are destroyed, so the surface goes before the buffer
// it may point into.
BitmapStore::~BitmapStore()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

// Straight 32-bit ARGB has the same size as Cairo's ARGB32 but is not premultiplied, so it cannot
// share.
bool BitmapStore::SharesBuffer() const
{
    return m_format == PixelFormat32bppPARGB || m_format == PixelFormat32bppRGB;
}

void BitmapStore::PixelsToSurface() const
{
    if (SharesBuffer())
    {
        cairo_surface_mark_dirty(m_surface);
        return;
    }
    // Cairo must finish pending drawing before its memory is changed directly, and be told
    // afterwards with mark_dirty.
    cairo_surface_flush(m_surface);
    uint8_t* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    for (int y = 0; y < m_height; ++y)
    {
        auto* dst = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        const uint8_t* src = Row(y);
        for (int x = 0; x < m_width; ++x)
            dst[x] = Premultiply(ReadPixel(src, x, m_format));
    }
    cairo_surface_mark_dirty(m_surface);
}

void BitmapStore::SurfaceToPixels() const
{
    cairo_surface_flush(m_surface);
    if (SharesBuffer())
        return;
    const uint8_t* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    for (int y = 0; y < m_height; ++y)
    {
        auto* src = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        uint8_t* dst = m_pixels.data() + size_t(y) * size_t(m_stride);
        for (int x = 0; x < m_width; ++x)
        {
            if (m_format == PixelFormat24bppRGB)
            {
                // The top byte of an RGB24 surface pixel is undefined, so alpha is forced to 255.
                WritePixel(dst, x, m_format, src[x] | 0xFF000000u);
                continue;
            }
            // A pixel the drawing left alone keeps its exact straight value
            // (premultiplying loses precision at low alpha).
            if (Premultiply(ReadPixel(dst, x, m_format)) != src[x])
                WritePixel(dst, x, m_format, Unpremultiply(src[x]));
        }
    }
}

void BitmapStore::ForPixelRead() const
{
    if (m_newer == Newer::Surface)
    {
        SurfaceToPixels();
        m_newer = Newer::Neither;
    }
}

void BitmapStore::PixelsWritten()
{
    m_newer = Newer::Pixels;
}

uint32_t BitmapStore::GetArgb(int x, int y) const
{
    ForPixelRead();
    return ReadPixel(Row(y), x, m_format);
}

// The earlier drawing is fetched first although only one pixel changes: PixelsWritten declares the
// whole buffer newer, so the next conversion would otherwise overwrite that drawing with old
// bytes.
void BitmapStore::SetArgb(int x, int y, uint32_t argb)
{
    ForPixelRead();
    WritePixel(Row(y), x, m_format, argb);
    PixelsWritten();
}

// No reference is added for the caller; the surface stays owned by the store.
cairo_surface_t* BitmapStore::SourceSurface() const
{
    if (m_newer == Newer::Pixels)
    {
        PixelsToSurface();
        m_newer = Newer::Neither;
    }
    return m_surface;
}

cairo_surface_t* BitmapStore::BeginDrawing()
{
    return SourceSurface();
}

void BitmapStore::DrawingDone()
{
    cairo_surface_flush(m_surface);
    m_newer = Newer::Surface;
}

std::unique_ptr<BitmapStore> BitmapStore::CopyArea(int x, int y, int width, int height, PixelFormat format) const
{
    std::unique_ptr<BitmapStore> copy = Create(width, height, format);
    if (!copy)
        return nullptr;
    ForPixelRead();
    for (int row = 0; row < height; ++row)
    {
        const uint8_t* src = Row(y + row);
        uint8_t* dst = copy->Row(row);
        if (format == m_format)
        {
            // Equal formats are copied as bytes, which keeps premultiplied values exact instead of
            // sending them through Unpremultiply and back.
            int bytes = GetPixelFormatSize(format) / 8;
            std::memcpy(dst, src + size_t(x) * size_t(bytes), size_t(width) * size_t(bytes));
            continue;
        }
        for (int col = 0; col < width; ++col)
            WritePixel(dst, col, format, ReadPixel(src, x + col, m_format));
    }
    // The copy's surface has not seen these bytes yet; this makes its first use as a surface bring
    // them over.
    copy->PixelsWritten();
    return copy;
}

} // namespace gfx::detail

