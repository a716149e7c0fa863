// The Phidgets boards' library behind our own interface: one CPhidgetsLink
// per back end (the simulated boards, which name themselves "simulated", or
// the vendor's shared object opened with dlopen) makes CPhidgetsBoard
// handles, one per component. The handle's calls carry the library's export
// names ("CPhidgetInterfaceKit_setOutputState"), so each board kind names the
// calls it makes and the link needs no list of them. Calls from the main
// thread; callbacks come on the library's threads.
#pragma once
#include "platform/devices/phidgets/PhidgetsRecords.h"

#include <cstdint>
#include <memory>
#include <string>

// The library's return codes that the components read.
constexpr int kPhidgetsOk = 0;
constexpr int kPhidgetsUnknownValue = 9;
// Ours: the call is not in the library (or the board refuses every call).
constexpr int kPhidgetsNoCall = -1;

// What a vendor callback delivers, in the library's own argument order
// (after the handle and the user pointer). The shape names the C signature.
enum class PhidgetsShape
{
    Plain,              // ()                                attach, detach
    IndexInt,           // (int index, int value)            input, sensor
    IndexDouble,        // (int index, double value)         temperature, bridge, velocity
    IndexTimeChange,    // (int index, int time, int change) encoder, frequency count
    IndexInt64,         // (int index, int64 value)          stepper position
    ThreeDoubles,       // (double x, double y, double z)    GPS position
    Int,                // (int value)                       GPS fix status
    Tag,                // (unsigned char* tag)              RFID tag, pData of 5 bytes
    IRCode,             // (unsigned char* data, int length, int bitCount, int repeat)
                        //                                   pData, length, value bit count, index repeat
    IRLearn,            // (unsigned char* data, int length, code info*)   pData, length, pRecord
    SpatialData,        // (data record** records, int count)  pRecord the first record or null, length count
};

// One callback's values; fields the shape does not name stay 0.
struct PhidgetsEvent
{
    int index = 0;
    int value = 0;          // IndexInt value, IndexTimeChange change, Int value
    int time = 0;           // IndexTimeChange time
    int64_t value64 = 0;    // IndexInt64
    double x = 0.0;         // IndexDouble value, ThreeDoubles
    double y = 0.0;
    double z = 0.0;
    // Tag, IRCode, IRLearn, SpatialData: the library's memory, valid only
    // during the callback.
    const uint8_t* pData = nullptr;
    int length = 0;
    const void* pRecord = nullptr;      // PhidgetsIRCodeInfo, PhidgetsSpatialRecord
};

// Runs on a library thread; answers 0.
using PhidgetsCallback = int (*)(void* user, const PhidgetsEvent& event);

// One library handle of a board class. Deleting it closes and frees the
// handle; it returns once no callback of it runs any more.
class CPhidgetsBoard
{
public:
    virtual ~CPhidgetsBoard() = default;

    // CPhidget_open: serial -1 is any board of the class.
    virtual int Open(int serial) = 0;
    // CPhidget_openRemote: through the network service, server by its id.
    virtual int OpenRemote(int serial, const std::string& serverId, const std::string& password) = 0;
    // CPhidget_openRemoteIP.
    virtual int OpenRemoteIP(int serial, const std::string& address, int port, const std::string& password) = 0;
    // CPhidget_close: no callback runs once it returns (those in flight
    // are waited for); harmless on a handle that is not open.
    virtual int Close() = 0;
    // CPhidget_getDeviceID.
    virtual int GetDeviceID(int* pId) = 0;

    // A handler setter of the library ("CPhidget_set_OnAttach_Handler"),
    // whose callback has the shape; user comes back with every call.
    virtual int SetHandler(const char* setter, PhidgetsShape shape, PhidgetsCallback callback, void* user) = 0;

    // The library's setters and getters by their export names, by C
    // signature after the handle.
    virtual int SetInt(const char* name, int value) = 0;                          // (int)
    virtual int SetIndexInt(const char* name, int index, int value) = 0;          // (int, int)
    virtual int SetIndexDouble(const char* name, int index, double value) = 0;    // (int, double)
    virtual int SetIndexInt64(const char* name, int index, int64_t value) = 0;    // (int, int64)
    virtual int SetIndexString(const char* name, int index, const char* text) = 0;  // (int, char*)
    virtual int GetInt(const char* name, int* pValue) = 0;                        // (int*)
    virtual int GetDouble(const char* name, double* pValue) = 0;                  // (double*)
    virtual int GetIndexInt(const char* name, int index, int* pValue) = 0;        // (int, int*)
    virtual int GetIndexDouble(const char* name, int index, double* pValue) = 0;  // (int, double*)
    virtual int GetIndexInt64(const char* name, int index, int64_t* pValue) = 0;  // (int, int64*)
    virtual int Run(const char* name) = 0;                                        // ()
    virtual int SetRowColumnChar(const char* name, int row, int column, char c) = 0;  // (int, int, char)
    // (unsigned char* data, code info*): the library reads the code's bit
    // count bits of data; length is the bytes behind data.
    virtual int Transmit(const char* name, const uint8_t* pData, int length, const PhidgetsIRCodeInfo& info) = 0;
};

class CPhidgetsLink
{
public:
    virtual ~CPhidgetsLink() = default;
    // A handle made by the class's create function
    // ("CPhidgetInterfaceKit_create"); null when the library has none.
    virtual std::unique_ptr<CPhidgetsBoard> Create(const char* createFunction) = 0;
    virtual std::string BackEndName() const = 0;
};

// soname empty: the simulated boards. Null, with the reason in *pError,
// when the shared object does not load or lacks the base calls.
std::unique_ptr<CPhidgetsLink> OpenPhidgetsLink(const std::string& soname, std::string* pError);
