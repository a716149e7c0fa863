// The ZigBee adapter and device components over the simulated network: the
// adapter's settings and the report configuration byte for byte, the
// search for a device on the scheduler's clock (stepped by the test), the
// values a report brings, lost and regained devices, the library check.
#include "components/io/home/Netvox.h"
#include "core/LibraryChecks.h"
#include "core/TimedEventQueue.h"
#include "platform/devices/NetvoxLink.h"
#include "settings/AppSettings.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/components/io/DeviceTestSupport.h"

#include <cstring>

namespace
{
// Key of the test's device: the simulation is asked for it by this text, and components receive
// the same text on their Id input.
const char* const kIeee = "00137A0000012345";

// Fixture for the adapter and the devices, which meet only in the NetvoxNetwork singleton. That
// object, the simulation and the application settings all outlive a test, so they are put back on
// both sides of each one.
class NetvoxTest : public CDataTest
{
protected:
    void SetUp() override
    {
        // Must be read before the next line overwrites it, since TearDown restores this value.
        m_savedSimulated = CAppSettings::Instance().m_simulatedDevices;
        CAppSettings::Instance().m_simulatedDevices = true;
        ResetNetwork();
        // With its timer stopped the queue moves only in Tick, so search steps happen when the
        // test says so and no real seconds are waited for.
        Queue().StopTimer();
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_simulatedDevices = m_savedSimulated;
        ResetNetwork();
    }
    // Brings the simulation and the shared network object back to the state before any adapter was
    // started. The status text matters too: an adapter whose start fails with an unlisted result
    // leaves it as it stands here.
    static void ResetNetwork()
    {
        SimulatedNetvox::Reset();
        NetvoxNetwork& network = NetvoxNetwork::Instance();
        network.connected = false;
        network.status = "Not Connected";
        network.pLink.reset();
    }
    CTimedEventQueue& Queue() { return s.Synth().GetScheduler(); }

    // The adapter with Port and Baud linked, started.
    CInst* StartAdapter(int port, int baud)
    {
        CInst* pAdapter = Fed(1037, { ConnTrigger, ConnInt, ConnInt });
        // The values must be in place before input 0 is triggered, because the start reads them at
        // that moment.
        In(1)->m_int = port;
        In(2)->m_int = baud;
        pAdapter->L2R_TriggerId(Id(), 0);
        return pAdapter;
    }
    // A device kind with its Id linked to the test's address and the
    // outputs linked to a sink; the kind's other inputs are not linked.
    CInst* Device(int typeId)
    {
        CInst* p = Fed(typeId, { ConnString });
        In(0)->m_text = kIeee;
        // Every output goes to the same sink input, so the count is the total of all triggers,
        // whichever output fired. A further call replaces m_pSink.
        m_pSink = Sink(1);
        for (int i = 0; i < p->GetOutputCount(); ++i)
            Link(p, i, m_pSink, 0);
        return p;
    }
    // Start (1) or Query (2): posted to the component, handled by the drain.
    void Press(CInst* p, int inIndex)
    {
        p->L2R_TriggerId(Id(), inIndex);
        // The press is only queued until this runs, so a status read without it would still be the
        // old one.
        SyncEventQueue::Instance().Drain();
    }
    // One second on the scheduler's clock and one 10 ms step of the main
    // thread's timer (an event runs once its time has passed).
    void Tick()
    {
        // A little more than a second, so that a step due in exactly one second already lies in
        // the past.
        Queue().SetTime(Queue().GetTime() + 1.01);
        Queue().ProcessDelayed();
    }
    void Remove(CInst* p)
    {
        // Taken out of the contents first, so that these never hold a pointer to a deleted
        // component. The delete then falls to the test.
        s.Contents()->RemoveInst(p);
        delete p;
    }
    // Reads the status from the component itself and not through an output. The cast holds for
    // device kinds only, so the adapter's status is pulled from its output 1 instead.
    static std::string Status(CInst* p) { return static_cast<CInstNetvox*>(p)->GetStatus().Std(); }

    bool m_savedSimulated = false;
    CTestSink* m_pSink = nullptr;
};

struct AdapterCase
{
    const char* name;
    int port;
    int baud;
    // What the simulated Initialize returns. 0 is success.
    int initializeResult;
    const char* status;
    bool connected;
    // Whether Initialize is reached at all, as opposed to the port or baud being refused first.
    bool initialized;
};
void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.name; }

class NetvoxAdapterTest : public NetvoxTest, public ::testing::WithParamInterface<AdapterCase>
{
};

TEST_P(NetvoxAdapterTest, StartGivesTheStatusOfTheInitialisation)
{
    const AdapterCase& c = GetParam();
    // Has to be set before the start, which calls Initialize at once.
    SimulatedNetvox::SetInitializeResult(c.initializeResult);
    CInst* pAdapter = StartAdapter(c.port, c.baud);
    EXPECT_EQ(c.status, PullText(pAdapter, 1).Std());
    EXPECT_EQ(c.connected, PullBool(pAdapter, 0));
    EXPECT_EQ(c.connected, SimulatedNetvox::IsOpen());
    // Initialize was called only with a port and a baud rate.
    EXPECT_EQ(c.initialized, SimulatedNetvox::LastSettings().bytes[4] != 0);
}

// Results -1 and -2 have texts of their own, while another failure such as 7 leaves the status
// alone. A baud of 0 is not replaced by a default, and a port of -1 is refused, both without
// calling Initialize.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetvoxAdapterTest,
    ::testing::Values(AdapterCase { "Opens", 3, 115200, 0, "Connected (simulated)", true, true },
                      AdapterCase { "LibrariesMissing", 3, 115200, -1, "Netvox DLLs Missing", false, true },
                      AdapterCase { "NoAdapter", 3, 115200, -2, "Device Not Found", false, true },
                      AdapterCase { "OtherFailureKeepsTheStatus", 3, 115200, 7, "Not Connected", false, true },
                      AdapterCase { "NoBaudNoDefault", 3, 0, 0, "Not Connected", false, false },
                      AdapterCase { "NegativePort", -1, 9600, 0, "Not Connected", false, false }),
    [](const ::testing::TestParamInfo<AdapterCase>& info) { return std::string(info.param.name); });

// The port is at byte 4 and the baud rate from byte 8, low byte first: 115200 is 0x0001C200, so 00
// C2 01 00. Every other byte must be zero.
TEST_F(NetvoxTest, TheAdapterSettingsRecordIs204BytesWithPortAndBaud)
{
    StartAdapter(3, 115200);
    uint8_t expected[204] = {};
    expected[4] = 3;
    expected[8] = 0x00;
    expected[9] = 0xC2;
    expected[10] = 0x01;
    // Fixes the size at compile time, so the comparison below covers the whole record and reads
    // nothing beyond it.
    static_assert(sizeof(NetvoxAdapterSettings) == 204);
    EXPECT_EQ(0, std::memcmp(expected, SimulatedNetvox::LastSettings().bytes, sizeof expected));
}

// A stop has to show in three places: the link is closed, the flag that devices look at is
// cleared, and the adapter's own status output goes back.
TEST_F(NetvoxTest, StoppingTheAdapterClosesTheNetwork)
{
    CInst* pAdapter = StartAdapter(1, 9600);
    ASSERT_TRUE(SimulatedNetvox::IsOpen());
    pAdapter->StopRunning();
    EXPECT_FALSE(SimulatedNetvox::IsOpen());
    EXPECT_FALSE(NetvoxNetwork::Instance().connected);
    EXPECT_EQ("Not Connected", PullText(pAdapter, 1).Std());
}

TEST_F(NetvoxTest, WithoutAnAdapterADeviceFindsNoNetworkAndClearsItsValues)
{
    CInst* pOutlet = Device(1038);
    Press(pOutlet, 1);
    EXPECT_EQ("No Network Found", Status(pOutlet));
    EXPECT_EQ(0, PullInt(pOutlet, 1));
    // The device gives up before asking the network for anything.
    EXPECT_EQ(0, SimulatedNetvox::At(kIeee).addRequests);
    // The status output fired once.
    EXPECT_EQ(1, m_pSink->Count());
}

// Goes through a whole search: one request to join, then one look per second until the node has
// joined. Each step leaves at most one event waiting in the scheduler.
TEST_F(NetvoxTest, ADeviceThatJoinsLaterIsSearchedForOnceASecondThenConnected)
{
    StartAdapter(1, 115200);
    SimulatedNetvox::At(kIeee);       // in range, not joined
    CInst* pLight = Device(1041);
    Press(pLight, 1);
    EXPECT_EQ("Searching", Status(pLight));
    // A second Start while searching neither asks again nor starts a second search.
    Press(pLight, 1);
    EXPECT_EQ(1, SimulatedNetvox::At(kIeee).addRequests);
    // One waiting event means one search. A second chain would make the count of 5 below come out
    // too high.
    EXPECT_EQ(1, Queue().GetDelayedCount());
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ("Searching", Status(pLight));
    EXPECT_EQ(5, static_cast<CInstNetvox*>(pLight)->GetSearchCount());
    SimulatedNetvox::At(kIeee).joined = true;
    // The sixth look finds the node. The search counter goes back to 0, no further step is
    // scheduled, and the callback for reports is registered only now.
    Tick();
    EXPECT_EQ("Connected", Status(pLight));
    EXPECT_EQ(0, static_cast<CInstNetvox*>(pLight)->GetSearchCount());
    EXPECT_EQ(0, Queue().GetDelayedCount());
    EXPECT_EQ(1, SimulatedNetvox::CallbackCount());
}

// Marks the limit exactly: after 30 steps the search still runs, and step 31 ends it. Giving up
// leaves neither a waiting event nor a callback behind.
TEST_F(NetvoxTest, ADeviceThatNeverJoinsIsNotFoundAfter31Seconds)
{
    StartAdapter(1, 115200);
    CInst* pTemp = Device(1039);
    Press(pTemp, 1);
    for (int i = 0; i < 30; ++i)
        Tick();
    EXPECT_EQ("Searching", Status(pTemp));
    Tick();
    EXPECT_EQ("Not Found", Status(pTemp));
    EXPECT_EQ(0, Queue().GetDelayedCount());
    EXPECT_EQ(0, SimulatedNetvox::CallbackCount());
}

// The node has joined, so no search starts: the status is final right after the press, without a
// tick. Without an end point there is nothing to talk to.
TEST_F(NetvoxTest, ANodeWithoutEndPointsIsNotFound)
{
    StartAdapter(1, 115200);
    SimulatedNetvox::At(kIeee).joined = true;
    SimulatedNetvox::At(kIeee).endPoints = 0;
    CInst* pLight = Device(1041);
    Press(pLight, 1);
    EXPECT_EQ("Not Found", Status(pLight));
}

// Each reading is given a different value, so a mix-up between two outputs would show.
TEST_F(NetvoxTest, AReportBringsTheOutletsValues)
{
    StartAdapter(1, 115200);
    SimulatedNetvox::Device& device = SimulatedNetvox::At(kIeee);
    device.joined = true;
    device.battery = 80;
    device.ints[static_cast<int>(NetvoxReading::OutletStatus)] = 1;
    device.ints[static_cast<int>(NetvoxReading::Current)] = 420;
    device.ints[static_cast<int>(NetvoxReading::Voltage)] = 230;
    device.ints[static_cast<int>(NetvoxReading::Power)] = 96;
    device.floats[static_cast<int>(NetvoxReading::Energy)] = 1.25f;
    CInst* pOutlet = Device(1038);
    Press(pOutlet, 1);
    ASSERT_EQ("Connected", Status(pOutlet));
    // Connecting has already fired outputs, so the report's triggers are counted from here.
    const int firedBefore = m_pSink->Count();
    SimulatedNetvox::Report(kIeee, 7);
    // The report is handled through the event queue, so the test drains until something has fired
    // before it looks at the values.
    ASSERT_TRUE(DrainUntil([&] { return m_pSink->Count() > firedBefore; }));
    EXPECT_EQ(80, PullInt(pOutlet, 1));
    EXPECT_TRUE(PullBool(pOutlet, 2));
    EXPECT_EQ(420, PullInt(pOutlet, 3));
    EXPECT_EQ(230, PullInt(pOutlet, 4));
    EXPECT_EQ(96, PullInt(pOutlet, 5));
    EXPECT_FLOAT_EQ(1.25f, PullFloat(pOutlet, 6));
    // Status and Battery, then On to Energy.
    EXPECT_EQ(firedBefore + 7, m_pSink->Count());
}

// The simulation writes down each command in order, so the final text shows both what was sent and
// what was not.
TEST_F(NetvoxTest, TheOutletSwitchesOnOffAndTogglesWithAnEndPointOnly)
{
    StartAdapter(1, 115200);
    SimulatedNetvox::At(kIeee).joined = true;
    CInst* pOutlet = Fed(1038, { ConnString, ConnTrigger, ConnTrigger, ConnBoolean });
    In(0)->m_text = kIeee;
    CTestSource* pOn = In(3);
    // Had this toggle been sent or kept for later, the text at the end would hold a second one.
    pOutlet->L2R_TriggerId(Id(), 4);     // before Start: no end point, nothing sent
    Press(pOutlet, 1);
    pOn->m_bool = true;
    // The trigger only says that input 3 has news. The value pulled from its source decides
    // between on and off.
    pOutlet->L2R_TriggerId(Id(), 3);
    pOn->m_bool = false;
    pOutlet->L2R_TriggerId(Id(), 3);
    // A Toggle link made in the editor toggles at once.
    CTestSource* pToggle = Source(ConnTrigger);
    Link(pToggle, 0, pOutlet, 4);
    EXPECT_EQ("on off toggle", SimulatedNetvox::At(kIeee).commands);
}

struct ReportCase
{
    const char* name;
    int typeId;
    // Expected at byte 4 of the report configuration.
    uint8_t dataType;
    // Cluster the configuration has to be addressed to.
    int cluster;
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class NetvoxReportTest : public NetvoxTest, public ::testing::WithParamInterface<ReportCase>
{
};

// Numbers go in low byte first: 10 from byte 6, 300 = 0x012C from byte 8 as 2C 01, and 70000 =
// 0x00011170 from byte 12 as 70 11 01. The last value needs more than 16 bits, so cutting it short
// would fail here.
TEST_P(NetvoxReportTest, TheReportConfigurationIs20BytesExact)
{
    const ReportCase& c = GetParam();
    StartAdapter(1, 115200);
    SimulatedNetvox::At(kIeee).joined = true;
    CInst* pSensor = Fed(c.typeId, { ConnString, ConnTrigger, ConnTrigger, ConnInt, ConnInt, ConnInt });
    In(0)->m_text = kIeee;
    In(3)->m_int = 10;
    In(4)->m_int = 300;
    In(5)->m_int = 70000;
    Press(pSensor, 1);
    // The configuration needs a connected device, so the test ends here if there is none.
    ASSERT_EQ("Connected", Status(pSensor));
    // One trigger on input 5 sends the numbers from all three inputs together.
    pSensor->L2R_TriggerId(Id(), 5);
    const uint8_t expected[20] = { 0, 0, 0, 0, c.dataType, 0, 10, 0, 0x2C, 0x01, 0, 0, 0x70, 0x11, 0x01, 0, 0, 0, 0, 0 };
    EXPECT_EQ(0, std::memcmp(expected, SimulatedNetvox::At(kIeee).report.bytes, sizeof expected));
    EXPECT_EQ(c.cluster, SimulatedNetvox::At(kIeee).cluster);
}

// The two kinds differ only in the data type byte and the cluster. The layout around them is
// shared.
INSTANTIATE_TEST_SUITE_P(Cases, NetvoxReportTest,
                         ::testing::Values(ReportCase { "Light", 1041, 0x21, 0x0400 },
                                           ReportCase { "Temperature", 1039, 0x29, 0x0402 }),
                         [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

// Entries of the zone status feed separate outputs: 32 the battery at output 1, 0 the alarm at 4,
// 8 the tamper at 5 and 24 the fault at 6. The zone type becomes a text, and 2 reads as Contact
// Switch.
TEST_F(NetvoxTest, TheAlarmReadsItsZoneStatusAndKeepsAnUnknownTypeText)
{
    StartAdapter(1, 115200);
    SimulatedNetvox::Device& device = SimulatedNetvox::At(kIeee);
    device.joined = true;
    device.ints[static_cast<int>(NetvoxReading::ZoneType)] = 2;
    device.ints[static_cast<int>(NetvoxReading::HeartBeatPeriod)] = 60;
    device.zoneStatus[0] = 1;       // alarm
    device.zoneStatus[24] = 1;      // fault
    device.zoneStatus[8] = 2;       // tamper only when exactly 1
    device.zoneStatus[32] = 55;     // battery
    CInst* pAlarm = Device(1040);
    Press(pAlarm, 1);
    SimulatedNetvox::Report(kIeee, 0);
    // Waits for the battery value, which shows that the report has been taken in.
    ASSERT_TRUE(DrainUntil([&] { return PullInt(pAlarm, 1) == 55; }));
    EXPECT_EQ("Contact Switch", PullText(pAlarm, 2).Std());
    EXPECT_EQ(60, PullInt(pAlarm, 3));
    EXPECT_TRUE(PullBool(pAlarm, 4));
    EXPECT_FALSE(PullBool(pAlarm, 5));
    EXPECT_TRUE(PullBool(pAlarm, 6));
    device.ints[static_cast<int>(NetvoxReading::ZoneType)] = 13;
    SimulatedNetvox::Report(kIeee, 0);
    // Type 13 has no text and the old one stays, so there is no change to wait for. The queue is
    // drained for a fixed time instead.
    DrainFor(20);
    EXPECT_EQ("Contact Switch", PullText(pAlarm, 2).Std());
}

// Follows one device through found, lost, still lost and found again. What decides is whether a
// refresh is answered, as the node counts as joined throughout.
TEST_F(NetvoxTest, AQueryThatGoesUnansweredLosesTheDeviceAndStartFindsItAgain)
{
    StartAdapter(1, 115200);
    SimulatedNetvox::Device& device = SimulatedNetvox::At(kIeee);
    device.joined = true;
    CInst* pLight = Device(1041);
    // A Query on a device that was never started connects it first and then refreshes it once.
    Press(pLight, 2);
    EXPECT_EQ("Connected", Status(pLight));
    EXPECT_EQ(1, device.refreshes);
    device.alive = false;
    Press(pLight, 2);
    EXPECT_EQ("Lost Connection", Status(pLight));
    // Still not answering: Reconnecting, then lost again with no end point.
    Press(pLight, 1);
    EXPECT_EQ("Lost Connection", Status(pLight));
    // A lost device must not stay registered for reports, even though the press had just tried to
    // reconnect it.
    EXPECT_EQ(0, SimulatedNetvox::CallbackCount());
    device.alive = true;
    const int firedBefore = m_pSink->Count();
    Press(pLight, 1);
    EXPECT_EQ("Connected", Status(pLight));
    // Status fired for Reconnecting and for Connected.
    EXPECT_EQ(firedBefore + 2, m_pSink->Count());
}

// Covers the two things that can still point at a device when it is deleted: the report callback
// of a connected one, and the waiting search step of one not yet found.
TEST_F(NetvoxTest, ADeletedDeviceLeavesNoCallbackAndNoSearchStep)
{
    StartAdapter(1, 115200);
    SimulatedNetvox::At(kIeee).joined = true;
    CInst* pLight = Device(1041);
    Press(pLight, 1);
    ASSERT_EQ(1, SimulatedNetvox::CallbackCount());
    Remove(pLight);
    EXPECT_EQ(0, SimulatedNetvox::CallbackCount());
    // A callback left behind would now run on the deleted object. The drain gives anything queued
    // by the report its chance to run.
    SimulatedNetvox::Report(kIeee, 0);
    DrainFor(10);

    // A second address that has not joined, so that Start begins a search and leaves a step
    // waiting.
    SimulatedNetvox::At("0000000000000001");
    CInst* pOther = Fed(1041, { ConnString });
    In(0)->m_text = "0000000000000001";
    Press(pOther, 1);
    ASSERT_EQ(1, Queue().GetDelayedCount());
    Remove(pOther);
    EXPECT_EQ(0, Queue().GetDelayedCount());
    // Moves past the time when the removed step was due. Had it stayed in the queue, it would run
    // on the deleted component here.
    Tick();
}

// Takes the check through three settings in turn: simulation on, a loader that accepts just the
// one library, and a loader that refuses everything. Only the last gives a message.
TEST_F(NetvoxTest, TheCheckPassesForTheChosenBackEndAndWarnsOnceWithout)
{
    EXPECT_TRUE(CheckNetvoxDll(true, true));
    CAppSettings::Instance().m_simulatedDevices = false;
    ResetLibraryCheckWarnings();
    SetLibraryLoader([](const char* soname) { return std::string(soname) == "libzbdevice.so"; });
    EXPECT_TRUE(CheckNetvoxDll(true, true));
    // The check passes but the object lacks the network's calls: the adapter says so.
    CInst* pAdapter = StartAdapter(1, 115200);
    EXPECT_EQ("Netvox DLLs Missing", PullText(pAdapter, 1).Std());
    SetLibraryLoader([](const char*) { return false; });
    pAdapter->L2R_TriggerId(Id(), 0);
    pAdapter->L2R_TriggerId(Id(), 0);
    SetLibraryLoader(nullptr);
    // This fixture's TearDown does not clear the record of warnings, so the test does it itself.
    ResetLibraryCheckWarnings();
    // The two starts under the refusing loader give one message between them, and the earlier
    // start, whose check passed, gives none.
    EXPECT_EQ(1u, s.Messages().GetCount());
}
}
