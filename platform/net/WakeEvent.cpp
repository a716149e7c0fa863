/*
 * A non-blocking eventfd backs the event: Signal adds to its counter, so repeated signals merge
 * into one wake-up, and Clear's single read empties it.
 */
#include "platform/net/WakeEvent.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

CWakeEvent::CWakeEvent() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

CWakeEvent::~CWakeEvent()
{
    if (m_fd >= 0)
        close(m_fd);
}

void CWakeEvent::Signal()
{
    const uint64_t one = 1;
    if (m_fd >= 0)
        (void)!write(m_fd, &one, sizeof one);
}

void CWakeEvent::Clear()
{
    uint64_t count = 0;
    if (m_fd >= 0)
        (void)!read(m_fd, &count, sizeof count);
}
