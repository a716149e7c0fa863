// The draggable handles.
#include "components/gui/DragShape.h"

#include "drawing/RoundRect.h"

#include <algorithm>
#include <cmath>

// Keeps a handle's centre as a fraction of the control's size and optionally ties it to outside
// floats, which Refresh reads before a hit test or a draw and DragTo writes.
CDragShape::CDragShape(int id, float x, float y, float width, float height, float* pXValue, float* pYValue)
    : m_x(pXValue ? *pXValue : x), m_y(pYValue ? *pYValue : y), m_width(width), m_height(height),
      m_pXValue(pXValue), m_pYValue(pYValue), m_id(id)
{
}

void CDragShape::Refresh()
{
    if (m_pXValue)
        m_x = *m_pXValue;
    if (m_pYValue)
        m_y = *m_pYValue;
}

bool CDragShape::HitTest(float px, float py, float cw, float ch)
{
    // Where it is drawn: the mirrored values may have changed (a load).
    Refresh();
    // With cw 10, m_x 0.5 and a current width of 2, the centre is 5 and px from 4 to 6 hits.
    return std::fabs(px - cw * m_x) <= CurrentWidth(cw) / 2 && std::fabs(py - ch * m_y) <= CurrentHeight(ch) / 2;
}

void CDragShape::DragTo(float px, float py, float cw, float ch)
{
    // An axis without a mirrored value does not move, and a zero size would divide by zero.
    if (m_pXValue && cw != 0)
    {
        // Read again on each drag, so the upper limit moves too: minimum 0.25 with range 0.5
        // allows 0.25 to 0.75.
        if (m_pXMin)
            m_xMin = *m_pXMin;
        m_x = std::min(std::max(px / cw, m_xMin), m_xMin + m_xRange);
        *m_pXValue = m_x;
    }
    if (m_pYValue && ch != 0)
    {
        if (m_pYMin)
            m_yMin = *m_pYMin;
        m_y = std::min(std::max(py / ch, m_yMin), m_yMin + m_yRange);
        *m_pYValue = m_y;
    }
}

void CDragShape::SetXMinSource(const float* pXMin, float range)
{
    // Only the pointer is kept, so the float must stay alive while drags can occur.
    m_pXMin = pXMin;
    m_xRange = range;
}

void CDragShape::SetXRange(float min, float range)
{
    m_xMin = min;
    m_xRange = range;
}

void CDragShape::SetYRange(float min, float range)
{
    m_yMin = min;
    m_yRange = range;
}

void CDragShapeFRRect::Draw(gfx::Graphics& graphics, float zoom, float cw, float ch)
{
    Refresh();
    const float w = CurrentWidth(cw);
    const float h = CurrentHeight(ch);
    FillRoundRectColor(graphics, m_colour, zoom * (cw * m_x - w / 2), zoom * (ch * m_y - h / 2), zoom * w,
                       zoom * h, zoom);
}
