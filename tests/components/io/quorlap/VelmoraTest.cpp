// Quorlap and Quorlap GSM on a schematic over the simulated board: the
// outputs mask, inputs reported on the tick, board numbers, the lost link,
// and whole message exchanges driven tick by tick as the 100 Hz ticker
// drives them.
#include "components/io/quorlap/Velmora.h"
#include "core/InstInput.h"
#include "platform/hid/SimulatedQuorlap.h"
#include "settings/AppSettings.h"
#include "tests/components/data/DataTestSupport.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
// Puts one board component with boolean sources on its inputs on the simulated board. A test
// changes sources or the simulated board's inputs, fires an input of the component or ticks it,
// then checks the outputs and what was written. The GSM fixtures below build on it.
class QuorlapTest : public CDataTest
{
protected:
    void SetUp() override
    {
        // The setting is shared by the whole process, so the old value is kept and TearDown puts
        // it back.
        m_savedSimulated = CAppSettings::Instance().m_simulatedDevices;
        CAppSettings::Instance().m_simulatedDevices = true;
        SimulatedQuorlap::Reset();
        m_pBoard = static_cast<CInstVelmora*>(Fed(604, ConnBoolean, 17));
        ASSERT_NE(nullptr, m_pBoard);
        // Index 0 stays null because component input 0 is the start trigger. Input n stands for
        // mask bit n - 1, so input 3 is 0x0004 and input 16 is 0x8000.
        for (int i = 1; i <= 16; i++)
            m_inputs[i] = In(i);
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_simulatedDevices = m_savedSimulated;
        SimulatedQuorlap::Reset();
    }
    // The board's tick, then a moment for the simulated board's answers.
    void TickBoard(CInstVelmora* pBoard = nullptr)
    {
        (pBoard ? pBoard : m_pBoard)->Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The condition is checked before each tick and once more after the last, so one that already
    // holds costs no tick. Each tick sleeps at least 1 ms, so the default gives up after three
    // seconds or more.
    bool TickUntil(const std::function<bool()>& done, int ticks = 3000)
    {
        for (int i = 0; i < ticks; i++)
        {
            if (done())
                return true;
            TickBoard();
        }
        return done();
    }
    void Start(CInst* pBoard = nullptr) { (pBoard ? pBoard : m_pBoard)->L2R_TriggerId(Id(), 0); }

    bool m_savedSimulated = false;
    CInstVelmora* m_pBoard = nullptr;
    CTestSource* m_inputs[17] = {};
};

TEST_F(QuorlapTest, StartTakesTheTrueInputsIntoTheMaskTheFirstTickWrites)
{
    m_inputs[3]->m_bool = true;
    m_inputs[16]->m_bool = true;
    Start();
    // Inputs 3 and 16 give 0x0004 | 0x8000 = 0x8004. Start alone fills the component's mask; the
    // simulated board is checked only after a tick, which does the writing.
    EXPECT_EQ(0x8004, m_pBoard->OutputsMask());
    TickBoard();
    EXPECT_EQ(0x8004, SimulatedQuorlap::OutputMask());
    // The mask is a set of bits: the same input true twice sets its bit once.
    m_pBoard->L2R_TriggerId(Id(), 3);
    m_pBoard->L2R_TriggerId(Id(), 3);
    EXPECT_EQ(0x8004, m_pBoard->OutputsMask());
    m_inputs[3]->m_bool = false;
    // The changed source is taken over when its own input fires: bit 2 goes and 0x8000 stays.
    m_pBoard->L2R_TriggerId(Id(), 3);
    EXPECT_EQ(0x8000, m_pBoard->OutputsMask());
}

TEST_F(QuorlapTest, ASecondStartFiresNothingAndKeepsOneListEntry)
{
    CTestSink* pSink = Sink(1);
    Link(m_pBoard, 0, pSink, 0);
    // Whatever fired before the first Start is dropped, so the count of 1 below covers exactly the
    // two starts.
    pSink->m_triggers.clear();
    Start();
    Start();
    EXPECT_EQ(1, pSink->Count());
    EXPECT_EQ(1, BoardList::Instance().Count());
    EXPECT_EQ(1, PullInt(m_pBoard, 25));
    EXPECT_TRUE(PullBool(m_pBoard, 0));
}

TEST_F(QuorlapTest, InputsThatChangedFireTogetherOnTheTick)
{
    CTestSink* pSink = Sink(3);
    Link(m_pBoard, 8, pSink, 0);
    Link(m_pBoard, 9, pSink, 1);
    Link(m_pBoard, 17, pSink, 2);
    Start();
    TickBoard();
    // Start and the first tick may fire outputs themselves; clearing here leaves only the events
    // caused by the new input values.
    pSink->m_triggers.clear();
    // 0x0180 sets bits 7 and 8. Output n shows digital input bit n - 1, so outputs 8 and 9 turn
    // true and 10 stays false. Output 17 carries analog input 0, where 0x1234 reads as 4660.
    SimulatedQuorlap::SetDigitalInputs(0x0180);
    SimulatedQuorlap::SetAnalogInput(0, 0x1234);
    ASSERT_TRUE(TickUntil([&] { return pSink->Count() == 3; }));
    EXPECT_EQ((std::vector<int> { 0, 1, 2 }), pSink->Inputs());
    // An equal trigger id on the first and last event shows that the changes were sent as one
    // event, not one after the other.
    EXPECT_EQ(pSink->m_triggers[0].first, pSink->m_triggers[2].first);
    EXPECT_TRUE(PullBool(m_pBoard, 8));
    EXPECT_TRUE(PullBool(m_pBoard, 9));
    EXPECT_FALSE(PullBool(m_pBoard, 10));
    EXPECT_EQ(4660, PullInt(m_pBoard, 17));
    // Nothing changed: nothing fires.
    pSink->m_triggers.clear();
    for (int i = 0; i < 5; i++)
        TickBoard();
    EXPECT_EQ(0, pSink->Count());
}

TEST_F(QuorlapTest, ALostLinkIsClosedAndReportedOnce)
{
    CTestSink* pSink = Sink(2);
    Link(m_pBoard, 0, pSink, 0);
    Link(m_pBoard, 25, pSink, 1);
    Start();
    TickBoard();
    SimulatedQuorlap::FailNextRead();
    ASSERT_TRUE(TickUntil([&] { return !m_pBoard->Device().IsConnected(); }));
    // Cleared once the device is already disconnected: the report comes on a following tick. The
    // second tick shows that outputs 0 and 25 don't fire again.
    pSink->m_triggers.clear();
    TickBoard();
    TickBoard();
    EXPECT_EQ((std::vector<int> { 0, 1 }), pSink->Inputs());
    EXPECT_FALSE(PullBool(m_pBoard, 0));
}

TEST_F(QuorlapTest, BoardNumbersAreNotRenumberedWhenAnEarlierBoardStops)
{
    auto* pSecond = static_cast<CInstVelmora*>(Make(604));
    Start();
    Start(pSecond);
    EXPECT_EQ(1, m_pBoard->BoardNumber());
    EXPECT_EQ(2, pSecond->BoardNumber());
    CInst* pGsm = Make(1005);
    Link(pSecond, 25, pGsm, 0);
    pGsm->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(1, PullInt(pGsm, 0));
    m_pBoard->Disable();
    EXPECT_EQ(0, m_pBoard->BoardNumber());
    EXPECT_EQ(2, pSecond->BoardNumber());
    pGsm->L2R_TriggerId(Id(), 0);
    // The second board keeps number 2, but only one board is still in the list, so 2 now lies
    // beyond its end and the GSM component reads state 0.
    EXPECT_EQ(0, PullInt(pGsm, 0));
    // Stopped and started again, it takes the free number.
    pSecond->Disable();
    pSecond->Enable();
    Start(pSecond);
    EXPECT_EQ(1, pSecond->BoardNumber());
}

struct BoardNumberCase
{
    const char* name;
    int number;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. A failing case is then shown by name, not as raw bytes.
void PrintTo(const BoardNumberCase& c, std::ostream* os) { *os << c.name; }

class QuorlapGsmNumberTest : public QuorlapTest, public ::testing::WithParamInterface<BoardNumberCase>
{
};

TEST_P(QuorlapGsmNumberTest, ANumberThatSelectsNoBoardGivesBoardState0)
{
    Start();
    CInst* pGsm = Fed(1005, { ConnInt });
    // After the second Fed call, In(0) means the GSM component's number source and no longer a
    // source of the board.
    In(0)->m_int = GetParam().number;
    pGsm->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(0, PullInt(pGsm, 0));
}

// Numbers start at 1 and one board is started, so 2 is the first number past the end.
INSTANTIATE_TEST_SUITE_P(Cases, QuorlapGsmNumberTest,
                         ::testing::Values(BoardNumberCase { "Zero", 0 }, BoardNumberCase { "Negative", -1 },
                                           BoardNumberCase { "BeyondTheList", 2 }),
                         [](const ::testing::TestParamInfo<BoardNumberCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique within the suite.
                             return std::string(info.param.name);
                         });

// A board with its GSM component, message and number sources, and a sink
// on Status (0), Count (1) and Messages (2).
class QuorlapGsmTest : public QuorlapTest
{
protected:
    void SetUp() override
    {
        QuorlapTest::SetUp();
        SimulatedQuorlap::SetGsm(true, 20);
        Start();
        m_pGsm = Make(1005);
        Link(m_pBoard, 25, m_pGsm, 0);
        m_pMessage = Source(ConnString);
        m_pNumber = Source(ConnString);
        Link(m_pMessage, 0, m_pGsm, 1);
        Link(m_pNumber, 0, m_pGsm, 2);
        m_pSink = Sink(3);
        Link(m_pGsm, 2, m_pSink, 0);
        Link(m_pGsm, 3, m_pSink, 1);
        Link(m_pGsm, 4, m_pSink, 2);
        // State 2 is reached only after some ticks. Waiting for it, then clearing the sink, lets
        // each test count its own events alone.
        ASSERT_TRUE(TickUntil([&] { return PullInt(m_pGsm, 0) == 2; }));
        m_pSink->m_triggers.clear();
    }
    // Firing input 3 makes the component take both texts from its sources, so they must be set
    // first.
    void Queue(const std::string& message, const std::string& number)
    {
        m_pMessage->m_text = message.c_str();
        m_pNumber->m_text = number.c_str();
        m_pGsm->L2R_TriggerId(Id(), 3);
    }
    int Count() { return PullInt(m_pGsm, 3); }
    int Status() { return PullInt(m_pGsm, 2); }
    int Fired(int sinkInput)
    {
        const std::vector<int> inputs = m_pSink->Inputs();
        return int(std::count(inputs.begin(), inputs.end(), sinkInput));
    }
    // Copies a text array output: 4 holds the received messages, 5 their numbers at the same
    // positions.
    std::vector<std::string> Strings(int outIndex)
    {
        std::vector<std::string> texts;
        for (const CString& text : *m_pGsm->GetOutputAt(short(outIndex))->R2L_GetStringArray(Id()))
            texts.push_back(text.Std());
        return texts;
    }

    CInst* m_pGsm = nullptr;
    CTestSource* m_pMessage = nullptr;
    CTestSource* m_pNumber = nullptr;
    CTestSink* m_pSink = nullptr;
};

TEST_F(QuorlapGsmTest, AHundredCharacterMessageArrivesInThreePiecesWithItsNumber)
{
    std::string text;
    for (int i = 0; i < 100; i++)
        text += char('A' + i % 26);
    // Starts the simulated board afresh for this exchange, so the GSM settings have to be given
    // again.
    SimulatedQuorlap::Reset();
    SimulatedQuorlap::SetGsm(true, 20);
    SimulatedQuorlap::PutMessage(text, "+4470001");
    // The message alone is not enough to wait for: phase 0 means the exchange is over and its last
    // command is in the record checked below.
    ASSERT_TRUE(TickUntil([&] { return !Strings(4).empty() && m_pBoard->Device().ReceivePhase() == 0; }));
    EXPECT_EQ(std::vector<std::string> { text }, Strings(4));
    EXPECT_EQ(std::vector<std::string> { "+4470001" }, Strings(5));
    EXPECT_EQ(1, Fired(2));
    std::vector<std::string> gsm;
    for (const std::string& w : SimulatedQuorlap::Written())
        if (w[0] == 'K' && w != "KA" && w != "KB")
            gsm.push_back(w);
    // 100 characters are read 40 at a time from offsets 0, 40 and 80; the last piece holds the
    // remaining 20.
    EXPECT_EQ((std::vector<std::string> { "KN0,40,", "KN40,40,", "KN80,40,", "KP", "KC1" }), gsm);
    // Pop takes the oldest entry pair off.
    m_pGsm->L2R_TriggerId(Id(), 4);
    EXPECT_TRUE(Strings(4).empty());
    EXPECT_TRUE(Strings(5).empty());
}

TEST_F(QuorlapGsmTest, QueuedMessagesGoOneAtATimeAndCountIncludesTheOneInFlight)
{
    const std::string long160(160, 'm');
    // 168 characters go in and 160 arrive: the eight of "overflow" are cut off.
    Queue(long160 + "overflow", "+4411");
    Queue("second", "+4422");
    EXPECT_EQ(2, Count());
    ASSERT_TRUE(TickUntil([&] { return SimulatedQuorlap::SentMessages().size() == 1; }));
    EXPECT_EQ(2, Count());      // one sent, its status not read yet
    ASSERT_TRUE(TickUntil([&] { return SimulatedQuorlap::SentMessages().size() == 2 && Count() == 0; }));
    const auto sent = SimulatedQuorlap::SentMessages();
    // The last piece carries its terminating zero: the board's text ends there.
    EXPECT_EQ("+4411", sent[0].first);
    EXPECT_EQ(long160, sent[0].second);
    EXPECT_EQ("+4422", sent[1].first);
    EXPECT_EQ("second", sent[1].second);
    EXPECT_EQ(CInstVelmoraGSM::kStatusSuccess, Status());
}

TEST_F(QuorlapGsmTest, ARefusedPieceFailsTheSendOnceAndTheNextMessageStillGoes)
{
    SimulatedQuorlap::FailCommand("KM");
    Queue("refused", "+4411");
    ASSERT_TRUE(TickUntil([&] { return Status() == CInstVelmoraGSM::kStatusFailed; }));
    EXPECT_EQ(2, Fired(0));     // sending, then failed
    // Thirty more ticks would show a repeated failure report or a retry as a third status event.
    for (int i = 0; i < 30; i++)
        TickBoard();
    EXPECT_EQ(2, Fired(0));
    SimulatedQuorlap::FailCommand("");
    Queue("accepted", "+4422");
    // A size of 1 also shows that the refused message never reached the sent list.
    ASSERT_TRUE(TickUntil([&] { return SimulatedQuorlap::SentMessages().size() == 1 && Count() == 0; }));
    EXPECT_EQ("accepted", SimulatedQuorlap::SentMessages()[0].second);
    EXPECT_EQ(CInstVelmoraGSM::kStatusSuccess, Status());
}

TEST_F(QuorlapGsmTest, ANumberTooLongForAReportFailsTheSendWithoutWritingIt)
{
    Queue("hello", std::string(62, '5'));
    ASSERT_TRUE(TickUntil([&] { return Status() == CInstVelmoraGSM::kStatusFailed; }));
    EXPECT_TRUE(SimulatedQuorlap::SentMessages().empty());
    // The number is rejected before any KT command is written, so nothing of this message's number
    // reaches the board.
    for (const std::string& w : SimulatedQuorlap::Written())
        EXPECT_NE("KT", w.substr(0, 2));
    // A failed message leaves the queue, so it can't hold up the next one.
    EXPECT_EQ(0, Count());
}

TEST_F(QuorlapGsmTest, EmptyMessageOrNumberQueuesNothing)
{
    Queue("", "+4411");
    Queue("text", "");
    EXPECT_EQ(0, Count());
    // The count output doesn't fire either, as the queue never changed.
    EXPECT_EQ(0, Fired(1));
}
}
