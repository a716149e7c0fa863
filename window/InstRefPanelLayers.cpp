// CInstRef for front-panel layers: the panel objects a layer's receiver
// leads to, their bounds and hit test for the panel-edit overlay, and the
// keep flags of the property panels a component lies in.
#include "window/InstRef.h"

#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "core/InstOutput.h"
#include "drawing/GraphicsQualityGuard.h"
#include "drawing/RoundRect.h"
#include "platform/base/Collections.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "window/PanelObjects.h"

#include <algorithm>

namespace
{
// The visible front-panel objects reached from output 0, each once.
std::vector<CInst*> LinkedGuiObjects(CInst* pInst)
{
    std::vector<CInst*> objects;
    // A missing component or one without outputs gives an empty list, which every caller reads as
    // no objects.
    if (!pInst || pInst->GetOutputCount() < 1)
        return objects;
    CObArray list;
    pInst->GetOutputAt(0)->L2R_GetGuiInsts(&list, pInst->NewTriggerId());
    for (int i = 0; i < list.GetSize(); i++)
        if (auto* p = dynamic_cast<CInstGuiObject*>(list[i]))
            objects.push_back(p);
    return objects;
}

// Works on edges rather than sizes: X 10 width 20 joined with X 40 width 5 spans 10 to 45, so
// width 35. An empty rectangle still counts as a point and can stretch the result.
gfx::RectF Union(const gfx::RectF& a, const gfx::RectF& b)
{
    const float left = std::min(a.X, b.X), top = std::min(a.Y, b.Y);
    const float right = std::max(a.X + a.Width, b.X + b.Width);
    const float bottom = std::max(a.Y + a.Height, b.Y + b.Height);
    return gfx::RectF(left, top, right - left, bottom - top);
}
}

bool CInstRef::HasGuiItem(CInst* pObject) const
{
    const std::vector<CInst*> objects = LinkedGuiObjects(m_pInst);
    return pObject && std::find(objects.begin(), objects.end(), pObject) != objects.end();
}

gfx::RectF CInstRef::GetGuiBounds(float scale) const
{
    const std::vector<CInst*> objects = LinkedGuiObjects(m_pInst);
    if (objects.empty())
        return gfx::RectF();
    // Seeded with the first object, because starting from an empty rectangle at (0, 0) would pull
    // the bounds to the origin. Joining the first one again in the loop changes nothing.
    gfx::RectF bounds = GuiObjectGetScaledRect(objects.front(), scale);
    for (CInst* p : objects)
        bounds = Union(bounds, GuiObjectGetScaledRect(p, scale));
    return bounds;
}

bool CInstRef::HitTestGuiRects(int x, int y, float scale) const
{
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    for (CInst* p : LinkedGuiObjects(m_pInst))
    {
        const gfx::RectF r = GuiObjectGetScaledRect(p, scale);
        // Each rectangle is tested by itself, so a point in a gap between two objects misses
        // although GetGuiBounds covers it. Right and bottom edges are excluded: X 10 with width 5
        // takes pixels 10 to 14.
        if (r.X <= px && px < r.X + r.Width && r.Y <= py && py < r.Y + r.Height)
            return true;
    }
    return false;
}

bool CInstRef::HasSeveralGuiRects() const
{
    return LinkedGuiObjects(m_pInst).size() >= 2;
}

void CInstRef::DrawGuiBounds(gfx::Graphics& graphics, float scale) const
{
    if (!HasSeveralGuiRects())
        return;
    const gfx::RectF r = GetGuiBounds(scale);
    GraphicsQualityGuard quality(graphics);
    gfx::Pen pen(gfx::Color(kGuiBoundsColour), 0.1875f * scale);
    pen.SetDashStyle(gfx::DashStyleDot);
    DrawRoundRectPath(graphics, &pen, r.X, r.Y, r.Width, r.Height, scale);
}

bool CInstRef::KeepPanelModules() const
{
    // Becomes true once one round succeeds and stays so, even if a module further out then ends
    // the walk.
    bool kept = false;
    CInst* pAt = m_pInst;
    while (pAt)
    {
        CInst* pRoot = pAt;
        // The keep flag is asked of the outermost ancestor, so the depth of the component inside
        // its module does not matter.
        while (pRoot->GetParent())
            pRoot = pRoot->GetParent();
        if (!pRoot->IsModule() || !CInstRef(pRoot).KeepRootPropertyPanel())
            break;
        kept = true;
        // On from the property component whose panel this module is.
        CInst* pOwner = static_cast<CInstCustom*>(pRoot)->GetPropertyOwner();
        // An owner equal to the component just handled would repeat the same round forever. A null
        // owner ends the loop by its own condition.
        if (pOwner == pAt)
            break;
        pAt = pOwner;
    }
    return kept;
}
