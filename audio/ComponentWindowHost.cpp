// Finding the component host: the engine keeps its window as a redraw
// target; the window implements both interfaces.
#include "audio/ComponentWindowHost.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"

CComponentWindowHost* GetComponentWindowHost(CSynth* pSynth)
{
    CRedrawTarget* pTarget = pSynth ? pSynth->GetSchematicWnd() : nullptr;
    return dynamic_cast<CComponentWindowHost*>(pTarget);
}
