// The drawing-statement language: texts of "DrawLine(x1, y1, x2, y2);" and
// "DrawRectangle(x, y, width, height);" statements, numbers in grid units,
// blanks and comments between tokens. ParseGText draws them; FormatGText
// (CodeFormats.h) colours them. Main thread only, not re-entrant, like the
// other grammars.
#pragma once
#include "platform/base/String.h"

namespace gfx
{
class Graphics;
class Pen;
}

// Reads the statements from the start and draws each one read with the pen,
// its numbers multiplied by scale (pixels per grid unit); stops quietly at
// the first statement it does not recognise, what came before it drawn. A
// statement whose scaled numbers are not finite, or lie beyond what a
// drawing surface can take, is read and not drawn. Without a graphics or a
// pen the text is read and nothing drawn. Answers the statements read.
int ParseGText(CString text, gfx::Graphics* pGraphics, const gfx::Pen* pPen, float scale);
