/*
 * Replaces the whole list of bend points of a link and can put the earlier list back. Do and Undo
 * make the same call with different lists, always with the zoom kept in the action, so repeating
 * them later does not depend on the view's current zoom. CloneInto carries the same change over to
 * the corresponding link of another target.
 */
#include "editor/actions/ActChangeLinkPoints.h"

#include "editor/modifier/SchematicModifier.h"

#include <utility>

namespace
{
// What an editor without a document answers: an action made without one
// still converts its points consistently.
constexpr float kNoEditorZoom = 8.0f;
}

ActChangeLinkPoints::ActChangeLinkPoints(CSchematicModifier* pModifier, const CLinkRef& linkRef,
                                         std::vector<gfx::PointF> before, std::vector<gfx::PointF> after)
    : ModifierAction(pModifier, 0), link(linkRef), oldPoints(std::move(before)), newPoints(std::move(after)),
      zoom(pModifier ? pModifier->GetZoom() : kNoEditorZoom)
{
}

void ActChangeLinkPoints::Do()
{
    link.SetBendPoints(newPoints, zoom);
}

void ActChangeLinkPoints::Undo()
{
    link.SetBendPoints(oldPoints, zoom);
}

std::unique_ptr<ModifierAction> ActChangeLinkPoints::CloneInto(const CInstRef& source, const CInstRef& target)
{
    const LinkEnds ends = link.GetLinkEnds();
    // Both ends are rebased first, because the link is then looked up again between them, by the
    // same input and output index.
    const CInstRef from = ends.from.Rebase(source, target);
    const CInstRef to = ends.to.Rebase(source, target);
    auto copy = std::make_unique<ActChangeLinkPoints>(modifier, CLinkRef(to.GetLinkFrom(ends.toIndex, from,
                                                                                        ends.fromIndex)),
                                                      oldPoints, newPoints);
    copy->flag = flag;
    // The constructor took the modifier's present zoom, but the copied points belong to this
    // action's zoom; without this line they would be converted to other grid points.
    copy->zoom = zoom;
    return copy;
}
