// CInstPhidgets: the base of every Phidgets board component. It owns the
// board's library handle (platform/devices/phidgets: the simulated boards
// while "Simulated Devices" is set, else the vendor's library), opens the
// board from the "Conn" text on "Start", follows attachment and detachment,
// closes boards of models the kind does not accept, re-sends the linked
// inputs to a board that attaches, and turns the library's callbacks (on
// its threads) into sync records handled on the main thread.
// CInstPhidgetsIfKit adds the interface kits' sensor and input callbacks.
#pragma once
#include "components/io/devices/IOComponentBases.h"
#include "platform/devices/phidgets/PhidgetsLink.h"

#include <atomic>
#include <memory>

class CInstPhidgets : public CInstIOComponentBase
{
public:
    // Event tags of every kind; the kinds' data use 1 upward.
    static constexpr int kTagAttach = 0;
    static constexpr int kTagDetach = -1;
    // While this many of a board's value records wait for the main thread,
    // further values are dropped (attach and detach always pass).
    static constexpr int kMaxWaiting = 4096;

    CInstPhidgets(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPhidgets() override;

    // Once loaded: every output sends a trigger, in index order.
    void AfterDuplicate() override;
    // Output 0: attached; others false.
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    // Input 0 opens the board; the kinds handle 2 upward first.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void StopRunning() override;
    bool NeedsPhidgets() override { return true; }
    // Counts the record off the board's waiting ones, then OnBoardEvent.
    void OnSyncEvent(SyncEvent* pEvent) final;

    bool IsAttached() const { return m_attached; }
    // Values dropped while the waiting records were at their bound.
    int GetDroppedCount() const { return m_dropped.load(); }
    int GetWaitingCount() const { return m_waiting.load(); }

    // Closes and frees the handle once no callback of it runs; callbacks
    // after this do nothing. The most derived kind calls it first thing in
    // its destructor (TPhidgetsKind), so no callback sees a kind half gone.
    void ReleaseBoard();

protected:
    // CreateHandle, then SetHandlers.
    virtual void CreateDevice();
    // The kind makes its handle here (MakeHandle).
    virtual void CreateHandle() {}
    // Kinds register their callbacks (SetHandler), then call this one:
    // attach and detach.
    virtual void SetHandlers();
    // Library thread: detach / attach records.
    virtual void OnDetach();
    virtual void OnAttach();
    virtual bool IsDeviceIdAccepted(int deviceId) { return false; }
    // Main thread: a record of the board. The base handles attach and
    // detach; the kinds handle their tags and pass the rest here.
    virtual void OnBoardEvent(SyncEvent* pEvent);

    // The handle from the class's create function ("CPhidgetEncoder_create").
    void MakeHandle(const char* createFunction);
    CPhidgetsBoard* Board() const { return m_handle.get(); }
    // A callback with this component's user pointer.
    void SetHandler(const char* setter, PhidgetsShape shape, PhidgetsCallback callback);
    // The component a callback's user pointer names; null once released.
    static CInstPhidgets* FromUser(void* user);
    // A callback that calls a kind's member with the event.
    template <class TKind, void (TKind::*Method)(const PhidgetsEvent&)>
    static int Forward(void* user, const PhidgetsEvent& event)
    {
        if (CInstPhidgets* p = FromUser(user))
            (static_cast<TKind*>(p)->*Method)(event);
        return 0;
    }
    // Any thread: a value record for the main thread, unless kMaxWaiting
    // wait already (then it is dropped and counted).
    void PostValue(SyncEvent* pEvent);
    // Main thread: a fresh trigger through the output (ignored out of range).
    void Fire(int outIndex);
    void FireRange(int first, int last);
    // Main thread: the kind may call the board (engine context, attached).
    bool CanCallBoard();
    // Main thread: the kind may call the board's setters before it attaches
    // (engine context, handle made); they do nothing on the board then.
    bool CanReachBoard() { return GetSynth() && m_handle; }
    // Main thread: an accepted board attached, before the linked inputs are
    // re-sent (kinds re-send what later inputs depend on first).
    virtual void OnAcceptedBeforeResend() {}
    // Main thread, a trigger on an input: inputs first..last are the kind's
    // (true when the board can take the setting now); the others go to the
    // base here (false).
    bool AcceptsInput(uint32_t triggerId, int inIndex, int first, int last);

private:
    static int AttachCallback(void* user, const PhidgetsEvent& event);
    static int DetachCallback(void* user, const PhidgetsEvent& event);
    void Open();
    bool AcceptAttachedDevice();
    void ResendLinkedInputs();

    std::unique_ptr<CPhidgetsBoard> m_handle;   // made on the first Start, never remade
    std::atomic<CInstPhidgets*> m_self;         // the callbacks' user pointer points here
    bool m_attached = false;                    // main thread only
    std::atomic<int> m_waiting { 0 };
    std::atomic<int> m_dropped { 0 };
};

// The interface kits and the touch board: the interface-kit handle and its
// sensor-change and input-change callbacks.
class CInstPhidgetsIfKit : public CInstPhidgets
{
public:
    using CInstPhidgets::CInstPhidgets;

protected:
    void CreateHandle() override;
    void SetHandlers() override;
    // Library thread.
    virtual void OnSensorChange(int index, int value) {}
    virtual void OnInputChange(int index, int state) {}

private:
    void SensorEvent(const PhidgetsEvent& event) { OnSensorChange(event.index, event.value); }
    void InputEvent(const PhidgetsEvent& event) { OnInputChange(event.index, event.value); }
};

// What the factory makes of a kind: its board is released before any of
// the kind's own members go.
template <class TKind>
class TPhidgetsKind final : public TKind
{
public:
    using TKind::TKind;
    ~TPhidgetsKind() override { this->ReleaseBoard(); }
};

// The process's link of the back end the settings choose (made on first
// use, kept); null when the vendor library does not load.
CPhidgetsLink* PhidgetsLibrary();
