// The off-screen picture of an area and its one copy onto the target.
#include "platform/window/MemDC.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Matrix.h"

#include <algorithm>
#include <cmath>

namespace
{
// The whole pixels of the target's surface that the area covers under the
// target's transform.
gfx::Rect DeviceBounds(const gfx::Graphics& target, const gfx::RectF& area)
{
    gfx::Matrix transform;
    target.GetTransform(&transform);
    // All four corners are transformed, since under a rotation or shear any of them can become the
    // outermost one.
    gfx::PointF corners[] = { gfx::PointF(area.X, area.Y), gfx::PointF(area.GetRight(), area.Y),
                              gfx::PointF(area.X, area.GetBottom()), gfx::PointF(area.GetRight(), area.GetBottom()) };
    transform.TransformPoints(corners, 4);
    float left = corners[0].X, top = corners[0].Y, right = left, bottom = top;
    for (const gfx::PointF& p : corners)
    {
        left = std::min(left, p.X);
        top = std::min(top, p.Y);
        right = std::max(right, p.X);
        bottom = std::max(bottom, p.Y);
    }
    // Rounding goes outwards so that partly covered pixels are included: 10.3 to 20.2 becomes x 10
    // with width 21 - 10 = 11.
    const int x = static_cast<int>(std::floor(left));
    const int y = static_cast<int>(std::floor(top));
    return gfx::Rect(x, y, static_cast<int>(std::ceil(right)) - x, static_cast<int>(std::ceil(bottom)) - y);
}
}

namespace ormand
{
CMemDC::CMemDC(gfx::Graphics* pTarget, const gfx::RectF* pArea, gfx::ARGB background) : m_pTarget(pTarget)
{
    if (!m_pTarget)
        return;
    if (pArea)
        m_rect = *pArea;
    else
        m_pTarget->GetVisibleClipBounds(&m_rect);
    m_device = DeviceBounds(*m_pTarget, m_rect);
    // Without a graphics Get() answers null and the destructor copies nothing, so callers must
    // test Get() before drawing.
    if (m_device.Width <= 0 || m_device.Height <= 0)
        return;
    m_pBitmap = std::make_unique<gfx::Bitmap>(m_device.Width, m_device.Height);
    m_pGraphics = std::make_unique<gfx::Graphics>(m_pBitmap.get());
    // The target's coordinates, shifted so that the area's corner is the
    // picture's.
    gfx::Matrix transform;
    m_pTarget->GetTransform(&transform);
    // Appending applies the shift after the target's own transform, in surface pixels. With a
    // scale of 2 and an area starting at 10, the device start is 20, and 10 maps to 20 - 20 = 0.
    transform.Translate(static_cast<float>(-m_device.X), static_cast<float>(-m_device.Y), gfx::MatrixOrderAppend);
    m_pGraphics->SetTransform(&transform);
    gfx::SolidBrush paper{gfx::Color(background)};
    m_pGraphics->FillRectangle(&paper, m_rect);
}

// The copy happens here, so the target must still be alive and the drawing finished when this
// object goes out of scope.
CMemDC::~CMemDC()
{
    if (!m_pGraphics)
        return;
    // The graphics draws into the bitmap, so it is ended before the bitmap is read.
    m_pGraphics.reset();
    const gfx::GraphicsState state = m_pTarget->Save();
    // m_device is already in surface pixels; with the transform left on, the picture would be
    // moved or scaled twice.
    m_pTarget->ResetTransform();
    // Source copy replaces the target's pixels, alpha included, instead of blending over them.
    m_pTarget->SetCompositingMode(gfx::CompositingModeSourceCopy);
    m_pTarget->DrawImage(m_pBitmap.get(), static_cast<float>(m_device.X), static_cast<float>(m_device.Y));
    // Gives the caller back its transform and compositing mode.
    m_pTarget->Restore(state);
}
}
