#include "window/GuiItemRef.h"

#include "core/InstWirelessIn.h"
#include "core/WirelessSender.h"
#include "platform/base/Collections.h"

CGuiItemRef::CGuiItemRef(CInst* pItem, CInst* pOwner)
    : m_pItem(dynamic_cast<CInstWirelessIn*>(pItem)), m_pOwner(dynamic_cast<CWirelessSender*>(pOwner))
{
}

CInst* CGuiItemRef::GetItem() const
{
    return m_pItem;
}

CInst* CGuiItemRef::GetOwner() const
{
    return m_pOwner;
}

int16_t CGuiItemRef::GetOrder() const
{
    if (!m_pItem || !m_pOwner)
        return -1;
    // The place in the list itself: the number kept in the receiver is
    // only brought up to date when the list is renumbered.
    CObArray receivers;
    m_pOwner->GetReceivers(receivers);
    for (int i = 0; i < receivers.GetSize(); i++)
        if (receivers[i] == m_pItem)
            return static_cast<int16_t>(i);
    return -1;
}

int CGuiItemRef::GetMaxOrder() const
{
    return m_pOwner ? m_pOwner->GetReceiverCount() - 1 : 0;
}

bool CGuiItemRef::MoveTo(int order) const
{
    const int current = GetOrder();
    if (current < 0 || order == current || order < 0 || order > GetMaxOrder())
        return false;
    // The sender finds the receiver by its kept number.
    m_pOwner->RenumberReceivers();
    m_pOwner->MoveReceiver(m_pItem, static_cast<int16_t>(order));
    return GetOrder() == order;
}

bool MoveGuiItemTo(const CGuiItemRef& layer, int order)
{
    return layer.MoveTo(order);
}
