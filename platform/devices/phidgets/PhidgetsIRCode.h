// The IR board's code description record, laid out as the board's library
// delivers it to the learn callback and takes it for a transmission.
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
