// Wireless senders and receivers placed by type id, typed and captioned as
// the author would leave them, for the wireless link tests.
#pragma once
#include "components/data/InstWirelessOut.h"
#include "core/InstWirelessIn.h"
#include "tests/core/ModuleTestSupport.h"

inline CInstWirelessOut* PlaceSender(CInstCustom* pModule, const char* caption, int type)
{
    auto* p = static_cast<CInstWirelessOut*>(Place(pModule, 401, 0, 0, caption));
    p->SetInputType(0, type);
    return p;
}

inline CInstWirelessIn* PlaceReceiver(CInstCustom* pModule, const char* caption, int type)
{
    auto* p = static_cast<CInstWirelessIn*>(Place(pModule, 402, 0, 4, caption));
    p->SetOutputType(0, type);
    return p;
}
