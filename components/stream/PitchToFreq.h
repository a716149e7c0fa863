// Pitch to Freq: a note number to a frequency relative to half the sampling
// rate, by a power series of the exponential and a shared sample-rate
// vector that the components keep up to date.
#pragma once
#include "codegen/InstDynBase2.h"

// The program text; vectorCellAddress is the 32-bit address of the cell
// that holds the vector's address (read at run time).
CString PitchToFreqText(uint32_t vectorCellAddress);

// Main thread: construction, enabling, sample-rate changes. The audio
// thread reads the vector, which is written float by float.
class CInstPitchToFreq : public CInstDynBase2
{
public:
    CInstPitchToFreq(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPitchToFreq() override;

    void Disable() override;
    void Enable() override;
    CString GetDisplayName() override { return "Pitch to Freq"; }
    CString GetDescription() override { return "Converts from pitch to frequency"; }
    void StopRunning() override;
    void StartRunning() override;
    // Every lane of the shared vector = 440 / (fs * 0.5), fs the engine's
    // sample rate (44100 without an engine).
    void OnSampleRateChanged() override;

    // The shared vector (four floats, 16-byte aligned); null while no
    // instance exists.
    static const float* GetRateVector();

private:
    static std::shared_ptr<CCode> s_pSharedCode;
    static int s_instanceCount;
};
