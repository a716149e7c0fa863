// The callback door of a board handle.
#include "platform/devices/phidgets/CallbackGate.h"

// Counts callbacks in and out under one mutex; closing first bars new entries, then sleeps until
// the last Leave brings the count to zero, so each successful Enter needs exactly one Leave.
bool CCallbackGate::Enter()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed)
        return false;
    ++m_inside;
    return true;
}

void CCallbackGate::Leave()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (--m_inside == 0)
        m_left.notify_all();
}

void CCallbackGate::Close()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_closed = true;
    m_left.wait(guard, [this] { return m_inside == 0; });
}

void CCallbackGate::Open()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = false;
}
