// Facts of the host: the local time as its eight calendar fields, the
// serial of the file system holding a path, and the hardware addresses of
// the network interfaces.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The fields of the Windows SYSTEMTIME record, in its order.
struct CLocalTime
{
    uint16_t year = 0;
    uint16_t month = 0;         // 1 = January
    uint16_t weekday = 0;       // 0 = Sunday
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// Now, in the local time zone. Any thread.
CLocalTime GetLocalTimeNow();

// The identifier the kernel gives the file system holding path (its volume
// serial); false when it cannot tell or it is 0.
bool GetVolumeSerial(const std::string& path, uint32_t* pSerial);

using CHardwareAddress = std::array<uint8_t, 6>;
// The six-byte hardware addresses of the network interfaces, in the order
// the system lists them (/sys/class/net); addresses of another length are
// left out, all-zero ones (the loopback) too. Empty when none can be read.
std::vector<CHardwareAddress> ListHardwareAddresses();
// What ListHardwareAddresses reads, from another folder (tests).
std::vector<CHardwareAddress> ListHardwareAddressesIn(const std::string& netFolder);
