// CWirelessSender: the search root shared by every sender, and the end of a
// link on both sides.
#include "core/WirelessSender.h"

#include "core/InstCustom.h"
#include "core/InstWirelessIn.h"
#include "core/WirelessMark.h"

CInstCustom* CWirelessSender::GetSearchRoot()
{
    CInstCustom* pModule = GetParent();
    // A module sender speaks for the module that holds it, so its search begins one level higher;
    // that parent can be null as well, and callers must allow for it.
    if (pModule && IsModuleWirelessOut())
        return pModule->GetParent();
    return pModule;
}

void CWirelessSender::Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip)
{
    DrawWithWirelessMark(*this, WirelessEnd::Sender, GetReceiverCount() > 0, graphics, scale, pHost, pClip);
}

void CWirelessSender::DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom)
{
    DrawZoomedWithWirelessMark(*this, WirelessEnd::Sender, GetReceiverCount() > 0, graphics, px, py, zoom);
}

void UnlinkWireless(CWirelessSender* pSender, CInstWirelessIn* pReceiver)
{
    if (!pSender || !pReceiver)
        return;
    // ForgetReceiver tells the receiver nothing, so ForgetSender has to follow it; otherwise the
    // receiver would go on listing a sender that may be deleted.
    pSender->ForgetReceiver(pReceiver);
    pReceiver->ForgetSender(pSender);
}
