// The transforms against a plain DFT of the same convention, their fixed
// cases, the spectra's magnitudes and phases, decibels and extremes.
#include "core/FFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using Complex = std::complex<double>;

// Σ_j x_j e^(sign·2πi·jk/n) · scale.
std::vector<Complex> Dft(const std::vector<Complex>& x, int sign, double scale)
{
    const size_t n = x.size();
    std::vector<Complex> out(n);
    for (size_t k = 0; k < n; k++)
    {
        Complex sum = 0.0;
        for (size_t j = 0; j < n; j++)
            sum += x[j] * std::polar(1.0, sign * 2.0 * M_PI * double(j * k % n) / double(n));
        out[k] = sum * scale;
    }
    return out;
}

std::vector<Complex> Samples(size_t n)
{
    std::vector<Complex> x(n);
    for (size_t j = 0; j < n; j++)
        x[j] = Complex(std::sin(0.7 * double(j)) + 0.25 * double(j % 3), std::cos(1.3 * double(j)) - 0.5);
    return x;
}
}

TEST(FFTTest, BothTransformsMatchTheirPlainDft)
{
    for (int log2n : { 0, 1, 3, 6 })
    {
        const size_t n = size_t(1) << log2n;
        const std::vector<Complex> x = Samples(n);
        std::vector<double> re(n), im(n);
        for (size_t j = 0; j < n; j++)
        {
            re[j] = x[j].real();
            im[j] = x[j].imag();
        }
        struct CConvention { int direction; int sign; double scale; };
        for (const CConvention c : { CConvention{ 1, -1, 1.0 / double(n) }, CConvention{ -1, 1, 1.0 } })
        {
            std::vector<double> r = re, i = im;
            EXPECT_EQ(1, FFTComplex(c.direction, log2n, r.data(), i.data()));
            const std::vector<Complex> expected = Dft(x, c.sign, c.scale);
            for (size_t k = 0; k < n; k++)
            {
                EXPECT_NEAR(expected[k].real(), r[k], 1e-9) << "n " << n << " direction " << c.direction;
                EXPECT_NEAR(expected[k].imag(), i[k], 1e-9) << "n " << n << " direction " << c.direction;
            }
        }
        std::vector<double> reOut(n), imOut(n);
        ASSERT_TRUE(fft_1d(int(n), re.data(), im.data(), reOut.data(), imOut.data()));
        const std::vector<Complex> expected = Dft(x, 1, 1.0 / double(n));
        for (size_t k = 0; k < n; k++)
        {
            EXPECT_NEAR(expected[k].real(), reOut[k], 1e-9) << "fft_1d n " << n;
            EXPECT_NEAR(expected[k].imag(), imOut[k], 1e-9) << "fft_1d n " << n;
        }
    }
}

TEST(FFTTest, ImpulseSpreadsEvenlyAndComesBackUnscaled)
{
    std::vector<double> re = { 1, 0, 0, 0, 0, 0, 0, 0 }, im(8, 0.0);
    FFTComplex(1, 3, re.data(), im.data());
    for (size_t k = 0; k < 8; k++)
    {
        EXPECT_DOUBLE_EQ(0.125, re[k]);
        EXPECT_NEAR(0.0, im[k], 1e-15);
    }
    FFTComplex(-1, 3, re.data(), im.data());
    for (size_t k = 0; k < 8; k++)
        EXPECT_NEAR(k == 0 ? 1.0 : 0.0, re[k], 1e-15);
}

// Lengths that are no power of two and missing arrays are refused (the
// callers then show nothing) and nothing is written.
TEST(FFTTest, Fft1dRefusesWhatItCannotTransform)
{
    std::vector<double> a(8, 1.0), b(8, 0.0), c(8, -7.0), d(8, -7.0);
    EXPECT_FALSE(fft_1d(6, a.data(), b.data(), c.data(), d.data()));
    EXPECT_FALSE(fft_1d(0, a.data(), b.data(), c.data(), d.data()));
    EXPECT_FALSE(fft_1d(-8, a.data(), b.data(), c.data(), d.data()));
    EXPECT_FALSE(fft_1d(8, nullptr, b.data(), c.data(), d.data()));
    EXPECT_FALSE(fft_1d(8, a.data(), b.data(), c.data(), nullptr));
    EXPECT_EQ(std::vector<double>(8, -7.0), c);

    std::vector<float> values(6, 1.0f), phases(6);
    EXPECT_FALSE(FloatArrayMagnitudeSpectrum(values.data(), 6));
    EXPECT_FALSE(FloatArrayMagnitudePhase(values.data(), phases.data(), 6));
    EXPECT_FALSE(FloatArrayMagnitudeSpectrum(nullptr, 8));
    EXPECT_EQ(std::vector<float>(6, 1.0f), values);
}

TEST(FFTTest, SpectraOfRealArrays)
{
    std::vector<float> ones(8, 1.0f);
    ASSERT_TRUE(FloatArrayMagnitudeSpectrum(ones.data(), 8));
    EXPECT_FLOAT_EQ(8.0f, ones[0]);
    for (size_t k = 1; k < 8; k++)
        EXPECT_NEAR(0.0f, ones[k], 1e-6f);

    // A cosine at bin 2 of 16 and a sine at bin 5: magnitudes n/2, phases 0
    // and the sign this convention gives a sine.
    std::vector<float> values(16), phases(16);
    for (size_t j = 0; j < 16; j++)
        values[j] = float(std::cos(2 * M_PI * 2 * double(j) / 16) + std::sin(2 * M_PI * 5 * double(j) / 16));
    ASSERT_TRUE(FloatArrayMagnitudePhase(values.data(), phases.data(), 16));
    EXPECT_NEAR(8.0f, values[2], 1e-5f);
    EXPECT_NEAR(8.0f, values[5], 1e-5f);
    EXPECT_NEAR(0.0f, values[3], 1e-5f);
    EXPECT_NEAR(0.0f, phases[2], 1e-4f);
    EXPECT_NEAR(90.0f, phases[5], 1e-4f);

    // Bins next to nothing have no phase; the tiny-part rules decide.
    const float tiny[] = { 1, -1, 1, -1 };
    std::vector<float> t(tiny, tiny + 4), p(4);
    ASSERT_TRUE(FloatArrayMagnitudePhase(t.data(), p.data(), 4));
    EXPECT_EQ(0.0f, p[0]);
    EXPECT_NEAR(4.0f, t[2], 1e-6f);
    EXPECT_EQ(0.0f, p[1]);
}

// A bin that is a negative real number points at 180 degrees, never at the
// -0 that atan(0 / re) gives: X_1 of every two-element array, and the
// Nyquist bin whenever it is negative. Other bins keep their angle.
TEST(FFTTest, NegativeRealBinsHaveAPhaseOf180)
{
    // Bins 0 and n/2 of these short arrays come out of the transform exact;
    // NaN marks a bin whose rounding noise decides its angle.
    const float any = NAN;
    struct Case
    {
        std::vector<float> samples;
        std::vector<float> phases;
    };
    const Case cases[] = {
        { { 0, 1 }, { 0, 180 } },
        { { 1, 2 }, { 0, 180 } },
        { { -1, 0 }, { 180, 180 } },
        { { 2, -3 }, { 180, 0 } },
        { { 0, 1, 0, 1 }, { 0, any, 180, any } },
        { { 3, 1, 2, 1 }, { 0, any, 0, any } },
        { { 0, 1, 0, 0 }, { 0, 90, 180, -90 } },
    };
    for (const Case& c : cases)
    {
        std::vector<float> values = c.samples, phases(c.samples.size(), -999.0f);
        ASSERT_TRUE(FloatArrayMagnitudePhase(values.data(), phases.data(), int(values.size())));
        for (size_t k = 0; k < phases.size(); k++)
        {
            if (std::isnan(c.phases[k]))
                continue;
            EXPECT_NEAR(c.phases[k], phases[k], 1e-4f) << "bin " << k << " of " << ::testing::PrintToString(c.samples);
            EXPECT_FALSE(std::signbit(phases[k]) && phases[k] == 0.0f) << "bin " << k << " is -0";
        }
    }
}

TEST(FFTTest, DecibelsAndExtremes)
{
    std::vector<float> values = { 1.0f, 10.0f, 100.0f, 0.0f };
    FloatArrayToDecibels(values.data(), 4);
    // Single precision throughout gives the round figures exactly.
    EXPECT_EQ(0.0f, values[0]);
    EXPECT_EQ(20.0f, values[1]);
    EXPECT_EQ(40.0f, values[2]);
    EXPECT_TRUE(std::isinf(values[3]) && values[3] < 0);
    FloatArrayToDecibels(nullptr, 4);

    const float a[] = { 3, 7, 7, 1 };
    EXPECT_EQ(7.0f, FloatArrayMax(a, 4));
    EXPECT_EQ(1, FloatArrayMaxIndex(a, 4));
    EXPECT_EQ(1.0f, FloatArrayMin(a, 4));
    EXPECT_EQ(3.0f, FloatArrayMax(a, 1));
    EXPECT_EQ(0, FloatArrayMaxIndex(a, 1));
}
