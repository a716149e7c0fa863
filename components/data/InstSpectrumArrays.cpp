// FFT, iFFT and the magnitude/phase converters, and their class table.
#include "components/data/InstSpectrumArrays.h"

#include "components/data/ArraySupport.h"
#include "core/FFT.h"
#include "core/InstFactory.h"
#include "core/InstOutput.h"

#include <algorithm>
#include <cmath>
#include <vector>

// ---- CInstTwoArrayResult

void CInstTwoArrayResult::SaveData(CArchive& ar)
{
    SaveArray(ar, m_first);
    SaveArray(ar, m_second);
}

void CInstTwoArrayResult::LoadData(CArchive& ar, int /*version*/)
{
    // Both arrays are emptied before either is read, so if reading ends during the first, the
    // second holds no results from before the load.
    m_first.clear();
    m_second.clear();
    LoadArray(ar, m_first, this, "first result array size");
    LoadArray(ar, m_second, this, "second result array size");
}

void CInstTwoArrayResult::PullPadded(uint32_t triggerId, FloatVector& a, FloatVector& b)
{
    // Both pointers start as null, so a missing input and an input that answers no array are both
    // treated as an empty array.
    FloatVector* arrays[2] = {};
    for (int i = 0; i < 2; i++)
    {
        if (CInstInput* pInput = GetInputAt(short(i)))
            arrays[i] = pInput->R2L_GetFloatArray(triggerId);
    }
    // Copies are taken because the pulled arrays belong to their source, and the padding below
    // would otherwise lengthen them there. Lengths 5 and 3 both become 5.
    a = arrays[0] ? *arrays[0] : FloatVector();
    b = arrays[1] ? *arrays[1] : FloatVector();
    const size_t n = std::max(a.size(), b.size());
    a.resize(n, 0.0f);
    b.resize(n, 0.0f);
}

// ---- CInstGraphFFTRI

void CInstGraphFFTRI::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    FloatVector re, im;
    PullPadded(triggerId, re, im);
    // This also protects the shift below: a length of 0 would leave bits at 0 and shift by -1.
    if (re.empty())
        return;
    int bits = 0;
    // Counts the binary digits of the length, so bits - 1 is the rounded-down base 2 logarithm.
    // For 1000 points bits is 10 and count is 512, the rest being ignored; for 8 points bits is 4
    // and count is 8.
    for (size_t n = re.size(); n != 0; n >>= 1)
        bits++;
    const size_t count = size_t(1) << (bits - 1);
    std::vector<double> dre(re.begin(), re.begin() + std::ptrdiff_t(count));
    std::vector<double> dim(im.begin(), im.begin() + std::ptrdiff_t(count));
    // The transform overwrites its two working arrays. Direction() is virtual, which is how the
    // inverse class shares this whole method.
    FFTComplex(Direction(), bits - 1, dre.data(), dim.data());
    m_first.assign(dre.begin(), dre.end());
    // Each output gets a new id of its own, so a receiver linked to both that drops repeated ids
    // still reacts twice. The matching pair is complete only from output 1's trigger on.
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    m_second.assign(dim.begin(), dim.end());
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstMagPhaseToRI

void CInstMagPhaseToRI::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    FloatVector mag, phase;
    PullPadded(triggerId, mag, phase);
    m_first.resize(mag.size());
    m_second.resize(mag.size());
    for (size_t k = 0; k < mag.size(); k++)
    {
        // Cosine and sine in extended precision, rounded to float before
        // the product.
        const long double p = phase[k];
        m_first[k] = float(std::cos(p)) * mag[k];
        m_second[k] = float(std::sin(p)) * mag[k];
    }
    // Both arrays are finished before anything is sent, and the two outputs share one id, so a
    // receiver may pull either result on the first trigger.
    const uint32_t id = RenewTriggerId(triggerId);
    GetOutputAt(0)->L2R_TriggerId(id);
    GetOutputAt(1)->L2R_TriggerId(id);
}

// ---- CInstRItoMagPhase

void CInstRItoMagPhase::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    FloatVector re, im;
    PullPadded(triggerId, re, im);
    m_first.resize(re.size());
    m_second.resize(re.size());
    for (size_t k = 0; k < re.size(); k++)
    {
        // For re = 3 and im = 4 this is 25 and the magnitude 5. The sum is held as a float, so a
        // part beyond about 1.8e19 makes the magnitude infinite.
        const float squares = im[k] * im[k] + re[k] * re[k];
        m_first[k] = float(std::sqrt(double(squares)));
        // atan of the float quotient: +-pi/2 for re = 0, NaN for 0/0; the
        // quadrant constants put the phase into [0, 2 pi).
        long double ph = std::atan(static_cast<long double>(im[k] / re[k]));
        // atan alone covers only -pi/2 to pi/2. The sign of re is tested first, since half a turn
        // is right for both quadrants on that side: re = -1, im = 1 gives -0.785 + 3.142 = 2.356.
        // With re = 1, im = -1 a full turn is added: -0.785 + 6.283 = 5.498. NaN passes through
        // unchanged.
        if (re[k] < 0.0f)
            ph += 3.1415926L;
        else if (im[k] < 0.0f)
            ph += 6.283185307L;
        m_second[k] = float(ph);
    }
    const uint32_t id = RenewTriggerId(triggerId);
    GetOutputAt(0)->L2R_TriggerId(id);
    GetOutputAt(1)->L2R_TriggerId(id);
}

// ---- The family's class table: type ids are stored in schematic files.

static const CInstClassRow s_spectrumClasses[] =
{
    { "CInstGraphFFTRI", &CreateInst<CInstGraphFFTRI> },        // 479
    { "CInstGraphIFFTRI", &CreateInst<CInstGraphIFFTRI> },      // 480
    { "CInstRItoMagPhase", &CreateInst<CInstRItoMagPhase> },    // 503
    { "CInstMagPhaseToRI", &CreateInst<CInstMagPhaseToRI> },    // 504
};

void RegisterSpectrumArrayKinds(CInstFactory& factory)
{
    factory.AddClasses(s_spectrumClasses);
}
