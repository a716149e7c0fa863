// Biquad response curves: the magnitude (356) and phase (357) of
// H(z) = (a0 + a1 z^-1 + a2 z^-2) / (b0 + b1 z^-1 + b2 z^-2) at n
// frequencies from start towards end, as a float array for display.
#pragma once
#include "components/data/ArraySupport.h"
#include "core/Inst.h"

class CInstFactory;

// Inputs: 0-2 a0-a2, 3-5 b0-b2, 6 start, 7 end, 8 n, 9 sr, then logA
// (magnitude only) and logF. Built at the first pull, at each trigger with
// a new id and at new pull ids inside a fan-out. An n at or above
// kMaxArrayElements leaves the curve as it was (nothing fires).
class CInstBiquadCurve : public CInst
{
public:
    CInstBiquadCurve(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, bool phase)
        : CInst(pSynth, pParent, pSymbol, x, y), m_phase(phase)
    {
    }

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    bool TriggerOnConnect(int) override { return false; }

private:
    // False when n was beyond the limit (the result untouched).
    bool Compute(uint32_t id);

    bool m_phase;
    FloatVector m_result;
    CLazyResultIds m_ids;
};

class CInstBiquadFreq : public CInstBiquadCurve
{
public:
    CInstBiquadFreq(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstBiquadCurve(pSynth, pParent, pSymbol, x, y, false)
    {
    }
    CString GetDisplayName() override { return "Biquad Frequency Response"; }
    CString GetDescription() override { return "Biquad Frequency Response"; }
};

class CInstBiquadPhase : public CInstBiquadCurve
{
public:
    CInstBiquadPhase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstBiquadCurve(pSynth, pParent, pSymbol, x, y, true)
    {
    }
    CString GetDisplayName() override { return "Biquad Phase Response"; }
    CString GetDescription() override { return "Biquad Phase Response"; }
};

void RegisterBiquadCurveKinds(CInstFactory& factory);
