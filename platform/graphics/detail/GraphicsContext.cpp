// GraphicsContext and DrawScope: matrices, clip application (Cairo clip or
// alpha mask rendered from the region tree) and path conversion.
#include "platform/graphics/detail/GraphicsContext.h"

#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/detail/RegionNode.h"

#include <algorithm>
#include <cmath>

namespace gfx::detail
{

namespace
{

// Prepares a Cairo context for one drawing call and finishes the call afterwards. DrawScope's
// constructor checks the target, applies the clip in device space and then sets the world matrix;
// its destructor undoes this. A clip that is an intersection of shapes becomes a series of Cairo
// clips, while other clips are rendered by PaintRegion into an alpha mask that the GraphicsContext
// caches, and the drawing goes through a group painted with that mask. The cache relies on
// ClipChanged being called after a change of the clip.
cairo_operator_t OperatorFor(CombineMode op)
{
    switch (op)
    {
    case CombineModeIntersect:
        return CAIRO_OPERATOR_IN;
    case CombineModeUnion:
        return CAIRO_OPERATOR_OVER;
    case CombineModeXor:
        return CAIRO_OPERATOR_XOR;
    // The first operand is the destination and the second the source, so DEST_OUT keeps the first
    // outside the second, and OUT below keeps the second outside the first.
    case CombineModeExclude:
        return CAIRO_OPERATOR_DEST_OUT;
    case CombineModeComplement:
        return CAIRO_OPERATOR_OUT;
    default:
        return CAIRO_OPERATOR_SOURCE;
    }
}

// The fill rule belongs to the context, not to the path, so a leaf must be filled or clipped
// before the next one is appended.
void AppendLeaf(cairo_t* cr, const RegionNode& n)
{
    if (n.kind == RegionNode::RectLeaf)
    {
        cairo_rectangle(cr, n.rect.X, n.rect.Y, n.rect.Width, n.rect.Height);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }
    else
    {
        AppendPath(cr, *n.path);
        cairo_set_fill_rule(cr, n.path->GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                                         : CAIRO_FILL_RULE_EVEN_ODD);
    }
}

// Paints the region with coverage 1 (the current source) into cr's target.
void PaintRegion(cairo_t* cr, const RegionNode& n)
{
    switch (n.kind)
    {
    case RegionNode::Empty:
        return;
    case RegionNode::Infinite:
        cairo_paint(cr);
        return;
    case RegionNode::RectLeaf:
    case RegionNode::PathLeaf:
        cairo_new_path(cr);
        AppendLeaf(cr, n);
        cairo_fill(cr);
        return;
    case RegionNode::Combined:
        break;
    }
    // Each operand is rendered into an alpha group of its own. The outer group keeps operators
    // such as IN from acting on what the target already holds. The save and restore also bring
    // back the opaque source, without which the second operand would be painted with the first
    // one's result.
    cairo_save(cr);
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    PaintRegion(cr, *n.a);
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    PaintRegion(cr, *n.b);
    cairo_pattern_t* b = cairo_pop_group(cr);
    cairo_set_operator(cr, OperatorFor(n.op));
    cairo_set_source(cr, b);
    cairo_paint(cr);
    cairo_pattern_destroy(b);
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Leaves whose intersection is the region, or false when it is no such
// intersection.
bool IntersectionLeaves(const RegionNode& n, std::vector<const RegionNode*>& leaves)
{
    if (n.kind == RegionNode::RectLeaf || n.kind == RegionNode::PathLeaf)
    {
        leaves.push_back(&n);
        return true;
    }
    // Intersecting with the whole plane changes nothing, so it adds no leaf.
    if (n.kind == RegionNode::Infinite)
        return true;
    if (n.kind == RegionNode::Combined && n.op == CombineModeIntersect)
        return IntersectionLeaves(*n.a, leaves) && IntersectionLeaves(*n.b, leaves);
    // By now leaves may hold a part of the tree, so its contents mean nothing after false.
    return false;
}

} // namespace

// Elements 0 to 5 are in Cairo's own order: x gets 0, 2 and 4, y gets 1, 3 and 5.
cairo_matrix_t ToCairo(const Matrix& m)
{
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.Get(0), m.Get(1), m.Get(2), m.Get(3), m.Get(4), m.Get(5));
    return c;
}

// Based on 96 pixels per inch, so 12 points are 16 pixels. Units not listed count as pixels.
double UnitToPixels(Unit unit)
{
    switch (unit)
    {
    case UnitPoint:
        return 96.0 / 72;
    case UnitInch:
        return 96.0;
    case UnitDocument:
        return 96.0 / 300;
    case UnitMillimeter:
        return 96.0 / 25.4;
    default:
        return 1.0;
    }
}

// The target bitmap is not released here; only the mask and the Cairo reference are.
GraphicsContext::~GraphicsContext()
{
    if (clipMask)
        cairo_surface_destroy(clipMask);
    if (cr)
        cairo_destroy(cr);
}

double GraphicsContext::PageFactor() const
{
    return UnitToPixels(s.pageUnit) * s.pageScale;
}

// The page scale is appended, so it also scales the world translation: moving by 1 with a page
// unit of inches shifts by 96 pixels.
Matrix GraphicsContext::DeviceMatrix() const
{
    Matrix m = s.world;
    double f = PageFactor();
    m.Scale(REAL(f), REAL(f), MatrixOrderAppend);
    return m;
}

cairo_matrix_t GraphicsContext::CairoMatrix(bool shapes) const
{
    Matrix m = DeviceMatrix();
    // In the other offset modes a whole coordinate means a pixel's centre, which Cairo has at .5,
    // so the point (3, 0) goes to (3.5, 0.5). The shift is appended after the scaling and is
    // therefore half a device pixel at any zoom.
    bool centred = s.pixelOffset == PixelOffsetModeHalf || s.pixelOffset == PixelOffsetModeHighQuality;
    if (shapes && !centred)
        m.Translate(0.5f, 0.5f, MatrixOrderAppend);
    cairo_matrix_t local = ToCairo(m), result;
    cairo_matrix_multiply(&result, &local, &base);
    return result;
}

// Caches the emptiness test for DrawScope and drops the mask, which would otherwise go on showing
// the old clip.
void GraphicsContext::ClipChanged()
{
    s.clipEmpty = s.clip.IsEmpty();
    if (clipMask)
        cairo_surface_destroy(clipMask);
    clipMask = nullptr;
    clipMaskArea = RectF();
}

// The surface stays owned by the context and lasts until the clip changes or a call asks for an
// area outside the cached one.
cairo_surface_t* GraphicsContext::ClipMask(const RectF& area)
{
    if (clipMask && clipMaskArea.Contains(area))
        return clipMask;
    if (clipMask)
        cairo_surface_destroy(clipMask);
    clipMaskArea = area;
    int w = int(area.Width), h = int(area.Height);
    clipMask = cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(w, 1), std::max(h, 1));
    cairo_t* m = cairo_create(clipMask);
    // Moves the area's corner to the mask's origin: with area.X at 40, device column 40 lands in
    // column 0.
    cairo_translate(m, -area.X, -area.Y);
    cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    PaintRegion(m, s.clip.Root());
    cairo_destroy(m);
    cairo_surface_flush(clipMask);
    return clipMask;
}

bool GraphicsContext::DeviceBounds(const GraphicsPath& path, double margin, RectF* bounds) const
{
    const std::vector<PointF>& pts = path.Points();
    if (pts.empty())
        return false;
    const Matrix m = DeviceMatrix();
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    // Bezier control points count too. A curve stays within the hull of its control points, so the
    // box holds the curve as well, if sometimes loosely.
    for (const PointF& p : pts)
    {
        const double x = m.Get(0) * p.X + m.Get(2) * p.Y + m.Get(4);
        const double y = m.Get(1) * p.X + m.Get(3) * p.Y + m.Get(5);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // A world length L is at most L times this long on the device.
    const double stretch = std::fabs(m.Get(0)) + std::fabs(m.Get(1)) + std::fabs(m.Get(2)) + std::fabs(m.Get(3));
    // A plain scale by 2 gives a stretch of 4, so a margin of 3 grows the box by 14 pixels: more
    // than needed, but never too little.
    const double grow = margin * stretch + 2;
    // One infinite term makes the whole sum infinite or NaN, so a single test covers the edges and
    // the margin. The caller's bounds stay untouched on false.
    if (!std::isfinite(left + right + top + bottom + grow))
        return false;
    left = std::floor(left - grow);
    top = std::floor(top - grow);
    right = std::ceil(right + grow);
    bottom = std::ceil(bottom + grow);
    *bounds = RectF(REAL(left), REAL(top), REAL(right - left), REAL(bottom - top));
    return true;
}

void AppendPath(cairo_t* cr, const GraphicsPath& path)
{
    const std::vector<PointF>& pts = path.Points();
    const std::vector<uint8_t>& types = path.Types();
    bool open = false;
    for (size_t i = 0; i < pts.size(); ++i)
    {
        uint8_t kind = types[i] & PathPointTypePathTypeMask;
        // After a closed figure the next point starts a new one, whatever its type says.
        if (kind == PathPointTypeStart || !open)
        {
            cairo_move_to(cr, pts[i].X, pts[i].Y);
            open = true;
        }
        else if (kind == PathPointTypeBezier && i + 2 < pts.size())
        {
            // A curve uses three points, starting from the current one. Skipping two leaves i on
            // the last of them, whose type carries the close flag read below.
            cairo_curve_to(cr, pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
            i += 2;
        }
        else
        {
            cairo_line_to(cr, pts[i].X, pts[i].Y);
        }
        if (types[i] & PathPointTypeCloseSubpath)
        {
            cairo_close_path(cr);
            open = false;
        }
    }
}

void AppendPolylines(cairo_t* cr, const std::vector<Polyline>& figures)
{
    for (const Polyline& f : figures)
    {
        if (f.pts.empty())
            continue;
        cairo_move_to(cr, f.pts[0].x, f.pts[0].y);
        for (size_t i = 1; i < f.pts.size(); ++i)
            cairo_line_to(cr, f.pts[i].x, f.pts[i].y);
        if (f.closed)
            cairo_close_path(cr);
    }
}

// The early returns come before the context is touched and leave m_active false, so the destructor
// then has nothing to undo. An empty clip or area keeps the status Ok, but Draw() says no.
DrawScope::DrawScope(GraphicsContext& g, bool shapes, bool replace, const RectF* bounds)
    : m_g(g), m_replace(replace), m_area(g.extent)
{
    if (!g.cr)
    {
        m_status = InvalidParameter;
        return;
    }
    if (g.target && g.target->IsLocked())
    {
        m_status = WrongState;
        return;
    }
    // Copying replaces what lies under the clip but outside the shape as
    // well, so it keeps the whole area.
    const bool copy = replace || g.s.compositing == CompositingModeSourceCopy;
    const bool bounded = bounds && !copy;
    // When bounded, the intersection also shrinks m_area to the part of the extent within bounds;
    // otherwise m_area remains the full extent.
    if (g.s.clipEmpty || (bounded && !RectF::Intersect(m_area, m_area, *bounds)))
    {
        m_skip = true;
        return;
    }
    if (g.target)
        g.target->BeginDrawing();
    m_active = true;
    cairo_t* cr = g.cr;
    cairo_save(cr);
    // Cairo's save and restore do not cover the current path, so it is cleared here and again at
    // the end, lest leftovers join the next shape.
    cairo_new_path(cr);

    const RegionNode& clip = g.s.clip.Root();
    // The clip and the bounds are in device pixels, so they are applied under the base matrix,
    // before the world matrix is set.
    if (bounded || clip.kind != RegionNode::Infinite)
    {
        cairo_set_matrix(cr, &g.base);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    }
    if (bounded)
    {
        cairo_rectangle(cr, m_area.X, m_area.Y, m_area.Width, m_area.Height);
        cairo_clip(cr);
    }
    if (clip.kind != RegionNode::Infinite)
    {
        std::vector<const RegionNode*> leaves;
        if (IntersectionLeaves(clip, leaves))
        {
            // cairo_clip intersects with the clip so far and clears the path, so going leaf by
            // leaf yields the intersection.
            for (const RegionNode* leaf : leaves)
            {
                AppendLeaf(cr, *leaf);
                cairo_clip(cr);
            }
        }
        else
        {
            // The drawing is collected in a group, and the destructor paints it through this mask.
            // The clip must not change while the scope lives, as ClipChanged would drop the mask.
            g.ClipMask(m_area);
            cairo_push_group(cr);
            m_masked = true;
        }
    }

    bool smooth = g.s.smoothing == SmoothingModeHighQuality || g.s.smoothing == SmoothingModeAntiAlias
        || g.s.smoothing == SmoothingModeAntiAlias8x8;
    cairo_set_antialias(cr, smooth ? CAIRO_ANTIALIAS_GOOD : CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    cairo_matrix_t m = g.CairoMatrix(shapes);
    cairo_set_matrix(cr, &m);
}

DrawScope::~DrawScope()
{
    if (!m_active)
        return;
    cairo_t* cr = m_g.cr;
    if (m_masked)
    {
        // Popping the group also returns to the state before the push. The mask is then placed at
        // the corner of its own area, which may be larger than m_area when a cached mask is
        // reused.
        cairo_pop_group_to_source(cr);
        cairo_set_matrix(cr, &m_g.base);
        bool copy = m_replace || m_g.s.compositing == CompositingModeSourceCopy;
        // With SOURCE, Cairo replaces the destination only where the mask covers it, so pixels
        // outside the clip survive.
        cairo_set_operator(cr, copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
        cairo_mask_surface(cr, m_g.clipMask, m_g.clipMaskArea.X, m_g.clipMaskArea.Y);
    }
    // Removes the clip, matrix and operator set by the constructor. The target is told last, when
    // its surface holds the final pixels.
    cairo_restore(cr);
    cairo_new_path(cr);
    if (m_g.target)
        m_g.target->DrawingDone();
}

} // namespace gfx::detail
