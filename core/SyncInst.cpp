// CSyncInst: the link to its queued records and posting.
#include "core/SyncInst.h"

#include "core/SyncEvent.h"

CSyncInst::CSyncInst(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y), m_pLink(new SyncLink(this))
{
}

CSyncInst::~CSyncInst()
{
    m_pLink->ClearOwner();
    m_pLink->Release();
}

void CSyncInst::PostSyncEvent(SyncEvent* pEvent)
{
    // A record with a link is queued already (or being delivered): the
    // queue owns it, and a second entry would destroy it twice.
    if (!pEvent || pEvent->GetLink())
        return;
    pEvent->SetLink(m_pLink->AddRef());
    SyncEventQueue::Instance().Append(pEvent);
}
