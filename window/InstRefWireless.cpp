// CInstRef: stepping through a wireless component's partners, as the editor
// does on Tab and Shift+Tab to show each in turn.
#include "window/InstRef.h"

#include "core/InstWirelessIn.h"
#include "core/WirelessSender.h"

#include <algorithm>

namespace
{
constexpr int kWirelessIn = 402;

bool AnchorIsInput(const CInstRef& anchor)
{
    return !anchor.IsModule() && anchor.GetTypeId() == kWirelessIn;
}

// A copy of the anchor's partner list: stepping must not follow a list that
// changes under it.
std::vector<CInst*> PartnersOf(const CInstRef& anchor)
{
    std::vector<CInst*> partners;
    if (AnchorIsInput(anchor))
    {
        if (auto* pIn = dynamic_cast<CInstWirelessIn*>(anchor.Get()))
            for (int i = 0; i < pIn->GetSenderCount(); i++)
                partners.push_back(pIn->GetSender(i));
    }
    else if (auto* pOut = dynamic_cast<CWirelessSender*>(anchor.Get()))
    {
        CObArray receivers;
        pOut->GetReceivers(receivers);
        for (CObject* p : receivers)
            partners.push_back(static_cast<CInst*>(p));
    }
    return partners;
}

// The partner `step` places from current (+1 next, -1 previous), the
// anchor standing before the first and after the last.
CInstRef StepPartner(const CInstRef& anchor, const CInstRef& current, int step)
{
    if (!anchor.IsWireless())
        return CInstRef();
    const std::vector<CInst*> partners = PartnersOf(anchor);
    if (partners.empty())
        return anchor;
    const int count = static_cast<int>(partners.size());
    int at = -1;        // the anchor
    if (current != anchor)
    {
        const auto it = std::find(partners.begin(), partners.end(), current.Get());
        if (it == partners.end())
            return CInstRef();
        at = static_cast<int>(it - partners.begin());
    }
    // Positions -1 (the anchor) .. count - 1, stepped round.
    const int next = (at + 1 + step + count + 1) % (count + 1) - 1;
    return next == -1 ? anchor : CInstRef(partners[static_cast<size_t>(next)]);
}
}

CInstRef CInstRef::NextWirelessPartner(const CInstRef& anchor, const CInstRef& current)
{
    return StepPartner(anchor, current, 1);
}

CInstRef CInstRef::PreviousWirelessPartner(const CInstRef& anchor, const CInstRef& current)
{
    return StepPartner(anchor, current, -1);
}

int CInstRef::GetWirelessPartnerPosition(const CInstRef& anchor, const CInstRef& current, int* pCount,
                                         bool* pAnchorIsInput)
{
    const bool wireless = anchor.IsWireless();
    const std::vector<CInst*> partners = wireless ? PartnersOf(anchor) : std::vector<CInst*>();
    if (pCount)
        *pCount = static_cast<int>(partners.size());
    if (pAnchorIsInput)
        *pAnchorIsInput = wireless && AnchorIsInput(anchor);
    if (!wireless)
        return -1;
    if (current == anchor)
        return 0;
    const auto it = std::find(partners.begin(), partners.end(), current.Get());
    return it == partners.end() ? -1 : static_cast<int>(it - partners.begin()) + 1;
}
