// Timer, the shared tickers and Slide on the real main loop (order exact,
// rates loose); After Load, the key listeners, the redraw base, Settings and
// Message Log.
#include "DataTestSupport.h"

#include "components/data/InstDrawRedraw.h"
#include "components/data/InstEngineEvents.h"
#include "components/data/InstSettingsLog.h"
#include "components/data/InstSlide.h"
#include "components/data/InstTimers.h"
#include "platform/thread/MainLoop.h"
#include "settings/ProcessFlags.h"
#include "support/CaseNames.h"

namespace
{

// The tests here check when and in what order components trigger: timers on the real main loop,
// and After Load, key and redraw events called directly on the engine or the component. A test
// sends triggers, runs the loop through WaitFor or RunMainLoopFor, and then reads what a sink or
// recorder collected. Ticker registries, the export flag and the redraw deferral are shared beyond
// a single component, so tests count relative to a starting value or put the flag back. The table
// that begins here pairs type ids with display names to show that each id makes the expected
// component.
struct KindCase
{
    int typeId;
    const char* displayName;
};

// googletest finds this function by its name and argument type and uses it to print a case, so a
// failure shows the fields and not raw bytes.
void PrintTo(const KindCase& c, std::ostream* os)
{
    PrintFields(os, c.typeId, c.displayName);
}

class SystemKinds : public CDataTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(SystemKinds, AreMadeWithTheirNames)
{
    CInst* p = Make(GetParam().typeId);
    // Stops the case here, since the next line would dereference a null pointer for an id that
    // makes nothing.
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ(GetParam().displayName, p->GetDisplayName().GetString());
}

// The last argument generates the test names, which googletest requires to be unique within the
// suite, so a new entry must not print the same as an existing one.
INSTANTIATE_TEST_SUITE_P(Ids, SystemKinds, ::testing::Values(
    KindCase { 327, "Timer" }, KindCase { 460, "Ticker 100" }, KindCase { 459, "Ticker 40" },
    KindCase { 181, "Ticker 25" }, KindCase { 328, "Slide" }, KindCase { 258, "After Load" },
    KindCase { 210, "Key Down" }, KindCase { 211, "Key Up" }, KindCase { 167, "Settings" },
    KindCase { 68, "Message Log" }, KindCase { 52, "Log Data" }, KindCase { 260, "Debug" },
    KindCase { 279, "Debug String" }, KindCase { 204, "Crash" }, KindCase { 262, "Trigger Thread" },
    KindCase { 261, "Sleep" }, KindCase { 284, "Clock Cycles" }), PrintedName());

// Records the float it pulls from input 0 on every trigger.
class CFloatRecorder : public CInst
{
public:
    using CInst::CInst;
    // The value is pulled under the id of the trigger that announced it, so each entry is what the
    // sender offered at that moment.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override
    {
        m_values.push_back(GetInputConnector(0)->R2L_GetFloat(triggerId));
    }
    // Linking must not add a value, or the exact sequences compared below would start with an
    // extra entry.
    bool TriggerOnConnect(int) override { return false; }
    std::vector<float> m_values;
};

class TimerTest : public CDataTest
{
protected:
    void SetUp() override { InitMainThread(); }
    // Clears the export flag even when an assertion ended the test early; left set, it would
    // silence the timers of later tests.
    void TearDown() override { SetExportInProgress(false); }

    // Gives false when the time runs out, so a timer that never fires fails the test and does not
    // hang it.
    bool WaitFor(const std::function<bool()>& done, int ms = 2000) { return RunMainLoopUntil(done, ms); }
};

TEST_F(TimerTest, DurationZeroNeverStartsAndADurationChangeRestartsAStartedTimer)
{
    // Input 0 is the duration, 1 starts and 2 stops. The static_cast relies on type 327 being this
    // class.
    auto* pTimer = static_cast<CInstCustomTimer*>(Fed(327, { ConnInt }));
    CTestSink* pSink = Sink();
    Link(pTimer, 0, pSink, 0);
    EXPECT_EQ(0, In(0)->m_pulls) << "linking to a timer input does not trigger it";

    pTimer->L2R_TriggerId(Id(), 1);                 // Start with Dur 0
    EXPECT_FALSE(pTimer->IsRunning());
    EXPECT_FALSE(pTimer->IsStarted());

    In(0)->m_int = 500;
    pTimer->L2R_TriggerId(Id(), 1);
    ASSERT_TRUE(pTimer->IsRunning());
    // The id is kept to tell a real restart from a period changed in place: the restarted timer
    // must have a different one.
    const TimerId first = pTimer->GetTimerId();
    In(0)->m_int = 200;
    pTimer->L2R_TriggerId(Id(), 0);                 // Dur while started: restart
    EXPECT_TRUE(pTimer->IsRunning());
    EXPECT_EQ(200, pTimer->GetPeriod());
    EXPECT_NE(first, pTimer->GetTimerId());

    pTimer->L2R_TriggerId(Id(), 2);                 // Stop
    In(0)->m_int = 20;
    // A new duration restarts only a timer that is started; after Stop it is merely a value for
    // the next start.
    pTimer->L2R_TriggerId(Id(), 0);                 // Dur after Stop: stays silent
    EXPECT_FALSE(pTimer->IsRunning());
    // Three periods of the new 20 ms duration, enough for a wrongly restarted timer to show
    // itself.
    RunMainLoopFor(60);
    EXPECT_EQ(0, pSink->Count());

    pTimer->L2R_TriggerId(Id(), 1);
    EXPECT_TRUE(WaitFor([&] { return pSink->Count() >= 3; }));
    EXPECT_NE(pSink->m_triggers[0].first, pSink->m_triggers[1].first) << "a fresh id per period";
    pTimer->L2R_TriggerId(Id(), 2);
}

TEST_F(TimerTest, TickersShareOneLoopTimerPerClassAndTickInRegistrationOrder)
{
    // Other timers may be running already, so the later counts are compared with this number and
    // not with zero.
    const size_t before = CInstCustomTimer::GetRunningTimers().size();
    CInst* pA = Make(460);
    CInst* pB = Make(460);
    CInst* pC = Make(459);
    // Three tickers of two classes add two loop timers: both Ticker 100 share one and the Ticker
    // 40 has its own.
    EXPECT_EQ(before + 2, CInstCustomTimer::GetRunningTimers().size()) << "one master per class";
    EXPECT_EQ(2, CInstTicker100::Registry().GetCount());

    CTestSink* pSink = Sink(3);
    Link(pA, 0, pSink, 0);
    Link(pB, 0, pSink, 1);
    Link(pC, 0, pSink, 2);
    ASSERT_TRUE(WaitFor([&] { return pSink->Count() >= 12; }));
    std::vector<int> hundred;
    for (int in : pSink->Inputs())
    {
        // Input 2 belongs to the Ticker 40, which fires at its own rate in between and says
        // nothing about the order within the other class.
        if (in != 2)
            hundred.push_back(in);
    }
    // Each tick of the master must reach pA and then pB, so the remaining entries form pairs of 0
    // and 1. An unpaired last entry is not looked at.
    for (size_t i = 0; i + 1 < hundred.size(); i += 2)
        EXPECT_EQ((std::vector<int> { 0, 1 }), (std::vector<int> { hundred[i], hundred[i + 1] }));

    // Removing both Ticker 100 takes their master; the Ticker 40 ticks on.
    s.Contents()->RemoveInst(pA);
    // Once removed from its container the component belongs to the test, which has to delete it.
    delete pA;
    s.Contents()->RemoveInst(pB);
    delete pB;
    EXPECT_EQ(nullptr, CInstTicker100::Registry().GetMaster());
    EXPECT_EQ(before + 1, CInstCustomTimer::GetRunningTimers().size());
    // Drops what was recorded before the removal, so that only ticks of the surviving master are
    // judged.
    pSink->m_triggers.clear();
    ASSERT_TRUE(WaitFor([&] { return pSink->Count() >= 2; }));
    const std::vector<int> inputs = pSink->Inputs();
    EXPECT_EQ((std::vector<int> { 2, 2 }), std::vector<int>(inputs.begin(), inputs.begin() + 2));
}

TEST_F(TimerTest, ATickerStartedTwiceIsRegisteredOnceAndADisabledModuleSilencesIt)
{
    auto* pTicker = static_cast<CInstTicker100*>(Make(460));
    // Registered by its construction, then by every start: listed once, so
    // one tick of the master sends one trigger.
    pTicker->StartRunning();
    pTicker->StartRunning();
    EXPECT_EQ(1, CInstTicker100::Registry().GetCount());
    CTestSink* pTicks = Sink();
    Link(pTicker, 0, pTicks, 0);
    // Ticks the registry by hand without running the loop, which makes the expected count exactly
    // one and independent of timing.
    CInstTicker100::Registry().TickAll();
    EXPECT_EQ(1, pTicks->Count()) << "one tick per period";
    pTicker->StopRunning();
    EXPECT_EQ(0, CInstTicker100::Registry().GetCount());
    pTicker->StartRunning();
    // Stopping takes the ticker off the list and starting puts it back, so a stop is not final.
    EXPECT_EQ(1, CInstTicker100::Registry().GetCount());

    CTestSink* pSink = Sink();
    Link(pTicker, 0, pSink, 0);
    s.Module()->Disable();
    // Disabling the module takes its ticker out of the registry; enabling it below brings the
    // ticks back without a start from the test.
    EXPECT_EQ(0, CInstTicker100::Registry().GetCount());
    RunMainLoopFor(40);
    EXPECT_EQ(0, pSink->Count());
    s.Module()->Enable();
    EXPECT_TRUE(WaitFor([&] { return pSink->Count() >= 2; }));
}

TEST_F(TimerTest, NothingTicksWhileAnExportRuns)
{
    CInst* pTicker = Make(181);
    CTestSink* pSink = Sink();
    Link(pTicker, 0, pSink, 0);
    SetExportInProgress(true);
    RunMainLoopFor(120);
    EXPECT_EQ(0, pSink->Count());
    // The flag only holds the ticks back: the ticker starts again on its own once it is cleared.
    SetExportInProgress(false);
    EXPECT_TRUE(WaitFor([&] { return pSink->Count() >= 1; }));
}

TEST_F(TimerTest, SlideJumpsToItsFirstTargetThenStepsAndStops)
{
    // Input 0 is the target, 1 the period in milliseconds and 2 the step for each period.
    auto* pSlide = static_cast<CInstFloatSmooth*>(Fed(328, { ConnFloat, ConnInt, ConnFloat, ConnFloat }));
    auto* pRecorder = s.Add<CFloatRecorder>(s.MakeKind({ ConnFloat }, {}, 903));
    Link(pSlide, 0, pRecorder, 0);

    In(0)->m_float = 5.0f;
    // With no earlier value to slide from, the first target is passed on at once and no timer is
    // started.
    pSlide->L2R_TriggerId(Id(), 0);
    EXPECT_EQ((std::vector<float> { 5.0f }), pRecorder->m_values);
    EXPECT_FALSE(pSlide->IsRunning());

    In(1)->m_int = 20;
    pSlide->L2R_TriggerId(Id(), 1);
    In(2)->m_float = -0.4f;                         // the sign is ignored
    pSlide->L2R_TriggerId(Id(), 2);
    In(0)->m_float = 6.0f;
    pSlide->L2R_TriggerId(Id(), 0);
    ASSERT_TRUE(WaitFor([&] { return !pSlide->IsRunning(); }));
    // From 5.0 with a step of 0.4 come 5.4 and 5.8; the next step would reach 6.2, beyond the
    // target, so 6.0 is sent. Setting the period and the step added no entries of their own.
    EXPECT_EQ((std::vector<float> { 5.0f, 5.4f, 5.8f, 6.0f }), pRecorder->m_values);
    RunMainLoopFor(50);
    EXPECT_EQ(4u, pRecorder->m_values.size()) << "stopped at the target";
}

TEST_F(TimerTest, UnlinkingTheStepStopsARunningSlide)
{
    auto* pSlide = static_cast<CInstFloatSmooth*>(Fed(328, { ConnFloat, ConnInt, ConnFloat }));
    In(0)->m_float = 0.0f;
    // Uses up the jump to the first target, so that the later change to 10 really slides.
    pSlide->L2R_TriggerId(Id(), 0);
    // Half a second for each of ten steps leaves the slide far from its target when the link is
    // removed.
    In(1)->m_int = 500;
    pSlide->L2R_TriggerId(Id(), 1);
    In(2)->m_float = 1.0f;
    pSlide->L2R_TriggerId(Id(), 2);
    In(0)->m_float = 10.0f;
    pSlide->L2R_TriggerId(Id(), 0);
    ASSERT_TRUE(pSlide->IsRunning());
    CLink* pStep = pSlide->GetInputConnector(2)->GetLink(0);
    // The link is detached from its connectors first and then deleted by the test. Losing the step
    // must stop the timer, since the slide has nothing left to move by.
    pStep->Detach(true);
    delete pStep;
    EXPECT_FALSE(pSlide->IsRunning());
}

// ---- After Load, keys, redraws

TEST_F(CDataTest, AfterLoadFiresOncePerComponentInCreationOrder)
{
    CInst* pFirst = Make(258);
    CInst* pSecond = Make(258);
    CTestSink* pSink = Sink(2);
    // The links are made in the reverse order of creation, so the expected 0, 1 cannot come from
    // the order of linking.
    Link(pSecond, 0, pSink, 1);
    Link(pFirst, 0, pSink, 0);
    s.Synth().FireAfterLoad();
    EXPECT_EQ((std::vector<int> { 0, 1 }), pSink->Inputs());
    // Each component sends under an id of its own, unlike one component that announces several
    // outputs together.
    EXPECT_NE(pSink->m_triggers[0].first, pSink->m_triggers[1].first);

    s.Contents()->RemoveInst(pFirst);
    // The engine must not keep a pointer to the deleted component, because the next call goes
    // through its list again.
    delete pFirst;
    pSink->m_triggers.clear();
    s.Synth().FireAfterLoad();
    EXPECT_EQ((std::vector<int> { 1 }), pSink->Inputs()) << "a deleted component left the list";
}

TEST_F(CDataTest, KeyDownListensOnlyWhenEnabledAndListenersFireInOrder)
{
    CInst* pIdle = Make(210);                       // enable input unlinked
    // Runs the step that follows duplication; with the enable input unlinked it must not make the
    // component a listener.
    pIdle->AfterDuplicate();
    CInst* pFirst = Fed(210, { ConnBoolean });
    // Set before the next Fed call, after which In(0) means the feed of pSecond.
    In(0)->m_bool = true;
    CInst* pSecond = Fed(210, { ConnBoolean });
    In(0)->m_bool = true;
    // pSecond is enabled first although it was created second, which lets the test tell the order
    // of registration from that of creation.
    pSecond->L2R_TriggerId(Id(), 0);
    pFirst->L2R_TriggerId(Id(), 0);                 // became a listener second
    pFirst->L2R_TriggerId(Id(), 0);                 // listed once
    CTestSink* pSink = Sink(3);
    for (CInst* p : { pIdle, pFirst, pSecond })
        Link(p, 0, pSink, p == pIdle ? 2 : (p == pFirst ? 0 : 1));
    CTestSink* pAll = Sink(3);
    for (int i = 0; i < 3; i++)
        Link(pSecond, i, pAll, i);

    s.Synth().OnKeyDown(65, 1, 0x1E);
    // pSecond fires before pFirst, each once, and input 2 of the unlinked component stays silent.
    EXPECT_EQ((std::vector<int> { 1, 0 }), pSink->Inputs());
    ASSERT_EQ(3, pAll->Count());
    EXPECT_EQ(pAll->m_triggers[0].first, pAll->m_triggers[2].first) << "one id on all three outputs";
    // The three arguments of OnKeyDown come out on outputs 0, 1 and 2 in the order they were
    // given.
    EXPECT_EQ(65, PullInt(pSecond, 0));
    EXPECT_EQ(1, PullInt(pSecond, 1));
    EXPECT_EQ(0x1E, PullInt(pSecond, 2));
    s.Synth().OnKeyUp(65, 1, 0xC01E);
    EXPECT_EQ(2, pSink->Count()) << "key-up goes to the Key Up list only";
}

// Replaces the drawing by a counter, so the tests see how often the base class decides to redraw.
class CCountingRedraw : public CInstDrawRedraw
{
public:
    using CInstDrawRedraw::CInstDrawRedraw;
    void DoRedraw() override { m_redraws++; }
    int m_redraws = 0;
};

TEST_F(CDataTest, DeferredRedrawsMergeIntoOneAtTheNextTickAndNoneWhileRebuilding)
{
    auto* p = s.Add<CCountingRedraw>(s.MakeKind({ ConnView }, { ConnView }, 904));
    p->RequestRedraw();
    EXPECT_EQ(1, p->m_redraws) << "at once while redraws are not deferred";
    SetDeferRedraws(true);
    p->RequestRedraw();
    p->RequestRedraw();
    p->RequestRedraw();
    SetDeferRedraws(false);
    // Turning the deferral off does not carry out the pending request; that is left to the next
    // tick.
    EXPECT_EQ(1, p->m_redraws);
    p->Tick();
    p->Tick();
    // Three requests became one redraw at the first tick, and the second tick had nothing left to
    // do.
    EXPECT_EQ(2, p->m_redraws);

    // While the engine rebuilds, a request is dropped (also one already
    // pending), and so is a pending one at a tick; neither comes back.
    SetDeferRedraws(true);
    p->RequestRedraw();
    s.Synth().SuspendAudio(true, false, false);
    ASSERT_TRUE(s.Synth().IsRebuilding());
    // A request for this component is already pending from before the rebuild. This one is dropped
    // and takes the pending one with it, so the tick after the rebuild draws nothing.
    p->RequestRedraw();
    s.Synth().ResumeAudio(false, false, false);
    p->Tick();
    EXPECT_EQ(2, p->m_redraws) << "a request while rebuilding";
    // Redraws are still deferred, so this leaves a request pending for the tick that comes during
    // the next rebuild.
    p->RequestRedraw();
    s.Synth().SuspendAudio(true, false, false);
    p->Tick();
    s.Synth().ResumeAudio(false, false, false);
    p->Tick();
    EXPECT_EQ(2, p->m_redraws) << "a tick while rebuilding";
    SetDeferRedraws(false);
    p->RequestRedraw();
    EXPECT_EQ(3, p->m_redraws) << "after the rebuild requests are heard again";
}

TEST_F(CDataTest, MessageLogWritesTriggersAndRedrawRequests)
{
    auto* pLog = static_cast<CInstMsgLog*>(Make(68));
    CTestSink* pSink = Sink(2);
    Link(pLog, 1, pSink, 1);
    pLog->L2R_TriggerId(17, 0);
    EXPECT_STREQ("L2R_Trigger(17,0)\r\n", pLog->GetLog().GetString());
    pLog->R2L_Invalidate(18, 0);
    // Only redraw requests on output 0 are logged, so the text below ends with id 18.
    pLog->R2L_Invalidate(19, 1);                    // other outputs: ignored
    EXPECT_STREQ("L2R_Trigger(17,0)\r\nR2L_Invalidate(18,0)\r\n", pLog->GetLog().GetString());
    // A trigger on input 1 clears the log and is not written to it.
    pLog->L2R_TriggerId(20, 1);
    EXPECT_TRUE(pLog->GetLog().IsEmpty());
    // Of the four calls since the link was made, ids 17, 18 and 20 changed the log and were
    // announced on output 1; 19 was not.
    EXPECT_EQ(3, pSink->Count());
    EXPECT_TRUE(PullText(pLog, 1).IsEmpty()) << "no pull answers the log";
}

TEST_F(CDataTest, SettingsGivesTheChosenValue)
{
    auto* pSettings = static_cast<CInstXSettings*>(Make(167));
    ASSERT_EQ(6, pSettings->GetOptionCount());
    EXPECT_STREQ("ASIO Frames Prefered Size", pSettings->GetOptionName(2).GetString());
    // Before an option is selected the value is 0.
    EXPECT_EQ(0.0f, PullFloat(pSettings));
    CTestSink* pSink = Sink();
    Link(pSettings, 0, pSink, 0);
    pSettings->SelectOption(1, true);
    // The selection itself triggers the output, once, so that linked components fetch the new
    // value.
    EXPECT_EQ(1, pSink->Count());
    EXPECT_EQ(s.Synth().GetSampleRate(), PullFloat(pSettings));
    // The integer pull gives the same setting with its fraction cut off.
    EXPECT_EQ(static_cast<int>(s.Synth().GetSampleRate()), PullInt(pSettings));
    // The value belongs to output 0; a pull with another index gets 0.
    EXPECT_EQ(0.0f, pSettings->R2L_GetFloat(Id(), 1));
}

}
