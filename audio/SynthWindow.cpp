// CSynth's services to the schematic window that walk the shown module.
#include "audio/Synth.h"

#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"

void CSynth::CreateControlWindows(CWnd* pParent, float zoom, int scrollX, int scrollY)
{
    CInstCustom* pShown = GetCurrentModule();
    if (!pShown || !pParent)
        return;
    CModuleContents* pContents = pShown->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        if (CInst* pInst = pContents->GetInstAt(i))
            pInst->CreateControlWindow(pParent, zoom, scrollX, scrollY);
    }
}
