// XBox360 and PS2 on SDL's virtual devices: values as the outputs give
// them, what each tick fires, rumble speeds, pads that go and come back,
// and the missing library.
#include "components/io/gamepad/GamePads.h"
#include "core/LibraryChecks.h"
#include "tests/components/data/DataTestSupport.h"

namespace
{
using gamepad::CVirtualDevice;
using gamepad::VirtualAxis;
using gamepad::VirtualButton;

// Fixture for the XBox360 component with a virtual controller already attached. Tests trigger
// input 0 through Connect and then call Tick by hand, so each one decides exactly how many polls
// take place.
class XBox360Test : public CDataTest
{
protected:
    void SetUp() override
    {
        // The record of warnings already given outlives a test, so it is cleared on both sides.
        // Otherwise a warning given earlier could swallow the one that the missing library test
        // counts.
        ResetLibraryCheckWarnings();
        m_pVirtual = CVirtualDevice::AttachController();
        ASSERT_NE(nullptr, m_pVirtual);
        // The pointer is cast down because the tests call Tick and NeedsXInput on it. A null
        // result stays null through the cast and is caught by the next line, which also keeps the
        // test body from running.
        m_pPad = static_cast<CInstXBox360*>(Fed(591, { ConnTrigger, ConnFloat, ConnFloat }));
        ASSERT_NE(nullptr, m_pPad);
    }
    void TearDown() override { ResetLibraryCheckWarnings(); }
    void Connect() { m_pPad->L2R_TriggerId(Id(), 0); }

    // Owning the device here lets a test unplug the pad with reset() and plug it in again by
    // assigning a new one.
    std::unique_ptr<CVirtualDevice> m_pVirtual;
    CInstXBox360* m_pPad = nullptr;
};

// A virtual trigger spans the whole axis: released is its lowest value.
struct AxisCase
{
    const char* name;
    VirtualAxis axis;
    int16_t value;
    // Index of the component's output that is pulled after the tick.
    int outIndex;
    float expected;
};
// GoogleTest finds this by argument lookup and prints the case name on a failure instead of the
// raw bytes of the struct.
void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one that comes through CDataTest.
class XBox360AxisTest : public XBox360Test, public ::testing::WithParamInterface<AxisCase>
{
};

TEST_P(XBox360AxisTest, ReadsAsTheOutputGivesIt)
{
    const AxisCase& c = GetParam();
    Connect();
    m_pVirtual->SetAxis(c.axis, c.value);
    m_pPad->Tick();
    // The comparison is exact, so both ends must give a full 1. The range is lopsided: 32767 /
    // 32768 is just under 1 and -32768 / 32767 just beyond -1, so one plain divisor for both ends
    // fails a case.
    EXPECT_EQ(c.expected, PullFloat(m_pPad, c.outIndex));
}

// The stick's Y axes change sign on the way out: -32768 is pushed up and reads 1. Triggers map the
// whole axis to 0..1, so -32768 reads 0 and not -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, XBox360AxisTest,
    ::testing::Values(AxisCase { "LeftXFullLeft", VirtualAxis::LeftX, -32768, 15, -1.0f },
                      AxisCase { "LeftXFullRight", VirtualAxis::LeftX, 32767, 15, 1.0f },
                      AxisCase { "LeftYPushedUp", VirtualAxis::LeftY, -32768, 16, 1.0f },
                      AxisCase { "RightYPushedDown", VirtualAxis::RightY, 32767, 18, -1.0f },
                      AxisCase { "RightXCentre", VirtualAxis::RightX, 0, 17, 0.0f },
                      AxisCase { "LeftTriggerFull", VirtualAxis::LeftTrigger, 32767, 19, 1.0f },
                      AxisCase { "RightTriggerReleased", VirtualAxis::RightTrigger, -32768, 20, 0.0f }),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

// Connect itself already sends the speeds, hence the first two checks without a trigger on inputs
// 1 or 2. 1.5 is held to 1 and gives 65535, and -0.2 is held to 0.
TEST_F(XBox360Test, RumbleInputsAreClampedToTheMotorsRange)
{
    In(1)->m_float = 1.5f;
    In(2)->m_float = -0.2f;
    Connect();
    EXPECT_EQ(65535, m_pVirtual->RumbleLow());
    EXPECT_EQ(0, m_pVirtual->RumbleHigh());
    In(1)->m_float = 0.5f;
    In(2)->m_float = 1.0f;
    // Only input 2 is triggered, yet both speeds are read again and sent: the low motor also
    // moves, to 0.5 * 65535 = 32767.5, cut to 32767.
    m_pPad->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(32767, m_pVirtual->RumbleLow());
    EXPECT_EQ(65535, m_pVirtual->RumbleHigh());
}

// The sink's input numbers stand for the outputs: 0 is A, 1 the left stick press, 2 RThumbX. The
// first tick's triggers are thrown away, so the second shows what fires when nothing has changed.
TEST_F(XBox360Test, EveryTickFiresTheValuesAndRThumbXTwiceButOnlyChangedButtons)
{
    CTestSink* pSink = Sink(3);
    Link(m_pPad, 1, pSink, 0);      // A
    Link(m_pPad, 13, pSink, 1);     // left stick press: among the values fired each tick
    Link(m_pPad, 17, pSink, 2);     // RThumbX
    Connect();
    m_pPad->Tick();
    pSink->m_triggers.clear();
    m_pPad->Tick();
    EXPECT_EQ((std::vector<int> { 1, 2, 2 }), pSink->Inputs());
    // The two RThumbX triggers carry different ids, so they count as two separate events to
    // whatever receives them.
    EXPECT_NE(pSink->m_triggers[1].first, pSink->m_triggers[2].first);
    pSink->m_triggers.clear();
    m_pVirtual->SetButton(VirtualButton::A, true);
    m_pPad->Tick();
    // The changed button fires ahead of the values that go out on every tick.
    EXPECT_EQ((std::vector<int> { 0, 1, 2, 2 }), pSink->Inputs());
    EXPECT_TRUE(PullBool(m_pPad, 1));
}

// Only Tick runs between the checks, so it is the poll that notices both the loss and the return.
// Each change fires output 0 once, which makes the 2 at the end.
TEST_F(XBox360Test, APadThatGoesAndComesBackIsReportedWithoutANewConnect)
{
    CTestSink* pSink = Sink(1);
    Link(m_pPad, 0, pSink, 0);
    Connect();
    EXPECT_TRUE(PullBool(m_pPad, 0));
    pSink->m_triggers.clear();
    m_pVirtual.reset();
    m_pPad->Tick();
    EXPECT_FALSE(PullBool(m_pPad, 0));
    m_pVirtual = CVirtualDevice::AttachController();
    m_pPad->Tick();
    EXPECT_TRUE(PullBool(m_pPad, 0));
    EXPECT_EQ(2, pSink->Count());
}

// A failed Connect still fires output 0, so the graph learns the result. The tick after it adds
// nothing, because the state is still false.
TEST_F(XBox360Test, WithoutAPadConnectFiresFalse)
{
    m_pVirtual.reset();
    CTestSink* pSink = Sink(1);
    Link(m_pPad, 0, pSink, 0);
    // Drops whatever linking sent, so that the count covers Connect alone.
    pSink->m_triggers.clear();
    Connect();
    EXPECT_EQ(1, pSink->Count());
    EXPECT_FALSE(PullBool(m_pPad, 0));
    m_pPad->Tick();
    EXPECT_EQ(1, pSink->Count());
}

// The virtual pad stays attached here, so the refused library is the only reason that nothing
// fires. Two Connects leave one message.
TEST_F(XBox360Test, AMissingLibraryIsSaidOnceAndNothingFires)
{
    CTestSink* pSink = Sink(1);
    Link(m_pPad, 0, pSink, 0);
    pSink->m_triggers.clear();
    SetLibraryLoader([](const char*) { return false; });
    Connect();
    Connect();
    // The loader is global, so the test's own must be taken out again before other tests run.
    SetLibraryLoader(nullptr);
    EXPECT_EQ(0, pSink->Count());
    EXPECT_EQ(1u, s.Messages().GetCount());
    EXPECT_TRUE(m_pPad->NeedsXInput());
}

// Fixture for the component of type 601, on a plain virtual joystick. The sink listens to output 0
// only and is emptied after linking, so its count starts at zero in each test.
class PS2Test : public CDataTest
{
protected:
    void SetUp() override
    {
        m_pVirtual = CVirtualDevice::AttachJoystick();
        ASSERT_NE(nullptr, m_pVirtual);
        m_pPad = Make(601);
        ASSERT_NE(nullptr, m_pPad);
        m_pSink = Sink(1);
        Link(m_pPad, 0, m_pSink, 0);
        m_pSink->m_triggers.clear();
    }
    void Connect() { m_pPad->L2R_TriggerId(Id(), 0); }
    // The pad is held as a CInst, and Tick is reached through its ticker base class.
    void Tick() { static_cast<CInstTicker100*>(m_pPad)->Tick(); }

    std::unique_ptr<CVirtualDevice> m_pVirtual;
    CInst* m_pPad = nullptr;
    CTestSink* m_pSink = nullptr;
};

struct HatCase
{
    const char* name;
    uint8_t hat;
    // Expected degrees, or -1 when the hat points nowhere.
    int angle;
};
void PrintTo(const HatCase& c, std::ostream* os) { *os << c.name; }

class PS2HatTest : public PS2Test, public ::testing::WithParamInterface<HatCase>
{
};

TEST_P(PS2HatTest, TheDPadGivesDegreesOrMinusOne)
{
    Connect();
    m_pVirtual->SetHat(GetParam().hat);
    Tick();
    EXPECT_EQ(GetParam().angle, PullInt(m_pPad, 13));
}

// Degrees run clockwise from up, so up and left together give 315. Up is itself 0, which is why
// the centred hat needs -1.
INSTANTIATE_TEST_SUITE_P(Cases, PS2HatTest,
                         ::testing::Values(HatCase { "Right", gamepad::kHatRight, 90 },
                                           HatCase { "UpLeft", gamepad::kHatUp | gamepad::kHatLeft, 315 },
                                           HatCase { "Up", gamepad::kHatUp, 0 },
                                           HatCase { "Centred", gamepad::kHatCentred, -1 }),
                         [](const ::testing::TestParamInfo<HatCase>& info) { return std::string(info.param.name); });

// The raw value is in hundredths of a degree: 9000 gives 90. 36000 is not wrapped round to 0 but
// rejected, as is 0xFFFFFFFF.
TEST(PS2DPadTest, HatValuesOutsideTheEightDirectionsGiveMinusOne)
{
    EXPECT_EQ(90, DPadAngle(9000));
    EXPECT_EQ(315, DPadAngle(31500));
    EXPECT_EQ(-1, DPadAngle(36000));
    EXPECT_EQ(-1, DPadAngle(0xFFFFFFFF));
}

struct AxesCase
{
    const char* name;
    int16_t value;
    float expected[4];  // outputs 14-17
};
void PrintTo(const AxesCase& c, std::ostream* os) { *os << c.name; }

class PS2AxesTest : public PS2Test, public ::testing::WithParamInterface<AxesCase>
{
};

// Axis i is read back at output 14 + i. All four axes are set before the single tick, so one poll
// has to deliver them all.
TEST_P(PS2AxesTest, AllFourAxesAtOneValue)
{
    Connect();
    for (int i = 0; i < 4; i++)
        m_pVirtual->SetAxis(i, GetParam().value);
    Tick();
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(GetParam().expected[i], PullFloat(m_pPad, 14 + i)) << "output " << 14 + i;
}

// Outputs 15 and 17 have their sign turned round, while 14 and 16 follow the axis. Both ends must
// reach a full 1 in size.
INSTANTIATE_TEST_SUITE_P(Cases, PS2AxesTest,
                         ::testing::Values(AxesCase { "Lowest", -32768, { -1, 1, -1, 1 } },
                                           AxesCase { "Highest", 32767, { 1, -1, 1, -1 } }),
                         [](const ::testing::TestParamInfo<AxesCase>& info) { return std::string(info.param.name); });

// Output 0 reports changes only: the tick finds the pad still there and leaves the count at 1.
TEST_F(PS2Test, ASuccessfulConnectFiresOnceAndTheNextTickNothingMore)
{
    Connect();
    EXPECT_EQ(1, m_pSink->Count());
    EXPECT_TRUE(PullBool(m_pPad, 0));
    Tick();
    EXPECT_EQ(1, m_pSink->Count());
}

// Button n is at output n + 1, so buttons 0 and 11 arrive from outputs 1 and 12. Both changes are
// found in one tick and share one id, and the last tick, with both still held, fires nothing.
TEST_F(PS2Test, ChangedButtonsFireWithOneId)
{
    CTestSink* pButtons = Sink(2);
    Link(m_pPad, 1, pButtons, 0);
    Link(m_pPad, 12, pButtons, 1);
    Connect();
    Tick();
    pButtons->m_triggers.clear();
    m_pVirtual->SetButton(0, true);
    m_pVirtual->SetButton(11, true);
    Tick();
    ASSERT_EQ((std::vector<int> { 0, 1 }), pButtons->Inputs());
    EXPECT_EQ(pButtons->m_triggers[0].first, pButtons->m_triggers[1].first);
    Tick();
    EXPECT_EQ(2, pButtons->Count());
}

// The virtual joystick is still attached, so the tick after the stop also shows that the component
// does not take it up again by itself. The count is one for the connect and one for the release.
TEST_F(PS2Test, StoppingReleasesTheJoystick)
{
    Connect();
    m_pPad->StopRunning();
    Tick();
    EXPECT_FALSE(PullBool(m_pPad, 0));
    EXPECT_EQ(2, m_pSink->Count());
}
}
