// Draggable handles drawn by front-panel controls: CDragShape (position as a
// fraction of the control's size, limits, the values it mirrors) and
// CDragShapeFRRect, the filled rounded rectangle.
#pragma once
#include "platform/base/Object.h"
#include "platform/graphics/Types.h"

namespace gfx
{
class Graphics;
}

// Control width cw and height ch in grid units, zoom z in pixels per unit.
class CDragShape : public CObject
{
public:
    CDragShape(int id, float x, float y, float width, float height, float* pXValue, float* pYValue);

    virtual void Draw(gfx::Graphics& graphics, float zoom, float cw, float ch) = 0;
    // |px − cw·x| ≤ w/2 and |py − ch·y| ≤ h/2: edges inside.
    virtual bool HitTest(float px, float py, float cw, float ch);
    // Moves to the point, clamped to the limits (lower first, then upper),
    // and writes the mirrored values.
    virtual void DragTo(float px, float py, float cw, float ch);
    virtual void SetXMinSource(const float* pXMin, float range);
    virtual void SetXRange(float min, float range);
    virtual void SetYRange(float min, float range);
    virtual void SetColour(gfx::ARGB colour) { m_colour = colour; }

    void SetYMinSource(const float* pYMin) { m_pYMin = pYMin; }
    void SetScalesWithControl(bool width, bool height) { m_widthScales = width; m_heightScales = height; }
    int GetId() const { return m_id; }
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }

protected:
    // The size in grid units at this control size.
    float CurrentWidth(float cw) const { return m_widthScales ? m_width * cw : m_width; }
    float CurrentHeight(float ch) const { return m_heightScales ? m_height * ch : m_height; }
    // x and y again from the mirrored values.
    void Refresh();

    float m_x;
    float m_y;
    float m_width;
    float m_height;
    float m_xMin = 0.0f;
    float m_xRange = 1.0f;
    float m_yMin = 0.0f;
    float m_yRange = 1.0f;
    const float* m_pXMin = nullptr;     // supplies xMin when set; not owned
    const float* m_pYMin = nullptr;
    float* m_pXValue;                   // the value x mirrors; not owned
    float* m_pYValue;
    int m_id;
    gfx::ARGB m_colour = 0x80FFFFFF;    // half-transparent white
    bool m_widthScales = true;
    bool m_heightScales = true;
};

class CDragShapeFRRect : public CDragShape
{
public:
    using CDragShape::CDragShape;
    // A rounded rectangle of corner z centred on the handle's point.
    void Draw(gfx::Graphics& graphics, float zoom, float cw, float ch) override;
};
