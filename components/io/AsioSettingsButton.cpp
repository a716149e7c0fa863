// Geometry and drawing of the ASIO components' settings button.
#include "components/io/AsioSettingsButton.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"

#include <cstdint>

namespace
{
// In grid units, like the insets below. On the right, 2.1 minus 1.6 leaves a 0.5 margin, the same
// as on the left; below the button 0.4 remains.
constexpr float kButtonSize = 1.6f;
constexpr float kRightInset = 2.1f;
constexpr float kLeftInset = 0.5f;
constexpr float kBottomInset = 2.0f;
constexpr float kPenWidth = 0.1f;

constexpr uint32_t kFaceColour = 0xFF808080;
constexpr uint32_t kIdleFaceColour = 0xFF737373;
constexpr uint32_t kMarkColour = 0xFFFFFFFF;
constexpr uint32_t kIdleMarkColour = 0xFFC0C0C0;
}

CAsioButtonRect AsioSettingsButtonRect(float boxWidth, float boxHeight, bool leftLayout)
{
    CAsioButtonRect rect;
    // With a box 10 wide, the left edge is 0.5 in the left layout and 7.9 otherwise, so the button
    // then ends at 9.5.
    rect.left = leftLayout ? kLeftInset : boxWidth - kRightInset;
    rect.top = boxHeight - kBottomInset;
    rect.size = kButtonSize;
    return rect;
}

void DrawAsioSettingsButton(gfx::Graphics& graphics, const CAsioButtonRect& rect, float px, float py, float scale,
                            bool driverChosen)
{
    const float x = px + rect.left * scale;
    const float y = py + rect.top * scale;
    const float size = rect.size * scale;
    // One eighth of the button, so the mark scales with it. In these units the arcs centre on
    // (2.4, 5.6) and (5.6, 2.4), and the line from (3, 5) to (5, 3) lies on the diagonal through
    // both.
    const float u = size / 8.0f;

    gfx::SolidBrush face(gfx::Color(driverChosen ? kFaceColour : kIdleFaceColour));
    graphics.FillEllipse(&face, x, y, size, size);

    gfx::Pen pen(gfx::Color(driverChosen ? kMarkColour : kIdleMarkColour), kPenWidth * scale);
    graphics.DrawArc(&pen, x + 1.4f * u, y + 4.6f * u, 2.0f * u, 2.0f * u, 185.0f, 240.0f);
    graphics.DrawArc(&pen, x + 4.6f * u, y + 1.4f * u, 2.0f * u, 2.0f * u, 15.0f, 240.0f);
    graphics.DrawLine(&pen, x + 3.0f * u, y + 5.0f * u, x + 5.0f * u, y + 3.0f * u);
}
