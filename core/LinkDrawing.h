// The shape of a link as the schematic draws it, worked out apart from the
// drawing so that its geometry can be checked: the ends, the flattened path,
// the arrow and the order dashes at both ends; and the link colour's fade.
#pragma once
#include "platform/graphics/Types.h"

#include <vector>

class CInstOutput;
class CLink;

struct LinkSegment
{
    gfx::PointF from;
    gfx::PointF to;
};

// Pixels at scale s, relative to the module's origin.
struct LinkShape
{
    bool drawn = false;                 // both ends attached and A != B
    gfx::PointF a;                      // the output end
    gfx::PointF b;                      // the input end (or the drag point)
    gfx::PointF reference;              // R: where the arrow points from
    std::vector<gfx::PointF> points;    // A, the bend points, B (the curve's)
    bool bent = false;                  // has bend points: drawn as a curve
    LinkSegment arrow;                  // the arrow's shaft, head at 'to'
    std::vector<LinkSegment> outputDashes;  // the link's place in the output's list
    std::vector<LinkSegment> inputDashes;   // and in the input's list
};

// dragging with both endX and endY above 0 puts B at (endX, endY). tension:
// the curve tension of bent links ("Link Curvature").
LinkShape ComputeLinkShape(const CLink& link, float s, bool dragging, float endX, float endY, float tension);

// The link's own colour: its output's (the connector type's), or the
// default for an output without one.
gfx::ARGB GetLinkColour(const CLink& link);
gfx::ARGB GetOutputLinkColour(CInstOutput* pOutput);

// The colour faded by fade percent (0 keeps it): white and light yellow
// blend towards white; any other colour's alpha rises towards opaque while
// red, green and blue fall towards black.
gfx::ARGB FadeLinkColour(gfx::ARGB colour, int fade);
