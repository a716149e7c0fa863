// X10 over the simulated X10 network: commands as the interface receives
// them, network events as In shows them (raised on another thread, as the
// interface's events are), errors, the missing interface and the engine's
// X10 slot.
#include "components/io/home/X10.h"
#include "core/LibraryChecks.h"
#include "platform/devices/X10Link.h"
#include "settings/AppSettings.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/components/io/DeviceTestSupport.h"

#include <thread>

namespace
{
// Runs one X10 component against the simulated network, with a sink input wired to each of three
// outputs. The tests tell what happened from three records: the actions the simulation saw, the
// outputs that fired and the text pulled from an output.
class X10Test : public CDataTest
{
protected:
    void SetUp() override
    {
        // The flag lives in a process-wide singleton, so the old value is kept for TearDown to put
        // back. Simulation is switched on and emptied before the component is made, so that
        // creating and linking it already meet the simulated network.
        m_savedSimulated = CAppSettings::Instance().m_simulatedDevices;
        CAppSettings::Instance().m_simulatedDevices = true;
        SimulatedX10::Reset();
        ResetLibraryCheckWarnings();
        m_pX10 = Fed(594, { ConnString, ConnTrigger });
        ASSERT_NE(nullptr, m_pX10);
        m_pSink = Sink(3);
        // Output numbers match sink input numbers: 0 is In, 1 is Out and 2 is Error. A check such
        // as Inputs() == { 2 } therefore reads as "Error fired, once, and nothing else did".
        Link(m_pX10, 0, m_pSink, 0);
        Link(m_pX10, 1, m_pSink, 1);
        Link(m_pX10, 2, m_pSink, 2);
        // Linking Send sent the empty command at once.
        SimulatedX10::Reset();
        // Drops the triggers that linking caused, so each test starts with an empty list and can
        // compare it whole.
        m_pSink->m_triggers.clear();
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_simulatedDevices = m_savedSimulated;
        SimulatedX10::Reset();
        ResetLibraryCheckWarnings();
    }
    // Puts the text on input 0 before firing input 1, since the trigger itself carries no text.
    void Send(const char* command)
    {
        In(0)->m_text = command;
        m_pX10->L2R_TriggerId(Id(), 1);
    }

    bool m_savedSimulated = false;
    CInst* m_pX10 = nullptr;
    CTestSink* m_pSink = nullptr;
};

struct CommandCase
{
    const char* name;
    const char* command;
    const char* action;
    const char* params;
};
// GoogleTest finds this by argument lookup and prints the case name in failures; without it the
// struct would be shown as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class X10CommandTest : public X10Test, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(X10CommandTest, SendsTheActionWordAndTheRestAndFiresOut)
{
    const CommandCase& c = GetParam();
    Send(c.command);
    const auto sent = SimulatedX10::SentActions();
    // An ASSERT, because the lines below index sent[0], which does not exist when nothing was
    // sent.
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(c.action, sent[0].action);
    EXPECT_EQ(c.params, sent[0].params);
    EXPECT_EQ(std::vector<int> { 1 }, m_pSink->Inputs());
}

// A leading lower-case sendplc or sendrf becomes the action and is cut from the parameters:
// "sendplc a3 dim 75" gives "sendplc" and "a3 dim 75". Any other first word stays in the
// parameters and the action falls back to sendplc, so "SENDPLC a3 on" goes out whole as
// parameters.
INSTANTIATE_TEST_SUITE_P(
    Cases, X10CommandTest,
    ::testing::Values(CommandCase { "PowerLine", "sendplc a3 dim 75", "sendplc", "a3 dim 75" },
                      CommandCase { "Radio", "sendrf a1 on", "sendrf", "a1 on" },
                      CommandCase { "NoWordIsPowerLine", "a3 on", "sendplc", "a3 on" },
                      CommandCase { "UpperCaseWordIsNotRecognised", "SENDPLC a3 on", "sendplc", "SENDPLC a3 on" },
                      CommandCase { "WordAlone", "sendplc", "sendplc", "" }),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The first entry of args is the event's name, the others its values; text is what In must show
// for them.
struct EventCase
{
    const char* name;
    std::vector<std::string> args;
    const char* text;
};
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class X10EventTest : public X10Test, public ::testing::WithParamInterface<EventCase>
{
};

TEST_P(X10EventTest, ReachesInOnTheMainThread)
{
    const EventCase& c = GetParam();
    // Joining before the first check means the event has been raised in full, so a count of 0
    // shows that delivery waits for the main thread and not that the thread was slow.
    std::thread network([&] { SimulatedX10::RaiseEvent(c.args); });
    network.join();
    EXPECT_EQ(0, m_pSink->Count());     // nothing before the drain
    ASSERT_TRUE(DrainUntil([&] { return m_pSink->Count() > 0; }));
    EXPECT_EQ(std::vector<int> { 0 }, m_pSink->Inputs());
    EXPECT_EQ(c.text, PullText(m_pX10, 0).Std());
}

// A dim level is shown but the 0 that comes with On is not. An unknown name is left out and its
// values follow the message in five places joined by spaces: "RECVPLC" with a3 and On leaves three
// places empty, hence the three trailing spaces. Names are matched by case.
INSTANTIATE_TEST_SUITE_P(
    Cases, X10EventTest,
    ::testing::Values(EventCase { "PowerLineOn", { "recvplc", "a3", "On", "0" }, "PLC a3 On" },
                      EventCase { "PowerLineDim", { "recvplc", "a3", "Dim", "75" }, "PLC a3 Dim 75" },
                      EventCase { "PowerLineBright", { "recvplc", "b1", "Bright", "20" }, "PLC b1 Bright 20" },
                      EventCase { "Radio", { "recvrf", "a1", "On", "x", "y" }, "RF a1 On x y" },
                      EventCase { "Other", { "recvir", "1", "2", "3", "4", "5" },
                                  "Unrecognized command received: 1 2 3 4 5" },
                      EventCase { "NameInOtherCase", { "RECVPLC", "a3", "On" },
                                  "Unrecognized command received: a3 On   " }),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST_F(X10Test, AnErrorFillsErrorAndTheNextSuccessClearsIt)
{
    SimulatedX10::FailNextSend("The interface is not connected");
    Send("sendplc a3 on");
    EXPECT_EQ("The interface is not connected", PullText(m_pX10, 2).Std());
    // A failed send fires Error alone; Out stays silent.
    EXPECT_EQ(std::vector<int> { 2 }, m_pSink->Inputs());
    Send("sendplc a3 on");
    EXPECT_EQ("", PullText(m_pX10, 2).Std());
    // Out for the send, Error for the cleared text.
    EXPECT_EQ((std::vector<int> { 2, 1, 2 }), m_pSink->Inputs());
    // The list keeps growing over the test: 2 for the failure, 1 and 2 for the success that clears
    // the text, then just 1, because an Error text that is already empty does not fire again.
    Send("sendplc a3 on");
    EXPECT_EQ((std::vector<int> { 2, 1, 2, 1 }), m_pSink->Inputs());
}

TEST_F(X10Test, WithoutInterfaceOrSimulationTheMessageComesOnceAndNothingIsSent)
{
    CAppSettings::Instance().m_simulatedDevices = false;
    // With simulation off and a loader that finds no library, the component has no way to send.
    // SetUp has reset the library warnings, so the first Send may report and the second must stay
    // quiet.
    SetLibraryLoader([](const char*) { return false; });
    Send("sendplc a3 on");
    Send("sendplc a3 on");
    // Put back before the checks, as TearDown does not do it and a failed ASSERT would leave the
    // stub in place for later tests.
    SetLibraryLoader(nullptr);
    EXPECT_TRUE(SimulatedX10::SentActions().empty());
    EXPECT_EQ(0, m_pSink->Count());
    ASSERT_EQ(1u, s.Messages().GetCount());
    EXPECT_EQ("To use the X10 interface you need ActiveHome scripting installed on your system",
              s.Messages().GetMessages()[0].text.Std());
}

TEST_F(X10Test, HoldsTheEngineSlotWhileRunning)
{
    EXPECT_EQ(m_pX10, s.Synth().GetX10());
    m_pX10->Disable();
    EXPECT_EQ(nullptr, s.Synth().GetX10());
    // Stopped: no link, so network events do not arrive, nor sends go out.
    m_pSink->m_triggers.clear();
    SimulatedX10::Reset();
    SimulatedX10::RaiseEvent({ "recvplc", "a3", "On" });
    // Gives a wrongly delivered event time to arrive; checking at once would pass even if one were
    // on its way.
    DrainFor(20);
    EXPECT_EQ(0, m_pSink->Count());
    // The X10 component opens its interface again on Enable.
    m_pX10->Enable();
    EXPECT_EQ(m_pX10, s.Synth().GetX10());
    // Empties the record after Enable, so the count of 1 below belongs to this Send alone.
    SimulatedX10::Reset();
    Send("sendplc a3 on");
    EXPECT_EQ(1u, SimulatedX10::SentActions().size());
}
}
