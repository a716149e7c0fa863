// ormand::CMemDC: flicker-free painting. Everything drawn through it goes
// into an off-screen picture of an area of the target; the destructor puts
// the whole area onto the target in one copy that replaces what was there,
// so a window never shows a half-drawn state. Drawing uses the target's
// coordinates (its transform is taken over). One thread, as the target.
#pragma once
#include "platform/graphics/Types.h"

#include <memory>

namespace gfx
{
class Bitmap;
class Graphics;
}

namespace ormand
{
class CMemDC
{
public:
    // pTarget: not owned, outlives this. pArea: the area in the target's
    // coordinates; null takes the target's visible clip. The picture starts
    // filled with the background (white paper unless told).
    explicit CMemDC(gfx::Graphics* pTarget, const gfx::RectF* pArea = nullptr,
                    gfx::ARGB background = 0xFFFFFFFF);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    // Where to draw; null when no picture could be made (an empty area).
    gfx::Graphics* Get() const { return m_pGraphics.get(); }
    // The area, in the target's coordinates.
    const gfx::RectF& GetRect() const { return m_rect; }

private:
    gfx::Graphics* m_pTarget;
    gfx::RectF m_rect;
    gfx::Rect m_device;       // the area on the target's surface, whole pixels
    std::unique_ptr<gfx::Bitmap> m_pBitmap;
    std::unique_ptr<gfx::Graphics> m_pGraphics;
};
}
