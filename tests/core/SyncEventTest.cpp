// Cross-thread sync events: records posted by worker threads reach their
// component on the main thread in posting order; a deleted component's
// records are dropped and its link freed once; handlers may post again and
// wait for workers while the queue drains.
#include "SchematicTestSupport.h"

#include "core/SyncEvent.h"
#include "core/SyncInst.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace
{

// Keeps what the handler receives, so that a test can compare values, tags and order after a
// drain. The lists have no lock: they are filled during Drain, which these tests call on the main
// thread.
class CSyncProbe : public CSyncInst
{
public:
    using CSyncInst::CSyncInst;
    void OnSyncEvent(SyncEvent* pEvent) override
    {
        // GetInt and GetString answer null for a record of another kind, so a value lands in the
        // list of its own type, while tags grows with every record.
        if (int32_t* pValue = pEvent->GetInt())
            ints.push_back(*pValue);
        if (CString* pText = pEvent->GetString())
            texts.push_back(*pText);
        tags.push_back(pEvent->GetTag());
        // The hook runs last, when the record's value is already stored, so a hook that posts
        // again does not disturb the order of the lists.
        if (onEvent)
            onEvent(pEvent);
    }
    std::vector<int32_t> ints;
    std::vector<CString> texts;
    std::vector<int32_t> tags;
    std::function<void(SyncEvent*)> onEvent;
};

// The queue is one instance shared by the whole process, so it is emptied before and after each
// test.
class SyncEventTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Queue().Drain();        // nothing left over from elsewhere
        m_pProbe = s.Add<CSyncProbe>(s.MakeKind({}, { ConnInt }));
    }
    // Runs before the fixture's members are destroyed, so a record still queued for the probe
    // finds it alive.
    void TearDown() override { Queue().Drain(); }
    static SyncEventQueue& Queue() { return SyncEventQueue::Instance(); }

    CTestSchematic s;
    CSyncProbe* m_pProbe = nullptr;
};

TEST_F(SyncEventTest, OneWorkersRecordsArriveInPostingOrder)
{
    std::thread worker([this]
    {
        for (int k = 0; k < 50; k++)
            m_pProbe->PostSyncEvent(new SyncEventInt(k, 7));
    });
    // The join comes before the first look at the queue's effects, so all 50 records are posted by
    // then and the empty list shows that posting alone delivers nothing.
    worker.join();
    EXPECT_TRUE(m_pProbe->ints.empty());    // nothing before the drain
    Queue().Drain();
    ASSERT_EQ(50u, m_pProbe->ints.size());
    for (int k = 0; k < 50; k++)
        EXPECT_EQ(k, m_pProbe->ints[k]);
    EXPECT_EQ(7, m_pProbe->tags.back());
    EXPECT_EQ(0, Queue().GetCount());
}

TEST_F(SyncEventTest, RecordsForADeletedComponentReachNoHandler)
{
    // The fixture's probe has a link too, so the counts are compared with this start value and not
    // with zero.
    const int linksBefore = SyncLink::GetLiveCount();
    // Made outside the module's contents, so that the test can delete it.
    auto* pGone = new CSyncProbe(&s.Synth(), s.Module(), s.MakeKind({}, {}), 0, 0);
    EXPECT_EQ(linksBefore + 1, SyncLink::GetLiveCount());
    std::thread worker([pGone]
    {
        for (int k = 0; k < 100; k++)
            pGone->PostSyncEvent(new SyncEventString("x", k));
    });
    worker.join();
    // 100 queued records and the component itself each hold the link: 101.
    EXPECT_EQ(101, pGone->GetSyncLink()->GetCount());
    delete pGone;
    EXPECT_EQ(linksBefore + 1, SyncLink::GetLiveCount());   // the records keep it
    Queue().Drain();                                        // no handler: would read freed memory
    EXPECT_EQ(linksBefore, SyncLink::GetLiveCount());       // freed by the last record, once
}

TEST_F(SyncEventTest, AHandlerThatPostsAgainIsServedInTheSameDrain)
{
    m_pProbe->onEvent = [this](SyncEvent* pEvent)
    {
        // Values 0, 1 and 2 each post their successor and 3 posts nothing, so one Drain makes four
        // deliveries. GetInt can be read without a null check because this test posts int records
        // only.
        if (*pEvent->GetInt() < 3)
            m_pProbe->PostSyncEvent(new SyncEventInt(*pEvent->GetInt() + 1, 0));
    };
    m_pProbe->PostSyncEvent(new SyncEventInt(0, 0));
    Queue().Drain();
    EXPECT_EQ((std::vector<int32_t> { 0, 1, 2, 3 }), m_pProbe->ints);
}

TEST_F(SyncEventTest, AHandlerMayWaitForAWorkerThatPosts)
{
    // The worker appends while the handler waits for it: the queue's lock
    // is not held during delivery.
    m_pProbe->onEvent = [this](SyncEvent* pEvent)
    {
        // The worker's record comes back to this same handler; without the return it would start
        // another worker for each delivery.
        if (*pEvent->GetInt() != 0)
            return;
        std::thread worker([this] { m_pProbe->PostSyncEvent(new SyncEventInt(1, 0)); });
        worker.join();
    };
    m_pProbe->PostSyncEvent(new SyncEventInt(0, 0));
    Queue().Drain();
    EXPECT_EQ((std::vector<int32_t> { 0, 1 }), m_pProbe->ints);
}

TEST_F(SyncEventTest, AHandlerThatAlwaysPostsCannotHoldTheMainThread)
{
    // Each delivery posts one more record, so the queue would not run empty by itself. The drain
    // stops after kMaxPerDrain deliveries and leaves the one record that the last delivery posted.
    m_pProbe->onEvent = [this](SyncEvent*) { m_pProbe->PostSyncEvent(new SyncEventInt(1, 0)); };
    m_pProbe->PostSyncEvent(new SyncEventInt(1, 0));
    Queue().Drain();
    EXPECT_EQ(static_cast<size_t>(SyncEventQueue::kMaxPerDrain), m_pProbe->ints.size());
    EXPECT_EQ(1, Queue().GetCount());
    // The hook must go before TearDown drains: otherwise that drain would run to its limit again
    // and leave a record for the next test.
    m_pProbe->onEvent = nullptr;
}

TEST_F(SyncEventTest, AStringRecordKeepsItsOwnCopy)
{
    CString text = "reading";
    m_pProbe->PostSyncEvent(new SyncEventString(text, 1));
    // Changed between post and delivery, so a record that merely referred to the caller's string
    // would show "changed".
    text = "changed";
    Queue().Drain();
    EXPECT_EQ((std::vector<CString> { "reading" }), m_pProbe->texts);
}

TEST_F(SyncEventTest, APostedRecordIsNotQueuedTwice)
{
    auto* pRecord = new SyncEventInt(5, 0);
    m_pProbe->PostSyncEvent(pRecord);
    m_pProbe->PostSyncEvent(pRecord);
    EXPECT_EQ(1, Queue().GetCount());
    Queue().Drain();
    EXPECT_EQ(1u, m_pProbe->ints.size());
}

TEST(SyncEventRecordTest, AccessorsAnswerOnlyTheirOwnKind)
{
    // The words after the first three are zero by the language's rules, which is why word 2 reads
    // 3 and word 19 reads 0 below.
    const uint32_t words[SyncEventSpatial::kWordCount] = { 1, 2, 3 };
    // These records live on the stack and are not posted, so the queue has no part in their
    // lifetime.
    SyncEventBool b(true, 0);
    SyncEventInt i(4, 0);
    SyncEventFloat f(0.5f, 0);
    SyncEventString s("t", 0);
    SyncEventSpatial spatial(words, 0);
    SyncEvent* records[] = { &b, &i, &f, &s, &spatial };
    for (int k = 0; k < 5; k++)
    {
        SyncEvent* p = records[k];
        // Each accessor is tried on all five records and must answer non-null at its own index
        // alone, so a mix-up of two kinds shows as a failure with its k.
        EXPECT_EQ(k == 0, p->GetBool() != nullptr) << k;
        EXPECT_EQ(k == 1, p->GetInt() != nullptr) << k;
        EXPECT_EQ(k == 2, p->GetFloat() != nullptr) << k;
        EXPECT_EQ(k == 3, p->GetString() != nullptr) << k;
        EXPECT_EQ(k == 4, p->GetSpatial() != nullptr) << k;
    }
    EXPECT_TRUE(*b.GetBool());
    EXPECT_EQ(4, *i.GetInt());
    EXPECT_EQ(0.5f, *f.GetFloat());
    EXPECT_EQ(3u, spatial.GetSpatial()[2]);
    EXPECT_EQ(0u, spatial.GetSpatial()[19]);
}

}
