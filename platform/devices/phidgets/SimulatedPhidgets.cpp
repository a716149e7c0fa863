// The simulated Phidgets library: boards, handles, callbacks on threads of
// their own, the record of calls.
#include "platform/devices/phidgets/SimulatedPhidgets.h"

#include "platform/devices/phidgets/CallbackGate.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace
{
// EPHIDGET_NOTATTACHED: what a refused call answers.
constexpr int kNotAttached = 5;
const char* const kAttachSetter = "CPhidget_set_OnAttach_Handler";
const char* const kDetachSetter = "CPhidget_set_OnDetach_Handler";

class CSimulatedHandle;

// pOwner here and m_attached in the handle say the same thing from both sides and change together
// under the world's lock. Handles remember the serial, not a pointer, because the boards vector
// moves its elements when it grows.
struct CBoard
{
    std::string boardClass;
    int deviceId = 0;
    int serial = 0;
    bool plugged = true;
    bool failing = false;
    CSimulatedHandle* pOwner = nullptr;     // the handle it is attached to
    std::map<std::pair<std::string, int>, double> values;
};

struct CHandler
{
    PhidgetsCallback callback = nullptr;
    void* user = nullptr;
};

// A callback about to run: its handle's gate was entered.
struct CPending
{
    CSimulatedHandle* pHandle;
    CHandler handler;
    PhidgetsEvent event;
};

// The lock guards the boards, handles, calls and transmissions. It is not recursive and handle
// methods take it, so callbacks are queued as CPending while it is held and run only after it is
// released.
struct CWorld
{
    std::mutex lock;
    std::vector<CBoard> boards;
    std::vector<CSimulatedHandle*> handles;
    std::vector<std::string> calls;
    std::vector<SimulatedPhidgets::CTransmission> transmitted;
    std::vector<std::thread> streams;
    std::atomic<bool> stopStreams { false };
};

CWorld& World()
{
    static CWorld s_world;
    return s_world;
}

CBoard* FindBoard(int serial)
{
    for (CBoard& board : World().boards)
        if (board.serial == serial)
            return &board;
    return nullptr;
}

// Six significant digits, as %g gives: 0.5 becomes "0.5" and 1234567 becomes "1.23457e+06".
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void RunPending(std::vector<CPending>& pending);

class CSimulatedHandle : public CPhidgetsBoard
{
public:
    explicit CSimulatedHandle(std::string boardClass) : m_class(std::move(boardClass))
    {
        std::lock_guard<std::mutex> guard(World().lock);
        World().handles.push_back(this);
    }
    ~CSimulatedHandle() override
    {
        // Closed once: only a handle still open is closed before it goes.
        if (m_open)
            Close();
        std::lock_guard<std::mutex> guard(World().lock);
        auto& handles = World().handles;
        handles.erase(std::remove(handles.begin(), handles.end(), this), handles.end());
        World().calls.push_back("CPhidget_delete()");
    }

    int Open(int serial) override { return OpenAs(serial, "CPhidget_open(" + std::to_string(serial) + ")"); }
    int OpenRemote(int serial, const std::string& serverId, const std::string& password) override
    {
        return OpenAs(serial, "CPhidget_openRemote(" + std::to_string(serial) + "," + serverId + "," + password + ")");
    }
    int OpenRemoteIP(int serial, const std::string& address, int port, const std::string& password) override
    {
        return OpenAs(serial, "CPhidget_openRemoteIP(" + std::to_string(serial) + "," + address + ","
                                  + std::to_string(port) + "," + password + ")");
    }
    int Close() override
    {
        {
            std::lock_guard<std::mutex> guard(World().lock);
            World().calls.push_back("CPhidget_close()");
            if (CBoard* pBoard = Attached())
                pBoard->pOwner = nullptr;
            m_attached = -1;
            m_open = false;
        }
        // Outside the world's lock: a callback still inside may need that lock to finish, and
        // waiting here while holding it would deadlock.
        m_gate.Close();
        return kPhidgetsOk;
    }
    int GetDeviceID(int* pId) override
    {
        std::lock_guard<std::mutex> guard(World().lock);
        CBoard* pBoard = Attached();
        if (!pBoard)
            return kNotAttached;
        *pId = pBoard->deviceId;
        return kPhidgetsOk;
    }
    int SetHandler(const char* setter, PhidgetsShape /*shape*/, PhidgetsCallback callback, void* user) override
    {
        std::lock_guard<std::mutex> guard(World().lock);
        // One handler per setter name: a later one replaces the earlier, but a callback already
        // queued carries its own copy and still runs the old one.
        m_handlers[setter] = CHandler { callback, user };
        return kPhidgetsOk;
    }

    int SetInt(const char* name, int value) override { return Record(name, std::to_string(value)); }
    int SetIndexInt(const char* name, int index, int value) override
    {
        return Record(name, std::to_string(index) + "," + std::to_string(value));
    }
    int SetIndexDouble(const char* name, int index, double value) override
    {
        return Record(name, std::to_string(index) + "," + Number(value));
    }
    int SetIndexInt64(const char* name, int index, int64_t value) override
    {
        return Record(name, std::to_string(index) + "," + std::to_string(value));
    }
    int SetIndexString(const char* name, int index, const char* text) override
    {
        return Record(name, std::to_string(index) + "," + (text ? text : ""));
    }
    // Getters without an index read index 0, so SetValue must store their value there.
    int GetInt(const char* name, int* pValue) override { return Read(name, 0, pValue); }
    int GetDouble(const char* name, double* pValue) override { return Read(name, 0, pValue); }
    int GetIndexInt(const char* name, int index, int* pValue) override { return Read(name, index, pValue); }
    int GetIndexDouble(const char* name, int index, double* pValue) override { return Read(name, index, pValue); }
    int GetIndexInt64(const char* name, int index, int64_t* pValue) override { return Read(name, index, pValue); }
    int Run(const char* name) override { return Record(name, ""); }
    int SetRowColumnChar(const char* name, int row, int column, char c) override
    {
        return Record(name, std::to_string(row) + "," + std::to_string(column) + "," + std::string(1, c));
    }
    int Transmit(const char* name, const uint8_t* pData, int length, const PhidgetsIRCodeInfo& info) override
    {
        // Record locks and unlocks on its own, so the guard comes after it. The call is logged
        // with its length even when refused; the data is kept only on success.
        const int result = Record(name, std::to_string(length));
        std::lock_guard<std::mutex> guard(World().lock);
        if (result == kPhidgetsOk)
            World().transmitted.push_back({ std::vector<uint8_t>(pData, pData + length), info });
        return result;
    }

    // Under the world's lock.
    bool Wants(const CBoard& board) const
    {
        // An attached handle or an owned board is out, which keeps the pairing one to one. A
        // negative m_wanted takes any serial; with m_wanted 7 a board of serial 8 is passed over.
        return m_open && m_attached < 0 && board.plugged && !board.pOwner && board.boardClass == m_class
            && (m_wanted < 0 || m_wanted == board.serial);
    }
    void AttachTo(CBoard& board, std::vector<CPending>& pending)
    {
        board.pOwner = this;
        m_attached = board.serial;
        Call(kAttachSetter, PhidgetsEvent(), pending);
    }
    // The handle stays open with its gate open, so plugging the board in again can attach it once
    // more.
    void Detach(CBoard& board, std::vector<CPending>& pending)
    {
        board.pOwner = nullptr;
        m_attached = -1;
        Call(kDetachSetter, PhidgetsEvent(), pending);
    }
    // Queues the setter's handler, when registered and the gate lets it in.
    void Call(const std::string& setter, const PhidgetsEvent& event, std::vector<CPending>& pending)
    {
        // The handler is looked up first, so the gate is entered only when an entry is queued.
        // Each entry must then pass through CallAll, whose Leave balances this Enter; a dropped
        // one would block Close.
        auto it = m_handlers.find(setter);
        if (it != m_handlers.end() && m_gate.Enter())
            pending.push_back(CPending { this, it->second, event });
    }
    void Leave() { m_gate.Leave(); }

private:
    // Opening again lets go of the former board without a detach callback, then takes the first
    // board that fits, in the order they were added. It answers kPhidgetsOk even when none fits:
    // the handle then waits for Plug.
    int OpenAs(int serial, std::string call)
    {
        std::vector<CPending> pending;
        {
            std::lock_guard<std::mutex> guard(World().lock);
            World().calls.push_back(std::move(call));
            if (CBoard* pBoard = Attached())
                pBoard->pOwner = nullptr;
            m_attached = -1;
            m_open = true;
            m_wanted = serial;
            // Before AttachTo: with the gate still closed Call would drop the attach callback.
            m_gate.Open();
            for (CBoard& board : World().boards)
                if (Wants(board))
                {
                    AttachTo(board, pending);
                    break;
                }
        }
        RunPending(pending);
        return kPhidgetsOk;
    }
    CBoard* Attached() const { return m_attached < 0 ? nullptr : FindBoard(m_attached); }

    // The call is logged before the board is checked, so refused calls show up in Calls too.
    int Record(const char* name, const std::string& arguments)
    {
        std::lock_guard<std::mutex> guard(World().lock);
        World().calls.push_back(std::string(name) + "(" + arguments + ")");
        CBoard* pBoard = Attached();
        return !pBoard || pBoard->failing ? kNotAttached : kPhidgetsOk;
    }
    template <class T>
    int Read(const char* name, int index, T* pValue)
    {
        std::lock_guard<std::mutex> guard(World().lock);
        CBoard* pBoard = Attached();
        if (!pBoard || pBoard->failing)
            return kNotAttached;
        // A value that was never set reads as 0 with kPhidgetsOk. The cast to an integer cuts the
        // fraction: 2.7 read by GetInt gives 2.
        auto it = pBoard->values.find({ name, index });
        *pValue = it == pBoard->values.end() ? T() : static_cast<T>(it->second);
        return kPhidgetsOk;
    }

    std::string m_class;
    bool m_open = false;
    int m_wanted = -1;      // the serial asked for, -1 any
    int m_attached = -1;    // the serial of the attached board
    std::map<std::string, CHandler> m_handlers;
    CCallbackGate m_gate;
};

// On the caller's thread: the callbacks in order, each leaving its gate.
void CallAll(std::vector<CPending>& pending)
{
    // Runs without the world's lock, so a callback may use its handle's getters and setters.
    for (CPending& one : pending)
    {
        one.handler.callback(one.handler.user, one.event);
        one.pHandle->Leave();
    }
}

// The library's callbacks come on its own threads.
void RunPending(std::vector<CPending>& pending)
{
    if (pending.empty())
        return;
    // The join makes this synchronous: the callbacks are done when Open, Plug or Unplug returns,
    // and pending outlives the thread that refers to it.
    std::thread library([&pending] { CallAll(pending); });
    library.join();
}

// Under the world's lock: the handler of the setter on the board's handle.
void Collect(int serial, const char* setter, const PhidgetsEvent& event, std::vector<CPending>& pending)
{
    CBoard* pBoard = FindBoard(serial);
    if (pBoard && pBoard->pOwner)
        pBoard->pOwner->Call(setter, event, pending);
}

class CSimulatedPhidgetsLink : public CPhidgetsLink
{
public:
    std::unique_ptr<CPhidgetsBoard> Create(const char* createFunction) override
    {
        const std::string name = createFunction ? createFunction : "";
        const std::string suffix = "_create";
        // The class is the name without its suffix: "CPhidgetInterfaceKit_create" gives
        // "CPhidgetInterfaceKit", while "_create" alone is refused because it would leave an empty
        // class.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            return nullptr;
        return std::make_unique<CSimulatedHandle>(name.substr(0, name.size() - suffix.size()));
    }
    std::string BackEndName() const override { return "simulated"; }
};
}

std::unique_ptr<CPhidgetsLink> MakeSimulatedPhidgetsLink()
{
    return std::make_unique<CSimulatedPhidgetsLink>();
}

namespace SimulatedPhidgets
{
// Plugging a known serial reuses its entry, so values and the failing flag survive an unplug. A
// board that has an owner keeps it and no second attach is raised; otherwise the oldest handle
// that wants it gets it.
void Plug(const std::string& boardClass, int deviceId, int serial)
{
    std::vector<CPending> pending;
    {
        std::lock_guard<std::mutex> guard(World().lock);
        CBoard* pBoard = FindBoard(serial);
        if (!pBoard)
        {
            World().boards.push_back(CBoard());
            pBoard = &World().boards.back();
            pBoard->serial = serial;
        }
        pBoard->boardClass = boardClass;
        pBoard->deviceId = deviceId;
        pBoard->plugged = true;
        for (CSimulatedHandle* pHandle : World().handles)
            if (!pBoard->pOwner && pHandle->Wants(*pBoard))
                pHandle->AttachTo(*pBoard, pending);
    }
    RunPending(pending);
}

void Unplug(int serial)
{
    std::vector<CPending> pending;
    {
        std::lock_guard<std::mutex> guard(World().lock);
        CBoard* pBoard = FindBoard(serial);
        if (!pBoard)
            return;
        pBoard->plugged = false;
        if (pBoard->pOwner)
            pBoard->pOwner->Detach(*pBoard, pending);
    }
    RunPending(pending);
}

void Raise(int serial, const char* setter, const PhidgetsEvent& event)
{
    Flood(serial, setter, event, 1);
}

// Collects under the lock and calls after it, on the caller's thread; Raise and Flood run this on
// a thread of their own.
void RaiseHere(int serial, const char* setter, const PhidgetsEvent& event)
{
    std::vector<CPending> pending;
    {
        std::lock_guard<std::mutex> guard(World().lock);
        Collect(serial, setter, event, pending);
    }
    CallAll(pending);
}

// One thread makes all the calls in turn. Each round looks the board up afresh, so a handle closed
// midway gets no further callbacks. The setter pointer may be captured as it is because the join
// ends the thread before this returns.
void Flood(int serial, const char* setter, const PhidgetsEvent& event, int count)
{
    std::thread library([=] {
        for (int i = 0; i < count; ++i)
            RaiseHere(serial, setter, event);
    });
    library.join();
}

void StartStream(int serial, const char* setter, const PhidgetsEvent& event)
{
    // Copied because the thread outlives this call and setter may not. The event is copied too,
    // but memory behind its pData or pRecord must last until StopStreams.
    const std::string name = setter;
    // Cleared before the thread starts, or it could see an earlier stop and end at once.
    World().stopStreams = false;
    World().streams.emplace_back([serial, name, event] {
        while (!World().stopStreams.load())
        {
            RaiseHere(serial, name.c_str(), event);
            std::this_thread::yield();
        }
    });
}

// Ends all streams together, as they share one flag. The world's lock is not held while joining,
// since each stream needs it to finish its round. The streams list has no lock of its own, so
// start and stop from one thread.
void StopStreams()
{
    World().stopStreams = true;
    for (std::thread& stream : World().streams)
        stream.join();
    World().streams.clear();
}

// A failing board stays attached; its named setters and getters answer kNotAttached, while
// GetDeviceID still gives the id.
void SetFailing(int serial, bool failing)
{
    std::lock_guard<std::mutex> guard(World().lock);
    if (CBoard* pBoard = FindBoard(serial))
        pBoard->failing = failing;
}

void SetValue(int serial, const std::string& getter, int index, double value)
{
    std::lock_guard<std::mutex> guard(World().lock);
    if (CBoard* pBoard = FindBoard(serial))
        pBoard->values[{ getter, index }] = value;
}

std::vector<std::string> Calls()
{
    std::lock_guard<std::mutex> guard(World().lock);
    return World().calls;
}

void ClearCalls()
{
    std::lock_guard<std::mutex> guard(World().lock);
    World().calls.clear();
}

std::vector<CTransmission> Transmitted()
{
    std::lock_guard<std::mutex> guard(World().lock);
    return World().transmitted;
}

int LiveHandles()
{
    std::lock_guard<std::mutex> guard(World().lock);
    return static_cast<int>(World().handles.size());
}

// Streams go first and before the lock is taken: joining them while holding it would deadlock. The
// handles belong to their callers and stay in the list.
void Reset()
{
    StopStreams();
    std::lock_guard<std::mutex> guard(World().lock);
    for (CBoard& board : World().boards)
        if (board.pOwner)
            board.pOwner = nullptr;
    World().boards.clear();
    World().calls.clear();
    World().transmitted.clear();
}
}
