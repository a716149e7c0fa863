// Synchronisation ids over a document's module tree: modules carrying the
// same id are kept in step by the editor and show a mark on their box. The
// tree is the top of the module's own tree: the engine's root module for a
// module of the document, the module itself for one not placed yet.
#include "core/InstCustom.h"

#include "core/ModuleContents.h"

#include <algorithm>
#include <functional>

namespace
{
CInstCustom* TopOf(CInstCustom* pModule)
{
    while (pModule->GetParent())
        pModule = pModule->GetParent();
    return pModule;
}

// Every module of the tree below and including pModule, depth first.
void ForEachModule(CInstCustom* pModule, const std::function<void(CInstCustom*)>& visit)
{
    visit(pModule);
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        if (pInst && pInst->IsModule())
            ForEachModule(static_cast<CInstCustom*>(pInst), visit);
    }
}

// Modules at or below pModule carrying the id, the excluded subtree left out.
int CountCarrying(uint16_t id, CInstCustom* pModule, const CInstCustom* pExcluded)
{
    if (pModule == pExcluded)
        return 0;
    int count = pModule->GetModuleId() == id ? 1 : 0;
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        if (pInst && pInst->IsModule())
            count += CountCarrying(id, static_cast<CInstCustom*>(pInst), pExcluded);
    }
    return count;
}
}

bool CInstCustom::IsModuleIdUsed(uint16_t id, CInst* pModule, const CInst* pExcluded)
{
    if (id == 0 || !pModule || !pModule->IsModule() || pModule == pExcluded)
        return false;
    auto* p = static_cast<CInstCustom*>(pModule);
    if (p->GetModuleId() == id)
        return true;
    CModuleContents* pContents = p->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
        if (IsModuleIdUsed(id, pContents->GetInstAt(i), pExcluded))
            return true;
    return false;
}

int CInstCustom::CountModulesWithId()
{
    if (m_moduleId == 0)
        return 0;
    // Itself, and unless its sync display is suspended, the others of the
    // tree outside its own subtree.
    const bool others = m_pSynth && !(m_flags & kFlagEditorMark);
    return 1 + (others ? CountCarrying(m_moduleId, TopOf(this), this) : 0);
}

bool CInstCustom::HasDuplicateModuleId()
{
    if (!m_pSynth || m_moduleId == 0)
        return false;
    return IsModuleIdUsed(m_moduleId, TopOf(this), this);
}

void CInstCustom::ClearModuleIds()
{
    ForEachModule(this, [](CInstCustom* p) { p->SetModuleId(0); });
}

uint16_t CInstCustom::NewModuleId()
{
    uint16_t highest = 0;
    ForEachModule(TopOf(this), [&](CInstCustom* p) { highest = std::max(highest, p->GetModuleId()); });
    return static_cast<uint16_t>(highest + 1);
}
