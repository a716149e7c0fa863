// Waiting for a child process without ever waiting for good: a test that
// forks or spawns a helper (a server, a round of work in a fresh process)
// reaps it within a bound and kills what does not end. Header only.
#pragma once
#include <chrono>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The wait status of pid once it ends within bound; nothing when it is still
// running then (it is left running: the caller decides).
inline std::optional<int> WaitForChildWithin(pid_t pid, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;)
    {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return status;
        if (ended < 0 || std::chrono::steady_clock::now() >= deadline)
            return ended < 0 ? std::optional<int>(-1) : std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Ends pid with SIGKILL and reaps it, a few seconds at most (a process
// stuck in the kernel may take longer: it is then left as it is). True
// when it was reaped.
inline bool KillChild(pid_t pid)
{
    ::kill(pid, SIGKILL);
    return WaitForChildWithin(pid, std::chrono::seconds(5)).has_value();
}
