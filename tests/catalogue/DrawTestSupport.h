// Helpers of the catalogue's drawing tests: where pictures meant for a
// person go (the build folder, beside the test executable), and labels on
// them. Probe and canvas helpers are the drawing layer's test helpers.
#pragma once
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsTestSupport.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "tests/support/BuildFolder.h"

#include <filesystem>
#include <string>

namespace drawtest
{

// A line of small black text centred in the rectangle.
inline void Caption(gfx::Graphics& g, const char* text, const gfx::RectF& rect, float points = 8)
{
    gfx::Font font("Arial", points);
    gfx::StringFormat format;
    format.SetAlignment(gfx::StringAlignmentCenter);
    format.SetLineAlignment(gfx::StringAlignmentCenter);
    gfx::SolidBrush ink { gfx::Color(gfx::Color::Black) };
    g.DrawString(text, -1, &font, rect, &format, &ink);
}

}
