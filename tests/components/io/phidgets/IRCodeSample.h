// For the IR tests: a learned NEC code as the board describes it, and the
// description text it writes.
#pragma once
#include "platform/devices/phidgets/PhidgetsRecords.h"

#include <cstring>

inline PhidgetsIRCodeInfo SampleNecCode()
{
    PhidgetsIRCodeInfo info;
    info.bitCount = 32;
    info.encoding = 2;
    info.lengthType = 1;
    info.gap = 108000;
    info.trail = 560;
    info.headerPulse = 9000;
    info.headerSpace = 4500;
    info.onePulse = 560;
    info.oneSpace = 1690;
    info.zeroPulse = 560;
    info.zeroSpace = 560;
    info.repeat[0] = 9000;
    info.repeat[1] = 2250;
    info.repeat[2] = 560;
    info.minRepeat = 1;
    std::memcpy(info.toggleMask, "AB", 2);
    info.carrierFrequency = 38000;
    info.dutyCycle = 33;
    return info;
}

constexpr const char* kSampleNecText = "32,2,1,108000,560,9000,4500,560,1690,560,560,9000,2250,560,|,1,AB,38000,33";
