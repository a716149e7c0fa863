// CModuleContents: adding, finding, taking out and putting back components
// and links, and deleting them with the module.
#include "core/ModuleContents.h"

#include "audio/Synth.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ScriptHost.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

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
        DeleteLeavingComponent(pInst);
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

// Puts the items into the list, each at the place it names (appended when
// that lies outside the list): the same as inserting them one by one, lowest
// place first, in one pass however many come back.
template <class T, class Place>
void InsertAtPlaces(CObArray& list, std::vector<T*> items, Place place)
{
    const auto key = [&](const T* p) { return place(p) < 0 ? INT32_MAX : static_cast<int32_t>(place(p)); };
    std::stable_sort(items.begin(), items.end(), [&](const T* a, const T* b) { return key(a) < key(b); });
    CObArray merged;
    merged.Reserve(list.GetSize() + static_cast<int>(items.size()));
    size_t next = 0;
    for (CObject* p : list)
    {
        while (next < items.size() && key(items[next]) <= merged.GetSize())
            merged.Add(items[next++]);
        merged.Add(p);
    }
    while (next < items.size())
        merged.Add(items[next++]);
    list = std::move(merged);
}
}

void CModuleContents::RemoveInst(CInst* pInst)
{
    for (int i = 0; i < m_insts.GetSize(); i++)
    {
        if (m_insts[i] == pInst)
        {
            m_insts.RemoveAt(i);
            TakeOut(pInst);
            Renumber();
            return;
        }
    }
}

void CModuleContents::TakeOut(CInst* pInst)
{
    CSynth* pSynth = m_owner ? m_owner->GetSynth() : nullptr;
    // A drag run by the component (or by one inside the module that goes)
    // cannot go on: the drags end while their links still lead up to the
    // front panel.
    if (pSynth && IsDragging(*pSynth, pInst))
        pSynth->EndAllDrags();
    pInst->Disable();
    if (pSynth)
    {
        pSynth->UnqueueRedraw(pInst);
        pSynth->ForgetShownWithin(pInst);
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

void CModuleContents::RemoveInsts(const std::vector<CInst*>& insts)
{
    const std::unordered_set<const CInst*> leaving(insts.begin(), insts.end());
    std::vector<CInst*> out;
    CObArray staying;
    for (CObject* p : m_insts)
    {
        if (p && leaving.count(static_cast<CInst*>(p)))
            out.push_back(static_cast<CInst*>(p));
        else
            staying.Add(p);
    }
    if (out.empty())
        return;
    CObArray keptLinks;
    for (int i = 0; i < m_links.GetSize(); i++)
    {
        auto* pLink = static_cast<CLink*>(m_links[i]);
        const bool leaves = pLink
                            && ((pLink->GetInput() && leaving.count(pLink->GetInput()->GetOwner()))
                                || (pLink->GetOutput() && leaving.count(pLink->GetOutput()->GetOwner())));
        if (leaves)
            pLink->RememberModulePosition(i);
        else
            keptLinks.Add(pLink);
    }
    // Each departing link already left the list above: with the list empty
    // meanwhile, the links' own leaving finds nothing to search (and keeps
    // the place just remembered), and a large removal stays linear.
    m_insts = std::move(staying);
    m_links.RemoveAll();
    for (CInst* pInst : out)
        TakeOut(pInst);
    m_links = std::move(keptLinks);
    Renumber();
}

void CModuleContents::RestoreInsts(const std::vector<CInst*>& insts)
{
    std::vector<CInst*> back;
    for (CInst* pInst : insts)
        if (pInst && pInst->GetParent() == m_owner)
            back.push_back(pInst);
    if (back.empty())
        return;
    InsertAtPlaces(m_insts, std::move(back), [](const CInst* p) { return p->GetArrayPosition(); });

    // Each component's links come back into an emptied list and are
    // gathered apart, so the list they join stays short while they are told.
    CObArray present = std::move(m_links);
    m_links.RemoveAll();
    std::vector<CLink*> arrived;
    for (auto it = insts.rbegin(); it != insts.rend(); ++it)
    {
        if (!*it || (*it)->GetParent() != m_owner)
            continue;
        (*it)->Enable();
        for (CObject* p : m_links)
            arrived.push_back(static_cast<CLink*>(p));
        m_links.RemoveAll();
    }
    m_links = std::move(present);
    InsertAtPlaces(m_links, std::move(arrived), [](const CLink* p) { return p->GetModulePosition(); });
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
