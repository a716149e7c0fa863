// CSynth: the forwarding of timed events to the engine's scheduler.
#include "audio/Synth.h"

#include "core/TimedEventQueue.h"

void CSynth::PostTimedEvent(CTimedEventBase* pEvent)
{
    m_pScheduler->Post(pEvent);
}

void CSynth::PostDelayedTimedEvent(CTimedEventBase* pEvent)
{
    m_pScheduler->PostDelayed(pEvent);
}

double CSynth::GetTimedEventTime() const
{
    return m_pScheduler->GetTime();
}

void CSynth::CancelTimedEvents(const CInst* pInst)
{
    if (m_pScheduler)
        m_pScheduler->RemoveEventsFor(pInst);
}
