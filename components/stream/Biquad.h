// The two-pole, two-zero low-pass filters: Biquad Filter (coefficients of
// its own every 4th sample, two sections in series), Filter Coefficients
// (the five coefficients as streams) and Biquad Filter Coeff (one section
// whose coefficients arrive as streams). Their programs read the sine table
// (audio/OscTables.h) and use the processor's approximate reciprocal.
#pragma once
#include "codegen/InstDynBase2.h"

#include <memory>

enum class EBiquadProgram
{
    Filter,         // Biquad Filter, ids 47 and 79
    Coefficients,   // Filter Coefficients, id 41
    Section,        // Biquad Filter Coeff, id 40
};

// The instructions the texts are written with: two-operand SSE, or the VEX
// three-operand forms on processors with AVX (fewer loads and copies in the
// sections and in the coefficient work, the same bits: every product and
// sum in the SSE text's order).
enum class EBiquadForms
{
    Sse,
    Avx,
};
// Avx where the processor has AVX (asked once), else Sse.
EBiquadForms BiquadFormsOfProcessor();

// The program text of each component. The resonance is clamped to
// kBiquadMinQ before its reciprocal, so Res 0 (or an unlinked Res) gives
// finite coefficients instead of a NaN that would stick in the delay cells.
CString BiquadProgramText(EBiquadProgram program, EBiquadForms forms = EBiquadForms::Sse);
constexpr float kBiquadMinQ = 0.001f;

// Main thread: construction. Code shared by the class until a component
// needs its own copy; ResetState releases the class's copy.
class CInstFilterLP : public CInstDynBase2
{
public:
    CInstFilterLP(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstFilterLP() override;
    CString GetDisplayName() override { return "Biquad Filter"; }
    CString GetDescription() override
    {
        return "A low pass biquad IIR filter using 2 poles, 2 zeros and 12dB per octave";
    }
    void ResetState() override { s_code.reset(); }

private:
    static std::shared_ptr<CCode> s_code;
};

class CInstDynFilterCoefs : public CInstDynBase2
{
public:
    CInstDynFilterCoefs(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynFilterCoefs() override;
    CString GetDisplayName() override { return "Filter Coefficients"; }
    CString GetDescription() override
    {
        return "Calculates the coefficients used for a biquad IIR filter using 2 poles, 2 zeros and 12dB per octave";
    }
    void ResetState() override { s_code.reset(); }

private:
    static std::shared_ptr<CCode> s_code;
};

class CInstDynFilter2P2Z : public CInstDynBase2
{
public:
    CInstDynFilter2P2Z(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynFilter2P2Z() override;
    CString GetDisplayName() override { return "Biquad Filter Coeff"; }
    CString GetDescription() override
    {
        return "A coefficient controlled biquad filter using 2 poles, 2 zeros and 12dB per octave. The coefficients "
               "for this filter are taken as inputs";
    }
    void ResetState() override { s_code.reset(); }

private:
    static std::shared_ptr<CCode> s_code;
};

class CInstFactory;
// Registers 40, 41, 47 and 79; main thread, at start-up.
void RegisterBiquadKinds(CInstFactory& factory);
