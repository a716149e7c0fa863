// The LabJack U3 components over the simulated device: opening, the pin and
// timer configurations with their calls and retyping, the poll's outputs,
// errors of the readings and a device that goes.
#include "components/io/daq/LabJack.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "tests/components/io/daq/DaqTestSupport.h"

#include <algorithm>

namespace
{
// Counts by the start of the recorded text, so "ePut(2017," matches whatever the later arguments
// are, and "reset(" counts resets of any slot. The count runs from the last ClearCalls or fixture
// reset.
int CountOf(const std::string& prefix)
{
    const auto calls = SimulatedLabJack::Calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

class LabJackTest : public CSimulatedBoardsTest
{
protected:
    // The kind with sources on Address, I/O, StartPin, Timers and Counters.
    template <class T>
    T* MakeDevice(int typeId)
    {
        // The links are made while the device is still closed, so they cause no device calls.
        // Tests change the sources afterwards and trigger the input that reads them.
        T* p = MakeAs<T>(typeId);
        m_pAddress = Source(ConnString);
        m_pPins = Source(ConnString);
        m_pStartPin = Source(ConnInt);
        m_pTimers = Source(ConnString);
        m_pCounters = Source(ConnInt);
        Link(m_pAddress, 0, p, 1);
        Link(m_pPins, 0, p, 2);
        Link(m_pStartPin, 0, p, 4);
        Link(m_pTimers, 0, p, 5);
        Link(m_pCounters, 0, p, 6);
        return p;
    }
    // Input 3 applies the text waiting on input 2; changing the source alone does nothing.
    void SetPins(CInst* p, const char* text)
    {
        m_pPins->m_text = text;
        p->L2R_TriggerId(Id(), 3);
    }
    // Input 7 applies timers, counters and start pin together, so the three sources are set before
    // it is triggered.
    void SetTimers(CInst* p, const char* text, int counters, int startPin)
    {
        m_pTimers->m_text = text;
        m_pCounters->m_int = counters;
        m_pStartPin->m_int = startPin;
        p->L2R_TriggerId(Id(), 7);
    }
    void Start(CInst* p) { p->L2R_TriggerId(Id(), 0); }

    CTestSource* m_pAddress = nullptr;
    CTestSource* m_pPins = nullptr;
    CTestSource* m_pStartPin = nullptr;
    CTestSource* m_pTimers = nullptr;
    CTestSource* m_pCounters = nullptr;
};

TEST_F(LabJackTest, InputsAreIgnoredUntilStartOpensTheDevice)
{
    auto* p = MakeDevice<CInstLabJackLV>(1014);
    CTestSink* pOn = Sink();
    Link(p, 0, pOn, 0);
    SetPins(p, "DO4");
    // The pin text came before Start, so nothing may have reached the device.
    EXPECT_EQ(0, CountOf("ePut"));
    m_pAddress->m_text = "no such device";
    Start(p);
    EXPECT_FALSE(PullBool(p, 0));
    m_pAddress->m_text = kU3Address;
    Start(p);
    EXPECT_TRUE(PullBool(p, 0));
    // Two Starts but one trigger: the one with the unknown address leaves "on" at false and fires
    // nothing.
    EXPECT_EQ(1, pOn->Count());
    EXPECT_EQ(1, CountOf("ePut(2017,"));
}

TEST_F(LabJackTest, ThePinTextSetsMasksOnceAndRetypesThePins)
{
    auto* p = MakeDevice<CInstLabJackLV>(1014);
    Start(p);
    SimulatedLabJack::ClearCalls();
    SetPins(p, "DO4,FI0-SE,FI1-VR,FI2");
    // The 7 is bits 0 to 2, for the three analog pins FI0, FI1 and FI2.
    EXPECT_EQ(std::vector<std::string> { "ePut(2015,0,7,16)" }, SimulatedLabJack::Calls());
    // Twenty pins are inputs except pin 4: 0xFFFFF less bit 4 (0x10) is 0xFFFEF.
    EXPECT_EQ(0xFFFEF, p->Device().GetInputMask());
    // "-VR" on FI1 gives channel 1 the negative channel 30.
    EXPECT_EQ(30, p->Device().GetNegativeChannels()[1]);
    // Pin n has input connector 11 + n and output 2 + n. The side in use has the normal type and
    // the idle side the Plain one: pin 4 is written, so its input is live and its output plain.
    EXPECT_EQ(ConnBoolean, p->GetInputConnector(11 + 4)->GetType());
    EXPECT_EQ(ConnBooleanPlain, p->GetOutputAt(2 + 4)->GetType());
    EXPECT_EQ(ConnFloatPlain, p->GetInputConnector(11 + 0)->GetType());
    EXPECT_EQ(ConnFloat, p->GetOutputAt(2 + 2)->GetType());
    EXPECT_EQ(ConnBoolean, p->GetOutputAt(2 + 3)->GetType());

    SetPins(p, "DO4,FI0-SE,FI1-VR,FI2");
    EXPECT_EQ(1u, SimulatedLabJack::Calls().size()) << "the same text again calls nothing";
    SetPins(p, "DO4,FI0-SE,FI1-SE,FI2");
    // The calls were not cleared in between: one from the first text, none from the repeat, one
    // from the changed FI1.
    EXPECT_EQ(2u, SimulatedLabJack::Calls().size());

    // Only an output pin is written.
    CTestSource* pBit = Source(ConnBoolean);
    pBit->m_bool = true;
    SimulatedLabJack::ClearCalls();
    // Linking passes the source's value on at once. Pin 4 is an output and is written; pin 5 is an
    // input, so its link leaves no call.
    Link(pBit, 0, p, 11 + 4);
    Link(pBit, 0, p, 11 + 5);
    EXPECT_EQ(std::vector<std::string> { "eDO(4,1)" }, SimulatedLabJack::Calls());
}

TEST_F(LabJackTest, ATimerWithADivisorLeavesCounterOneOnTheNextPin)
{
    auto* p = MakeDevice<CInstLabJackLV>(1014);
    Start(p);
    SimulatedLabJack::ClearCalls();
    SetTimers(p, "1,48/10,PWM8,32768", 2, 4);
    // Two counters are asked for, yet the counter flags are 01: the divided timer clock occupies
    // counter 0. The first flags, 10, turn on one of two timers, followed by start pin 4. The
    // divisor 10 and the timer value 32768 come from the text.
    EXPECT_EQ(1, CountOf("eTCConfig(10,01,4,26,10,1,0,32768,0)"));
    // Pin 4 carries the timer and pin 5 counter 1, both retyped to integers. Pin 6 is past the
    // block and stays digital.
    EXPECT_EQ(ConnInt, p->GetOutputAt(2 + 4)->GetType());
    EXPECT_EQ(ConnInt, p->GetOutputAt(2 + 5)->GetType());
    EXPECT_EQ(ConnBoolean, p->GetOutputAt(2 + 6)->GetType());
    // Slots 0 and 1 are the timers, 2 and 3 the counters, so counter 1 is slot 3.
    EXPECT_EQ(3, p->Device().SlotOfPin(5));

    SimulatedLabJack::SetTimerCounter(3, 77);
    CTestSink* pSink = Sink();
    Link(p, 2 + 5, pSink, 0);
    p->Tick();
    EXPECT_EQ(77, PullInt(p, 2 + 5));
    EXPECT_EQ(1, pSink->Count());

    // Reset 4 (counter 1) at the next poll; 5 nothing.
    CTestSource* pReset = Source(ConnInt);
    // The reset input counts slots from 1: 4 means slot 3, the last flag in the reset call below.
    // A 5 lies past the four slots.
    pReset->m_int = 4;
    Link(pReset, 0, p, 8);
    p->Tick();
    EXPECT_EQ(1, CountOf("reset(0,0,0,1)"));
    // The poll that sends the reset already reports 0 in place of 77.
    EXPECT_EQ(0, PullInt(p, 2 + 5));
    pReset->m_int = 5;
    p->L2R_TriggerId(Id(), 8);
    p->Tick();
    // The total is still the one reset from before, so the 5 added none.
    EXPECT_EQ(1, CountOf("reset("));
}

TEST_F(LabJackTest, TimerTextsWithoutTimersAndAClampedStartPin)
{
    auto* p = MakeDevice<CInstLabJackLV>(1014);
    Start(p);
    // The text asks for two timers but names no modes, so none is set up. Start pin 9 is held to
    // 8, and the one counter lands there.
    SetTimers(p, "2,4", 1, 9);
    EXPECT_EQ(0, p->Device().GetTimers());
    EXPECT_EQ(1, p->Device().GetCounters());
    EXPECT_EQ(8, p->Device().GetPinOffset());
    EXPECT_EQ(ConnInt, p->GetOutputAt(2 + 8)->GetType());
    EXPECT_EQ(ConnBoolean, p->GetOutputAt(2 + 9)->GetType());
}

TEST_F(LabJackTest, ThePollReportsPinsAndTheTemperatureInCelsius)
{
    auto* p = MakeDevice<CInstLabJackLV>(1014);
    Start(p);
    SetPins(p, "FI0,DI6");
    SimulatedLabJack::SetAnalog(0, 2.5);
    SimulatedLabJack::SetDigital(6, true);
    SimulatedLabJack::SetKelvin(300.0);
    CTestSink* pSink = Sink(3);
    Link(p, 1, pSink, 0);
    Link(p, 2 + 0, pSink, 1);
    Link(p, 2 + 6, pSink, 2);
    p->Tick();
    // 300 - 273 = 27. The tolerance is tight enough to reject 26.85, which subtracting 273.15
    // would give.
    EXPECT_NEAR(27.0f, PullFloat(p, 1), 1e-4) << "kelvin less 273";
    EXPECT_FLOAT_EQ(2.5f, PullFloat(p, 2 + 0));
    EXPECT_TRUE(PullBool(p, 2 + 6));
    // One poll fires the three changed outputs in the order temperature, pin 0, pin 6.
    EXPECT_EQ((std::vector<int> { 0, 1, 2 }), pSink->Inputs());
    p->Tick();
    EXPECT_EQ(3, pSink->Count()) << "nothing changed";

    // A failed reading keeps its value.
    SimulatedLabJack::FailResult(0, 1004);
    // The simulated voltage changes as well, so a value still at 2.5 shows that the failed reading
    // was dropped. One failed result does not close the device.
    SimulatedLabJack::SetAnalog(0, 1.0);
    p->Tick();
    EXPECT_FLOAT_EQ(2.5f, PullFloat(p, 2 + 0));
    EXPECT_TRUE(PullBool(p, 0));
}

TEST_F(LabJackTest, ADeviceThatGoesClosesAndOnFallsWithATrigger)
{
    auto* p = MakeDevice<CInstLabJackLV>(1014);
    CTestSink* pOn = Sink();
    Link(p, 0, pOn, 0);
    Start(p);
    SetPins(p, "FI3");
    SimulatedLabJack::SetAnalog(3, 1.25);
    p->Tick();
    SimulatedLabJack::Unplug();
    p->Tick();
    EXPECT_FALSE(PullBool(p, 0));
    // One trigger from opening and one from the loss, which the poll itself notices.
    EXPECT_EQ(2, pOn->Count());
    EXPECT_FLOAT_EQ(1.25f, PullFloat(p, 2 + 3)) << "the last value stays";
    // The count is taken after the device closed, so one more read by the next poll would show.
    const int reads = SimulatedLabJack::Reads();
    p->Tick();
    EXPECT_EQ(reads, SimulatedLabJack::Reads()) << "a closed device is not polled";

    // Plugged in again, Start opens it.
    SimulatedLabJack::Plug(kU3Address);
    Start(p);
    EXPECT_TRUE(PullBool(p, 0));
    EXPECT_EQ(3, pOn->Count());
}

TEST_F(LabJackTest, StopRunningClosesWithoutATriggerAndDacsAreClamped)
{
    auto* p = MakeDevice<CInstLabJackLV>(1014);
    CTestSource* pDac = Source(ConnFloat);
    pDac->m_float = 6.0f;
    // Input 10 feeds DAC 1. The device is still closed when the link passes 6.0 on, so Start has
    // to fetch the value again, and it is limited to 5 on the way out.
    Link(pDac, 0, p, 10);
    Start(p);
    EXPECT_EQ(1, CountOf("eDAC(1,5)")) << "Start re-sends the DAC";
    pDac->m_float = -1.0f;
    p->L2R_TriggerId(Id(), 10);
    EXPECT_EQ(1, CountOf("eDAC(1,0)"));
    CTestSink* pOn = Sink();
    // Linked after Start, so the sink would see only triggers from stopping or from the poll after
    // it, and there are none.
    Link(p, 0, pOn, 0);
    p->StopRunning();
    p->Tick();
    EXPECT_FALSE(PullBool(p, 0));
    EXPECT_EQ(0, pOn->Count());
}

TEST_F(LabJackTest, TheHighVoltageModelKeepsItsAnalogPinsAndReadsThem)
{
    auto* p = MakeDevice<CInstLabJack>(1013);
    Start(p);
    SetPins(p, "DO1,DO4");
    EXPECT_EQ(0xF, p->Device().GetAnalogMask());
    // Only bit 4 is cleared. "DO1" has no effect because pins 0 to 3 stay analog on this model, as
    // the mask 0xF shows.
    EXPECT_EQ(0xFFFEF, p->Device().GetInputMask());
    // The input connectors start at pin 4 here, so 11 + 0 is FIO4. The outputs still start at pin
    // 0, which makes 2 + 1 channel 1.
    EXPECT_EQ(ConnBoolean, p->GetInputConnector(11 + 0)->GetType()) << "FIO4 is an output";
    SimulatedLabJack::SetAnalog(1, 3.5);
    p->Tick();
    EXPECT_FLOAT_EQ(3.5f, PullFloat(p, 2 + 1));
}

TEST_F(LabJackTest, MissingLibrariesLeaveStartDoingNothing)
{
    CAppSettings::Instance().m_simulatedDevices = false;
    // With the simulation off, Start depends on the real libraries, and this loader reports them
    // as not found.
    SetLibraryLoader([](const char*) { return false; });
    ResetLibraryCheckWarnings();
    auto* p = MakeDevice<CInstLabJackLV>(1014);
    Start(p);
    // The loader is not part of what the fixture restores, so it is put back here, before the
    // check. TearDown restores only the setting.
    SetLibraryLoader(nullptr);
    ResetLibraryCheckWarnings();
    EXPECT_FALSE(PullBool(p, 0));
}
}

namespace
{
TEST_F(LabJackTest, ADeviceFailingEveryCallNeverStaysOnAndKeepsItsValues)
{
    auto* p = MakeDevice<CInstLabJackLV>(1014);
    CTestSink* pOn = Sink();
    Link(p, 0, pOn, 0);
    Start(p);
    SetPins(p, "FI2,DO3");
    SetTimers(p, "1,4,PWM16,10", 1, 4);
    SimulatedLabJack::SetAnalog(2, 0.75);
    SimulatedLabJack::SetKelvin(310.0);
    // One good poll first, so there are values to keep: 0.75 V and 310 - 273 = 37 degrees.
    p->Tick();
    SimulatedLabJack::FailEveryCall(9);
    for (int i = 0; i < 3; ++i)
        p->Tick();
    EXPECT_FALSE(PullBool(p, 0));
    // Opening and closing make two triggers. The three failing polls must not switch "on" back and
    // forth.
    EXPECT_EQ(2, pOn->Count());
    EXPECT_FLOAT_EQ(0.75f, PullFloat(p, 2 + 2));
    EXPECT_NEAR(37.0f, PullFloat(p, 1), 1e-4);
    // While failing, Start opens nothing and the inputs stay ignored.
    Start(p);
    SimulatedLabJack::ClearCalls();
    // An empty pin text would change the configuration on an open device. With the device closed
    // it must not cause a single call.
    SetPins(p, "");
    EXPECT_FALSE(PullBool(p, 0));
    EXPECT_TRUE(SimulatedLabJack::Calls().empty());
    // Code 0 ends the failure, after which the next Start opens the device again.
    SimulatedLabJack::FailEveryCall(0);
    Start(p);
    EXPECT_TRUE(PullBool(p, 0));
}
}
