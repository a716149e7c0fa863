// CSynth's services to the schematic window that walk the shown module.
#include "audio/Synth.h"

#include "core/InstCustom.h"
#include "core/ModuleContents.h"

void CSynth::CreateControlWindows(CWnd* pParent, float zoom, int scrollX, int scrollY)
{
    CInstCustom* pShown = GetCurrentModule();
    if (!pShown || !pParent)
        return;
    pShown->GetContents()->CreateControlWindows(pParent, zoom, scrollX, scrollY);
}
