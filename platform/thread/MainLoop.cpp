// The main thread's identity, its GLib loop and work posted to it. Headless
// runs and tests use the same loop as display runs: GLib's default context.
// Timers and the periodic timer thread are elsewhere.
#include "platform/thread/MainLoop.h"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

namespace
{
std::atomic<std::thread::id> s_mainThread{};
std::atomic<bool> s_quitRequested{false};
std::atomic<UncaughtExceptionReporter> s_reporter{nullptr};

// How often RunMainLoopUntil wakes to look at its predicate when nothing
// else wakes the loop.
constexpr guint kPredicatePollMs = 2;

// Work on its way to the main thread. GLib's queue already orders the
// poster's writes before the main thread's reads, but with futexes of its
// own that ThreadSanitizer cannot follow; the flag, published after the
// work is written and read before it runs or goes, states that order in a
// form the checker sees (one atomic store and load a post).
class CPostedWork
{
public:
    explicit CPostedWork(std::function<void()> work) : m_work(std::move(work))
    {
        m_handedOver.store(true, std::memory_order_release);
    }
    const std::function<void()>& Take() const
    {
        m_handedOver.load(std::memory_order_acquire);
        return m_work;
    }

private:
    std::function<void()> m_work;
    std::atomic<bool> m_handedOver{false};
};

gboolean RunPostedWork(gpointer data)
{
    RunReportingExceptions(static_cast<CPostedWork*>(data)->Take());
    return G_SOURCE_REMOVE;
}

void DeletePostedWork(gpointer data)
{
    auto* pWork = static_cast<CPostedWork*>(data);
    pWork->Take();
    delete pWork;
}

gboolean KeepSource(gpointer /*data*/)
{
    return G_SOURCE_CONTINUE;
}

void ReportToStandardError(const char* what)
{
    std::fprintf(stderr, "Unhandled exception: %s\n", what);
    std::fflush(stderr);
}

// Destroys a source attached for the length of one call.
class CAttachedSource
{
public:
    explicit CAttachedSource(GSource* pSource) : m_pSource(pSource)
    {
        g_source_attach(m_pSource, g_main_context_default());
    }
    ~CAttachedSource()
    {
        g_source_destroy(m_pSource);
        g_source_unref(m_pSource);
    }
    CAttachedSource(const CAttachedSource&) = delete;
    CAttachedSource& operator=(const CAttachedSource&) = delete;

private:
    GSource* m_pSource;
};
}

bool InitMainThread()
{
    static std::mutex s_initLock;
    std::lock_guard<std::mutex> lock(s_initLock);
    const std::thread::id self = std::this_thread::get_id();
    const std::thread::id recorded = s_mainThread.load();
    if (recorded != std::thread::id())
        return recorded == self;
    // Owning the default context (never released) keeps g_main_context_invoke
    // and iteration by other threads from running main-thread work there.
    if (!g_main_context_acquire(g_main_context_default()))
        return false;
    s_mainThread.store(self);
    return true;
}

bool IsMainThread()
{
    return s_mainThread.load() == std::this_thread::get_id();
}

bool HasMainThread()
{
    return s_mainThread.load() != std::thread::id();
}

std::thread::id GetMainThreadId()
{
    return s_mainThread.load();
}

void RunMainLoop()
{
    if (!IsMainThread())
        return;
    GMainContext* pContext = g_main_context_default();
    while (!s_quitRequested.exchange(false))
        g_main_context_iteration(pContext, TRUE);
}

void QuitMainLoop()
{
    // The wake-up stays signalled until the loop polls, so a request that
    // races with the loop's check of the flag is not lost.
    s_quitRequested.store(true);
    g_main_context_wakeup(g_main_context_default());
}

void RunPendingWork()
{
    if (!IsMainThread())
        return;
    GMainContext* pContext = g_main_context_default();
    // A bounded number of rounds: work that posts work again cannot keep
    // the caller here for ever.
    for (int round = 0; round < 1000 && g_main_context_pending(pContext); round++)
        g_main_context_iteration(pContext, FALSE);
}

void RunMainLoopFor(int ms)
{
    RunMainLoopUntil([] { return false; }, ms);
}

bool RunMainLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (!IsMainThread())
        return done();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    GSource* pPoll = g_timeout_source_new(kPredicatePollMs);
    g_source_set_callback(pPoll, KeepSource, nullptr, nullptr);
    CAttachedSource poll(pPoll);
    GMainContext* pContext = g_main_context_default();
    while (!done())
    {
        if (timeoutMs >= 0 && Clock::now() >= deadline)
            return false;
        g_main_context_iteration(pContext, TRUE);
    }
    return true;
}

void PostToMainThread(std::function<void()> work)
{
    if (!work)
        return;
    // An idle source at default priority is what g_main_context_invoke
    // queues when it cannot run the work inline; queueing it ourselves keeps
    // the "never inline" promise on the main thread too. Sources of one
    // priority are dispatched in the order they were attached.
    GSource* pSource = g_idle_source_new();
    g_source_set_priority(pSource, G_PRIORITY_DEFAULT);
    g_source_set_callback(pSource, RunPostedWork, new CPostedWork(std::move(work)), DeletePostedWork);
    g_source_attach(pSource, g_main_context_default());
    g_source_unref(pSource);
}

void SetUncaughtExceptionReporter(UncaughtExceptionReporter reporter)
{
    s_reporter.store(reporter);
}

void RunReportingExceptions(const std::function<void()>& work)
{
    std::string what;
    try
    {
        work();
        return;
    }
    catch (const std::exception& e)
    {
        what = e.what();
    }
    catch (...)
    {
        what = "unknown exception";
    }
    UncaughtExceptionReporter reporter = s_reporter.load();
    (reporter != nullptr ? reporter : ReportToStandardError)(what.c_str());
}
