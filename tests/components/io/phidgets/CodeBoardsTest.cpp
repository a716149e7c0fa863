// The RFID reader and the IR transceiver over the simulated boards: tags
// found and lost, the antenna read back, codes received and learned, and a
// learned code's text sent back out.
#include "components/io/phidgets/CodeBoards.h"
#include "components/io/phidgets/IRCodeText.h"
#include "tests/components/io/phidgets/IRCodeSample.h"
#include "tests/components/io/phidgets/PhidgetsTestSupport.h"

#include <cstring>

namespace
{
// Drives the components from both sides: board events are raised under the name of the setter that
// registers their handler, and input triggers are checked against the calls the simulated board
// recorded. Each fixture's SetUp starts its component, plugs the board, insists on the attach and
// then forgets the output triggers so far, so the counts in a test start from zero. Results are
// read by counting triggers per output and pulling the output values. The IR tests also close the
// loop by feeding an output's text back into the code input.
const char* const kTagSetter = "CPhidgetRFID_set_OnTag_Handler";
const char* const kTagLostSetter = "CPhidgetRFID_set_OnTagLost_Handler";
const char* const kCodeSetter = "CPhidgetIR_set_OnCode_Handler";
const char* const kLearnSetter = "CPhidgetIR_set_OnLearn_Handler";

// The event is handed the pointers themselves, so the bytes and the record must live until Raise
// returns; the callers keep them in locals or constants. Fields not set here keep their defaults,
// and the held-key test adds its value and index on top.
PhidgetsEvent Bytes(const uint8_t* pData, int length, const void* pRecord = nullptr)
{
    PhidgetsEvent event;
    event.pData = pData;
    event.length = length;
    event.pRecord = pRecord;
    return event;
}

class RFIDTest : public CPhidgetsTest
{
protected:
    void SetUp() override
    {
        CPhidgetsTest::SetUp();
        m_p = Started(580);
        Plug("CPhidgetRFID", 49);
        ASSERT_TRUE(m_p->IsAttached());
        // Attaching can trigger outputs and call the board by itself. Both records are emptied so
        // that an expected count of 1 means one event of the test.
        ForgetFired();
        SimulatedPhidgets::ClearCalls();
    }
    // The id of the first trigger the output sent.
    uint32_t FirstTrigger(int outIndex) const { return m_sinks.at(static_cast<size_t>(outIndex))->m_triggers.at(0).first; }

    CInstPhidgets* m_p = nullptr;
};

TEST_F(RFIDTest, ATagIsFoundThenNamedAndLeavesBoth)
{
    // Six bytes are passed, but the expected text has ten digits: only the first five bytes name
    // the tag, and 0x99 must not show up.
    const uint8_t tag[] = { 0x01, 0xab, 0x00, 0xff, 0x10, 0x99 };
    Raise(kTagSetter, Bytes(tag, 6));
    // These have to be ASSERTs: FirstTrigger reads element 0 of each sink's list, which exists
    // only if the output has fired.
    ASSERT_EQ(1, Fired(2));
    ASSERT_EQ(1, Fired(3));
    EXPECT_LT(FirstTrigger(2), FirstTrigger(3));       // "Found" first
    EXPECT_TRUE(PullBool(m_p, 2));
    EXPECT_EQ("01ab00ff10", PullText(m_p, 3).Std());

    Raise(kTagLostSetter, Bytes(tag, 6));
    // The counts run on from the tag found above: one trigger for finding it and one for losing
    // it.
    EXPECT_EQ(2, Fired(2));
    EXPECT_EQ(2, Fired(3));
    EXPECT_FALSE(PullBool(m_p, 2));
    EXPECT_EQ("", PullText(m_p, 3).Std());
}

TEST_F(RFIDTest, AntennaAnswersAtOnceAndAfterAttachWhatTheBoardSays)
{
    CTestSource* pAnt = Feed(m_p, 2, ConnBoolean);
    pAnt->m_bool = true;
    ForgetFired();
    m_p->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(1, Fired(1));
    EXPECT_TRUE(PullBool(m_p, 1));
    // Only the last call is compared, so a send caused by linking the input does not matter.
    EXPECT_EQ("CPhidgetRFID_setAntennaOn(1)", CallsOf("CPhidgetRFID_setAntennaOn").back());

    // The board reports its antenna off: after the next attach "Ant" says so,
    // although the linked input was sent again.
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetRFID_getAntennaOn", 0, 0);
    // The queue is drained before the board comes back, so that the detach is handled as an event
    // of its own.
    SimulatedPhidgets::Unplug(kSerial);
    Drain();
    SimulatedPhidgets::ClearCalls();
    // The board returns with id 48 instead of the 49 used in SetUp; the component takes both.
    Plug("CPhidgetRFID", 48);
    EXPECT_EQ(std::vector<std::string> { "CPhidgetRFID_setAntennaOn(1)" }, CallsOf("CPhidgetRFID_setAntennaOn"));
    // The source still holds true and was sent just above, so false can only come from reading the
    // board after the send.
    EXPECT_FALSE(PullBool(m_p, 1));
    SimulatedPhidgets::SetValue(kSerial, "CPhidgetRFID_getAntennaOn", 0, 1);
    // A new start reads the antenna again without a new plug, and now finds it on.
    Start(m_p);
    EXPECT_TRUE(PullBool(m_p, 1));
}

// Unlike the LED and LCD boards, this one is still called while unplugged. Input 5 addresses
// output 1.
TEST_F(RFIDTest, LedAndOutputsReachTheBoardAttachedOrNot)
{
    CTestSource* pLed = Feed(m_p, 3, ConnBoolean);
    CTestSource* pOut1 = Feed(m_p, 5, ConnBoolean);
    SimulatedPhidgets::Unplug(kSerial);
    Drain();
    SimulatedPhidgets::ClearCalls();
    pLed->m_bool = true;
    pOut1->m_bool = true;
    m_p->L2R_TriggerId(Id(), 3);
    m_p->L2R_TriggerId(Id(), 5);
    EXPECT_EQ((std::vector<std::string> { "CPhidgetRFID_setLEDOn(1)", "CPhidgetRFID_setOutputState(1,1)" }),
              SimulatedPhidgets::Calls());
}

TEST_F(RFIDTest, AWrongModelClosesAndTagsOfNoBoardReachNothing)
{
    // A second component bound to serial 2000, next to the fixture's own, which stays attached to
    // its board.
    CInstPhidgets* pOther = Started(580, "2000");
    Plug("CPhidgetRFID", 77, 2000);     // the IR board's id
    EXPECT_FALSE(pOther->IsAttached());
    const uint8_t tag[] = { 1, 2, 3, 4, 5 };
    Raise(kTagSetter, Bytes(tag, 5), 2000);
    EXPECT_EQ(0, Fired(3));
}

// ---- the IR transceiver

class IRTest : public CPhidgetsTest
{
protected:
    void SetUp() override
    {
        CPhidgetsTest::SetUp();
        m_p = Started(571);
        m_pCode = Feed(m_p, 2, ConnString);
        Plug("CPhidgetIR", 77);
        ASSERT_TRUE(m_p->IsAttached());
        ForgetFired();
    }
    // Input 2 only holds the text; the trigger on input 3 makes the component read and transmit
    // it.
    void Send(const std::string& text)
    {
        m_pCode->m_text = text.c_str();
        m_p->L2R_TriggerId(Id(), 3);
    }

    CInstPhidgets* m_p = nullptr;
    CTestSource* m_pCode = nullptr;
};

const uint8_t kData[] = { 0x10, 0xef, 0x08, 0xf7 };

TEST_F(IRTest, ALearnedCodeGivesItsHexAndItsFullTextButNoRepeat)
{
    const PhidgetsIRCodeInfo code = SampleNecCode();
    Raise(kLearnSetter, Bytes(kData, 4, &code));
    EXPECT_EQ(1, Fired(1));
    EXPECT_EQ(1, Fired(2));
    EXPECT_EQ(0, Fired(3));
    EXPECT_EQ("10ef08f7", PullText(m_p, 1).Std());
    EXPECT_EQ("10ef08f7," + CInstPhidgetsIR::FormatCodeInfo(code), PullText(m_p, 2).Std());
}

TEST_F(IRTest, AHeldKeyCountsItsRepeatsFromItsFirstCode)
{
    // The event's index tells a first code (0) from a repeat (1). The output counts instead of
    // passing it on: 0, 1, 1, 0 gives 0, 1, 2, 0.
    auto code = [&](int repeat) {
        PhidgetsEvent event = Bytes(kData, 4);
        event.value = 32;
        event.index = repeat;
        Raise(kCodeSetter, event);
        return PullInt(m_p, 3);
    };
    EXPECT_EQ(0, code(0));
    EXPECT_EQ(1, code(1));
    EXPECT_EQ(2, code(1));
    EXPECT_EQ(0, code(0));
    // The repeat output fires for every code, also when its value is 0; the learned-code output
    // stays silent.
    EXPECT_EQ(4, Fired(3));
    EXPECT_EQ(0, Fired(2));
    EXPECT_EQ("10ef08f7", PullText(m_p, 1).Std());
    // An event with no bytes replaces the earlier code with an empty text instead of leaving it.
    Raise(kCodeSetter, Bytes(nullptr, 0));
    EXPECT_EQ("", PullText(m_p, 1).Std());
}

TEST_F(IRTest, TheTextOfALearnedCodeSentBackTransmitsTheSameCode)
{
    const PhidgetsIRCodeInfo learned = SampleNecCode();
    Raise(kLearnSetter, Bytes(kData, 4, &learned));
    Send(PullText(m_p, 2).Std());
    const auto sent = SimulatedPhidgets::Transmitted();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(std::vector<uint8_t>(kData, kData + 4), sent[0].data);
    // The whole record is compared byte by byte, so fields that the text leaves out, such as
    // unused repeat entries, must come back equal as well.
    EXPECT_EQ(0, std::memcmp(&learned, &sent[0].info, sizeof(learned)));
}

TEST_F(IRTest, NothingIsSentThatTheBoardCannotSendOrWhileDetached)
{
    const std::string description = CInstPhidgetsIR::FormatCodeInfo(SampleNecCode());
    Send("10ef08," + description);                  // 24 bits of data for a 32-bit code
    Send("10ef08f7");                               // no description
    Send("10ef08f7,1,2,3");                         // a description that does not parse
    // 34 hex digits make 17 bytes, more than the four that the 32 bits need, so length alone is
    // the reason to refuse.
    Send(std::string(34, 'f') + "," + description); // 17 bytes
    EXPECT_TRUE(SimulatedPhidgets::Transmitted().empty());
    SimulatedPhidgets::Unplug(kSerial);
    Drain();
    // This text is complete and matches its bit count, so only the missing board can stop it.
    Send("10ef08f7," + description);
    EXPECT_TRUE(SimulatedPhidgets::Transmitted().empty());
}
}
