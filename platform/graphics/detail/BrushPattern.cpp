// Cairo patterns for every brush: solid colours, 8x8 hatch tiles in device
// pixels, textures with their wrap modes, linear gradients with blends and
// path gradients as mesh patterns.
#include "platform/graphics/detail/BrushPattern.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/detail/BitmapStore.h"
#include "platform/graphics/detail/GraphicsContext.h"
#include "platform/graphics/detail/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace gfx::detail
{

namespace
{

// Builds a new Cairo pattern for a brush, which the caller then owns. CreateBrushPattern chooses a
// builder by brush type; the builder prepares the content in its own space and then sets a matrix.
// Cairo applies that matrix from user space to pattern space, so brush transforms are inverted
// before they are set. Hatches ignore the brush transform and follow device pixels instead.
// Gradients take their blended colours from the brush's ColorAt, and a path gradient becomes a
// mesh that is painted into a repeatable tile unless its wrap mode is clamp.
void SetColor(double* rgba, Color c)
{
    rgba[0] = c.GetR() / 255.0;
    rgba[1] = c.GetG() / 255.0;
    rgba[2] = c.GetB() / 255.0;
    rgba[3] = c.GetA() / 255.0;
}

// Cairo takes straight colour components here, unlike the pixels HatchPattern writes, which must
// be premultiplied.
void AddStop(cairo_pattern_t* p, double offset, Color c)
{
    double v[4];
    SetColor(v, c);
    cairo_pattern_add_color_stop_rgba(p, offset, v[0], v[1], v[2], v[3]);
}

// Pattern space = brush space: the pattern matrix maps user (world) space
// through the inverse of the brush transform, after `inner`.
void SetPatternMatrix(cairo_pattern_t* p, const Matrix& brushTransform, const Matrix* inner = nullptr)
{
    Matrix m = inner ? *inner : Matrix();
    // Appending makes inner act first. With an inner scale of 2 and a brush shift of 10, pattern x
    // 3 lies at user x 16, and the inverted matrix takes 16 back to 3.
    m.Multiply(&brushTransform, MatrixOrderAppend);
    // A transform that cannot be inverted leaves the pattern with its default identity matrix.
    if (!m.IsInvertible())
        return;
    m.Invert();
    cairo_matrix_t c = ToCairo(m);
    cairo_pattern_set_matrix(p, &c);
}

// The same with user space first mapped by userToWorld (not inverted).
void SetPatternMatrixFromUser(cairo_pattern_t* p, const Matrix& brushTransform, const Matrix& userToWorld)
{
    Matrix brush = brushTransform;
    if (!brush.IsInvertible())
        return;
    brush.Invert();
    Matrix m = userToWorld;
    // A user point goes through userToWorld first and the inverted brush transform second; the
    // other order would scale or rotate the pixel offset along with the brush.
    m.Multiply(&brush, MatrixOrderAppend);
    cairo_matrix_t c = ToCairo(m);
    cairo_pattern_set_matrix(p, &c);
}

cairo_pattern_t* HatchPattern(const HatchBrush& brush, const PatternContext& pc)
{
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    uint8_t* data = cairo_image_surface_get_data(tile);
    int stride = cairo_image_surface_get_stride(tile);
    // ARGB32 surface pixels are premultiplied, so both colours are converted once before the tile
    // is filled.
    uint32_t fore = Premultiply(brush.GetForeground().GetValue());
    uint32_t back = Premultiply(brush.GetBackground().GetValue());
    for (int y = 0; y < 8; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        uint8_t bits = HatchBrush::PatternRow(brush.GetHatchStyle(), y);
        // The highest bit is the leftmost pixel: a row of 0x88 paints columns 0 and 4 in the
        // foreground colour.
        for (int x = 0; x < 8; ++x)
            row[x] = (bits & (0x80 >> x)) ? fore : back;
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
    // The pattern holds its own reference, so this only gives up ours.
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_matrix_t shift, m;
    cairo_matrix_init_translate(&shift, -pc.originX, -pc.originY);
    // The product applies userToDevice first and the shift second, so one tile pixel covers one
    // device pixel at any user scale. With originX 3, device x 11 reads tile x 8, which repeats to
    // column 0.
    cairo_matrix_multiply(&m, &pc.userToDevice, &shift);
    cairo_pattern_set_matrix(p, &m);
    return p;
}

// A tile of the image with mirrored copies beside and/or below it.
cairo_surface_t* MirroredTile(cairo_surface_t* image, bool flipX, bool flipY)
{
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    int tw = flipX ? 2 * w : w, th = flipY ? 2 * h : h;
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    cairo_t* cr = cairo_create(tile);
    // SOURCE replaces the tile's pixels instead of blending, so translucent image pixels arrive
    // unchanged.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    for (int my = 0; my < (flipY ? 2 : 1); ++my)
        for (int mx = 0; mx < (flipX ? 2 : 1); ++mx)
        {
            cairo_save(cr);
            // A mirrored copy maps x to 2 * w - x. For w = 10, image x 0 lands at 20 and x 10 at
            // 10, so the two copies meet at the same image edge.
            cairo_translate(cr, mx ? 2.0 * w : 0.0, my ? 2.0 * h : 0.0);
            cairo_scale(cr, mx ? -1 : 1, my ? -1 : 1);
            cairo_set_source_surface(cr, image, 0, 0);
            cairo_rectangle(cr, 0, 0, w, h);
            cairo_fill(cr);
            cairo_restore(cr);
        }
    cairo_destroy(cr);
    return tile;
}

cairo_pattern_t* TexturePattern(const TextureBrush& brush, const PatternContext& pc)
{
    const Bitmap* bitmap = brush.GetTextureBitmap();
    if (!bitmap || !bitmap->GetStore())
        return nullptr;
    // SourceSurface first converts pending pixel writes, so the texture shows the bitmap's current
    // content.
    cairo_surface_t* image = bitmap->GetStore()->SourceSurface();
    WrapMode wrap = brush.GetWrapMode();
    bool flipX = wrap == WrapModeTileFlipX || wrap == WrapModeTileFlipXY;
    bool flipY = wrap == WrapModeTileFlipY || wrap == WrapModeTileFlipXY;
    cairo_pattern_t* p;
    if (flipX || flipY)
    {
        cairo_surface_t* tile = MirroredTile(image, flipX, flipY);
        p = cairo_pattern_create_for_surface(tile);
        cairo_surface_destroy(tile);
    }
    else
    {
        // This uses the store's own surface, not a copy. For formats that share their buffer the
        // memory belongs to the store, so the pattern must not be used after the bitmap is gone.
        p = cairo_pattern_create_for_surface(image);
    }
    // Plain repetition also serves the flip modes, because the tile already contains the mirrored
    // copies. Clamp leaves everything outside the image transparent.
    cairo_pattern_set_extend(p, wrap == WrapModeClamp ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, FilterFor(pc.interpolation));
    SetPatternMatrixFromUser(p, brush.Transform(), pc.userToWorld);
    return p;
}

// Stops of a gradient from its start colour to its end colour, with the
// brush's blend or preset colours.
void AddGradientStops(cairo_pattern_t* p, const GradientBrush& brush, Color start, Color end)
{
    // Preset colours take precedence over a blend, and the start and end colours are then unused.
    // Each list of positions must be at least as long as its colours or factors.
    const GradientPreset& preset = brush.Preset();
    const GradientBlend& blend = brush.Blend();
    if (!preset.colors.empty())
    {
        for (size_t i = 0; i < preset.colors.size(); ++i)
            AddStop(p, preset.positions[i], preset.colors[i]);
        if (preset.colors.size() == 1)
            AddStop(p, 1, preset.colors[0]);
        return;
    }
    // A blend with a single factor has no range to interpolate over, so it falls through to the
    // two end stops.
    if (blend.factors.size() > 1)
    {
        for (size_t i = 0; i < blend.factors.size(); ++i)
            AddStop(p, blend.positions[i], brush.ColorAt(start, end, blend.positions[i]));
        return;
    }
    AddStop(p, 0, brush.ColorAt(start, end, 0));
    AddStop(p, 1, brush.ColorAt(start, end, 1));
}

cairo_pattern_t* LinearPattern(const LinearGradientBrush& brush)
{
    // The stops lie a hair inside the repeated period, so that a pixel
    // exactly on the start line takes the first colour, not the last.
    const double inset = 1.0 / 1024;
    // Offset 0 lies at -1/1024 and offset 1 at 1 + 1/1024, a period of 1026/1024. A pixel at x = 0
    // therefore reads offset 1/1026, just past the first stop, and rounding cannot push it into
    // the previous period.
    cairo_pattern_t* p = cairo_pattern_create_linear(-inset, 0, 1 + inset, 0);
    AddGradientStops(p, brush, brush.GetStartColor(), brush.GetEndColor());
    // Every wrap mode other than WrapModeTile reflects, clamp included.
    cairo_pattern_set_extend(p, brush.GetWrapMode() == WrapModeTile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_REFLECT);
    // The gradient matrix carries the unit line from 0 to 1 into brush space, and the brush
    // transform then acts on the result.
    SetPatternMatrix(p, brush.Transform(), &brush.GradientMatrix());
    return p;
}

struct ColoredPoint
{
    Pt p;
    Color c;
};

// Blends the straight channels one by one and rounds: from 0 to 200 at t = 0.25 gives 50. t must
// stay within 0 to 1 for the result to fit a byte.
Color Mix(Color a, Color b, double t)
{
    auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (double(y) - x) * t)); };
    return Color(m(a.GetA(), b.GetA()), m(a.GetR(), b.GetR()), m(a.GetG(), b.GetG()), m(a.GetB(), b.GetB()));
}

// The boundary figures, flattened, each point with its surround colour
// (curves take colours between those of their end points).
std::vector<std::vector<ColoredPoint>> ColoredBoundary(const PathGradientBrush& brush)
{
    const GraphicsPath& path = brush.Path();
    const std::vector<PointF>& pts = path.Points();
    const std::vector<uint8_t>& types = path.Types();
    const std::vector<Color>& surround = brush.SurroundColors();
    // Points beyond the surround list share its last colour: with two colours, point 5 takes
    // colour 1. The list must not be empty, since size() - 1 would wrap around.
    auto colorOf = [&](size_t i) { return surround[std::min(i, surround.size() - 1)]; };
    std::vector<std::vector<ColoredPoint>> figures;
    for (size_t i = 0; i < pts.size(); ++i)
    {
        uint8_t kind = types[i] & PathPointTypePathTypeMask;
        Pt p{ pts[i].X, pts[i].Y };
        // The empty test opens a figure even if the first point is not marked as a start, so
        // figures.back() below is valid.
        if (kind == PathPointTypeStart || figures.empty())
            figures.emplace_back();
        std::vector<ColoredPoint>& f = figures.back();
        // Point i is the first control point, i + 1 the second and i + 2 the end; the start is the
        // last point already stored. A curve lacking any of these is kept as plain points.
        if (kind == PathPointTypeBezier && i + 2 < pts.size() && !f.empty())
        {
            std::vector<Pt> flat;
            Pt p0 = f.back().p;
            Color c0 = f.back().c, c1 = colorOf(i + 2);
            FlattenBezier(p0, p, { pts[i + 1].X, pts[i + 1].Y }, { pts[i + 2].X, pts[i + 2].Y }, 0.25, flat);
            // Using k + 1 gives the last point exactly the end colour: four flattened points get
            // fractions 0.25, 0.5, 0.75 and 1.
            for (size_t k = 0; k < flat.size(); ++k)
                f.push_back({ flat[k], Mix(c0, c1, double(k + 1) / double(flat.size())) });
            // Together with the loop's own step this passes all three points of the curve.
            i += 2;
        }
        else
        {
            f.push_back({ p, colorOf(i) });
        }
    }
    return figures;
}

void MeshCorner(cairo_pattern_t* mesh, unsigned corner, Color c)
{
    double v[4];
    SetColor(v, c);
    cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, v[0], v[1], v[2], v[3]);
}

cairo_pattern_t* PathMesh(const PathGradientBrush& brush)
{
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    PointF centerF;
    brush.GetCenterPoint(&centerF);
    Pt center{ centerF.X, centerF.Y };
    REAL fx = 0, fy = 0;
    brush.GetFocusScales(&fx, &fy);
    const Color centerColor = brush.CenterColor();

    // Rings from the boundary (0) to the focus boundary (1).
    std::vector<double> rings{ 0.0, 1.0 };
    // Cairo blends between patch corners, so a ring is needed at each position where the colour
    // curve may bend. Positions 0, 0.5 and 1 leave the rings 0, 0.5 and 1.
    for (REAL p : brush.Preset().colors.empty() ? brush.Blend().positions : brush.Preset().positions)
        rings.push_back(std::clamp<double>(p, 0, 1));
    std::sort(rings.begin(), rings.end());
    // unique removes only neighbours, hence the sort before it. A repeated ring would add patches
    // of no width.
    rings.erase(std::unique(rings.begin(), rings.end()), rings.end());

    // Scales a boundary point about the centre: with centre x 10 and focus scale 0.5, x 30 moves
    // to 20. A scale of 0 puts it on the centre.
    auto inner = [&](Pt b) { return Pt{ center.x + (b.x - center.x) * fx, center.y + (b.y - center.y) * fy }; };
    auto at = [&](Pt b, double t) { return b + (inner(b) - b) * t; };
    auto colorAt = [&](Color s, double t) { return brush.ColorAt(s, centerColor, REAL(t)); };

    for (const std::vector<ColoredPoint>& figure : ColoredBoundary(brush))
    {
        size_t n = figure.size();
        if (n < 2)
            continue;
        for (size_t i = 0; i < n; ++i)
        {
            const ColoredPoint& a = figure[i];
            // The modulo joins the last point to the first, so open figures are closed too.
            const ColoredPoint& b = figure[(i + 1) % n];
            for (size_t k = 0; k + 1 < rings.size(); ++k)
            {
                double t0 = rings[k], t1 = rings[k + 1];
                // The corners run outer a, outer b, inner b, inner a. The colours below must be
                // set in the same order.
                Pt q[4] = { at(a.p, t0), at(b.p, t0), at(b.p, t1), at(a.p, t1) };
                cairo_mesh_pattern_begin_patch(mesh);
                cairo_mesh_pattern_move_to(mesh, q[0].x, q[0].y);
                for (int c = 1; c < 4; ++c)
                    cairo_mesh_pattern_line_to(mesh, q[c].x, q[c].y);
                MeshCorner(mesh, 0, colorAt(a.c, t0));
                MeshCorner(mesh, 1, colorAt(b.c, t0));
                MeshCorner(mesh, 2, colorAt(b.c, t1));
                MeshCorner(mesh, 3, colorAt(a.c, t1));
                cairo_mesh_pattern_end_patch(mesh);
            }
            // When both focus scales are 0 the last ring already ends in the centre and there is
            // no inner area to fill.
            if (fx > 0 || fy > 0)
            {
                // Inside the focus boundary: the colour at position 1.
                cairo_mesh_pattern_begin_patch(mesh);
                // Three points make a triangle: Cairo closes the patch back to the centre, so
                // corner 3 coincides with corner 0 and carries the same colour.
                cairo_mesh_pattern_move_to(mesh, center.x, center.y);
                cairo_mesh_pattern_line_to(mesh, inner(a.p).x, inner(a.p).y);
                cairo_mesh_pattern_line_to(mesh, inner(b.p).x, inner(b.p).y);
                MeshCorner(mesh, 0, colorAt(a.c, 1));
                MeshCorner(mesh, 1, colorAt(a.c, 1));
                MeshCorner(mesh, 2, colorAt(b.c, 1));
                MeshCorner(mesh, 3, colorAt(a.c, 1));
                cairo_mesh_pattern_end_patch(mesh);
            }
        }
    }
    return mesh;
}

cairo_pattern_t* PathPattern(const PathGradientBrush& brush, const PatternContext& pc)
{
    cairo_pattern_t* mesh = PathMesh(brush);
    if (brush.GetWrapMode() == WrapModeClamp)
    {
        SetPatternMatrix(mesh, brush.Transform());
        return mesh;
    }
    // Tiled: the mesh rendered over the path's bounds, repeated.
    RectF bounds;
    brush.GetRectangle(&bounds);
    Matrix toDevice = brush.Transform();
    // The square root of the determinant is the mean scale of the two axes: scaling by 2 and 8
    // gives 4. It sets the tile's resolution, so that an enlarged gradient is not rendered too
    // coarsely.
    double scale = std::sqrt(std::fabs(pc.userToDevice.xx * pc.userToDevice.yy - pc.userToDevice.xy * pc.userToDevice.yx));
    scale = std::clamp(scale * std::sqrt(std::fabs(toDevice.Determinant())), 1.0, 8.0);
    // A width of 100 at scale 2.5 gives 250 pixels. The lower limit keeps a surface possible for
    // empty bounds, the upper one caps memory.
    int w = std::clamp(int(std::ceil(bounds.Width * scale)), 1, 4096);
    int h = std::clamp(int(std::ceil(bounds.Height * scale)), 1, 4096);
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(tile);
    // The scale is taken from the final w and h, not from scale, so the bounds fill the tile
    // exactly after rounding and clamping. The max avoids a division by zero.
    cairo_scale(cr, double(w) / std::max<REAL>(bounds.Width, 1e-6f), double(h) / std::max<REAL>(bounds.Height, 1e-6f));
    cairo_translate(cr, -bounds.X, -bounds.Y);
    cairo_set_source(cr, mesh);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_pattern_destroy(mesh);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    // Modes that flip along only one axis are also reflected along both here.
    cairo_pattern_set_extend(p, brush.GetWrapMode() == WrapModeTile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_REFLECT);
    // Undoes the mapping used for painting: with 250 pixels for a width of 100, tile x 125 becomes
    // bounds.X + 50. SetPatternMatrix then adds the brush transform and inverts the whole.
    Matrix tileToBrush;
    tileToBrush.Scale(bounds.Width / REAL(w), bounds.Height / REAL(h));
    tileToBrush.Translate(bounds.X, bounds.Y, MatrixOrderAppend);
    SetPatternMatrix(p, brush.Transform(), &tileToBrush);
    return p;
}

} // namespace

cairo_filter_t FilterFor(InterpolationMode mode)
{
    switch (mode)
    {
    case InterpolationModeNearestNeighbor:
        return CAIRO_FILTER_NEAREST;
    case InterpolationModeLowQuality:
        return CAIRO_FILTER_FAST;
    case InterpolationModeHighQuality:
    case InterpolationModeBicubic:
    case InterpolationModeHighQualityBilinear:
    case InterpolationModeHighQualityBicubic:
        return CAIRO_FILTER_GOOD;
    // Modes not listed above, the default one among them, are filtered bilinearly.
    default:
        return CAIRO_FILTER_BILINEAR;
    }
}

cairo_pattern_t* CreateColorPattern(Color color)
{
    double v[4];
    SetColor(v, color);
    return cairo_pattern_create_rgba(v[0], v[1], v[2], v[3]);
}

// The casts rely on GetType naming the brush's real class. A type without a case yields null, as
// does a texture without a bitmap, so callers must check the result.
cairo_pattern_t* CreateBrushPattern(const Brush& brush, const PatternContext& context)
{
    switch (brush.GetType())
    {
    case BrushTypeSolidColor:
        return CreateColorPattern(static_cast<const SolidBrush&>(brush).GetColorValue());
    case BrushTypeHatchFill:
        return HatchPattern(static_cast<const HatchBrush&>(brush), context);
    case BrushTypeTextureFill:
        return TexturePattern(static_cast<const TextureBrush&>(brush), context);
    case BrushTypeLinearGradient:
        return LinearPattern(static_cast<const LinearGradientBrush&>(brush));
    case BrushTypePathGradient:
        return PathPattern(static_cast<const PathGradientBrush&>(brush), context);
    }
    return nullptr;
}

} // namespace gfx::detail
