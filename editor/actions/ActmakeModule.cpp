/*
 * Swaps a group of components for one module and back. Do has the editor build the module and then
 * takes the components out; Undo and Redo exchange those same objects. Once the module exists, one
 * list is in the schematic and the other is held here, and `done` tells the destructor which to
 * free. The refresh and wireless steps run on the list that has just come in.
 */
#include "editor/actions/ActmakeModule.h"

#include "editor/modifier/SchematicModifier.h"

ActmakeModule::ActmakeModule(CSchematicModifier* pModifier) : ModifierAction(pModifier, 0)
{
    if (pModifier)
        components = pModifier->GetSelection();
}

ActmakeModule::~ActmakeModule()
{
    if (!MadeModule())
        return;
    std::vector<CInstRef>& owned = done ? components : modules;
    for (CInstRef& item : owned)
        item.DeleteInst();
}

void ActmakeModule::Do()
{
    if (!modifier)
        return;
    const CInstRef module = modifier->MakeModule(components);
    // Nothing made: the components stay where they are, and so does the
    // selection (taking items out clears it).
    if (module.IsEmpty())
        return;
    modules.push_back(module);
    modifier->DeleteItems(components);
}

void ActmakeModule::Undo()
{
    if (!modifier || !MadeModule())
        return;
    modifier->RestoreItems(components);
    modifier->DeleteItems(modules);
}

// Not the inherited Redo: running Do again would build a second module and add it to the list.
void ActmakeModule::Redo()
{
    if (!modifier || !MadeModule())
        return;
    modifier->RestoreItems(modules);
    modifier->DeleteItems(components);
}

std::unique_ptr<ModifierAction> ActmakeModule::CloneInto(const CInstRef& source, const CInstRef& target)
{
    auto copy = std::make_unique<ActmakeModule>(modifier);
    // The constructor took the editor's selection; the copy needs the counterparts of this
    // action's components instead.
    copy->components.clear();
    for (const CInstRef& item : components)
    {
        // An item without a counterpart in the target cannot be gathered.
        const CInstRef rebased = item.Rebase(source, target);
        if (!rebased.IsEmpty())
            copy->components.push_back(rebased);
    }
    return copy;
}

void ActmakeModule::AfterEditRefresh(bool done, bool redone, bool undone)
{
    if (!MadeModule())
        return;
    // These parameters hide the member `done` and name the step just run.
    if (done || redone)
    {
        for (const CInstRef& module : modules)
            module.RunAfterLoad();
    }
    else if (undone)
    {
        for (const CInstRef& item : components)
            item.RunAfterLoad();
    }
}

bool ActmakeModule::AfterEditWireless(bool done, bool redone, bool undone)
{
    if (!MadeModule())
        return false;
    if (done || redone)
    {
        modules.front().ResolveWirelessOuts();
        modules.front().RelinkWireless();
    }
    else if (undone)
    {
        for (const CInstRef& item : components)
        {
            item.ResolveWirelessOuts();
            item.RelinkWireless();
        }
    }
    return false;
}
