// The signal-waiting thread behind the quit request, and the mask that keeps
// SIGINT and SIGTERM away from every other thread.
#include "platform/thread/QuitSignals.h"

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
}

void InstallQuitSignals()
{
    const sigset_t signals = QuitSignals();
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
    return state.requested;
}

void WaitForQuitRequest()
{
    CQuitState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    state.arrived.wait(lock, [&state] { return state.requested; });
}
