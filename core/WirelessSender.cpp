// CWirelessSender: the search root shared by every sender, and the end of a
// link on both sides.
#include "core/WirelessSender.h"

#include "core/InstCustom.h"
#include "core/InstWirelessIn.h"

CInstCustom* CWirelessSender::GetSearchRoot()
{
    CInstCustom* pModule = GetParent();
    if (pModule && IsModuleWirelessOut())
        return pModule->GetParent();
    return pModule;
}

void UnlinkWireless(CWirelessSender* pSender, CInstWirelessIn* pReceiver)
{
    if (!pSender || !pReceiver)
        return;
    pSender->ForgetReceiver(pReceiver);
    pReceiver->ForgetSender(pSender);
}
