// The immutable tree behind Region: leaves are rectangles and paths (kept
// flattened as well), inner nodes combine two subtrees. Shared between
// copies. Internal to platform/graphics.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/detail/PathGeometry.h"

#include <memory>

namespace gfx::detail
{

struct RegionNode
{
    enum Kind
    {
        Empty,
        Infinite,
        RectLeaf,
        PathLeaf,
        Combined,
    };

    Kind kind = Infinite;
    RectF rect;
    std::shared_ptr<const GraphicsPath> path;
    std::vector<Polyline> flat;             // of path
    CombineMode op = CombineModeIntersect;  // of a and b: a op b
    std::shared_ptr<const RegionNode> a;
    std::shared_ptr<const RegionNode> b;

    bool Contains(Pt p) const;
    bool RectsOnly() const;
};

std::shared_ptr<const RegionNode> MakeRegionLeaf(const RectF& rect);
std::shared_ptr<const RegionNode> MakeRegionLeaf(const GraphicsPath& path);
std::shared_ptr<const RegionNode> MakeRegionKind(RegionNode::Kind kind);
// a op b, simplified where one side is empty or infinite.
std::shared_ptr<const RegionNode> CombineRegions(std::shared_ptr<const RegionNode> a,
    std::shared_ptr<const RegionNode> b, CombineMode op);
std::shared_ptr<const RegionNode> TransformRegion(const std::shared_ptr<const RegionNode>& node, const Matrix& m);

} // namespace gfx::detail
