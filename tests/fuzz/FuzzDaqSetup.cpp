// libFuzzer target: any bytes as a data-acquisition configuration text.
// The first byte picks the reader (1608FS, 1208FS, U3 pins low or high
// voltage, U3 timers with counters and start pin from the next two bytes);
// whatever the text, the settings must stay inside what the boards take:
// directions 0 or 1, known range codes, pin masks of twenty bits with the
// analog pins inputs among pins 0..15, timers, counters, clock and modes in
// their ranges. Built by the clang build folder (SCHEMATIC_FUZZ).
#include "components/io/daq/DaqConfigText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool KnownRange(int code)
{
    static const int s_codes[] = { 0, 1, 2, 3, 4, 6, 14, 15, 16 };
    return std::find(std::begin(s_codes), std::end(s_codes), code) != std::end(s_codes);
}

void CheckPins(const CString& text, bool highVoltage)
{
    CLabJackPinSetup start { 0xFFFFF, highVoltage ? 0xF : 0, {} };
    std::fill(std::begin(start.negative), std::end(start.negative), int16_t(31));
    const CLabJackPinSetup s = ParseLabJackPinSetup(text, start, highVoltage);
    Check((s.inputMask & ~0xFFFFF) == 0);
    Check((s.analogMask & ~0xFFFF) == 0);
    Check((s.analogMask & ~s.inputMask) == 0);
    Check(!highVoltage || (s.analogMask & 0xF) == 0xF);
    for (int16_t negative : s.negative)
        Check(negative >= 0 && negative <= 32);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 3)
        return 0;
    const CString text(std::string(reinterpret_cast<const char*>(pData) + 3, size - 3));
    switch (pData[0] % 5)
    {
    case 0:
    {
        CMc1608Setup start;
        std::fill(std::begin(start.directions), std::end(start.directions), 1);
        std::fill(std::begin(start.ranges), std::end(start.ranges), 1);
        const CMc1608Setup s = ParseMc1608Setup(text, start);
        for (int i = 0; i < 8; ++i)
            Check(s.directions[i] <= 1 && KnownRange(s.ranges[i]));
        break;
    }
    case 1:
    {
        const CMc1208Setup s = ParseMc1208Setup(text, { true, true, true, { 1, 1, 1, 1, 1, 1, 1, 1 } });
        for (int i = 0; i < 8; ++i)
            Check(KnownRange(s.ranges[i]) && (!s.singleEnded || s.ranges[i] == 1));
        break;
    }
    case 2:
    case 3:
        CheckPins(text, pData[0] % 5 == 3);
        break;
    default:
    {
        const CLabJackTimerSetup s = ParseLabJackTimerSetup(text, int8_t(pData[1]), int8_t(pData[2]));
        Check(s.timers >= 0 && s.timers <= 2 && s.counters >= 0 && s.counters <= 2);
        Check(s.startPin >= 4 && s.startPin <= 8 && s.startPin + s.timers + s.counters <= 20);
        Check(s.clockBase >= 20 && s.clockBase <= 26 && s.divisor >= 0 && s.divisor <= 255);
        Check(!s.divisorGiven || s.counters <= 1);
        for (int mode : s.modes)
            Check(mode >= 0 && mode <= 13);
        break;
    }
    }
    return 0;
}
