// CModuleContents::CountItems: the statistics of a module tree that the
// engine's count and the save progress read.
#include "core/ModuleContents.h"

#include "core/InstCustom.h"

#include <algorithm>

void CModuleContents::CountItems(CItemCounts& counts, bool modules, bool primitives, bool links,
                                 bool duplicateIds) const
{
    const bool inPanel = counts.panelLevel > 0;
    counts.entered++;
    counts.deepest = std::max(counts.deepest, counts.entered);
    for (int i = 0; i < GetInstCount(); i++)
    {
        CInst* p = GetInstAt(i);
        if (!p)
            continue;
        if (p->IsModule())
        {
            auto* pModule = static_cast<CInstCustom*>(p);
            if (duplicateIds && pModule->HasDuplicateModuleId())
                counts.duplicateIds++;
            if (modules)
                (inPanel ? counts.panelModules : counts.modules)++;
            pModule->GetContents()->CountItems(counts, modules, primitives, links, duplicateIds);
        }
        else if (primitives)
        {
            (inPanel ? counts.panelPrimitives : counts.primitives)++;
        }
        CInstCustom* pPanel = p->HasPropertyPanel() ? p->GetPropertyPanelModule() : nullptr;
        if (pPanel)
        {
            counts.panelLevel++;
            pPanel->GetContents()->CountItems(counts, modules, primitives, links, duplicateIds);
            counts.panelLevel--;
        }
    }
    if (links)
        (inPanel ? counts.panelLinks : counts.links) += GetLinkCount();
}
