// The interpreter host: posting order, the refusal of a busy interpreter,
// the watchdog's interrupt of a runaway script and of one past the memory
// cap (which counts the interpreter's own heap), deep recursion as an
// error, the process's signal handlers kept, and the interpreter's own
// handler of a child's end restarting what it cuts.
#include "ruby/RubyTestSupport.h"

#include "core/TimedEvent.h"
#include "support/ProcessorLoad.h"
#include "support/RubyTestWork.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// The process's own quit handlers, installed before anything starts (as
// the program does first thing), so that the host's start must keep them.
void QuitHandler(int) {}
struct CQuitHandlers
{
    CQuitHandlers()
    {
        struct sigaction action {};
        action.sa_handler = QuitHandler;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
} s_quitHandlers;

// An item that notes the stamp it ran with, and can hold the thread.
class CStampItem : public CTimedEventBase
{
public:
    CStampItem(std::vector<double>* pRan, std::mutex* pLock, int holdMs = 0)
        : m_pRan(pRan), m_pLock(pLock), m_holdMs(holdMs) {}
    void RunOnScriptThread() override
    {
        if (m_holdMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_holdMs));
        std::lock_guard<std::mutex> lock(*m_pLock);
        m_pRan->push_back(GetTime());
    }

private:
    std::vector<double>* m_pRan;
    std::mutex* m_pLock;
    int m_holdMs;
};

using Clock = std::chrono::steady_clock;
long long MsSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// A script whose event method is the given body, on one Float input.
CRubyRecordSpec EventScript(const char* body)
{
    CRubyRecordSpec spec;
    spec.code = std::string("def event i, v\n") + body + "\nend";
    spec.inputs = { { ConnFloat, "x" } };
    return spec;
}

// Posts an item every 20 ms until the interpreter runs one (two seconds at
// most): the outcome of the last post.
RubyPostOutcome PostUntilServed()
{
    RubyPostOutcome outcome = RubyPostOutcome::Refused;
    for (int i = 0; i < 100 && outcome != RubyPostOutcome::Ran; i++)
    {
        std::vector<double> ran;
        std::mutex lock;
        outcome = GetRubyInterpreter()->Post(new CStampItem(&ran, &lock));
        if (outcome != RubyPostOutcome::Ran)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return outcome;
}
}

TEST(RubyHostTest, StartKeepsTheQuitHandlersAndTheHostAnswersForTheCore)
{
    CRubyInterpreter* pHost = GetRubyInterpreter();
    pHost->Start();
    ASSERT_TRUE(pHost->IsReady());
    for (int signal : { SIGINT, SIGTERM })
    {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(reinterpret_cast<void*>(&QuitHandler), reinterpret_cast<void*>(now.sa_handler)) << signal;
    }
    EXPECT_EQ(pHost, GetScriptHost());
    // Ruby 3.1's nil, not the old interpreter's 4.
    EXPECT_EQ(ScriptValueHandle(8), ScriptNilValue());
    EXPECT_EQ(ScriptValueHandle(8), CTimedEventValue().GetScriptValue());
}

// A child that ends while the process waits in a blocking read: the
// interpreter's handler of the child's end runs (the system hands the
// signal to the thread that made the child) and so does the interpreter's
// idle thread, whose timer would otherwise signal the process again and
// again; the read goes on to its data instead of failing (EINTR).
TEST(RubyHostTest, AChildsEndDoesNotCutABlockingReadShort)
{
    ASSERT_TRUE(RunOnInterpreter([] {}));
    struct sigaction handler {};
    sigaction(SIGCHLD, nullptr, &handler);
    EXPECT_NE(SIG_DFL, handler.sa_handler) << "the interpreter's handler stays";
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_EQ(1, write(fds[1], "x", 1));
    });
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    char c = 0;
    const ssize_t got = read(fds[0], &c, 1);
    const int error = errno;
    writer.join();
    waitpid(child, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(1, got) << std::strerror(error);
    EXPECT_EQ('x', c);
}

TEST(RubyHostTest, ItemsFromSeveralThreadsRunOneAtATimeInPostingOrder)
{
    CRubyInterpreter* pHost = GetRubyInterpreter();
    pHost->Start();
    std::vector<double> ran;
    std::mutex lock;
    std::vector<std::thread> posters;
    std::atomic<int> ranOutcomes { 0 };
    for (int t = 0; t < 4; t++)
        posters.emplace_back([&] {
            for (int i = 0; i < 25; i++)
                if (pHost->Post(new CStampItem(&ran, &lock, i % 5 == 0 ? 1 : 0)) == RubyPostOutcome::Ran)
                    ranOutcomes++;
        });
    for (auto& t : posters)
        t.join();
    EXPECT_EQ(100, ranOutcomes.load());
    ASSERT_EQ(100u, ran.size());
    // The stamps are given in posting order; the thread served them so.
    for (size_t i = 1; i < ran.size(); i++)
        EXPECT_EQ(ran[i - 1] + 1.0, ran[i]) << i;
}

// The main thread's post behind a runaway is refused as soon as that is
// judged, and its component goes off too, as a precaution.
TEST_F(CRubyTest, AnItemPostedWhileARunawayHoldsTheThreadIsRefused)
{
    CRubyInterpreter* pHost = GetRubyInterpreter();
    CInstRubyEditE* pFirst = Script("1");
    CInstRubyEditE* pSecond = Script("2");
    pHost->SetRunWaitMs(50);
    std::vector<double> ran;
    std::mutex lock;
    // Held in native code: no interrupt reaches it.
    auto* pHold = new CStampItem(&ran, &lock, 400);
    pHold->SetComponent(pFirst);
    EXPECT_EQ(RubyPostOutcome::TimedOut, pHost->Post(pHold));
    EXPECT_TRUE(pFirst->IsOff());
    EXPECT_EQ(CString(CInstRubyEditE::kExcessiveMessage), pFirst->GetErrorText());

    const auto begin = Clock::now();
    auto* pNext = new CStampItem(&ran, &lock);
    pNext->SetComponent(pSecond);
    EXPECT_EQ(RubyPostOutcome::Refused, pHost->Post(pNext));
    EXPECT_LT(MsSince(begin), 200);
    EXPECT_TRUE(pSecond->IsOff());
    EXPECT_EQ(CString(CInstRubyEditE::kExcessiveMessage), pSecond->GetErrorText());

    // Once the held item ends, posts run again; the refused one never ran.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    pHost->SetRunWaitMs(CRubyInterpreter::kRunWaitMs);
    EXPECT_EQ(RubyPostOutcome::Ran, pHost->Post(new CStampItem(&ran, &lock)));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(2u, ran.size());
}

// Scripts that never end on their own: the poster returns at the run
// limit, the component is off, and the script is interrupted so that the
// interpreter serves the next poster.
struct CRunawayCase
{
    const char* name;
    const char* code;
};
void PrintTo(const CRunawayCase& c, std::ostream* os) { *os << c.name; }

class CRubyRunawayTest : public CRubyTest, public ::testing::WithParamInterface<CRunawayCase>
{
};

TEST_P(CRubyRunawayTest, IsInterruptedAndSwitchedOffAndTheInterpreterServesOthers)
{
    const CRubyRecordSpec spec = EventScript(GetParam().code);
    CInstRubyEditE* pScript = Script(spec);
    CInstRubyEditE* pOther = Script("def event i, v\n output 0, v * 2\nend");
    ASSERT_TRUE(pScript->HasEventMethod());
    CTestSource* pSource = Source(ConnFloat);
    GetRubyInterpreter()->SetRunWaitMs(300);
    const auto begin = Clock::now();
    // Linking sends the first trigger.
    Link(pSource, 0, pScript, 0);
    EXPECT_LT(MsSince(begin), 2000);
    EXPECT_TRUE(pScript->IsOff());
    EXPECT_EQ(CString(CInstRubyEditE::kExcessiveMessage), pScript->GetErrorText());
    GetRubyInterpreter()->SetRunWaitMs(CRubyInterpreter::kRunWaitMs);
    // The interrupt ends the script within moments.
    EXPECT_EQ(RubyPostOutcome::Ran, PostUntilServed());
    EXPECT_FALSE(pOther->IsOff());
}

INSTANTIATE_TEST_SUITE_P(Scripts, CRubyRunawayTest,
                         ::testing::Values(CRunawayCase { "EmptyLoop", "loop { }" },
                                           CRunawayCase { "LoopThatRescuesEverything",
                                                          "loop { begin; x = 1; rescue Exception; end }" },
                                           CRunawayCase { "Sleep", "sleep 1000" }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CRubyTest, AScriptPastTheMemoryCapGetsNoMemoryErrorAndGoesOff)
{
    CRubyInterpreter* pHost = GetRubyInterpreter();
    const size_t kept = pHost->GetMemoryLimitBytes();
    // The cap is under test, not the run limit: a machine under load may
    // take seconds to fill the memory (the fixture restores the limit).
    pHost->SetRunWaitMs(60000);
    CRubyRecordSpec spec;
    spec.code = "def event i, v\n a = []\n loop { a << ('x' * 1_000_000) }\nend";
    spec.inputs = { { ConnFloat, "x" } };
    CInstRubyEditE* pScript = Script(spec);
    CTestSource* pSource = Source(ConnFloat);
    pHost->SetMemoryLimitBytes(pHost->GetInterpreterMemory() + (64u << 20));
    Link(pSource, 0, pScript, 0);
    pHost->SetMemoryLimitBytes(kept);
    EXPECT_TRUE(pScript->IsOff());
    EXPECT_EQ(0, pScript->GetErrorText().Find("NoMemoryError")) << pScript->GetErrorText().GetString();
    // The garbage went with the collector: other scripts run.
    CInstRubyEditE* pOther = Script("'still here'");
    EXPECT_EQ(CString("still here"), pOther->GetResultText());
}

// The cap counts the interpreter's own memory: what the rest of the process
// takes is no script's, and a script holding more and more over many short
// calls is stopped all the same.
TEST_F(CRubyTest, TheMemoryCapCountsTheInterpretersHeapNotTheProcesss)
{
    CRubyInterpreter* pHost = GetRubyInterpreter();
    const size_t kept = pHost->GetMemoryLimitBytes();
    pHost->SetRunWaitMs(60000);
    CRubyRecordSpec spec;
    // Runs about 50 ms, collecting now and then, holding little.
    spec.code = "def event i, v\n t = Time.now\n n = 0\n"
                " while Time.now - t < 0.05\n  'x' * 1000\n  n += 1\n  GC.start if n % 500 == 0\n end\n"
                " output 0, n\nend";
    spec.inputs = { { ConnFloat, "x" } };
    spec.outputs = { { ConnInt, "n" } };
    CInstRubyEditE* pScript = Script(spec);
    CTestSource* pSource = Source(ConnFloat);
    Link(pSource, 0, pScript, 0);
    const size_t before = pHost->GetInterpreterMemory();
    pHost->SetMemoryLimitBytes(before + (32u << 20));
    {
        // Far more than the cap's room, taken outside the interpreter.
        std::vector<char> elsewhere(size_t(128) << 20, 1);
        pSource->Fire();
        EXPECT_GT(pScript->R2L_GetInt(0, 0), 0);
        EXPECT_LT(pHost->GetInterpreterMemory(), before + (16u << 20)) << int(elsewhere[12345]);
    }
    EXPECT_FALSE(pScript->IsOff()) << pScript->GetErrorText().GetString();
    EXPECT_TRUE(pScript->GetErrorText().IsEmpty()) << pScript->GetErrorText().GetString();

    CRubyRecordSpec hoarder;
    hoarder.code = "def event i, v\n (@kept ||= []) << ('x' * 1_000_000)\n output 0, @kept.size\nend";
    hoarder.inputs = { { ConnFloat, "x" } };
    hoarder.outputs = { { ConnInt, "n" } };
    CInstRubyEditE* pHoarder = Script(hoarder);
    CTestSource* pFeed = Source(ConnFloat);
    Link(pFeed, 0, pHoarder, 0);
    for (int i = 0; i < 400 && !pHoarder->IsOff(); i++)
        pFeed->Fire();
    EXPECT_TRUE(pHoarder->IsOff());
    EXPECT_EQ(0, pHoarder->GetErrorText().Find("NoMemoryError")) << pHoarder->GetErrorText().GetString();
    // Stopped within the cap and what measures between collections let by.
    EXPECT_LT(pHoarder->R2L_GetInt(0, 0), 32 + 64);
    pHost->SetMemoryLimitBytes(kept);
}

TEST_F(CRubyTest, DeepRecursionIsAReportedStackError)
{
    // In the interpreter, and in native code on the interpreter thread's
    // stack; the recursion may take seconds on a loaded machine, within a
    // run limit the fixture restores.
    GetRubyInterpreter()->SetRunWaitMs(60000);
    for (const char* code : { "def f(n)\n f(n + 1)\nend\nf(0)",
                              "a = []\n1_000_000.times { a = [a] }\na.inspect" })
    {
        CInstRubyEditE* pScript = Script(code);
        EXPECT_EQ(0, pScript->GetErrorText().Find("SystemStackError")) << code << ": "
                                                                         << pScript->GetErrorText().GetString();
        EXPECT_FALSE(pScript->IsOff());
    }
}

// An item that holds the thread past an audio block's budget: the poster
// gives up within the budget either way; the component goes off only when
// the item took the processor that long, not when it held the thread
// without it (as a thread a busy machine runs little does).
class CHeldItem : public CTimedEventBase
{
public:
    CHeldItem(int holdMs, bool spins) : m_holdMs(holdMs), m_spins(spins) {}
    void RunOnScriptThread() override
    {
        const auto end = Clock::now() + std::chrono::milliseconds(m_holdMs);
        if (!m_spins)
            std::this_thread::sleep_until(end);
        while (Clock::now() < end)
            ;
    }

private:
    int m_holdMs;
    bool m_spins;
};

struct CHeldCase
{
    const char* name;
    bool spins;
    bool endsOff;
};
void PrintTo(const CHeldCase& c, std::ostream* os) { *os << c.name; }

class CRubyBudgetTest : public CRubyTest, public ::testing::WithParamInterface<CHeldCase>
{
};

TEST_P(CRubyBudgetTest, InsideAnAudioBlockAPostWaitsNoLongerThanTheBlocksBudget)
{
    CRubyInterpreter* pHost = GetRubyInterpreter();
    CInstRubyEditE* p = Script("1");
    auto* pHold = new CHeldItem(400, GetParam().spins);
    pHold->SetComponent(p);
    const auto begin = Clock::now();
    RubyPostOutcome outcome;
    {
        // A block of 10 ms: 5 ms for the script.
        CScriptWaitBudget budget(441, 44100.0);
        outcome = pHost->Post(pHold);
    }
    const long long waited = MsSince(begin);
    EXPECT_EQ(RubyPostOutcome::TimedOut, outcome);
    // Far sooner than the item: the block's 5 ms, and a loaded machine's delays.
    EXPECT_LT(waited, 200);
    // A main-thread post meanwhile is not dropped for an item only the
    // machine held up: it waits for it. Behind a runaway it is refused.
    std::vector<double> ran;
    std::mutex lock;
    EXPECT_EQ(GetParam().endsOff ? RubyPostOutcome::Refused : RubyPostOutcome::Ran,
              pHost->Post(new CStampItem(&ran, &lock)));
    // The held item still ends; then the host serves again.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    EXPECT_EQ(RubyPostOutcome::Ran, pHost->Post(new CStampItem(&ran, &lock)));
    EXPECT_EQ(GetParam().endsOff, p->IsOff());
    EXPECT_EQ(GetParam().endsOff ? CString(CInstRubyEditE::kExcessiveMessage) : CString(), p->GetErrorText());
}

INSTANTIATE_TEST_SUITE_P(HeldItems, CRubyBudgetTest,
                         ::testing::Values(CHeldCase { "TakingTheProcessor", true, true },
                                           CHeldCase { "WithoutTheProcessor", false, false }),
                         [](const auto& info) { return std::string(info.param.name); });

// Every processor busy: a script called on every audio block, with the
// block's budget, is judged by what it does. One that raises each time is
// cheap: it keeps its error and stays on, however long the machine keeps
// its thread from a processor; one that loops for ever goes off all the
// same, and the interpreter serves others after it.
struct CLoadedCase
{
    const char* name;
    const char* code;
    bool endsOff;
};
void PrintTo(const CLoadedCase& c, std::ostream* os) { *os << c.name; }

class CRubyLoadedBudgetTest : public CRubyTest, public ::testing::WithParamInterface<CLoadedCase>
{
};

TEST_P(CRubyLoadedBudgetTest, AScriptOnEveryBlockIsSwitchedOffOnlyWhenItRunsLong)
{
    const CRubyRecordSpec spec = EventScript(GetParam().code);
    CInstRubyEditE* pScript = Script(spec);
    ASSERT_TRUE(pScript->HasEventMethod());
    CTestSource* pSource = Source(ConnFloat);
    {
        CScriptWaitBudget budget(512, 48000.0);
        Link(pSource, 0, pScript, 0);
    }
    {
        // Two spinning threads a processor: the interpreter's thread, below
        // normal priority, often waits past a block's budget for its turn.
        CProcessorLoad load;
        CProcessorLoad moreLoad;
        // Two seconds of 10.7 ms blocks, 5 ms of each for the script.
        for (int block = 0; block < 190; block++)
        {
            const auto begin = Clock::now();
            {
                CScriptWaitBudget budget(512, 48000.0);
                pSource->Fire();
            }
            EXPECT_LT(MsSince(begin), 200) << "block " << block;
            std::this_thread::sleep_until(begin + std::chrono::microseconds(10667));
        }
    }
    EXPECT_EQ(GetParam().endsOff, pScript->IsOff()) << pScript->GetErrorText().Std();
    if (GetParam().endsOff)
        EXPECT_EQ(CString(CInstRubyEditE::kExcessiveMessage), pScript->GetErrorText());
    else
        EXPECT_NE(-1, pScript->GetErrorText().Find("again")) << pScript->GetErrorText().Std();
    // The interrupt ends the runaway within moments; the interpreter serves.
    EXPECT_EQ(RubyPostOutcome::Ran, PostUntilServed());
}

INSTANTIATE_TEST_SUITE_P(Scripts, CRubyLoadedBudgetTest,
                         ::testing::Values(CLoadedCase { "RaisesEveryTime", "raise 'again'", false },
                                           CLoadedCase { "LoopsForEver", "loop { }", true }),
                         [](const auto& info) { return std::string(info.param.name); });
