// The actions that add, remove, move and resize components: each works on
// a list of item references through the editor's item operations.
#pragma once
#include "editor/actions/Action.h"
#include "platform/graphics/Types.h"

#include <cstdint>
#include <vector>

// Journal kind codes of the actions that write a record of their own.
enum ActionKind : int32_t
{
    kActDropItems = 0,
    kActOffsetSelected = 1,
    kActCreateNewLink = 2,
    kActDeleteSelected = 4,
};

// Components the window has just put into a module (keyboard insertion,
// drop, paste), moved into place by (dx, dy) pixels. Owns them while not
// done.
class ActDropItems : public ModifierAction
{
public:
    ActDropItems(CSchematicModifier* pModifier, int dx, int dy, std::vector<CInstRef> items);
    ~ActDropItems() override;

    void Do() override;
    void Undo() override;
    void Redo() override;
    // The copies are duplicates of the components made in the module that
    // corresponds to this action's module below target.
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool NeedsRecompile() override;
    bool InvolvesWireless() override;
    void AfterEditRefresh(bool done, bool redone, bool undone) override;
    bool AfterEditWireless(bool done, bool redone, bool undone) override;
    bool SaveBin(CArchive& ar) override;
    // The components are made anew in the action's module, outside its
    // array; they enter it when the action is redone.
    bool LoadBin(CArchive& ar) override;

    int dx, dy;
    std::vector<CInstRef> items;
};

// The selection taken out of the schematic; owns it while done.
class ActDeleteSelected : public ModifierAction
{
public:
    explicit ActDeleteSelected(CSchematicModifier* pModifier);
    ~ActDeleteSelected() override;

    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return !items.empty(); }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool NeedsRecompile() override { return true; }
    void AfterEditRefresh(bool done, bool redone, bool undone) override;
    bool AfterEditWireless(bool done, bool redone, bool undone) override;
    bool SaveBin(CArchive& ar) override;
    bool LoadBin(CArchive& ar) override;

    std::vector<CInstRef> items;
};

// The selection moved by (dx, dy) pixels at the zoom of the moment.
class ActOffsetSelected : public ModifierAction
{
public:
    ActOffsetSelected(CSchematicModifier* pModifier, float dx, float dy);

    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return m_moved; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool SaveBin(CArchive& ar) override;
    bool LoadBin(CArchive& ar) override;

    float dx, dy;
    std::vector<CInstRef> items;

private:
    bool m_moved = true;
};

// The first selected component takes the new size (grid units, at least 2
// by 2); Undo gives it the old one.
class ActResizeSelected : public ModifierAction
{
public:
    ActResizeSelected(CSchematicModifier* pModifier, const gfx::Rect& oldRect, const gfx::Rect& newRect);

    void Do() override;
    void Undo() override;
    bool ChangedSomething() const override { return m_resized; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;

    gfx::Rect oldRect, newRect;
    std::vector<CInstRef> items;

private:
    bool m_resized = true;
};

// Each item of the list rebased from source to target (empty where the
// target's tree has no such item), in the same order.
std::vector<CInstRef> RebaseAll(const std::vector<CInstRef>& items, const CInstRef& source, const CInstRef& target);
