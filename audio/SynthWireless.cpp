// CSynth: the engine's list of wireless outputs, the resolution of their
// stored receiver paths after a load and the relink after every edit.
#include "audio/Synth.h"

#include "core/WirelessSender.h"
#include "platform/ui/MessageService.h"

#include <algorithm>

void CSynth::AddWirelessOut(CWirelessSender* pSender)
{
    if (pSender)
        m_wirelessOuts.push_back(pSender);
}

void CSynth::RemoveWirelessOut(CWirelessSender* pSender)
{
    std::erase(m_wirelessOuts, pSender);
}

void CSynth::ResolveAllWireless()
{
    std::vector<CString> failures;
    // A sender may leave the list while it relinks: walk a copy.
    const std::vector<CWirelessSender*> senders = m_wirelessOuts;
    for (CWirelessSender* pSender : senders)
        pSender->ResolveLoadedReceivers(failures);
    if (failures.empty())
        return;
    // One box, not one per broken path: the first message as it stands,
    // the others counted.
    CString text = failures.front();
    if (failures.size() > 1)
    {
        CString more;
        more.Format("\n(and %d more wireless links that could not be restored; all were relinked by search)",
                    static_cast<int>(failures.size() - 1));
        text += more;
    }
    ShowMessage(text);
}

void CSynth::RelinkAllWireless()
{
    CGlobalAudioLock lock;
    const std::vector<CWirelessSender*> senders = m_wirelessOuts;
    for (CWirelessSender* pSender : senders)
        pSender->RemoveAllReceivers();
    for (CWirelessSender* pSender : senders)
        pSender->RelinkReceivers();
}
