// CInstCustom: the wireless walks: finding senders up the tree, offering
// receivers down the tree to a sender, and relinking every sender.
#include "core/InstCustom.h"

#include "core/InstWirelessIn.h"
#include "core/ModuleContents.h"
#include "core/ModulePanelParts.h"
#include "core/WirelessSender.h"

namespace
{

// Links wireless senders and receivers over nested modules. The Find walks climb from a module
// through its parents and gather senders; CollectWirelessReceivers goes down and offers receivers
// to one sender, stopping where another matching sender takes over. RelinkWireless gathers the
// senders a change touches and has them rebuild their receiver lists. Module senders count one
// level up, among the contents of the module around their own. The hidden senders of a module's
// enabled GUI and properties parts take part as well.
CWirelessSender* AsSender(CInst* p)
{
    return p && p->IsWirelessOut() ? static_cast<CWirelessSender*>(p) : nullptr;
}

// A negative type turns the channel test off, leaving only the match against pSender. With a type
// of 0 or more, either match is enough, so one search can cover two channels.
bool MatchesEither(CWirelessSender* pCandidate, CWirelessSender* pSender, int type, const CString& label)
{
    return pCandidate->MatchesSender(pSender) || (type >= 0 && pCandidate->MatchesChannel(type, label));
}

bool ReceiverMatches(CWirelessSender* pCandidate, CInstWirelessIn* pReceiver, int type, const CString& label)
{
    return (pReceiver && pCandidate->MatchesReceiver(pReceiver))
        || (type >= 0 && pCandidate->MatchesChannel(type, label));
}

// The module senders directly inside pSub that pass the test, last first.
template <class Test>
void ModuleSendersIn(CInstCustom* pSub, CObArray& list, Test test)
{
    CModuleContents* pContents = pSub->GetContents();
    for (int i = pContents->GetInstCount() - 1; i >= 0; i--)
    {
        CWirelessSender* p = AsSender(pContents->GetInstAt(i));
        if (p && p->IsModuleWirelessOut() && test(p))
            list.Add(p);
    }
}

// The plain senders of the contents and the module senders of their
// sub-modules that pass the test, last component first.
template <class Test>
void SendersHere(CModuleContents* pContents, CObArray& list, Test test)
{
    for (int i = pContents->GetInstCount() - 1; i >= 0; i--)
    {
        CInst* p = pContents->GetInstAt(i);
        if (CWirelessSender* pCandidate = AsSender(p))
        {
            // A module sender lying directly in these contents is passed over, since it serves the
            // level above; those of the sub-modules are picked up below.
            if (!pCandidate->IsModuleWirelessOut() && test(pCandidate))
                list.Add(pCandidate);
        }
        else if (p && p->IsModule())
        {
            ModuleSendersIn(static_cast<CInstCustom*>(p), list, test);
        }
    }
}

bool HoldsMatchingModuleSender(CInstCustom* pSub, CWirelessSender* pSender)
{
    CObArray found;
    ModuleSendersIn(pSub, found, [&](CWirelessSender* p) { return p->MatchesSender(pSender); });
    return found.GetSize() > 0;
}

// The hidden senders of the enabled parts.
void HiddenSenders(CInstCustom* pModule, CWirelessSender* out[2])
{
    // A disabled part leaves null in its slot, so callers must test both entries.
    out[0] = pModule->IsGuiEnabled() ? pModule->GetGuiWirelessOut() : nullptr;
    out[1] = pModule->IsPropertiesEnabled() ? pModule->GetPropertiesWirelessOut() : nullptr;
}

}

void CInstCustom::FindWirelessOuts(CWirelessSender* pSender, int type, const CString& label, CObArray& list)
{
    SendersHere(m_contents, list, [&](CWirelessSender* c) { return MatchesEither(c, pSender, type, label); });
    CWirelessSender* hidden[2];
    HiddenSenders(this, hidden);
    for (CWirelessSender* pHidden : hidden)
    {
        if (!pHidden)
            continue;
        if (pHidden->MatchesSender(pSender))
            list.Add(pHidden);
        if (type >= 0 && pHidden->MatchesChannel(type, label))
            list.Add(pHidden);
    }
    // Climbs only while nothing was found, so the nearest level with a match ends the search. The
    // test is on the list itself, so the caller must pass it in empty.
    if (list.GetSize() == 0 && m_pParentInstCustom)
        m_pParentInstCustom->FindWirelessOuts(pSender, type, label, list);
}

void CInstCustom::FindWirelessOutsForReceiver(CInstWirelessIn* pReceiver, int type, const CString& label,
                                              CObArray& list)
{
    SendersHere(m_contents, list, [&](CWirelessSender* c) { return ReceiverMatches(c, pReceiver, type, label); });
    CWirelessSender* hidden[2];
    HiddenSenders(this, hidden);
    for (CWirelessSender* pHidden : hidden)
        if (pHidden && ReceiverMatches(pHidden, pReceiver, type, label))
            list.Add(pHidden);
    // Climbs to the top whether or not something matched, so the list holds the senders of every
    // level, nearest first.
    if (m_pParentInstCustom)
        m_pParentInstCustom->FindWirelessOutsForReceiver(pReceiver, type, label, list);
}

void CInstCustom::CollectWirelessReceivers(CInstCustom* pModule, CWirelessSender* pSender)
{
    if (!pModule || !pSender)
        return;
    const bool moduleSender = pSender->IsModuleWirelessOut();
    // A module sender serves the outside of its module, so the walk turns back at its own parent.
    if (moduleSender && pModule == pSender->GetParent())
        return;
    const bool isRoot = pModule == pSender->GetSearchRoot();
    bool descend = true;
    // The search root is exempt from these checks: no sender in it can stop the walk, and its own
    // receivers are not offered.
    if (!isRoot)
    {
        CModuleContents* pContents = pModule->GetContents();
        for (int i = 0; i < pContents->GetInstCount() && descend; i++)
        {
            CWirelessSender* p = AsSender(pContents->GetInstAt(i));
            // Another plain sender that matches takes over the levels below. Receivers directly in
            // this module are still offered further down.
            if (p && !p->IsModuleWirelessOut() && p->MatchesSender(pSender))
                descend = false;
        }
        CWirelessSender* hidden[2];
        HiddenSenders(pModule, hidden);
        for (CWirelessSender* pHidden : hidden)
            if (pHidden && pHidden->MatchesSender(pSender))
                descend = false;
        // The hidden GUI receiver is offered even if a sender above has already stopped the
        // descent; if it is taken, the descent stops too.
        if (pModule->IsGuiEnabled() && pSender->AddReceiver(pModule->GetGuiWirelessIn()))
            descend = false;
    }
    bool all = descend;
    CModuleContents* pContents = pModule->GetContents();
    if (!isRoot && descend)
    {
        for (int i = 0; i < pContents->GetInstCount() && all; i++)
        {
            CInst* p = pContents->GetInstAt(i);
            // One sub-module with a matching module sender narrows the walk to such sub-modules.
            // If A holds one and B does not, only A is entered, and property panels are left out
            // too.
            if (p && p->IsModule() && HoldsMatchingModuleSender(static_cast<CInstCustom*>(p), pSender))
                all = false;
        }
    }
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* p = pContents->GetInstAt(i);
        if (!p)
            continue;
        // Must come before the descend test, or a module whose descent was stopped would lose its
        // own receivers.
        if (!isRoot && p->IsWirelessIn())
        {
            pSender->AddReceiver(static_cast<CInstWirelessIn*>(p));
            continue;
        }
        if (!descend)
            continue;
        if (p->IsModule())
        {
            auto* pSub = static_cast<CInstCustom*>(p);
            if (all || HoldsMatchingModuleSender(pSub, pSender))
                CollectWirelessReceivers(pSub, pSender);
        }
        else if (all && p->HasPropertyPanel())
        {
            // The panel's module is walked like a sub-module, under the same rules.
            if (CInstCustom* pPanel = p->GetPropertyPanelModule())
                CollectWirelessReceivers(pPanel, pSender);
        }
    }
}

void CInstCustom::ResolveWirelessOuts()
{
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* p = m_contents->GetInstAt(i);
        // Unlike RefindReceivers, this does not empty the receiver lists first.
        if (CWirelessSender* pSender = AsSender(p))
            pSender->RelinkReceivers();
        else if (p && p->IsModule())
            static_cast<CInstCustom*>(p)->ResolveWirelessOuts();
    }
    CWirelessSender* hidden[2];
    HiddenSenders(this, hidden);
    for (CWirelessSender* pHidden : hidden)
        if (pHidden)
            pHidden->RelinkReceivers();
}

void CInstCustom::CollectUnlinkedWirelessIns(CObArray& list)
{
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* p = m_contents->GetInstAt(i);
        if (!p)
            continue;
        if (p->IsWirelessIn() && static_cast<CInstWirelessIn*>(p)->GetSenderCount() == 0)
            list.Add(p);
        else if (p->IsModule())
            static_cast<CInstCustom*>(p)->CollectUnlinkedWirelessIns(list);
    }
    CInstWirelessIn* pHidden = GetGuiWirelessIn();
    if (pHidden && pHidden->GetSenderCount() == 0)
        list.Add(pHidden);
}

void CInstCustom::CollectWirelessOuts(CObArray& list)
{
    ModuleSendersIn(this, list, [](CWirelessSender*) { return true; });
}

bool CInstCustom::HasActiveWirelessOut()
{
    CObArray list;
    CollectWirelessOuts(list);
    return list.GetSize() > 0;
}

namespace
{
void RefindReceivers(const CObArray& senders)
{
    for (CObject* p : senders)
    {
        auto* pSender = static_cast<CWirelessSender*>(p);
        // Emptied before relinking, so that a receiver which no longer belongs to this sender does
        // not stay in its list.
        pSender->RemoveAllReceivers();
        pSender->RelinkReceivers();
    }
}
}

void CInstCustom::RelinkWireless(CInst* pChanged, int type, const CString& label)
{
    if (!pChanged)
        return;
    if (CWirelessSender* pSender = AsSender(pChanged))
    {
        // Receivers of the old channel may fall back to other senders of it.
        CInstCustom* pSearch = pSender->IsModuleWirelessOut() && m_pParentInstCustom
                                   ? m_pParentInstCustom->GetParent()
                                   : m_pParentInstCustom;
        // The search starts at this module's parent for a plain sender and one level higher for a
        // module sender. At the top there is nothing to search, and only the changed sender is
        // relinked.
        if (pSearch)
        {
            CObArray senders;
            pSearch->FindWirelessOuts(pSender, type, label, senders);
            RefindReceivers(senders);
        }
        pSender->RemoveAllReceivers();
        pSender->RelinkReceivers();
    }
    else if (pChanged->IsWirelessIn())
    {
        auto* pReceiver = static_cast<CInstWirelessIn*>(pChanged);
        // Links are made from the sender's side: the receiver only forgets its senders, and each
        // sender in reach then rebuilds its list and may take it again.
        pReceiver->ClearSenders();
        if (m_pParentInstCustom)
        {
            CObArray senders;
            m_pParentInstCustom->FindWirelessOutsForReceiver(pReceiver, type, label, senders);
            RefindReceivers(senders);
        }
    }
    else if (pChanged->IsModule())
    {
        auto* pModule = static_cast<CInstCustom*>(pChanged);
        CObArray receivers;
        // Only receivers without a sender need a search. They are gathered before any relinking,
        // so one that gets linked in an earlier round is still handled in its turn.
        pModule->CollectUnlinkedWirelessIns(receivers);
        for (CObject* p : receivers)
        {
            CObArray senders;
            // Type -1 leaves only the match against the receiver itself. The search starts in this
            // module, not in its parent.
            FindWirelessOutsForReceiver(static_cast<CInstWirelessIn*>(p), -1, CString(), senders);
            RefindReceivers(senders);
        }
        if (pModule->HasActiveWirelessOut())
        {
            CObArray outs;
            pModule->CollectWirelessOuts(outs);
            // Called on pModule so that the parents are counted from there. Each entry is a sender
            // and takes the first branch, so this goes no deeper.
            for (CObject* p : outs)
                pModule->RelinkWireless(static_cast<CInst*>(p), -1, CString());
        }
    }
}
