// The Sine oscillator (sine table, no interpolation, phase input, hard
// sync) and the Ramp (the phase itself). The LFO variants are OscLfo.h's.
#pragma once
#include "codegen/InstDynBase2.h"

// The Sine's program text: SSE2 index arithmetic or x87 conversions;
// sineAddress is the 32-bit address the SSE2 text embeds.
CString SineOscText(bool sse2, uint32_t sineAddress);
CString RampOscText();

// Main thread: construction, BuildCode, ResetState.
class CInstDynSine : public CInstDynBase2
{
public:
    CInstDynSine(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynSine() override;
    void BuildCode();
    CString GetDisplayName() override { return "Sine"; }
    CString GetDescription() override { return "Basic Sine wave oscillator"; }
    void ResetState() override { FreeSharedCode(); }
    static void FreeSharedCode();

private:
    static std::shared_ptr<CCode> s_pSharedCode;
};

class CInstDynRamp : public CInstDynBase2
{
public:
    CInstDynRamp(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynRamp() override;
    void BuildCode();
    CString GetDisplayName() override { return "Ramp"; }
    CString GetDescription() override { return "Non-bandlimited ramp wave running between zero and one"; }
};
