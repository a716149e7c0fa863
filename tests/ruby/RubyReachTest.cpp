// Scripts that reach for the whole program: calls that would end, replace
// or copy the process, take its signal handlers or move its working folder
// are errors in the script; a script's own threads stay under the watchdog
// and the memory cap; commands a script starts end with its component.
#include "ruby/RubyTestSupport.h"

#include "platform/process/ProcessTable.h"
#include "support/ProcessorLoad.h"
#include "support/RubyTestWork.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include <ruby.h>

namespace
{
using Clock = std::chrono::steady_clock;

template <class F>
bool Within(int ms, F&& condition)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!condition())
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The processes whose parent is this one, from the system's table.
std::set<pid_t> OurChildren()
{
    std::set<pid_t> children;
    for (const ProcessEntry& entry : ListProcesses())
        if (entry.parent == getpid() && entry.state != 'Z')
            children.insert(entry.pid);
    return children;
}

std::set<pid_t> NewChildren(const std::set<pid_t>& before)
{
    std::set<pid_t> added;
    for (pid_t pid : OurChildren())
        if (!before.count(pid))
            added.insert(pid);
    return added;
}

// True once the child and every process of the group it leads are gone
// (zombies aside, which the host collects).
bool ChildAndGroupEnd(pid_t pid, int withinMs)
{
    return Within(withinMs, [pid] {
        for (const ProcessEntry& entry : ListProcesses())
            if ((entry.pid == pid || entry.group == pid) && entry.state != 'Z')
                return false;
        return true;
    });
}

std::string Cwd()
{
    char buffer[4096] = {};
    return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

void* HandlerOf(int signal)
{
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return reinterpret_cast<void*>(action.sa_handler);
}

int64_t ProcessCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct CReachCase
{
    const char* name;
    const char* code;
    const char* error;      // the start of the error text; null: no error
};
void PrintTo(const CReachCase& c, std::ostream* os) { *os << c.name; }

const char kRefused[] = "SecurityError: ";
}

class CRubyReachTest : public CRubyTest, public ::testing::WithParamInterface<CReachCase>
{
protected:
    // The script's code runs at load; "still here" shows the interpreter
    // serves on.
    CString RunScriptOnOwn(const std::string& code)
    {
        CInstRubyEditE* pScript = Script(code);
        return pScript ? pScript->GetResultText() : CString();
    }
};

// Whatever the script tries, the program goes on as it was: the same
// process (the test runs on), no copy of it, its signal handlers, its
// working folder, its collector on.
TEST_P(CRubyReachTest, TheProgramStaysItsOwn)
{
    const std::string cwd = Cwd();
    void* pTerm = HandlerOf(SIGTERM);
    void* pInt = HandlerOf(SIGINT);
    const std::set<pid_t> before = OurChildren();

    CInstRubyEditE* pScript = Script(GetParam().code);
    ASSERT_NE(nullptr, pScript);
    const CString error = pScript->GetErrorText();
    if (GetParam().error)
        EXPECT_EQ(0, error.Find(GetParam().error)) << error.GetString();
    else
        EXPECT_TRUE(error.IsEmpty()) << error.GetString();
    if (GetParam().error && std::strcmp(GetParam().error, kRefused) == 0)
    {
        EXPECT_NE(-1, error.Find("is not allowed in a script: ")) << error.GetString();
    }

    EXPECT_EQ(cwd, Cwd());
    EXPECT_EQ(pTerm, HandlerOf(SIGTERM));
    EXPECT_EQ(pInt, HandlerOf(SIGINT));
    EXPECT_TRUE(NewChildren(before).empty()) << "a copy of the program was left";
    // The collector is on for every script.
    bool collectorWasOff = false;
    EXPECT_TRUE(RunOnInterpreter([&] { collectorWasOff = RTEST(rb_gc_enable()); }));
    EXPECT_FALSE(collectorWasOff);
    EXPECT_EQ(CString("still here"), RunScriptOnOwn("'still here'"));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, CRubyReachTest,
    ::testing::Values(
        // Ending, replacing or copying the process.
        CReachCase { "ExitBang", "exit!", kRefused },
        CReachCase { "ExitBangWithStatus", "exit!(0)", kRefused },
        CReachCase { "ProcessExitBang", "Process.exit!(true)", kRefused },
        CReachCase { "ExecWithStatusZero", "exec('true')", kRefused },
        CReachCase { "ProcessExecOfAShell", "Process.exec('/bin/sh', '-c', 'exit 3')", kRefused },
        CReachCase { "Fork", "fork", kRefused },
        CReachCase { "ForkWithABlock", "fork { }", kRefused },
        CReachCase { "ProcessFork", "Process.fork", kRefused },
        CReachCase { "PipeToACopy", "IO.popen('-')", kRefused },
        CReachCase { "OpenOfACopy", "open('|-')", kRefused },
        CReachCase { "Daemon", "Process.daemon", kRefused },
        CReachCase { "KillOfThisProcess", "Process.kill(:KILL, Process.pid)", kRefused },
        CReachCase { "KillOfTheInterpretersThread", "Process.kill(:KILL, Thread.current.native_thread_id)",
                     kRefused },
        CReachCase { "SignalToOurGroup", "Process.kill(:CONT, 0)", kRefused },
        CReachCase { "RawSystemCall", "syscall(39)", kRefused },
        // Ending through an exception stays in the script, also from a thread.
        CReachCase { "Exit", "exit", "SystemExit: " },
        CReachCase { "Abort", "abort('gone')", "SystemExit: gone" },
        CReachCase { "ExitInAThread", "Thread.new { exit }.join\n1", nullptr },
        CReachCase { "SignalException", "raise SignalException, 'TERM'", "SignalException: " },
        // The program's signal handlers, working folder and collector.
        CReachCase { "TrapOfTerm", "trap('TERM') { }", kRefused },
        CReachCase { "SignalTrapOfInt", "Signal.trap('INT', 'IGNORE')", kRefused },
        CReachCase { "Chdir", "Dir.chdir('/')", kRefused },
        CReachCase { "ChdirWithABlock", "Dir.chdir('/') { }", kRefused },
        CReachCase { "GcDisable", "GC.disable", kRefused },
        // Allowed: a signal only asking whether the process is there.
        CReachCase { "KillZeroAsks", "Process.kill(0, Process.pid)", nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

// Threads that never rest are ended like an item that never ends, and
// their component goes off; the program is idle again. Many threads share
// the interpreter's lock, each with a small share of the processor: they
// count together. So on a machine whose every processor is busy, where
// they get a small share of one.
class CRubyBusyThreadTest : public CRubyTest, public ::testing::WithParamInterface<CReachCase>
{
protected:
    void ExpectEndedAndOff()
    {
        CRubyInterpreter* pHost = GetRubyInterpreter();
        CInstRubyEditE* pScript = Script(GetParam().code);
        ASSERT_NE(nullptr, pScript);
        EXPECT_TRUE(pScript->GetErrorText().IsEmpty()) << pScript->GetErrorText().GetString();
        {
            std::optional<CProcessorLoad> load;
            if (m_busyMachine)
                load.emplace();
            // The threads' limit, once the script's own run is over.
            pHost->SetRunWaitMs(300);
            EXPECT_TRUE(Within(10000, [&] { return pScript->IsOff(); }));
            EXPECT_EQ(CString(CInstRubyEditE::kExcessiveMessage), pScript->GetErrorText());
            pHost->SetRunWaitMs(CRubyInterpreter::kRunWaitMs);
            EXPECT_TRUE(Within(5000, [&] { return Script("Thread.list.size")->GetResultText() == "1"; }));
        }
        // Idle: the processor rests.
        const int64_t cpu = ProcessCpuMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_LT(ProcessCpuMs() - cpu, 200);
    }
    bool m_busyMachine = false;
};

TEST_P(CRubyBusyThreadTest, AreEndedAndTheirComponentGoesOff)
{
    ExpectEndedAndOff();
}

TEST_P(CRubyBusyThreadTest, AreEndedWithEveryProcessorBusy)
{
    m_busyMachine = true;
    ExpectEndedAndOff();
}

INSTANTIATE_TEST_SUITE_P(Scripts, CRubyBusyThreadTest,
                         ::testing::Values(CReachCase { "OneThread", "Thread.new { loop { } }\n1", nullptr },
                                           CReachCase { "EightThreads", "8.times { Thread.new { loop { } } }\n1",
                                                        nullptr },
                                           CReachCase { "AThreadThatRescuesEverything",
                                                        "Thread.new { loop { begin; loop { }; rescue Exception; end } }\n1",
                                                        nullptr }),
                         [](const auto& info) { return std::string(info.param.name); });

// A thread that mostly waits runs on while the program is idle, and ends
// when its component is switched off; on a machine whose every processor is
// busy too, where it waits long for a processor each time it wakes.
class CRubyRestingThreadTest : public CRubyTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CRubyRestingThreadTest, RunsWhileIdleAndEndsWithItsComponent)
{
    CInstRubyEditE* pScript = Script("$ticks = 0\nThread.new { loop { sleep 0.01; $ticks += 1 } }\n1");
    ASSERT_NE(nullptr, pScript);
    {
        std::optional<CProcessorLoad> load;
        if (GetParam())
            load.emplace();
        // A limit far shorter than the time the thread runs (the product's
        // is 8 s: a wait on the run queue as long as this one, unbroken, is
        // what a resting thread could be mistaken for a busy one by).
        GetRubyInterpreter()->SetRunWaitMs(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        GetRubyInterpreter()->SetRunWaitMs(CRubyInterpreter::kRunWaitMs);
    }
    EXPECT_GT(std::atoi(Script("$ticks")->GetResultText().GetString()), 10);
    EXPECT_FALSE(pScript->IsOff()) << pScript->GetErrorText().GetString();
    EXPECT_EQ(CString("true"), Script("Thread.list.size > 1")->GetResultText());
    pScript->SetOff(true, false);
    EXPECT_TRUE(Within(5000, [&] { return Script("Thread.list.size")->GetResultText() == "1"; }));
}

INSTANTIATE_TEST_SUITE_P(Machines, CRubyRestingThreadTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Busy" : "Quiet"); });

// Memory a script's own thread takes counts against the cap: the thread is
// ended, its component goes off, and the memory comes back; with every
// processor busy too, where a measure of the memory takes long on the clock.
class CRubyMemoryThreadTest : public CRubyTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CRubyMemoryThreadTest, AScriptsThreadPastTheMemoryCapIsEnded)
{
    CRubyInterpreter* pHost = GetRubyInterpreter();
    const size_t kept = pHost->GetMemoryLimitBytes();
    pHost->SetRunWaitMs(60000);
    std::optional<CProcessorLoad> load;
    if (GetParam())
        load.emplace();
    CInstRubyEditE* pScript =
        Script("Thread.new { a = []; 400.times { a << ('x' * 1_000_000) }; sleep }\n1");
    ASSERT_NE(nullptr, pScript);
    // Set after the start: the cap is what the thread goes past.
    pHost->SetMemoryLimitBytes(pHost->GetInterpreterMemory() + (64u << 20));
    EXPECT_TRUE(Within(20000, [&] { return pScript->IsOff(); }));
    EXPECT_TRUE(Within(5000, [&] { return Script("GC.start\nThread.list.size")->GetResultText() == "1"; }));
    EXPECT_LT(pHost->GetInterpreterMemory(), pHost->GetMemoryLimitBytes());
    EXPECT_EQ(CString("still here"), Script("'still here'")->GetResultText());
    pHost->SetMemoryLimitBytes(kept);
}

INSTANTIATE_TEST_SUITE_P(Machines, CRubyMemoryThreadTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Busy" : "Quiet"); });

// Commands a script starts, in every way it may, end with its component:
// switched off (by the user or by the watchdog, for a script that waits on
// its command) or destroyed; what the command started ends with it.
struct CChildCase
{
    const char* name;
    const char* code;
    bool blocks;        // the script waits on it: the watchdog switches it off
};
void PrintTo(const CChildCase& c, std::ostream* os) { *os << c.name; }

class CRubyChildTest : public CRubyTest, public ::testing::WithParamInterface<CChildCase>
{
};

TEST_P(CRubyChildTest, EndsWhenItsComponentIsSwitchedOff)
{
    // A shorter run limit only where the script is meant to outlast it, yet
    // long enough for a loaded machine (or a sanitizer build) to start the
    // command before the watchdog ends the wait: 300 ms was not always.
    if (GetParam().blocks)
        GetRubyInterpreter()->SetRunWaitMs(2000);
    const std::set<pid_t> before = OurChildren();
    // A script that waits on its command holds the poster: the command is
    // seen from beside it.
    std::set<pid_t> started;
    std::atomic<bool> posted { false };
    std::thread look([&] {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end && (started.empty() || !posted.load()))
        {
            for (pid_t pid : NewChildren(before))
                started.insert(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    CInstRubyEditE* pScript = Script(GetParam().code);
    posted.store(true);
    look.join();
    ASSERT_NE(nullptr, pScript);
    EXPECT_FALSE(started.empty());
    if (GetParam().blocks)
        EXPECT_TRUE(pScript->IsOff());
    else
    {
        EXPECT_FALSE(pScript->IsOff()) << pScript->GetErrorText().GetString();
        pScript->SetOff(true, false);
    }
    for (pid_t pid : started)
        EXPECT_TRUE(ChildAndGroupEnd(pid, 5000)) << pid;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CRubyChildTest,
    ::testing::Values(CChildCase { "System", "system('sleep 30')", true },
                      CChildCase { "Backticks", "`sleep 30`", true },
                      CChildCase { "Spawn", "spawn('sleep 30')\n1", false },
                      CChildCase { "ProcessSpawnWithOptions", "Process.spawn('sleep 30', out: File::NULL)\n1", false },
                      CChildCase { "ShellWithItsOwnChildren", "spawn('sleep 30 & sleep 30; wait')\n1", false },
                      CChildCase { "Popen", "$pipe = IO.popen(['sleep', '30'])\n1", false },
                      CChildCase { "OpenOfACommand", "$pipe = open('|sleep 30')\n1", false },
                      CChildCase { "SystemInAThread", "Thread.new { system('sleep 30') }\n1", false }),
    [](const auto& info) { return std::string(info.param.name); });

// A command is taken on as soon as it is started, and on a busy machine that
// can be before the child has made its own group: it still ends with its
// component. The child here waits to be released before it runs its program,
// so it is taken on while it is still in the test's group.
TEST_F(CRubyTest, ACommandTakenOnBeforeItMadeItsGroupEndsWithItsComponent)
{
    CInstRubyEditE* pScript = Script("1");
    ASSERT_NE(nullptr, pScript);
    int release[2];
    ASSERT_EQ(0, pipe(release));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        char go = 0;
        close(release[1]);
        if (read(release[0], &go, 1) == 1)
            execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(release[0]);
    GetRubyInterpreter()->GetConfinement().AdoptChild(child, pScript);
    EXPECT_EQ(1, write(release[1], "g", 1));
    close(release[1]);
    pScript->SetOff(true, false);
    EXPECT_TRUE(ChildAndGroupEnd(child, 5000)) << child;
    if (kill(child, 0) == 0)
        kill(child, SIGKILL);
    waitpid(child, nullptr, WNOHANG);
}

TEST_F(CRubyTest, ACommandAScriptStartedEndsWhenItsComponentIsDestroyed)
{
    const std::set<pid_t> before = OurChildren();
    CInstRubyEditE* pScript = Script("spawn('sleep 30')\n1");
    ASSERT_NE(nullptr, pScript);
    std::set<pid_t> started;
    EXPECT_TRUE(Within(3000, [&] { return !(started = NewChildren(before)).empty(); }));
    s.Module()->GetContents()->RemoveInst(pScript);
    delete pScript;
    for (pid_t pid : started)
        EXPECT_TRUE(ChildAndGroupEnd(pid, 5000)) << pid;
    // The script's own wait still answers: system and backticks give the
    // command's status and output.
    CInstRubyEditE* pWaits =
        Script("[system('true'), system('false'), system('no-such-command-here'), `echo out`, $?.exitstatus]");
    EXPECT_EQ(CString("[true, false, nil, \"out\\n\", 0]"), pWaits->GetResultText())
        << pWaits->GetErrorText().GetString();
}

// A script stopped for memory goes off; what it started ends with it.
TEST_F(CRubyTest, ACommandOfAScriptStoppedForMemoryEnds)
{
    CRubyInterpreter* pHost = GetRubyInterpreter();
    const size_t kept = pHost->GetMemoryLimitBytes();
    pHost->SetRunWaitMs(60000);
    CRubyRecordSpec spec;
    spec.code = "def event i, v\n $memoryChild = spawn('sleep 30')\n a = []\n loop { a << ('x' * 1_000_000) }\nend";
    spec.inputs = { { ConnFloat, "x" } };
    CInstRubyEditE* pScript = Script(spec);
    ASSERT_NE(nullptr, pScript);
    CTestSource* pSource = Source(ConnFloat);
    pHost->SetMemoryLimitBytes(pHost->GetInterpreterMemory() + (64u << 20));
    Link(pSource, 0, pScript, 0);
    pHost->SetMemoryLimitBytes(kept);
    EXPECT_TRUE(pScript->IsOff());
    EXPECT_EQ(0, pScript->GetErrorText().Find("NoMemoryError")) << pScript->GetErrorText().GetString();
    const pid_t child = pid_t(std::atoi(Script("$memoryChild")->GetResultText().GetString()));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(ChildAndGroupEnd(child, 5000)) << child;
}

