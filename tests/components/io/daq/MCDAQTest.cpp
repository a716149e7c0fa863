// The Measurement Computing components over the simulated boards: the
// configuration calls and retyping, the poll's outputs, "State", the
// counter, the analog outputs and boards that fail.
#include "components/io/daq/MCDAQ.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "tests/components/io/daq/DaqTestSupport.h"

#include <algorithm>

namespace
{
// Compares the whole recorded text, arguments included, so a call with one different argument does
// not count.
bool Called(const std::string& call)
{
    const auto calls = SimulatedMcc::Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class MCDAQTest : public CSimulatedBoardsTest
{
protected:
    // The kind with its "I/O" text source (set with Configure).
    template <class T>
    T* MakeBoard(int typeId)
    {
        // The text source is linked to input 1 while still empty. A configuration is applied only
        // when Configure triggers input 2.
        T* p = MakeAs<T>(typeId);
        m_pText = Source(ConnString);
        Link(m_pText, 0, p, 1);
        return p;
    }
    void Configure(CInst* p, const char* text)
    {
        m_pText->m_text = text;
        p->L2R_TriggerId(Id(), 2);
    }
    // A sink on the outputs given, input i on output outputs[i].
    CTestSink* Watch(CInst* p, std::initializer_list<int> outputs)
    {
        // The sink has three inputs, so at most three outputs can be watched. Its trigger list
        // holds positions in the given list, not output numbers.
        CTestSink* pSink = Sink(3);
        int i = 0;
        for (int output : outputs)
            Link(p, output, pSink, i++);
        return pSink;
    }

    CTestSource* m_pText = nullptr;
};

TEST_F(MCDAQTest, The1608ConfigurationSetsBitsRangesAndRetypesThePins)
{
    auto* p = MakeBoard<CInstMCDAQ1608FS>(1031);
    SimulatedMcc::ClearCalls();
    Configure(p, "DO3,DI5,R1=BIP2VOLTS");
    // The last argument is the direction, 1 for output and 2 for input. Only pins whose direction
    // changes are sent, so DI5 causes no call.
    EXPECT_TRUE(Called("cbDConfigBit(0,1,3,1)"));
    EXPECT_FALSE(Called("cbDConfigBit(0,1,5,2)")) << "pin 5 was an input already";
    // Only channel 1 is named in the text; BIP2VOLTS is range code 14.
    EXPECT_EQ(14, p->Board().GetRanges()[1]);
    // Digital pin n has input 3 + n and output 9 + n. As an output its input side is live and its
    // output side plain; pin 5 shows the reverse.
    EXPECT_EQ(ConnBoolean, p->GetInputConnector(3 + 3)->GetType());
    EXPECT_EQ(ConnBooleanPlain, p->GetOutputAt(9 + 3)->GetType());
    EXPECT_EQ(ConnBooleanPlain, p->GetInputConnector(3 + 5)->GetType());

    // Written only while an output; an empty text makes every pin an input.
    CTestSource* pBit = Source(ConnBoolean);
    pBit->m_bool = true;
    SimulatedMcc::ClearCalls();
    // Both links pass the value on at once, but pin 4 was never made an output, so only pin 3 is
    // written.
    Link(pBit, 0, p, 3 + 3);
    Link(pBit, 0, p, 3 + 4);
    EXPECT_EQ(std::vector<std::string> { "cbDBitOut(0,1,3,1)" }, SimulatedMcc::Calls());
    Configure(p, "");
    EXPECT_TRUE(Called("cbDConfigBit(0,1,3,2)"));
    EXPECT_EQ(ConnBooleanPlain, p->GetInputConnector(3 + 3)->GetType());
    EXPECT_EQ(ConnBoolean, p->GetOutputAt(9 + 3)->GetType());
}

TEST_F(MCDAQTest, The1208DifferentialModeFadesOddChannelsAndReadsPairsIntoEvenOutputs)
{
    auto* p = MakeBoard<CInstMCDAQ1208FS>(1025);
    SimulatedMcc::ClearCalls();
    Configure(p, "AO,D,R1:BIP5VOLTS");
    EXPECT_TRUE(Called("cbDConfigPort(0,10,1)"));
    // The eight inputs become four pairs, hence the 4 at the end.
    EXPECT_TRUE(Called("cbSetConfig(2,0,0,7,4)"));
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(n % 2 ? ConnFloatPlain : ConnFloat, p->GetOutputAt(1 + n)->GetType()) << "AIN" << n;
    // Inputs 5 and 13 are the first bits of the two ports. "AO" turns only the first port into
    // outputs, so the second stays plain.
    EXPECT_EQ(ConnBoolean, p->GetInputConnector(5)->GetType());
    EXPECT_EQ(ConnBooleanPlain, p->GetInputConnector(13)->GetType());

    // Differential channel 1 reads with range 0 (+-5 V) into "AIN2".
    SimulatedMcc::SetRawAnalog(0, 1, 65535);
    // Pair n is delivered on channel output 2 * n, so pair 1 appears on "AIN2", the sink's input
    // 0. "AIN1" is its input 1 and must neither change nor fire.
    CTestSink* pSink = Watch(p, { 1 + 2, 1 + 1 });
    p->Tick();
    EXPECT_NEAR(SimulatedMcc::ToVolts(0, 65535), PullFloat(p, 1 + 2), 1e-4);
    EXPECT_FLOAT_EQ(0.0f, PullFloat(p, 1 + 1));
    EXPECT_EQ(std::vector<int> { 0 }, pSink->Inputs());

    // The same mode again calls no configuration.
    SimulatedMcc::ClearCalls();
    Configure(p, "AO,D");
    EXPECT_FALSE(Called("cbSetConfig(2,0,0,7,4)"));
    EXPECT_FALSE(Called("cbDConfigPort(0,10,1)"));
}

TEST_F(MCDAQTest, AnErrorCodeFiresStateOnceAndAFailedReadKeepsTheLastValue)
{
    auto* p = MakeBoard<CInstMCDAQ1608FS>(1031);
    SimulatedMcc::SetRawAnalog(0, 3, 49152);
    CTestSink* pSink = Watch(p, { 0, 1 + 3 });
    p->Tick();
    const float volts = PullFloat(p, 1 + 3);
    // The range is +-10 V over 65536 steps: 49152 * 20 / 65536 - 10 = 5.
    EXPECT_NEAR(5.0f, volts, 1e-4);
    EXPECT_EQ("OK", PullText(p, 0).Std());

    SimulatedMcc::FailAnalog(0, -1, 7);
    // 32768 would read as 0 V. The output staying at 5 shows that the failed read is not passed
    // on.
    SimulatedMcc::SetRawAnalog(0, 3, 32768);
    pSink->m_triggers.clear();
    for (int i = 0; i < 3; ++i)
        p->Tick();
    EXPECT_EQ("ERROR (7)", PullText(p, 0).Std());
    // The same output gives the bare code when pulled as an integer and the text when pulled as a
    // string.
    EXPECT_EQ(7, p->R2L_GetInt(Id(), 0));
    EXPECT_EQ(std::vector<int> { 0 }, pSink->Inputs()) << "State once, the channel kept";
    EXPECT_FLOAT_EQ(volts, PullFloat(p, 1 + 3));

    SimulatedMcc::FailAnalog(0, -1, 0);
    p->Tick();
    p->Tick();
    EXPECT_EQ("OK", PullText(p, 0).Std());
    EXPECT_FLOAT_EQ(0.0f, PullFloat(p, 1 + 3));
}

TEST_F(MCDAQTest, AnUnknownBoardNumberShowsNoBoard)
{
    auto* p = MakeBoard<CInstMCDAQ1608FS>(1031);
    CTestSource* pNumber = Source(ConnInt);
    // Only board 0 was added by the fixture, so 5 names nothing.
    pNumber->m_int = 5;
    Link(pNumber, 0, p, 0);
    p->L2R_TriggerId(Id(), 0);
    p->Tick();
    p->Tick();
    EXPECT_EQ("NOBOARD", PullText(p, 0).Std());
}

TEST_F(MCDAQTest, AnalogOutputsAreClampedAndCounterResetsAtTheNextPoll)
{
    auto* p = MakeBoard<CInstMCDAQ1208FS>(1025);
    CTestSource* pValue = Source(ConnInt);
    SimulatedMcc::ClearCalls();
    pValue->m_int = 5000;
    Link(pValue, 0, p, 3);
    // The second value is set after the first link has already sent 5000, so each link passes its
    // own number: 5000 is held to 4095 and -5 to 0. Changing the source sends nothing by itself.
    pValue->m_int = -5;
    Link(pValue, 0, p, 4);
    EXPECT_EQ((std::vector<std::string> { "cbAOut(0,0,114,4095)", "cbAOut(0,1,114,0)" }), SimulatedMcc::Calls());

    SimulatedMcc::SetCounter(0, 1234);
    CTestSink* pSink = Watch(p, { 25 });
    p->Tick();
    EXPECT_EQ(1234, PullInt(p, 25));
    p->L2R_TriggerId(Id(), 21);
    // Cleared after the trigger, so the cbCLoad found below must come from the poll and not from
    // the trigger itself.
    SimulatedMcc::ClearCalls();
    p->Tick();
    EXPECT_TRUE(Called("cbCLoad(0,1,0)"));
    EXPECT_EQ(0, PullInt(p, 25));
    // Two triggers on the counter output, first for 1234 and then for the reset to 0.
    EXPECT_EQ((std::vector<int> { 0, 0 }), pSink->Inputs());
}

TEST_F(MCDAQTest, DigitalInputsFireWhenTheyChangeAndOutputPortsAreNotRead)
{
    auto* p = MakeBoard<CInstMCDAQ1208FS>(1025);
    // 0x05 sets bits 0 and 2 of the first port. 0x80 sets bit 7 of the second, which is digital
    // pin 8 + 7 = 15.
    SimulatedMcc::SetDigitalWord(0, 10, 0x05);
    SimulatedMcc::SetDigitalWord(0, 11, 0x80);
    CTestSink* pSink = Watch(p, { 9 + 0, 9 + 2, 9 + 15 });
    p->Tick();
    EXPECT_EQ((std::vector<int> { 0, 1, 2 }), pSink->Inputs());
    EXPECT_TRUE(PullBool(p, 9 + 15));
    Configure(p, "AO");
    EXPECT_FALSE(PullBool(p, 9 + 0)) << "an output port's states are cleared";
    EXPECT_TRUE(PullBool(p, 9 + 15));
}
}

namespace
{
TEST_F(MCDAQTest, ABoardUnpluggedMidRunShowsNoBoardAndKeepsItsValues)
{
    auto* p = MakeBoard<CInstMCDAQ1608FS>(1031);
    // 40960 * 20 / 65536 - 10 = 2.5 V, a value other than zero, so a cleared output would show.
    // The same holds for the bit and the count.
    SimulatedMcc::SetRawAnalog(0, 0, 40960);
    SimulatedMcc::SetDigitalWord(0, 1, 0x02);
    SimulatedMcc::SetCounter(0, 9);
    p->Tick();
    const float volts = PullFloat(p, 1);
    // From here the polls fail. Only "State" may change; the voltage, the bit and the counter keep
    // what the good poll left.
    SimulatedMcc::RemoveBoard(0);
    for (int i = 0; i < 3; ++i)
        p->Tick();
    EXPECT_EQ("NOBOARD", PullText(p, 0).Std());
    EXPECT_FLOAT_EQ(volts, PullFloat(p, 1));
    EXPECT_TRUE(PullBool(p, 9 + 1));
    EXPECT_EQ(9, PullInt(p, 17));
    // The component finds the board again by polling alone, with no new configuration or number.
    SimulatedMcc::AddBoard(0);
    p->Tick();
    p->Tick();
    EXPECT_EQ("OK", PullText(p, 0).Std());
}
}
