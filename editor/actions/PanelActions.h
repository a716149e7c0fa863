// The front-panel edit actions of the panel-edit overlay: moving and
// resizing panel objects, restacking a panel layer and resizing the panel's
// client area. Offsets and areas come in pixels at the zoom the overlay
// measured them at; that zoom is kept, so that an undo after the view was
// zoomed still moves back by the same grid distance.
#pragma once
#include "editor/actions/Action.h"
#include "platform/graphics/Types.h"
#include "window/GuiItemRef.h"

#include <cstdint>
#include <vector>

class CInst;

// Panel objects moved by (dx, dy) pixels. The property panel modules they
// lie in are kept alive from construction on: the action must still find
// the objects when it is undone after the panel window closed.
class ActOffsetGuiSelection : public ModifierAction
{
public:
    ActOffsetGuiSelection(CSchematicModifier* pModifier, std::vector<CInst*> objects, float dx, float dy);

    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return m_moved; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool TargetsPanelModule() override { return true; }

    float dx, dy;
    std::vector<CInst*> objects;
    float zoom;     // of the moment dx and dy were measured

private:
    bool Offset(float x, float y);
    bool m_moved = true;
};

// One panel object resized (grid units); the old size is read at
// construction.
class ActResizeGuiObject : public ModifierAction
{
public:
    ActResizeGuiObject(CSchematicModifier* pModifier, CInst* pObject, float newWidth, float newHeight);

    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return m_resized; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool TargetsPanelModule() override { return true; }

    float newWidth, newHeight;
    float oldWidth, oldHeight;
    CInst* object;

private:
    bool m_resized = true;
};

// A panel layer restacked; the old order is read at construction.
class ActReorderGuiItem : public ModifierAction
{
public:
    ActReorderGuiItem(CSchematicModifier* pModifier, const CGuiItemRef& layer, int16_t newOrder);

    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return m_moved; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool TargetsPanelModule() override { return true; }

    int16_t newOrder;
    int16_t oldOrder;
    CGuiItemRef layer;

private:
    bool MoveTo(int16_t order);
    bool m_moved = true;
};

// A module's panel client area (x, y, width, height in pixels) set anew.
class ActResizeGuiClientArea : public ModifierAction
{
public:
    ActResizeGuiClientArea(CSchematicModifier* pModifier, const CInstRef& module, const gfx::Rect& oldArea,
                           const gfx::Rect& newArea);

    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return m_changed; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;

    CInstRef panelModule;
    gfx::Rect oldArea, newArea;
    float zoom;     // of the moment the areas were measured

private:
    bool SetArea(const gfx::Rect& area);
    bool m_changed = true;
};
