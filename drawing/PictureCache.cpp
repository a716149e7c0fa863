// CPictureCache: looks painted once per key, copied per place.
#include "drawing/PictureCache.h"

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Matrix.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Past either bound every picture goes (zooming through many scales, or a
// schematic of many captions, must not grow the cache without end).
constexpr size_t kMaxBytes = size_t(64) << 20;
constexpr size_t kMaxPictures = 20000;

std::atomic<unsigned> g_generation{0};

// The shift from world to device pixels when it is one by whole pixels
// (scale 1, no turn); false otherwise.
bool WholePixelShift(const gfx::Graphics& graphics, double* tx, double* ty)
{
    if (graphics.PageUnitPixels() != 1.0 || graphics.GetCompositingMode() != gfx::CompositingModeSourceOver)
        return false;
    gfx::Matrix world;
    graphics.GetTransform(&world);
    if (world.Get(0) != 1.0 || world.Get(1) != 0.0 || world.Get(2) != 0.0 || world.Get(3) != 1.0)
        return false;
    *tx = world.Get(4);
    *ty = world.Get(5);
    return *tx == std::floor(*tx) && *ty == std::floor(*ty) && std::fabs(*tx) < 1e6 && std::fabs(*ty) < 1e6;
}

// The settings that shapes and text read besides the ones painters set.
std::string FullKey(const gfx::Graphics& graphics, const std::string& key, float fx, float fy)
{
    const int32_t settings[] = {int32_t(graphics.GetPixelOffsetMode()), int32_t(graphics.GetCompositingQuality()),
                                int32_t(graphics.GetSmoothingMode()), int32_t(graphics.GetTextRenderingHint()),
                                int32_t(graphics.GetTextContrast()), int32_t(std::lround(fx * 4096)),
                                int32_t(std::lround(fy * 4096))};
    std::string full = key;
    full.append(reinterpret_cast<const char*>(settings), sizeof settings);
    return full;
}

// The smallest rectangle holding every pixel that is not fully clear.
bool PaintedArea(gfx::Bitmap& bitmap, gfx::Rect* area)
{
    const int w = int(bitmap.GetWidth());
    const int h = int(bitmap.GetHeight());
    gfx::Rect all(0, 0, w, h);
    gfx::BitmapData data;
    if (bitmap.LockBits(&all, gfx::ImageLockModeRead, gfx::PixelFormat32bppPARGB, &data) != gfx::Ok)
        return false;
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; y++)
    {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) + ptrdiff_t(y) * data.Stride);
        for (int x = 0; x < w; x++)
        {
            if (row[x] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    bitmap.UnlockBits(&data);
    *area = right < 0 ? gfx::Rect() : gfx::Rect(left, top, right - left + 1, bottom - top + 1);
    return true;
}
}

CPictureCache& CPictureCache::ForThread()
{
    thread_local CPictureCache cache;
    return cache;
}

void CPictureCache::ForgetAll()
{
    g_generation.fetch_add(1, std::memory_order_relaxed);
}

void CPictureCache::Clear()
{
    m_pictures.clear();
    m_bytes = 0;
}

CPictureCache::Picture CPictureCache::Paint(gfx::Graphics& graphics, float fx, float fy, float x, float y,
                                            const gfx::RectF& reach, const Painter& paint) const
{
    Picture picture;
    // The origin sits at the same fraction of a pixel as on the target; two
    // clear pixels all round tell a look that went past its reach.
    const int ox = int(std::ceil(-reach.X)) + 2;
    const int oy = int(std::ceil(-reach.Y)) + 2;
    const int w = ox + int(std::ceil(reach.GetRight())) + 3;
    const int h = oy + int(std::ceil(reach.GetBottom())) + 3;
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096)
    {
        picture.fits = false;
        return picture;
    }
    gfx::Bitmap scratch(w, h, gfx::PixelFormat32bppPARGB);
    {
        gfx::Graphics g(&scratch);
        g.SetPixelOffsetMode(graphics.GetPixelOffsetMode());
        g.SetCompositingQuality(graphics.GetCompositingQuality());
        g.SetSmoothingMode(graphics.GetSmoothingMode());
        g.SetTextRenderingHint(graphics.GetTextRenderingHint());
        g.SetTextContrast(graphics.GetTextContrast());
        g.SetInterpolationMode(graphics.GetInterpolationMode());
        g.TranslateTransform(float(ox) + fx - x, float(oy) + fy - y);
        paint(g);
    }
    gfx::Rect area;
    if (!PaintedArea(scratch, &area))
    {
        picture.fits = false;
        return picture;
    }
    if (area.Width == 0)
        return picture;
    if (area.X == 0 || area.Y == 0 || area.X + area.Width == w || area.Y + area.Height == h)
    {
        picture.fits = false;
        return picture;
    }
    std::unique_ptr<gfx::Bitmap> cut(scratch.Clone(area.X, area.Y, area.Width, area.Height, gfx::PixelFormat32bppPARGB));
    if (!cut)
    {
        picture.fits = false;
        return picture;
    }
    picture.bitmap = std::make_unique<gfx::CachedBitmap>(cut.get(), &graphics);
    picture.dx = area.X - ox;
    picture.dy = area.Y - oy;
    picture.bytes = size_t(area.Width) * size_t(area.Height) * 4 + 64;
    return picture;
}

bool CPictureCache::Draw(gfx::Graphics& graphics, const std::string& key, float x, float y, const gfx::RectF& reach,
                         const Painter& paint)
{
    const unsigned generation = g_generation.load(std::memory_order_relaxed);
    if (generation != m_generation)
    {
        Clear();
        m_generation = generation;
    }
    double tx = 0, ty = 0;
    if (!WholePixelShift(graphics, &tx, &ty) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    // The device pixel of the origin and the fraction within it.
    const double dxp = double(x) + tx;
    const double dyp = double(y) + ty;
    const double px = std::floor(dxp);
    const double py = std::floor(dyp);
    const float fx = float(dxp - px);
    const float fy = float(dyp - py);
    // Looks wholly outside the clip are left out before any drawing call
    // (a partial redraw of a large view meets a few of them).
    gfx::RectF visible;
    if (graphics.GetVisibleClipBounds(&visible) != gfx::Ok)
        return false;
    const std::string full = FullKey(graphics, key, fx, fy);
    auto found = m_pictures.find(full);
    if (found == m_pictures.end())
    {
        if (!visible.IntersectsWith(gfx::RectF(x + reach.X, y + reach.Y, reach.Width, reach.Height)))
            return true;
        if (m_bytes > kMaxBytes || m_pictures.size() >= kMaxPictures)
            Clear();
        Picture picture = Paint(graphics, fx, fy, x, y, reach, paint);
        m_bytes += picture.bytes;
        found = m_pictures.emplace(full, std::move(picture)).first;
    }
    const Picture& picture = found->second;
    if (!picture.fits)
        return false;
    if (!picture.bitmap)
        return true;
    const int left = int(px - tx) + picture.dx;
    const int top = int(py - ty) + picture.dy;
    const gfx::Bitmap* bitmap = picture.bitmap->GetBitmap();
    if (visible.IntersectsWith(gfx::RectF(float(left), float(top), float(bitmap->GetWidth()), float(bitmap->GetHeight()))))
        graphics.DrawCachedBitmap(picture.bitmap.get(), left, top);
    return true;
}
