// The signal-waiting thread behind the quit request, the mask that keeps
// SIGINT and SIGTERM away from every other thread, and the end of a quit
// that does not finish.
#include "platform/thread/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace
{
// Never destroyed: the signal thread may still run while static objects go.
struct CQuitState
{
    std::mutex mutex;
    std::condition_variable arrived;
};

CQuitState& State()
{
    static CQuitState* const s_pState = new CQuitState;
    return *s_pState;
}

// The number of the first quit signal, 0 before one came. Read and written
// by the handler too: a lock-free atomic is safe there.
std::atomic<int> s_firstSignal {0};
static_assert(std::atomic<int>::is_always_lock_free);

// The handler's word to the signal thread (a handler may not notify).
int s_wakePipe[2] = {-1, -1};

sigset_t QuitSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

void UnblockInChild()
{
    const sigset_t signals = QuitSignals();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

// Ends the process on the spot with the status a shell gives a process the
// signal ended. Async-signal-safe.
[[noreturn]] void EndAtOnce(int number, const char* pWhy, size_t length)
{
    if (write(STDERR_FILENO, pWhy, length) < 0)
    {
        // Nothing left to tell it to.
    }
    _exit(128 + number);
}

constexpr char kSecondSignal[] = "A second quit signal arrived while the program was quitting: it ends now.\n";
constexpr char kQuitTooLong[] = "The program did not finish quitting in time after the quit signal: it ends now.\n";

// Either way a signal arrives. True for the first: the orderly quit begins.
// A second one while the quit is in progress ends the process: whatever
// holds the quit up (a driver that does not close) holds the user no longer.
// Async-signal-safe.
bool TakeSignal(int number)
{
    int none = 0;
    if (s_firstSignal.compare_exchange_strong(none, number))
        return true;
    EndAtOnce(number, kSecondSignal, sizeof kSecondSignal - 1);
}

// A thread that a library started with its own signal mask may still take
// a signal: the handler then notes the request and wakes the signal thread,
// rather than the default action ending the process on the spot.
void NoteQuit(int number)
{
    const int saved = errno;
    if (TakeSignal(number))
    {
        const char byte = 0;
        if (write(s_wakePipe[1], &byte, 1) < 0)
        {
            // Full: the thread is awake already.
        }
    }
    errno = saved;
}

void WakeWaiters()
{
    CQuitState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.arrived.notify_all();
}

// The signal thread: takes the signals (and the handler's word), wakes the
// waiters for the first one and from then on gives the quit until the
// bound to finish.
void TakeQuitSignals(int signals, std::chrono::milliseconds quitBound)
{
    pollfd sources[2] = {{signals, POLLIN, 0}, {s_wakePipe[0], POLLIN, 0}};
    std::chrono::steady_clock::time_point deadline {};
    for (;;)
    {
        int timeout = -1;
        if (s_firstSignal.load() != 0)
        {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                EndAtOnce(s_firstSignal.load(), kQuitTooLong, sizeof kQuitTooLong - 1);
            timeout = int(left.count());
        }
        if (poll(sources, 2, timeout) <= 0)
            continue;
        bool first = false;
        signalfd_siginfo info {};
        if ((sources[0].revents & POLLIN) && read(signals, &info, sizeof info) == sizeof info)
            first = TakeSignal(int(info.ssi_signo));
        char bytes[16];
        if ((sources[1].revents & POLLIN) && read(s_wakePipe[0], bytes, sizeof bytes) > 0)
            first = true;
        if (first)
        {
            deadline = std::chrono::steady_clock::now() + quitBound;
            WakeWaiters();
        }
    }
}
}

void InstallQuitSignals(std::chrono::milliseconds quitBound)
{
    const sigset_t signals = QuitSignals();
    struct sigaction action {};
    action.sa_handler = NoteQuit;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0 || pipe2(s_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        // Out of descriptors this early: the handler alone takes the
        // signals (the quit is then not bounded).
        if (signalFd >= 0)
            close(signalFd);
        return;
    }
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    pthread_atfork(nullptr, nullptr, &UnblockInChild);
    std::thread(TakeQuitSignals, signalFd, quitBound).detach();
}

bool IsQuitRequested()
{
    return s_firstSignal.load() != 0;
}

void WaitForQuitRequest()
{
    CQuitState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    // Woken by the signal thread; the look now and then is for a run where
    // the handler alone takes the signals.
    while (!state.arrived.wait_for(lock, std::chrono::milliseconds(100), [] { return IsQuitRequested(); }))
    {
    }
}
