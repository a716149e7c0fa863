// One HID device's two directions, as the board links use them: whole
// reports out, whole reports in with a bounded wait. Every report carries
// its report id in byte 0 (0 for a device without numbered reports), in
// both directions, whichever back end is behind it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CHidTransport
{
public:
    virtual ~CHidTransport() = default;

    // False when the device refused the report (or has gone).
    virtual bool Write(const uint8_t* pReport, size_t size) = 0;
    // Waits up to timeoutMs for one input report and copies it (id first,
    // cut to size): its length, 0 when none came in time, -1 when the
    // device failed. One reader thread at a time; writes may run beside it.
    virtual int Read(uint8_t* pReport, size_t size, int timeoutMs) = 0;
    // "simulated" or "hidapi".
    virtual std::string BackEndName() const = 0;
};

struct HidDeviceId
{
    uint16_t vendor;
    uint16_t product;
    uint16_t release;
};

// The first present device with these ids, opened through hidapi (hidraw);
// null with the reason in *pError when there is none or it does not open.
// Two devices of the same ids cannot be told apart: the first is taken.
std::unique_ptr<CHidTransport> OpenHidDevice(const HidDeviceId& id, std::string* pError);
