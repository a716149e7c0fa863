// The engine's module synchronisation ids: issuing and clearing them over
// the root module's tree.
#include "audio/Synth.h"

#include "core/InstCustom.h"
#include "core/ModuleContents.h"

#include <vector>

namespace
{
constexpr uint32_t kLastModuleId = 65534;

void MarkUsedIds(CInstCustom* pModule, std::vector<bool>& used)
{
    used[pModule->GetModuleId()] = true;
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        if (pInst && pInst->IsModule())
            MarkUsedIds(static_cast<CInstCustom*>(pInst), used);
    }
}
}

uint16_t CSynth::NewModuleId()
{
    if (m_moduleIdCounter == 0xFFFF)
    {
        m_moduleIdCounter = 1;
        m_moduleIdsWrapped = true;
    }
    if (!m_moduleIdsWrapped)
        return m_moduleIdCounter++;
    // Wrapped: the first id the tree does not carry, from the counter up,
    // then from 1. A full tree gives 0, and the next search starts at 1.
    std::vector<bool> used(0x10000, false);
    if (CInstCustom* pRoot = GetRootModule())
        MarkUsedIds(pRoot, used);
    const uint32_t start = m_moduleIdCounter == 0 ? 1 : m_moduleIdCounter;
    uint16_t found = 0;
    for (uint32_t id = start; id <= kLastModuleId && found == 0; id++)
        found = used[id] ? 0 : uint16_t(id);
    for (uint32_t id = 1; id < start && found == 0; id++)
        found = used[id] ? 0 : uint16_t(id);
    m_moduleIdCounter = uint16_t(found + 1);
    return found;
}

void CSynth::ClearModuleIds()
{
    if (CInstCustom* pRoot = GetRootModule())
        pRoot->ClearModuleIds();
}
