// Debug, Crash, Sleep, Trigger Thread and Clock Cycles (its time-stamp code
// compiled and run by the engine).
#include "DataTestSupport.h"

#include "components/data/InstDiagnostics.h"
#include "support/StreamHarness.h"

#include <chrono>
#include <thread>

namespace
{

// Triggers the diagnostic components by hand and checks what they send, name or measure. The
// TEST_F cases build them in the shared data fixture, feed them from sources read through In() and
// record what leaves in a sink or probe. The ClockCycles cases use their own stream harness,
// because the stamps are code that has to be compiled into a stream and run before a count exists.
// Most checks compare trigger order, ids or text; the worker thread case also relies on the global
// audio lock and on short waits.
TEST_F(CDataTest, DebugKeepsItsTypeNameForUnknownTypesAndClearsOutputZeroFirst)
{
    CInst* pDebug = Fed(260, { ConnTrigger, ConnInt });
    CTestSink* pSink = Sink(2);
    Link(pDebug, 0, pSink, 0);
    Link(pDebug, 1, pSink, 1);
    // The order matters: 7 is the unknown type and has to follow 1, so that there is a name,
    // "Compile", for it to keep.
    const struct { int type; const char* name; } steps[] = { { 1, "Compile" }, { 7, "Compile" }, { 0, "None" } };
    for (const auto& step : steps)
    {
        In(1)->m_int = step.type;
        pDebug->L2R_TriggerId(Id(), 1);
        EXPECT_STREQ(step.name, PullText(pDebug, 1).GetString()) << step.type;
    }
    // The loop above has already sent triggers, so the record is emptied to leave just what the
    // next trigger causes.
    pSink->m_triggers.clear();
    pDebug->L2R_TriggerId(Id(), 0);
    EXPECT_EQ((std::vector<int> { 0, 1 }), pSink->Inputs());
}

TEST_F(CDataTest, CrashNamesItsFaultAndProvokesNone)
{
    CInst* pCrash = Fed(204, { ConnInt, ConnTrigger });
    // 0 and 9 come after 6 and are expected to read "Access violation" as 6 did; 5 then shows that
    // the name can still change.
    const struct { int type; const char* name; } steps[] = {
        { 6, "Access violation" }, { 0, "Access violation" }, { 9, "Access violation" }, { 5, "Divide by zero" } };
    for (const auto& step : steps)
    {
        In(0)->m_int = step.type;
        pCrash->L2R_TriggerId(Id(), 0);
        EXPECT_STREQ(step.name, PullText(pCrash).GetString()) << step.type;
    }
    for (int type = 1; type <= 6; type++)
    {
        In(0)->m_int = type;
        pCrash->L2R_TriggerId(Id(), 0);
        pCrash->L2R_TriggerId(Id(), 1);             // nothing happens
    }
}

TEST_F(CDataTest, SleepHoldsTheThreadAndPassesTheSameId)
{
    CInst* pSleep = Fed(261, { ConnTrigger, ConnInt });
    CTestSink* pSink = Sink();
    Link(pSleep, 0, pSink, 0);
    In(1)->m_int = 30;
    const auto start = std::chrono::steady_clock::now();
    pSleep->L2R_TriggerId(4711, 0);
    // Only a lower bound is checked, since a loaded machine may wake the thread later than asked.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    In(1)->m_int = -5;                              // no wait at all
    pSleep->L2R_TriggerId(4712, 0);
    // Stops here unless both triggers arrived, because the next lines index the first two entries.
    ASSERT_EQ(2, pSink->Count());
    EXPECT_EQ(4711u, pSink->m_triggers[0].first);
    EXPECT_EQ(4712u, pSink->m_triggers[1].first);
}

// Notes whether the global audio lock was held by its thread when a
// trigger arrived.
class CLockProbe : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t, int) override
    {
        m_lockedByMe = GetGlobalAudioMutex().IsLockedByCurrentThread();
        m_thread = std::this_thread::get_id();
        // Counted last: the test thread polls this atomic, so once it reads 1 the two plain fields
        // written above are visible to it.
        m_count++;
    }
    bool TriggerOnConnect(int) override { return false; }
    std::atomic<int> m_count { 0 };
    bool m_lockedByMe = false;
    std::thread::id m_thread;
};

TEST_F(CDataTest, TriggerThreadSendsFromAWorkerUnderTheGlobalLockAndNotAfterItsComponentWent)
{
    CInst* pThread = Make(262);
    auto* pProbe = s.Add<CLockProbe>(s.MakeKind({ ConnTrigger }, {}, 905));
    Link(pThread, 0, pProbe, 0);
    pThread->L2R_TriggerId(Id(), 0);
    // Polls for at most 200 times 5 ms, about a second, and leaves as soon as the worker has
    // delivered.
    for (int i = 0; i < 200 && pProbe->m_count == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(1, pProbe->m_count);
    EXPECT_TRUE(pProbe->m_lockedByMe);
    EXPECT_NE(std::this_thread::get_id(), pProbe->m_thread);

    {
        // The worker waits for the lock the main thread holds; the component
        // is gone when it gets it.
        CGlobalAudioLock lock;
        // Trigger, removal and delete all happen inside the lock's scope, so the worker cannot
        // deliver between them.
        pThread->L2R_TriggerId(Id(), 0);
        s.Contents()->RemoveInst(pThread);
        delete pThread;
    }
    // That nothing arrives can only be seen by waiting; the count must still be the 1 from the
    // first trigger.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(1, pProbe->m_count);
}

TEST(ClockCycles, WritesItsStampsOncePerPassAroundTheUpstreamCode)
{
    CStreamHarness h;
    CTestCodeInst* pSource = h.AddCode("float k=1.5;movaps xmm0,k;movaps out0,xmm0;", 0, 1);
    auto* pCycles = h.Add<CInstClockCycles>(h.MakeKind({ ConnMono, ConnTrigger }, { ConnMono, ConnInt, ConnTrigger }));
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pSource, 0, pCycles, 0);
    h.Link(pCycles, 0, pSink, 0);
    ASSERT_TRUE(h.Compile());

    // The same stage asked twice with one pass id writes once.
    uint8_t code[256] = {};
    // The write offset into code; R2L_Compile moves it on by what it emits, so an unchanged offset
    // means nothing was written.
    int position = 0;
    const uint32_t pass = h.Synth().NewTriggerId();
    pCycles->R2L_Compile(pass, 0, 1, code, position, 0);
    const int once = position;
    pCycles->R2L_Compile(pass, 0, 1, code, position, 0);
    EXPECT_EQ(once, position);
    const uint8_t head[] = { 0x53, 0x0F, 0x31, 0xBB };
    const uint8_t tail[] = { 0x89, 0x03, 0x89, 0x53, 0x04, 0x5B };
    EXPECT_EQ(0, memcmp(code, head, 4));
    EXPECT_EQ(0, memcmp(code + 8, tail, 6));
    // A stamp is 4 head bytes, 4 bytes that differ and 6 tail bytes, 14 together, so the last one
    // starts at once - 14 and its differing bytes at once - 10.
    EXPECT_EQ(0, memcmp(code + once - 14, head, 4));
    EXPECT_EQ(0, memcmp(code + once - 6, tail, 6));
    EXPECT_NE(0, memcmp(code + 4, code + once - 10, 4)) << "start and end counts are two cells";

    // The engine runs the stamps: Update measures a positive count.
    h.Run(16, 0);
    EXPECT_EQ(1.5f, h.SinkLanes(pSink)[0]) << "the stream passes through";
    pCycles->L2R_TriggerId(h.Synth().NewTriggerId(), 1);
    EXPECT_GT(pCycles->GetLastMeasurement(), 0);
}

TEST(ClockCycles, AveragesItsLastFortyMeasurements)
{
    CStreamHarness h;
    auto* pCycles = h.Add<CInstClockCycles>(h.MakeKind({ ConnMono, ConnTrigger }, { ConnMono, ConnInt, ConnTrigger }));
    EXPECT_EQ(0, pCycles->R2L_GetInt(1, 1));
    for (int i = 0; i < 40; i++)
    {
        // The sum is 32-bit and wraps: 0xFFFFFF00 + 400 gives 144, so the end is below the start
        // and the measurement must still come out as 400.
        pCycles->StoreCounts(0xFFFFFF00u, 0xFFFFFF00u + 400);
        pCycles->L2R_TriggerId(h.Synth().NewTriggerId(), 1);
    }
    EXPECT_EQ(400, pCycles->R2L_GetInt(1, 1));
    pCycles->StoreCounts(0x1FFFFFFF0ull, 0x200000310ull);   // 800 across a wrap of the low half
    pCycles->L2R_TriggerId(h.Synth().NewTriggerId(), 1);
    // The new 800 pushes out one of the forty 400s: (39 * 400 + 800) / 40 = 410.
    EXPECT_EQ(410, pCycles->R2L_GetInt(1, 1));
}

}
