// CachedSurface.
#include "window/CachedSurface.h"

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Matrix.h"

namespace
{
// The bitmap lands on the same pixels drawn as an image as through a cached
// copy when the target shifts by whole pixels at most, without the copy.
bool DrawsAtDevicePixels(const gfx::Graphics& target)
{
    gfx::Matrix world;
    target.GetTransform(&world);
    // The transform must be free of scaling and rotation, with shifts that survive a round trip
    // through long: a shift of 12.0 passes, 12.5 becomes 12 and fails.
    return target.PageUnitPixels() == 1.0 && world.Get(0) == 1.0 && world.Get(1) == 0.0 && world.Get(2) == 0.0
           && world.Get(3) == 1.0 && world.Get(4) == static_cast<double>(static_cast<long>(world.Get(4)))
           && world.Get(5) == static_cast<double>(static_cast<long>(world.Get(5)));
}
}

CachedSurface::CachedSurface() = default;

CachedSurface::~CachedSurface()
{
    Reset();
}

void CachedSurface::Resize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    // The new size is stored before Reset, so the old bitmap no longer matches it and is not set
    // aside as the spare.
    m_width = width;
    m_height = height;
    Reset();
    m_spare.reset();
}

void CachedSurface::Reset()
{
    // The Graphics draws on the bitmap, so it goes first, before the bitmap is moved or freed.
    m_graphics.reset();
    m_cached.reset();
    // Only a bitmap of the current size is worth keeping; Allocate takes it back instead of making
    // a new one.
    if (m_bitmap && int(m_bitmap->GetWidth()) == m_width && int(m_bitmap->GetHeight()) == m_height)
        m_spare = std::move(m_bitmap);
    m_bitmap.reset();
}

void CachedSurface::Allocate()
{
    m_graphics.reset();
    m_cached.reset();
    if (m_spare && int(m_spare->GetWidth()) == m_width && int(m_spare->GetHeight()) == m_height)
    {
        // As clear as a new one.
        m_bitmap = std::move(m_spare);
        m_graphics = std::make_unique<gfx::Graphics>(m_bitmap.get());
        // A reused bitmap still holds its old picture, which would show through wherever the
        // caller does not draw.
        m_graphics->Clear(gfx::Color(0, 0, 0, 0));
        return;
    }
    m_spare.reset();
    m_bitmap = std::make_unique<gfx::Bitmap>(m_width, m_height, gfx::PixelFormat32bppPARGB);
    m_graphics = std::make_unique<gfx::Graphics>(m_bitmap.get());
}

void CachedSurface::Reallocate()
{
    if (m_width != 0 && m_height != 0)
        Allocate();
}

gfx::Graphics* CachedSurface::GetGraphics()
{
    // The copy made for presenting is a snapshot: what is drawn from now on
    // must reach the next Present.
    m_cached.reset();
    return m_graphics.get();
}

bool CachedSurface::Present(gfx::Graphics& target)
{
    // Direct drawing needs no cached copy, so a surface redrawn for each frame is spared making
    // one.
    if (m_bitmap && m_width != 0 && m_height != 0 && DrawsAtDevicePixels(target))
    {
        if (target.DrawImage(m_bitmap.get(), 0.0f, 0.0f) == gfx::Ok)
            return true;
        // Reset sets the bitmap aside as the spare, and Allocate below clears and reuses it: after
        // a failed draw the caller finds an empty surface to render into again.
        Reset();
    }
    else if (m_bitmap)
    {
        // The cached copy is made for this target and kept for later calls until GetGraphics,
        // Reset or Allocate drops it.
        if (!m_cached)
            m_cached = std::make_unique<gfx::CachedBitmap>(m_bitmap.get(), &target);
        if (m_width == 0 || m_height == 0)
            return true;
        if (target.DrawCachedBitmap(m_cached.get(), 0, 0) == gfx::Ok)
            return true;
        Reset();
    }
    Allocate();
    return false;
}

bool CachedSurface::PresentRect(gfx::Graphics& target, const CRect* pRect)
{
    if (!m_bitmap)
    {
        Allocate();
        return false;
    }
    if (!pRect)
    {
        target.DrawImage(m_bitmap.get(), 0.0f, 0.0f);
        return true;
    }
    CRect part;
    // The rectangle is cut to the surface first, so Clone is never asked for pixels outside the
    // bitmap.
    if (part.IntersectRect(*pRect, CRect(0, 0, m_width, m_height)))
    {
        std::unique_ptr<gfx::Bitmap> pClone(
            m_bitmap->Clone(part.left, part.top, part.Width(), part.Height(), gfx::PixelFormat32bppPARGB));
        if (pClone)
            target.DrawImage(pClone.get(), static_cast<float>(part.left), static_cast<float>(part.top));
    }
    return true;
}
