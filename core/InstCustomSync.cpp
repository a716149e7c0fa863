// Synchronisation ids over a document's module tree: modules carrying the
// same id are kept in step by the editor and show a mark on their box.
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
}

int CInstCustom::CountModulesWithId(int16_t id)
{
    if (id < 1)
        return 0;
    int count = 0;
    ForEachModule(TopOf(this), [&](CInstCustom* p) {
        if (p->GetModuleId() == id && !(p->GetFlags() & kFlagEditorMark))
            count++;
    });
    return count;
}

bool CInstCustom::HasDuplicateModuleId()
{
    if (m_moduleId < 1)
        return false;
    int count = 0;
    ForEachModule(TopOf(this), [&](CInstCustom* p) {
        if (p->GetModuleId() == m_moduleId)
            count++;
    });
    return count > 1;
}

int16_t CInstCustom::NewModuleId()
{
    int16_t highest = 0;
    ForEachModule(TopOf(this), [&](CInstCustom* p) { highest = std::max(highest, p->GetModuleId()); });
    return static_cast<int16_t>(highest + 1);
}
