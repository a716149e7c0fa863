// The interpreter thread, its queue, the posters' waits and the watchdog.
#include "ruby/RubyInterpreter.h"

#include "audio/Synth.h"
#include "core/Inst.h"
#include "core/TimedEvent.h"
#include "platform/base/AsanBuild.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "ruby/InstRubyEditE.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyClassTable.h"
#include "ruby/RubyWorkItems.h"
#include "settings/AppSettings.h"

#include <ruby/debug.h>
#include <ruby/thread.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef SCHEMATIC_ASAN
#include <sanitizer/asan_interface.h>
#endif

// One queued item and what became of it. The poster and the thread share it:
// a poster that gives up drops its share and the thread finishes with its own.
struct CRubyInterpreter::CWork
{
    std::shared_ptr<CTimedEventBase> item;
    bool destroyOnly = false;           // a script-owned event: deleted there, never run
    bool deleteComponent = false;       // a deferred clean-up: the component is deleted after it
    bool done = false;                  // under the state lock
    std::atomic<bool> finished { false };   // the same, for a poster that spins
    // What its script may take: the processor time its poster allowed it
    // (the run limit, or an audio block's budget), counted from when it
    // began on the thread; and the run limit on the clock from when it was
    // queued.
    int64_t queuedNs = 0;
    int64_t processorLimitNs = 0;
    std::atomic<int64_t> beganProcessorNs { -1 };   // the thread's processor clock; -1 until it begins
    std::atomic<uint64_t> serial { 0 };             // the running item's serial; 0 until it begins
    bool runaway = false;               // it runs too long; under the state lock
    bool offWhenDone = false;           // judged so after its poster left: its component goes off as it ends
    std::vector<CTimedEventBase*> timed;    // what the item's script scheduled
    std::vector<CTimedEventBase*> delayed;

    ~CWork()
    {
        // Never handed on: the poster gave up, or no engine took them.
        for (CTimedEventBase* pEvent : timed)
            delete pEvent;
        for (CTimedEventBase* pEvent : delayed)
            delete pEvent;
    }
};

namespace
{
CRubyInterpreter* s_pInterpreter = nullptr;
VALUE s_trapHandler = Qnil;     // kept from the collector
std::mutex s_interpreterMade;

// The watchdog reaches the script through a signal that the interpreter
// traps: a trap's exception is raised in the code the thread is running,
// wherever it is (a loop, a sleep). A real-time signal, so that no script's
// own trap of a named signal takes it.
int WatchdogSignal()
{
    return SIGRTMIN + 5;
}

// How often an idle interpreter thread comes back to serve the signals the
// interpreter took: sooner than its timer's first signal (100 ms).
constexpr int kIdleServeMs = 40;

// Spins up to 50 microseconds for a condition; true when it came.
template <class F>
bool SpinUntil(F&& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    for (int i = 0;; i++)
    {
        if (condition())
            return true;
        if ((i & 63) == 63 && std::chrono::steady_clock::now() > end)
            return false;
        __builtin_ia32_pause();
    }
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t ProcessorNs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// ObjectSpace.memsize_of_all, when the library's objspace extension loads.
VALUE s_objectSpace = Qnil;
ID s_memsizeOfAll = 0;
VALUE s_collectionHook = Qnil;     // kept from the collector

// A handler the interpreter installed for a signal every program meets (a
// child that ends, a pipe whose reader left) restarts the calls it cuts
// short: without it a blocking read or wait on any thread of the process
// would fail (EINTR) whenever a child ended.
void RestartCallsAfter(int signal)
{
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN)
        return;
    action.sa_flags |= SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// What the interpreter thread is handed as its argument.
struct CThreadStart
{
    CRubyInterpreter* pHost;
};

// The argument vector the interpreter reads as the ruby program's: run an
// empty program, so that start-up is the full one.
int s_argc = 3;
char s_arg0[] = "ruby";
char s_arg1[] = "-e";
char s_arg2[] = "";
char* s_argvStorage[] = { s_arg0, s_arg1, s_arg2, nullptr };
char** s_argv = s_argvStorage;
}

CRubyInterpreter* GetRubyInterpreter()
{
    std::lock_guard<std::mutex> lock(s_interpreterMade);
    if (!s_pInterpreter)
        s_pInterpreter = new CRubyInterpreter();
    return s_pInterpreter;
}

CRubyInterpreter* FindRubyInterpreter()
{
    std::lock_guard<std::mutex> lock(s_interpreterMade);
    return s_pInterpreter;
}

CRubyInterpreter::CRubyInterpreter() = default;

CRubyInterpreter::~CRubyInterpreter()
{
    Stop(false);
}

bool CRubyInterpreter::IsInterpreterThread() const
{
    return m_threadMade && pthread_equal(pthread_self(), m_thread);
}

// ---- Start and stop

void CRubyInterpreter::Start()
{
    if (m_everStarted.exchange(true))
        return;
    m_memoryLimit.store(size_t(std::max(1, CAppSettings::Instance().m_rubyMemoryLimitMb)) << 20);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Deep recursion in a script is an error the interpreter reports, not a
    // crash: it reads the bounds of this stack.
    pthread_attr_setstacksize(&attr, kStackBytes);
    auto* pStart = new CThreadStart { this };
    const int made = pthread_create(&m_thread, &attr,
                                    [](void* pArg) -> void* {
                                        std::unique_ptr<CThreadStart> start(static_cast<CThreadStart*>(pArg));
                                        start->pHost->ThreadMain();
                                        return nullptr;
                                    },
                                    pStart);
    pthread_attr_destroy(&attr);
    if (made != 0)
    {
        delete pStart;
        ShowMessage("Failed to create Ruby interpreter thread");
        m_started.store(true, std::memory_order_release);
        return;
    }
    m_threadMade = true;
    if (pthread_getcpuclockid(m_thread, &m_threadClock) != 0)
        m_threadClock = -1;
    {
        // However long the start-up takes on a busy machine: it replaces the
        // process's environment (the interpreter moves it to make room for
        // its process title, the new array empty for a moment), which this
        // thread would else read meanwhile, unlocked, as the rest of the
        // program reads it.
        std::unique_lock<std::mutex> lock(m_stateLock);
        m_changed.wait(lock, [this] { return m_idle || m_ended.load(); });
    }
    m_watchdog = std::thread([this] { WatchdogMain(); });
    // A program that never stops the interpreter itself (a test program, a
    // plug-in host) still has it finish before exit: its objects are freed
    // and no script thread runs on while the process tears down. A forked
    // child that exits has no interpreter thread to stop.
    static pid_t s_startedIn = getpid();
    std::atexit([] {
        CRubyInterpreter* pHost = FindRubyInterpreter();
        if (pHost && getpid() == s_startedIn)
            pHost->Stop(false);
    });
    SetScriptHost(this);
    m_started.store(true, std::memory_order_release);
}

void CRubyInterpreter::StopWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_watchdogLock);
        m_watchdogStopping = true;
    }
    m_watchdogStop.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
}

void CRubyInterpreter::Stop(bool noWait)
{
    if (!m_threadMade || m_ended.load())
    {
        StopWatchdog();
        return;
    }
    if (GetScriptHost() == this)
        SetScriptHost(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_stopping = true;
    }
    m_changed.notify_all();
    RequestInterrupt(Interrupt::Stop);
    bool ended = false;
    if (!noWait)
    {
        std::unique_lock<std::mutex> lock(m_stateLock);
        ended = m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_ended.load(); });
    }
    if (ended)
        pthread_join(m_thread, nullptr);
    else
        pthread_detach(m_thread);   // the process is ending: it goes with it
    m_threadMade = false;
    StopWatchdog();
    // The commands scripts started end with the interpreter.
    m_confinement.EndAllChildren();
    m_started.store(false, std::memory_order_release);
}

// ---- The thread

void CRubyInterpreter::ThreadMain()
{
    // The start-up below installs the interpreter's signal handlers; the
    // process's own for the quit signals stay, and so does this thread's
    // mask (the quit signals are taken by a thread of their own); those for
    // a child's end and a closed pipe restart what they interrupt.
    struct sigaction keptInt {}, keptTerm {};
    sigaction(SIGINT, nullptr, &keptInt);
    sigaction(SIGTERM, nullptr, &keptTerm);
    sigset_t keptMask;
    pthread_sigmask(SIG_SETMASK, nullptr, &keptMask);
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
    // The interpreter gives this thread an alternate signal stack of its own
    // memory and frees it as it finishes: the thread's own comes back then.
    stack_t keptAltStack {};
    sigaltstack(nullptr, &keptAltStack);

    StartInterpreter();

    sigaction(SIGINT, &keptInt, nullptr);
    sigaction(SIGTERM, &keptTerm, nullptr);
    RestartCallsAfter(SIGCHLD);
    RestartCallsAfter(SIGPIPE);
    pthread_sigmask(SIG_SETMASK, &keptMask, nullptr);
    m_ready.store(true, std::memory_order_release);

    for (;;)
    {
        Drain();
        // Between items: the scripts' threads to end are ended here.
        if (m_confinement.NeedsServing() && m_confinement.Serve())
        {
            rb_gc_start();
            MeasureInterpreterMemory();
        }
        std::unique_lock<std::mutex> lock(m_stateLock);
        if (!m_queue.empty())
            continue;
        m_idle = true;
        m_changed.notify_all();
        if (m_stopping)
            break;
        // A poster of a trigger's follow-up comes back at once: a short spin
        // spares both threads a sleep and a wake.
        const uint64_t pushes = m_pushes.load(std::memory_order_acquire);
        lock.unlock();
        SpinUntil([&] { return m_pushes.load(std::memory_order_acquire) != pushes; });
        lock.lock();
        if (!m_queue.empty() || m_stopping)
            continue;
        // Without the interpreter's lock, so that a script's own threads
        // run while no item does. The wait comes back now and then: a
        // signal the interpreter took meanwhile (a child's end) is served
        // as it comes back; until then the interpreter's timer would signal
        // the whole process, cutting other threads' calls short. A signal
        // the interpreter answers with an exception ends in the protection.
        struct CIdleWait
        {
            CRubyInterpreter* pHost;
            std::unique_lock<std::mutex>* pLock;
        } wait { this, &lock };
        int state = 0;
        rb_protect(
            [](VALUE arg) -> VALUE {
                rb_thread_call_without_gvl(
                    [](void* pArg) -> void* {
                        auto* p = static_cast<CIdleWait*>(pArg);
                        p->pHost->m_changed.wait_for(*p->pLock, std::chrono::milliseconds(kIdleServeMs), [p] {
                            return !p->pHost->m_queue.empty() || p->pHost->m_stopping;
                        });
                        return nullptr;
                    },
                    reinterpret_cast<void*>(arg), RUBY_UBF_IO, nullptr);
                return Qnil;
            },
            reinterpret_cast<VALUE>(&wait), &state);
        if (state != 0)
            rb_set_errinfo(Qnil);
        if (m_stopping && m_queue.empty())
            break;
    }
    // The interpreter's finish ends the process by the signal of a signal
    // exception still in its error slot, as the ruby program does: the
    // Interrupt a runaway script got would kill us at exit.
    rb_set_errinfo(Qnil);
    ruby_cleanup(0);
    sigaltstack(&keptAltStack, nullptr);
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_idle = false;
        m_queue.clear();
        m_ended.store(true);
    }
    m_changed.notify_all();
}

void CRubyInterpreter::StartInterpreter()
{
    // As the ruby program starts: the whole start-up, also the parts of the
    // core that are written in Ruby and the standard prelude.
    ruby_sysinit(&s_argc, &s_argv);
    volatile VALUE stackStart = Qnil;
    ruby_init_stack(&stackStart);
    ruby_init();
    void* pProgram = ruby_options(s_argc, s_argv);
    int state = 0;
    if (ruby_executable_node(pProgram, &state))
        ruby_exec_node(pProgram);
    ruby_script("embedded");
    // The watchdog's trap: its block raises in whatever runs when the signal
    // is taken, but only in the item it was meant for.
    VALUE handler = rb_proc_new(
        [](VALUE, VALUE, int, const VALUE*, VALUE) -> VALUE {
            CRubyInterpreter* pHost = FindRubyInterpreter();
            if (!pHost)
                return Qnil;
            const uint64_t serial = pHost->m_runningSerial.load();
            if (serial == 0 || serial != pHost->m_interruptSerial.load())
                return Qnil;
            const auto why = static_cast<Interrupt>(pHost->m_interruptWhy.load());
            if (why == Interrupt::Memory)
            {
                pHost->m_stoppedForMemory = true;
                rb_raise(rb_eNoMemError, "the interpreter's memory is past its limit");
            }
            rb_raise(rb_eInterrupt, "the script ran too long and was interrupted");
            return Qnil;
        },
        Qnil);
    s_trapHandler = handler;
    rb_gc_register_address(&s_trapHandler);
    rb_funcall(rb_mKernel, rb_intern("trap"), 2, INT2FIX(WatchdogSignal()), handler);
    RegisterRubyClasses();
    ReadRubyClassTable();
    StartMemoryAccount();
    // Last: the program's own trap above is made before scripts lose theirs.
    m_confinement.Install();
#ifdef SCHEMATIC_ASAN
    // The interpreter unwinds a raise with a jump the address checker does
    // not see: the frames of ours it leaves keep their poisoned guard zones,
    // and the next calls that reuse that stack would be reported as
    // overflows. Every raise clears the stack below as a jump it saw would.
    rb_add_event_hook([](rb_event_flag_t, VALUE, VALUE, ID, VALUE) { __asan_handle_no_return(); }, RUBY_EVENT_RAISE,
                      Qnil);
#endif
}

void CRubyInterpreter::Drain()
{
    for (;;)
    {
        std::shared_ptr<CWork> work;
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            if (m_queue.empty())
                return;
            work = m_queue.front();
            m_queue.pop_front();
            m_draining = true;
        }
        RunOne(work);
        bool switchOff = false;
        {
            // Judged no more once it has run (JudgeAbandoned).
            std::lock_guard<std::mutex> lock(m_stateLock);
            switchOff = work->offWhenDone;
        }
        // Before it counts as done: until then its component stays (its
        // deletion is queued behind it), and no item is queued (it would
        // find the component on).
        if (switchOff)
            SwitchOff(work->item->GetComponent());
        if (work->deleteComponent)
            FinishDeferredDeletion(work->item->GetComponent());
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            work->done = true;
            work->finished.store(true, std::memory_order_release);
            if (m_abandoned == work)
                m_abandoned.reset();
            m_draining = false;
            // Idle from here for a poster: the thread takes a new item when
            // it next runs, so a thread the system has not yet woken again
            // is not a busy one.
            if (m_queue.empty())
                m_idle = true;
        }
        m_changed.notify_all();
    }
}

void CRubyInterpreter::RunOne(const std::shared_ptr<CWork>& work)
{
    if (work->destroyOnly)
    {
        work->item.reset();
        return;
    }
    m_pCurrent = work->item->GetComponent();
    m_stoppedForMemory = false;
    work->beganProcessorNs.store(ProcessorNs(CLOCK_THREAD_CPUTIME_ID));
    work->serial.store(m_nextSerial);
    m_runningSerial.store(m_nextSerial++);
    // Memory went past the cap in an earlier item (a measure after a
    // collection found it): this script is stopped before it takes more.
    if (m_memoryPastCap.load())
        RequestInterrupt(Interrupt::Memory);
    work->item->RunOnScriptThread();
    m_runningSerial.store(0);
    // A script stopped for memory leaves its garbage: collect it now, and
    // measure again, so the next item is not stopped for what went.
    if (m_stoppedForMemory)
    {
        rb_gc_start();
        MeasureInterpreterMemory();
    }
    m_pCurrent = nullptr;
    work->timed.swap(m_pendingTimed);
    work->delayed.swap(m_pendingDelayed);
    for (CTimedEventBase* pEvent : m_pendingTimed)
        delete pEvent;
    for (CTimedEventBase* pEvent : m_pendingDelayed)
        delete pEvent;
    m_pendingTimed.clear();
    m_pendingDelayed.clear();
}

// ---- The watchdog: the run limit and the memory cap, while an item runs

void CRubyInterpreter::WatchdogMain()
{
    std::unique_lock<std::mutex> lock(m_watchdogLock);
    int64_t lastWatchNs = 0;
    while (!m_watchdogStopping)
    {
        m_watchdogStop.wait_for(lock, std::chrono::milliseconds(2));
        if (m_watchdogStopping)
            break;
        // The scripts' own threads and children, whether or not an item runs.
        const int64_t now = NowNs();
        if (now - lastWatchNs >= 100000000)
        {
            lastWatchNs = now;
            lock.unlock();
            m_confinement.Watch(now, m_runWaitMs.load());
            lock.lock();
        }
        const uint64_t serial = m_runningSerial.load();
        if (serial == 0)
            continue;
        lock.unlock();
        {
            std::lock_guard<std::mutex> state(m_stateLock);
            JudgeAbandoned();
        }
        // The run limit is the poster's to call while it waits, this
        // thread's once it gave up; a script that survives its interrupt
        // (it rescued it) is reminded while it runs, and so is one that
        // rescued the memory cap's.
        const int why = m_interruptWhy.load();
        if (m_interruptSerial.load() == serial && (why == int(Interrupt::Time) || why == int(Interrupt::Memory)))
            RequestInterrupt(static_cast<Interrupt>(why));
        lock.lock();
    }
}

// ---- The interpreter's memory: measured on its thread after collections

void CRubyInterpreter::StartMemoryAccount()
{
    int state = 0;
    rb_protect([](VALUE) -> VALUE { return rb_require("objspace"); }, Qnil, &state);
    if (state)
        rb_set_errinfo(Qnil);
    else
    {
        s_objectSpace = rb_const_get(rb_cObject, rb_intern("ObjectSpace"));
        s_memsizeOfAll = rb_intern("memsize_of_all");
    }
    // Memory grows through collections (the interpreter collects when its
    // objects or what they hold grow by a share): after each, a measure
    // is queued; it runs where the interpreter may walk its objects.
    s_collectionHook = rb_tracepoint_new(
        Qfalse, RUBY_INTERNAL_EVENT_GC_EXIT,
        [](VALUE, void* pHost) {
            rb_postponed_job_register_one(
                0, [](void* p) { static_cast<CRubyInterpreter*>(p)->AfterCollection(); }, pHost);
        },
        this);
    rb_gc_register_address(&s_collectionHook);
    rb_tracepoint_enable(s_collectionHook);
    MeasureInterpreterMemory();
}

size_t CRubyInterpreter::MeasureInterpreterMemory()
{
    const int64_t begin = ProcessorNs(CLOCK_THREAD_CPUTIME_ID);
    size_t bytes = 0;
    if (s_memsizeOfAll)
        bytes = NUM2SIZET(rb_funcall(s_objectSpace, s_memsizeOfAll, 0));
    else
        bytes = NUM2SIZET(rb_gc_stat(ID2SYM(rb_intern("heap_allocated_pages")))) * 16384;
    m_interpreterMemory.store(bytes);
    m_memoryPastCap.store(bytes > m_memoryLimit.load());
    m_lastMeasureCostNs = ProcessorNs(CLOCK_THREAD_CPUTIME_ID) - begin;
    m_lastMeasureCpuNs = ProcessorNs(CLOCK_PROCESS_CPUTIME_ID);
    return bytes;
}

void CRubyInterpreter::AfterCollection()
{
    // A walk over the objects costs about what a full collection does: at
    // most a tenth of the processor time goes to measuring. Counted in
    // processor time, not on the clock: on a busy machine a walk that was
    // preempted looks costly and a script filling memory would run on
    // unmeasured for as long.
    if (ProcessorNs(CLOCK_PROCESS_CPUTIME_ID) - m_lastMeasureCpuNs < 10 * m_lastMeasureCostNs)
        return;
    MeasureInterpreterMemory();
    if (!m_memoryPastCap.load())
        return;
    // The thread that took the memory is stopped: the running item, or a
    // script's own thread.
    if (rb_thread_current() == rb_thread_main())
        RequestInterrupt(Interrupt::Memory);
    else
        m_confinement.CurrentThreadPastMemoryCap();
}

void CRubyInterpreter::RequestInterrupt(Interrupt why)
{
    const uint64_t serial = m_runningSerial.load();
    if (serial == 0 || !m_threadMade)
        return;
    // Once per item and reason, then again every half second while the
    // script goes on (it may rescue the first).
    const int64_t now = NowNs();
    if (m_interruptSerial.load() == serial && m_interruptWhy.load() == int(why) &&
        now - m_lastSignalNs.load() < 500000000)
        return;
    m_interruptWhy.store(int(why));
    m_interruptSerial.store(serial);
    m_lastSignalNs.store(now);
    pthread_kill(m_thread, WatchdogSignal());
}

// ---- Judging an item: does its script run too long?

bool CRubyInterpreter::RunsTooLong(const CWork& work) const
{
    // The processor time the item took on the thread, against what its
    // poster allowed it: what a busy machine keeps from the thread is not
    // the script's doing. Without the thread's clock, the time on the clock
    // since it was queued.
    const int64_t began = work.beganProcessorNs.load();
    if (began >= 0)
    {
        const int64_t taken = m_threadClock != clockid_t(-1) ? ProcessorNs(m_threadClock) - began
                                                               : NowNs() - work.queuedNs;
        if (taken >= work.processorLimitNs)
            return true;
    }
    // One that holds the thread without the processor (it sleeps, it waits)
    // for the whole run limit runs too long all the same.
    return NowNs() - work.queuedNs >= int64_t(m_runWaitMs.load()) * 1000000;
}

bool CRubyInterpreter::JudgeAbandoned()
{
    if (!m_abandoned)
        return false;
    // Under the state lock, the running item is this one or none.
    const uint64_t serial = m_abandoned->serial.load();
    const bool running = serial != 0 && serial == m_runningSerial.load();
    if (!m_abandoned->runaway && (running || serial == 0) && RunsTooLong(*m_abandoned))
    {
        // Its poster has left: its component goes off as it ends.
        m_abandoned->runaway = true;
        m_abandoned->offWhenDone = true;
        m_changed.notify_all();     // a main-thread poster waiting on it stops waiting
    }
    // Interrupted once it runs.
    if (m_abandoned->runaway && running)
        RequestInterrupt(Interrupt::Time);
    return m_abandoned->runaway;
}

// ---- Posting

RubyPostOutcome CRubyInterpreter::Post(std::shared_ptr<CTimedEventBase> item)
{
    if (!item)
        return RubyPostOutcome::NotStarted;
    if (!m_started.load(std::memory_order_acquire) || !m_ready.load() || m_ended.load() || IsInterpreterThread())
        return RubyPostOutcome::NotStarted;
    CInst* pTarget = item->GetComponent();
    const int budgetMs = ScriptWaitBudgetMs();
    const auto begin = std::chrono::steady_clock::now();
    auto left = [&](int ms) {
        if (budgetMs < 0)
            return std::chrono::milliseconds(ms);
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
        return std::max(std::chrono::milliseconds(0), std::min(std::chrono::milliseconds(ms), std::chrono::milliseconds(budgetMs) - spent));
    };
    // Whatever makes a poster give up on its call, the audio block goes on;
    // a component goes off only when a script runs too long (RunsTooLong).
    CSingleLock poster(&m_posterLock);
    if (!poster.Lock(budgetMs < 0 ? kWaitForever : int(left(budgetMs).count())))
        return RubyPostOutcome::Refused;    // the poster ahead judges its own item
    auto work = std::make_shared<CWork>();
    work->item = std::move(item);
    {
        std::unique_lock<std::mutex> lock(m_stateLock);
        work->item->SetTime(m_nextStamp);
        m_nextStamp += 1.0;
        // Only an item a poster gave up on makes the thread busy. Anything
        // else ahead (items to destroy, a thread the system has not woken
        // yet) is queued work the new item simply follows.
        // A poster outside an audio block (the main thread: an edit, a
        // recompile) is not dropped for a call an audio block gave up on:
        // it waits until that call ends or is judged to run too long.
        const auto idleWait = budgetMs < 0 ? std::chrono::milliseconds(m_runWaitMs.load()) : left(kIdleWaitMs);
        if (!m_changed.wait_for(lock, idleWait,
                                [this] { return !m_abandoned || m_abandoned->runaway || m_ended.load(); }) ||
            m_abandoned || m_ended.load())
        {
            // A runaway holds the thread: the new item's component goes off
            // too, as a precaution. An item whose poster only ran out of
            // time (a busy machine gave its script little of the processor)
            // costs the new call, not the component.
            const bool switchOff = m_ended.load() || JudgeAbandoned();
            lock.unlock();
            if (switchOff)
                SwitchOff(pTarget);
            return RubyPostOutcome::Refused;
        }
        // The script may take the block's budget of the processor, however
        // much of it this poster spent waiting for others.
        const int runWaitMs = m_runWaitMs.load();
        work->queuedNs = NowNs();
        work->processorLimitNs = int64_t(budgetMs < 0 ? runWaitMs : std::min(budgetMs, runWaitMs)) * 1000000;
        m_queue.push_back(work);
        m_pushes.fetch_add(1, std::memory_order_release);
        m_idle = false;
    }
    m_changed.notify_all();
    bool done = SpinUntil([&] { return work->finished.load(std::memory_order_acquire); });
    if (!done)
    {
        std::unique_lock<std::mutex> lock(m_stateLock);
        done = m_changed.wait_for(lock, left(m_runWaitMs.load()), [&] { return work->done; });
    }
    bool runaway = false;
    if (!done)
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        done = work->done;
        if (!done)
        {
            // The thread keeps the item. A runaway is interrupted; one that
            // is not (yet) is judged again while it runs, and dropped with
            // what it scheduled when it ends.
            m_abandoned = work;
            runaway = JudgeAbandoned();
            work->offWhenDone = false;  // this poster switches it off
        }
    }
    if (!done)
    {
        if (runaway)
            SwitchOff(pTarget);
        return RubyPostOutcome::TimedOut;
    }
    HandOnEvents(*work);
    return RubyPostOutcome::Ran;
}

RubyPostOutcome CRubyInterpreter::Post(CTimedEventBase* pItem)
{
    return Post(std::shared_ptr<CTimedEventBase>(pItem));
}

void CRubyInterpreter::HandOnEvents(CWork& work)
{
    CInst* pTarget = work.item->GetComponent();
    CSynth* pSynth = pTarget ? pTarget->GetSynth() : nullptr;
    if (!pSynth)
        return;     // the work's destructor deletes them
    for (CTimedEventBase* pEvent : work.timed)
        pSynth->PostTimedEvent(pEvent);
    for (CTimedEventBase* pEvent : work.delayed)
        pSynth->PostDelayedTimedEvent(pEvent);
    work.timed.clear();
    work.delayed.clear();
}

void CRubyInterpreter::SwitchOff(CInst* pInst)
{
    if (auto* pScript = dynamic_cast<CInstRubyEditE*>(pInst))
        pScript->SetOff(true, true);
}

// ---- CScriptHost

void CRubyInterpreter::ReleaseItem(CTimedEventBase* pItem)
{
    if (!pItem)
        return;
    bool queued = false;
    if (pItem->IsReleasedOnScriptThread() && m_started.load() && m_ready.load() && !m_ended.load() &&
        !IsInterpreterThread())
    {
        auto work = std::make_shared<CWork>();
        work->item.reset(pItem);
        work->destroyOnly = true;
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            m_queue.push_back(work);
            m_idle = false;
        }
        m_changed.notify_all();
        queued = true;
    }
    if (!queued)
        delete pItem;
}

void CRubyInterpreter::PostOutputValue(CInst* pScript, int outIndex, ScriptValueHandle scriptValue, int32_t valueKey)
{
    auto* pComponent = dynamic_cast<CInstRubyEditE*>(pScript);
    if (!pComponent)
        return;
    auto* pItem = new CTimedEventRunRubySetOutValue(pComponent, outIndex, valueKey, static_cast<VALUE>(scriptValue), false);
    pComponent->PostRubyEvent(std::shared_ptr<CTimedEventBase>(pItem));
}

void CRubyInterpreter::SwitchOffExcessive(CInst* pScript)
{
    SwitchOff(pScript);
}

bool CRubyInterpreter::HasScriptError(CInst* pScript)
{
    auto* pComponent = dynamic_cast<CInstRubyEditE*>(pScript);
    return pComponent && !pComponent->GetErrorText().IsEmpty();
}

void CRubyInterpreter::DeleteScriptComponent(CInst* pScript)
{
    if (auto* pComponent = dynamic_cast<CInstRubyEditE*>(pScript))
        pComponent->PostCleanup();
    else
        delete pScript;
}

void CRubyInterpreter::QueueDeferredDeletion(CInstRubyEditE* pScript)
{
    auto work = std::make_shared<CWork>();
    work->item = std::make_shared<CTimedEventCleanupRuby>(pScript);
    work->deleteComponent = true;
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (m_started.load() && m_ready.load() && !m_ended.load() && !m_stopping)
        {
            m_queue.push_back(work);
            m_idle = false;
            queued = true;
        }
    }
    if (queued)
        m_changed.notify_all();
    // No thread to wait for (the interpreter has ended): nothing runs the
    // component's work any more, and it holds interpreter values no one
    // can release; it stays.
}

void CRubyInterpreter::FinishDeferredDeletion(CInst* pScript)
{
    // Its editors are windows: they go on the main thread.
    if (HasMainThread())
        PostToMainThread([pScript] { delete pScript; });
    else
        delete pScript;
}

ScriptValueHandle CRubyInterpreter::NilValue() const
{
    return static_cast<ScriptValueHandle>(Qnil);
}

void CRubyInterpreter::AppendPendingTimedEvent(CTimedEventBase* pEvent)
{
    if (pEvent)
        m_pendingTimed.push_back(pEvent);
}

void CRubyInterpreter::AppendPendingDelayedEvent(CTimedEventBase* pEvent)
{
    if (pEvent)
        m_pendingDelayed.push_back(pEvent);
}

// ---- RubyApi.h's host part

CInstRubyEditE* CurrentRubyComponent()
{
    CRubyInterpreter* pHost = FindRubyInterpreter();
    return pHost ? dynamic_cast<CInstRubyEditE*>(pHost->GetCurrentComponent()) : nullptr;
}

void AppendPendingTimedEvent(CTimedEventBase* pEvent)
{
    if (CRubyInterpreter* pHost = FindRubyInterpreter())
        pHost->AppendPendingTimedEvent(pEvent);
    else
        delete pEvent;
}

void AppendPendingDelayedEvent(CTimedEventBase* pEvent)
{
    if (CRubyInterpreter* pHost = FindRubyInterpreter())
        pHost->AppendPendingDelayedEvent(pEvent);
    else
        delete pEvent;
}
