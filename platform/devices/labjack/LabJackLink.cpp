// The U3 links: the simulated device and the shared object.
#include "platform/devices/labjack/LabJackLink.h"

#include "platform/devices/DeviceLibrary.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace
{
// One device shared by the simulated links, which keep only their last answers themselves. Whoever
// touches a field holds the lock.
struct CSimulatedDevice
{
    std::mutex lock;
    bool plugged = false;
    std::string address;
    // Valid handles run from firstHandle up to, but not including, nextHandle; equal values mean
    // none is valid.
    long firstHandle = 1;                   // handles given since the device was plugged in
    long nextHandle = 1;
    double analog[20] = {};
    bool digital[20] = {};
    double kelvin = 298.15;
    // Slots 0 and 1 are the timers, 2 and 3 the counters.
    double timerCounter[4] = {};
    std::map<long, long> resultFailures;    // by channel
    long everyCall = 0;
    std::vector<std::string> calls;
    // The list belongs to the device, not to a link or handle: requests added through two links
    // end up in the same list, and the next GoOne empties it.
    std::vector<std::pair<long, long>> requests;    // the pending list: io type, channel
    int reads = 0;

    // Under the lock: the error of a call on the handle.
    long Check(long h) const
    {
        // The forced error comes before the handle test, so it also hides an unplugged device.
        if (everyCall != 0)
            return everyCall;
        return plugged && h >= firstHandle && h < nextHandle ? 0 : kLabJackDeviceGone;
    }
    // Arguments travel as doubles, so a format may hold only floating-point conversions, four at
    // most; callers convert their longs. Arguments the format does not use are ignored.
    void Record(const char* format, double a = 0, double b = 0, double c = 0, double d = 0)
    {
        // %g keeps six significant digits, so 4.123456789 is recorded as 4.12346. snprintf cuts
        // the text at 127 characters rather than overrun the buffer.
        char text[128];
        std::snprintf(text, sizeof text, format, a, b, c, d);
        calls.push_back(text);
    }
};

CSimulatedDevice& Device()
{
    static CSimulatedDevice s_device;
    return s_device;
}

class CSimulatedLabJackLink : public CLabJackLink
{
public:
    // Opening again gives a new handle and leaves the earlier ones valid. On an error *pHandle is
    // not written.
    long OpenLabJack(long /*type*/, long /*connection*/, const char* address, long firstFound, long* pHandle) override
    {
        std::lock_guard<std::mutex> guard(Device().lock);
        CSimulatedDevice& d = Device();
        if (d.everyCall != 0)
            return d.everyCall;
        // A nonzero firstFound skips the address comparison, so the address may then be null. With
        // firstFound 0 a null address counts as not found.
        if (!d.plugged || (firstFound == 0 && (!address || d.address != address)))
            return kLabJackNotFound;
        *pHandle = d.nextHandle++;
        return 0;
    }
    // Recorded before the handle is checked, so a put that fails still shows up in Calls. The
    // value changes nothing that a later read returns.
    long ePut(long handle, long ioType, long channel, double value, long x1) override
    {
        std::lock_guard<std::mutex> guard(Device().lock);
        Device().Record("ePut(%g,%g,%g,%g)", double(ioType), double(channel), value, double(x1));
        return Device().Check(handle);
    }
    // Only the io type and channel are kept, as the answer depends on nothing else. A request on a
    // dead handle is refused and not queued.
    long AddRequest(long handle, long ioType, long channel, double /*value*/, long /*x1*/, double /*userData*/) override
    {
        std::lock_guard<std::mutex> guard(Device().lock);
        if (long error = Device().Check(handle))
            return error;
        Device().requests.push_back({ ioType, channel });
        return 0;
    }
    // Takes the readings at this moment: a SetAnalog after it shows only after the next list has
    // gone. The list is emptied on failure too, so the caller must add its requests again before
    // another try.
    long GoOne(long handle) override
    {
        std::lock_guard<std::mutex> guard(Device().lock);
        // Counted before the check, so failed lists are included in Reads.
        Device().reads++;
        // Dropped before the check, so that after a failed GoOne no old value can be taken for a
        // new one.
        m_answers.clear();
        const long error = Device().Check(handle);
        // Answers are keyed by channel alone. If a list asks for channel 4 first with io type 10
        // and then with 30, the digital bit replaces the analog value.
        if (error == 0)
            for (const auto& request : Device().requests)
                m_answers[request.second] = Answer(request.first, request.second);
        Device().requests.clear();
        return error;
    }
    // Errors are tested in order: the device's, then one set by FailResult, then 1 for a channel
    // the last list did not ask for. *pValue is written only on success.
    long GetResult(long handle, long /*ioType*/, long channel, double* pValue) override
    {
        std::lock_guard<std::mutex> guard(Device().lock);
        if (long error = Device().Check(handle))
            return error;
        auto failure = Device().resultFailures.find(channel);
        if (failure != Device().resultFailures.end())
            return failure->second;
        auto answer = m_answers.find(channel);
        if (answer == m_answers.end())
            return 1;
        *pValue = answer->second;
        return 0;
    }
    long eTCConfig(long handle, long* enableTimers, long* enableCounters, long pinOffset, long clockBase,
                   long divisor, long* modes, double* values) override
    {
        std::lock_guard<std::mutex> guard(Device().lock);
        // Truncates toward zero, so 2.9 is written as 2.
        auto n = [](double v) { return std::to_string(static_cast<long>(v)); };
        // Each pair of enable flags is written without a comma. Timers {1,0}, counters {1,0},
        // offset 4, clock 2, divisor 48, modes 10 and 10, values 0 and 0 give
        // "eTCConfig(10,10,4,2,48,10,10,0,0)". The four arrays must hold at least two elements.
        Device().calls.push_back("eTCConfig(" + n(enableTimers[0]) + n(enableTimers[1]) + "," + n(enableCounters[0])
                                 + n(enableCounters[1]) + "," + n(pinOffset) + "," + n(clockBase) + "," + n(divisor)
                                 + "," + n(modes[0]) + "," + n(modes[1]) + "," + n(values[0]) + "," + n(values[1])
                                 + ")");
        return Device().Check(handle);
    }
    long eTCValues(long handle, long* readTimers, long* resetTimers, long* readCounters, long* resetCounters,
                   double* timerValues, double* counterValues) override
    {
        std::lock_guard<std::mutex> guard(Device().lock);
        CSimulatedDevice& d = Device();
        // Checked before recording, unlike the puts and outputs, so a reset on a dead handle
        // leaves no entry in Calls.
        if (long error = d.Check(handle))
            return error;
        // One entry covers the four flags, and a call that resets nothing leaves none.
        if (resetTimers[0] || resetTimers[1] || resetCounters[0] || resetCounters[1])
            d.Record("reset(%g,%g,%g,%g)", double(resetTimers[0]), double(resetTimers[1]), double(resetCounters[0]),
                     double(resetCounters[1]));
        for (int i = 0; i < 2; ++i)
        {
            if (resetTimers[i])
                d.timerCounter[i] = 0;
            if (resetCounters[i])
                d.timerCounter[2 + i] = 0;
            // A timer or counter that was not asked for reports 0, so both output arrays are
            // filled on success.
            timerValues[i] = readTimers[i] ? d.timerCounter[i] : 0;
            counterValues[i] = readCounters[i] ? d.timerCounter[2 + i] : 0;
        }
        return 0;
    }
    long eDAC(long handle, long channel, double volts) override
    {
        std::lock_guard<std::mutex> guard(Device().lock);
        Device().Record("eDAC(%g,%g)", double(channel), volts);
        return Device().Check(handle);
    }
    // The state is only recorded: a later read of the same pin still returns what SetDigital put
    // there.
    long eDO(long handle, long channel, long state) override
    {
        std::lock_guard<std::mutex> guard(Device().lock);
        Device().Record("eDO(%g,%g)", double(channel), double(state));
        return Device().Check(handle);
    }
    std::string BackEndName() const override { return "simulated"; }

private:
    // Under the device's lock. Request 10 on channel 30 is the temperature,
    // request 30 a digital bit, any other an analog reading.
    static double Answer(long ioType, long channel)
    {
        const CSimulatedDevice& d = Device();
        // Must come before the range test, since channel 30 lies outside the 20 pins and would
        // otherwise answer 0.
        if (channel == 30 && ioType == 10)
            return d.kelvin;
        if (channel < 0 || channel >= 20)
            return 0;
        return ioType == 30 ? (d.digital[channel] ? 1.0 : 0.0) : d.analog[channel];
    }

    std::map<long, double> m_answers;       // the last list's values by channel
};

using OpenFn = long (*)(long, long, const char*, long, long*);
using PutFn = long (*)(long, long, long, double, long);
using AddRequestFn = long (*)(long, long, long, double, long, double);
using GoOneFn = long (*)(long);
using GetResultFn = long (*)(long, long, long, double*);
using TCConfigFn = long (*)(long, long*, long*, long, long, long, long*, double*, long, long);
using TCValuesFn = long (*)(long, long*, long*, long*, long*, double*, double*, long, long);
using DacFn = long (*)(long, long, double, long, long, long);
using DoFn = long (*)(long, long, long);

// Passes each call on to the shared object and returns its code unchanged. The calls go through
// the pointers without a null test, so Open must have returned true before the first one.
class CLibraryLabJackLink : public CLabJackLink
{
public:
    explicit CLibraryLabJackLink(std::string soname) : m_soname(std::move(soname)) {}

    bool Open(std::string* pError)
    {
        // The names are looked up only once the object has loaded. Each name must be paired with
        // the pointer whose type matches the C signature, as nothing can check that at run time.
        return m_library.Open(m_soname, pError)
            && m_library.FindAll(pError, std::pair { "OpenLabJack", &m_open }, std::pair { "ePut", &m_put },
                                 std::pair { "AddRequest", &m_addRequest }, std::pair { "GoOne", &m_goOne },
                                 std::pair { "GetResult", &m_getResult }, std::pair { "eTCConfig", &m_tcConfig },
                                 std::pair { "eTCValues", &m_tcValues }, std::pair { "eDAC", &m_dac },
                                 std::pair { "eDO", &m_do });
    }

    long OpenLabJack(long type, long connection, const char* address, long firstFound, long* pHandle) override
    {
        return m_open(type, connection, address, firstFound, pHandle);
    }
    long ePut(long handle, long ioType, long channel, double value, long x1) override
    {
        return m_put(handle, ioType, channel, value, x1);
    }
    long AddRequest(long handle, long ioType, long channel, double value, long x1, double userData) override
    {
        return m_addRequest(handle, ioType, channel, value, x1, userData);
    }
    long GoOne(long handle) override { return m_goOne(handle); }
    long GetResult(long handle, long ioType, long channel, double* pValue) override
    {
        return m_getResult(handle, ioType, channel, pValue);
    }
    long eTCConfig(long handle, long* enableTimers, long* enableCounters, long pinOffset, long clockBase,
                   long divisor, long* modes, double* values) override
    {
        // The library's function takes two more longs than the interface offers; both go as 0.
        return m_tcConfig(handle, enableTimers, enableCounters, pinOffset, clockBase, divisor, modes, values, 0, 0);
    }
    long eTCValues(long handle, long* readTimers, long* resetTimers, long* readCounters, long* resetCounters,
                   double* timerValues, double* counterValues) override
    {
        return m_tcValues(handle, readTimers, resetTimers, readCounters, resetCounters, timerValues, counterValues, 0,
                          0);
    }
    // The last three arguments, the binary flag first, are not offered by the interface and go as
    // 0, so volts is passed as a voltage.
    long eDAC(long handle, long channel, double volts) override { return m_dac(handle, channel, volts, 0, 0, 0); }
    long eDO(long handle, long channel, long state) override { return m_do(handle, channel, state); }
    std::string BackEndName() const override { return m_soname; }

private:
    std::string m_soname;
    CDeviceLibrary m_library;
    // The pointers lead into the object m_library has opened and can be used only while it stays
    // loaded.
    OpenFn m_open = nullptr;
    PutFn m_put = nullptr;
    AddRequestFn m_addRequest = nullptr;
    GoOneFn m_goOne = nullptr;
    GetResultFn m_getResult = nullptr;
    TCConfigFn m_tcConfig = nullptr;
    TCValuesFn m_tcValues = nullptr;
    DacFn m_dac = nullptr;
    DoFn m_do = nullptr;
};
}

std::unique_ptr<CLabJackLink> OpenLabJackLink(const std::string& soname, std::string* pError)
{
    if (soname.empty())
        SayOnce("LabJack: the device is simulated");
    return OpenDeviceLink<CLabJackLink, CSimulatedLabJackLink, CLibraryLabJackLink>(soname, pError);
}

namespace SimulatedLabJack
{
// Leaves the handle range alone. Plugging in while already plugged changes only the address, and
// handles given earlier keep working.
void Plug(const std::string& address)
{
    std::lock_guard<std::mutex> guard(Device().lock);
    Device().plugged = true;
    Device().address = address;
}

void Unplug()
{
    std::lock_guard<std::mutex> guard(Device().lock);
    Device().plugged = false;
    // Retires the handles given so far. With 1 and 2 given, firstHandle becomes 3, so both keep
    // failing even after a new Plug, and the next open gives 3.
    Device().firstHandle = Device().nextHandle;
}

void SetAnalog(int pin, double volts)
{
    std::lock_guard<std::mutex> guard(Device().lock);
    // Pins outside 0 to 19 are ignored.
    if (pin >= 0 && pin < 20)
        Device().analog[pin] = volts;
}

void SetDigital(int pin, bool high)
{
    std::lock_guard<std::mutex> guard(Device().lock);
    if (pin >= 0 && pin < 20)
        Device().digital[pin] = high;
}

void SetKelvin(double kelvin)
{
    std::lock_guard<std::mutex> guard(Device().lock);
    Device().kelvin = kelvin;
}

void SetTimerCounter(int slot, double value)
{
    std::lock_guard<std::mutex> guard(Device().lock);
    if (slot >= 0 && slot < 4)
        Device().timerCounter[slot] = value;
}

// The failure stays through Unplug and Plug; code 0 or Reset ends it. GoOne is not affected and
// still stores a value for the channel.
void FailResult(int channel, long code)
{
    std::lock_guard<std::mutex> guard(Device().lock);
    if (code == 0)
        Device().resultFailures.erase(channel);
    else
        Device().resultFailures[channel] = code;
}

// Covers opening too. Puts, outputs and configurations are still recorded while they fail.
void FailEveryCall(long code)
{
    std::lock_guard<std::mutex> guard(Device().lock);
    Device().everyCall = code;
}

std::vector<std::string> Calls()
{
    std::lock_guard<std::mutex> guard(Device().lock);
    return Device().calls;
}

void ClearCalls()
{
    std::lock_guard<std::mutex> guard(Device().lock);
    Device().calls.clear();
}

int Reads()
{
    std::lock_guard<std::mutex> guard(Device().lock);
    return Device().reads;
}

void Reset()
{
    std::lock_guard<std::mutex> guard(Device().lock);
    CSimulatedDevice& d = Device();
    d.plugged = false;
    d.address.clear();
    // nextHandle is not wound back, so a handle from before the Reset cannot match one given
    // later.
    d.firstHandle = d.nextHandle;
    for (int p = 0; p < 20; ++p)
    {
        d.analog[p] = 0;
        d.digital[p] = false;
    }
    d.kelvin = 298.15;
    for (double& v : d.timerCounter)
        v = 0;
    d.resultFailures.clear();
    d.everyCall = 0;
    d.calls.clear();
    // Requests queued but not yet sent are dropped, so they cannot slip into the next test's list.
    // Answers held by a link stay there until its next GoOne.
    d.requests.clear();
    d.reads = 0;
}
}
