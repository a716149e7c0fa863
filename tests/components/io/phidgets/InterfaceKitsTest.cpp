// The interface kits and the touch board over the simulated boards: which
// board channel reaches which output, indexes beyond a member's channels,
// the digital outputs and the sensor change triggers set on attach.
#include "components/io/phidgets/InterfaceKits.h"
#include "tests/components/io/phidgets/PhidgetsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Checks the traffic between the interface kit components and simulated boards in both directions.
// Going up, a test raises a library callback, the fixture drains the event queue, and the test
// then pulls the component's outputs and counts their triggers. Going down, a source linked to an
// input fires and the test compares the library calls that the simulation recorded. Attached
// forgets the triggers and calls made so far, so a test about attaching itself has to start the
// component another way.
const char* const kKitClass = "CPhidgetInterfaceKit";
const char* const kSensorChange = "CPhidgetInterfaceKit_set_OnSensorChange_Handler";
const char* const kInputChange = "CPhidgetInterfaceKit_set_OnInputChange_Handler";

class InterfaceKitsTest : public CPhidgetsTest
{
protected:
    // Hides the three-argument helper of the base fixture, so the qualified name is needed to
    // reach it.
    CInstPhidgets* Attached(int typeId, int deviceId) { return CPhidgetsTest::Attached(typeId, kKitClass, deviceId); }
};

struct KitCase
{
    const char* name;
    int typeId;
    int deviceId;
    bool sensor;        // a sensor change, else a digital input change
    int index;
    int value;
    // The output is 1 plus the channels placed before it. On 645 the eight sensors come first, so
    // digital input 7 lands on 1 + 8 + 7 = 16; on 568 the two inputs come first, so sensor 0 lands
    // on 1 + 2 + 0 = 3.
    int output;         // -1: no output takes it
};
void PrintTo(const KitCase& c, std::ostream* os) { *os << c.name; }

class KitChannelTest : public InterfaceKitsTest, public ::testing::WithParamInterface<KitCase>
{
};

TEST_P(KitChannelTest, TheBoardsValueReachesItsOutput)
{
    const KitCase& c = GetParam();
    CInstPhidgets* p = Attached(c.typeId, c.deviceId);
    Raise(c.sensor ? kSensorChange : kInputChange, IndexInt(c.index, c.value));
    // Output 0 tells whether the board is attached, so the channels start at 1.
    for (int i = 1; i < p->GetOutputCount(); ++i)
    {
        EXPECT_EQ(i == c.output ? 1 : 0, Fired(i)) << "output " << i;
        // Every pull answers the stored value: nothing but the output taking it changed.
        const int expected = i == c.output ? c.value : 0;
        if (c.sensor)
            EXPECT_EQ(expected, PullInt(p, i)) << "output " << i;
        else
            EXPECT_EQ(expected == 1, PullBool(p, i)) << "output " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KitChannelTest,
    ::testing::Values(KitCase { "Kit888Sensor7", 645, 69, true, 7, 500, 8 },
                      KitCase { "Kit888Sensor8Ignored", 645, 125, true, 8, 500, -1 },
                      KitCase { "Kit888Sensor0", 645, 69, true, 0, 12, 1 },
                      KitCase { "Kit888Input7", 645, 69, false, 7, 1, 16 },
                      KitCase { "Kit888InputNegativeIgnored", 645, 69, false, -1, 1, -1 },
                      KitCase { "Kit01616Input15", 564, 68, false, 15, 1, 16 },
                      KitCase { "Kit01616SensorIgnored", 564, 68, true, 0, 300, -1 },
                      KitCase { "Kit222Sensor1", 1026, 54, true, 1, 999, 2 },
                      KitCase { "Kit222Input1", 1026, 54, false, 1, 1, 4 },
                      KitCase { "Kit222Input2Ignored", 1026, 54, false, 2, 1, -1 },
                      KitCase { "TouchInput1IsTouch", 568, 118, false, 1, 1, 2 },
                      KitCase { "TouchInput0IsNearby", 568, 119, false, 0, 1, 1 },
                      KitCase { "TouchSensor0IsValue", 568, 118, true, 0, 640, 3 },
                      KitCase { "TouchSensor1Ignored", 568, 118, true, 1, 640, -1 }));

TEST_F(InterfaceKitsTest, AttachSetsTheChangeTriggerOfEverySensorTheMemberUses)
{
    struct Member
    {
        int typeId;
        int deviceId;
        int sensors;
    };
    for (const Member& m : { Member { 645, 69, 8 }, Member { 1026, 54, 2 }, Member { 568, 118, 1 },
                             Member { 566, 64, 0 } })
    {
        // Each round plugs in under the same serial and compares the whole call list, so the
        // previous board and its calls must go first.
        SimulatedPhidgets::Reset();
        SimulatedPhidgets::Plug(kKitClass, m.deviceId, kSerial);
        // Attached would not do here: it clears the recorded calls, and with them the triggers
        // this test looks for.
        Started(m.typeId);
        std::vector<std::string> expected;
        for (int k = 0; k < m.sensors; ++k)
            expected.push_back("CPhidgetInterfaceKit_setSensorChangeTrigger(" + std::to_string(k) + ",1)");
        EXPECT_EQ(expected, CallsOf("CPhidgetInterfaceKit_setSensorChangeTrigger")) << m.typeId;
    }
}

TEST_F(InterfaceKitsTest, ADigitalOutputWithTwoLinksIsOnWhenEitherIs)
{
    CInstPhidgets* p = Attached(645, 69);
    Feed(p, 9, ConnBoolean)->m_bool = true;
    CTestSource* pOff = Feed(p, 9, ConnBoolean);
    // Linking fires the input, so the calls are cleared only after both links are made.
    SimulatedPhidgets::ClearCalls();
    // The false source fires, yet both links are consulted and the true one wins. Input 9 is board
    // output 9 - 2 = 7.
    pOff->Fire();
    EXPECT_EQ((std::vector<std::string> { "CPhidgetInterfaceKit_setOutputState(7,1)" }),
              CallsOf("CPhidgetInterfaceKit_setOutputState"));
}

TEST_F(InterfaceKitsTest, AnOutputSetWhileTheBoardIsAwayReachesItWhenItAttaches)
{
    CInstPhidgets* p = Started(565);
    CTestSource* pOut = Feed(p, 4, ConnBoolean);
    pOut->m_bool = true;
    pOut->Fire();
    EXPECT_TRUE(CallsOf("CPhidgetInterfaceKit_setOutputState").empty());
    // Handling the attach record sends the linked input again: input 4 is board output 4 - 2 = 2,
    // with the value it holds now.
    Plug(kKitClass, 129);
    EXPECT_EQ((std::vector<std::string> { "CPhidgetInterfaceKit_setOutputState(2,1)" }),
              CallsOf("CPhidgetInterfaceKit_setOutputState"));
}

TEST_F(InterfaceKitsTest, AnIntPullOfAnOutputWithoutASensorAnswersZero)
{
    CInstPhidgets* p = Attached(645, 69);
    // Digital input 0 lands on 1 + 8 + 0 = 9, a Boolean output: it answers true as a Boolean and
    // still 0 as an int.
    Raise(kInputChange, IndexInt(0, 1));
    // Asked directly: a linked input would convert the Boolean outputs.
    EXPECT_EQ(0, p->R2L_GetInt(Id(), 9));
    EXPECT_EQ(0, p->R2L_GetInt(Id(), 0));
    EXPECT_TRUE(p->R2L_GetBoolean(Id(), 9));
}
}
