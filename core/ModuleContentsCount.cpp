// CModuleContents::CountItems: the statistics of a module tree that the
// engine's count and the save progress read.
#include "core/ModuleContents.h"

#include "core/InstCustom.h"

#include <algorithm>

namespace
{

// Whether a module at or below m, other than the excluded one's subtree,
// carries the id.
bool IsModuleIdUsed(int16_t id, CInst* m, const CInst* pExcluded)
{
    if (id < 1 || !m || !m->IsModule() || m == pExcluded)
        return false;
    auto* pModule = static_cast<CInstCustom*>(m);
    if (pModule->GetModuleId() == id)
        return true;
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
        if (IsModuleIdUsed(id, pContents->GetInstAt(i), pExcluded))
            return true;
    return false;
}

// The top of the module's tree: the engine's root module for a module of
// the document; a tree outside it (an editor module, a module not yet
// placed) answers for itself.
CInstCustom* TreeRoot(CInstCustom* pModule)
{
    CInstCustom* pTop = pModule;
    while (pTop->GetParent())
        pTop = pTop->GetParent();
    return pTop;
}

bool HasDuplicateModuleId(CInstCustom* pModule)
{
    if (!pModule->GetSynth() || pModule->GetModuleId() < 1)
        return false;
    return IsModuleIdUsed(pModule->GetModuleId(), TreeRoot(pModule), pModule);
}

}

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
            if (duplicateIds && HasDuplicateModuleId(pModule))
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
