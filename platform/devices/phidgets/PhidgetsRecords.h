// The records the boards' library hands over by pointer, laid out as it
// lays them out: the IR board's code description (learn callback, transmit)
// and the spatial board's data record.
#pragma once
#include <cstddef>
#include <cstdint>

struct PhidgetsIRCodeInfo
{
    static constexpr int kRepeatCount = 26;
    static constexpr int kToggleMaskSize = 16;

    int32_t bitCount = 0;
    int32_t encoding = 0;       // the library's numbers, passed through
    int32_t lengthType = 0;
    int32_t gap = 0;
    int32_t trail = 0;
    int32_t headerPulse = 0;
    int32_t headerSpace = 0;
    int32_t onePulse = 0;
    int32_t oneSpace = 0;
    int32_t zeroPulse = 0;
    int32_t zeroSpace = 0;
    int32_t repeat[kRepeatCount] = {};      // ended by the first 0
    int32_t minRepeat = 0;
    uint8_t toggleMask[kToggleMaskSize] = {};
    int32_t carrierFrequency = 0;
    int32_t dutyCycle = 0;
};
static_assert(offsetof(PhidgetsIRCodeInfo, repeat) == 11 * 4, "eleven timing fields first");
static_assert(sizeof(PhidgetsIRCodeInfo) == (11 + 26 + 1) * 4 + 16 + 2 * 4, "the library's record size");

// One reading of the spatial board.
struct PhidgetsSpatialRecord
{
    double acceleration[3];     // g
    double angularRate[3];      // degrees per second
    double magneticField[3];    // gauss; very large while the compass has no valid reading
    int32_t seconds;            // the board's time stamp
    int32_t microseconds;
};
static_assert(sizeof(PhidgetsSpatialRecord) == 80, "the library's record size");
