// Table approximations of stream functions: Poly Sine and Poly Cosine (a
// quarter period, every 4th sample) and Poly Tangent (a full-period cosine,
// every sample). Pitch to Freq is PitchToFreq.h's.
#pragma once
#include "codegen/InstDynBase2.h"

enum class ESineApprox
{
    Sine,
    Cosine,
    Tangent,
};

// sse2 picks the lookup's SSE2 or x87 text (SineLookupText).
CString SineApproxText(ESineApprox function, bool sse2);

// Main thread: construction. Code per instance.
class CInstDynMathSine : public CInstDynBase2
{
public:
    CInstDynMathSine(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynMathSine() override;
    CString GetDisplayName() override { return "Poly Sine"; }
};

class CInstDynMathCosine : public CInstDynBase2
{
public:
    CInstDynMathCosine(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynMathCosine() override;
    CString GetDisplayName() override { return "Poly Cosine"; }
};

class CInstDynMathTan : public CInstDynBase2
{
public:
    CInstDynMathTan(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynMathTan() override;
    CString GetDisplayName() override { return "Poly Tangent"; }
};
