// Counter, Counter Advanced and Trigger Div: counting, ranges and their
// triggers, link changes, saved data on both sides of versions 75 and 102.
#include "DataTestSupport.h"

#include "components/data/InstCounters.h"

namespace
{

// The ids are passed to Make, which places a component of that kind in the fixture's module.
constexpr int kCounter = 326;
constexpr int kCounterUpDown = 257;
constexpr int kTriggerDiv = 231;

}

// A test that calls UpDown twice keeps only the latest sources and sink in the two fields, so
// check the first component before making the second.
class CountersTest : public CDataTest
{
protected:
    // Counter Advanced with its Max, Min, Type and Start fed by sources and
    // its three outputs into one sink (inputs 0, 1, 2).
    CInst* UpDown(int max, int min, int mode, int start)
    {
        CInst* p = Make(kCounterUpDown);
        // The sources hold their values before the links are made, because LinkAsEditor tells both
        // ends of each link and the component may pull a setting at once. Source i goes to input 2
        // + i, since input 0 steps and input 1 resets.
        for (int i = 0; i < 4; i++)
            m_pSettings[i] = Source(ConnInt);
        m_pSettings[0]->m_int = max;
        m_pSettings[1]->m_int = min;
        m_pSettings[2]->m_int = mode;
        m_pSettings[3]->m_int = start;
        for (int i = 0; i < 4; i++)
            Link(m_pSettings[i], 0, p, 2 + i);
        m_pSink = Sink(3);
        for (int j = 0; j < 3; j++)
            Link(p, j, m_pSink, j);
        return p;
    }

    // Each step takes a fresh trigger id, so no two steps share one.
    void Step(CInst* p) { p->L2R_TriggerId(Id(), 0); }

    // In the order Max, Min, Type, Start; null until UpDown has run.
    CTestSource* m_pSettings[4] = {};
    CTestSink* m_pSink = nullptr;
};

TEST_F(CountersTest, CounterStepsResetsAndWrapsToZero)
{
    CInst* p = Make(kCounter);
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    p->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(1, pSink->Count());
    p->L2R_TriggerId(Id(), 0);
    p->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(2, PullInt(p));
    // At version 131 two 16-bit fields and a string come before the count. One step from INT32_MAX
    // must give 0, not a negative number.
    LoadRecord(p, CBytes().I16(0).I16(0).Str("").I32(INT32_MAX).Get(), 131);
    p->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(0, PullInt(p));
}

TEST_F(CountersTest, CounterSavesItsCountFromVersion75)
{
    CInst* p = Make(kCounter);
    p->L2R_TriggerId(Id(), 0);
    const Bytes saved = SaveRecord(p);
    // Only the last four bytes are compared, which keeps the test independent of the header that
    // SaveRecord writes first.
    EXPECT_EQ(CBytes().I32(1).Get(), Bytes(saved.end() - 4, saved.end()));
    CInst* pOld = Make(kCounter);
    // A version 74 record ends after the string, so the count stays at 0; at version 75 four more
    // bytes are read, here 9.
    LoadRecord(pOld, CBytes().U8(0).U8(0).Str("").Get(), 74);
    EXPECT_EQ(0, PullInt(pOld));
    CInst* pNew = Make(kCounter);
    LoadRecord(pNew, CBytes().U8(0).U8(0).Str("").I32(9).Get(), 75);
    EXPECT_EQ(9, PullInt(pNew));
}

TEST_F(CountersTest, UpAndDownCountsBackAndForthWithItsReachedTriggers)
{
    CInst* p = UpDown(2, 0, 2, 0);
    // Linking may already have sent triggers, so the record is emptied to leave only those of the
    // five steps.
    m_pSink->m_triggers.clear();
    std::vector<int> values;
    for (int i = 0; i < 5; i++)
    {
        Step(p);
        values.push_back(PullInt(p));
    }
    EXPECT_EQ((std::vector<int> { 1, 2, 1, 0, 1 }), values);
    // Value, Reached Max then value, value, Reached Min then value, value.
    EXPECT_EQ((std::vector<int> { 0, 1, 0, 0, 2, 0, 0 }), m_pSink->Inputs());
}

TEST_F(CountersTest, UpStopsAtMaxAndSendsNothingThere)
{
    CInst* p = UpDown(3, 0, 0, 2);
    p->L2R_TriggerId(Id(), 1);      // Reset to the start, 2
    m_pSink->m_triggers.clear();
    Step(p);
    EXPECT_EQ(3, PullInt(p));
    EXPECT_EQ((std::vector<int> { 1, 0 }), m_pSink->Inputs());
    // The value is already at Max: it stays 3 and the sink keeps the two triggers of the step
    // before.
    Step(p);
    EXPECT_EQ(3, PullInt(p));
    EXPECT_EQ(2, m_pSink->Count());
}

TEST_F(CountersTest, ReversedRangesAndTypeChanges)
{
    CInst* p = UpDown(2, 5, 0, 0);
    // After a change of Max or Min the clamp lowers last: 2.
    EXPECT_EQ(2, PullInt(p));
    // With Max 2 and Min 5 the step takes 2 to 3, the upper limit lowers it to 2 and the lower
    // limit then raises it to 5.
    Step(p);
    // The Step clamp raises last: 5.
    EXPECT_EQ(5, PullInt(p));
    // Changing Type sends nothing.
    m_pSink->m_triggers.clear();
    m_pSettings[2]->m_int = 1;
    // The Type change arrives at input 4 twice, once through the link and once directly, and
    // neither may reach the sink.
    m_pSettings[2]->Fire();
    p->L2R_TriggerId(Id(), 4);
    EXPECT_EQ(0, m_pSink->Count());
}

TEST_F(CountersTest, ResetToMaxSendsReachedMaxThenTheValue)
{
    CInst* p = UpDown(4, 0, 0, 4);
    m_pSink->m_triggers.clear();
    p->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(4, PullInt(p));
    EXPECT_EQ((std::vector<int> { 1, 0 }), m_pSink->Inputs());
}

TEST_F(CountersTest, UpDownRecordsOnBothSidesOfVersion102)
{
    CInst* p = UpDown(9, 1, 2, 3);
    Step(p);
    const Bytes saved = SaveRecord(p);
    // Value, direction, Max, Min, Type and Start, 21 bytes in all. The value is 2, one step above
    // Min; Start is 3 but no reset has applied it.
    const Bytes data = CBytes().I32(2).U8(1).I32(9).I32(1).I32(2).I32(3).Get();
    EXPECT_EQ(data, Bytes(saved.end() - long(data.size()), saved.end()));

    // Version 101: value and direction; the rest comes from the inputs
    // once loading ends.
    s.Synth().SetLoading(true);
    CInst* pOld = UpDown(8, 2, 1, 20);
    LoadRecord(pOld, CBytes().U8(0).U8(0).Str("").I32(5).U8(0).Get(), 101);
    s.Synth().SetLoading(false);
    s.Synth().RunAfterLoad();
    EXPECT_EQ(5, PullInt(pOld));
    const Bytes again = SaveRecord(pOld);
    // The loaded 5 and direction 0 survive, while the settings come from the sources. Start was
    // fed as 20 and is saved as 8, limited to Max.
    const Bytes restored = CBytes().I32(5).U8(0).I32(8).I32(2).I32(1).I32(8).Get();
    EXPECT_EQ(restored, Bytes(again.end() - long(restored.size()), again.end()));
}

TEST_F(CountersTest, TriggerDivPassesEveryNthTrigger)
{
    CInst* p = Make(kTriggerDiv);
    CTestSource* pDivisor = Source(ConnInt);
    pDivisor->m_int = 3;
    Link(pDivisor, 0, p, 1);
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    std::vector<int> passed;
    for (int i = 1; i <= 9; i++)
    {
        const int before = pSink->Count();
        p->L2R_TriggerId(Id(), 0);
        if (pSink->Count() > before)
            passed.push_back(i);
    }
    EXPECT_EQ((std::vector<int> { 3, 6, 9 }), passed);
    pDivisor->m_int = -2;
    pDivisor->Fire();
    p->L2R_TriggerId(Id(), 0);
    // Three triggers had passed before; the divisor change and the one trigger after it must add
    // exactly one, so a divisor of -2 does not hold that trigger back.
    EXPECT_EQ(4, pSink->Count());
}
