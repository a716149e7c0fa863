// OWL over the simulated monitor: the reply's readings, the statuses of
// Start and Read, and a failing bridge.
#include "components/io/home/Owl.h"
#include "core/LibraryChecks.h"
#include "platform/devices/OwlLink.h"
#include "settings/AppSettings.h"
#include "tests/components/data/DataTestSupport.h"

namespace
{
// One reply text and what must come out of it. ids and currents run in parallel: entry i of one
// belongs to entry i of the other.
struct ReplyCase
{
    const char* name;
    const char* reply;
    // Id of the wanted device. 0 means that none is chosen.
    int selected;
    IntVector ids;
    FloatVector currents;
    float reading;
};
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

// Parsing is a plain function of the text and the chosen id, so no component or simulated monitor
// is set up.
class OwlReplyTest : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(OwlReplyTest, GivesTheDevicesAndTheChosenReading)
{
    const ReplyCase& c = GetParam();
    const COwlReadings readings = ParseOwlReply(c.reply, c.selected);
    EXPECT_EQ(c.ids, readings.ids);
    EXPECT_EQ(c.currents, readings.currents);
    EXPECT_FLOAT_EQ(c.reading, readings.selected);
}

// A reply is a count followed by pairs of id and current: 2,7,1.5,9,0.25 is device 7 at 1.5 and
// device 9 at 0.25. With a count of 3 but only 7,1.5,9 after it, the 9 has no current and is
// dropped. A chosen id that is missing gives 0, not the first device's value.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwlReplyTest,
    ::testing::Values(ReplyCase { "ChosenDevice", "2,7,1.5,9,0.25", 9, { 7, 9 }, { 1.5f, 0.25f }, 0.25f },
                      ReplyCase { "NoneChosenGivesTheFirst", "2,7,1.5,9,0.25", 0, { 7, 9 }, { 1.5f, 0.25f }, 1.5f },
                      ReplyCase { "ChosenNotThere", "2,7,1.5,9,0.25", 5, { 7, 9 }, { 1.5f, 0.25f }, 0.0f },
                      ReplyCase { "CountBeyondThePairs", "3,7,1.5,9", 0, { 7 }, { 1.5f }, 1.5f },
                      ReplyCase { "SpacesAroundPieces", " 1, 4 , 2.5 ", 4, { 4 }, { 2.5f }, 2.5f },
                      ReplyCase { "NoData", "0", 0, {}, {}, 0.0f },
                      ReplyCase { "Empty", "", 0, {}, {}, 0.0f },
                      ReplyCase { "Garbage", "x,y,z", 0, {}, {}, 0.0f }),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// Fixture for the OWL component on the simulated monitor. The simulation and the application
// setting are global, so TearDown puts both back, also for the tests that switch simulation off.
class OwlTest : public CDataTest
{
protected:
    void SetUp() override
    {
        m_savedSimulated = CAppSettings::Instance().m_simulatedDevices;
        CAppSettings::Instance().m_simulatedDevices = true;
        SimulatedOwl::Reset();
        // Start and Read are triggered by the test (a link would trigger them).
        m_pOwl = Make(1032);
        ASSERT_NE(nullptr, m_pOwl);
        m_pSelected = Source(ConnInt);
        Link(m_pSelected, 0, m_pOwl, 2);
        m_pSink = Sink(3);
        // Sink inputs 0, 1 and 2 stand for outputs 0, 1 and 4. The array outputs 2 and 3 are not
        // linked, and tests pull them directly.
        Link(m_pOwl, 0, m_pSink, 0);
        Link(m_pOwl, 1, m_pSink, 1);
        Link(m_pOwl, 4, m_pSink, 2);
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_simulatedDevices = m_savedSimulated;
        SimulatedOwl::Reset();
    }
    std::string Status() { return PullText(m_pOwl, 1).Std(); }
    void Start() { m_pOwl->L2R_TriggerId(Id(), 0); }
    void Read() { m_pOwl->L2R_TriggerId(Id(), 1); }

    bool m_savedSimulated = false;
    CInst* m_pOwl = nullptr;
    CTestSource* m_pSelected = nullptr;
    CTestSink* m_pSink = nullptr;
};

// A Read without a Start still fires, but changes neither the status nor On.
TEST_F(OwlTest, ReadBeforeStartStaysNotStarted)
{
    Read();
    EXPECT_EQ("Not Started", Status());
    EXPECT_FALSE(PullBool(m_pOwl, 0));
    // From Status on: On did not change.
    EXPECT_EQ((std::vector<int> { 1, 2 }), m_pSink->Inputs());
    IntVector* pIds = m_pOwl->GetOutputAt(2)->R2L_GetIntArray(Id());
    // Before any data the output gives an empty array and not a null pointer, so a reader can go
    // through it without a check.
    ASSERT_NE(nullptr, pIds);
    EXPECT_TRUE(pIds->empty());
}

TEST_F(OwlTest, StartThenReadGivesTheReadings)
{
    SimulatedOwl::SetReply("2,7,1.5,9,0.25");
    // Device 9 is the second pair of the reply, so the reading must be 0.25 and not the first
    // current.
    m_pSelected->m_int = 9;
    Start();
    EXPECT_EQ("Started (simulated)", Status());
    EXPECT_TRUE(PullBool(m_pOwl, 0));
    Read();
    EXPECT_EQ("Connected - Data read successfully", Status());
    EXPECT_FLOAT_EQ(0.25f, PullFloat(m_pOwl, 4));
    FloatVector* pCurrents = m_pOwl->GetOutputAt(3)->R2L_GetFloatArray(Id());
    ASSERT_NE(nullptr, pCurrents);
    EXPECT_EQ((FloatVector { 1.5f, 0.25f }), *pCurrents);
    // Start fires all three, the first Read from On (connected changed).
    EXPECT_EQ((std::vector<int> { 0, 1, 2, 0, 1, 2 }), m_pSink->Inputs());
    // A count of 0 means connected but without data. The reading drops to 0 and does not keep the
    // earlier 0.25.
    SimulatedOwl::SetReply("0");
    Read();
    EXPECT_EQ("Connected - Waiting for OWL data", Status());
    EXPECT_FLOAT_EQ(0.0f, PullFloat(m_pOwl, 4));
}

// Both kinds of failure, no monitor and a call that breaks, end in the same status. Neither needs
// a new Start: the last Read recovers alone.
TEST_F(OwlTest, AMonitorThatIsGoneOrFailsSaysNotConnected)
{
    Start();
    SimulatedOwl::SetAvailable(0);
    Read();
    EXPECT_EQ("Not Connected", Status());
    SimulatedOwl::SetAvailable(1);
    SimulatedOwl::FailNextCall();
    Read();
    EXPECT_EQ("Not Connected", Status());
    // The bridge is opened again by the next call.
    SimulatedOwl::SetReply("1,3,2");
    Read();
    EXPECT_EQ("Connected - Data read successfully", Status());
    EXPECT_FLOAT_EQ(2.0f, PullFloat(m_pOwl, 4));
}

// Here the check itself fails: the second Start adds no message, and nothing fires because the
// component never gets as far as changing an output.
TEST_F(OwlTest, WithoutBridgeOrSimulationStartWarnsOnce)
{
    CAppSettings::Instance().m_simulatedDevices = false;
    ResetLibraryCheckWarnings();
    SetLibraryLoader([](const char*) { return false; });
    Start();
    Start();
    SetLibraryLoader(nullptr);
    ResetLibraryCheckWarnings();
    EXPECT_EQ("Not Started", Status());
    EXPECT_EQ(0, m_pSink->Count());
    EXPECT_EQ(1u, s.Messages().GetCount());
}

// The counterpart of the test above. This failure comes after the check has passed, so the rule of
// warning once does not apply and each Start gives its own message.
TEST_F(OwlTest, ABridgeThatCannotBeMadeSaysSoAtEveryStart)
{
    // The check finds the libraries, the bridge itself does not load.
    CAppSettings::Instance().m_simulatedDevices = false;
    ResetLibraryCheckWarnings();
    SetLibraryLoader([](const char*) { return true; });
    // Keeps what the failing attempts write to stderr out of the test log. Each capture must be
    // ended by GetCapturedStderr, whose text is dropped here.
    testing::internal::CaptureStderr();
    Start();
    Start();
    testing::internal::GetCapturedStderr();
    SetLibraryLoader(nullptr);
    ResetLibraryCheckWarnings();
    EXPECT_FALSE(PullBool(m_pOwl, 0));
    EXPECT_EQ("Not Started", Status());
    // Checked before the loop, which would pass without testing anything if the list were empty.
    ASSERT_EQ(2u, s.Messages().GetCount());
    for (const CRecordedMessage& m : s.Messages().GetMessages())
        EXPECT_EQ("OWL Dlls not found. You must have theowl.dll, theowl_api.dll and tenxhid.dll in the same folder as "
                  "your exe or installed in the System folder",
                  m.text.Std());
}
}
