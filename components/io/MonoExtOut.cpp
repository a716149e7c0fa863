// CInstMonoExtOut: its entries in the engine's Mono Out list and the
// engine's compile it asks for on a relink.
#include "components/io/MonoExtOut.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/InstInput.h"

CInstMonoExtOut::CInstMonoExtOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    if (CSynth* pEngine = GetSynth())
        pEngine->AddMonoOut(this);
}

CInstMonoExtOut::~CInstMonoExtOut()
{
    if (CSynth* pEngine = GetSynth())
        pEngine->RemoveMonoOut(this);
}

void CInstMonoExtOut::Disable()
{
    CInst::Disable();
    if (CSynth* pEngine = GetSynth())
        pEngine->RemoveMonoOut(this);
}

void CInstMonoExtOut::Enable()
{
    if (CSynth* pEngine = GetSynth())
        pEngine->AddMonoOut(this);
    CInst::Enable();
}

int CInstMonoExtOut::L2R_ReLink(uint32_t passId, int /*inIndex*/)
{
    if (CSynth* pEngine = GetSynth())
        pEngine->CompileHostOutputs(passId);
    return 0;
}

void CInstMonoExtOut::L2R_LinkChanged(uint32_t /*passId*/, int /*inIndex*/)
{
    if (CInstInput* pInput = GetInputAt(0))
        pInput->R2L_SetInOutType(NewTriggerId(), ConnMono);
}
