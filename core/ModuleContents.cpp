// CModuleContents: adding, finding, taking out and putting back components
// and links, and deleting them with the module.
#include "core/ModuleContents.h"

#include "audio/Synth.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/Link.h"

#include <unordered_map>

CModuleContents::~CModuleContents()
{
    // A component's connectors delete its links and take them out of
    // m_links as they go, so only detached leftovers remain afterwards.
    // Meanwhile RemoveLink finds a link through an index of the positions
    // and leaves an empty entry: a large module's teardown stays linear.
    std::unordered_map<const CLink*, int> positions;
    positions.reserve(size_t(m_links.GetSize()));
    for (int i = 0; i < m_links.GetSize(); i++)
        positions.emplace(static_cast<const CLink*>(m_links[i]), i);
    m_pTeardownPositions = &positions;
    // A slot is emptied before its component goes: walks that a
    // component's teardown starts (a property refreshing its channel) see
    // an empty slot, never a deleted component.
    for (int i = 0; i < m_insts.GetSize(); i++)
    {
        CInst* pInst = static_cast<CInst*>(m_insts[i]);
        m_insts[i] = nullptr;
        delete pInst;
    }
    m_insts.RemoveAll();
    m_pTeardownPositions = nullptr;
    for (int i = m_links.GetSize() - 1; i >= 0; i--)
        delete static_cast<CLink*>(m_links[i]);
    m_links.RemoveAll();
}

void CModuleContents::AddInstance(CInst* pInst)
{
    const int position = m_insts.Add(pInst);
    if (pInst)
        pInst->SetArrayPosition(static_cast<int16_t>(position));
}

namespace
{
// True when pInst, or a component inside it, is in the engine's drag list.
bool IsDragging(CSynth& synth, CInst* pInst)
{
    for (CInst* pDragging : synth.GetDragInsts())
    {
        for (CInst* p = pDragging; p; p = p->GetParent())
        {
            if (p == pInst)
                return true;
        }
    }
    return false;
}
}

void CModuleContents::RemoveInst(CInst* pInst)
{
    for (int i = 0; i < m_insts.GetSize(); i++)
    {
        if (m_insts[i] == pInst)
        {
            m_insts.RemoveAt(i);
            CSynth* pSynth = m_owner ? m_owner->GetSynth() : nullptr;
            // A drag run by the component (or by one inside the module that
            // goes) cannot go on: the drags end while their links still lead
            // up to the front panel.
            if (pSynth && IsDragging(*pSynth, pInst))
                pSynth->EndAllDrags();
            pInst->Disable();
            if (pSynth)
            {
                pSynth->UnqueueRedraw(pInst);
                pSynth->ForgetShownWithin(pInst);
            }
            Renumber();
            return;
        }
    }
}

void CModuleContents::RestoreInst(CInst* pInst)
{
    if (!pInst)
        return;
    const int position = pInst->GetArrayPosition();
    if (position >= 0 && position < m_insts.GetSize())
        m_insts.InsertAt(position, pInst);
    else
        m_insts.Add(pInst);
    pInst->Enable();
    Renumber();
}

void CModuleContents::Renumber()
{
    for (int i = 0; i < m_insts.GetSize(); i++)
    {
        if (CInst* pInst = static_cast<CInst*>(m_insts[i]))
            pInst->SetArrayPosition(static_cast<int16_t>(i));
    }
}

bool CModuleContents::ContainsInst(const CInst* pInst) const
{
    for (CObject* p : m_insts)
    {
        if (p == pInst)
            return true;
    }
    return false;
}

CInst* CModuleContents::FindControlOwner(int controlId) const
{
    for (CObject* p : m_insts)
    {
        auto* pInst = static_cast<CInst*>(p);
        if (pInst && pInst->OwnsControlId(controlId))
            return pInst;
    }
    return nullptr;
}

CInst* CModuleContents::GetInstAt(int position) const
{
    if (position < 0 || position >= m_insts.GetSize())
        return nullptr;
    return static_cast<CInst*>(m_insts[position]);
}

void CModuleContents::AddLink(CLink* pLink)
{
    m_links.Add(pLink);
}

void CModuleContents::InsertLink(CLink* pLink, int position)
{
    if (position < 0 || position >= m_links.GetSize())
        m_links.Add(pLink);
    else
        m_links.InsertAt(position, pLink);
}

int CModuleContents::RemoveLink(CLink* pLink)
{
    if (m_pTeardownPositions)
    {
        const auto found = m_pTeardownPositions->find(pLink);
        if (found == m_pTeardownPositions->end())
            return -1;
        const int position = found->second;
        m_links.SetAt(position, nullptr);
        m_pTeardownPositions->erase(found);
        return position;
    }
    for (int i = 0; i < m_links.GetSize(); i++)
    {
        if (m_links[i] == pLink)
        {
            m_links.RemoveAt(i);
            return i;
        }
    }
    return -1;
}

bool CModuleContents::ContainsLink(const CLink* pLink) const
{
    for (CObject* p : m_links)
    {
        if (p == pLink)
            return true;
    }
    return false;
}

CLink* CModuleContents::GetLinkAt(int index) const
{
    if (index < 0 || index >= m_links.GetSize())
        return nullptr;
    return static_cast<CLink*>(m_links[index]);
}
