// Glide and the sample delays through the engine: the glide's re-aimed
// linear ramps (exact at a power-of-two length, the overshoot of a length
// that is not a multiple of 128), targets seen only at multiples of 128,
// Delay by One Sample alone and in a feedback loop, the Stream Delay's copy.
#include "components/stream/Delay.h"
#include "components/stream/Glide.h"
#include "tests/components/stream/StreamMathsFixture.h"

#include <algorithm>

namespace
{

class GlideTest : public CStreamMathsFixture
{
protected:
    void TearDown() override
    {
        for (CInst* p : m_made)
            p->ResetState();
    }
    template <class T>
    T* Make(int kindId, int sources)
    {
        T* p = AddWired<T>(kindId, sources);
        m_made.push_back(p);
        EXPECT_NE(nullptr, p->GetCodeObject()) << p->GetBuildError().GetString();
        return p;
    }
    void Set(int source, float value) { SetLanes(source, { value, value, value, value }); }
    // Lane 0 of output 0 of p after each of count samples from counter first.
    std::vector<float> Record(CInst* p, int count, uint32_t first)
    {
        std::vector<float> out;
        for (const CLanes& lanes : m_h.RunAndRecord(p, 0, count, first))
            out.push_back(lanes[0]);
        return out;
    }

    std::vector<CInst*> m_made;
};

}

// Target 0 -> 1 seen at counter 128. Length 1024: 1/1024 a sample, exactly
// 1 after 1024 samples. Length 1000: 0.001 a sample, overshooting to about
// 1.023 until the recalculation 1024 samples after the change sets 1.
TEST_F(GlideTest, RampsReAimEvery128Samples)
{
    auto* pGlide = Make<CInstGlide>(533, 2);
    for (float length : { 1024.0f, 1000.0f })
    {
        ASSERT_TRUE(m_h.Compile());
        Set(0, 0.0f);
        Set(1, length);
        Record(pGlide, 128, 0);
        Set(0, 1.0f);
        const std::vector<float> out = Record(pGlide, 1025, 128);
        EXPECT_FLOAT_EQ(1.0f / length, out[0]) << length;
        EXPECT_EQ(1.0f, out[1024]) << length;
        if (length == 1024.0f)
        {
            for (int i = 0; i < 1024; i++)
                ASSERT_EQ(float(i + 1) / 1024.0f, out[size_t(i)]) << i;
        }
        else
        {
            EXPECT_GT(out[999], 1.0f);
            EXPECT_NEAR(1.023f, *std::max_element(out.begin(), out.end()), 2e-3f);
            EXPECT_NEAR(1.023f, out[1023], 2e-3f);
        }
    }
}

// A target change between recalculations waits for the next multiple of 128;
// the first recalculation after the variables start jumps to the target;
// a length of 1 or less follows the target at once.
TEST_F(GlideTest, TargetsAreSeenAtMultiplesOf128)
{
    auto* pGlide = Make<CInstGlide>(533, 2);
    ASSERT_TRUE(m_h.Compile());
    Set(0, 3.0f);
    Set(1, 500.0f);
    EXPECT_EQ(3.0f, Record(pGlide, 1, 0)[0]) << "the first recalculation jumps";
    Record(pGlide, 126, 1);
    Set(0, 5.0f);
    std::vector<float> out = Record(pGlide, 60, 127);
    EXPECT_EQ(3.0f, out[0]) << "changed at 127, not seen";
    EXPECT_GT(out[1], 3.0f) << "seen at 128";
    ASSERT_TRUE(m_h.Compile());
    Set(1, 1.0f);
    Record(pGlide, 128, 0);
    Set(0, -2.0f);
    EXPECT_EQ(-2.0f, Record(pGlide, 1, 128)[0]);
}

// An impulse comes out one sample later; the Stream Delay copies its input.
TEST_F(GlideTest, SampleDelaysDelayByOneOrPass)
{
    auto* pOne = Make<CInstDynDelaySample>(30, 1);
    CLaneSource* pOneSource = m_sources[0];
    auto* pCopy = Make<CInstStreamDelay>(369, 1);
    ASSERT_TRUE(m_h.Compile());
    std::vector<float> delayed, copied;
    for (int i = 0; i < 6; i++)
    {
        const float x = i == 2 ? 1.0f : 0.25f * float(i);
        const CLanes lanes = { x, x, x, x };
        std::memcpy(m_h.Data() + pOneSource->R2L_GetOffset(0), lanes.data(), sizeof lanes);
        Set(0, x);
        m_h.Run(1, uint32_t(i));
        delayed.push_back(m_h.OutputLanes(pOne, 0)[3]);
        copied.push_back(m_h.OutputLanes(pCopy, 0)[1]);
    }
    EXPECT_EQ((std::vector<float> { 0.0f, 0.0f, 0.25f, 1.0f, 0.75f, 1.0f }), delayed);
    EXPECT_EQ((std::vector<float> { 0.0f, 0.25f, 1.0f, 0.75f, 1.0f, 1.25f }), copied);
    EXPECT_EQ(CInstStreamDelay::kInitialMax, pCopy->GetMax());
    CEventSource* pMax = AddEventSource(ConnInt);
    pMax->m_int = 64;
    m_h.Link(pMax, 0, pCopy, 1);
    pCopy->L2R_TriggerId(pCopy->NewTriggerId(), 1);
    EXPECT_EQ(64, pCopy->GetMax());
}

// A loop out -> (+ input) -> in: an accumulator that counts up by one per
// sample, with no block of latency.
TEST_F(GlideTest, DelayBySampleClosesAFeedbackLoop)
{
    auto* pOne = Make<CInstDynDelaySample>(30, 0);
    CTestCodeInst* pAdd = m_h.AddCode("float one=1.0;\r\nmovaps xmm0,in0;\r\naddps xmm0,one;\r\nmovaps out0,xmm0;", 1, 1);
    ASSERT_NE(nullptr, pAdd);
    ASSERT_NE(nullptr, m_h.Link(pOne, 0, pAdd, 0));
    ASSERT_NE(nullptr, m_h.Link(pAdd, 0, pOne, 0));
    ASSERT_TRUE(m_h.Compile());
    const std::vector<float> out = Record(pAdd, 5, 0);
    EXPECT_EQ((std::vector<float> { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f }), out);
}
