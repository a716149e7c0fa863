// "FFT Display" (26, linear frequency axis) and "FFT Display (logged)" (48,
// ten octaves up to the Nyquist frequency with frequency and decibel grid
// lines and the frequency of the strongest bin): the normalised decibel
// magnitudes of a float array's spectrum.
#pragma once
#include "components/gui/InstDispBase.h"

class CInstFactory;

class CInstDispFFT : public CInstDispBase
{
public:
    CInstDispFFT(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "FFT Display"; }
    CString GetDescription() override { return "Displays the FFT for an array of values"; }
    // The spectrum of the array pulled from input 0 (at least 2 values),
    // then an immediate redraw when the module is shown.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void DrawAxes(gfx::Graphics& graphics, float s) override;

    // The spectrum of values: C = the largest power of two not above the
    // count, N = C / 2 bins in decibels normalised to 0..1. False (nothing
    // changed) for fewer than 2 values.
    bool SetSpectrum(const float* values, int count);
    float GetLargest() const { return m_largest; }
    float GetSmallest() const { return m_smallest; }
    // Half the engine's sample rate; 22050 without an engine.
    float GetNyquist();

    // Decibels of a zero magnitude (silence) count as this floor, so that a
    // silent input draws a flat curve with finite labels.
    static constexpr float kFloorDecibels = -200.0f;

protected:
    CInstDispFFT(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, bool logged);
    // The spectrum of a one-period sine, shown until the first trigger; run
    // by the most derived constructor (OnSpectrum is virtual).
    void ShowPreview();
    // After the magnitudes: decibels, range, normalisation.
    void Normalise();
    virtual void OnSpectrum() {}

    bool m_logged;
    float m_largest = 0;
    float m_smallest = 0;
};

class CInstDispFFTLog2 : public CInstDispFFT
{
public:
    CInstDispFFTLog2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "FFT Display (logged)"; }
    CString GetDescription() override { return "Displays the logged FFT for a signal"; }
    void DrawAxes(gfx::Graphics& graphics, float s) override;

    float GetPeakFrequency() const { return m_peakFrequency; }
    // 1 + 0.1 log2(frequency / Nyquist): ten octaves across the plot.
    float FrequencyFraction(float frequency);
    // "%.1fK" of frequency / 1000 from 1000 Hz on, else "%.0f".
    static CString FrequencyLabel(float frequency);

protected:
    void OnSpectrum() override;

private:
    float m_peakFrequency = 0;
};

void RegisterFFTDisplayKinds(CInstFactory& factory);
