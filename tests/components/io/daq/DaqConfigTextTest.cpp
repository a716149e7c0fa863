// The configuration texts of the data-acquisition components: the pieces
// each board reads, the defaults of an empty text and what is ignored.
#include "components/io/daq/DaqConfigText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace
{
// Checks four parsers of board configuration text, each through a table of named cases. The 1608,
// 1208 and pin parsers take a starting set-up beside the text, so their rows show both what a
// piece changes and what carries over from the start. The timer parser takes a counter count and a
// start pin instead. Start values that differ from the defaults, such as an output among inputs,
// let a row tell a kept value from a reset one.
CMc1608Setup AllInputs1608()
{
    CMc1608Setup s;
    std::fill(std::begin(s.directions), std::end(s.directions), 1);
    std::fill(std::begin(s.ranges), std::end(s.ranges), 1);
    return s;
}

// The expected vectors list all eight entries, so a piece that touches a neighbouring pin or range
// fails the row too.
struct Mc1608Case
{
    const char* name;
    const char* text;
    std::vector<int> directions;
    std::vector<int> ranges;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of its raw bytes.
void PrintTo(const Mc1608Case& c, std::ostream* os) { *os << c.name; }

class Mc1608SetupTest : public ::testing::TestWithParam<Mc1608Case>
{
};

TEST_P(Mc1608SetupTest, GivesDirectionsAndRanges)
{
    const Mc1608Case& c = GetParam();
    CMc1608Setup start = AllInputs1608();
    start.directions[6] = 0;        // an output before: an empty text resets it
    const CMc1608Setup s = ParseMc1608Setup(c.text, start);
    // Copying the array into a vector makes the comparison go by content and lets a failure print
    // the elements.
    EXPECT_EQ(c.directions, std::vector<int>(s.directions, s.directions + 8));
    EXPECT_EQ(c.ranges, std::vector<int>(s.ranges, s.ranges + 8));
}

// Direction 6 is 0 in the rows with text because no piece names that pin and the start made it an
// output; only the empty text brings it back to 1. The last lambda's names become part of the test
// names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mc1608SetupTest,
    ::testing::Values(
        Mc1608Case { "OutputInputAndRange", "DO3,DI5,R1=BIP2VOLTS", { 1, 1, 1, 0, 1, 1, 0, 1 }, { 1, 14, 1, 1, 1, 1, 1, 1 } },
        Mc1608Case { "EmptyMakesAllInputs", "", { 1, 1, 1, 1, 1, 1, 1, 1 }, { 1, 1, 1, 1, 1, 1, 1, 1 } },
        Mc1608Case { "PinNineIgnored", "DO9", { 1, 1, 1, 1, 1, 1, 0, 1 }, { 1, 1, 1, 1, 1, 1, 1, 1 } },
        Mc1608Case { "NoSeparatorIsCodeOne", "R0BIP2VOLTS,R2:BIPPT5VOLTS", { 1, 1, 1, 1, 1, 1, 0, 1 }, { 1, 1, 6, 1, 1, 1, 1, 1 } },
        Mc1608Case { "LinesAsPieces", "DO0\r\nR7 BIP1VOLTS\r\n", { 0, 1, 1, 1, 1, 1, 0, 1 }, { 1, 1, 1, 1, 1, 1, 1, 4 } },
        Mc1608Case { "BareOrLowerCaseIgnored", "D,DO,R,rx,R9=BIP2VOLTS,DOx", { 1, 1, 1, 1, 1, 1, 0, 1 }, { 1, 1, 1, 1, 1, 1, 1, 1 } }),
    [](const ::testing::TestParamInfo<Mc1608Case>& info) { return std::string(info.param.name); });

struct Mc1208Case
{
    const char* name;
    const char* text;
    bool portAInput;
    bool portBInput;
    bool singleEnded;
    std::vector<int> ranges;
};
void PrintTo(const Mc1208Case& c, std::ostream* os) { *os << c.name; }

class Mc1208SetupTest : public ::testing::TestWithParam<Mc1208Case>
{
};

TEST_P(Mc1208SetupTest, GivesPortsModeAndRanges)
{
    const Mc1208Case& c = GetParam();
    // Port A starts as input, port B as output, and the mode as differential, so the empty text
    // has to change two of the three flags to reach its expected result.
    const CMc1208Setup start { true, false, false, { 1, 1, 1, 1, 1, 1, 1, 1 } };
    const CMc1208Setup s = ParseMc1208Setup(c.text, start);
    EXPECT_EQ(c.portAInput, s.portAInput);
    EXPECT_EQ(c.portBInput, s.portBInput);
    EXPECT_EQ(c.singleEnded, s.singleEnded);
    EXPECT_EQ(c.ranges, std::vector<int>(s.ranges, s.ranges + 8));
}

// BIP5VOLTS gives code 0 after D, but after S the same name leaves range 0 at 1: single-ended mode
// does not keep a range from the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mc1208SetupTest,
    ::testing::Values(
        Mc1208Case { "OutputDifferentialRange", "AO,D,R1:BIP5VOLTS", false, false, false, { 1, 0, 1, 1, 1, 1, 1, 1 } },
        Mc1208Case { "SingleEndedForgetsRanges", "S,R0:BIP5VOLTS", true, false, true, { 1, 1, 1, 1, 1, 1, 1, 1 } },
        Mc1208Case { "EmptyIsInputsSingleEnded", "", true, true, true, { 1, 1, 1, 1, 1, 1, 1, 1 } },
        Mc1208Case { "EveryRangeName", "D,R0:BIP20VOLTS,R1:BIP4VOLTS,R2:BIP2PT5VOLTS,R3:BIP1PT25VOLTS", true, false,
                     false, { 15, 16, 2, 3, 1, 1, 1, 1 } },
        Mc1208Case { "PortBInput", "BI", true, true, false, { 1, 1, 1, 1, 1, 1, 1, 1 } }),
    [](const ::testing::TestParamInfo<Mc1208Case>& info) { return std::string(info.param.name); });

struct PinCase
{
    const char* name;
    const char* text;
    bool highVoltage;
    int inputMask;
    int analogMask;
    std::vector<int> negative;      // pins 0..3
};
void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name; }

class LabJackPinSetupTest : public ::testing::TestWithParam<PinCase>
{
};

TEST_P(LabJackPinSetupTest, GivesMasksAndNegativeChannels)
{
    const PinCase& c = GetParam();
    // Bit n of a mask stands for pin n: DO4 clears bit 4 of 0xFFFFF, giving 0xFFFEF. A
    // high-voltage start already has its four lowest pins analog.
    CLabJackPinSetup start { 0xFFFFF, c.highVoltage ? 0xF : 0, {} };
    std::fill(std::begin(start.negative), std::end(start.negative), int16_t(31));
    // A value other than 31 shows that a bare FI2 turns the pin analog without touching its
    // negative channel.
    start.negative[2] = 7;
    const CLabJackPinSetup s = ParseLabJackPinSetup(c.text, start, c.highVoltage);
    EXPECT_EQ(c.inputMask, s.inputMask);
    EXPECT_EQ(c.analogMask, s.analogMask);
    EXPECT_EQ(c.negative, std::vector<int>(s.negative, s.negative + 4));
}

// The suffixes SE, VR and SP give 31, 30 and 32, and a number is taken as it is. With high voltage
// DO1 changes nothing, since pins 0 to 3 stay analog inputs, while DO19 clears bit 19 and leaves
// 0x7FFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabJackPinSetupTest,
    ::testing::Values(
        PinCase { "OutputAndAnalogs", "DO4,FI0-SE,FI1-VR,FI2", false, 0xFFFEF, 0x7, { 31, 30, 7, 31 } },
        PinCase { "SpAndNumber", "FI0-SP,FI3-12", false, 0xFFFFF, 0x9, { 32, 31, 7, 12 } },
        PinCase { "EmptyLowVoltage", "", false, 0xFFFFF, 0, { 31, 31, 7, 31 } },
        PinCase { "EmptyHighVoltage", "", true, 0xFFFFF, 0xF, { 31, 31, 7, 31 } },
        PinCase { "HighVoltageKeepsAnalogPins", "DO1,DO19", true, 0x7FFFF, 0xF, { 31, 31, 7, 31 } },
        PinCase { "OutOfRangeIgnored", "DO20,FI16,FI99-SE,D,FI", false, 0xFFFFF, 0, { 31, 31, 7, 31 } }),
    [](const ::testing::TestParamInfo<PinCase>& info) { return std::string(info.param.name); });

struct TimerCase
{
    const char* name;
    const char* text;
    int counters;
    int startPin;
    int timers;
    int countersAfter;
    int pin;
    int clockBase;
    int divisor;
    std::vector<int> modes;
};
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

class LabJackTimerSetupTest : public ::testing::TestWithParam<TimerCase>
{
};

TEST_P(LabJackTimerSetupTest, GivesTimersCountersAndClock)
{
    const TimerCase& c = GetParam();
    const CLabJackTimerSetup s = ParseLabJackTimerSetup(c.text, c.counters, c.startPin);
    EXPECT_EQ(c.timers, s.timers);
    EXPECT_EQ(c.countersAfter, s.counters);
    EXPECT_EQ(c.pin, s.startPin);
    EXPECT_EQ(c.clockBase, s.clockBase);
    EXPECT_EQ(c.divisor, s.divisor);
    EXPECT_EQ(c.modes, std::vector<int>(s.modes, s.modes + 2));
}

// The timer count is limited by the mode and value pairs present: "2,4,PWM16,0" asks for two and
// gets one. FIRMCOUNTER is a prefix of FIRMCOUNTERDEBOUNCE, so the longer name must be matched
// first to give 6 and not 5. Counters 5 and -1 end as 2 and 0, start pins 9 and 0 as 8 and 4, and
// divisor 999 as 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabJackTimerSetupTest,
    ::testing::Values(
        TimerCase { "DivisorLeavesOneCounter", "1,48/10,PWM8,32768", 2, 4, 1, 1, 4, 26, 10, { 1, 0 } },
        TimerCase { "OnePairGivesOneTimer", "2,4,PWM16,0", 0, 4, 1, 0, 4, 20, 0, { 0, 0 } },
        TimerCase { "NoPairNoTimers", "2,4", 0, 4, 0, 0, 4, 20, 0, { 0, 0 } },
        TimerCase { "StartPinClamped", "", 5, 9, 0, 2, 8, 20, 0, { 0, 0 } },
        TimerCase { "StartPinZeroIsFour", "", -1, 0, 0, 0, 4, 20, 0, { 0, 0 } },
        TimerCase { "LongerModeFirst", "2,12,FIRMCOUNTERDEBOUNCE,1,FIRMCOUNTER,2", 0, 4, 2, 0, 4, 21, 0, { 6, 5 } },
        TimerCase { "DivisorCapped", "1,1/999,QUAD,0", 0, 4, 1, 0, 4, 23, 255, { 8, 0 } },
        TimerCase { "UnknownClockAndMode", "1,x,nothing,3", 0, 5, 1, 0, 5, 20, 0, { 0, 0 } }),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });
}
