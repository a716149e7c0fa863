// Wiimote, Wiimote IR and Wii Nunchuk over the simulated remotes: connect,
// LEDs and rumble, what a tick fires, IR dots that come and go, the Nunchuk's
// outputs, report types chosen on extension changes, a lost link and a stop.
#include "components/io/wii/Wiimote.h"
#include "settings/AppSettings.h"
#include "tests/components/data/DataTestSupport.h"

#include <algorithm>

namespace
{
// Triggers and ticks a Wiimote component, changes the simulated remote behind it, and compares
// which outputs fire and what they answer when pulled. The sink's inputs 0, 1 and 2 hang on
// outputs 0, 1 and 17, so a list such as { 1, 2 } means that outputs 1 and 17 fired. The
// simulation and its setting are shared by the process and are put back after each test.
// WiiFollowerTest builds on this fixture with two further components that follow the remote
// through output 17.
class WiimoteTest : public CDataTest
{
protected:
    void SetUp() override
    {
        m_savedSimulated = CAppSettings::Instance().m_simulatedDevices;
        CAppSettings::Instance().m_simulatedDevices = true;
        SimulatedWii::Reset();
        // The remote has to exist before a test calls Connect, which otherwise finds nothing to
        // take.
        m_remote = SimulatedWii::AddRemote();
        m_pWii = static_cast<CInstWiimote*>(Fed(583, { ConnTrigger, ConnBoolean, ConnBoolean, ConnBoolean,
                                                      ConnBoolean, ConnBoolean }));
        ASSERT_NE(nullptr, m_pWii);
        m_pSink = Sink(3);
        Link(m_pWii, 0, m_pSink, 0);
        Link(m_pWii, 1, m_pSink, 1);
        Link(m_pWii, 17, m_pSink, 2);
        // Linking may already have triggered the sink; from here on it holds only what the test
        // causes.
        m_pSink->m_triggers.clear();
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_simulatedDevices = m_savedSimulated;
        SimulatedWii::Reset();
    }
    void Connect() { m_pWii->L2R_TriggerId(Id(), 0); }
    int Fired(CTestSink* pSink, int input)
    {
        const std::vector<int> inputs = pSink->Inputs();
        return int(std::count(inputs.begin(), inputs.end(), input));
    }

    bool m_savedSimulated = false;
    int m_remote = 0;
    CInstWiimote* m_pWii = nullptr;
    CTestSink* m_pSink = nullptr;
};

TEST_F(WiimoteTest, ConnectTakesTheRemoteLightsItAndPublishesItsNumber)
{
    Connect();
    EXPECT_TRUE(SimulatedWii::IsTaken(m_remote));
    EXPECT_TRUE(PullBool(m_pWii, 0));
    EXPECT_EQ(1, PullInt(m_pWii, 17));
    EXPECT_EQ(kWiiReportButtonsAccelIr, SimulatedWii::ReportType(m_remote));
    // Only output 0 fires. Output 17 already answers 1 when pulled, but a connect sends no trigger
    // there.
    EXPECT_EQ((std::vector<int> { 0 }), m_pSink->Inputs());
    // Its LED inputs are linked: they set the LEDs after the connect's 0x0F.
    EXPECT_EQ(0u, SimulatedWii::Leds(m_remote));
    // Connected already: nothing fires, the list keeps one entry.
    Connect();
    EXPECT_EQ(1, m_pSink->Count());
    EXPECT_EQ(1, WiimoteList::Instance().Count());
}

TEST_F(WiimoteTest, WithoutARemoteConnectDoesNothingVisible)
{
    // Removes the remote that SetUp added.
    SimulatedWii::Reset();
    Connect();
    EXPECT_EQ(0, m_pSink->Count());
    EXPECT_FALSE(PullBool(m_pWii, 0));
    EXPECT_EQ(0, WiimoteList::Instance().Count());
}

TEST_F(WiimoteTest, AnyLedTriggerSetsTheMaskOfAllFour)
{
    Connect();
    // Inputs 1 to 4 stand for bits 0 to 3, so inputs 1 and 3 give 0x01 + 0x04 = 0x05. Triggering
    // input 2 or 4, whose own source is false, must give the same mask, because all four are read
    // each time.
    In(1)->m_bool = true;
    In(3)->m_bool = true;
    for (int input = 1; input <= 4; input++)
    {
        m_pWii->L2R_TriggerId(Id(), input);
        EXPECT_EQ(0x05u, SimulatedWii::Leds(m_remote)) << "input " << input;
    }
    In(5)->m_bool = true;
    m_pWii->L2R_TriggerId(Id(), 5);
    EXPECT_TRUE(SimulatedWii::Rumble(m_remote));
}

TEST_F(WiimoteTest, ATickFiresOnlyWhenTheStateChanged)
{
    Connect();
    // Uses up any change left over from the connect, so that the next tick sees an unchanged
    // state.
    m_pWii->Tick();
    m_pSink->m_triggers.clear();
    m_pWii->Tick();
    EXPECT_EQ(0, m_pSink->Count());
    SimulatedWii::SetButtons(m_remote, 0x0800);     // A
    SimulatedWii::SetMotion(m_remote, 0.1f, 0.2f, 1.0f, 12.5f, -30.0f);
    m_pWii->Tick();
    EXPECT_EQ((std::vector<int> { 1, 2 }), m_pSink->Inputs());
    EXPECT_TRUE(PullBool(m_pWii, 1));
    // The motion outputs have no sink and are pulled instead: SetMotion's third argument comes
    // back on output 16, the fourth on 12 and the fifth on 13.
    EXPECT_FLOAT_EQ(12.5f, PullFloat(m_pWii, 12));
    EXPECT_FLOAT_EQ(-30.0f, PullFloat(m_pWii, 13));
    EXPECT_FLOAT_EQ(1.0f, PullFloat(m_pWii, 16));
}

TEST_F(WiimoteTest, ALostLinkDropsConnectedOnce)
{
    Connect();
    m_pSink->m_triggers.clear();
    SimulatedWii::LoseConnection(m_remote);
    m_pWii->Tick();
    // The second tick finds the link already lost and must add no trigger.
    m_pWii->Tick();
    EXPECT_EQ((std::vector<int> { 0 }), m_pSink->Inputs());
    EXPECT_FALSE(PullBool(m_pWii, 0));
}

TEST_F(WiimoteTest, StoppingLetsTheRemoteGoAndSaysSo)
{
    Connect();
    m_pSink->m_triggers.clear();
    m_pWii->StopRunning();
    // Outputs 0 and 17 fire, since a stop changes both: connected turns false and the number falls
    // back to 0.
    EXPECT_EQ((std::vector<int> { 0, 2 }), m_pSink->Inputs());
    EXPECT_FALSE(PullBool(m_pWii, 0));
    EXPECT_EQ(0, PullInt(m_pWii, 17));
    EXPECT_FALSE(SimulatedWii::IsTaken(m_remote));
    EXPECT_EQ(0, WiimoteList::Instance().Count());
    // Connect takes it again.
    Connect();
    EXPECT_TRUE(PullBool(m_pWii, 0));
}

struct ExtensionCase
{
    const char* name;
    std::vector<int> extensions;    // plugged in turn (0: pulled out)
    int reportType;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in its
// messages.
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

class WiimoteExtensionTest : public WiimoteTest, public ::testing::WithParamInterface<ExtensionCase>
{
};

TEST_P(WiimoteExtensionTest, ChoosesTheReportType)
{
    Connect();
    // No tick runs in between: the extension change itself has to switch the report type.
    for (int extension : GetParam().extensions)
        SimulatedWii::SetExtension(m_remote, extension);
    EXPECT_EQ(GetParam().reportType, SimulatedWii::ReportType(m_remote));
}

// Only a Nunchuk asks for the report with extension data. Pulling it out returns to the plain
// report, and a balance board never leaves it.
INSTANTIATE_TEST_SUITE_P(
    Cases, WiimoteExtensionTest,
    ::testing::Values(ExtensionCase { "Nunchuk", { kWiiNunchuk }, kWiiReportButtonsAccelIrExt },
                      ExtensionCase { "NunchukPulledOut", { kWiiNunchuk, kWiiNoExtension }, kWiiReportButtonsAccelIr },
                      ExtensionCase { "BalanceBoardKeepsTheReport", { kWiiBalanceBoard }, kWiiReportButtonsAccelIr }),
    [](const ::testing::TestParamInfo<ExtensionCase>& info) { return std::string(info.param.name); });

// A connected remote with an IR component (sink on On, X, Y of dot 2 and
// Connected) and a Nunchuk component clocked by output 17.
class WiiFollowerTest : public WiimoteTest
{
protected:
    void SetUp() override
    {
        WiimoteTest::SetUp();
        Connect();
        m_pIR = Make(584);
        // Output 17 gives the follower both its trigger and the number that selects its remote.
        Link(m_pWii, 17, m_pIR, 0);
        m_pIRSink = Sink(3);
        Link(m_pIR, 4, m_pIRSink, 0);
        Link(m_pIR, 5, m_pIRSink, 1);
        Link(m_pIR, 6, m_pIRSink, 2);
        m_pNunchuk = Make(585);
        Link(m_pWii, 17, m_pNunchuk, 0);
        m_pNunchukSink = Sink(3);
        Link(m_pNunchuk, 1, m_pNunchukSink, 0);
        Link(m_pNunchuk, 3, m_pNunchukSink, 1);
        Link(m_pNunchuk, 9, m_pNunchukSink, 2);
        // Cleared last, because the links above may have fired the followers.
        m_pIRSink->m_triggers.clear();
        m_pNunchukSink->m_triggers.clear();
    }

    CInst* m_pIR = nullptr;
    CTestSink* m_pIRSink = nullptr;
    CInst* m_pNunchuk = nullptr;
    CTestSink* m_pNunchukSink = nullptr;
};

TEST_F(WiiFollowerTest, AVanishingDotFiresOnceMoreThenStaysSilent)
{
    // Dots count from 0 here, so index 1 is the component's dot 2, on outputs 4 to 6.
    SimulatedWii::SetDot(m_remote, 1, true, 0.25f, 0.75f);
    m_pWii->Tick();
    EXPECT_EQ((std::vector<int> { 0, 1, 2 }), m_pIRSink->Inputs());
    EXPECT_TRUE(PullBool(m_pIR, 4));
    EXPECT_FLOAT_EQ(0.25f, PullFloat(m_pIR, 5));
    EXPECT_FLOAT_EQ(0.75f, PullFloat(m_pIR, 6));
    m_pIRSink->m_triggers.clear();
    SimulatedWii::SetDot(m_remote, 1, false);
    m_pWii->Tick();
    // Going out of sight is a change too: all three outputs fire a last time, so that downstream
    // learns that On is now false.
    EXPECT_EQ((std::vector<int> { 0, 1, 2 }), m_pIRSink->Inputs());
    EXPECT_FALSE(PullBool(m_pIR, 4));
    m_pIRSink->m_triggers.clear();
    SimulatedWii::SetButtons(m_remote, 0x0001);     // a change, so that 17 fires
    m_pWii->Tick();
    // The component was triggered, but the dot was unseen before and after, so nothing is passed
    // on.
    EXPECT_EQ(0, m_pIRSink->Count());
    EXPECT_TRUE(PullBool(m_pIR, 0));
}

TEST_F(WiiFollowerTest, OneTriggerFiresEachNunchukValueOnce)
{
    WiiNunchukState nunchuk;
    nunchuk.c = true;
    nunchuk.joyX = -0.5f;
    nunchuk.accelZ = 0.9f;
    SimulatedWii::SetNunchuk(m_remote, nunchuk);
    m_pWii->Tick();
    // C went from false to true, so its output fires along with the two values.
    EXPECT_EQ((std::vector<int> { 0, 1, 2 }), m_pNunchukSink->Inputs());
    EXPECT_TRUE(PullBool(m_pNunchuk, 1));
    EXPECT_FLOAT_EQ(-0.5f, PullFloat(m_pNunchuk, 3));
    EXPECT_FLOAT_EQ(0.9f, PullFloat(m_pNunchuk, 9));
    // C unchanged: only the values fire.
    m_pNunchukSink->m_triggers.clear();
    // Triggered directly, as a tick without a change would not fire output 17.
    m_pNunchuk->L2R_TriggerId(Id(), 0);
    EXPECT_EQ((std::vector<int> { 1, 2 }), m_pNunchukSink->Inputs());
}

TEST_F(WiiFollowerTest, ANumberThatSelectsNoRemoteReportsNothingConnected)
{
    m_pWii->StopRunning();
    // With the Wiimote stopped, output 17 answers 0, which selects no remote, and the followers
    // fall back to false and 0.
    EXPECT_FALSE(PullBool(m_pIR, 0));
    EXPECT_FALSE(PullBool(m_pNunchuk, 0));
    EXPECT_FALSE(PullBool(m_pNunchuk, 1));
    EXPECT_EQ(0.0f, PullFloat(m_pNunchuk, 3));
    // A remote without a Nunchuk: Connected, and its values as they stand.
    Connect();
    // Connect fires output 0 but not 17, so the Nunchuk component is triggered by hand before it
    // is pulled.
    m_pNunchuk->L2R_TriggerId(Id(), 0);
    EXPECT_TRUE(PullBool(m_pNunchuk, 0));
    EXPECT_EQ(0.0f, PullFloat(m_pNunchuk, 4));
}
}
