// The area a pen covers, as polygons: dashes, segment bodies, joins and
// caps, all wound the same way so that a non-zero fill gives their union.
// Used by GraphicsPath::Widen and IsOutlineVisible and, for cap shapes, by
// Graphics' stroking. Internal to platform/graphics.
#pragma once
#include "platform/graphics/detail/PathGeometry.h"

namespace gfx
{
class Pen;
}

namespace gfx::detail
{

// The figures cut into dashes of the pen's pattern (lengths in widths).
std::vector<Polyline> ApplyDashes(const std::vector<Polyline>& figures, const std::vector<REAL>& units,
    double width, double offsetUnits);

// The polygon of a cap at end point `end`, with `dir` the unit direction
// pointing out of the line. Empty for flat caps and for custom caps (drawn
// from their own paths). Anchors are centred on the end point and sized
// from the width: square and diamond anchors span two widths, the round
// anchor has a radius of one width, the arrow anchor has its tip at the end
// point, length two widths and base two widths.
Polyline CapPolygon(LineCap cap, Pt end, Pt dir, double width, double tolerance);

// True for the caps Cairo draws itself (flat, square, round).
bool IsNativeCap(LineCap cap);

std::vector<Polyline> StrokeOutline(const std::vector<Polyline>& figures, const Pen& pen, double tolerance);

} // namespace gfx::detail
