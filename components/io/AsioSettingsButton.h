// The settings button of the ASIO device components (ASIO Out, ASIO In):
// where it lies in the option box, its hit test and its drawing. Opening the
// driver's panel and restarting audio are the components' own.
#pragma once

namespace gfx
{
class Graphics;
}

// Grid units, relative to the component's origin.
struct CAsioButtonRect
{
    float left = 0.0f;
    float top = 0.0f;
    float size = 0.0f;

    bool Contains(float x, float y) const { return x >= left && x < left + size && y >= top && y < top + size; }
};

// A 1.6-unit square whose top lies 2 units above the option box's bottom;
// its left edge 2.1 units left of the box's right edge, or 0.5 units from
// the left edge when the selector lays its rows out from the left.
CAsioButtonRect AsioSettingsButtonRect(float boxWidth, float boxHeight, bool leftLayout);

// A filled circle with a spanner of two arcs and a line; greyed when no
// driver is chosen. px, py: the component's origin in pixels; scale:
// pixels per grid unit. Main thread.
void DrawAsioSettingsButton(gfx::Graphics& graphics, const CAsioButtonRect& rect, float px, float py, float scale,
                            bool driverChosen);
