// The mark drawn on a wireless input and on a wireless output: green while
// the component has a partner, grey while it has none, so that an author
// sees at a glance which wireless links found each other.
#pragma once
#include "platform/graphics/Types.h"

class CInst;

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

// A wireless component's Draw and DrawZoomed: the component's own picture
// (the CInst one), then its mark at its upper-left corner.
void DrawWithWirelessMark(CInst& inst, WirelessEnd end, bool linked, gfx::Graphics& graphics, float scale,
                          CInst* pHost, const gfx::RectF* pClip);
void DrawZoomedWithWirelessMark(CInst& inst, WirelessEnd end, bool linked, gfx::Graphics& graphics, float px,
                                float py, float zoom);
