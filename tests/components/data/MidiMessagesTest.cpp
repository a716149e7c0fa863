// The MIDI message components: ports, extractors, filters, Midi Mono, Midi
// Buffer, the sysex texts, note names and the generators.
#include "DataTestSupport.h"

#include "audio/Synth.h"
#include "components/data/InstMidiGenerators.h"
#include "components/data/InstMidiMessages.h"
#include "core/MidiMessage.h"
#include "core/TimedEvent.h"
#include "core/TimedEventQueue.h"
#include "support/CaseNames.h"

namespace
{

// A copy of a received message, sysex bytes included, so that it can be compared after the message
// itself is gone. The defaulted == compares every field.
struct Got
{
    int status, channel, data1, data2, port;
    std::vector<uint8_t> sysex;
    bool operator==(const Got&) const = default;
};

// Lets a failed comparison show the message. The bytes go through int because a uint8_t would
// print as a character, and the stream is set back to decimal after each one.
std::ostream& operator<<(std::ostream& os, const Got& g)
{
    os << "{" << g.status << ", " << g.channel << ", " << g.data1 << ", " << g.data2 << ", port " << g.port;
    for (uint8_t b : g.sysex)
        os << " " << std::hex << int(b) << std::dec;
    return os << "}";
}

// Stands at the end of a chain and keeps what arrives, in order, whether sent directly or through
// the scheduler.
class CMidiRecorder : public CInst
{
public:
    using CInst::CInst;
    void L2R_MidiEvent(uint32_t, MidiMessage* p, int) override
    {
        m_got.push_back({ p->m_status, p->m_channel, p->m_data1, p->m_data2, p->m_port,
                          p->HasSysex() ? std::vector<uint8_t>(p->m_pSysexData, p->m_pSysexData + p->m_sysexLength)
                                        : std::vector<uint8_t>() });
    }
    // Timed MIDI aimed at an upstream output arrives here, as at any MIDI input.
    void T_Event(CTimedEventBase* pEvent, int inIndex) override { DeliverTimedMidi(this, pEvent, inIndex); }
    bool TriggerOnConnect(int) override { return false; }
    std::vector<Got> m_got;
};

class CMidiSender : public CInst
{
public:
    using CInst::CInst;
    // The message is a parameter of this call, so receivers get a pointer that is valid only until
    // Send returns. Each call has a new trigger id and so counts as a separate event.
    void Send(MidiMessage message) { GetOutputAt(0)->L2R_MidiEvent(NewTriggerId(), &message); }
};

class MidiMessagesTest : public CDataTest
{
protected:
    CMidiRecorder* Recorder() { return s.Add<CMidiRecorder>(s.MakeKind({ ConnMidi }, {}, 903)); }
    CMidiSender* Sender() { return s.Add<CMidiSender>(s.MakeKind({}, { ConnMidi }, 904)); }
    // The component fed by a MIDI sender on input 0 and Int sources on the rest.
    CInst* FedMidi(int typeId, int intInputs)
    {
        // The MIDI sender takes input 0, so the Int sources start at input 1: In(0) in a test is
        // the component's input 1. Clearing m_sources makes In() refer to the latest component
        // fed, so set its values before feeding another.
        CInst* p = Make(typeId);
        m_sender = Sender();
        Link(m_sender, 0, p, 0);
        m_sources.clear();
        for (int i = 0; i < intInputs; ++i)
        {
            m_sources.push_back(Source(ConnInt));
            Link(m_sources.back(), 0, p, i + 1);
        }
        return p;
    }
    // The test steps the scheduler's clock itself.
    void SetUp() override { s.Synth().GetScheduler().StopTimer(); }
    // Steps the clock by at least `after` seconds in 10 ms ticks; the first
    // tick is the next dispatch.
    void Dispatch(double after = 0.0)
    {
        CTimedEventQueue& q = s.Synth().GetScheduler();
        // The loop below tests the time after the tick, so even Dispatch() with no argument runs
        // one tick, enough for what is already due. A message that is posted again on the way
        // needs a further call.
        const double end = q.GetTime() + after;
        do
            q.OnTimerTick();
        while (q.GetTime() < end);
    }
    // Null until FedMidi makes one, and replaced by each further FedMidi.
    CMidiSender* m_sender = nullptr;
};

// Set Port stamps port 3, which Get Port reads and Filter Port lets through because its own port
// input is also 3. Each of the two posting components costs one dispatch, hence the two calls
// before the checks.
TEST_F(MidiMessagesTest, SetPortThenGetPortAndFilterPort)
{
    CInst* pSet = FedMidi(518, 1);
    In(0)->m_int = 3;
    CInst* pGet = Make(516);
    CInst* pFilter = Make(517);
    CTestSource* pPort = Source(ConnInt);
    pPort->m_int = 3;
    Link(pSet, 0, pGet, 0);
    Link(pSet, 0, pFilter, 0);
    Link(pPort, 0, pFilter, 1);
    CMidiRecorder* pRec = Recorder();
    Link(pFilter, 0, pRec, 0);
    m_sender->Send(MidiMessage(144, 1, 60, 100));
    Dispatch();     // Set Port posts; Filter Port posts again
    Dispatch();
    EXPECT_EQ(3, PullInt(pGet));
    ASSERT_EQ(1u, pRec->m_got.size());
    EXPECT_EQ(3, pRec->m_got[0].port);
}

// A message built without a port reads as -1, and the trigger leaves during Send, with no dispatch
// needed.
TEST_F(MidiMessagesTest, GetPortOfDeviceInputIsMinusOne)
{
    CInst* pGet = FedMidi(516, 0);
    CTestSink* pSink = Sink();
    Link(pGet, 0, pSink, 0);
    m_sender->Send(MidiMessage(144, 1, 60, 100));
    EXPECT_EQ(-1, PullInt(pGet));
    EXPECT_EQ(1, pSink->Count());
}

// The bend is a 14-bit number, data2 * 128 + data1: 64 * 128 + 0 is 8192, the centre, and a data1
// of 1 makes it 8193. The centre message sets off no trigger; only the move away from it does.
TEST_F(MidiMessagesTest, PitchBendCentreDoesNotTriggerAgain)
{
    CInst* pBend = FedMidi(228, 0);
    CTestSink* pSink = Sink();
    Link(pBend, 0, pSink, 0);
    m_sender->Send(MidiMessage(224, 1, 0, 64));
    EXPECT_EQ(8192, PullInt(pBend));
    EXPECT_EQ(0, pSink->Count());
    m_sender->Send(MidiMessage(224, 1, 1, 64));
    EXPECT_EQ(8193, PullInt(pBend));
    EXPECT_EQ(1, pSink->Count());
}

// Output 0 triggers only when the value changes, output 1 at every message of the chosen
// controller. The first message gives 0 then 1, the equal second one only 1, and controller 8
// gives nothing and leaves the value at 100.
TEST_F(MidiMessagesTest, ControlChangeTriggersValueOnceAndChangeTwice)
{
    CInst* pCC = FedMidi(166, 1);
    In(0)->m_int = 7;
    CTestSink* pSink = Sink(2);
    Link(pCC, 0, pSink, 0);
    Link(pCC, 1, pSink, 1);
    m_sender->Send(MidiMessage(176, 1, 7, 100));
    m_sender->Send(MidiMessage(176, 1, 7, 100));
    m_sender->Send(MidiMessage(176, 1, 8, 50));     // another controller
    EXPECT_EQ((std::vector<int> { 0, 1, 1 }), pSink->Inputs());
    EXPECT_EQ(100, PullInt(pCC));
}

TEST_F(MidiMessagesTest, SplitterAndAftertouch)
{
    CInst* pSplit = FedMidi(235, 0);
    CTestSink* pSink = Sink();
    // Output 4 carries the trigger, while outputs 0 to 3 hold status, channel, data1 and data2.
    Link(pSplit, 4, pSink, 0);
    m_sender->Send(MidiMessage(144, 2, 60, 100));
    m_sender->Send(MidiMessage(144, 2, 60, 100));
    EXPECT_EQ(2, pSink->Count());       // always, even unchanged
    EXPECT_EQ((std::vector<int> { 144, 2, 60, 100 }),
              (std::vector<int> { PullInt(pSplit, 0), PullInt(pSplit, 1), PullInt(pSplit, 2), PullInt(pSplit, 3) }));
    CInst* pTouch = FedMidi(234, 0);
    // Status 208 has its pressure in data1, so 77 is the value and data2 is unused.
    m_sender->Send(MidiMessage(208, 1, 77, 0));
    EXPECT_EQ(77, PullInt(pTouch));
}

TEST_F(MidiMessagesTest, ChannelFilterTakesDirectMessagesOnly)
{
    CInst* pFilter = FedMidi(367, 1);
    In(0)->m_int = 2;
    CMidiRecorder* pRec = Recorder();
    Link(pFilter, 0, pRec, 0);
    m_sender->Send(MidiMessage(144, 2, 60, 100));
    m_sender->Send(MidiMessage(144, 3, 61, 100));
    // This event has the channel the filter lets through, so only its arrival as a timed event
    // keeps it from the recorder.
    auto* pEvent = new CTimedEventMIDI(MidiMessage(144, 2, 62, 100));
    pEvent->SetComponent(pFilter);
    s.Synth().PostTimedEvent(pEvent);
    Dispatch();
    ASSERT_EQ(1u, pRec->m_got.size());
    EXPECT_EQ(60, pRec->m_got[0].data1);
}

// Only data1 is compared: the note-on and the controller message both carry 60 and pass, the note
// 61 does not. What passes goes out through the scheduler, so nothing shows before the dispatch.
TEST_F(MidiMessagesTest, NoteEqualPassesAnyStatusWithThatData1)
{
    CInst* pEqual = FedMidi(212, 1);
    In(0)->m_int = 60;
    CMidiRecorder* pRec = Recorder();
    Link(pEqual, 0, pRec, 0);
    m_sender->Send(MidiMessage(144, 1, 60, 100));
    m_sender->Send(MidiMessage(176, 1, 60, 5));
    m_sender->Send(MidiMessage(144, 1, 61, 100));
    EXPECT_TRUE(pRec->m_got.empty());   // posted, not sent
    Dispatch();
    EXPECT_EQ(2u, pRec->m_got.size());
}

// Releasing 64 while 60 is still held brings 60 back with the gate, output 1, at 1. Once the last
// key is up the gate falls to 0 but the note number stays.
TEST_F(MidiMessagesTest, MidiMonoFollowsTheLastHeldNote)
{
    CInst* pMono = FedMidi(239, 0);
    m_sender->Send(MidiMessage(144, 1, 60, 100));
    m_sender->Send(MidiMessage(144, 1, 64, 100));
    m_sender->Send(MidiMessage(128, 1, 64, 0));
    EXPECT_EQ(60, PullInt(pMono, 0));
    EXPECT_EQ(1, PullInt(pMono, 1));
    m_sender->Send(MidiMessage(144, 1, 60, 0));     // note-on velocity 0: off
    EXPECT_EQ(60, PullInt(pMono, 0));
    EXPECT_EQ(0, PullInt(pMono, 1));
    // Output 2 is the frequency as a fraction of half the sample rate: at 44100 Hz, note 60 gives
    // 261.6256 / 22050, about 0.01187.
    EXPECT_NEAR(261.6256f / (s.Synth().GetSampleRate() * 0.5f), PullFloat(pMono, 2), 1e-6f);
}

// A trigger at input 1 sends the stored messages on at once, in the order they came, and empties
// the buffer. A flush of an empty buffer sends no MIDI but still triggers done, hence the count of
// 2. Input 2 drops what is stored, so the flush after it adds nothing. The messages leave with
// port -1 whatever they were built with.
TEST_F(MidiMessagesTest, MidiBufferFlushesInOrderThenDone)
{
    CInst* pBuffer = FedMidi(339, 0);
    CMidiRecorder* pRec = Recorder();
    CTestSink* pDone = Sink();
    Link(pBuffer, 0, pRec, 0);
    Link(pBuffer, 1, pDone, 0);
    for (int note : { 60, 62, 64 })
        m_sender->Send(MidiMessage(144, 1, static_cast<int16_t>(note), 100, nullptr, 0, 5, 9));
    pBuffer->L2R_TriggerId(Id(), 1);
    ASSERT_EQ(3u, pRec->m_got.size());
    EXPECT_EQ(64, pRec->m_got[2].data1);
    EXPECT_EQ(-1, pRec->m_got[0].port);
    pBuffer->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(3u, pRec->m_got.size());
    EXPECT_EQ(2, pDone->Count());
    m_sender->Send(MidiMessage(144, 1, 60, 100));
    pBuffer->L2R_TriggerId(Id(), 2);    // clear
    pBuffer->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(3u, pRec->m_got.size());
}

struct SysexCase
{
    const char* text;
    std::vector<uint8_t> bytes;
};

void PrintTo(const SysexCase& c, std::ostream* os)
{
    PrintFields(os, c.text);
}

class StringToSysexCases : public ::testing::TestWithParam<SysexCase> {};

TEST_P(StringToSysexCases, FramesAndReadsPairs)
{
    int count = 0;
    // TextToSysex returns an array that the caller must free with delete[], and writes its length
    // to count.
    std::unique_ptr<uint8_t[]> pBytes(CInstStringToSysex::TextToSysex(GetParam().text, &count));
    EXPECT_EQ(GetParam().bytes, std::vector<uint8_t>(pBytes.get(), pBytes.get() + count)) << GetParam().text;
}

// A missing F0 or F7 is added and an upper-case one already there is kept. The check for the start
// is case-sensitive: "f0" is not seen as one, so a second F0 goes before it. Pairs are cut by
// position, so "F0 7E F7" splits into "F0", " 7", "E " and "F7", where the blanks shift the middle
// byte into 07 and 0E.
INSTANTIATE_TEST_SUITE_P(Texts, StringToSysexCases, ::testing::Values(
    SysexCase { "7E7F06", { 0xF0, 0x7E, 0x7F, 0x06, 0xF7 } },
    SysexCase { "f07E7F", { 0xF0, 0xF0, 0x7E, 0x7F, 0xF7 } },
    SysexCase { "", { 0xF0, 0xF7 } },
    SysexCase { "F0ZZ41F7", { 0xF0, 0x00, 0x41, 0xF7 } },       // not hexadecimal: 0
    SysexCase { "F0 7E F7", { 0xF0, 0x07, 0x0E, 0xF7 } }), PrintedName());     // separators are not skipped

TEST_F(MidiMessagesTest, SysexTextsBothWays)
{
    CInst* pToString = FedMidi(505, 0);
    CTestSink* pSink = Sink();
    Link(pToString, 1, pSink, 0);
    const uint8_t dump[] = { 0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7 };
    MidiMessage message;
    // The length of 9 counts the framing F0 and F7, and both show up in the text.
    message.SetSysex(dump, 9);
    m_sender->Send(message);
    m_sender->Send(MidiMessage(144, 1, 60, 100));   // no bytes: ignored
    EXPECT_STREQ("F043104C00007E00F7", PullText(pToString).GetString());
    EXPECT_EQ(1, pSink->Count());

    // The text at input 0 is read only when input 1 triggers; the message then leaves at once,
    // framed like the texts above.
    CInst* pToSysex = Fed(506, { ConnString, ConnTrigger });
    In(0)->m_text = "7E7F06";
    CMidiRecorder* pRec = Recorder();
    Link(pToSysex, 0, pRec, 0);
    pToSysex->L2R_TriggerId(Id(), 0);               // other inputs ignored
    pToSysex->L2R_TriggerId(Id(), 1);
    ASSERT_EQ(1u, pRec->m_got.size());
    EXPECT_EQ((std::vector<uint8_t> { 0xF0, 0x7E, 0x7F, 0x06, 0xF7 }), pRec->m_got[0].sysex);
}

struct NoteNameCase
{
    const char* text;
    int note;
};

void PrintTo(const NoteNameCase& c, std::ostream* os)
{
    PrintFields(os, c.text);
}

class NoteNames : public ::testing::TestWithParam<NoteNameCase> {};

TEST_P(NoteNames, Parse)
{
    EXPECT_EQ(GetParam().note, CInstNoteNameToInt::ParseNoteName(GetParam().text)) << GetParam().text;
}

// A note is its place in the octave plus 12 * (octave + 1): C4 is 0 + 60, and a#3 is 10 + 48.
// Outer blanks and lower case are accepted. Without an octave "C" stays at 0, and a 9 adds
// nothing, so "G9" is 7 and not 127. "E10" gives 40, which equals 4 for E plus 24 for the 1 and 12
// for the 0.
INSTANTIATE_TEST_SUITE_P(Texts, NoteNames, ::testing::Values(
    NoteNameCase { "C4", 60 }, NoteNameCase { "A4", 69 }, NoteNameCase { "C#4", 61 }, NoteNameCase { "Db4", 61 },
    NoteNameCase { "C0", 12 }, NoteNameCase { "  a#3 ", 58 }, NoteNameCase { "C", 0 }, NoteNameCase { "G9", 7 },
    NoteNameCase { "E10", 40 }), PrintedName());

// Channel 40 is cut to 16, but a data1 of 300 goes through as it is, beyond the MIDI range of 0 to
// 127. Input 4 is the trigger, and the message leaves without a dispatch.
TEST_F(MidiMessagesTest, MidiEventLimitsOnlyTheChannel)
{
    CInst* pEvent = Fed(199, { ConnInt, ConnInt, ConnInt, ConnInt });
    In(0)->m_int = 144;
    In(1)->m_int = 40;
    In(2)->m_int = 300;
    In(3)->m_int = 100;
    CMidiRecorder* pRec = Recorder();
    Link(pEvent, 0, pRec, 0);
    pEvent->L2R_TriggerId(Id(), 4);
    EXPECT_EQ((std::vector<Got> { { 144, 16, 300, 100, -1, {} } }), pRec->m_got);
}

// The note-on leaves at once; the note-off, status 128 with velocity 0, is posted for 500 ms
// later. It must still be absent after 0.4 s and there after a further 0.6 s, which leaves room
// for the 10 ms ticks.
TEST_F(MidiMessagesTest, NoteEventPostsItsNoteOffAfterTheDuration)
{
    CInst* pNote = Fed(263, { ConnInt, ConnInt, ConnInt, ConnInt });
    In(0)->m_int = 2;
    In(1)->m_int = 69;
    In(2)->m_int = 127;
    In(3)->m_int = 500;
    pNote->AfterDuplicate();
    CMidiRecorder* pRec = Recorder();
    Link(pNote, 0, pRec, 0);
    pNote->L2R_TriggerId(Id(), 4);
    ASSERT_EQ(1u, pRec->m_got.size());
    EXPECT_EQ((Got { 144, 2, 69, 127, -1, {} }), pRec->m_got[0]);
    Dispatch(0.4);
    EXPECT_EQ(1u, pRec->m_got.size());
    Dispatch(0.6);
    ASSERT_EQ(2u, pRec->m_got.size());
    EXPECT_EQ((Got { 128, 2, 69, 0, -1, {} }), pRec->m_got[1]);
}

// The trigger leaves a note-off waiting in the scheduler. Deleting the component must cancel it,
// or it would come due for an object that is gone. The one message recorded is the note-on.
TEST_F(MidiMessagesTest, DeletingNoteEventCancelsItsNoteOff)
{
    CInst* pNote = Make(263);
    CMidiRecorder* pRec = Recorder();
    Link(pNote, 0, pRec, 0);
    pNote->L2R_TriggerId(Id(), 4);
    // The contents must let go of the component before the test deletes it, or they would keep a
    // dangling pointer.
    s.Module()->GetContents()->RemoveInst(pNote);
    delete pNote;
    Dispatch(1.0);
    EXPECT_EQ(1u, pRec->m_got.size());
}

}
