// CZoomSlider.
#include "editor/geometry/ZoomSlider.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Converts between a zoom and its place on a logarithmic 0..1 scale; SetZoom stores the place
// under the range then in force, so a new range takes effect at the next SetZoom.
void CZoomSlider::SetRange(double min, double max, double step)
{
    if (min > max)
        std::swap(min, max);
    m_min = min;
    m_max = max;
    m_step = step;
}

double CZoomSlider::ZoomToPosition(double zoom) const
{
    if (!(m_max - m_min > 0) || !(m_step > 0))
        return 0.0;
    // With a range of 1 to 100, zoom 10 gives log(10) / log(100) = 0.5, the middle of the slider.
    return std::log(1.0 + 99.0 * (zoom - m_min) / (m_max - m_min)) / std::log(100.0);
}

double CZoomSlider::PositionToZoom(double position) const
{
    // NaN is caught here because clamp would let it through.
    if (!(m_max - m_min > 0) || !(m_step > 0) || std::isnan(position))
        return m_min;
    const double p = std::clamp(position, 0.0, 1.0);
    return m_min + (m_max - m_min) * (std::pow(100.0, p) - 1.0) / 99.0;
}

void CZoomSlider::SetZoom(double zoom)
{
    const double p = ZoomToPosition(zoom);
    // A zoom below the minimum has no logarithm: it sits at the start.
    m_position = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
}

bool CZoomSlider::SetActive(bool active)
{
    if (active == m_active)
        return false;
    m_active = active;
    return true;
}
