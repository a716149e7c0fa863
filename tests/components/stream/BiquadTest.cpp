// The biquad filters through the engine: the coefficients against the same
// arithmetic on the host (table sine, rcpps), their clamps, the resonance
// floor that keeps Res 0 finite, the coefficient-fed section and the
// settled gain of the two-section filter.
#include "audio/OscTables.h"
#include "components/stream/Biquad.h"
#include "core/PitchTables.h"
#include "tests/components/stream/StreamMathsFixture.h"

#include <immintrin.h>

#include <cmath>

namespace
{

float Rcp(float x)
{
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
}

int Nearest(float x)
{
    return _mm_cvtss_si32(_mm_set_ss(x));
}

struct CCoefs
{
    float a0, a1, a2, b1, b2;
};

// The program's arithmetic for one lane, in its order of operations.
CCoefs Model(float cutoff, float q, float vmin, float vmax)
{
    const float c = std::max(std::min(cutoff, vmax), vmin);
    const float* pSine = GetSineTable();
    const float sn = pSine[Nearest(c * 65536.0f * 0.25f) & 65535];
    const float cs = pSine[Nearest(c * 65536.0f * 0.25f + 16384.0f) & 65535];
    const float k = sn * Rcp(cs);
    const float k2 = k * k;
    const float kq = Rcp(std::max(q, kBiquadMinQ)) * k;
    const float n = Rcp((k2 + 1.0f) + kq);
    const float a = n * k2;
    return { a, a * 2.0f, a, ((k2 + -1.0f) * 2.0f) * n, ((kq * -1.0f) + (k2 + 1.0f)) * n };
}

class BiquadTest : public CStreamMathsFixture
{
protected:
    void SetUp() override { RegisterSineTable(); }
    void TearDown() override
    {
        for (CInst* p : m_made)
            p->ResetState();
    }
    template <class T>
    T* Make(int kindId, int sources, int outIndex = 0)
    {
        T* p = AddWired<T>(kindId, sources, false, outIndex);
        m_made.push_back(p);
        EXPECT_NE(nullptr, p->GetCodeObject()) << p->GetBuildError().GetString();
        return p;
    }
    void Set(int source, float value) { SetLanes(source, { value, value, value, value }); }

    std::vector<CInst*> m_made;
};

}

// A table of cutoff and Q: the five outputs of Filter Coefficients hold the
// host's result exactly (same operations, same rcpps), refreshed only on
// multiples of 4.
TEST_F(BiquadTest, FilterCoefficientsMatchTheTableArithmetic)
{
    auto* pCoefs = Make<CInstDynFilterCoefs>(41, 2);
    for (int i = 1; i < 5; i++)
        m_h.Link(pCoefs, i, m_h.AddSink(), 0);
    ASSERT_TRUE(m_h.Compile());
    struct
    {
        float cutoff, q;
    } cases[] = { { 0.5f, 0.7071f }, { 0.1f, 2.0f }, { 1.5f, 0.7071f }, { 0.997f, 1.0f }, { 0.0f, 1.0f },
                  { 0.01f, 1.0f }, { -3.0f, 1.0f }, { 0.3f, 0.0f }, { 0.3f, -2.0f } };
    for (const auto& c : cases)
    {
        Set(0, c.cutoff);
        Set(1, c.q);
        m_h.Run(1, 0);
        const CCoefs m = Model(c.cutoff, c.q, 0.01f, 0.997f);
        const float expected[5] = { m.a0, m.a1, m.a2, m.b1, m.b2 };
        for (int out = 0; out < 5; out++)
        {
            const CLanes got = m_h.OutputLanes(pCoefs, out);
            EXPECT_TRUE(std::isfinite(got[3])) << c.cutoff << " " << c.q << " out " << out;
            EXPECT_EQ(expected[out], got[3]) << c.cutoff << " " << c.q << " out " << out;
        }
    }
    // The textbook values at cutoff 0.5, Q 0.7071, within rcpps precision.
    Set(0, 0.5f);
    Set(1, 0.7071f);
    m_h.Run(1, 0);
    const float textbook[5] = { 0.2929f, 0.5858f, 0.2929f, 0.0f, 0.1716f };
    for (int out = 0; out < 5; out++)
        EXPECT_NEAR(textbook[out], m_h.OutputLanes(pCoefs, out)[0], 2e-3f) << out;
    // Between multiples of 4 the outputs hold.
    const CLanes held = m_h.OutputLanes(pCoefs, 0);
    Set(0, 0.2f);
    m_h.Run(3, 1);
    EXPECT_EQ(held, m_h.OutputLanes(pCoefs, 0));
    m_h.Run(1, 4);
    EXPECT_NE(held, m_h.OutputLanes(pCoefs, 0));
}

// Biquad Filter Coeff: a0 = 1 passes the input; a one-pole feedback
// (b1 = -0.5) gives the geometric impulse response.
TEST_F(BiquadTest, CoefficientFedSectionPassesAndFeedsBack)
{
    auto* pSection = Make<CInstDynFilter2P2Z>(40, 6);
    ASSERT_TRUE(m_h.Compile());
    Set(1, 1.0f);
    for (float x : { 0.25f, -1.5f, 3.0e-3f, 7.0f })
    {
        Set(0, x);
        m_h.Run(1, 0);
        EXPECT_EQ(x, m_h.OutputLanes(pSection, 0)[2]);
    }
    ASSERT_TRUE(m_h.Compile());
    Set(1, 1.0f);
    Set(4, -0.5f);
    Set(0, 1.0f);
    m_h.Run(1, 0);
    Set(0, 0.0f);
    float expected = 1.0f;
    for (int i = 0; i < 6; i++)
    {
        EXPECT_FLOAT_EQ(expected, m_h.OutputLanes(pSection, 0)[1]) << i;
        expected *= 0.5f;
        m_h.Run(1, 1);
    }
}

// Biquad Filter: silent until the first multiple of 4; a constant 1 settles
// near (a0+a1+a2)/(1+b1+b2) squared; Res 0 and an unlinked Res stay finite.
TEST_F(BiquadTest, FilterSettlesAndStaysFiniteAtResZero)
{
    struct CCase
    {
        float cutoff, q;
        bool linkRes;
        CInstFilterLP* pFilter = nullptr;
        CLaneSource* sources[3] = {};
    } cases[] = { { 0.2f, 0.7071f, true }, { 0.995f, 4.0f, true }, { 0.2f, 0.0f, true }, { 0.3f, 0.0f, false } };
    for (CCase& c : cases)
    {
        c.pFilter = Make<CInstFilterLP>(47, c.linkRes ? 3 : 2);
        std::copy(m_sources, m_sources + 3, c.sources);
    }
    ASSERT_TRUE(m_h.Compile());
    for (CCase& c : cases)
    {
        const int count = c.linkRes ? 3 : 2;
        const float values[3] = { 1.0f, c.cutoff, c.q };
        for (int i = 0; i < count; i++)
        {
            const CLanes lanes = { values[i], values[i], values[i], values[i] };
            std::memcpy(m_h.Data() + c.sources[i]->R2L_GetOffset(0), lanes.data(), sizeof lanes);
        }
    }
    m_h.Run(1, 1);
    for (CCase& c : cases)
        EXPECT_EQ(0.0f, m_h.OutputLanes(c.pFilter, 0)[0]) << "no coefficients before a multiple of 4";
    m_h.Run(20000, 0);
    for (CCase& c : cases)
    {
        const CLanes out = m_h.OutputLanes(c.pFilter, 0);
        const CCoefs m = Model(c.cutoff, c.linkRes ? c.q : 0.0f, 0.005f, 0.99f);
        const float gain = (m.a0 + m.a1 + m.a2) / (1.0f + m.b1 + m.b2);
        for (float lane : out)
        {
            ASSERT_TRUE(std::isfinite(lane)) << c.cutoff << " " << c.q;
            EXPECT_NEAR(gain * gain, lane, 1e-3f) << c.cutoff << " " << c.q;
            // With Q at its floor the poles sit near the unit circle and the
            // approximate reciprocals move the gain by a few per cent.
            if (c.q > 0.0f)
            {
                EXPECT_NEAR(1.0f, lane, 0.01f) << c.cutoff << " " << c.q;
            }
        }
    }
}
