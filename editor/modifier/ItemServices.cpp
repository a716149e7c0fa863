// The operations edit actions change the module tree through: taking
// components out of their modules and putting them back.
#include "editor/modifier/SchematicModifier.h"

#include "audio/Synth.h"

void CSchematicModifier::DeleteItems(const std::vector<CInstRef>& items)
{
    if (items.empty())
        return;
    for (const CInstRef& item : items)
        ForgetNavigationWithin(item);
    {
        // The audio thread runs the compiled schematic over these modules:
        // it must not see one half taken apart.
        CGlobalAudioLock lock;
        for (const CInstRef& item : items)
            item.RemoveFromModule();
    }
    ClearSelection(true);
}

void CSchematicModifier::RestoreItems(const std::vector<CInstRef>& items)
{
    if (items.empty())
        return;
    CGlobalAudioLock lock;
    // Items removed in list order go back last first, so each returns to
    // its own array position.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        it->RestoreToModule();
    items.front().UpdateParentConnectors();
}
