// The scheduler: sample-accurate dispatch inside an audio block, timer
// ticks, the main-thread heap, order of equal times, removal, the guard
// against excessive processing, and the event classes' own behaviour.
#include "EventTestSupport.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/TimedEventQueue.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/Pointer.h"
#include "tests/support/WaitBudgetProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <chrono>
#include <thread>

namespace
{

// A block path that logs every step into the same log as the events.
class CLogSteps : public CAudioBlockSteps
{
public:
    // The log is held by reference and must outlive the steps. Giving the same log to the events
    // and to this object puts samples and events into one list, from which a test reads their
    // order.
    CLogSteps(CEventLog& log, double rate, bool silent = false) : m_log(log), m_rate(rate), m_silent(silent) {}
    double GetSampleRate() override { return m_rate; }
    bool IsSilent() override { return m_silent; }
    void FillSilence() override { m_log.Add("silence"); }
    void BeginBlock(int frames) override { m_log.Add("begin"); }
    void RunSample(int position) override { m_log.Add("s" + std::to_string(position)); }
    // The range includes from and excludes to: after s220 in a block of 441 frames, "rest221-441"
    // stands for samples 221 to 440.
    void RunRest(int from, int to) override { m_log.Add("rest" + std::to_string(from) + "-" + std::to_string(to)); }
    void EndBlockLocked(int) override { m_log.Add("end"); }
    void EndBlockUnlocked(int, bool) override { m_log.Add("after"); }

private:
    CEventLog& m_log;
    double m_rate;
    bool m_silent;
};

// Gives the position of the first equal entry, or -1 when there is none; tests use the -1 to show
// that an event did not run.
ptrdiff_t IndexOf(const std::vector<std::string>& entries, const std::string& entry)
{
    auto it = std::find(entries.begin(), entries.end(), entry);
    return it == entries.end() ? -1 : it - entries.begin();
}

TEST(SchedulerBlockTest, EventsRunBetweenTheRightSamples)
{
    // Declared before the queue and so destroyed after it: the events still queued at the end of
    // the test refer to this log.
    CEventLog log;
    CTimedEventQueue queue(nullptr, false);
    // 441 frames at 44100 Hz last 10 ms, so the block spans 0.995 to 1.005. "early" is overdue and
    // runs before sample 0. "middle" lies 5 ms in, at sample 220.5, and so runs after s220 and
    // before sample 221.
    queue.SetTime(0.995);
    for (auto [name, time] : { std::pair { "early", 0.990 }, { "middle", 1.000 }, { "atEnd", 1.005 },
                               { "later", 1.006 } })
    {
        queue.Post(new CLogEvent(log, name, time));
    }
    CLogSteps steps(log, 44100.0);
    queue.RunBlock(441, steps);

    const auto entries = log.Entries();
    EXPECT_EQ("begin", entries.front());
    EXPECT_EQ(IndexOf(entries, "s0") - 1, IndexOf(entries, "early"));
    EXPECT_EQ(IndexOf(entries, "s220") + 1, IndexOf(entries, "middle"));
    EXPECT_EQ(IndexOf(entries, "rest221-441") - 1, IndexOf(entries, "middle"));
    // An event at the block's end belongs to the next block.
    EXPECT_EQ(-1, IndexOf(entries, "atEnd"));
    EXPECT_EQ(-1, IndexOf(entries, "later"));
    // Once no further event falls into the block, the remaining samples run in one call instead of
    // one by one.
    EXPECT_EQ((std::vector<std::string> { "rest221-441", "end", "after" }),
              std::vector<std::string>(entries.end() - 3, entries.end()));
    EXPECT_EQ(2, queue.GetTimedCount());
    EXPECT_DOUBLE_EQ(1.005, queue.GetTime());
}

TEST(SchedulerBlockTest, EventsOfABlockMayWaitForTheScriptHostHalfTheBlock)
{
    // A negative budget means that the wait has no bound.
    EXPECT_GT(0, ScriptWaitBudgetMs());
    // The budget is half the block in whole milliseconds, rounded down but at least 1. 4096 frames
    // at 44100 Hz last 92.9 ms, which gives 46; 256 at 48000 Hz last 5.3 ms, which gives 2; 16
    // last 0.33 ms, which would give 0 and is raised to 1.
    for (auto [frames, rate, budget] : { std::tuple { 4096, 44100.0, 46 }, { 256, 48000.0, 2 }, { 16, 48000.0, 1 } })
    {
        CTimedEventQueue queue(nullptr, false);
        // No expected budget is -1, so this start value also reveals a probe that did not run.
        int seen = -1;
        queue.Post(new CWaitBudgetProbe(&seen));
        CEventLog log;
        CLogSteps steps(log, rate);
        queue.RunBlock(frames, steps);
        EXPECT_EQ(budget, seen) << frames << " at " << rate;
    }
    // Outside a block there is no bound of the block's.
    EXPECT_GT(0, ScriptWaitBudgetMs());
}

TEST(SchedulerBlockTest, BlocksWithoutADeadlineWaitForTheScriptHostWithoutABoundOfTheirOwn)
{
    CTimedEventQueue queue(nullptr, false);
    // Starts at 0 because the expected answer is negative: a probe that did not run would fail the
    // check below.
    int seen = 0;
    queue.Post(new CWaitBudgetProbe(&seen));
    CEventLog log;
    CLogSteps steps(log, 48000.0);
    {
        // The object's lifetime sets the scope: blocks run while it exists have no deadline, and
        // the closing brace restores the normal rule for the next RunBlock.
        CAudioBlockDeadline offline(false);
        queue.RunBlock(4800, steps);
    }
    EXPECT_GT(0, seen);
    // The scope ends with the render's block: the next block has its bound.
    queue.Post(new CWaitBudgetProbe(&seen));
    queue.RunBlock(4800, steps);
    // 4800 frames at 48000 Hz last 100 ms, and half of that is 50.
    EXPECT_EQ(50, seen);
}

// An event sees its place in the block it runs in (what MIDI Out hands a
// device that plays in periods); outside a block the place is 0.
TEST(SchedulerBlockTest, AnEventSeesItsPlaceInTheBlock)
{
    class CPlaceProbe : public CTimedEventBase
    {
    public:
        CPlaceProbe(const CTimedEventQueue& queue, double time, double* pSeen) : m_queue(queue), m_pSeen(pSeen)
        {
            SetTime(time);
        }
        // The place is read while the event runs, since the queue answers 0 again once the block
        // is over.
        void Run() override { *m_pSeen = m_queue.GetTimeIntoBlock(); }

    private:
        const CTimedEventQueue& m_queue;
        double* m_pSeen;
    };
    CTimedEventQueue queue(nullptr, false);
    // The clock starts away from 0, so that a place measured from the block's start cannot be
    // confused with the event's absolute time.
    queue.SetTime(2.0);
    double first = -1.0;
    double second = -1.0;
    // The 256 frames last about 5.33 ms; the two events fall 1.33 ms and 4 ms into them, so both
    // run in this one block.
    queue.Post(new CPlaceProbe(queue, 2.0 + 64 / 48000.0, &first));
    queue.Post(new CPlaceProbe(queue, 2.0 + 192 / 48000.0, &second));
    CEventLog log;
    CLogSteps steps(log, 48000.0);
    queue.RunBlock(256, steps);
    // The tolerance is needed because adding 2.0 to the offset and taking it away again rounds the
    // last digits.
    EXPECT_NEAR(64 / 48000.0, first, 1e-12);
    EXPECT_NEAR(192 / 48000.0, second, 1e-12);
    EXPECT_EQ(0.0, queue.GetTimeIntoBlock());
}

TEST(SchedulerBlockTest, WithoutEventsTheBlockRunsInOneCall)
{
    CEventLog log;
    CTimedEventQueue queue(nullptr, false);
    CLogSteps steps(log, 48000.0);
    queue.RunBlock(480, steps);
    // Single samples are run to reach an event's place; with an empty heap the whole block goes
    // into one call.
    EXPECT_EQ((std::vector<std::string> { "begin", "rest0-480", "end", "after" }), log.Entries());
    EXPECT_NEAR(0.01, queue.GetTime(), 1e-12);
}

TEST(SchedulerBlockTest, ASilentBlockRunsEventsButNoSingleSamples)
{
    CEventLog log;
    CTimedEventQueue queue(nullptr, false);
    // At 1000 Hz a sample lasts 1 ms, so the event is due before sample 1. The silent block logs
    // no "s0" for the way there, yet the rest still starts at 1.
    queue.Post(new CLogEvent(log, "e", 0.001));
    CLogSteps steps(log, 1000.0, true);
    queue.RunBlock(10, steps);
    EXPECT_EQ((std::vector<std::string> { "silence", "begin", "e", "rest1-10", "end", "after" }), log.Entries());
}

// An event posted k samples ahead of the clock runs right before sample k,
// wherever the clock stood: after ticks of 10 ms (whose sums are not exact)
// or far into a session. Adding 1 / rate per sample drifted a sample late.
TEST(SchedulerBlockTest, AnEventKSamplesAheadRunsBeforeSampleKWhereverTheClockStands)
{
    // Summed in steps, as the timer's ticks do it, because the result may differ in its last bits
    // from a plain 0.05.
    double ticked = 0.0;
    for (int tick = 0; tick < 5; tick++)
        ticked += 0.01;
    constexpr double kRate = 44100.0;
    constexpr int kFrames = 512;
    for (double start : { 0.0, 0.02, ticked, 3600.0 + 1.0 / 3.0 })
    {
        // The values run from just after the block's start to 511, the last sample of 512. An
        // event 512 samples ahead would lie on the block's end and belong to the next one.
        for (int k : { 1, 64, 441, 511 })
        {
            SCOPED_TRACE("clock " + std::to_string(start) + ", " + std::to_string(k) + " samples ahead");
            CEventLog log;
            CTimedEventQueue queue(nullptr, false);
            queue.SetTime(start);
            queue.Post(new CLogEvent(log, "e", queue.GetTime() + k / kRate));
            CLogSteps steps(log, kRate);
            queue.RunBlock(kFrames, steps);
            const auto entries = log.Entries();
            const ptrdiff_t at = IndexOf(entries, "e");
            // Must stop the test here on failure: the lines below index the entries next to at,
            // and a missing event gives -1.
            ASSERT_GT(at, 0);
            // For k = 64 the log reads s63, e, rest64-512.
            EXPECT_EQ("s" + std::to_string(k - 1), entries[size_t(at - 1)]);
            EXPECT_EQ("rest" + std::to_string(k) + "-" + std::to_string(kFrames), entries[size_t(at + 1)]);
        }
    }
}

// A block passes an empty heap without its lock; whatever other schedulers
// did with their events (run, removed, cleared, delayed ones cleared with
// them), an event posted here still runs between its samples.
TEST(SchedulerBlockTest, ABlockFindsItsEventWhateverOtherSchedulersDidWithTheirs)
{
    CTestSchematic s;
    CInst* pGone = s.Add(s.MakeKind({}, { ConnTrigger }));
    CEventLog before;
    {
        // The inner scope destroys this scheduler while an event is still queued in it; the log
        // outside the scope outlives both.
        CTimedEventQueue other(nullptr, false);
        other.PostDelayed(new CLogEvent(before, "delayed", 0.0005));
        other.Post(new CLogEvent(before, "cleared", 0.0005));
        auto* pRemoved = new CLogEvent(before, "removed", 0.0005);
        // The component set here is what RemoveEventsFor matches the event by.
        pRemoved->SetComponent(pGone);
        other.Post(pRemoved);
        other.RemoveEventsFor(pGone);
        other.Clear();
        // Posted after the Clear, so it is the one event that may run. The timed events at 0.0005
        // would also have been due in the 1 ms block below, so their absence from the log shows
        // that they were gone.
        other.Post(new CLogEvent(before, "ran", 0.0));
        CLogSteps steps(before, 1000.0, true);
        other.RunBlock(1, steps);
        // At 1.0 it is far behind the clock's 1 ms, so it is still waiting when the scheduler is
        // destroyed and must not show in the log.
        other.Post(new CLogEvent(before, "dropped with its scheduler", 1.0));
    }
    EXPECT_EQ((std::vector<std::string> { "silence", "begin", "ran", "rest0-1", "end", "after" }), before.Entries());

    CEventLog log;
    CTimedEventQueue queue(nullptr, false);
    // At 1000 Hz 0.002 is sample 2, so the event follows s0 and s1 and the rest starts at 2.
    queue.Post(new CLogEvent(log, "e", 0.002));
    CLogSteps steps(log, 1000.0);
    queue.RunBlock(10, steps);
    EXPECT_EQ((std::vector<std::string> { "begin", "s0", "s1", "e", "rest2-10", "end", "after" }), log.Entries());
    queue.RunBlock(10, steps);
    EXPECT_EQ(0, queue.GetTimedCount());
}

// An event that notes whether the audio lock was held while it ran.
class CLockProbe : public CTimedEventBase
{
public:
    CLockProbe(bool& held, double time) : m_held(held) { SetTime(time); }
    // The lock is asked about the thread that runs the event; in a block that is the thread that
    // called RunBlock.
    void Run() override { m_held = GetGlobalAudioMutex().IsLockedByCurrentThread(); }

private:
    bool& m_held;
};

// Events of a block run under the audio lock whether the caller (the driver
// host does) already holds it or not, and the block leaves the lock as it
// found it.
TEST(SchedulerBlockTest, EventsRunUnderTheAudioLockWhetherTheCallerHeldItOrNot)
{
    for (const bool callerHolds : { false, true })
    {
        SCOPED_TRACE(callerHolds ? "caller holds the lock" : "caller does not");
        CEventLog log;
        CTimedEventQueue queue(nullptr, false);
        // Starts false, so a probe that did not run fails the check as well.
        bool held = false;
        queue.Post(new CLockProbe(held, 0.0005));
        CLogSteps steps(log, 1000.0);
        if (callerHolds)
            GlobalAudioLock();
        queue.RunBlock(2, steps);
        EXPECT_TRUE(held);
        // In the first turn the block must have released the lock that it took itself; in the
        // second the caller's hold must have survived.
        EXPECT_EQ(callerHolds, GetGlobalAudioMutex().IsLockedByCurrentThread());
        if (callerHolds)
            GlobalAudioUnlock();
        // One unlock by the caller has to be enough: a hold left over by the block would still
        // show here.
        EXPECT_FALSE(GetGlobalAudioMutex().IsLockedByCurrentThread());
    }
}

TEST(SchedulerTickTest, HundredTicksAdvanceTheClockByOneSecond)
{
    CEventLog log;
    CTimedEventQueue queue(nullptr, false);
    // A tick moves the clock by 10 ms and runs events up to and including the new time, so 0.01
    // runs in the first tick and 0.015 in the second. A block differs: it leaves an event at its
    // end for the next block.
    queue.Post(new CLogEvent(log, "atLimit", 0.01));
    queue.Post(new CLogEvent(log, "second", 0.015));
    queue.OnTimerTick();
    EXPECT_EQ((std::vector<std::string> { "atLimit" }), log.Entries());    // the limit is included
    // Starts at 1 because one tick has already run: 1 + 99 ticks of 10 ms make one second. The
    // check allows a small error, since sums of 0.01 are not exact.
    for (int i = 1; i < 100; i++)
        queue.OnTimerTick();
    EXPECT_NEAR(1.0, queue.GetTime(), 1e-9);
    EXPECT_EQ(2u, log.Size());

    // While audio drives the clock the timer does nothing.
    queue.SetAudioRunning(true);
    // The clock must stay where it is, or a timer that still fires would move time forward a
    // second time beside the audio blocks.
    queue.OnTimerTick();
    EXPECT_NEAR(1.0, queue.GetTime(), 1e-9);
}

TEST(SchedulerTickTest, EqualTimesRunInConstructionOrder)
{
    CEventLog log;
    CTimedEventQueue queue(nullptr, false);
    // The three are built in one order and posted in another. Ties are settled by the sequence
    // number that an event gets when it is built, so the order of the Post calls has no effect.
    auto* pFirst = new CLogEvent(log, "first", 0.005);
    auto* pSecond = new CLogEvent(log, "second", 0.005);
    auto* pThird = new CLogEvent(log, "third", 0.005);
    queue.Post(pThird);
    queue.Post(pFirst);
    queue.Post(pSecond);
    queue.OnTimerTick();
    EXPECT_EQ((std::vector<std::string> { "first", "second", "third" }), log.Entries());
}

TEST(SchedulerTickTest, MainThreadHeapWaitsUntilTheClockHasPassed)
{
    CEventLog log;
    CTimedEventQueue queue(nullptr, false);
    queue.SetTime(0.5);
    // This heap compares strictly: at clock 0.5 the event at 0.49 runs and the one at 0.5 waits. A
    // timer tick, by contrast, includes its limit.
    queue.PostDelayed(new CLogEvent(log, "now", 0.5));
    queue.PostDelayed(new CLogEvent(log, "before", 0.49));
    queue.ProcessDelayed();
    EXPECT_EQ((std::vector<std::string> { "before" }), log.Entries());
    EXPECT_EQ(0.5, queue.GetTime());                // the main-thread step keeps the clock
    queue.SetTime(0.51);
    // The view timer also works off the main-thread heap, so with the clock at 0.51 the waiting
    // event runs here.
    queue.OnViewTimer();
    EXPECT_EQ(2u, log.Size());
}

TEST(SchedulerTickTest, RemovingAComponentsEventsKeepsTheOthersInOrder)
{
    CTestSchematic s;
    CInst* pGone = s.Add(s.MakeKind({}, { ConnTrigger }));
    CEventLog log;
    CTimedEventQueue queue(nullptr, false);
    for (int k = 0; k < 6; k++)
    {
        // Times fall as k rises, from 6 ms for k = 0 to 1 ms for k = 5, so the events are posted
        // latest first and all lie within the first tick.
        auto* pEvent = new CLogEvent(log, std::to_string(k), 0.001 * (6 - k));
        // Events 1, 3 and 5 aim at the component and 2 at its output, so four go. Left are 4 at 2
        // ms and 0 at 6 ms, which must still run by time although entries were taken out from
        // among them.
        if (k % 2)
            pEvent->SetComponent(pGone);
        else if (k == 2)
            pEvent->SetOutput(pGone->GetOutputAt(0));
        queue.Post(pEvent);
    }
    queue.RemoveEventsFor(pGone);
    EXPECT_EQ(2, queue.GetTimedCount());
    queue.OnTimerTick();
    EXPECT_EQ((std::vector<std::string> { "4", "0" }), log.Entries());
}

// ---- Deleted targets

TEST(SchedulerDeletionTest, AnEventForADeletedComponentNeverRuns)
{
    CTestSchematic s;
    CTimedEventQueue& queue = s.Synth().GetScheduler();
    queue.StopTimer();                              // the test steps the clock
    CSymbol* pKind = s.MakeKind({ ConnTrigger }, { ConnTrigger });
    // Three ways to aim at it: itself, one of its outputs, one of its inputs.
    auto* pGone = new CRecordingInst(&s.Synth(), s.Module(), pKind, 0, 0);
    auto* pToInst = new CTimedEventTrigger();
    pToInst->SetComponent(pGone);
    auto* pToOutput = new CTimedEventTrigger(queue.GetTime(), pGone->GetOutputAt(0));
    auto* pToInput = new CTimedEventTrigger();
    pToInput->SetInput(pGone->GetInputAt(0));
    for (CTimedEventBase* pEvent : { static_cast<CTimedEventBase*>(pToInst), static_cast<CTimedEventBase*>(pToOutput),
                                     static_cast<CTimedEventBase*>(pToInput) })
    {
        s.Synth().PostTimedEvent(pEvent);
    }
    // Has no target, so it must survive the deletion below; it is the one delayed event that is
    // counted afterwards.
    s.Synth().PostDelayedTimedEvent(new CTimedEventString("late"));
    auto* pDelayed = new CTimedEventTrigger();
    pDelayed->SetComponent(pGone);
    s.Synth().PostDelayedTimedEvent(pDelayed);

    // Nothing here calls RemoveEventsFor: deleting the component has to take its events out of
    // both heaps, whether they name it directly or through a connector.
    delete pGone;
    EXPECT_EQ(0, queue.GetTimedCount());
    EXPECT_EQ(1, queue.GetDelayedCount());
    // Running what is left must not touch the freed component (the address
    // sanitizer would stop here).
    queue.OnTimerTick();
    // Events in the delayed heap wait until the clock is past their time, so the clock is moved on
    // before the heap is processed.
    queue.SetTime(1.0);
    queue.ProcessDelayed();
    EXPECT_EQ(0, queue.GetDelayedCount());
}

// ---- Show cursor

TEST(ShowCursorEventTest, StepsThePointersCountAndGoesWithItsComponent)
{
    // The pointer's count and record do not belong to the schematic, so they are reset here and
    // again at the end to keep this test apart from others.
    ResetPointer();
    CTestSchematic s;
    CTimedEventQueue& queue = s.Synth().GetScheduler();
    queue.StopTimer();
    CSymbol* pKind = s.MakeKind({ ConnTrigger }, {});
    auto* pKept = new CRecordingInst(&s.Synth(), s.Module(), pKind, 0, 0);
    auto* pGone = new CRecordingInst(&s.Synth(), s.Module(), pKind, 0, 0);
    // Two hides and a show from one component: the count goes to -2 and
    // back to -1, so the pointer stays hidden until a second show.
    for (bool show : { false, false, true })
        s.Synth().PostDelayedTimedEvent(new CTimedEventShowCursor(0.0, pKept, show));
    // The hide of a component that goes before it falls due never runs.
    s.Synth().PostDelayedTimedEvent(new CTimedEventShowCursor(0.0, pGone, false));
    delete pGone;
    // The three events of the kept component remain; the hide of the deleted one is gone before it
    // could be counted.
    EXPECT_EQ(3, queue.GetDelayedCount());
    // The events are stamped 0.0 and this heap runs them only once the clock is later than that.
    queue.SetTime(0.01);
    queue.ProcessDelayed();
    EXPECT_EQ(2, GetPointerRecord().hides);
    EXPECT_EQ(1, GetPointerRecord().shows);
    EXPECT_TRUE(IsPointerHidden());
    // ShowPointer answers the new count: one more show takes -1 to 0, and at 0 the pointer is
    // visible again.
    EXPECT_EQ(0, ShowPointer(true));
    EXPECT_FALSE(IsPointerHidden());
    CTimedEventShowCursor shown;
    EXPECT_EQ("ShowCursor", shown.GetTypeName());
    EXPECT_TRUE(shown.GetShow());
    delete pKept;
    ResetPointer();
}

// ---- Excessive processing

// Posts itself again for the current time every time it runs, while the
// script host has not switched its target off.
class CRepostingEvent : public CTimedEventBase
{
public:
    CRepostingEvent(CTimedEventQueue& queue, CStandInScriptHost* pHost, CInst* pTarget, int* pRuns)
        : m_queue(queue), m_pHost(pHost), m_pTarget(pTarget), m_pRuns(pRuns)
    {
        // Ties the event to its target, through which the scheduler can tell whose events are
        // using up the run.
        SetComponent(pTarget);
    }
    void Run() override
    {
        (*m_pRuns)++;
        // With a null host the condition holds on every run, so the event reposts itself without
        // end.
        if (!m_pHost || !m_pHost->IsOff(m_pTarget))
        {
            auto* pAgain = new CRepostingEvent(m_queue, m_pHost, m_pTarget, m_pRuns);
            // Keeps the same time, so the new event is due at once in the same run, and without
            // the guard that run would not end.
            pAgain->SetTime(GetTime());
            m_queue.Post(pAgain);
        }
    }

private:
    CTimedEventQueue& m_queue;
    CStandInScriptHost* m_pHost;
    CInst* m_pTarget;
    int* m_pRuns;
};

TEST(ExcessiveProcessingTest, GuardSwitchesTheScriptOffAndLeavesTheRestForLater)
{
    CTestSchematic s;
    CStandInScriptHost host;
    CInst* pScript = s.Add(s.MakeKind({}, {}, kScriptKindId));
    CTimedEventQueue queue(nullptr, false);
    int runs = 0;
    queue.Post(new CRepostingEvent(queue, &host, pScript, &runs));

    queue.OnTimerTick();
    // The guard acts after kMaxEventsPerRun + 1 events. The last of these ran while the script was
    // still on and so posted one more, which stays queued.
    EXPECT_EQ(CTimedEventQueue::kMaxEventsPerRun + 1, runs);
    EXPECT_EQ(1, host.switchOffs);
    EXPECT_EQ(1, queue.GetTimedCount());            // waits for the next tick
    queue.OnTimerTick();
    // The event left over runs once, finds its target switched off and posts nothing, so the heap
    // empties and the script is not switched off a second time.
    EXPECT_EQ(CTimedEventQueue::kMaxEventsPerRun + 2, runs);
    EXPECT_EQ(0, queue.GetTimedCount());
    EXPECT_EQ(1, host.switchOffs);
}

TEST(ExcessiveProcessingTest, ASelfRepostingEventCannotHoldTheAudioThread)
{
    CTestSchematic s;
    // A plain component cannot be switched off as a script can, so here the limit alone has to end
    // the run.
    CInst* pPlain = s.Add(s.MakeKind({}, {}));
    CTimedEventQueue queue(nullptr, false);
    int runs = 0;
    queue.Post(new CRepostingEvent(queue, nullptr, pPlain, &runs));
    CEventLog log;
    CLogSteps steps(log, 44100.0);
    for (int block = 1; block <= 3; block++)
    {
        queue.RunBlock(64, steps);
        // Each block runs the same limited number and leaves one event for the next, so the total
        // grows evenly: after three blocks it is three times kMaxEventsPerRun + 1.
        EXPECT_EQ(block * (CTimedEventQueue::kMaxEventsPerRun + 1), runs);
    }
    EXPECT_EQ(1, queue.GetTimedCount());
    queue.Clear();
    EXPECT_EQ(0, queue.GetTimedCount());
}

// ---- Event classes

TEST(TimedEventClassTest, StringEventReadsTheTrueWords)
{
    // The words come in mixed case, and the single letter "t" counts too; "1", however, is not a
    // true word.
    for (const char* text : { "on", "Yes", "t", "TRUE" })
        EXPECT_TRUE(CTimedEventString(text).GetBoolean()) << text;
    for (const char* text : { "1", "", "off" })
        EXPECT_FALSE(CTimedEventString(text).GetBoolean()) << text;
}

TEST(TimedEventClassTest, DefaultsAndClones)
{
    // Must exist before the Clone calls, because it collects the messages that they report.
    CMessageRecorder messages;
    CTimedEventBase base;
    // The base class cannot copy itself: both forms report a message and answer null, so a caller
    // that clones an event must expect null.
    EXPECT_EQ(nullptr, base.Clone(nullptr));
    EXPECT_EQ(nullptr, base.Clone(nullptr, 1.0));
    ASSERT_EQ(2u, messages.GetCount());
    EXPECT_EQ(CString("CTimedEventBase::Clone(CInstOutput* pOut) > should never get here"),
              messages.GetMessages()[0].text);
    EXPECT_EQ(255, base.GetAlpha());
    EXPECT_EQ(0, base.GetValueTypeCode());
    EXPECT_EQ(CString("None"), base.GetTypeName());
    EXPECT_EQ(CString("base"), base.GetClassTag());

    CTimedEventString text("abc");
    text.SetTime(2.0);
    // The caller owns the clone. The second argument is added to the original's time: 2.0 + 0.5 =
    // 2.5.
    std::unique_ptr<CTimedEventBase> pClone(text.Clone(nullptr, 0.5));
    EXPECT_EQ(2.5, pClone->GetTime());
    EXPECT_EQ(CString("abc"), pClone->GetString());
    // A clone gets a later number of its own, so at equal times it runs after its original.
    EXPECT_GT(pClone->GetSequence(), text.GetSequence());

    CTimedEventMIDI midi;
    EXPECT_EQ(-1, midi.GetMessage().m_port);
    EXPECT_EQ(6, midi.GetValueTypeCode());
    // Built before the script host below, so there is no nil value to ask for and the event holds
    // 0. The order of these declarations matters.
    CTimedEventValue valueWithoutHost;
    EXPECT_EQ(0u, valueWithoutHost.GetScriptValue());
    CStandInScriptHost host;
    CTimedEventValue value;
    EXPECT_EQ(host.NilValue(), value.GetScriptValue());
    // A value as wide as a pointer travels whole.
    const ScriptValueHandle wide = ScriptValueHandle(0x7f12345678ull);
    CTimedEventValue carried(1.0, nullptr, wide);
    std::unique_ptr<CTimedEventBase> pCopy(carried.Clone(nullptr));
    // The handle needs 39 bits; a path through 32 bits would bring back 0x12345678.
    EXPECT_EQ(wide, static_cast<CTimedEventValue*>(pCopy.get())->GetScriptValue());
}

TEST(TimedEventClassTest, TriggerEventFiresTheOutputAndTellsAScriptOwner)
{
    CTestSchematic s;
    CStandInScriptHost host;
    CInst* pScript = s.Add(s.MakeKind({}, { ConnFloat, ConnFloat }, kScriptKindId));
    auto* pSink = s.Add<CRecordingInst>(s.MakeKind({ ConnFloat }, {}));
    // The link leaves the second output, so the index 1 expected below cannot come from a default
    // of 0.
    s.Link(pScript, 1, pSink, 0);
    CTimedEventTrigger trigger(0.0, pScript->GetOutputAt(1));
    trigger.SetScriptValue(77);
    trigger.SetValueKey(5);
    // Run is called directly on an event on the stack, so no queue takes part and the effects are
    // there when it returns.
    trigger.Run();
    ASSERT_EQ(1u, pSink->triggers.size());
    // One Run does two things: it triggers along the link to the sink and gives the host the value
    // and key together with the output they belong to.
    ASSERT_EQ(1u, host.outputValues.size());
    EXPECT_EQ(pScript, host.outputValues[0].pScript);
    EXPECT_EQ(1, host.outputValues[0].outIndex);
    EXPECT_EQ(77u, host.outputValues[0].scriptValue);
    EXPECT_EQ(5, host.outputValues[0].valueKey);

    // Into an input: the input's owner gets a fresh trigger.
    CTimedEventTrigger intoInput;
    intoInput.SetInput(pSink->GetInputAt(0));
    intoInput.Run();
    ASSERT_EQ(2u, pSink->triggers.size());
    // The two runs must carry different trigger ids, so that the sink can tell the second trigger
    // from a repeat of the first.
    EXPECT_NE(pSink->triggers[0], pSink->triggers[1]);
}

TEST(TimedEventClassTest, ValueEventForAPlainOutputFiresOnTheMainThread)
{
    CTestSchematic s;
    CStandInScriptHost host;
    CTimedEventQueue& queue = s.Synth().GetScheduler();
    // With the engine's timer stopped, the thread started below is the one that dispatches, and
    // the counts after its join are stable.
    queue.StopTimer();
    CInst* pSource = s.Add(s.MakeKind({}, { ConnFloat }));
    auto* pSink = s.Add<CRecordingInst>(s.MakeKind({ ConnFloat }, {}));
    s.Link(pSource, 0, pSink, 0);
    s.Synth().PostTimedEvent(new CTimedEventValue(queue.GetTime(), pSource->GetOutputAt(0), 99));

    // The tick runs the event on a foreign thread. As the output is not a value output, the event
    // moves to the delayed heap instead of firing there. The tick also takes the clock 10 ms past
    // the event's time, which that heap requires before it runs it.
    std::thread timer([&queue] { queue.OnTimerTick(); });
    timer.join();
    EXPECT_EQ(0u, pSink->TriggerCount());          // not on the dispatching thread
    EXPECT_EQ(1, queue.GetDelayedCount());

    queue.OnViewTimer();
    ASSERT_EQ(1u, pSink->TriggerCount());
    // The main thread called OnViewTimer, so the trigger has to arrive on the main thread.
    EXPECT_EQ(std::this_thread::get_id(), pSink->threads[0]);
    EXPECT_EQ(1, host.releasedOnScriptThread);     // the made trigger goes back to the host
}

TEST(TimedEventClassTest, ValueEventForAValueOutputIsDeliveredItself)
{
    CTestSchematic s;
    CStandInScriptHost host;
    CInst* pScript = s.Add(s.MakeKind({}, { ConnValue }, kScriptKindId));
    auto* pSink = s.Add<CRecordingInst>(s.MakeKind({ ConnValue }, {}));
    s.Link(pScript, 0, pSink, 0);
    CTimedEventValue value(0.0, pScript->GetOutputAt(0), 12);
    value.Run();
    // A value output passes the event object on, so the sink records an event here; the script's
    // host is still told of the output once.
    EXPECT_EQ(1u, pSink->events.size());
    EXPECT_EQ(1u, host.outputValues.size());
}

TEST(EngineSchedulerTest, TheTimerThreadRunsPostedEvents)
{
    CTestSchematic s;
    auto* pSink = s.Add<CRecordingInst>(s.MakeKind({ ConnTrigger }, {}));
    CInst* pSource = s.Add(s.MakeKind({}, { ConnTrigger }));
    s.Link(pSource, 0, pSink, 0);
    ASSERT_TRUE(s.Synth().GetScheduler().IsTimerMode());
    // 20 ms ahead of the clock, so the event waits in the heap for a later tick of the running
    // timer thread.
    s.Synth().PostTimedEvent(new CTimedEventTrigger(s.Synth().GetTimedEventTime() + 0.02,
                                                    pSource->GetOutputAt(0)));
    // Bounds the wait, so that a timer which does not run fails the test after five seconds
    // instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pSink->TriggerCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(1u, pSink->TriggerCount());
    EXPECT_NE(std::this_thread::get_id(), pSink->threads[0]);
}

}
