// The ZigBee network links: the simulated network and the shared object.
#include "platform/devices/NetvoxLink.h"

#include "platform/devices/DeviceLibrary.h"

#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Stores the low size bytes of value, lowest first, whatever the byte order of the host; higher
// bits are dropped. 300 (0x012C) with size 2 becomes 2C 01.
void PutLittleEndian(uint8_t* p, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}
}

NetvoxAdapterSettings MakeNetvoxAdapterSettings(int port, int baud)
{
    NetvoxAdapterSettings settings;
    // Words count from 0 and take 4 bytes, so word 1 starts at byte 4 and word 2 at byte 8. Baud
    // 9600 (0x2580) is stored as 80 25 00 00.
    PutLittleEndian(settings.bytes + 4, static_cast<uint32_t>(port), 4);
    PutLittleEndian(settings.bytes + 8, static_cast<uint32_t>(baud), 4);
    return settings;
}

// Bytes not written here keep the zeros of the struct's initializer. The intervals keep only their
// low 16 bits, so callers must stay within 0 to 65535; 65536 would be stored as 0.
NetvoxReportConfig MakeNetvoxReportConfig(uint8_t dataType, int minInterval, int maxInterval, int change)
{
    NetvoxReportConfig config;
    config.bytes[4] = dataType;
    PutLittleEndian(config.bytes + 6, static_cast<uint32_t>(minInterval), 2);
    PutLittleEndian(config.bytes + 8, static_cast<uint32_t>(maxInterval), 2);
    PutLittleEndian(config.bytes + 12, static_cast<uint32_t>(change), 4);
    return config;
}

namespace
{
using SimDevice = SimulatedNetvox::Device;

// Shared by all simulated links and the SimulatedNetvox functions, so a setting made by a test is
// seen through any link. The functions below hold lock while they touch the fields. It is not
// recursive: code that holds it must not call one that takes it.
struct CSimulatedNetwork
{
    std::mutex lock;
    // Each device is its own heap object whose address stays the same until Reset. Handles, the
    // keys of callbacks and the references given by At all depend on that.
    std::map<std::string, std::unique_ptr<SimDevice>> devices;
    // End point -> context -> callback.
    std::map<const SimDevice*, std::map<void*, NetvoxCallback>> callbacks;
    int initializeResult = 0;
    bool open = false;
    NetvoxAdapterSettings lastSettings;
};

CSimulatedNetwork& Network()
{
    static CSimulatedNetwork s_network;
    return s_network;
}

// A node's handle is its device's address, its end point's the address + 1.
NetvoxHandle NodeOf(const SimDevice* pDevice)
{
    // A device is larger than one byte, so address + 1 still lies inside it and cannot equal the
    // node handle of another device.
    return reinterpret_cast<NetvoxHandle>(pDevice);
}

// Under the lock: the device behind a node handle (endPoint false) or an
// end point handle; null for a handle the network did not give.
SimDevice* DeviceOf(NetvoxHandle handle, bool endPoint)
{
    // Zero means no handle; with endPoint set, the subtraction below would wrap it round to the
    // largest value.
    if (handle == 0)
        return nullptr;
    const NetvoxHandle node = endPoint ? handle - 1 : handle;
    // The handle is compared and not dereferenced, so a value that matches no present device ends
    // in null.
    for (auto& [ieee, pDevice] : Network().devices)
        if (NodeOf(pDevice.get()) == node)
            return pDevice.get();
    return nullptr;
}

// Keeps no state of its own, so destroying a link leaves its callbacks registered in the network.
// Calls that take a handle give a neutral result, such as 0 or an empty string, when it matches no
// device.
class CSimulatedNetvoxLink : public CNetvoxLink
{
public:
    int Initialize(const NetvoxAdapterSettings& settings, void* /*context*/) override
    {
        std::lock_guard<std::mutex> guard(Network().lock);
        Network().lastSettings = settings;
        // The settings are recorded even when the result is a failure, and a failing call also
        // marks a network opened earlier as closed.
        Network().open = Network().initializeResult == 0;
        return Network().initializeResult;
    }
    void ClearNodes() override {}
    // Only the flag changes. Devices and callbacks stay, and no other call of this class checks
    // the flag, so nodes can still be found afterwards.
    void Invalidate() override
    {
        std::lock_guard<std::mutex> guard(Network().lock);
        Network().open = false;
    }
    // 0 stands both for an address that At never made and for a device that has not joined.
    NetvoxHandle FindNode(const std::string& ieee) override
    {
        std::lock_guard<std::mutex> guard(Network().lock);
        auto it = Network().devices.find(ieee);
        return it != Network().devices.end() && it->second->joined ? NodeOf(it->second.get()) : 0;
    }
    // An address that At has not made is ignored, not created. With joinsWhenAsked set the device
    // joins at once, so the next FindNode gives its handle; the request is counted either way.
    void AddDevice(const std::string& ieee) override
    {
        std::lock_guard<std::mutex> guard(Network().lock);
        auto it = Network().devices.find(ieee);
        if (it == Network().devices.end())
            return;
        it->second->addRequests++;
        if (it->second->joinsWhenAsked)
            it->second->joined = true;
    }
    // An unknown handle answers 1, like a device that is not alive. There are no retries, so tries
    // has no effect.
    int CheckAlive(NetvoxHandle node, int /*tries*/) override
    {
        return WithDevice(node, false, 1, [](SimDevice& d) { return d.alive ? 0 : 1; });
    }
    int EndPointCount(NetvoxHandle node) override
    {
        return WithDevice(node, false, 0, [](SimDevice& d) { return d.endPoints; });
    }
    NetvoxHandle EndPointAt(NetvoxHandle node, int index) override
    {
        // Only index 0 has a handle, whatever the count says: with endPoints 2, index 1 gives 0.
        // The fallback is written NetvoxHandle(0) because its type becomes the return type of
        // WithDevice; a plain 0 would cut the handle down to int.
        return WithDevice(node, false, NetvoxHandle(0),
                          [&](SimDevice& d) { return index == 0 && d.endPoints > 0 ? NodeOf(&d) + 1 : 0; });
    }
    int BatteryLevel(NetvoxHandle node) override
    {
        return WithDevice(node, false, 0, [](SimDevice& d) { return d.battery; });
    }
    // Scans the map itself because the address is the map's key, which WithDevice does not pass
    // on. A node handle finds nothing here, since the match needs the + 1.
    std::string EndPointAddress(NetvoxHandle endPoint) override
    {
        std::lock_guard<std::mutex> guard(Network().lock);
        for (auto& [ieee, pDevice] : Network().devices)
            if (NodeOf(pDevice.get()) + 1 == endPoint)
                return ieee;
        return std::string();
    }
    void ConfigureReport(NetvoxHandle endPoint, int cluster, int /*direction*/,
                         const NetvoxReportConfig& config) override
    {
        // Only the latest cluster and record are kept. The returned 0 is there because WithDevice
        // casts the result of f to a value.
        WithDevice(endPoint, true, 0, [&](SimDevice& d) {
            d.cluster = cluster;
            d.report = config;
            return 0;
        });
    }
    void AddCallback(NetvoxHandle endPoint, void* context, NetvoxCallback callback) override
    {
        std::lock_guard<std::mutex> guard(Network().lock);
        // Adding the same context again for an end point replaces its callback, so one context is
        // called once per report.
        if (SimDevice* pDevice = DeviceOf(endPoint, true))
            Network().callbacks[pDevice][context] = callback;
    }
    void RemoveCallback(NetvoxHandle endPoint, void* context) override
    {
        std::lock_guard<std::mutex> guard(Network().lock);
        if (SimDevice* pDevice = DeviceOf(endPoint, true))
            Network().callbacks[pDevice].erase(context);
    }
    // Only counts the request. No callback follows by itself; a test sends the value with Report.
    void Refresh(NetvoxHandle endPoint) override
    {
        WithDevice(endPoint, true, 0, [](SimDevice& d) { return ++d.refreshes; });
    }
    int ReadInt(NetvoxHandle endPoint, NetvoxReading reading) override
    {
        // The reading's enum value is the index: Brightness is 0 and HeartBeatPeriod 10, which
        // just fits the 11 entries. A new reading needs longer arrays in Device.
        return WithDevice(endPoint, true, 0, [&](SimDevice& d) { return d.ints[static_cast<int>(reading)]; });
    }
    float ReadFloat(NetvoxHandle endPoint, NetvoxReading reading) override
    {
        return WithDevice(endPoint, true, 0.0f, [&](SimDevice& d) { return d.floats[static_cast<int>(reading)]; });
    }
    void ZoneStatus(NetvoxHandle endPoint, uint8_t status[kNetvoxZoneStatusSize]) override
    {
        // Cleared first, so an unknown handle leaves zeros and not the caller's old bytes.
        std::memset(status, 0, kNetvoxZoneStatusSize);
        WithDevice(endPoint, true, 0, [&](SimDevice& d) {
            std::memcpy(status, d.zoneStatus, kNetvoxZoneStatusSize);
            return 0;
        });
    }
    void Command(NetvoxHandle endPoint, NetvoxCommand command) override
    {
        // In the order of NetvoxCommand, whose value is the index. TurnOn followed by Toggle
        // leaves "on toggle" in commands.
        static const char* const s_names[] = { "on", "off", "toggle" };
        WithDevice(endPoint, true, 0, [&](SimDevice& d) {
            d.commands += (d.commands.empty() ? "" : " ") + std::string(s_names[static_cast<int>(command)]);
            return 0;
        });
    }
    void WriteHeartBeatPeriod(NetvoxHandle endPoint, unsigned seconds) override
    {
        WithDevice(endPoint, true, 0, [&](SimDevice& d) {
            d.heartBeatWritten = seconds;
            return 0;
        });
    }
    std::string BackEndName() const override { return "simulated"; }

private:
    // Takes the lock, resolves the handle and runs f on the device, or returns none when nothing
    // matches. f runs with the lock held, so it must not call anything that locks the network
    // again, or the thread would block on itself.
    template <class T, class F>
    static T WithDevice(NetvoxHandle handle, bool endPoint, T none, F f)
    {
        std::lock_guard<std::mutex> guard(Network().lock);
        SimDevice* pDevice = DeviceOf(handle, endPoint);
        return pDevice ? static_cast<T>(f(*pDevice)) : none;
    }
};

// ---- The shared object.

struct CNetvoxCalls
{
    // These types must agree with the C declarations in the header. The addresses come from dlsym
    // without a type, so neither the compiler nor the loader notices a difference. All stay null
    // until Open fills them.
    int (*initialize)(const uint8_t*, void*) = nullptr;
    void (*clearNodes)() = nullptr;
    void (*invalidate)() = nullptr;
    NetvoxHandle (*findNode)(const char*) = nullptr;
    void (*addDevice)(const char*) = nullptr;
    int (*checkAlive)(NetvoxHandle, int) = nullptr;
    int (*endPointCount)(NetvoxHandle) = nullptr;
    NetvoxHandle (*endPointAt)(NetvoxHandle, int) = nullptr;
    int (*batteryLevel)(NetvoxHandle) = nullptr;
    int (*endPointAddress)(NetvoxHandle, char*, int) = nullptr;
    void (*configureReport)(NetvoxHandle, int, int, const uint8_t*) = nullptr;
    void (*addCallback)(NetvoxHandle, void*, NetvoxCallback) = nullptr;
    void (*delCallback)(NetvoxHandle, void*) = nullptr;
    void (*refresh)(NetvoxHandle) = nullptr;
    int (*readInt)(NetvoxHandle, int) = nullptr;
    float (*readFloat)(NetvoxHandle, int) = nullptr;
    void (*zoneStatus)(NetvoxHandle, uint8_t*) = nullptr;
    void (*command)(NetvoxHandle, int) = nullptr;
    void (*writeHeartBeat)(NetvoxHandle, unsigned) = nullptr;
};

// Passes each call straight to the shared object, with no lock of its own. The pointers are called
// without a null check, so the link may be used only after Open returned true; OpenDeviceLink
// gives it out only then.
class CLibraryNetvoxLink : public CNetvoxLink
{
public:
    explicit CLibraryNetvoxLink(std::string soname) : m_soname(std::move(soname)) {}

    bool Open(std::string* pError)
    {
        CNetvoxCalls& c = m_calls;
        // Loading comes first because Find gives null without a handle. When it fails, && skips
        // the search, so the loader's reason stays in *pError.
        return m_library.Open(m_soname, pError)
            && m_library.FindAll(pError, std::pair { "zb_initialize", &c.initialize },
                                 std::pair { "zb_clear_nodes", &c.clearNodes },
                                 std::pair { "zb_invalidate", &c.invalidate },
                                 std::pair { "zb_find_node", &c.findNode },
                                 std::pair { "zb_add_device", &c.addDevice },
                                 std::pair { "zb_check_alive", &c.checkAlive },
                                 std::pair { "zb_endpoint_count", &c.endPointCount },
                                 std::pair { "zb_endpoint_at", &c.endPointAt },
                                 std::pair { "zb_battery_level", &c.batteryLevel },
                                 std::pair { "zb_endpoint_address", &c.endPointAddress },
                                 std::pair { "zb_configure_report", &c.configureReport },
                                 std::pair { "zb_add_callback", &c.addCallback },
                                 std::pair { "zb_del_callback", &c.delCallback },
                                 std::pair { "zb_refresh", &c.refresh },
                                 std::pair { "zb_read_int", &c.readInt },
                                 std::pair { "zb_read_float", &c.readFloat },
                                 std::pair { "zb_zone_status", &c.zoneStatus },
                                 std::pair { "zb_command", &c.command },
                                 std::pair { "zb_write_heartbeat", &c.writeHeartBeat });
    }

    int Initialize(const NetvoxAdapterSettings& settings, void* context) override
    {
        return m_calls.initialize(settings.bytes, context);
    }
    void ClearNodes() override { m_calls.clearNodes(); }
    void Invalidate() override { m_calls.invalidate(); }
    NetvoxHandle FindNode(const std::string& ieee) override { return m_calls.findNode(ieee.c_str()); }
    void AddDevice(const std::string& ieee) override { m_calls.addDevice(ieee.c_str()); }
    int CheckAlive(NetvoxHandle node, int tries) override { return m_calls.checkAlive(node, tries); }
    int EndPointCount(NetvoxHandle node) override { return m_calls.endPointCount(node); }
    NetvoxHandle EndPointAt(NetvoxHandle node, int index) override { return m_calls.endPointAt(node, index); }
    int BatteryLevel(NetvoxHandle node) override { return m_calls.batteryLevel(node); }
    std::string EndPointAddress(NetvoxHandle endPoint) override
    {
        char ieee[64] = {};
        // A failure gives an empty string, as the simulated link does for an unknown end point.
        if (m_calls.endPointAddress(endPoint, ieee, sizeof ieee) != 0)
            return std::string();
        // Ends the text even when the library filled all 64 bytes, so at most 63 characters come
        // back.
        ieee[sizeof ieee - 1] = 0;
        return ieee;
    }
    void ConfigureReport(NetvoxHandle endPoint, int cluster, int direction,
                         const NetvoxReportConfig& config) override
    {
        m_calls.configureReport(endPoint, cluster, direction, config.bytes);
    }
    void AddCallback(NetvoxHandle endPoint, void* context, NetvoxCallback callback) override
    {
        m_calls.addCallback(endPoint, context, callback);
    }
    void RemoveCallback(NetvoxHandle endPoint, void* context) override { m_calls.delCallback(endPoint, context); }
    void Refresh(NetvoxHandle endPoint) override { m_calls.refresh(endPoint); }
    int ReadInt(NetvoxHandle endPoint, NetvoxReading reading) override
    {
        // The enum crosses to the library as a number, Temperature as 1 for example, so the order
        // of NetvoxReading is part of the interface and new readings belong at its end.
        return m_calls.readInt(endPoint, static_cast<int>(reading));
    }
    float ReadFloat(NetvoxHandle endPoint, NetvoxReading reading) override
    {
        return m_calls.readFloat(endPoint, static_cast<int>(reading));
    }
    void ZoneStatus(NetvoxHandle endPoint, uint8_t status[kNetvoxZoneStatusSize]) override
    {
        // Bytes that the library leaves unwritten read as 0.
        std::memset(status, 0, kNetvoxZoneStatusSize);
        m_calls.zoneStatus(endPoint, status);
    }
    void Command(NetvoxHandle endPoint, NetvoxCommand command) override
    {
        m_calls.command(endPoint, static_cast<int>(command));
    }
    void WriteHeartBeatPeriod(NetvoxHandle endPoint, unsigned seconds) override
    {
        m_calls.writeHeartBeat(endPoint, seconds);
    }
    std::string BackEndName() const override { return m_soname; }

private:
    std::string m_soname;
    // Keeps the object loaded that the pointers in m_calls lead into; its destructor unloads it
    // together with the link.
    CDeviceLibrary m_library;
    CNetvoxCalls m_calls;
};
}

// With an empty soname *pError is not touched, and the new link joins the network as it stands:
// devices and callbacks from before are still there.
std::unique_ptr<CNetvoxLink> OpenNetvoxLink(const std::string& soname, std::string* pError)
{
    return OpenDeviceLink<CNetvoxLink, CSimulatedNetvoxLink, CLibraryNetvoxLink>(soname, pError);
}

namespace SimulatedNetvox
{
// The reference is used after the lock is released and holds until Reset. A new device has not
// joined, so FindNode gives 0 until the test sets joined or AddDevice makes it join.
Device& At(const std::string& ieee)
{
    std::lock_guard<std::mutex> guard(Network().lock);
    auto& pDevice = Network().devices[ieee];
    if (!pDevice)
        pDevice = std::make_unique<Device>();
    return *pDevice;
}

// Takes effect at the next Initialize; a network already open stays open.
void SetInitializeResult(int result)
{
    std::lock_guard<std::mutex> guard(Network().lock);
    Network().initializeResult = result;
}

// Sends the value to the callbacks only. The device's stored readings do not change, so a test
// that also expects ReadInt to show the value must set it through At.
void Report(const std::string& ieee, int32_t value)
{
    // The callbacks are copied under the lock and run without it, so a callback can call the link,
    // to read a value or remove itself, without blocking on the lock or changing the map during
    // the loop.
    std::vector<std::pair<void*, NetvoxCallback>> calls;
    {
        std::lock_guard<std::mutex> guard(Network().lock);
        auto it = Network().devices.find(ieee);
        if (it == Network().devices.end())
            return;
        for (auto& [context, callback] : Network().callbacks[it->second.get()])
            calls.emplace_back(context, callback);
    }
    std::thread network([&] {
        for (auto& [context, callback] : calls)
            callback(context, 0, 0, value, 0);
    });
    // The wait keeps calls and value alive while the thread uses them by reference, and lets a
    // test check the effects as soon as Report returns. The caller must not hold a lock that a
    // callback needs.
    network.join();
}

NetvoxAdapterSettings LastSettings()
{
    std::lock_guard<std::mutex> guard(Network().lock);
    return Network().lastSettings;
}

bool IsOpen()
{
    std::lock_guard<std::mutex> guard(Network().lock);
    return Network().open;
}

int CallbackCount()
{
    std::lock_guard<std::mutex> guard(Network().lock);
    int count = 0;
    // RemoveCallback and Report can leave a device with an empty inner map, so the contexts are
    // added up and not the devices.
    for (auto& [device, contexts] : Network().callbacks)
        count += static_cast<int>(contexts.size());
    return count;
}

// Destroys the devices, so references from At and handles got before must not be used again.
void Reset()
{
    std::lock_guard<std::mutex> guard(Network().lock);
    Network().devices.clear();
    // The keys are device addresses. If they stayed, a new device placed at an old address would
    // inherit the callbacks of the old one.
    Network().callbacks.clear();
    Network().initializeResult = 0;
    Network().open = false;
    Network().lastSettings = NetvoxAdapterSettings();
}
}
