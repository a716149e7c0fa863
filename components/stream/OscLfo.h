// The low-frequency oscillators Sine LFO and Ramp LFO, which update on
// every 4th sample, and the four-lane sine-table lookup that the sine
// readers of this folder share.
#pragma once
#include "codegen/InstDynBase2.h"

// x87 lookup of lanes 0-3: out0[k] = sine[int(out0[k]) & 65535].
CString SineLookupText();
// The gate that skips three samples in four (the counter in ECX).
extern const char kQuarterRateGate[];

CString SineLfoText();
CString RampLfoText();

// Main thread: construction. The Sine LFO's class code lives until exit.
class CInstPolySSine : public CInstDynBase2
{
public:
    CInstPolySSine(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolySSine() override;
    CString GetDisplayName() override { return "Sine LFO"; }
    CString GetDescription() override { return "Low frequency Sine wave oscillator"; }
    // For tests that rebuild the sine table: the next instance compiles afresh.
    static void FreeSharedCode();

private:
    static std::shared_ptr<CCode> s_pSharedCode;
};

class CInstPolySRamp : public CInstDynBase2
{
public:
    CInstPolySRamp(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolySRamp() override;
    CString GetDisplayName() override { return "Ramp LFO"; }
};
