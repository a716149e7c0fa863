// Text drawn and measured with a font named by family, size (pixels) and
// style, for the schematic's painting. Text is 8-bit (Windows-1252).
#pragma once
#include "platform/base/String.h"
#include "platform/graphics/Types.h"

namespace gfx
{
class Graphics;
}

// Draws the text into the layout rectangle. hAlign, vAlign: 0 near, 1
// centre, 2 far. With antiAlias the Graphics' text rendering hint is set to
// anti-alias for the call and to the system default (0) afterwards: the hint
// in force before is not restored. Without it the hint is left alone.
void DrawTextInRect(gfx::Graphics& graphics, CString text, const char* family, float emSize, gfx::ARGB colour,
                    int hAlign, int vAlign, const gfx::RectF* pLayout, int fontStyle, bool antiAlias);

// The bounding box of the whole text laid out in (0, 0, layoutWidth, 100)
// without a string format; all zero when the font cannot be made.
void MeasureTextRect(gfx::RectF* pResult, gfx::Graphics& graphics, CString text, const char* family, float emSize,
                     int fontStyle, float layoutWidth);
