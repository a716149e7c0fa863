// Region: combining, transforming, bounds and hit tests over the node tree
// of detail/RegionNode.h.
#include "platform/graphics/Region.h"

#include "platform/graphics/Matrix.h"
#include "platform/graphics/detail/RegionNode.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace gfx
{

namespace detail
{

namespace
{

// Low plus size gives 4194304, so the span is symmetric about zero. These values are exact in a
// float, so the rounding to whole numbers in the Rect form of GetBounds leaves them unchanged.
const REAL kInfiniteLow = -4194304.0f;
const REAL kInfiniteSize = 8388608.0f;

// The result of a bounds calculation. Both flags are looked at before r, which has a meaning only
// when they are false. A default Extent is empty, so returning {} means no area.
struct Extent
{
    bool empty = true;
    bool infinite = false;
    RectF r;
};

// Infinite is tested first because it absorbs whatever the other side is. Empty sides are dropped
// before the join, since RectF::Union would count their position: (0, 0, 0, 0) joined with (10,
// 10, 5, 5) would give (0, 0, 15, 15).
Extent Unite(const Extent& a, const Extent& b)
{
    if (a.infinite || b.infinite)
        return { false, true, {} };
    if (a.empty)
        return b;
    if (b.empty)
        return a;
    Extent e{ false, false, {} };
    RectF::Union(e.r, a.r, b.r);
    return e;
}

// Empty is tested before infinite, the reverse of Unite, so that empty met with infinite stays
// empty. Rectangles that merely touch also come out empty.
Extent Meet(const Extent& a, const Extent& b)
{
    if (a.empty || b.empty)
        return {};
    if (a.infinite)
        return b;
    if (b.infinite)
        return a;
    Extent e{ false, false, {} };
    if (!RectF::Intersect(e.r, a.r, b.r))
        return {};
    return e;
}

// Bounds from the bounds of the parts; an area only shrinks where it is
// intersected.
Extent LooseExtent(const RegionNode& n)
{
    switch (n.kind)
    {
    case RegionNode::Empty:
        return {};
    case RegionNode::Infinite:
        return { false, true, {} };
    case RegionNode::RectLeaf:
        if (n.rect.IsEmptyArea())
            return {};
        return { false, false, n.rect };
    case RegionNode::PathLeaf:
    {
        Extent e{ false, false, {} };
        // An outline without width or without height encloses no area, so it counts as empty.
        if (!PolylineBounds(n.flat, &e.r) || e.r.IsEmptyArea())
            return {};
        return e;
    }
    case RegionNode::Combined:
        break;
    }
    Extent a = LooseExtent(*n.a), b = LooseExtent(*n.b);
    switch (n.op)
    {
    case CombineModeIntersect:
        return Meet(a, b);
    case CombineModeUnion:
    case CombineModeXor:
        return Unite(a, b);
    case CombineModeExclude:
        return a;
    case CombineModeComplement:
        return b;
    default:
        return b;
    }
}

// Gathers the edges of the rectangles below n. The sets sort them and merge duplicates, so
// neighbouring values bound a grid column or row of non-zero size. Empty and Infinite nodes add
// nothing.
void CollectEdges(const RegionNode& n, std::set<double>& xs, std::set<double>& ys)
{
    if (n.kind == RegionNode::RectLeaf)
    {
        xs.insert(n.rect.X);
        xs.insert(n.rect.GetRight());
        ys.insert(n.rect.Y);
        ys.insert(n.rect.GetBottom());
    }
    else if (n.kind == RegionNode::Combined)
    {
        CollectEdges(*n.a, xs, ys);
        CollectEdges(*n.b, xs, ys);
    }
}

// Exact for rectangle-only trees: every cell of the grid of rectangle
// edges is wholly inside or outside.
Extent ExactExtent(const RegionNode& n)
{
    // Membership far beyond the rectangles means that the area is unbounded, as for infinite minus
    // a rectangle. The grid below covers just the span between the edges and could not show this.
    if (n.Contains({ -1e30, -1e30 }) || n.Contains({ 1e30, 1e30 }))
        return { false, true, {} };
    std::set<double> xset, yset;
    CollectEdges(n, xset, yset);
    std::vector<double> xs(xset.begin(), xset.end()), ys(yset.begin(), yset.end());
    Extent e;
    double l = 0, t = 0, r = 0, b = 0;
    // For (0, 0, 10, 10) minus (5, 0, 5, 10) the x edges are 0, 5, 10 and the y edges 0, 10. The
    // centre (2.5, 5) is inside and (7.5, 5) is not, so the bounds are (0, 0, 5, 10). Writing i +
    // 1 < size keeps the unsigned arithmetic from wrapping when there are no edges.
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < ys.size(); ++j)
        {
            if (!n.Contains({ (xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2 }))
                continue;
            // The first cell found sets all four sides; starting from the zeros would stretch the
            // bounds to the origin.
            if (e.empty)
            {
                l = xs[i], r = xs[i + 1], t = ys[j], b = ys[j + 1];
                e.empty = false;
            }
            l = std::min(l, xs[i]);
            r = std::max(r, xs[i + 1]);
            t = std::min(t, ys[j]);
            b = std::max(b, ys[j + 1]);
        }
    if (!e.empty)
        e.r = RectF(REAL(l), REAL(t), REAL(r - l), REAL(b - t));
    return e;
}

// Takes the exact grid for a rectangle-only tree and otherwise splits at the root and joins the
// bounds of the two sides. A path bounded by (0, 0, 10, 10) intersected with the rectangle (5, 0,
// 20, 10) gives (5, 0, 5, 10). With paths the result is an outer limit that the area need not
// fill.
Extent ExtentOf(const RegionNode& n)
{
    if (n.RectsOnly())
        return ExactExtent(n);
    if (n.kind != RegionNode::Combined)
        return LooseExtent(n);
    // Exact parts where a subtree is made of rectangles.
    Extent a = ExtentOf(*n.a), b = ExtentOf(*n.b);
    switch (n.op)
    {
    case CombineModeIntersect:
        return Meet(a, b);
    case CombineModeExclude:
        return a;
    case CombineModeComplement:
        return b;
    // Union and xor share this case: the xor of two areas lies within their union, though it may
    // be smaller.
    default:
        return Unite(a, b);
    }
}

} // namespace

// Asks both children and applies the node's operation to the two answers, down to the leaves.
// ExactExtent relies on it to decide each grid cell.
bool RegionNode::Contains(Pt p) const
{
    switch (kind)
    {
    case Empty:
        return false;
    case Infinite:
        return true;
    case RectLeaf:
        // The far edges are added in double, so a small size is not lost beside a large position:
        // 16777216 + 1 would round back to 16777216 in a float.
        return p.x >= rect.X && p.x < double(rect.X) + rect.Width && p.y >= rect.Y
            && p.y < double(rect.Y) + rect.Height;
    case PathLeaf:
        return PointInPolylines(flat, path->GetFillMode(), p);
    case Combined:
        break;
    }
    bool inA = a->Contains(p), inB = b->Contains(p);
    switch (op)
    {
    case CombineModeIntersect:
        return inA && inB;
    case CombineModeUnion:
        return inA || inB;
    case CombineModeXor:
        return inA != inB;
    case CombineModeExclude:
        return inA && !inB;
    case CombineModeComplement:
        return inB && !inA;
    default:
        return inB;
    }
}

// Empty and Infinite count as rectangle-only because ExactExtent handles them too: the first has
// no edges, the second is caught by its far probes.
bool RegionNode::RectsOnly() const
{
    if (kind == PathLeaf)
        return false;
    if (kind == Combined)
        return a->RectsOnly() && b->RectsOnly();
    return true;
}

// Suits Empty and Infinite, which need no further fields. A Combined node also needs the two
// children that Contains follows.
std::shared_ptr<const RegionNode> MakeRegionKind(RegionNode::Kind kind)
{
    auto n = std::make_shared<RegionNode>();
    n->kind = kind;
    return n;
}

std::shared_ptr<const RegionNode> MakeRegionLeaf(const RectF& rect)
{
    auto n = std::make_shared<RegionNode>();
    n->kind = RegionNode::RectLeaf;
    // Negative sizes describe the same area from the other corner.
    n->rect = rect;
    // X = 10 with Width = -4 becomes X = 6 with Width = 4. Contains and CollectEdges depend on
    // this, as they take X and Y for the low edges.
    if (n->rect.Width < 0)
    {
        n->rect.X += n->rect.Width;
        n->rect.Width = -n->rect.Width;
    }
    if (n->rect.Height < 0)
    {
        n->rect.Y += n->rect.Height;
        n->rect.Height = -n->rect.Height;
    }
    return n;
}

// Keeps its own copy of the path, so later changes to the caller's path do not reach the region.
// The flattened lines are stored beside it, so hit tests and bounds need not flatten it each time.
std::shared_ptr<const RegionNode> MakeRegionLeaf(const GraphicsPath& path)
{
    auto n = std::make_shared<RegionNode>();
    n->kind = RegionNode::PathLeaf;
    n->path = std::make_shared<GraphicsPath>(path);
    n->flat = FlattenPath(path.Points(), path.Types(), nullptr, 0.1);
    return n;
}

// Joins two trees, returning one of the inputs or an empty node where the result is plain and
// building a Combined node otherwise. Inputs can be shared between results because nodes are held
// as const. The operands are not interchangeable: Exclude is a minus b, Complement is b minus a.
std::shared_ptr<const RegionNode> CombineRegions(std::shared_ptr<const RegionNode> a,
    std::shared_ptr<const RegionNode> b, CombineMode op)
{
    using K = RegionNode::Kind;
    auto empty = [] { return MakeRegionKind(K::Empty); };
    switch (op)
    {
    case CombineModeReplace:
        return b;
    case CombineModeIntersect:
        if (a->kind == K::Empty || b->kind == K::Infinite)
            return a;
        if (b->kind == K::Empty || a->kind == K::Infinite)
            return b;
        if (a->kind == K::RectLeaf && b->kind == K::RectLeaf)
        {
            RectF r;
            // The refusal matters: rectangles that lie apart leave negative sizes in r, which
            // MakeRegionLeaf would turn into a real area covering the gap between them.
            if (!RectF::Intersect(r, a->rect, b->rect))
                return empty();
            return MakeRegionLeaf(r);
        }
        break;
    case CombineModeUnion:
        if (a->kind == K::Infinite || b->kind == K::Empty)
            return a;
        if (b->kind == K::Infinite || a->kind == K::Empty)
            return b;
        break;
    // Xor with an infinite side has no shortcut, because the result is everything outside the
    // other side and needs a Combined node.
    case CombineModeXor:
        if (b->kind == K::Empty)
            return a;
        if (a->kind == K::Empty)
            return b;
        break;
    case CombineModeExclude:
        if (b->kind == K::Empty || a->kind == K::Empty)
            return a;
        if (b->kind == K::Infinite)
            return empty();
        break;
    case CombineModeComplement:
        // An empty a takes nothing away from b, and an empty b leaves nothing to keep, so b is the
        // answer in both cases.
        if (a->kind == K::Empty || b->kind == K::Empty)
            return b;
        if (a->kind == K::Infinite)
            return empty();
        break;
    }
    auto n = std::make_shared<RegionNode>();
    n->kind = K::Combined;
    n->op = op;
    n->a = std::move(a);
    n->b = std::move(b);
    return n;
}

// Builds a new tree and leaves the old one untouched, since other regions may share it. Empty and
// Infinite look the same under the transform and are returned as they are.
std::shared_ptr<const RegionNode> TransformRegion(const std::shared_ptr<const RegionNode>& node, const Matrix& m)
{
    switch (node->kind)
    {
    case RegionNode::Empty:
    case RegionNode::Infinite:
        return node;
    case RegionNode::RectLeaf:
        // With both of these elements zero the rectangle stays parallel to the axes and can remain
        // a RectLeaf, which keeps its bounds exact. Otherwise it becomes a path.
        if (m.Get(1) == 0 && m.Get(2) == 0)
        {
            double x1 = node->rect.X, y1 = node->rect.Y, x2 = node->rect.GetRight(), y2 = node->rect.GetBottom();
            m.TransformPoint(x1, y1);
            m.TransformPoint(x2, y2);
            // A negative scale swaps the corners: x from 2 to 5 scaled by -1 gives -2 and -5,
            // hence X = -5 and a width of 3.
            return MakeRegionLeaf(RectF(REAL(std::min(x1, x2)), REAL(std::min(y1, y2)), REAL(std::fabs(x2 - x1)),
                REAL(std::fabs(y2 - y1))));
        }
        else
        {
            GraphicsPath p;
            p.AddRectangle(node->rect);
            p.Transform(&m);
            return MakeRegionLeaf(p);
        }
    case RegionNode::PathLeaf:
    {
        // Starts from the stored path and not from its flattened lines, so the flattening is done
        // anew at the transformed size.
        GraphicsPath p(*node->path);
        p.Transform(&m);
        return MakeRegionLeaf(p);
    }
    case RegionNode::Combined:
        break;
    }
    auto n = std::make_shared<RegionNode>(*node);
    n->a = TransformRegion(node->a, m);
    n->b = TransformRegion(node->b, m);
    return n;
}

} // namespace detail

using detail::RegionNode;

Region::Region() : m_root(detail::MakeRegionKind(RegionNode::Infinite))
{
}

Region::Region(const RectF& rect) : m_root(detail::MakeRegionLeaf(rect))
{
}

Region::Region(const Rect& rect) : m_root(detail::MakeRegionLeaf(RectF(rect)))
{
}

Region::Region(const GraphicsPath* path)
{
    if (!path)
    {
        // The region still gets a node on failure, because the other methods and Root()
        // dereference m_root without a check.
        m_root = detail::MakeRegionKind(RegionNode::Empty);
        SetStatus(InvalidParameter);
        return;
    }
    m_root = detail::MakeRegionLeaf(*path);
}

// Copies share the node tree. Changing one region puts a new root in its own m_root, so the other
// keeps its area.
Region::Region(const Region& other) = default;
Region& Region::operator=(const Region& other) = default;
Region::~Region() = default;

Status Region::MakeInfinite()
{
    m_root = detail::MakeRegionKind(RegionNode::Infinite);
    return Ok;
}

Status Region::MakeEmpty()
{
    m_root = detail::MakeRegionKind(RegionNode::Empty);
    return Ok;
}

// The combining methods end here. A mode out of range is refused before m_root is touched; the
// check takes Replace and Complement as the two ends of the enumeration.
Status Region::CombineNode(std::shared_ptr<const RegionNode> other, CombineMode mode)
{
    if (mode < CombineModeReplace || mode > CombineModeComplement)
        return SetStatus(InvalidParameter);
    m_root = detail::CombineRegions(m_root, std::move(other), mode);
    return Ok;
}

Status Region::Combine(const Region* region, CombineMode mode)
{
    if (!region)
        return SetStatus(InvalidParameter);
    // The root is passed as a shared pointer of its own, so combining a region with itself works.
    return CombineNode(region->m_root, mode);
}

Status Region::Intersect(const RectF& rect)
{
    return CombineNode(detail::MakeRegionLeaf(rect), CombineModeIntersect);
}

Status Region::Intersect(const GraphicsPath* path)
{
    if (!path)
        return SetStatus(InvalidParameter);
    return CombineNode(detail::MakeRegionLeaf(*path), CombineModeIntersect);
}

Status Region::Intersect(const Region* region)
{
    return Combine(region, CombineModeIntersect);
}

Status Region::Union(const RectF& rect)
{
    return CombineNode(detail::MakeRegionLeaf(rect), CombineModeUnion);
}

Status Region::Union(const GraphicsPath* path)
{
    if (!path)
        return SetStatus(InvalidParameter);
    return CombineNode(detail::MakeRegionLeaf(*path), CombineModeUnion);
}

Status Region::Union(const Region* region)
{
    return Combine(region, CombineModeUnion);
}

Status Region::Xor(const RectF& rect)
{
    return CombineNode(detail::MakeRegionLeaf(rect), CombineModeXor);
}

Status Region::Xor(const GraphicsPath* path)
{
    if (!path)
        return SetStatus(InvalidParameter);
    return CombineNode(detail::MakeRegionLeaf(*path), CombineModeXor);
}

Status Region::Xor(const Region* region)
{
    return Combine(region, CombineModeXor);
}

Status Region::Exclude(const RectF& rect)
{
    return CombineNode(detail::MakeRegionLeaf(rect), CombineModeExclude);
}

Status Region::Exclude(const GraphicsPath* path)
{
    if (!path)
        return SetStatus(InvalidParameter);
    return CombineNode(detail::MakeRegionLeaf(*path), CombineModeExclude);
}

Status Region::Exclude(const Region* region)
{
    return Combine(region, CombineModeExclude);
}

Status Region::Complement(const RectF& rect)
{
    return CombineNode(detail::MakeRegionLeaf(rect), CombineModeComplement);
}

Status Region::Complement(const GraphicsPath* path)
{
    if (!path)
        return SetStatus(InvalidParameter);
    return CombineNode(detail::MakeRegionLeaf(*path), CombineModeComplement);
}

Status Region::Complement(const Region* region)
{
    return Combine(region, CombineModeComplement);
}

Status Region::Translate(REAL dx, REAL dy)
{
    Matrix m;
    m.Translate(dx, dy);
    return Transform(&m);
}

// Replaces the root with a transformed tree; a null matrix leaves the area as it was.
Status Region::Transform(const Matrix* matrix)
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    m_root = detail::TransformRegion(m_root, *matrix);
    return Ok;
}

// An infinite or empty area is a normal result with status Ok; the one failure is a null bounds
// pointer.
Status Region::GetBounds(RectF* bounds, const Graphics*) const
{
    if (!bounds)
        return SetStatus(InvalidParameter);
    detail::Extent e = detail::ExtentOf(*m_root);
    if (e.infinite)
        *bounds = RectF(detail::kInfiniteLow, detail::kInfiniteLow, detail::kInfiniteSize, detail::kInfiniteSize);
    else if (e.empty)
        *bounds = RectF();
    else
        *bounds = e.r;
    return Ok;
}

Status Region::GetBounds(Rect* bounds, const Graphics* g) const
{
    if (!bounds)
        return SetStatus(InvalidParameter);
    RectF r;
    GetBounds(&r, g);
    // Rounds outwards so that the whole area is covered: X = 0.5 with Width = 2 runs to 2.5,
    // giving a left edge of 0, a right edge of 3 and a width of 3.
    int l = int(std::floor(r.X)), t = int(std::floor(r.Y));
    int rr = int(std::ceil(r.GetRight())), b = int(std::ceil(r.GetBottom()));
    *bounds = Rect(l, t, rr - l, b - t);
    return Ok;
}

// Judged from the bounds, so it costs as much as GetBounds.
bool Region::IsEmpty(const Graphics*) const
{
    return detail::ExtentOf(*m_root).empty;
}

// Looks at the root's kind alone. Infinite minus a rectangle is a Combined node and answers false,
// though GetBounds reports the infinite rectangle for it.
bool Region::IsInfinite(const Graphics*) const
{
    return m_root->kind == RegionNode::Infinite;
}

bool Region::IsVisible(const PointF& point, const Graphics*) const
{
    return m_root->Contains({ point.X, point.Y });
}

} // namespace gfx
