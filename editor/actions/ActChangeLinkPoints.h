// ActChangeLinkPoints: the edit action that gives a link new bend points
// (a bend point added, dragged or removed, or all of them cleared). The
// other link actions are in their own family file.
#pragma once
#include "editor/actions/Action.h"
#include "editor/geometry/LinkRef.h"

#include <vector>

// Points are view pixels at the zoom current when the action was made, so
// Do, Undo and every copy store the same grid points. Owns nothing.
class ActChangeLinkPoints : public ModifierAction
{
public:
    ActChangeLinkPoints(CSchematicModifier* pModifier, const CLinkRef& link, std::vector<gfx::PointF> oldPoints,
                        std::vector<gfx::PointF> newPoints);

    void Do() override;
    void Undo() override;
    // The copy names the link between the rebased ends (the first such
    // link of the rebased input from the rebased output), or no link, when
    // the target has none, and then changes nothing.
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool ChangedSomething() const override { return !link.IsEmpty(); }

    CLinkRef link;
    std::vector<gfx::PointF> oldPoints;
    std::vector<gfx::PointF> newPoints;
    float zoom;
};
