// CWirelessSender: the search root shared by every sender.
#include "core/WirelessSender.h"

#include "core/InstCustom.h"

CInstCustom* CWirelessSender::GetSearchRoot()
{
    CInstCustom* pModule = GetParent();
    if (pModule && IsModuleWirelessOut())
        return pModule->GetParent();
    return pModule;
}
