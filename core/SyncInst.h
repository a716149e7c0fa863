// CSyncInst: the base of components that receive data on worker threads
// (devices, sockets, serial ports, video, audio input) and handle it on the
// main thread through sync events. The records and the queue are
// SyncEvent.h's.
#pragma once
#include "core/Inst.h"

class SyncEvent;
class SyncLink;

// A derived component must stop its worker threads (or stop them posting)
// before this base's destructor runs: PostSyncEvent reads the component.
class CSyncInst : public CInst
{
public:
    CSyncInst(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // Main thread: records still queued for the component are dropped
    // unread; the link goes with the last of them.
    ~CSyncInst() override;

    // Any thread: queues the record for OnSyncEvent on the main thread; the
    // queue owns it from then on. Null, and a record posted before, are
    // ignored.
    void PostSyncEvent(SyncEvent* pEvent);
    // Main thread, under the global audio lock: one record; the base ignores it.
    virtual void OnSyncEvent(SyncEvent* pEvent) {}

    SyncLink* GetSyncLink() const { return m_pLink; }

private:
    SyncLink* m_pLink;      // our reference; never null while we live
};
