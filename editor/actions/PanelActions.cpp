// The front-panel edit actions.
#include "editor/actions/PanelActions.h"

#include "core/Area.h"
#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "editor/modifier/SchematicModifier.h"
#include "window/PanelObjects.h"

#include <algorithm>

namespace
{
float ModifierZoom(CSchematicModifier* pModifier)
{
    // Zero stands for no modifier, and both Offset and SetArea refuse to work with a zero zoom.
    return pModifier ? pModifier->GetZoom() : 0.0f;
}

CInst* RebaseInst(CInst* pInst, const CInstRef& source, const CInstRef& target)
{
    return CInstRef(pInst).Rebase(source, target).Get();
}

// The client area the module's shown panel has now; zero without one.
Area ShownPanelArea(const CInstRef& module)
{
    // The cast is made only after IsModule has answered yes. Anything else, or a module with no
    // panel shown, ends in the zero area.
    auto* pModule = module.IsModule() ? static_cast<CInstCustom*>(module.Get()) : nullptr;
    CInstModStart* pPanel = pModule ? pModule->GetShownPanel() : nullptr;
    return pPanel ? pPanel->GetArea() : Area{};
}
}

// ---- ActOffsetGuiSelection ----

ActOffsetGuiSelection::ActOffsetGuiSelection(CSchematicModifier* pModifier, std::vector<CInst*> items, float x,
                                             float y)
    : ModifierAction(pModifier, 0), dx(x), dy(y), objects(std::move(items)), zoom(ModifierZoom(pModifier))
{
    for (CInst* p : objects)
        CInstRef(p).KeepPanelModules();
}

bool ActOffsetGuiSelection::Offset(float x, float y)
{
    // One GUI object among the items is enough to go on, and the whole list is then passed to
    // OffsetGuiItems.
    const bool anyObject = std::any_of(objects.begin(), objects.end(), IsGuiObject);
    // The zoom is the one stored when the action was built, so do and undo use the same factor
    // even if the view's zoom has changed since.
    if (!modifier || zoom == 0.0f || (x == 0.0f && y == 0.0f) || !anyObject)
        return false;
    OffsetGuiItems(objects, x, y, zoom);
    return true;
}

void ActOffsetGuiSelection::Do()
{
    m_moved = Offset(dx, dy);
}

void ActOffsetGuiSelection::Undo()
{
    // An offset of 10, -5 is taken back with -10, 5. The result is dropped, so m_moved still tells
    // what Do achieved.
    Offset(-dx, -dy);
}

std::unique_ptr<ModifierAction> ActOffsetGuiSelection::CloneInto(const CInstRef& source, const CInstRef& target)
{
    std::vector<CInst*> rebased;
    for (CInst* p : objects)
        rebased.push_back(RebaseInst(p, source, target));
    auto copy = std::make_unique<ActOffsetGuiSelection>(modifier, std::move(rebased), dx, dy);
    // The constructor took the modifier's present zoom; the copy must use this action's zoom to
    // move its objects by the same amount.
    copy->zoom = zoom;
    return copy;
}

// ---- ActResizeGuiObject ----

ActResizeGuiObject::ActResizeGuiObject(CSchematicModifier* pModifier, CInst* pObject, float width, float height)
    : ModifierAction(pModifier, 0), newWidth(width), newHeight(height), object(pObject)
{
    // The size to go back to is read here, so the action has to be built before the object is
    // resized.
    const gfx::RectF was = GuiObjectGetRect(pObject);
    oldWidth = was.Width;
    oldHeight = was.Height;
}

void ActResizeGuiObject::Do()
{
    // Without a modifier the object is left alone and the action reports no change.
    m_resized = modifier && GuiObjectResize(object, newWidth, newHeight, 1.0f);
}

void ActResizeGuiObject::Undo()
{
    if (modifier)
        GuiObjectResize(object, oldWidth, oldHeight, 1.0f);
}

std::unique_ptr<ModifierAction> ActResizeGuiObject::CloneInto(const CInstRef& source, const CInstRef& target)
{
    auto copy = std::make_unique<ActResizeGuiObject>(modifier, RebaseInst(object, source, target), newWidth, newHeight);
    // The constructor recorded the size of the copy's own object. It is replaced by this action's
    // old size, so undo brings both objects to the same size.
    copy->oldWidth = oldWidth;
    copy->oldHeight = oldHeight;
    return copy;
}

// ---- ActReorderGuiItem ----

ActReorderGuiItem::ActReorderGuiItem(CSchematicModifier* pModifier, const CGuiItemRef& guiItem, int16_t order)
    : ModifierAction(pModifier, 0), newOrder(order), oldOrder(guiItem.GetOrder()), layer(guiItem)
{
}

bool ActReorderGuiItem::MoveTo(int16_t order)
{
    // Both the item and its owner are needed; with either gone the order is left as it is and no
    // view is redrawn.
    if (!modifier || !layer.GetItem() || !layer.GetOwner())
        return false;
    const bool moved = layer.MoveTo(order);
    // Redrawn whether or not the item moved; only the returned value tells the two apart.
    modifier->RedrawViewsExcept(nullptr);
    return moved;
}

void ActReorderGuiItem::Do()
{
    m_moved = MoveTo(newOrder);
}

void ActReorderGuiItem::Undo()
{
    MoveTo(oldOrder);
}

std::unique_ptr<ModifierAction> ActReorderGuiItem::CloneInto(const CInstRef& source, const CInstRef& target)
{
    // The item and its owner are separate references, so both have to be carried over to the
    // target module.
    const CGuiItemRef rebased(RebaseInst(layer.GetItem(), source, target), RebaseInst(layer.GetOwner(), source, target));
    auto copy = std::make_unique<ActReorderGuiItem>(modifier, rebased, newOrder);
    // Replaces the order the constructor read from the copy's own item, so undo gives both items
    // the same place.
    copy->oldOrder = oldOrder;
    return copy;
}

// ---- ActResizeGuiClientArea ----

ActResizeGuiClientArea::ActResizeGuiClientArea(CSchematicModifier* pModifier, const CInstRef& module,
                                               const gfx::Rect& before, const gfx::Rect& after)
    : ModifierAction(pModifier, 0), panelModule(module), oldArea(before), newArea(after), zoom(ModifierZoom(pModifier))
{
}

bool ActResizeGuiClientArea::SetArea(const gfx::Rect& area)
{
    if (!modifier || zoom == 0.0f)
        return false;
    // The panel's area is compared before and after, instead of trusting the request. Asking for
    // the area it already has gives false, and so does a module with no panel shown, where both
    // readings are zero.
    const Area was = ShownPanelArea(panelModule);
    panelModule.SetPanelArea(static_cast<float>(area.X), static_cast<float>(area.Y), static_cast<float>(area.Width),
                             static_cast<float>(area.Height), zoom);
    const Area now = ShownPanelArea(panelModule);
    return now.x != was.x || now.y != was.y || now.width != was.width || now.height != was.height;
}

void ActResizeGuiClientArea::Do()
{
    m_changed = SetArea(newArea);
}

void ActResizeGuiClientArea::Undo()
{
    // The result is ignored, so m_changed keeps the answer from Do.
    SetArea(oldArea);
}

std::unique_ptr<ModifierAction> ActResizeGuiClientArea::CloneInto(const CInstRef& source, const CInstRef& target)
{
    auto copy = std::make_unique<ActResizeGuiClientArea>(modifier, panelModule.Rebase(source, target), oldArea, newArea);
    // As with the offset action, the copy must scale by the zoom stored here and not by the one
    // the modifier has now.
    copy->zoom = zoom;
    return copy;
}
