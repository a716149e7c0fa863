// The registered event-code interpreter entry (see the header). The owner
// interface has no code of its own.
#include "asm/CodeNeighbours.h"

namespace
{
EventCodeRunner g_eventCodeRunner = nullptr;
}

void SetEventCodeRunner(EventCodeRunner runner)
{
    g_eventCodeRunner = runner;
}

EventCodeRunner GetEventCodeRunner()
{
    return g_eventCodeRunner;
}
