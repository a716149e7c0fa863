// The progress bar and the picture control.
#include "platform/window/Indicators.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"

#include <algorithm>
#include <utility>

namespace
{
// Paints two display-only controls from state held in their objects. The setters store a value and
// invalidate the window; the next OnPaint draws everything afresh, or nothing when CPaintGraphics
// has no surface. Both range and position setters keep the position within the range, so the
// painted share stays between 0 and 1.
constexpr gfx::ARGB kFace = 0xFFF0F0F0;
constexpr gfx::ARGB kTrack = 0xFFE6E6E6;
constexpr gfx::ARGB kBorder = 0xFFBCBCBC;
constexpr gfx::ARGB kFill = 0xFF06B025;         // the system's progress green
}

// ---- CProgressCtrl

void CProgressCtrl::SetRange(int low, int high)
{
    m_low = low;
    // A reversed range collapses onto its low end: SetRange(10, 5) gives 10 to 10. std::clamp
    // needs low <= high, so this comes before the position is clamped.
    m_high = std::max(high, low);
    m_position = std::clamp(m_position, m_low, m_high);
    Invalidate(true);
}

void CProgressCtrl::SetPos(int position)
{
    m_position = std::clamp(position, m_low, m_high);
    Invalidate(true);
}

void CProgressCtrl::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* g = paint.Get();
    if (!g)
        return;
    const CRect r = GetClientRect();
    const float w = static_cast<float>(r.Width()), h = static_cast<float>(r.Height());
    g->Clear(gfx::Color(kTrack));
    const int span = m_high - m_low;
    // An empty range shows an empty bar.
    const float part = span > 0 ? static_cast<float>(m_position - m_low) / static_cast<float>(span) : 0.0f;
    gfx::SolidBrush fill{gfx::Color(kFill)};
    // One pixel is left for the border on each side. With a client width of 202 and position 25 of
    // 0 to 100, the fill is 200 * 0.25 = 50 pixels wide.
    g->FillRectangle(&fill, gfx::RectF(1, 1, (w - 2) * part, h - 2));
    gfx::Pen border{gfx::Color(kBorder)};
    g->DrawRectangle(&border, gfx::RectF(0.5f, 0.5f, w - 1, h - 1));
}

// ---- CStaticPicture

void CStaticPicture::SetPicture(std::unique_ptr<gfx::Bitmap> picture)
{
    m_picture = std::move(picture);
    Invalidate(true);
}

void CStaticPicture::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* g = paint.Get();
    if (!g)
        return;
    g->Clear(gfx::Color(kFace));
    // A picture without width or height would make the divisions below divide by zero.
    if (!m_picture || m_picture->GetWidth() == 0 || m_picture->GetHeight() == 0)
        return;
    const CRect r = GetClientRect();
    const float pw = static_cast<float>(m_picture->GetWidth()), ph = static_cast<float>(m_picture->GetHeight());
    // A 200 by 100 picture in a 100 by 100 control gets the scale 0.5 and is drawn 100 by 50 at
    // (0, 25).
    const float scale = std::min({ 1.0f, r.Width() / pw, r.Height() / ph });
    const float w = pw * scale, h = ph * scale;
    g->SetInterpolationMode(gfx::InterpolationModeHighQualityBicubic);
    g->DrawImage(m_picture.get(), gfx::RectF((r.Width() - w) / 2, (r.Height() - h) / 2, w, h));
}
