// CachedSurface: an off-screen picture of the schematic window's client
// area (32-bit premultiplied ARGB) with a Graphics for rendering into it and
// a cached copy for presenting. The window keeps two: the back buffer and
// the content cache. Main thread.
#pragma once
#include "platform/window/WindowTypes.h"

#include <memory>

namespace gfx
{
class Bitmap;
class CachedBitmap;
class Graphics;
}

class CachedSurface
{
public:
    CachedSurface();
    ~CachedSurface();
    CachedSurface(const CachedSurface&) = delete;
    CachedSurface& operator=(const CachedSurface&) = delete;

    // A new size drops the pictures; the same size keeps them.
    void Resize(int width, int height);
    // Drops the Graphics, the bitmap and the cached copy.
    void Reset();
    // A new bitmap of the stored size with a Graphics on it (what was there
    // is dropped).
    void Allocate();
    // Allocate when the size is not 0 x 0.
    void Reallocate();
    // Draws the picture at (0, 0) on the target. False when there was
    // nothing to present: a fresh bitmap has then been made (or could not
    // be) and the caller renders into it and presents again. A surface of
    // no size answers true without drawing. A failure to draw leaves its
    // status in the target and drops the surface.
    bool Present(gfx::Graphics& target);
    // Copies the part of the picture inside the client rectangle (all of
    // it when null) to the same place on the target; a rectangle outside
    // the surface draws nothing. False (after Allocate) without a bitmap.
    bool PresentRect(gfx::Graphics& target, const CRect* pRect);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool HasBitmap() const { return m_bitmap != nullptr; }
    // For rendering: null without a bitmap. Whoever takes it may draw, so
    // the cached copy is made again at the next Present.
    gfx::Graphics* GetGraphics();
    const gfx::Bitmap* GetBitmap() const { return m_bitmap.get(); }

private:
    std::unique_ptr<gfx::Bitmap> m_bitmap;
    std::unique_ptr<gfx::CachedBitmap> m_cached;
    std::unique_ptr<gfx::Graphics> m_graphics;
    // The last dropped bitmap of the current size: a whole-view redraw drops
    // and makes both pictures, and fresh 4-megabyte bitmaps cost their
    // clearing and page faults every time.
    std::unique_ptr<gfx::Bitmap> m_spare;
    int m_width = 0;
    int m_height = 0;
};
