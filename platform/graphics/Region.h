// Region: an area built from rectangles and paths with the combine modes
// (intersect, union, xor, exclude, complement); Graphics keeps its clip as
// one. Rendering a region for Cairo is detail/RegionRender.cpp's.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Types.h"

#include <memory>

namespace gfx
{

class Graphics;
class GraphicsPath;
class Matrix;

namespace detail
{
struct RegionNode;
}

class Region : public StatusHolder
{
public:
    Region();       // infinite
    explicit Region(const RectF& rect);
    explicit Region(const Rect& rect);
    explicit Region(const GraphicsPath* path);
    Region(const Region& other);
    Region& operator=(const Region& other);
    ~Region();

    Region* Clone() const { return new Region(*this); }

    Status MakeInfinite();
    Status MakeEmpty();

    Status Intersect(const RectF& rect);
    Status Intersect(const GraphicsPath* path);
    Status Intersect(const Region* region);
    Status Union(const RectF& rect);
    Status Union(const GraphicsPath* path);
    Status Union(const Region* region);
    Status Xor(const RectF& rect);
    Status Xor(const GraphicsPath* path);
    Status Xor(const Region* region);
    // This area minus the argument.
    Status Exclude(const RectF& rect);
    Status Exclude(const GraphicsPath* path);
    Status Exclude(const Region* region);
    // The argument minus this area.
    Status Complement(const RectF& rect);
    Status Complement(const GraphicsPath* path);
    Status Complement(const Region* region);
    Status Combine(const Region* region, CombineMode mode);

    Status Translate(REAL dx, REAL dy);
    Status Transform(const Matrix* matrix);

    // Exact for areas made of rectangles only; for areas with paths, the
    // union or intersection of the parts' bounds (an excluded path does not
    // shrink them). An infinite region gives (-4194304, -4194304, 8388608,
    // 8388608), an empty one (0, 0, 0, 0).
    Status GetBounds(RectF* bounds, const Graphics* g = nullptr) const;
    Status GetBounds(Rect* bounds, const Graphics* g = nullptr) const;
    bool IsEmpty(const Graphics* g = nullptr) const;
    bool IsInfinite(const Graphics* g = nullptr) const;
    // Rectangles include their left and top edges, not their right and
    // bottom ones; paths use their fill mode.
    bool IsVisible(const PointF& point, const Graphics* g = nullptr) const;
    bool IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const { return IsVisible(PointF(x, y), g); }

    const detail::RegionNode& Root() const { return *m_root; }

private:
    Status CombineNode(std::shared_ptr<const detail::RegionNode> other, CombineMode mode);

    std::shared_ptr<const detail::RegionNode> m_root;
};

} // namespace gfx
