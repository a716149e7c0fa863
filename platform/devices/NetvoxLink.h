// The ZigBee network of the home devices' adapter: the adapter opened on a
// serial port, its nodes found by IEEE address, a node's end points read,
// configured, switched and called back. Two back ends: the simulated network
// (it names itself "simulated"; tests drive it through SimulatedNetvox) and
// a shared object with the calls below. Calls from the main thread; the
// callbacks come on the network's own threads.
//
// Shared object calls (C linkage; handles are the library's, 0 is none):
//   int zb_initialize(const uint8_t settings[204], void* context);
//   void zb_clear_nodes(void);   void zb_invalidate(void);
//   uintptr_t zb_find_node(const char* ieee);   void zb_add_device(const char* ieee);
//   int zb_check_alive(uintptr_t node, int tries);
//   int zb_endpoint_count(uintptr_t node);   uintptr_t zb_endpoint_at(uintptr_t node, int index);
//   int zb_battery_level(uintptr_t node);
//   int zb_endpoint_address(uintptr_t endPoint, char* ieee, int size);   0 with ieee filled
//   void zb_configure_report(uintptr_t endPoint, int cluster, int direction, const uint8_t record[20]);
//   void zb_add_callback(uintptr_t endPoint, void* context, NetvoxCallback callback);
//   void zb_del_callback(uintptr_t endPoint, void* context);
//   void zb_refresh(uintptr_t endPoint);
//   int zb_read_int(uintptr_t endPoint, int reading);   float zb_read_float(uintptr_t endPoint, int reading);
//   void zb_zone_status(uintptr_t endPoint, uint8_t status[36]);
//   void zb_command(uintptr_t endPoint, int command);
//   void zb_write_heartbeat(uintptr_t endPoint, unsigned seconds);
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using NetvoxHandle = uintptr_t;
// (context, four values) -> 0; on a thread of the network.
using NetvoxCallback = int32_t (*)(void* context, int32_t a, int32_t b, int32_t c, int32_t d);

// The adapter's settings: 51 32-bit words, word 1 the COM port number,
// word 2 the baud rate, the rest 0.
struct NetvoxAdapterSettings
{
    uint8_t bytes[204] = {};
};
NetvoxAdapterSettings MakeNetvoxAdapterSettings(int port, int baud);

// A report configuration: byte 4 the attribute's data type code, bytes 6-7
// the minimum and 8-9 the maximum reporting interval (16-bit), bytes 12-15
// the reportable change (32-bit), little-endian; the rest 0.
struct NetvoxReportConfig
{
    uint8_t bytes[20] = {};
};
NetvoxReportConfig MakeNetvoxReportConfig(uint8_t dataType, int minInterval, int maxInterval, int change);

// What an end point reads, by kind: the light sensor's brightness, the
// temperature sensor's three values, the power outlet's five, the alarm
// zone's device type and heartbeat period.
enum class NetvoxReading
{
    Brightness, Temperature, Humidity, UltraViolet,
    OutletStatus, Current, Voltage, Power, Energy,
    ZoneType, HeartBeatPeriod,
};
enum class NetvoxCommand { TurnOn, TurnOff, Toggle };

constexpr int kNetvoxZoneStatusSize = 36;

class CNetvoxLink
{
public:
    virtual ~CNetvoxLink() = default;
    // 0 the adapter is open, -1 the vendor's libraries are missing, -2 no adapter.
    virtual int Initialize(const NetvoxAdapterSettings& settings, void* context) = 0;
    virtual void ClearNodes() = 0;
    virtual void Invalidate() = 0;
    virtual NetvoxHandle FindNode(const std::string& ieee) = 0;
    // Asks the network to look for the device.
    virtual void AddDevice(const std::string& ieee) = 0;
    // 0 when the node answers.
    virtual int CheckAlive(NetvoxHandle node, int tries) = 0;
    virtual int EndPointCount(NetvoxHandle node) = 0;
    virtual NetvoxHandle EndPointAt(NetvoxHandle node, int index) = 0;
    // Percent.
    virtual int BatteryLevel(NetvoxHandle node) = 0;
    virtual std::string EndPointAddress(NetvoxHandle endPoint) = 0;
    virtual void ConfigureReport(NetvoxHandle endPoint, int cluster, int direction,
                                 const NetvoxReportConfig& config) = 0;
    virtual void AddCallback(NetvoxHandle endPoint, void* context, NetvoxCallback callback) = 0;
    // After it returns the callback is not called with this context.
    virtual void RemoveCallback(NetvoxHandle endPoint, void* context) = 0;
    // Asks the end point for its state; values come through the callback.
    virtual void Refresh(NetvoxHandle endPoint) = 0;
    virtual int ReadInt(NetvoxHandle endPoint, NetvoxReading reading) = 0;
    virtual float ReadFloat(NetvoxHandle endPoint, NetvoxReading reading) = 0;
    virtual void ZoneStatus(NetvoxHandle endPoint, uint8_t status[kNetvoxZoneStatusSize]) = 0;
    virtual void Command(NetvoxHandle endPoint, NetvoxCommand command) = 0;
    virtual void WriteHeartBeatPeriod(NetvoxHandle endPoint, unsigned seconds) = 0;
    virtual std::string BackEndName() const = 0;
};

// soname empty: the simulated network. Null, with the reason in *pError,
// when the shared object does not load or lacks a call.
std::unique_ptr<CNetvoxLink> OpenNetvoxLink(const std::string& soname, std::string* pError);

// The simulated network, process-wide. Tests change it on the main thread
// while no report is on its way.
namespace SimulatedNetvox
{
struct Device
{
    bool joined = false;            // a node the network knows
    bool joinsWhenAsked = false;    // joins when the network is asked to look for it
    bool alive = true;              // answers CheckAlive
    int endPoints = 1;
    int battery = 100;
    int ints[11] = {};              // by NetvoxReading
    float floats[11] = {};
    uint8_t zoneStatus[kNetvoxZoneStatusSize] = {};
    // What the components did to it.
    int addRequests = 0;
    int refreshes = 0;
    int cluster = 0;
    NetvoxReportConfig report;
    std::string commands;           // "on", "off", "toggle", space-separated
    unsigned heartBeatWritten = 0;
};
// Made on first mention.
Device& At(const std::string& ieee);
void SetInitializeResult(int result);     // default 0
// Every callback on the device's end point, on a thread of the network
// (joined before it returns), with value as its third value.
void Report(const std::string& ieee, int32_t value);
// The settings of the last Initialize; open while Initialize succeeded and
// no Invalidate followed.
NetvoxAdapterSettings LastSettings();
bool IsOpen();
int CallbackCount();
void Reset();
}
