// Edge detectors, String Add, Float Power, the pass-on converters and Midi
// Chord.
#include "DataTestSupport.h"

#include "components/data/InstSmallConverters.h"
#include "core/MidiMessage.h"

#include <cmath>

namespace
{

// Records the MIDI messages that reach it.
class CMidiSink : public CInst
{
public:
    using CInst::CInst;
    // Copies the message rather than keeping the pointer, so each entry holds the values of its
    // own call.
    void L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int) override { m_messages.push_back(*pMessage); }
    std::vector<MidiMessage> m_messages;
};

}

class SmallConvertersTest : public CDataTest {};

TEST_F(SmallConvertersTest, BoolToTriggerFiresOnItsEdgeOnlyAndKeepsItsLastValue)
{
    CInst* pUp = Make(197);
    CInst* pDown = Make(198);
    CTestSource* pSource = Source(ConnBoolean);
    CTestSink* pSink = Sink(2);
    Link(pSource, 0, pUp, 0);
    Link(pSource, 0, pDown, 0);
    Link(pUp, 0, pSink, 0);
    // The sink's input number tells which detector fired: 0 for 197, 1 for 198.
    Link(pDown, 0, pSink, 1);
    // Starting from false, the first true is an edge up (0), the repeated true is none, false is
    // an edge down (1) and the last true is up again (0).
    for (bool value : { true, true, false, true })
    {
        pSource->m_bool = value;
        pSource->Fire();
    }
    EXPECT_EQ((std::vector<int> { 0, 1, 0 }), pSink->Inputs());

    // A record of version 40 holds the last value; 39 holds nothing.
    const Bytes saved = SaveRecord(pUp);
    // pUp last saw true, and that value is the final byte of its record.
    EXPECT_EQ(1, saved.back());
    CInst* pLoaded = Make(197);
    LoadRecord(pLoaded, CBytes().U8(0).U8(0).Str("").U8(1).Get(), 40);
    CTestSink* pAfterLoad = Sink();
    Link(pLoaded, 0, pAfterLoad, 0);
    pLoaded->L2R_TriggerId(Id(), 0);      // input unlinked: false, no edge up
    EXPECT_EQ(0, pAfterLoad->Count());
}

TEST_F(SmallConvertersTest, StringAddJoinsAndPassesEachIdOnce)
{
    CInst* p = Make(128);
    CTestSource* pA = Source(ConnString);
    CTestSource* pB = Source(ConnString);
    Link(pA, 0, p, 0);
    Link(pB, 0, p, 1);
    pB->m_text = "tail";
    EXPECT_STREQ("tail", PullText(p).GetString());
    pA->m_text = "head-";
    EXPECT_STREQ("head-tail", PullText(p).GetString());
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    const uint32_t id = Id();
    p->L2R_TriggerId(id, 0);
    // The second input gets the id that input 0 has already passed on, so nothing more is sent.
    p->L2R_TriggerId(id, 1);
    EXPECT_EQ(1, pSink->Count());
}

TEST_F(SmallConvertersTest, PowerIsComputedOnTriggersAndInsideFanOuts)
{
    CInst* p = Make(99);
    CTestSource* pExponent = Source(ConnFloat);
    CTestSource* pBase = Source(ConnFloat);
    pExponent->m_float = 10.0f;
    pBase->m_float = 2.0f;
    // Input 0 is the exponent and input 1 the base: 2 to the power 10 is 1024, while swapped links
    // would give 100.
    Link(pExponent, 0, p, 0);
    Link(pBase, 0, p, 1);
    pExponent->Fire();
    EXPECT_EQ(1024.0f, PullFloat(p));
    // Outside a fan-out a pull keeps the value of the last trigger.
    pBase->m_float = 3.0f;
    EXPECT_EQ(1024.0f, PullFloat(p));
    // While the fan-out is raised, a pull computes afresh from the sources: 3 to the power 10 is
    // 59049.
    s.Synth().RaiseFanOut();
    EXPECT_EQ(59049.0f, PullFloat(p));
    s.Synth().LowerFanOut();
    // A negative base with an exponent that is not an integer gives NaN, not the real cube root
    // -2.
    pBase->m_float = -8.0f;
    pExponent->m_float = 1.0f / 3.0f;
    pExponent->Fire();
    EXPECT_TRUE(std::isnan(PullFloat(p)));
}

TEST_F(SmallConvertersTest, CodeToStringWithoutCodeAndFloatToTrigger)
{
    CInst* pCode = Make(31);
    EXPECT_STREQ("CInstEditML::R2L_GetString", PullText(pCode).GetString());
    CInst* pF2T = Make(37);
    CTestSink* pSink = Sink();
    Link(pF2T, 0, pSink, 0);
    pF2T->L2R_TriggerId(5, 0);
    // Unlike String Add, this converter lets the same id pass twice.
    pF2T->L2R_TriggerId(5, 0);
    EXPECT_EQ(2, pSink->Count());
    // Float to String adds nothing: its string is empty.
    EXPECT_STREQ("", Make(7)->R2L_GetString(Id(), 0, nullptr).GetString());
}

TEST_F(SmallConvertersTest, MidiChordSpreadsNotesAndDropsOtherMessages)
{
    CInst* p = Make(34);
    auto* pSink = s.Add<CMidiSink>(s.MakeKind({ ConnMidi }, {}, 903));
    Link(p, 0, pSink, 0);
    MidiMessage controller(176, 1, 7, 100);
    p->L2R_MidiEvent(Id(), &controller, 0);
    EXPECT_TRUE(pSink->m_messages.empty());
    MidiMessage noteOn(144, 3, 60, 90);
    p->L2R_MidiEvent(Id(), &noteOn, 0);
    // Note 60 becomes the 100 notes from 60 - 50 = 10 to 60 + 49 = 109, with status, channel and
    // velocity kept. The assertion ends the test on a wrong count, since front() and back() need a
    // non-empty list.
    ASSERT_EQ(100u, pSink->m_messages.size());
    EXPECT_EQ(10, pSink->m_messages.front().m_data1);
    EXPECT_EQ(109, pSink->m_messages.back().m_data1);
    EXPECT_EQ(144, pSink->m_messages.back().m_status);
    EXPECT_EQ(3, pSink->m_messages.back().m_channel);
    EXPECT_EQ(90, pSink->m_messages.back().m_data2);
}
