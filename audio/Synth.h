// CSynth: the engine and context object of one document. This file holds
// what the schematic core reads and writes of it: trigger ids and the
// trigger mode, the fan-out and duplication counters, the engine's locks,
// loading and teardown state with the after-load list, and the shown
// module. Audio, compiling, scheduling and redraws are added to the same
// class by their own files.
#pragma once
#include "audio/SynthLists.h"
#include "platform/base/Object.h"
#include "platform/thread/Sync.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CInst;
class CInstCustom;

// The version every writer writes and every new module records.
int CurrentFileVersion();

// Owned by its document; built and destroyed on the main thread. Triggers
// started by timed events reach it from the audio-driver and timer threads
// too, so its counters are atomic.
class CSynth : public CObject
{
public:
    CSynth();
    ~CSynth() override;
    CSynth(const CSynth&) = delete;
    CSynth& operator=(const CSynth&) = delete;

// ---- Trigger ids and mode
    // Increments the counter and answers its new value.
    uint32_t NewTriggerId() { return m_triggerIdCounter.fetch_add(1) + 1; }
    CSynthLists& GetLists() { return *m_pLists; }
    int GetTriggerMode() const { return m_pLists->GetTriggerMode(); }

// ---- Counters
    // Above 0 while an output passes one trigger to several links.
    int GetFanOutCount() const { return m_fanOutCount.load(std::memory_order_relaxed); }
    void RaiseFanOut() { m_fanOutCount.fetch_add(1, std::memory_order_relaxed); }
    // Never below 0.
    void LowerFanOut();
    int GetDuplicationCount() const { return m_duplicationCount.load(std::memory_order_relaxed); }
    void RaiseDuplicationCount() { m_duplicationCount.fetch_add(1, std::memory_order_relaxed); }
    void LowerDuplicationCount() { m_duplicationCount.fetch_sub(1, std::memory_order_relaxed); }

// ---- Locks (recursive; a thread holding one may take it again)
    void LockCallback() { m_callbackLock.Lock(); }
    void UnlockCallback() { m_callbackLock.Unlock(); }
    // Held while module contents draw.
    void LockTriggers() { m_triggerLock.Lock(); }
    void UnlockTriggers() { m_triggerLock.Unlock(); }
    // Held around merging and switching arrays.
    void LockArrays() { m_arrayLock.Lock(); }
    void UnlockArrays() { m_arrayLock.Unlock(); }

// ---- Loading and teardown
    bool IsLoading() const { return m_loading; }
    void SetLoading(bool loading) { m_loading = loading; }
    // Components registered while loading (CInst::RegisterAfterLoad).
    void AddAfterLoad(CInst* pInst) { m_afterLoad.push_back(pInst); }
    // AfterDuplicate on every registered component in order; then the list
    // is empty. Components registered meanwhile wait for the next run.
    void RunAfterLoad();
    // Set while the document and this engine are being destroyed.
    bool IsClosing() const { return m_closing; }
    void SetClosing(bool closing) { m_closing = closing; }

// ---- View
    // The module whose schematic or front panel is shown.
    CInstCustom* GetCurrentModule() const { return m_pCurrentModule; }
    void SetCurrentModule(CInstCustom* pModule) { m_pCurrentModule = pModule; }
    // Drops the component from the deferred-redraw queues. No redraw is
    // queued before the redraw service exists, so there is nothing to drop.
    void UnqueueRedraw(CInst* pInst);

private:
    std::atomic<uint32_t> m_triggerIdCounter { 0 };
    std::unique_ptr<CSynthLists> m_pLists;
    std::atomic<int> m_fanOutCount { 0 };
    std::atomic<int> m_duplicationCount { 0 };
    CMutex m_callbackLock;
    CMutex m_triggerLock;
    CMutex m_arrayLock;
    bool m_loading = false;
    bool m_closing = false;
    std::vector<CInst*> m_afterLoad;    // not owned
    CInstCustom* m_pCurrentModule = nullptr;
};
