// The response curves: frequencies, squared magnitudes and phases in
// double precision, each result a float.
#include "components/data/InstBiquadCurves.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <cmath>

namespace
{

struct BiquadInputs
{
    double a[3];
    double b[3];
    double start;
    double end;
    int32_t n;
    double sampleRate;
    bool logAmplitude;
    bool logFrequency;
};

// |c0 + c1 e^-iw + c2 e^-2iw|^2.
double SquaredMagnitude(const double c[3], double w)
{
    // The product with the conjugate, written out in cosines. Check at w = 0 with c = {1, 2, 1}: 6
    // + 2 * 4 + 2 = 16, the square of 1 + 2 + 1.
    return c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + 2.0 * (c[0] * c[1] + c[1] * c[2]) * std::cos(w) +
           2.0 * c[0] * c[2] * std::cos(2.0 * w);
}

double Frequency(const BiquadInputs& in, int i)
{
    if (in.logFrequency)
    {
        // Evenly spaced exponents, so start and end must be above zero. From 10 to 1000 with n = 4
        // the exponents are 1, 1.5, 2 and 2.5; end itself is not reached.
        const float ls = static_cast<float>(std::log10(in.start));
        const float le = static_cast<float>(std::log10(in.end));
        return std::pow(10.0, ls + i * (double(le) - ls) / in.n);
    }
    return in.start + i * (in.end - in.start) / in.n;
}

// atan2(real part, minus the imaginary part): the argument of H plus pi/2.
double Phase(const BiquadInputs& in, double w, double d)
{
    const double* a = in.a;
    const double* b = in.b;
    // H is the numerator times the conjugate denominator over d. c0 to c2 are the cosine terms of
    // its real part; s1 and s2 give the negated imaginary part, with sin(2w) written as 2 sin(w)
    // cos(w).
    const double c0 = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double c1 = a[0] * b[1] + a[1] * b[0] + a[1] * b[2] + a[2] * b[1];
    const double c2 = a[0] * b[2] + a[2] * b[0];
    const double s1 = a[1] * b[0] - a[0] * b[1] + a[2] * b[1] - a[1] * b[2];
    const double s2 = 2.0 * (a[2] * b[0] - a[0] * b[2]);
    const double p = (c0 + c1 * std::cos(w) + c2 * std::cos(2.0 * w)) / d;
    const double q = std::sin(w) * (s1 + s2 * std::cos(w)) / d;
    return std::atan2(p, q);
}

}

bool CInstBiquadCurve::Compute(uint32_t id)
{
    BiquadInputs in{};
    int index = 0;
    for (double& value : in.a)
        value = GetInputConnector(index++)->R2L_GetFloat(id);
    for (double& value : in.b)
        value = GetInputConnector(index++)->R2L_GetFloat(id);
    in.start = GetInputConnector(6)->R2L_GetFloat(id);
    in.end = GetInputConnector(7)->R2L_GetFloat(id);
    in.n = GetInputConnector(8)->R2L_GetInt(id);
    in.sampleRate = GetInputConnector(9)->R2L_GetFloat(id);
    if (!m_phase)
        in.logAmplitude = GetInputConnector(10)->R2L_GetBoolean(id);
    // The phase variant has no logA input, so logF moves up from 11 to 10.
    in.logFrequency = GetInputConnector(m_phase ? 10 : 11)->R2L_GetBoolean(id);
    // Tested before the clear, so a refused n keeps the last curve. Zero or a negative n passes:
    // the loop does not run, the curve is empty and Compute answers true.
    if (in.n >= kMaxArrayElements)
        return false;

    // The flag ties the unlock to the lock, so no return may be added between the two.
    const bool locked = !m_phase && GetSynth() != nullptr;
    if (locked)
        GlobalAudioLock();
    m_result.clear();
    for (int i = 0; i < in.n; i++)
    {
        // Angle per sample: 11025 Hz at a rate of 44100 gives pi / 2.
        const double w = 2.0 * M_PI * Frequency(in, i) / in.sampleRate;
        const double d = SquaredMagnitude(in.b, w);
        double value;
        // The magnitude is a ratio of squares, so 10 rather than 20 scales the logarithm: a ratio
        // of 100 gives 20 dB.
        if (m_phase)
            value = Phase(in, w, d);
        else
            value = in.logAmplitude ? 10.0 * std::log10(SquaredMagnitude(in.a, w) / d) : SquaredMagnitude(in.a, w) / d;
        m_result.push_back(static_cast<float>(value));
    }
    if (locked)
        GlobalAudioUnlock();
    return true;
}

void CInstBiquadCurve::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    if (m_ids.TriggerBuilds(triggerId) && Compute(triggerId))
        GetOutputAt(0)->L2R_TriggerId(triggerId);
}

FloatVector* CInstBiquadCurve::R2L_GetFloatArray(uint32_t triggerId, int /*outIndex*/)
{
    if (m_ids.PullBuilds(triggerId, InFanOut(), true))
        Compute(triggerId);
    return &m_result;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstBiquadFreq", &CreateInst<CInstBiquadFreq> },    // 356
    { "CInstBiquadPhase", &CreateInst<CInstBiquadPhase> },  // 357
};
}

void RegisterBiquadCurveKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
