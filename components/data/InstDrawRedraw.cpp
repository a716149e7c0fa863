// The redraw base: immediate or deferred redraws, and the View pass-through.
#include "components/data/InstDrawRedraw.h"

#include "audio/Synth.h"
#include "settings/ProcessFlags.h"

// RequestRedraw either calls DoRedraw or sets one flag that Tick consumes; both check the engine's
// state, so a deferred request whose tick falls within a rebuild is dropped.
void CInstDrawRedraw::RequestRedraw()
{
    CSynth* pSynth = GetSynth();
    if (pSynth == nullptr || pSynth->IsRebuilding() || pSynth->AreRedrawsSuspended())
    {
        m_pending = false;
        return;
    }
    if (IsDeferRedraws())
    {
        m_pending = true;
        return;
    }
    m_pending = false;
    DoRedraw();
}

void CInstDrawRedraw::Tick()
{
    if (!m_pending)
        return;
    // Cleared before DoRedraw, so a request deferred during that redraw survives until the next
    // tick.
    m_pending = false;
    CSynth* pSynth = GetSynth();
    if (pSynth != nullptr && !pSynth->IsRebuilding() && !pSynth->AreRedrawsSuspended())
        DoRedraw();
}
