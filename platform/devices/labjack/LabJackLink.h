// The U3 data-acquisition device's driver library: open by address, single
// puts, a request list read with one GoOne, timers and counters, the DACs
// and digital outputs. Every call answers the library's error code (0 =
// success). Two back ends: the simulated devices (they name themselves
// "simulated") and a shared object with the calls below. Main thread.
//
// Shared object calls (C linkage, long results):
//   OpenLabJack(long type, long connection, const char* address, long firstFound, long* handle)
//   ePut(long handle, long ioType, long channel, double value, long x1)
//   AddRequest(long handle, long ioType, long channel, double value, long x1, double userData)
//   GoOne(long handle)
//   GetResult(long handle, long ioType, long channel, double* value)
//   eTCConfig(long handle, long* enableTimers, long* enableCounters, long pinOffset, long clockBase,
//             long divisor, long* modes, double* values, long, long)
//   eTCValues(long handle, long* readTimers, long* resetTimers, long* readCounters, long* resetCounters,
//             double* timerValues, double* counterValues, long, long)
//   eDAC(long handle, long channel, double volts, long binary, long, long)
//   eDO(long handle, long channel, long state)
#pragma once
#include <memory>
#include <string>
#include <vector>

// Error codes the simulated devices answer: no device at the address, and
// a device that was unplugged after opening.
constexpr long kLabJackNotFound = 1015;
constexpr long kLabJackDeviceGone = 1003;

class CLabJackLink
{
public:
    virtual ~CLabJackLink() = default;
    virtual long OpenLabJack(long type, long connection, const char* address, long firstFound, long* pHandle) = 0;
    virtual long ePut(long handle, long ioType, long channel, double value, long x1) = 0;
    virtual long AddRequest(long handle, long ioType, long channel, double value, long x1, double userData) = 0;
    virtual long GoOne(long handle) = 0;
    virtual long GetResult(long handle, long ioType, long channel, double* pValue) = 0;
    virtual long eTCConfig(long handle, long* enableTimers, long* enableCounters, long pinOffset, long clockBase,
                           long divisor, long* modes, double* values) = 0;
    virtual long eTCValues(long handle, long* readTimers, long* resetTimers, long* readCounters, long* resetCounters,
                           double* timerValues, double* counterValues) = 0;
    virtual long eDAC(long handle, long channel, double volts) = 0;
    virtual long eDO(long handle, long channel, long state) = 0;
    virtual std::string BackEndName() const = 0;
};

// soname empty: the simulated devices. Null, with the reason in *pError,
// when the shared object does not load or lacks a call.
std::unique_ptr<CLabJackLink> OpenLabJackLink(const std::string& soname, std::string* pError);

// The simulated device, process-wide (tests and the bench set them): one
// device, opened by its address or as the first found, as often as asked;
// every handle it gave answers until it is unplugged.
namespace SimulatedLabJack
{
// A device plugged in at the address.
void Plug(const std::string& address);
// The device goes: every later call on a handle it gave fails with
// kLabJackDeviceGone.
void Unplug();
void SetAnalog(int pin, double volts);
void SetDigital(int pin, bool high);
void SetKelvin(double kelvin);
// Timer 0, timer 1, counter 0, counter 1.
void SetTimerCounter(int slot, double value);
// GetResult of this channel answers code until 0 is set; the value is then
// not written.
void FailResult(int channel, long code);
// Every later call fails with code (0 ends it), the device staying plugged.
void FailEveryCall(long code);
// The puts, configurations, outputs and resets made so far, as
// "ePut(2015,0,3,16)", "eDO(4,1)", "eDAC(1,5)", "reset(0,0,1,0)"; reads
// are not recorded.
std::vector<std::string> Calls();
void ClearCalls();
// How many request lists went (GoOne calls).
int Reads();
void Reset();
}
