// The mark drawn on a wireless input and on a wireless output: green while
// the component has a partner, grey while it has none, so that an author
// sees at a glance which wireless links found each other.
#pragma once
#include "platform/graphics/Types.h"

namespace gfx
{
class Graphics;
}

constexpr gfx::ARGB kWirelessLinkedColour = 0xFF96FF96;
constexpr gfx::ARGB kWirelessUnlinkedColour = 0xFF8C8C8C;

enum class WirelessEnd
{
    Receiver,   // the waves open to the left, near the box's left edge
    Sender      // the waves open to the right, 5.5 grid units in
};

// (x, y): the component's upper-left corner in pixels; s pixels per grid unit.
void DrawWirelessMark(gfx::Graphics& graphics, WirelessEnd end, float x, float y, float s, bool linked);
