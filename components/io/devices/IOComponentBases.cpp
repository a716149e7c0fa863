/*
 * Puts the event-driven and serial device bases on the running list as they are constructed, and
 * passes their StopRunning straight to CInst for derived kinds to extend.
 */
#include "components/io/devices/IOComponentBases.h"

CInstIOComponentBase::CInstIOComponentBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : TDeviceRunState(pSynth, pParent, pSymbol, x, y)
{
    AddToRunningList();
}

void CInstIOComponentBase::StopRunning()
{
    CInst::StopRunning();
}

CInstComPortBase::CInstComPortBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : TDeviceRunState(pSynth, pParent, pSymbol, x, y)
{
    AddToRunningList();
}

void CInstComPortBase::StopRunning()
{
    CInst::StopRunning();
}
