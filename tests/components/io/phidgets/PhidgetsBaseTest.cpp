// The Phidgets base over the simulated boards: the "Conn" text to the open
// call, attachment of accepted and refused models, inputs re-sent on
// attach, Start twice, stopping, deletion while callbacks run, the bound on
// a board's waiting records.
#include "components/io/phidgets/PhidgetsConn.h"
#include "tests/components/io/phidgets/PhidgetsTestSupport.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

namespace
{
// Exercises the life of a Phidgets component, from its connection text through open, attach,
// detach and stop to deletion, with a kit standing in for the common base behaviour. Library
// callbacks only queue records; the component's state and outputs change when the queue is
// drained, so each test chooses when to drain in order to look before or after that step. The
// simulation's call list shows what the library was asked, and its count of live handles shows
// whether deletion released them. The later tests let the simulation send in streams and floods to
// reach the limits of the queue.
constexpr int kKit888 = 645;
constexpr int kKit004 = 566;
const char* const kKitClass = "CPhidgetInterfaceKit";
const char* const kSensorChange = "CPhidgetInterfaceKit_set_OnSensorChange_Handler";

struct ConnCase
{
    const char* name;
    const char* text;
    CPhidgetsConn::EWay way;
    int serial;
    const char* server;
    int port;
    const char* password;
    const char* openCall;       // what the simulated library is asked
};
void PrintTo(const ConnCase& c, std::ostream* os) { *os << c.name; }

using EWay = CPhidgetsConn::EWay;

class PhidgetsBaseTest : public CPhidgetsTest
{
};

class PhidgetsConnTest : public CPhidgetsTest, public ::testing::WithParamInterface<ConnCase>
{
};

TEST_P(PhidgetsConnTest, TheTextChoosesTheOpenCall)
{
    const ConnCase& c = GetParam();
    // The text is parsed here directly to check the fields, and again by the component when it
    // starts. With no board plugged in, no attach calls follow, so the list below can be compared
    // whole.
    const CPhidgetsConn conn = ParsePhidgetsConn(c.text);
    EXPECT_EQ(c.way, conn.way);
    EXPECT_EQ(c.serial, conn.serial);
    EXPECT_EQ(c.server, conn.server);
    EXPECT_EQ(c.port, conn.port);
    EXPECT_EQ(c.password, conn.password);

    Started(kKit888, c.text);
    // Closed first (harmless when not open), then opened the way the text says.
    EXPECT_EQ((std::vector<std::string> { "CPhidget_close()", c.openCall }), SimulatedPhidgets::Calls());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhidgetsConnTest,
    ::testing::Values(
        ConnCase { "BlankAnyBoard", " ", EWay::Local, -1, "", 0, "", "CPhidget_open(-1)" },
        ConnCase { "SerialNumber", "12345", EWay::Local, 12345, "", 0, "", "CPhidget_open(12345)" },
        ConnCase { "ServerWithoutPassword", "12345,lab", EWay::Remote, 12345, "lab", 0, "",
                   "CPhidget_openRemote(12345,lab,)" },
        ConnCase { "ThreeDottedIsAddressAndPort", "12345, 192.168.1.20 ,5001", EWay::RemoteIP, 12345,
                   "192.168.1.20", 5001, "", "CPhidget_openRemoteIP(12345,192.168.1.20,5001,)" },
        ConnCase { "ThreeUndottedIsServerAndPassword", "12345,lab,secret", EWay::Remote, 12345, "lab", 0, "secret",
                   "CPhidget_openRemote(12345,lab,secret)" },
        ConnCase { "ThreeWithTwoDotsIsServer", "1,a.b.c,pw", EWay::Remote, 1, "a.b.c", 0, "pw",
                   "CPhidget_openRemote(1,a.b.c,pw)" },
        ConnCase { "DotsTooEarlyAreNoAddress", "1,a..b.c,pw", EWay::Remote, 1, "a..b.c", 0, "pw",
                   "CPhidget_openRemote(1,a..b.c,pw)" },
        ConnCase { "FiveFirstMinusOne", "-1,10.0.0.2,5001,pw,ignored", EWay::RemoteIP, -1, "10.0.0.2", 5001, "pw",
                   "CPhidget_openRemoteIP(-1,10.0.0.2,5001,pw)" },
        ConnCase { "TwoDottedIsStillServer", "7,10.0.0.2", EWay::Remote, 7, "10.0.0.2", 0, "",
                   "CPhidget_openRemote(7,10.0.0.2,)" },
        ConnCase { "LineBreaksSeparate", "12345\r\nlab", EWay::Remote, 12345, "lab", 0, "",
                   "CPhidget_openRemote(12345,lab,)" },
        ConnCase { "NoNumberIsSerialZero", "lab", EWay::Local, 0, "", 0, "", "CPhidget_open(0)" }));

TEST_F(PhidgetsBaseTest, AnAcceptedBoardAttachesAndTheLinkedInputsAreSentInOrder)
{
    // Placed and not started, so the inputs can be set before anything is opened.
    CInstPhidgets* p = Placed(kKit004);
    // Outputs 0, 1 and 3 linked (2 not), set while the board is away.
    CTestSource* pOut3 = Feed(p, 5, ConnBoolean);
    // Linked after output 3 on purpose: the expected calls run 0, 1, 3, by board output and not by
    // order of linking. Output 2 has no link and gets no call.
    Feed(p, 2, ConnBoolean)->m_bool = true;
    Feed(p, 3, ConnBoolean);
    pOut3->m_bool = true;
    EXPECT_TRUE(CallsOf("CPhidgetInterfaceKit_setOutputState").empty());
    Start(p);
    EXPECT_FALSE(p->IsAttached());
    // Starting may have fired the On output, and only the trigger from attaching is to be counted.
    ForgetFired();

    Plug(kKitClass, 64);
    EXPECT_TRUE(p->IsAttached());
    EXPECT_TRUE(PullBool(p, 0));
    EXPECT_EQ(1, Fired(0));
    EXPECT_EQ((std::vector<std::string> { "CPhidgetInterfaceKit_setOutputState(0,1)",
                                          "CPhidgetInterfaceKit_setOutputState(1,0)",
                                          "CPhidgetInterfaceKit_setOutputState(3,1)" }),
              CallsOf("CPhidgetInterfaceKit_setOutputState"));
}

TEST_F(PhidgetsBaseTest, ABoardOfAnotherModelIsClosedAndOnStaysFalse)
{
    CInstPhidgets* p = Started(kKit888);
    SimulatedPhidgets::ClearCalls();
    ForgetFired();
    Plug(kKitClass, 64);        // a 0/0/4 kit where an 8/8/8 is wanted
    EXPECT_FALSE(p->IsAttached());
    EXPECT_FALSE(PullBool(p, 0));
    // The refusal still triggers the On output once, although its value was false before and stays
    // false.
    EXPECT_EQ(1, Fired(0));
    EXPECT_EQ((std::vector<std::string> { "CPhidget_close()" }), CallsOf("CPhidget_"));
    // Closed: the board's values no longer come.
    Raise(kSensorChange, IndexInt(0, 300));
    EXPECT_EQ(0, PullInt(p, 1));
}

TEST_F(PhidgetsBaseTest, StartTwiceDropsOnAtOnceAndReopens)
{
    SimulatedPhidgets::Plug(kKitClass, 69, kSerial);
    CInstPhidgets* p = Started(kKit888);
    ASSERT_TRUE(p->IsAttached());
    SimulatedPhidgets::ClearCalls();
    ForgetFired();

    // Triggered directly because the fixture's Start would drain, and the moment between reopening
    // and the attach record would be missed.
    p->L2R_TriggerId(Id(), 0);
    // Before the attach record is handled the board counts as away.
    EXPECT_FALSE(PullBool(p, 0));
    EXPECT_EQ(1, Fired(0));
    Drain();
    EXPECT_TRUE(PullBool(p, 0));
    // One trigger for dropping to false at once, one for attaching again.
    EXPECT_EQ(2, Fired(0));
    EXPECT_EQ((std::vector<std::string> { "CPhidget_close()", "CPhidget_open(-1)" }), CallsOf("CPhidget_"));
}

TEST_F(PhidgetsBaseTest, DetachKeepsTheValuesAndAReturningBoardAttachesAgain)
{
    SimulatedPhidgets::Plug(kKitClass, 69, kSerial);
    CInstPhidgets* p = Started(kKit888);
    Raise(kSensorChange, IndexInt(2, 321));
    // The static call only queues the detach; the Drain after it makes the component see it.
    SimulatedPhidgets::Unplug(kSerial);
    Drain();
    EXPECT_FALSE(PullBool(p, 0));
    // Sensor 2 is output 1 + 2 = 3, and its last value outlives the board.
    EXPECT_EQ(321, PullInt(p, 3));
    Plug(kKitClass, 69);
    EXPECT_TRUE(PullBool(p, 0));
}

TEST_F(PhidgetsBaseTest, TheConnTextIsReadAtTheNextStartOnly)
{
    CInstPhidgets* p = Started(kKit888, "12345");
    m_pConn->m_text = "777";
    // Triggering the text input opens nothing. The new text waits for the next Start, which then
    // opens 777.
    m_pConn->Fire();
    EXPECT_EQ((std::vector<std::string> { "CPhidget_open(12345)" }), CallsOf("CPhidget_open"));
    Start(p);
    EXPECT_EQ((std::vector<std::string> { "CPhidget_open(12345)", "CPhidget_open(777)" }), CallsOf("CPhidget_open"));
}

TEST_F(PhidgetsBaseTest, StoppingClosesAnAttachedBoardWithoutATrigger)
{
    SimulatedPhidgets::Plug(kKitClass, 69, kSerial);
    CInstPhidgets* p = Started(kKit888);
    ForgetFired();
    SimulatedPhidgets::ClearCalls();
    p->StopRunning();
    // The value changes silently: a pull gives false, yet no trigger went out and the board was
    // closed just once.
    EXPECT_FALSE(PullBool(p, 0));
    EXPECT_EQ(0, Fired(0));
    EXPECT_EQ((std::vector<std::string> { "CPhidget_close()" }), SimulatedPhidgets::Calls());
}

TEST_F(PhidgetsBaseTest, AfterLoadingEveryOutputSendsOneTriggerWithOneId)
{
    CInstPhidgets* p = Placed(kKit888);
    // The triggers go out within this call, without a start or a drain.
    p->AfterDuplicate();
    ASSERT_EQ(1, Fired(0));
    const uint32_t id = m_sinks[0]->m_triggers[0].first;
    for (int i = 0; i < p->GetOutputCount(); ++i)
    {
        // Must be an assert: the next line reads the first trigger and needs it to exist.
        ASSERT_EQ(1, Fired(i)) << "output " << i;
        EXPECT_EQ(id, m_sinks[size_t(i)]->m_triggers[0].first) << "output " << i;
    }
}

namespace
{

// What a component went through before it is deleted, and the library
// calls its deletion makes.
struct DeleteCase
{
    const char* name;
    // Runs after the component has started. A lambda without captures converts to this pointer, so
    // it gets the fixture and the component as arguments.
    void (*before)(CPhidgetsTest& test, CInstPhidgets* p);
    // Whether a matching board is plugged in before the start, so that the component is attached
    // when before runs.
    bool started;
    std::vector<std::string> calls;
};
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

// Plug is protected in the base, and the lambdas in the table are not members of the fixture. The
// using declaration opens it to them, and the cast in the last row relies on the fixture being of
// this type.
class PhidgetsDeleteTest : public CPhidgetsTest, public ::testing::WithParamInterface<DeleteCase>
{
public:
    using CPhidgetsTest::Plug;
};

// The close call depends on whether the board is still open, not on whether it is attached: a
// board that is away is closed, while one stopped or refused earlier was closed then and is only
// deleted. The serial 1000 is kSerial, which is protected and out of reach here.
const DeleteCase kDeleteCases[] = {
    { "Attached", [](CPhidgetsTest&, CInstPhidgets*) {}, true, { "CPhidget_close()", "CPhidget_delete()" } },
    { "OpenWithTheBoardAway", [](CPhidgetsTest&, CInstPhidgets*) { SimulatedPhidgets::Unplug(1000); }, true,
      { "CPhidget_close()", "CPhidget_delete()" } },
    { "StoppedFirst", [](CPhidgetsTest&, CInstPhidgets* p) { p->StopRunning(); }, true, { "CPhidget_delete()" } },
    { "ABoardOfAnotherModelClosedIt",
      [](CPhidgetsTest& t, CInstPhidgets*) { static_cast<PhidgetsDeleteTest&>(t).Plug(kKitClass, 64, 2000); }, false,
      { "CPhidget_delete()" } },
};

}

TEST_P(PhidgetsDeleteTest, DeletingClosesAnOpenBoardOnceThenDeletesIt)
{
    const DeleteCase& c = GetParam();
    if (c.started)
        SimulatedPhidgets::Plug(kKitClass, 69, kSerial);
    CInstPhidgets* p = Started(kKit888);
    ASSERT_EQ(c.started, p->IsAttached());
    c.before(*this, p);
    // Lets the detach or refusal take effect first, so that its calls are cleared with the rest
    // and only those of the deletion are compared.
    SyncEventQueue::Instance().Drain();
    SimulatedPhidgets::ClearCalls();
    Remove(p);
    EXPECT_EQ(c.calls, CallsOf("CPhidget_"));
    EXPECT_EQ(0, SimulatedPhidgets::LiveHandles());
}

INSTANTIATE_TEST_SUITE_P(States, PhidgetsDeleteTest, ::testing::ValuesIn(kDeleteCases), RowName());

TEST_F(PhidgetsBaseTest, WithoutTheLibraryStartMakesNoHandle)
{
    CAppSettings::Instance().m_simulatedDevices = false;
    // With simulation off, the loader decides whether the library is there, and this one reports
    // that it is not.
    SetLibraryLoader([](const char*) { return false; });
    ResetLibraryCheckWarnings();
    CInstPhidgets* p = Started(kKit888);
    // Put back before the checks, since the loader would otherwise outlast this test; the
    // simulation setting is restored in TearDown.
    SetLibraryLoader(nullptr);
    EXPECT_EQ(0, SimulatedPhidgets::LiveHandles());
    EXPECT_TRUE(SimulatedPhidgets::Calls().empty());
    EXPECT_FALSE(PullBool(p, 0));
}

// Deletes the component while a stream is still sending, in twenty rounds to vary the timing. The
// stream is stopped only after Remove, so callbacks can be running and records can be queued at
// the moment of deletion.
TEST_F(PhidgetsBaseTest, DeletingWhileTheBoardSendsWaitsForTheCallbacksInFlight)
{
    for (int round = 0; round < 20; ++round)
    {
        const int serial = kSerial + round;
        SimulatedPhidgets::Plug(kKitClass, 69, serial);
        CInstPhidgets* p = Started(kKit888);
        ASSERT_TRUE(p->IsAttached()) << round;
        // The remainder keeps the index within the eight sensors: round 9 sends sensor 1.
        SimulatedPhidgets::StartStream(serial, kSensorChange, IndexInt(round % 8, round));
        DrainFor(2);
        Remove(p);
        SimulatedPhidgets::StopStreams();
        // What was queued for the component goes unread.
        Drain();
        SimulatedPhidgets::Unplug(serial);
    }
    EXPECT_EQ(0, SimulatedPhidgets::LiveHandles());
}

TEST_F(PhidgetsBaseTest, AFloodWaitsAtTheBoundDropsTheRestAndStillPassesDetach)
{
    SimulatedPhidgets::Plug(kKitClass, 69, kSerial);
    CInstPhidgets* p = Started(kKit888);
    // Three times the bound, so the first flood alone fills the queue and every value of the
    // second is dropped.
    const int flood = 3 * CInstPhidgets::kMaxWaiting;
    testing::internal::CaptureStderr();
    SimulatedPhidgets::Flood(kSerial, kSensorChange, IndexInt(1, 77), flood);
    SimulatedPhidgets::Flood(kSerial, kSensorChange, IndexInt(1, 78), flood);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CInstPhidgets::kMaxWaiting, p->GetWaitingCount());
    // Both floods together send six times the bound; one bound's worth waits and five are dropped.
    EXPECT_EQ(2 * flood - CInstPhidgets::kMaxWaiting, p->GetDroppedCount());
    // Said once, however many were dropped.
    const std::string said = "values are dropped";
    ASSERT_NE(std::string::npos, log.find(said));
    // The first and last occurrence being the same place means the text appears once.
    EXPECT_EQ(log.find(said), log.rfind(said));

    // The detach record must get through although the queue is full of values, or On would stay
    // true.
    SimulatedPhidgets::Unplug(kSerial);
    // Repeats until the queue is empty, so the checks do not depend on how much one Drain handles.
    while (SyncEventQueue::Instance().GetCount() > 0)
        Drain();
    EXPECT_FALSE(PullBool(p, 0));
    EXPECT_EQ(0, p->GetWaitingCount());
    // Values that arrive at the bound are dropped and do not replace older ones, so 77 is read and
    // 78 never shows.
    EXPECT_EQ(77, PullInt(p, 2));
    // Room again: the next value arrives.
    Plug(kKitClass, 69);
    Raise(kSensorChange, IndexInt(1, 79));
    EXPECT_EQ(79, PullInt(p, 2));
}

TEST_F(PhidgetsBaseTest, AMillionEventsLeaveOnlyTheBoundWaiting)
{
    SimulatedPhidgets::Plug(kKitClass, 69, kSerial);
    CInstPhidgets* p = Started(kKit888);
    testing::internal::CaptureStderr();
    SimulatedPhidgets::Flood(kSerial, kSensorChange, IndexInt(4, 9), 1000000);
    // Ends the capture; the text is not needed here.
    testing::internal::GetCapturedStderr();
    // Counts the whole queue and not just this component's records, so nothing else may be waiting
    // either.
    EXPECT_EQ(CInstPhidgets::kMaxWaiting, SyncEventQueue::Instance().GetCount());
    EXPECT_EQ(1000000 - CInstPhidgets::kMaxWaiting, p->GetDroppedCount());
    Drain();
    EXPECT_EQ(0, p->GetWaitingCount());
    EXPECT_EQ(9, PullInt(p, 5));
}

// Mixes plugging and unplugging with a running stream, then checks that the final unplug decides
// the On output.
TEST_F(PhidgetsBaseTest, ABoardComingAndGoingWhileItSendsLeavesOnAsTheLastEventSaid)
{
    SimulatedPhidgets::Plug(kKitClass, 69, kSerial);
    CInstPhidgets* p = Started(kKit888);
    SimulatedPhidgets::StartStream(kSerial, kSensorChange, IndexInt(6, 600));
    for (int i = 0; i < 50; ++i)
    {
        SimulatedPhidgets::Unplug(kSerial);
        DrainFor(1);
        SimulatedPhidgets::Plug(kKitClass, 69, kSerial);
        DrainFor(1);
    }
    SimulatedPhidgets::Unplug(kSerial);
    // The stream must end before the loop below, which could otherwise keep finding new records.
    SimulatedPhidgets::StopStreams();
    while (SyncEventQueue::Instance().GetCount() > 0)
        Drain();
    EXPECT_FALSE(PullBool(p, 0));
    // Sensor 6 is output 1 + 6 = 7; its value remains after the last detach.
    EXPECT_EQ(600, PullInt(p, 7));
    EXPECT_EQ(0, p->GetWaitingCount());
}

TEST_F(PhidgetsBaseTest, ABoardFailingEveryCallKeepsTheValuesItSent)
{
    SimulatedPhidgets::Plug(kKitClass, 69, kSerial);
    CInstPhidgets* p = Started(kKit888);
    Raise(kSensorChange, IndexInt(0, 55));
    // From here on the library's calls fail, while the board can still attach: the second Start
    // below ends with On true and sensor 0 keeps its 55.
    SimulatedPhidgets::SetFailing(kSerial, true);
    Feed(p, 2, ConnBoolean)->m_bool = true;
    Start(p);
    EXPECT_TRUE(PullBool(p, 0));
    EXPECT_EQ(55, PullInt(p, 1));
}
}

namespace
{
struct KindCase
{
    const char* name;
    int typeId;
    int inputs;
    int outputs;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class PhidgetsKindTest : public CPhidgetsTest, public ::testing::WithParamInterface<KindCase>
{
};

// The kinds index their channels by connector: the catalogue's connectors
// must be the ones they count on.
TEST_P(PhidgetsKindTest, TheFactoryMakesTheKindWithItsConnectors)
{
    const KindCase& c = GetParam();
    CInstPhidgets* p = MakeAs<CInstPhidgets>(c.typeId);
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(p->NeedsPhidgets());
    EXPECT_TRUE(p->IsIOComponent());
    EXPECT_EQ(c.inputs, p->GetInputCount());
    EXPECT_EQ(c.outputs, p->GetOutputCount());
    // The kinds share these first connectors: inputs 0 and 1 for Start and the connection text,
    // output 0 for On. Their own channels begin at input 2 and output 1.
    EXPECT_EQ(ConnTrigger, p->GetInputConnector(0)->GetType());
    EXPECT_EQ(ConnString, p->GetInputConnector(1)->GetType());
    EXPECT_EQ(ConnBoolean, p->GetOutputAt(0)->GetType());
}

// The counts follow from the channels: 645 has 2 + 8 = 10 inputs for its digital outputs, and 1 +
// 8 + 8 = 17 outputs for its sensors and digital inputs.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhidgetsKindTest,
    ::testing::Values(KindCase { "Kit01616", 564, 18, 17 }, KindCase { "Kit008", 565, 10, 1 },
                      KindCase { "Kit004", 566, 6, 1 }, KindCase { "Kit888", 645, 10, 17 },
                      KindCase { "Kit222", 1026, 4, 5 }, KindCase { "Touch", 568, 2, 4 },
                      KindCase { "Temperature", 569, 10, 6 }, KindCase { "Accelerometer", 570, 5, 4 },
                      KindCase { "Bridge", 1030, 11, 5 }, KindCase { "Analog", 1029, 10, 1 },
                      KindCase { "FrequencyCounter", 1028, 10, 7 }, KindCase { "Gps", 1027, 2, 7 },
                      KindCase { "Encoder", 578, 5, 11 }, KindCase { "Servo", 574, 11, 11 },
                      KindCase { "Stepper", 575, 9, 17 }, KindCase { "MotorControl", 577, 8, 13 }));
}
