// The low-frequency oscillators Sine LFO and Ramp LFO, which update on
// every 4th sample, and the four-lane sine-table lookup that the sine
// readers of this folder share.
#pragma once
#include "codegen/InstDynBase2.h"

#include <functional>

// Lookup of lanes 0-3 from the positions in xmm0 (table samples, rounded to
// nearest): out0[k] = sine[int(xmm0[k]) & 65535]. The SSE2 text gathers the
// four values in xmm4 (xmm6, xmm7 scratch) and stores out0 once; the x87
// text stores and converts lane by lane. Its declarations go first in the
// text; the SSE2 text takes the component forms (movss).
CString SineLookupDeclarations(bool sse2);
CString SineLookupText(bool sse2);
// The SSE2 gather alone: the floats at index[k] (plus the table symbol
// table when not null) into out0, as SineLookupText describes.
CString GatherLanesText(const char* index, const char* table);
// The same gather from any addresses: laneAddress(k) is the text that
// leaves lane k's address in eax (it may use ebx, never xmm4, xmm6, xmm7);
// finish runs on the gathered xmm4 before it is stored to out0.
CString GatherLanesText(const std::function<CString(int lane)>& laneAddress, const char* finish);
// The gate that skips three samples in four (the counter in ECX).
extern const char kQuarterRateGate[];

CString SineLfoText(bool sse2);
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
