// BitmapStore: the pixels of a Bitmap in its own format plus the Cairo
// surface that drawing uses, kept in step lazily. Internal to
// platform/graphics (it exposes Cairo); callers use Bitmap.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Types.h"

#include <cairo.h>

#include <memory>
#include <vector>

namespace gfx::detail
{

// Straight ARGB <-> premultiplied, rounding to nearest.
uint32_t Premultiply(uint32_t argb);
uint32_t Unpremultiply(uint32_t pargb);

// Reads and writes one pixel of a row in a supported format as straight
// ARGB.
uint32_t ReadPixel(const uint8_t* row, int x, PixelFormat format);
void WritePixel(uint8_t* row, int x, PixelFormat format, uint32_t argb);
int StrideFor(int width, PixelFormat format);

// Formats 32bppPARGB and 32bppRGB share their buffer with the surface; the
// others (straight ARGB, 24-bit) keep a premultiplied shadow surface that
// is converted when the other side is used after a change.
class BitmapStore
{
public:
    // Null when the size or format is not possible.
    static std::unique_ptr<BitmapStore> Create(int width, int height, PixelFormat format);
    ~BitmapStore();
    BitmapStore(const BitmapStore&) = delete;
    BitmapStore& operator=(const BitmapStore&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    PixelFormat Format() const { return m_format; }
    int Stride() const { return m_stride; }

    // Pixel access in the store's own format. Call ForPixelRead before
    // reading and PixelsWritten after writing.
    uint8_t* Row(int y) { return m_pixels.data() + size_t(y) * size_t(m_stride); }
    const uint8_t* Row(int y) const { return m_pixels.data() + size_t(y) * size_t(m_stride); }
    void ForPixelRead() const;
    void PixelsWritten();

    uint32_t GetArgb(int x, int y) const;
    void SetArgb(int x, int y, uint32_t argb);

    // The surface, current, for reading (a drawing source).
    cairo_surface_t* SourceSurface() const;
    // The surface, current, for a drawing that will change it; call
    // DrawingDone afterwards.
    cairo_surface_t* BeginDrawing();
    void DrawingDone();

    // A copy of rect (inside the store) in format.
    std::unique_ptr<BitmapStore> CopyArea(int x, int y, int width, int height, PixelFormat format) const;

    bool IsLocked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }

private:
    BitmapStore(int width, int height, PixelFormat format);
    bool SharesBuffer() const;
    void PixelsToSurface() const;
    void SurfaceToPixels() const;

    enum class Newer
    {
        Neither,
        Pixels,
        Surface,
    };

    int m_width;
    int m_height;
    PixelFormat m_format;
    int m_stride;
    mutable std::vector<uint8_t> m_pixels;
    cairo_surface_t* m_surface = nullptr;
    mutable Newer m_newer = Newer::Neither;
    bool m_locked = false;
};

} // namespace gfx::detail
