/*
 * Turns a float array into a normalised decibel curve on a linear or a logarithmic frequency axis.
 * A trigger pulls the array, SetSpectrum transforms it, and Normalise converts the bins to
 * decibels, records their range, calls OnSpectrum and scales them to 0..1 for the base class to
 * draw. The logged display finds the strongest bin in OnSpectrum and uses that peak and the
 * recorded range later, when DrawAxes labels its grid. Until a spectrum arrives, both show that of
 * a sine set up by their constructors.
 */
#include "components/gui/InstDispFFT.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "core/FFT.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr int kPreviewPoints = 512;
constexpr int kBins = 256;
constexpr float kPi = 3.14159f;
constexpr float kNoEngineNyquist = 22050.0f;
constexpr float kFrequencyLines[] = { 55, 110, 220, 440, 880, 1760, 3520, 7040, 14080 };
constexpr float kDecibelLines[] = { 0, -3, -12, -24, -36, -48, -60, -72, -84, -96, -108, -120 };

CString Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return CString(text);
}

// The one-period sine the displays show until their first spectrum.
std::vector<float> PreviewValues(bool rescale)
{
    std::vector<float> v(kPreviewPoints);
    for (int i = 0; i < kPreviewPoints; i++)
        v[i] = std::sin(2 * kPi * static_cast<float>(i) / kPreviewPoints);
    if (rescale)
    {
        // Both limits are taken before the loop, which overwrites the values. A sine from -1 to 1
        // has its swing halved and min added: 1 becomes 0, 0 becomes -0.5 and -1 stays -1.
        const float max = FloatArrayMax(v.data(), kPreviewPoints);
        const float min = FloatArrayMin(v.data(), kPreviewPoints);
        for (float& x : v)
            x = (x - min) / (max - min) + min;
    }
    return v;
}
}

CInstDispFFT::CInstDispFFT(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDispFFT(pSynth, pParent, pSymbol, x, y, false)
{
    ShowPreview();
}

// Shows no preview itself: during this constructor the virtual call in Normalise would still reach
// the empty OnSpectrum, and the logged display would get no peak.
CInstDispFFT::CInstDispFFT(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, bool logged)
    : CInstDispBase(pSynth, pParent, pSymbol, x, y), m_logged(logged)
{
    // Normalised values run from 0 to 1, so there is no centre line. The logged display keeps one
    // grid unit free under the plot for its frequency tags.
    m_bipolar = false;
    m_logFrequency = logged;
    if (logged)
        m_bottomMargin = 1.0f;
}

void CInstDispFFT::ShowPreview()
{
    m_data = PreviewValues(!m_logged);
    m_count = kBins;
    FloatArrayMagnitudeSpectrum(m_data.data(), kPreviewPoints);
    Normalise();
}

float CInstDispFFT::GetNyquist()
{
    CSynth* pSynth = GetSynth();
    return pSynth ? pSynth->GetSampleRate() / 2 : kNoEngineNyquist;
}

void CInstDispFFT::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    CInstInput* pIn = GetInputCount() > 0 ? GetInputAt(0) : nullptr;
    const FloatVector* pArray = pIn ? pIn->R2L_GetFloatArray(triggerId) : nullptr;
    // Without an array, or with fewer than 2 values, the previous curve stays and no redraw is
    // requested.
    if (!pArray || !SetSpectrum(pArray->data(), static_cast<int>(pArray->size())))
        return;
    CSynth* pSynth = GetSynth();
    if (pSynth && IsInCurrentModule())
    {
        RedrawRequest request;
        request.item = this;
        request.navigator = true;
        pSynth->RedrawNow(request);
    }
}

bool CInstDispFFT::SetSpectrum(const float* values, int count)
{
    if (!values || count < 2)
        return false;
    // 1000 values give c = 512 and log2c = 9: the last 488 are left out and 256 bins are shown.
    int c = 1, log2c = 0;
    while (c * 2 <= count)
    {
        c *= 2;
        log2c++;
    }
    std::vector<double> re(values, values + c), im(c, 0.0);
    FFTComplex(1, log2c, re.data(), im.data());
    m_data.assign(c, 0.0f);
    // The spectrum of real input mirrors itself in the upper half, so only the lower half is
    // drawn.
    m_count = c / 2;
    // The factor c shifts all decibels by the same amount, so it moves the labels of the logged
    // display but not the shape of a curve that stays above the floor.
    const double scale = m_logged ? c : 1.0;
    const int bins = m_logged ? c : m_count;
    for (int k = 0; k < bins; k++)
        m_data[k] = static_cast<float>(std::hypot(scale * re[k], scale * im[k]));
    Normalise();
    return true;
}

void CInstDispFFT::Normalise()
{
    const int n = m_count;
    FloatArrayToDecibels(m_data.data(), n);
    // A negated test because NaN compares false with everything; a plain less-than would let it
    // through into the range.
    for (int k = 0; k < n; k++)
        if (!(m_data[k] >= kFloorDecibels))     // -inf of a zero bin, NaN
            m_data[k] = kFloorDecibels;
    m_largest = FloatArrayMax(m_data.data(), n);
    m_smallest = FloatArrayMin(m_data.data(), n);
    // Called once the range is known and while m_data still holds decibels.
    OnSpectrum();
    const float range = m_largest - m_smallest;
    // In a range from -120 to -20, a bin at -45 becomes 0.75. When all bins are equal there is no
    // range to divide by, and the curve lies flat on the bottom.
    for (int k = 0; k < n; k++)
        m_data[k] = range > 0 ? (m_data[k] - m_smallest) / range : 0.0f;
}

void CInstDispFFT::DrawAxes(gfx::Graphics& graphics, float s)
{
    DrawVerticalGridLine(graphics, s, 0.5f, CString(), false);
}

// ---- The logged display

CInstDispFFTLog2::CInstDispFFTLog2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDispFFT(pSynth, pParent, pSymbol, x, y, true)
{
    ShowPreview();
}

void CInstDispFFTLog2::OnSpectrum()
{
    // Bin k stands for k / m_count of the Nyquist frequency: bin 32 of 256 at 22050 is 2756.25 Hz.
    m_peakFrequency = static_cast<float>(FloatArrayMaxIndex(m_data.data(), m_count)) / m_count * GetNyquist();
}

float CInstDispFFTLog2::FrequencyFraction(float frequency)
{
    // The same mapping DrawZoomed applies to the points of the curve; change both together or the
    // lines no longer match it. With a Nyquist frequency of 22050, 55 Hz lies at about 0.135.
    return 1 + 0.1f * std::log2(frequency / GetNyquist());
}

CString CInstDispFFTLog2::FrequencyLabel(float frequency)
{
    // 1760 reads "1.8K" and 880 reads "880".
    return frequency >= 1000 ? Format("%.1fK", frequency / 1000) : Format("%.0f", frequency);
}

void CInstDispFFTLog2::DrawAxes(gfx::Graphics& graphics, float s)
{
    for (float f : kFrequencyLines)
        DrawVerticalGridLine(graphics, s, FrequencyFraction(f), FrequencyLabel(f), false);
    // A peak in bin 0 (0 Hz) lies at minus infinity: no line.
    if (m_peakFrequency > 0)
        DrawVerticalGridLine(graphics, s, FrequencyFraction(m_peakFrequency), Format("%.3f", m_peakFrequency), true);
    // Fixed decibel lines appear only inside the recorded range: from -100 to 0, the -24 line lies
    // 0.24 below the top. A flat spectrum gets just the two outer lines.
    const float range = m_largest - m_smallest;
    if (range > 0)
        for (float db : kDecibelLines)
            if (db >= m_smallest && db <= m_largest)
                DrawHorizontalGridLine(graphics, s, 1 - (db - m_smallest) / range, Format("%.0f", db), false);
    DrawHorizontalGridLine(graphics, s, 0, Format("%.2f", m_largest), false);
    DrawHorizontalGridLine(graphics, s, 1, Format("%.2f", m_smallest), false);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstDispFFT", &CreateInst<CInstDispFFT> },              // 26
    { "CInstDispFFTLog2", &CreateInst<CInstDispFFTLog2> },      // 48
};
}

void RegisterFFTDisplayKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
