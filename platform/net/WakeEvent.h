// A descriptor a thread waiting in poll() watches beside its socket, so
// that another thread can wake it at once (an eventfd).
#pragma once

class CWakeEvent
{
public:
    CWakeEvent();
    ~CWakeEvent();
    CWakeEvent(const CWakeEvent&) = delete;
    CWakeEvent& operator=(const CWakeEvent&) = delete;

    // Any thread: makes the descriptor readable until Clear.
    void Signal();
    // The waiting thread, after it woke.
    void Clear();
    // For poll(); -1 when the system gave no descriptor (then waits end only
    // by their own time-outs).
    int GetFd() const { return m_fd; }

private:
    int m_fd;
};
