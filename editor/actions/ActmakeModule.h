// ActmakeModule: gathers the selected components into a new module made
// from copies of them (CSchematicModifier::MakeModule) and takes the
// originals out; undone, the originals return and the module goes.
#pragma once
#include "editor/actions/Action.h"

#include <vector>

class ActmakeModule : public ModifierAction
{
public:
    // Gathers a copy of the editor's selection.
    explicit ActmakeModule(CSchematicModifier* pModifier);
    // While done the gathered components are the action's (out of the
    // schematic); while not done, the new module is.
    ~ActmakeModule() override;

    void Do() override;
    void Undo() override;
    void Redo() override;
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef& source, const CInstRef& target) override;
    bool NeedsRecompile() override { return true; }
    bool InvolvesWireless() override { return true; }
    void AfterEditRefresh(bool done, bool redone, bool undone) override;
    bool AfterEditWireless(bool done, bool redone, bool undone) override;

    std::vector<CInstRef> components;
    // Empty until Do made the module; then its one entry.
    std::vector<CInstRef> modules;

private:
    // When no module could be made nothing was taken out: undo, redo and
    // the destructor leave everything alone.
    bool MadeModule() const { return !modules.empty(); }
    bool ChangedSomething() const override { return MadeModule(); }
};
