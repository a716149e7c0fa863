// CInstCustom and CModuleContents: the preset components a module keeps
// (manager, children) and the walks that find them over the module tree.
#include "core/InstCustom.h"

#include "core/ModuleContents.h"
#include "core/PresetManagerBase.h"

namespace
{

// Finds preset components over nested modules. GetPresetManager and FindPresetManager call each
// other: a module answers with its own manager, else its contents ask each sub-module in turn, so
// the first hit, depth first, wins. FindPresetTargetUp climbs the parents instead.
CInstCustom* ModuleAt(const CModuleContents& contents, int i)
{
    CInst* p = contents.GetInstAt(i);
    return p && p->IsModule() ? static_cast<CInstCustom*>(p) : nullptr;
}

}

CInst* CInstCustom::GetPresetManager() const
{
    return m_presetManager ? m_presetManager : m_contents->FindPresetManager();
}

CInst* CModuleContents::FindPresetManager() const
{
    for (int i = 0; i < GetInstCount(); i++)
    {
        if (CInstCustom* pModule = ModuleAt(*this, i))
            if (CInst* pFound = pModule->GetPresetManager())
                return pFound;
    }
    return nullptr;
}

void CInstCustom::ClearPresetChildren(CInst* pPresetChildren)
{
    // A component that is no longer the registered one changes nothing here, so a newer
    // registration survives.
    if (m_presetChildren == pPresetChildren)
        m_presetChildren = nullptr;
}

void CInstCustom::CollectPresetInParent(CObArray& array)
{
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* p = m_contents->GetInstAt(i);
        if (!p)
            continue;
        if (p->IsPresetInParent())
            array.Add(p);
        CInstCustom* pModule = ModuleAt(*m_contents, i);
        // A sub-module with its own manager keeps its contents to itself; the sub-module may still
        // have been added above.
        if (pModule && !pModule->m_presetManager)
            pModule->CollectPresetInParent(array);
    }
}

CInst* CInstCustom::FindPresetTargetUp(CInstCustom* pModule)
{
    for (; pModule != nullptr; pModule = pModule->GetParent())
    {
        auto* pManager = dynamic_cast<CPresetManagerBase*>(pModule->m_presetManager);
        // A level needs both a real manager and a children component; failing that, or with no
        // target found, the parent is tried.
        if (pManager == nullptr || pModule->m_presetChildren == nullptr)
            continue;
        if (CInst* pTarget = pManager->FindChildTarget())
            return pTarget;
    }
    return nullptr;
}

void CInstCustom::UpdatePresetManager()
{
    // A stand-in registered in place of a manager (no manager class) has no
    // lists to rebuild.
    if (auto* pManager = dynamic_cast<CPresetManagerBase*>(m_presetManager))
        pManager->RebuildLists();
}
