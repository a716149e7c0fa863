// The sensor and analog boards: the conversions of the settings (a table
// each), the values the boards report reaching their outputs, the
// frequency counter's count and time on the outputs named for them.
#include "components/io/phidgets/MotionBoards.h"
#include "components/io/phidgets/SensorBoards.h"
#include "tests/components/io/phidgets/PhidgetsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// One row of the conversion table. The function under test is held as a plain pointer from int to
// int, so one test body serves rate, gain, filter and elapsed time alike; a conversion with
// another signature can't be added here and needs its own test, as ThermocoupleCode has.
struct SettingCase
{
    // Shown through PrintTo when a row fails. The suite is instantiated without a name generator,
    // so the tests themselves are numbered, not named.
    const char* name;
    int (*convert)(int);
    int given;
    int sent;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SettingCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class SettingConversionTest : public ::testing::TestWithParam<SettingCase>
{
};

TEST_P(SettingConversionTest, TheBoardGetsTheLibrarysValue)
{
    EXPECT_EQ(GetParam().sent, GetParam().convert(GetParam().given));
}

// Rates are rounded to a multiple of 8 with halves going up (100 / 8 = 12.5, so 13 * 8 = 104) and
// held between 8 and 1000. The gain and filter rows sit on both sides of a step: 11 still gives 2
// and 12 gives 3, 95 gives 5 and 96 gives 6. An elapsed time passes unchanged up to 600000, and
// 600001 becomes 0 instead of being cut to the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingConversionTest,
    ::testing::Values(SettingCase { "Rate100", &BridgeDataRate, 100, 104 },
                      SettingCase { "Rate3", &BridgeDataRate, 3, 8 },
                      SettingCase { "Rate5000", &BridgeDataRate, 5000, 1000 },
                      SettingCase { "Rate996", &BridgeDataRate, 996, 1000 },
                      SettingCase { "RateNegative", &BridgeDataRate, -400, 8 },
                      SettingCase { "RateHuge", &BridgeDataRate, 2147483647, 1000 },
                      SettingCase { "Gain0", &BridgeGainCode, 0, 1 },
                      SettingCase { "Gain4", &BridgeGainCode, 4, 1 },
                      SettingCase { "Gain5", &BridgeGainCode, 5, 2 },
                      SettingCase { "Gain11", &BridgeGainCode, 11, 2 },
                      SettingCase { "Gain12", &BridgeGainCode, 12, 3 },
                      SettingCase { "Gain48", &BridgeGainCode, 48, 5 },
                      SettingCase { "Gain95", &BridgeGainCode, 95, 5 },
                      SettingCase { "Gain96", &BridgeGainCode, 96, 6 },
                      SettingCase { "Gain200", &BridgeGainCode, 200, 6 },
                      SettingCase { "Filter1", &FrequencyFilterCode, 1, 2 },
                      SettingCase { "Filter0", &FrequencyFilterCode, 0, 1 },
                      SettingCase { "FilterNegative", &FrequencyFilterCode, -3, 1 },
                      SettingCase { "Filter7", &FrequencyFilterCode, 7, 3 },
                      SettingCase { "EncoderTime600000", &EncoderElapsedTime, 600000, 600000 },
                      SettingCase { "EncoderTimeOver", &EncoderElapsedTime, 600001, 0 }));

// The whole text has to match, case included: "j", "JJ" and " J" all fall back to 1, the code that
// "K" also gets. An unknown type is therefore not reported as an error.
TEST(ThermocoupleCodeTest, OnlyUpperCaseJETChooseTheirTypes)
{
    const std::pair<const char*, int> cases[] = { { "J", 2 }, { "E", 3 }, { "T", 4 }, { "K", 1 },
                                                  { "j", 1 }, { "", 1 },  { "JJ", 1 }, { " J", 1 } };
    // The text is printed in quotes so that the empty one and the one with a leading blank can be
    // told apart in a failure.
    for (const auto& c : cases)
        EXPECT_EQ(c.second, ThermocoupleCode(c.first)) << '"' << c.first << '"';
}

// Adds nothing to CPhidgetsTest; it gives these tests a suite name of their own. The helpers used
// below come with the support header.
class SensorBoardsTest : public CPhidgetsTest
{
};

TEST_F(SensorBoardsTest, AnalogVoltsAreLimitedToTenEitherWay)
{
    // Input 5 belongs to the output with index 1. Four calls are expected for three Fire calls,
    // because linking the input already sends the source's 0. After that 12.5 is cut to 10, -11 to
    // -10, and 2.5 passes unchanged.
    CInstPhidgets* p = Attached(1029, "CPhidgetAnalog", 55);
    CTestSource* pVolts = Feed(p, 5, ConnFloat);
    for (float volts : { 12.5f, -11.0f, 2.5f })
    {
        pVolts->m_float = volts;
        pVolts->Fire();
    }
    EXPECT_EQ((std::vector<std::string> { "CPhidgetAnalog_setVoltage(1,0)", "CPhidgetAnalog_setVoltage(1,10)",
                                          "CPhidgetAnalog_setVoltage(1,-10)", "CPhidgetAnalog_setVoltage(1,2.5)" }),
              CallsOf("CPhidgetAnalog_setVoltage"));
}

TEST_F(SensorBoardsTest, BridgeSettingsGoToTheirBridge)
{
    CInstPhidgets* p = Attached(1030, "CPhidgetBridge", 59);
    // The rate goes out when Feed links the input, so the assignment after it sends nothing more.
    // The 0 arrives as 8, the lowest rate in the table above.
    Feed(p, 2, ConnInt)->m_int = 0;
    CTestSource* pGain = Feed(p, 6, ConnInt);
    // Linking has already sent gain code 1 for the source's 0; firing with 12 sends code 3. Input
    // 6 is the gain of index 1.
    pGain->m_int = 12;
    pGain->Fire();
    // Input 9 enables index 3 and is sent twice, once on linking and once on Fire, hence the two
    // equal calls at the end of the list.
    Feed(p, 9, ConnBoolean)->Fire();
    EXPECT_EQ((std::vector<std::string> { "CPhidgetBridge_setDataRate(8)", "CPhidgetBridge_setGain(1,1)",
                                          "CPhidgetBridge_setGain(1,3)", "CPhidgetBridge_setEnabled(3,0)",
                                          "CPhidgetBridge_setEnabled(3,0)" }),
              SimulatedPhidgets::Calls());
    // Indexes count from 0 and the outputs start at 1, so index 2 lands on output 3. The result
    // can be read straight after Raise, without a Drain of its own.
    Raise("CPhidgetBridge_set_OnBridgeData_Handler", IndexDouble(2, 1.25));
    EXPECT_EQ(1, Fired(3));
    EXPECT_FLOAT_EQ(1.25f, PullFloat(p, 3));
}

TEST_F(SensorBoardsTest, ThermocoupleTypeAndSensitivityReachTheirChannel)
{
    CInstPhidgets* p = Attached(569, "CPhidgetTemperatureSensor", 50);
    // The text is set after the link was made, so the type sent first is still 1. "J" reaches the
    // board only when the inputs are sent again.
    Feed(p, 3, ConnString)->m_text = "J";
    Feed(p, 8, ConnFloat);       // linked and 0: sent
    Feed(p, 9, ConnFloat)->m_float = -1.0f;  // linked at 0 (sent), then negative
    EXPECT_EQ((std::vector<std::string> { "CPhidgetTemperatureSensor_setThermocoupleType(1,1)",
                                          "CPhidgetTemperatureSensor_setTemperatureChangeTrigger(2,0)",
                                          "CPhidgetTemperatureSensor_setTemperatureChangeTrigger(3,0)" }),
              SimulatedPhidgets::Calls());
    // Sent again on attach: only the linked inputs, in order.
    SimulatedPhidgets::ClearCalls();
    // The new attach reads the sources afresh. Channel 1 now gets type 2 for "J", channel 2 gets
    // its 0 again, and channel 3 is left out because its source has gone negative.
    SimulatedPhidgets::Unplug(kSerial);
    Plug("CPhidgetTemperatureSensor", 50);
    EXPECT_EQ((std::vector<std::string> { "CPhidgetTemperatureSensor_setThermocoupleType(1,2)",
                                          "CPhidgetTemperatureSensor_setTemperatureChangeTrigger(2,0)" }),
              SimulatedPhidgets::Calls());
}

TEST_F(SensorBoardsTest, TemperaturesAndTheAmbientValueComeFromTheBoard)
{
    CInstPhidgets* p = Attached(569, "CPhidgetTemperatureSensor", 112);
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetTemperatureSensor_getAmbientTemperature", 0, 21.5);
    Raise("CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler", IndexDouble(3, 80.25));
    // Index 3 is the last one with an output here. Index 4 must be ignored: output 5 has fired
    // once and still holds 80.25 afterwards.
    Raise("CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler", IndexDouble(4, 99.0));
    EXPECT_EQ(1, Fired(5));
    EXPECT_FLOAT_EQ(80.25f, PullFloat(p, 5));
    EXPECT_FLOAT_EQ(21.5f, PullFloat(p, 1));
    // The two kinds of value differ once the board has gone: the ambient output falls back to 0,
    // while a channel keeps the last temperature reported for it.
    SimulatedPhidgets::Unplug(kSerial);
    Drain();
    EXPECT_FLOAT_EQ(0.0f, PullFloat(p, 1));
    EXPECT_FLOAT_EQ(80.25f, PullFloat(p, 5));
}

TEST_F(SensorBoardsTest, AccelerometerAxesReachTheirOutputs)
{
    CInstPhidgets* p = Attached(570, "CPhidgetAccelerometer", 126);
    Raise("CPhidgetAccelerometer_set_OnAccelerationChange_Handler", IndexDouble(2, -0.5));
    // Index 2 belongs to output 3. Raising index 3 as well shows that it doesn't end up on output
    // 3 a second time or replace the -0.5.
    Raise("CPhidgetAccelerometer_set_OnAccelerationChange_Handler", IndexDouble(3, 1.0));
    EXPECT_EQ(1, Fired(3));
    EXPECT_FLOAT_EQ(-0.5f, PullFloat(p, 3));
    // Input 2 is the sensitivity of index 0. As with the other boards, linking sends the source's
    // 0 first and Fire then sends 0.25.
    CTestSource* pSensitivity = Feed(p, 2, ConnFloat);
    pSensitivity->m_float = 0.25f;
    pSensitivity->Fire();
    EXPECT_EQ((std::vector<std::string> { "CPhidgetAccelerometer_setAccelerationChangeTrigger(0,0)",
                                          "CPhidgetAccelerometer_setAccelerationChangeTrigger(0,0.25)" }),
              SimulatedPhidgets::Calls());
}

TEST_F(SensorBoardsTest, TheCounterPutsTheCountOnCountAndTheTimeOnTime)
{
    CInstPhidgets* p = Attached(1028, "CPhidgetFrequencyCounter", 53);
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetFrequencyCounter_getTotalCount", 1, 1234);
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetFrequencyCounter_getTotalTime", 1, 5678000);
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetFrequencyCounter_getFrequency", 1, 217.5);
    // The event carries just the index; the count, time and frequency are asked from the board,
    // which is why they are set beforehand. Index 1 owns outputs 4 to 6 as frequency, count and
    // time, and output 1 of index 0 must stay silent.
    PhidgetsEvent count;
    count.index = 1;
    Raise("CPhidgetFrequencyCounter_set_OnCount_Handler", count);
    EXPECT_EQ(1234, PullInt(p, 5));         // "Count"
    EXPECT_EQ(5678000, PullInt(p, 6));      // "Time"
    EXPECT_FLOAT_EQ(217.5f, PullFloat(p, 4));
    for (int out : { 4, 5, 6 })
        EXPECT_EQ(1, Fired(out)) << out;
    EXPECT_EQ(0, Fired(1));
}

TEST_F(SensorBoardsTest, ResettingAChannelReportsItAtTheNextDrain)
{
    CInstPhidgets* p = Attached(1028, "CPhidgetFrequencyCounter", 53);
    CTestSource* pReset = Feed(p, 9, ConnTrigger);
    // Whatever attaching and linking left in the queue is delivered and forgotten first, so that
    // the counts below belong to the reset alone.
    Drain();
    ForgetFired();
    SimulatedPhidgets::ClearCalls();
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetFrequencyCounter_getTotalTime", 1, 3);
    // The reset reaches the board at once, but the outputs fire only at the next Drain. Input 9
    // resets index 1, so outputs 4 to 6 report, with the time of 3 read from the board.
    pReset->Fire();
    EXPECT_EQ((std::vector<std::string> { "CPhidgetFrequencyCounter_reset(1)" }), SimulatedPhidgets::Calls());
    EXPECT_EQ(0, Fired(4));
    Drain();
    for (int out : { 4, 5, 6 })
        EXPECT_EQ(1, Fired(out)) << out;
    EXPECT_EQ(3, PullInt(p, 6));
}

TEST_F(SensorBoardsTest, TheCounterTimeoutIsSentOnlyWhenLinked)
{
    CInstPhidgets* p = Attached(1028, "CPhidgetFrequencyCounter", 53);
    // This test feeds nothing to input 4, and triggering it sends 1000 for channel 0. Linking
    // input 8 sends its source's 0 for channel 1 as it stands, without replacing it by 1000.
    p->L2R_TriggerId(Id(), 4);
    Feed(p, 8, ConnInt);
    EXPECT_EQ((std::vector<std::string> { "CPhidgetFrequencyCounter_setTimeout(0,1000)",
                                          "CPhidgetFrequencyCounter_setTimeout(1,0)" }),
              SimulatedPhidgets::Calls());
}

TEST_F(SensorBoardsTest, AFailingCounterKeepsItsTotals)
{
    CInstPhidgets* p = Attached(1028, "CPhidgetFrequencyCounter", 53);
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetFrequencyCounter_getTotalCount", 0, 40);
    PhidgetsEvent count;
    Raise("CPhidgetFrequencyCounter_set_OnCount_Handler", count);
    // The first event has stored 40 on output 2. The same event is raised again while the board's
    // calls fail, and the failed read must not overwrite that total.
    SimulatedPhidgets::SetFailing(kSerial, true);
    Raise("CPhidgetFrequencyCounter_set_OnCount_Handler", count);
    EXPECT_EQ(40, PullInt(p, 2));
}

TEST_F(SensorBoardsTest, GpsPositionAndFixReachTheirOutputs)
{
    CInstPhidgets* p = Attached(1027, "CPhidgetGPS", 121);
    // Heading and velocity are not part of the position event, so the board has to hold them
    // before the event is raised.
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetGPS_getHeading", 0, 270.0);
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetGPS_getVelocity", 0, 42.0);
    PhidgetsEvent position;
    position.x = 51.5;
    position.y = -0.25;
    position.z = 35.0;
    Raise("CPhidgetGPS_set_OnPositionChange_Handler", position);
    // In the order of outputs 2 to 6: x, y and z from the event, then velocity, then heading.
    // Velocity comes before heading, unlike the order in which they are set above.
    const float expected[] = { 51.5f, -0.25f, 35.0f, 42.0f, 270.0f };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i], PullFloat(p, i + 2)) << i;
        EXPECT_EQ(1, Fired(i + 2)) << i;
    }
    // The fix arrives by an event of its own and goes to output 1. The count of 1 also shows that
    // the position event before it didn't fire that output.
    PhidgetsEvent fix;
    fix.value = 1;
    Raise("CPhidgetGPS_set_OnPositionFixStatusChange_Handler", fix);
    EXPECT_TRUE(PullBool(p, 1));
    EXPECT_EQ(1, Fired(1));
}
}
