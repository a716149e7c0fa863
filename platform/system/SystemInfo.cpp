// Local time, volume serial and hardware addresses from the kernel.
#include "platform/system/SystemInfo.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sys/statvfs.h>

// Asks the system for the clock, a file system's identifier and the interface addresses, with no
// state kept between calls. A volume that gives no serial answers false, while an interface
// without a usable address is just left out of the list. ListHardwareAddresses only supplies the
// real folder to ListHardwareAddressesIn, which does the work.
CLocalTime GetLocalTimeNow()
{
    timespec now {};
    // One reading supplies both the seconds and the milliseconds, so they belong to the same
    // instant.
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    CLocalTime t;
    t.year = static_cast<uint16_t>(local.tm_year + 1900);
    t.month = static_cast<uint16_t>(local.tm_mon + 1);
    t.weekday = static_cast<uint16_t>(local.tm_wday);
    t.day = static_cast<uint16_t>(local.tm_mday);
    t.hour = static_cast<uint16_t>(local.tm_hour);
    t.minute = static_cast<uint16_t>(local.tm_min);
    // A leap second can come as 60 and is held at 59.
    t.second = static_cast<uint16_t>(std::min(local.tm_sec, 59));
    t.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return t;
}

bool GetVolumeSerial(const std::string& path, uint32_t* pSerial)
{
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0)
        return false;
    // Folds the upper half into the lower, so both count: 0x0000000100000002 gives 3.
    const uint32_t serial = static_cast<uint32_t>(info.f_fsid ^ (static_cast<uint64_t>(info.f_fsid) >> 32));
    if (serial == 0)
        return false;
    *pSerial = serial;
    return true;
}

std::vector<CHardwareAddress> ListHardwareAddressesIn(const std::string& netFolder)
{
    std::vector<std::string> names;
    if (DIR* pDir = opendir(netFolder.c_str()))
    {
        while (dirent* pEntry = readdir(pDir))
        {
            if (pEntry->d_name[0] != '.')
                names.push_back(pEntry->d_name);
        }
        closedir(pDir);
    }
    // readdir promises no order. Names sort by character, so eth10 comes before eth2.
    std::sort(names.begin(), names.end());
    std::vector<CHardwareAddress> addresses;
    for (const std::string& name : names)
    {
        std::ifstream file(netFolder + "/" + name + "/address");
        std::string text;
        if (!std::getline(file, text))
            continue;
        unsigned b[6];
        char extra = 0;
        // The final %c matches only if something follows the sixth byte; the count is then 7 and a
        // longer address is refused.
        if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &extra) != 6)
            continue;
        CHardwareAddress address;
        for (int i = 0; i < 6; i++)
            address[static_cast<size_t>(i)] = static_cast<uint8_t>(b[i]);
        if (std::all_of(address.begin(), address.end(), [](uint8_t v) { return v == 0; }))
            continue;
        addresses.push_back(address);
    }
    return addresses;
}

std::vector<CHardwareAddress> ListHardwareAddresses()
{
    return ListHardwareAddressesIn("/sys/class/net");
}
