// FFTComplex, the interleaved transform behind fft_1d, the spectra of real
// float arrays, decibels and the extremes of float arrays.
#include "core/FFT.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{
bool IsPowerOfTwo(int n)
{
    // n & (n - 1) clears the lowest set bit: 8 & 7 is 0, but 6 & 5 is 4. The first test keeps out
    // 0, which would pass the second.
    return n >= 1 && (n & (n - 1)) == 0;
}

// The spectrum of values (imaginary parts zero) by fft_1d, into re and im.
bool RealSpectrum(const float* values, int count, std::vector<double>& re, std::vector<double>& im)
{
    // Checked before the vectors are sized, since a negative count would turn into a huge size_t.
    if (values == nullptr || !IsPowerOfTwo(count))
        return false;
    std::vector<double> reIn(values, values + count);
    std::vector<double> imIn(static_cast<size_t>(count), 0.0);
    re.assign(static_cast<size_t>(count), 0.0);
    im.assign(static_cast<size_t>(count), 0.0);
    return fft_1d(count, reIn.data(), imIn.data(), re.data(), im.data());
}

// Degrees, with the rules for bins whose parts are next to nothing.
float PhaseDegrees(double re, double im)
{
    constexpr double kTiny = 1e-18;
    if (std::fabs(re) < kTiny && std::fabs(im) < kTiny)
        return 0.0f;
    // atan covers only -90 to 90 degrees, so a negative re needs half a turn more: (-1, 1) gives
    // -45, then 135; (-1, -1) gives 45, then -135. With re at 0 the quotient is infinite and the
    // result is 90 or -90.
    double phi = std::atan(im / re) * 180.0 / M_PI;
    if (re < 0.0)
    {
        // A negative real bin (an imaginary part of 0, of either sign, or
        // next to it on the positive side) points at 180 degrees; atan alone
        // would give 0 or -0.
        if (im >= 0.0 && im < kTiny)
            phi = 180.0;
        else if (im < 0.0 && im > -kTiny)
            phi = -180.0;
        else if (im >= kTiny)
            phi += 180.0;
        else if (im <= -kTiny)
            phi -= 180.0;
    }
    return static_cast<float>(phi);
}
}

// Transforms 2^log2n values in place. Direction 1 uses the negative exponent and divides by n;
// another direction uses the positive one unscaled, so one after the other restores the input. The
// arrays must hold 2^log2n elements; nothing is checked.
int FFTComplex(int direction, int log2n, double* re, double* im)
{
    const long n = 1L << log2n;
    // Bit reversal.
    long j = 0;
    // j is i with its bits reversed: for n = 8 it runs 0, 4, 2, 6, 1, 5, 3. Swapping only when i <
    // j exchanges each pair once. The loop must stop before n - 1: there the carry below would
    // bring both j and k to 0 and never end.
    for (long i = 0; i < n - 1; i++)
    {
        if (i < j)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        long k = n >> 1;
        while (k <= j)
        {
            j -= k;
            k >>= 1;
        }
        j += k;
    }
    // Butterflies, the twiddle advanced by the half-angle recurrence.
    double c1 = -1.0;
    double c2 = 0.0;
    long l2 = 1;
    for (int l = 0; l < log2n; l++)
    {
        const long l1 = l2;
        l2 <<= 1;
        double u1 = 1.0;
        double u2 = 0.0;
        for (long m = 0; m < l1; m++)
        {
            // i and i1 are the matching elements of two neighbouring half-blocks of l1 values,
            // which merge into one block of l2.
            for (long i = m; i < n; i += l2)
            {
                const long i1 = i + l1;
                const double t1 = u1 * re[i1] - u2 * im[i1];
                const double t2 = u1 * im[i1] + u2 * re[i1];
                re[i1] = re[i] - t1;
                im[i1] = im[i] - t2;
                re[i] += t1;
                im[i] += t2;
            }
            const double z = u1 * c1 - u2 * c2;
            u2 = u1 * c2 + u2 * c1;
            u1 = z;
        }
        // c2 has to be computed before c1 is replaced, as both come from the old cosine. From c1 =
        // -1 the cosine goes to 0, then about 0.7071, halving the angle at each stage.
        c2 = std::sqrt((1.0 - c1) / 2.0);
        if (direction == 1)
            c2 = -c2;
        c1 = std::sqrt((1.0 + c1) / 2.0);
    }
    if (direction == 1)
    {
        for (long i = 0; i < n; i++)
        {
            re[i] /= static_cast<double>(n);
            im[i] /= static_cast<double>(n);
        }
    }
    return 1;
}

// Works in place on n complex values stored as real, imaginary pairs in data[1] to data[2n];
// data[0] is never touched. sign sets the sign of the exponent, and the result is not scaled. n
// must be a power of two, which fft_1d checks.
int FourierTransformInterleaved(double* data, int n, int sign)
{
    const long length = 2L * n;
    long j = 1;
    for (long i = 1; i < length; i += 2)
    {
        if (j > i)
        {
            std::swap(data[j], data[i]);
            std::swap(data[j + 1], data[i + 1]);
        }
        long m = length >> 1;
        while (m >= 2 && j > m)
        {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    // mmax counts doubles, not complex values, so 2 stands for blocks of one complex value and
    // each pass doubles it.
    long mmax = 2;
    while (length > mmax)
    {
        const long step = mmax << 1;
        const double theta = sign * 6.28318530717959 / static_cast<double>(mmax);
        const double s = std::sin(0.5 * theta);
        // wpr is cos(theta) - 1, written through the half-angle sine because subtracting from a
        // cosine close to 1 would lose digits at small angles.
        const double wpr = -2.0 * s * s;
        const double wpi = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (long m = 1; m < mmax; m += 2)
        {
            for (long i = m; i <= length; i += step)
            {
                const long k = i + mmax;
                const double tr = wr * data[k] - wi * data[k + 1];
                const double ti = wr * data[k + 1] + wi * data[k];
                data[k] = data[i] - tr;
                data[k + 1] = data[i + 1] - ti;
                data[i] += tr;
                data[i + 1] += ti;
            }
            // The update of wi needs wr as it was before this step.
            const double old = wr;
            wr += wr * wpr - wi * wpi;
            wi += wi * wpr + old * wpi;
        }
        mmax = step;
    }
    return 0;
}

bool fft_1d(int n, const double* reIn, const double* imIn, double* reOut, double* imOut)
{
    if (reIn == nullptr || imIn == nullptr || reOut == nullptr || imOut == nullptr || !IsPowerOfTwo(n))
        return false;
    std::vector<double> work(2 * static_cast<size_t>(n));
    for (int k = 0; k < n; k++)
    {
        work[2 * static_cast<size_t>(k)] = reIn[k];
        work[2 * static_cast<size_t>(k) + 1] = imIn[k];
    }
    // The transform counts from 1, so the shifted pointer makes its data[1] the first element of
    // work.
    FourierTransformInterleaved(work.data() - 1, n, 1);
    for (int k = 0; k < n; k++)
    {
        reOut[k] = work[2 * static_cast<size_t>(k)] / n;
        imOut[k] = work[2 * static_cast<size_t>(k) + 1] / n;
    }
    return true;
}

// Multiplying by count undoes fft_1d's division: eight values of 1.0 give 8 in bin 0 and 0
// elsewhere. All count bins are written over the input, the mirrored upper half included; on false
// the input is unchanged.
bool FloatArrayMagnitudeSpectrum(float* values, int count)
{
    std::vector<double> re, im;
    if (!RealSpectrum(values, count, re, im))
        return false;
    for (int k = 0; k < count; k++)
        values[k] = static_cast<float>(count * std::sqrt(re[k] * re[k] + im[k] * im[k]));
    return true;
}

// The phases follow fft_1d's positive exponent, so a sine with whole periods in the array comes
// out near +90 degrees in its lower bin, and a cosine near 0.
bool FloatArrayMagnitudePhase(float* values, float* phases, int count)
{
    std::vector<double> re, im;
    if (phases == nullptr || !RealSpectrum(values, count, re, im))
        return false;
    for (int k = 0; k < count; k++)
    {
        values[k] = static_cast<float>(count * std::sqrt(re[k] * re[k] + im[k] * im[k]));
        phases[k] = PhaseDegrees(re[k], im[k]);
    }
    return true;
}

// Converts in place as 20 * log10(value): 1 gives 0 and 10 gives 20. A zero becomes minus infinity
// and a negative value NaN; nothing clamps them.
void FloatArrayToDecibels(float* values, int count)
{
    if (values == nullptr)
        return;
    // Every step in single precision, 1/ln 10 included: taken in double it
    // is one float step off, and 10 would come out as 20.000002 dB.
    const float ln10 = static_cast<float>(std::log(10.0));
    const float scale = 1.0f / ln10;
    for (int i = 0; i < count; i++)
    {
        const float ln = static_cast<float>(std::log(static_cast<double>(values[i])));
        values[i] = (ln * 20.0f) * scale;
    }
}

// Needs at least one element, since values[0] is read before count matters. A NaN there stays the
// result, because every comparison with it is false; later NaNs are passed over.
float FloatArrayMax(const float* values, int count)
{
    float best = values[0];
    for (int i = 1; i < count; i++)
    {
        if (values[i] > best)
            best = values[i];
    }
    return best;
}

// The strict comparison keeps the first of equal maxima: 3, 7, 7 gives 1. Below two elements the
// answer is 0 without reading the array.
int FloatArrayMaxIndex(const float* values, int count)
{
    if (count < 2)
        return 0;
    int best = 0;
    for (int i = 1; i < count; i++)
    {
        if (values[i] > values[best])
            best = i;
    }
    return best;
}

// As with the maximum, values[0] must exist, and a NaN in it is returned.
float FloatArrayMin(const float* values, int count)
{
    float best = values[0];
    for (int i = 1; i < count; i++)
    {
        if (values[i] < best)
            best = values[i];
    }
    return best;
}

// Among equal minima the lowest index wins: 4, 2, 2 gives 1. An empty array also answers 0, so the
// caller must check count before using the index.
int FloatArrayMinIndex(const float* values, int count)
{
    if (count < 2)
        return 0;
    int best = 0;
    for (int i = 1; i < count; i++)
    {
        if (values[best] > values[i])
            best = i;
    }
    return best;
}
