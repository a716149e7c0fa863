/*
 * Supplies the defaults of an edit action: no copy for another module, no work after an edit, and
 * a record body holding just the module reference, which loading resolves from the editor's root
 * module.
 */
#include "editor/actions/Action.h"

#include "editor/modifier/SchematicModifier.h"
#include "platform/file/Archive.h"

ModifierAction::ModifierAction(CSchematicModifier* pModifier, uint8_t actionFlag)
    : modifier(pModifier), flag(actionFlag)
{
    if (pModifier)
        module = pModifier->GetCurrentModule();
}

std::unique_ptr<ModifierAction> ModifierAction::CloneInto(const CInstRef&, const CInstRef&)
{
    return nullptr;
}

void ModifierAction::AfterEditRefresh(bool, bool, bool)
{
}

bool ModifierAction::AfterEditWireless(bool, bool, bool)
{
    return false;
}

bool ModifierAction::SaveBin(CArchive& ar)
{
    module.SaveBin(ar);
    return true;
}

bool ModifierAction::LoadBin(CArchive& ar)
{
    // Without an editor the root reference is made from null.
    module.LoadPath(ar, CInstRef(modifier ? modifier->GetRootModule().Get() : nullptr));
    return true;
}
