// CWirelessSender: the search root shared by every sender, and the end of a
// link on both sides.
#include "core/WirelessSender.h"

#include "core/InstCustom.h"
#include "core/InstWirelessIn.h"
#include "core/WirelessMark.h"

CInstCustom* CWirelessSender::GetSearchRoot()
{
    CInstCustom* pModule = GetParent();
    if (pModule && IsModuleWirelessOut())
        return pModule->GetParent();
    return pModule;
}

void CWirelessSender::Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip)
{
    CInst::Draw(graphics, scale, pHost, pClip);
    DrawWirelessMark(graphics, WirelessEnd::Sender, GetX() * scale, GetY() * scale, scale, GetReceiverCount() > 0);
}

void CWirelessSender::DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom)
{
    CInst::DrawZoomed(graphics, px, py, zoom);
    DrawWirelessMark(graphics, WirelessEnd::Sender, px, py, zoom, GetReceiverCount() > 0);
}

void UnlinkWireless(CWirelessSender* pSender, CInstWirelessIn* pReceiver)
{
    if (!pSender || !pReceiver)
        return;
    pSender->ForgetReceiver(pReceiver);
    pReceiver->ForgetSender(pSender);
}
