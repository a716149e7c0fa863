// CInstConnector: the link list bookkeeping shared by inputs and outputs.
#include "core/InstConnector.h"

#include "core/Inst.h"
#include "core/Link.h"
#include "platform/ui/MessageService.h"

#include <algorithm>
#include <vector>

CLink* CInstConnector::GetLink(int index) const
{
    if (index < 0 || index >= m_links.GetSize())
        return nullptr;
    return static_cast<CLink*>(m_links[index]);
}

bool CInstConnector::HasLink(const CLink* pLink) const
{
    for (CObject* p : m_links)
    {
        if (p == pLink)
            return true;
    }
    return false;
}

int CInstConnector::AddLink(CLink* pLink, bool renumber, bool sort)
{
    const int n = GetLinkCount();
    if (!CanTakeLink())
    {
        CString text;
        text.Format("%s::AddLink> a connector takes at most %d links", ClassName(), kMaxLinks);
        ShowMessage(text);
        return -1;
    }
    m_links.Add(pLink);
    if (renumber)
        Renumber();
    else if (sort)
    {
        if (n > 0)
            SortLinks();    // a list of one link is in order already
    }
    else
        SetPosition(pLink, n);
    return n;
}

int CInstConnector::RemoveLink(CLink* pLink)
{
    for (int i = 0; i < m_links.GetSize(); i++)
    {
        if (m_links[i] == pLink)
        {
            m_links.RemoveAt(i);
            break;
        }
    }
    Renumber();
    return GetLinkCount();
}

void CInstConnector::SortLinks()
{
    // Stable insertion sort in place: the list was sorted before the link
    // just added, so this is one pass and allocates nothing.
    for (auto it = m_links.begin() + (m_links.GetSize() > 0 ? 1 : 0); it < m_links.end(); ++it)
    {
        CObject* pMoving = *it;
        const int position = GetPosition(static_cast<CLink*>(pMoving));
        auto hole = it;
        while (hole != m_links.begin() && GetPosition(static_cast<CLink*>(*(hole - 1))) > position)
        {
            *hole = *(hole - 1);
            --hole;
        }
        *hole = pMoving;
    }
}

void CInstConnector::ReinsertLink(CLink* pLink)
{
    // A link already in the list (at its place or elsewhere) is never
    // entered twice: both ends would later delete it.
    if (!HasLink(pLink))
    {
        const int p = GetPosition(pLink);
        if (p > m_links.GetSize() - 1)
            m_links.Add(pLink);
        else
            m_links.InsertAt(p, pLink);
    }
    Renumber();
}

void CInstConnector::Renumber()
{
    for (int i = 0; i < m_links.GetSize(); i++)
        SetPosition(static_cast<CLink*>(m_links[i]), i);
}

const CString& CInstConnector::GetLabel() const
{
    static const CString s_empty;
    return m_pLabel ? *m_pLabel : s_empty;
}

void CInstConnector::SetLabel(const CString& label)
{
    if (label.IsEmpty())
        m_pLabel.reset();
    else if (m_pLabel)
        *m_pLabel = label;
    else
        m_pLabel = std::make_unique<CString>(label);
}

uint32_t CInstConnector::FreshTriggerId()
{
    return m_pOwner ? m_pOwner->NewTriggerId() : CInst::NewProcessTriggerId();
}

int CInstConnector::GetOwnerX()
{
    return m_pOwner ? m_pOwner->GetX() : 0;
}

int CInstConnector::GetOwnerY()
{
    return m_pOwner ? m_pOwner->GetY() : 0;
}

bool CInstConnector::IsOwner(const CInst* pInst)
{
    return m_pOwner == pInst;
}

int16_t CInstConnector::GetOwnerIndex()
{
    return m_pOwner ? m_pOwner->GetArrayPosition() : int16_t(-1);
}

CInst* CInstConnector::GetOwner()
{
    return m_pOwner;
}
