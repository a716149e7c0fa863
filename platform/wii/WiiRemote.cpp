// The device layer's shared part and the simulated remotes.
#include "platform/wii/WiiRemote.h"

#include <vector>

// Holds the state and callback handling that the back ends share, and one back end whose remotes
// are records in a process-wide list. A back end hands over each decoded state with Publish, and
// the component picks it up with Refresh; changes such as a new extension go separately through
// Raise to the callback. CSimulatedRemote claims a record in Connect, and the SimulatedWii
// functions edit that record and push its state to the claiming object. The records are guarded by
// s_lock and the published state by m_lock, which is taken inside s_lock and not the other way
// round.
void CWiiRemote::SetCallback(Callback callback, unsigned mask)
{
    m_callback = std::move(callback);
    m_mask = mask;
}

bool CWiiRemote::Refresh()
{
    // The copy is taken under the lock and compared outside it. m_state itself has no lock, so
    // Refresh and State belong on one thread. Several publishes between two calls count as one
    // change.
    const WiiState newest = Newest();
    if (newest == m_state)
        return false;
    m_state = newest;
    return true;
}

bool CWiiRemote::IsBalanceBoard() const
{
    // Asks the published state, not State(), so the answer does not wait for a Refresh. Both
    // fields come from one copy and therefore belong together.
    const WiiState newest = Newest();
    return newest.extensionAttached && newest.extensionType == kWiiBalanceBoard;
}

WiiState CWiiRemote::Newest() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_newest;
}

void CWiiRemote::Publish(const WiiState& state)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_newest = state;
}

// Runs the callback without m_lock, so the callback may call Newest or Refresh. It gets just the
// bits it asked for: changed 0x11 with mask 0x10 arrives as 0x10.
void CWiiRemote::Raise(unsigned changed)
{
    if (m_callback && (changed & m_mask) != 0)
        m_callback(*this, changed & m_mask);
}

// ---- The simulated remotes

namespace
{
class CSimulatedRemote;

// One simulated remote; its index in s_slots is its number. The state lives here and not in the
// connected object, so it can be set before anyone connects and survives a Disconnect. pOwner is a
// plain back pointer that the owner clears when it disconnects.
struct CRemoteSlot
{
    WiiState state;
    unsigned leds = 0;
    bool rumble = false;
    int reportType = 0;
    bool motionPlus = false;
    bool lost = false;
    CSimulatedRemote* pOwner = nullptr;
};

// Recursive because SetExtension calls ChangeState while holding it, and because the callback it
// raises may call back into the remote on the same thread.
std::recursive_mutex s_lock;
std::vector<CRemoteSlot> s_slots;

// Null for a number out of range, including the -1 of an unconnected object. The pointer is good
// only under s_lock and until s_slots grows or is cleared.
CRemoteSlot* Slot(int remote)
{
    return remote >= 0 && remote < int(s_slots.size()) ? &s_slots[size_t(remote)] : nullptr;
}

class CSimulatedRemote : public CWiiRemote
{
public:
    ~CSimulatedRemote() override { Disconnect(); }

    bool Connect() override
    {
        {
            std::lock_guard<std::recursive_mutex> hold(s_lock);
            if (m_slot >= 0)
                return true;
            // The m_slot test ends the loop at the first claim. With slot 0 owned, 1 lost and 2
            // free, m_slot becomes 2.
            for (size_t i = 0; i < s_slots.size() && m_slot < 0; i++)
                if (!s_slots[i].pOwner && !s_slots[i].lost)
                {
                    s_slots[i].pOwner = this;
                    m_slot = int(i);
                    // Whatever was set on the remote before it was connected is there for the
                    // first Refresh.
                    Publish(s_slots[i].state);
                }
        }
        if (m_slot < 0)
            return false;
        // Raised after the lock's block has ended, so the callback does not run under s_lock. A
        // repeated Connect returns earlier and raises nothing.
        Raise(kWiiConnected);
        return true;
    }
    void Disconnect() override
    {
        std::lock_guard<std::recursive_mutex> hold(s_lock);
        if (CRemoteSlot* p = Slot(m_slot))
            p->pOwner = nullptr;
        m_slot = -1;
    }
    bool IsConnected() const override { return m_slot >= 0 && !ConnectionLost(); }
    bool ConnectionLost() const override
    {
        std::lock_guard<std::recursive_mutex> hold(s_lock);
        const CRemoteSlot* p = Slot(m_slot);
        return p && p->lost;
    }
    void SetLeds(unsigned mask) override { Change([&](CRemoteSlot& s) { s.leds = mask & 0x0F; }); }
    void SetRumble(bool on) override { Change([&](CRemoteSlot& s) { s.rumble = on; }); }
    void SetReportType(int type, bool) override { Change([&](CRemoteSlot& s) { s.reportType = type; }); }
    void MotionPlusOff() override { Change([&](CRemoteSlot& s) { s.motionPlus = false; }); }
    bool MotionPlusActive() const override
    {
        std::lock_guard<std::recursive_mutex> hold(s_lock);
        const CRemoteSlot* p = Slot(m_slot);
        return p && p->motionPlus;
    }

    // From the test's controls, under the lock.
    void Update(const WiiState& state) { Publish(state); }
    void Notify(unsigned changed) { Raise(changed); }

private:
    // Runs the change on the claimed slot under the lock; without a slot the request is dropped
    // silently.
    template <class TChange>
    void Change(TChange change)
    {
        std::lock_guard<std::recursive_mutex> hold(s_lock);
        if (CRemoteSlot* p = Slot(m_slot))
            change(*p);
    }

    int m_slot = -1;
};

// Edits the slot and publishes to its owner under one hold of the lock, so two callers cannot
// publish in the wrong order. Without an owner the change waits in the slot for the next Connect.
template <class TChange>
void ChangeState(int remote, TChange change)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    CRemoteSlot* p = Slot(remote);
    if (!p)
        return;
    change(*p);
    if (p->pOwner)
        p->pOwner->Update(p->state);
}
}

std::unique_ptr<CWiiRemote> CreateXwiimoteRemote();

std::unique_ptr<CWiiRemote> CreateWiiRemote(bool simulated)
{
    if (simulated)
        return std::make_unique<CSimulatedRemote>();
    return CreateXwiimoteRemote();
}

namespace SimulatedWii
{
int AddRemote()
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    s_slots.emplace_back();
    return int(s_slots.size()) - 1;
}

void SetButtons(int remote, uint16_t buttons)
{
    ChangeState(remote, [&](CRemoteSlot& s) { s.state.buttons = buttons; });
}

void SetMotion(int remote, float accelX, float accelY, float accelZ, float pitch, float roll)
{
    ChangeState(remote, [&](CRemoteSlot& s) {
        s.state.accelX = accelX;
        s.state.accelY = accelY;
        s.state.accelZ = accelZ;
        s.state.pitch = pitch;
        s.state.roll = roll;
    });
}

void SetDot(int remote, int dot, bool visible, float x, float y)
{
    ChangeState(remote, [&](CRemoteSlot& s) {
        if (dot >= 0 && dot < 4)
            s.state.dots[dot] = WiiDot { visible, x, y };
    });
}

void SetNunchuk(int remote, const WiiNunchukState& nunchuk)
{
    ChangeState(remote, [&](CRemoteSlot& s) { s.state.nunchuk = nunchuk; });
}

void SetExtension(int remote, int type)
{
    // Held over both steps. ChangeState publishes first, so a callback that asks IsBalanceBoard
    // already gets the new extension. Going straight from one extension to another raises
    // kWiiExtensionConnected alone.
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    ChangeState(remote, [&](CRemoteSlot& s) {
        s.state.extensionAttached = type != kWiiNoExtension;
        s.state.extensionType = type;
    });
    CRemoteSlot* p = Slot(remote);
    if (p && p->pOwner)
        p->pOwner->Notify(type != kWiiNoExtension ? kWiiExtensionConnected : kWiiExtensionDisconnected);
}

void LoseConnection(int remote)
{
    // The owner keeps the slot, so IsTaken stays true until it disconnects, and Connect passes
    // over a lost slot. No callback is raised; ConnectionLost has to be asked.
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    if (CRemoteSlot* p = Slot(remote))
        p->lost = true;
}

unsigned Leds(int remote)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    const CRemoteSlot* p = Slot(remote);
    return p ? p->leds : 0;
}

bool Rumble(int remote)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    const CRemoteSlot* p = Slot(remote);
    return p && p->rumble;
}

int ReportType(int remote)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    const CRemoteSlot* p = Slot(remote);
    return p ? p->reportType : 0;
}

bool MotionPlusActive(int remote)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    const CRemoteSlot* p = Slot(remote);
    return p && p->motionPlus;
}

void SetMotionPlusActive(int remote, bool active)
{
    ChangeState(remote, [&](CRemoteSlot& s) { s.motionPlus = active; });
}

bool IsTaken(int remote)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    const CRemoteSlot* p = Slot(remote);
    return p && p->pOwner;
}

void Reset()
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    for (CRemoteSlot& s : s_slots)
        if (s.pOwner)
            s.pOwner = nullptr;
    s_slots.clear();
}
}
