// The state behind a Graphics and the scope every drawing call runs in:
// the Cairo context, the device matrix, the settings that Save/Restore
// keep, and the clip (applied as a Cairo clip when it is an intersection
// of shapes, else as a cached alpha mask). Internal to platform/graphics.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/detail/BitmapStore.h"
#include "platform/graphics/detail/PathGeometry.h"

#include <cairo.h>

#include <memory>
#include <vector>

namespace gfx
{
class GraphicsPath;
}

namespace gfx::detail
{

struct RegionNode;

struct GraphicsSettings
{
    Matrix world;
    Region clip;                // device space; infinite when there is none
    bool clipEmpty = false;
    SmoothingMode smoothing = SmoothingModeNone;
    TextRenderingHint textHint = TextRenderingHintSystemDefault;
    PixelOffsetMode pixelOffset = PixelOffsetModeDefault;
    CompositingMode compositing = CompositingModeSourceOver;
    CompositingQuality compositingQuality = CompositingQualityDefault;
    InterpolationMode interpolation = InterpolationModeBilinear;
    unsigned textContrast = 4;
    Unit pageUnit = UnitDisplay;
    REAL pageScale = 1;
    int originX = 0;
    int originY = 0;
};

struct GraphicsContext
{
    GraphicsContext() = default;
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    cairo_t* cr = nullptr;              // a reference of our own
    cairo_matrix_t base{};              // device space on cr
    BitmapStore* target = nullptr;      // the bitmap drawn into, if any
    RectF extent;                       // the device area
    GraphicsSettings s;
    std::vector<std::pair<unsigned, GraphicsSettings>> saved;
    unsigned nextState = 1;

    cairo_surface_t* clipMask = nullptr;        // A8 over clipMaskArea; dropped when the clip changes
    RectF clipMaskArea;                         // device pixels, whole, inside extent

    double PageFactor() const;
    // World to device pixels (page transform included).
    Matrix DeviceMatrix() const;
    // World to Cairo device space; shapes get the pixel offset.
    cairo_matrix_t CairoMatrix(bool shapes) const;
    // Call after every change of s.clip (Save/Restore included).
    void ClipChanged();
    // The clip's mask over at least `area` (device pixels, whole, inside
    // extent); a mask rendered for a larger area is reused.
    cairo_surface_t* ClipMask(const RectF& area);
    // Device pixels that a path's points cover, grown by `margin` world
    // units and two pixels, rounded out to whole pixels; false when the
    // path is empty or not finite.
    bool DeviceBounds(const GraphicsPath& path, double margin, RectF* bounds) const;
};

cairo_matrix_t ToCairo(const Matrix& m);
double UnitToPixels(Unit unit);

// Appends the path's figures to cr's current path in user space.
void AppendPath(cairo_t* cr, const GraphicsPath& path);
void AppendPolylines(cairo_t* cr, const std::vector<Polyline>& figures);

// One drawing call: checks, clip, settings; restores cr at the end and
// tells a bitmap target that its surface changed.
class DrawScope
{
public:
    // shapes: vector shapes (pixel offset applies); replace: the result
    // replaces the destination (Clear) instead of blending. bounds: device
    // pixels the call draws nothing outside of, or null; when blending, the
    // call is clipped to them, so that a clip mask and the groups it and
    // pens need cover only them rather than the whole surface.
    DrawScope(GraphicsContext& g, bool shapes, bool replace = false, const RectF* bounds = nullptr);
    ~DrawScope();
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;

    // Ok when drawing may go ahead; Ok with Skip() when the clip is empty.
    Status GetStatus() const { return m_status; }
    bool Draw() const { return m_status == Ok && !m_skip; }
    cairo_t* Cr() const { return m_g.cr; }

private:
    GraphicsContext& m_g;
    Status m_status = Ok;
    bool m_skip = false;
    bool m_active = false;
    bool m_masked = false;
    bool m_replace = false;
    RectF m_area;               // where the clip mask goes
};

} // namespace gfx::detail
