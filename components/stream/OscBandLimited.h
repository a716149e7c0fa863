// The band-limited table oscillators: Sawtooth, Sawtooth DB, Sawtooth HB,
// Triangle (interpolating, one compiled program per class) and Sawtooth NI
// (per instance, no interpolation). The tables are audio/OscTables.h's.
#pragma once
#include "codegen/InstDynBase2.h"

// Which table and which table choice an interpolating program uses.
enum class EBandLimitedWave
{
    Saw,            // harmonics below the Nyquist frequency
    SawDoubleBand,  // up to twice that bandwidth
    SawHalfBand,    // up to half of it
    Triangle,       // odd harmonics, from the triangle table
};

// The instructions an interpolating oscillator's text is written with.
enum class EBandLimitedForms
{
    X87,        // processors without SSE2
    Sse2,
    Sse41,      // SSE4.1 (and the SSE3 every such processor has)
    Avx,        // the SSE4.1 text with VEX three-operand forms where they save a copy
};
// The forms for this processor: Avx where it has AVX, Sse41 where it has
// SSE4.1, else Sse2 or X87.
EBandLimitedForms BandLimitedFormsOf(bool sse2);

// The program text of an interpolating oscillator. tableAddress is the
// 32-bit address the SSE texts embed: the guarded form of the wave's table
// (LoadSawGuardedTable, LoadTriGuardedTable in audio/OscTables.h); the
// SSE4.1 and AVX texts need it 4-byte aligned (else the SSE2 text is made).
// The x87 text reads the table itself by its registered name. Every form
// writes the same output and phase bits.
CString BandLimitedOscText(EBandLimitedWave wave, EBandLimitedForms forms, uint32_t tableAddress);
// The same text, one object shared by every oscillator that holds it.
CSharedCodeText SharedBandLimitedOscText(EBandLimitedWave wave, EBandLimitedForms forms, uint32_t tableAddress);
// The program text of Sawtooth NI.
CString SawNIText();

// Main thread: construction, BuildCode, ResetState. The per-class shared
// code is compiled by the first instance with an engine.
class CInstPolySaw : public CInstDynBase2
{
public:
    CInstPolySaw(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolySaw() override;
    // Loads the table (with an engine), builds the text for the engine's
    // processor and takes this instance's copy of the class's code.
    void BuildCode();
    CString GetDisplayName() override { return "Sawtooth"; }
    CString GetDescription() override;
    void ResetState() override { FreeSharedCode(); }
    // The next build of the class compiles afresh; instances keep their copies.
    static void FreeSharedCode();

private:
    static std::shared_ptr<CCode> s_pSharedCode;
};

class CInstPolySawDB : public CInstDynBase2
{
public:
    CInstPolySawDB(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolySawDB() override;
    void BuildCode();
    CString GetDisplayName() override { return "Sawtooth DB"; }
    CString GetDescription() override;
    void ResetState() override { FreeSharedCode(); }
    static void FreeSharedCode();

private:
    static std::shared_ptr<CCode> s_pSharedCode;
};

class CInstPolySaw2 : public CInstDynBase2
{
public:
    CInstPolySaw2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolySaw2() override;
    void BuildCode();
    CString GetDisplayName() override { return "Sawtooth HB"; }
    CString GetDescription() override;
    void ResetState() override { FreeSharedCode(); }
    static void FreeSharedCode();

private:
    static std::shared_ptr<CCode> s_pSharedCode;
};

class CInstPolyTri : public CInstDynBase2
{
public:
    CInstPolyTri(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolyTri() override;
    void BuildCode();
    CString GetDisplayName() override { return "Triangle"; }
    CString GetDescription() override;
    void ResetState() override { FreeSharedCode(); }
    static void FreeSharedCode();

private:
    static std::shared_ptr<CCode> s_pSharedCode;
};

// Per-instance program; the phase advances by the whole Freq value.
class CInstPolySawNI : public CInstDynBase2
{
public:
    CInstPolySawNI(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolySawNI() override;
    CString GetDisplayName() override { return "Sawtooth NI"; }
};
