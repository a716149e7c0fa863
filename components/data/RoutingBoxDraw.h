// Drawing shared by the boxes that components of the data families draw
// themselves (bus ends, routing matrix, multiplexer, selector, array
// builder): shadow and body, the connector glyphs, a name tab, a title
// header. Pixels throughout; s is pixels per grid unit. Over drawing/.
#pragma once
#include "platform/base/String.h"

class CInst;

namespace gfx
{
class Graphics;
}

// Shadow (0x80808080, moved by 0.4 s) and body (0xFF606060) as rounded
// boxes of corner size s, w x h pixels at (px, py).
void DrawRoutingBody(gfx::Graphics& graphics, float px, float py, float w, float h, float s);
// The glyph of every input and output at its place; (gx, gy) the grid
// position the box is drawn at.
void DrawConnectorGlyphs(CInst& inst, gfx::Graphics& graphics, float s, int gx, int gy);
// A grey tab (0xFF808080) with the text in white Arial of 0.8 s points,
// left aligned, shortened with "..." to fit. roundLeft: the left end is a
// half circle and the right end square (Bus Extract), else the reverse.
// An empty text draws nothing.
void DrawNameTab(gfx::Graphics& graphics, const CString& text, float x, float y, float w, float h, float s,
                 bool roundLeft);
// The white header (w x 1.5 s) and the title centred in black Arial of
// 1.1 s pixels.
void DrawTitleHeader(gfx::Graphics& graphics, const CString& title, float px, float py, float w, float s);
// The caption bubble above the box at grid position (gx, gy).
void DrawCaptionAbove(CInst& inst, gfx::Graphics& graphics, float s, int width);
// The text shortened for a tab of that width: the first characters and
// "..." when the whole text is too wide.
CString ShortenToWidth(gfx::Graphics& graphics, const CString& text, float emSize, float limit);
