// Rounded rectangles on a Graphics: the path builder of the schematic's
// painting (a corner arc's bounding square has side r, so the visible radius
// is r / 2) with its outline and fill wrappers, a tab shape with a square
// lower-left corner, and the three shared box functions that components draw
// with. Coordinates are the Graphics' world units (pixels in the window).
// GDI failures are left in the Graphics' last status; nothing is reported.
#pragma once
#include "platform/graphics/Types.h"

namespace gfx
{
class Brush;
class Graphics;
class GraphicsPath;
class Pen;
}

// One closed figure: the four corner arcs, and the straight edges only
// where a side is longer than its two corners leave (w - 2r > 0, h - 2r > 0).
// squareLowerLeft: the lower-left corner is square (a tab); its bottom and
// left edges are added when w - r > 0 and h - r > 0.
void AddRoundRectToPath(gfx::GraphicsPath& path, float x, float y, float w, float h, float r, bool squareLowerLeft);

// A null pen draws nothing (the status is left in the Graphics).
void DrawRoundRectPath(gfx::Graphics& graphics, const gfx::Pen* pen, float x, float y, float w, float h, float r);
void DrawRoundTabPath(gfx::Graphics& graphics, const gfx::Pen* pen, float x, float y, float w, float h, float r);
void FillRoundTabPath(gfx::Graphics& graphics, const gfx::Brush& brush, float x, float y, float w, float h, float r);
void FillRoundRectPath(gfx::Graphics& graphics, const gfx::Brush& brush, float x, float y, float w, float h, float r);

// The component box's figure: every edge is added, whatever its length (r = 0
// gives a plain rectangle; r beyond the sides still closes the figure).
void AddRoundBoxToPath(gfx::GraphicsPath& path, float x, float y, float w, float h, float r);
// Outline with a pen that may be null; fills with a colour or a brush that
// may be null.
void DrawRoundRect(gfx::Graphics& graphics, const gfx::Pen* pen, float x, float y, float w, float h, float r);
void FillRoundRectColor(gfx::Graphics& graphics, gfx::ARGB colour, float x, float y, float w, float h, float r);
void FillRoundRect(gfx::Graphics& graphics, const gfx::Brush* brush, float x, float y, float w, float h, float r);
