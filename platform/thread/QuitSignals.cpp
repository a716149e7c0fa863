// The signal-waiting thread behind the quit request, and the mask that keeps
// SIGINT and SIGTERM away from every other thread.
#include "platform/thread/QuitSignals.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace
{
// Never destroyed: the signal thread may still run while static objects go.
struct CQuitState
{
    std::mutex mutex;
    std::condition_variable arrived;
    bool requested = false;
};

CQuitState& State()
{
    static CQuitState* const s_pState = new CQuitState;
    return *s_pState;
}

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

// A thread that a library started with its own signal mask may still take
// a signal: the handler then notes the request (a handler may not notify),
// rather than the default action ending the process on the spot.
volatile std::sig_atomic_t s_handled = 0;

void NoteQuit(int)
{
    s_handled = 1;
}
}

void InstallQuitSignals()
{
    const sigset_t signals = QuitSignals();
    struct sigaction action {};
    action.sa_handler = NoteQuit;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    pthread_atfork(nullptr, nullptr, &UnblockInChild);
    std::thread([signals]
    {
        int number = 0;
        while (sigwait(&signals, &number) == 0)
        {
            CQuitState& state = State();
            std::lock_guard<std::mutex> lock(state.mutex);
            state.requested = true;
            state.arrived.notify_all();
        }
    }).detach();
}

bool IsQuitRequested()
{
    CQuitState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.requested || s_handled != 0;
}

void WaitForQuitRequest()
{
    CQuitState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    // The handler cannot wake the wait: look at its note now and then.
    while (!state.arrived.wait_for(lock, std::chrono::milliseconds(20),
                                   [&state] { return state.requested || s_handled != 0; }))
    {
    }
}
