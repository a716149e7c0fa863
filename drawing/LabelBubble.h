// The grey caption bubble drawn around component labels and the small value
// tag of graph axes. Text is 8-bit (Windows-1252); sizes are pixels.
#pragma once
#include "platform/base/String.h"
#include "platform/graphics/Types.h"

namespace gfx
{
class Graphics;
}

// The text in a grey rounded bubble whose text box starts at (x, y); a text
// wider than nominalWidth grows the bubble to both sides by the same amount.
// The colour is accepted and does not change the drawing.
void DrawLabelBubble(gfx::Graphics& graphics, gfx::ARGB colour, const CString& text, float x, float y, float size,
                     int nominalWidth);

// The text in a rounded tag 4 x size wide and size high, centred at x, its
// top at y: light red when flagged, else white. Leaves the Graphics' text
// rendering hint at anti-alias.
void DrawValueTag(gfx::Graphics& graphics, const CString& text, float x, float y, float size, bool flagged);
