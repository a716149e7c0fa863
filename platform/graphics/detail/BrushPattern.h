// Brushes as Cairo patterns. Internal to platform/graphics.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Types.h"

#include <cairo.h>

namespace gfx
{
class Brush;
}

namespace gfx::detail
{

struct PatternContext
{
    cairo_matrix_t userToDevice;    // the context's matrix when the pattern is used
    InterpolationMode interpolation = InterpolationModeBilinear;
    int originX = 0;                // rendering origin of hatch patterns, device pixels
    int originY = 0;
    // Maps user space to the world space whose unit squares are device
    // pixels: shapes are drawn half a pixel shifted (pixel offset none),
    // and textures must still put texel i on pixel i.
    Matrix userToWorld;
};

// A new pattern that paints the brush in user (world) space; null when the
// brush cannot paint (a texture without an image). The caller destroys it.
cairo_pattern_t* CreateBrushPattern(const Brush& brush, const PatternContext& context);
cairo_pattern_t* CreateColorPattern(Color color);
cairo_filter_t FilterFor(InterpolationMode mode);

} // namespace gfx::detail
