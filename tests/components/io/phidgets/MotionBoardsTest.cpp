// The encoder and the motion controllers: the selected unit, the encoder's
// change and time as they came, "Move" while moving, the ranges read back.
#include "components/io/phidgets/MotionBoards.h"
#include "tests/components/io/phidgets/PhidgetsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Runs the encoder, stepper, servo and motor control components against values planted in the
// simulated library. Positions, ranges and the stopped state are fetched through library getters,
// so a test plants them before it raises the callback or triggers the input that makes the
// component read them. Linking a source triggers its input at once with the value the source has
// at that moment, and a value assigned later is seen only at the next trigger or read. Expected
// trigger counts and call lists therefore include that first trigger unless the test clears it.
const char* const kEncoderChange = "CPhidgetEncoder_set_OnPositionChange_Handler";
const char* const kStepperVelocity = "CPhidgetStepper_set_OnVelocityChange_Handler";

class MotionBoardsTest : public CPhidgetsTest
{
protected:
    // Carries the time beside the change, which IndexInt in the base fixture does not set.
    static PhidgetsEvent Change(int index, int time, int change)
    {
        PhidgetsEvent event;
        event.index = index;
        event.time = time;
        event.value = change;
        return event;
    }
};

struct EncoderCase
{
    const char* name;
    int change;
    int time;
    int diff;
    // Times up to and including 600000 pass through; 600001 is past the limit and reads 0.
    int elapsed;
};
void PrintTo(const EncoderCase& c, std::ostream* os) { *os << c.name; }

class EncoderChangeTest : public MotionBoardsTest, public ::testing::WithParamInterface<EncoderCase>
{
};

TEST_P(EncoderChangeTest, DiffAndTimeAreTheBoardsOwn)
{
    const EncoderCase& c = GetParam();
    CInstPhidgets* p = Attached(578, "CPhidgetEncoder", 79);
    // The event brings only the change and the time. The position is asked from the library, so
    // 4321 must be in place before the callback is raised.
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetEncoder_getPosition", 0, 4321);
    Raise(kEncoderChange, Change(0, c.time, c.change));
    EXPECT_EQ(4321, PullInt(p, 3));
    EXPECT_EQ(c.diff, PullInt(p, 4));
    EXPECT_EQ(c.elapsed, PullInt(p, 5));
    // One change triggers position, diff, time and index position together.
    for (int out = 3; out <= 6; ++out)
        EXPECT_EQ(1, Fired(out)) << out;
}

INSTANTIATE_TEST_SUITE_P(Cases, EncoderChangeTest,
                         ::testing::Values(EncoderCase { "Thousands", 1500, 2, 1500, 2 },
                                           EncoderCase { "Backwards", -25, 40, -25, 40 },
                                           EncoderCase { "BigBackwards", -250000, 7, -250000, 7 },
                                           EncoderCase { "AfterTenMinutes", 3, 600001, 3, 0 },
                                           EncoderCase { "AtTenMinutes", 3, 600000, 3, 600000 }));

TEST_F(MotionBoardsTest, AnotherEncodersChangeIsDroppedAndAnUnknownIndexReadsZero)
{
    CInstPhidgets* p = Attached(578, "CPhidgetEncoder", 128);
    // Encoder 0 is selected at the start, so a change of encoder 1 leaves the diff output silent.
    Raise(kEncoderChange, Change(1, 5, 5));
    EXPECT_EQ(0, Fired(4));
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetEncoder_getPosition", 1, 77);
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetEncoder_getIndexPosition", 1, 12);
    // The link fires before m_int becomes 1; the explicit trigger on the next line is what makes
    // the component select encoder 1 and read its values.
    Feed(p, 2, ConnInt)->m_int = 1;
    p->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(77, PullInt(p, 3));
    EXPECT_EQ(12, PullInt(p, 6));
    // The same kind of event that was dropped above now passes, because encoder 1 is selected.
    Raise(kEncoderChange, Change(1, 5, 6));
    EXPECT_EQ(6, PullInt(p, 4));
}

TEST_F(MotionBoardsTest, StepperMoveIsTrueWhileTheMotorMoves)
{
    CInstPhidgets* p = Attached(575, "CPhidgetStepper", 122);
    // The stopped flag starts false, so a standing motor's first report is a
    // change: stopped, then moving, fires "Move" twice.
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetStepper_getStopped", 0, 1);
    Raise(kStepperVelocity, IndexDouble(0, 0.0));
    EXPECT_FALSE(PullBool(p, 2));
    EXPECT_EQ(1, Fired(2));
    // The stopped state is read from the library when the velocity event is handled, so it has to
    // change before the event is raised.
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetStepper_getStopped", 0, 0);
    Raise(kStepperVelocity, IndexDouble(0, 120.0));
    EXPECT_TRUE(PullBool(p, 2));
    EXPECT_EQ(2, Fired(2));
    // Moving on: no change, no trigger.
    Raise(kStepperVelocity, IndexDouble(0, 140.0));
    EXPECT_EQ(2, Fired(2));
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetStepper_getStopped", 0, 1);
    Raise(kStepperVelocity, IndexDouble(0, 0.0));
    EXPECT_FALSE(PullBool(p, 2));
    EXPECT_EQ(3, Fired(2));
    EXPECT_FLOAT_EQ(0.0f, PullFloat(p, 4));
}

TEST_F(MotionBoardsTest, SelectingAStepperMotorReadsItsValuesAndIgnoresTheOthers)
{
    CInstPhidgets* p = Attached(575, "CPhidgetStepper", 123);
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetStepper_getCurrentPosition", 2, 5000000000.0);
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetStepper_getPositionMin", 2, -1e12);
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetStepper_getPositionMax", 2, 1e12);
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetStepper_getVelocityMax", 2, 250.0);
    Feed(p, 2, ConnInt)->m_int = 2;
    p->L2R_TriggerId(Id(), 2);
    // Two triggers each: one from linking the source before it held 2, one from the explicit
    // trigger that selected motor 2.
    for (int out = 2; out <= 12; ++out)
        EXPECT_EQ(2, Fired(out)) << out;
    // The position keeps its low 32 bits: 5000000000 - 4294967296 = 705032704. The two range
    // outputs below are limited instead, so -1e12 and 1e12 read as the smallest and largest int.
    EXPECT_EQ(static_cast<int32_t>(5000000000LL), PullInt(p, 3));
    EXPECT_EQ(INT32_MIN, PullInt(p, 11));
    EXPECT_EQ(INT32_MAX, PullInt(p, 12));
    EXPECT_FLOAT_EQ(250.0f, PullFloat(p, 6));
    // Motor 0 is not the selected one, so its velocity leaves the count at two.
    Raise(kStepperVelocity, IndexDouble(0, 99.0));
    EXPECT_EQ(2, Fired(4));
    // Input 8 makes the selected motor's present position count as zero: index 2, position 0.
    p->L2R_TriggerId(Id(), 8);
    EXPECT_EQ((std::vector<std::string> { "CPhidgetStepper_setCurrentPosition(2,0)" }),
              CallsOf("CPhidgetStepper_setCurrentPosition"));
}

TEST_F(MotionBoardsTest, StepperInputsWhileAwayAreDropped)
{
    CInstPhidgets* p = Started(575);
    // No board is plugged in, and the stepper passes nothing on early, unlike the servo settings
    // in the next test.
    Feed(p, 4, ConnInt)->Fire();
    p->L2R_TriggerId(Id(), 8);
    EXPECT_TRUE(CallsOf("CPhidgetStepper_").empty());
}

TEST_F(MotionBoardsTest, ServoSettingsReachTheLibraryBeforeAttachAndTypeReadsTheRanges)
{
    CInstPhidgets* p = Started(574);
    SimulatedPhidgets::ClearCalls();
    p->L2R_TriggerId(Id(), 3);      // unlinked Type: the default type
    // Linking sends the position before 90 is assigned, hence setPosition(0,0) in the list; the
    // assignment alone triggers nothing.
    Feed(p, 6, ConnFloat)->m_float = 90.0f;
    EXPECT_EQ((std::vector<std::string> { "CPhidgetAdvancedServo_setServoType(0,1)",
                                          "CPhidgetAdvancedServo_setPosition(0,0)" }),
              SimulatedPhidgets::Calls());
    // The fixture's own Plug would drain the queue at once. The range and the motor count must be
    // planted before the attach record is handled in Drain.
    SimulatedPhidgets::Plug("CPhidgetAdvancedServo", 58, kSerial);
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetAdvancedServo_getPositionMax", 0, 233.0);
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetAdvancedServo_getMotorCount", 0, 8);
    Drain();
    EXPECT_EQ(8, PullInt(p, 1));
    Feed(p, 3, ConnInt);            // linked Type 0: type 0
    EXPECT_EQ("CPhidgetAdvancedServo_setServoType(0,0)", CallsOf("CPhidgetAdvancedServo_setServoType").back());
    EXPECT_FLOAT_EQ(233.0f, PullFloat(p, 10));
}

TEST_F(MotionBoardsTest, MotorBrakeIsLimitedAndVelocityAnswersAtOnce)
{
    CInstPhidgets* p = Attached(577, "CPhidgetMotorControl", 62);
    CTestSource* pBrake = Feed(p, 5, ConnFloat);
    // Braking is held between 0 and 100: 150 is sent as 100 and -5 as 0. The first 0 in the
    // expected list comes from linking the source.
    for (float brake : { 150.0f, -5.0f })
    {
        pBrake->m_float = brake;
        pBrake->Fire();
    }
    EXPECT_EQ((std::vector<std::string> { "CPhidgetMotorControl_setBraking(0,0)",
                                          "CPhidgetMotorControl_setBraking(0,100)",
                                          "CPhidgetMotorControl_setBraking(0,0)" }),
              CallsOf("CPhidgetMotorControl_setBraking"));
    CTestSource* pVelocity = Feed(p, 3, ConnFloat);
    pVelocity->m_float = 37.5f;
    // Linking the velocity source may already have fired output 2, so the count starts afresh.
    ForgetFired();
    // Nothing is drained after this: output 2 fires within the input's own trigger and passes the
    // same id on.
    const uint32_t id = pVelocity->Fire();
    ASSERT_EQ(1, Fired(2));
    EXPECT_EQ(id, m_sinks[2]->m_triggers[0].first);
    EXPECT_FLOAT_EQ(37.5f, PullFloat(p, 2));
}

TEST_F(MotionBoardsTest, MotorReportsReachTheirOutputsWhateverIsSelected)
{
    CInstPhidgets* p = Attached(577, "CPhidgetMotorControl", 89);
    // The encoder output shows this position and not the 4 in the event below, which is only the
    // change.
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetMotorControl_getEncoderPosition", 0, -300);
    // The four reports carry indexes 3, 1, 0 and 1 with no selection input linked, and each still
    // reaches its output.
    Raise("CPhidgetMotorControl_set_OnInputChange_Handler", IndexInt(3, 1));
    Raise("CPhidgetMotorControl_set_OnSensorUpdate_Handler", IndexInt(1, 512));
    Raise("CPhidgetMotorControl_set_OnEncoderPositionChange_Handler", Change(0, 10, 4));
    Raise("CPhidgetMotorControl_set_OnBackEMFUpdate_Handler", IndexDouble(1, 3.5));
    EXPECT_TRUE(PullBool(p, 8));
    EXPECT_EQ(512, PullInt(p, 10));
    EXPECT_EQ(-300, PullInt(p, 11));
    EXPECT_FLOAT_EQ(3.5f, PullFloat(p, 12));
    for (int out : { 8, 10, 11, 12 })
        EXPECT_EQ(1, Fired(out)) << out;
}
}
