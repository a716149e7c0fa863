// Frames through the engine: Poly to Frame then Frame to Poly gives the
// input sample for sample in every lane; an unlinked Frame to Poly holds its
// output; Frames Sine computes every lane in use and leaves the others.
#include "audio/SoundProcess.h"
#include "components/stream/FrameConvert.h"
#include "tests/components/stream/StreamMathsFixture.h"

#include <cmath>

namespace
{

class FrameConvertTest : public CStreamMathsFixture
{
protected:
    // The frame blocks travel over Mono-typed kinds here: the walks of the
    // core do not take Frame connectors yet.
    template <class T>
    T* AddFrame(int inputs)
    {
        T* p = m_h.Add<T>(m_h.MakeMonoKind(inputs, 1));
        EXPECT_NE(nullptr, p->GetCodeObject()) << p->GetBuildError().GetString();
        return p;
    }
    void SetLaneMasks(const CIntLanes& masks)
    {
        std::memcpy(m_h.Data() + CSoundProcess::kLaneMaskOffset, masks.data(), sizeof masks);
    }
};

}

TEST_F(FrameConvertTest, PolyToFrameToPolyGivesTheInput)
{
    auto* pToFrame = AddFrame<CInstPolyToFrame>(1);
    auto* pToPoly = AddFrame<CInstFrameToPoly>(1);
    m_h.Link(pToFrame, 0, pToPoly, 0);
    Wire(pToFrame, 1);
    m_h.Link(pToPoly, 0, m_h.AddSink(), 0);
    ASSERT_TRUE(m_h.Compile());
    for (uint32_t counter : { 0u, 1u, 255u, 256u, 700u })
    {
        const float x = float(counter);
        const CLanes in = { x, -x, x + 0.5f, 3.0f };
        SetLanes(0, in);
        m_h.Run(1, counter);
        EXPECT_EQ(in, m_h.OutputLanes(pToPoly, 0)) << counter;
        const float* pLane2 = CInstFrameBase::FrameLane(m_h.Data(), pToFrame->R2L_GetOffset(0), 2);
        EXPECT_EQ(x + 0.5f, pLane2[counter & 255]) << counter;
    }
}

TEST_F(FrameConvertTest, UnlinkedFrameToPolyHoldsItsOutput)
{
    auto* pToPoly = AddFrame<CInstFrameToPoly>(1);
    m_h.Link(pToPoly, 0, m_h.AddSink(), 0);
    ASSERT_TRUE(m_h.Compile());
    const CLanes held = { 1.5f, 2.5f, 3.5f, 4.5f };
    std::memcpy(m_h.Data() + pToPoly->R2L_GetOffset(0), held.data(), sizeof held);
    m_h.Run(300, 0);
    EXPECT_EQ(held, m_h.OutputLanes(pToPoly, 0));
}

// Freq 0, Phase 0.25: 1.0 in every sample of the lanes in use; a lane whose
// mask is 0 keeps its last frame. Then one cycle per frame in lane 1.
TEST_F(FrameConvertTest, FramesSineRunsTheLanesInUse)
{
    auto* pFreq = AddFrame<CInstPolyToFrame>(1);
    auto* pPhase = AddFrame<CInstPolyToFrame>(1);
    auto* pSine = AddFrame<CInstFrameSine>(2);
    m_h.Link(pFreq, 0, pSine, 0);
    m_h.Link(pPhase, 0, pSine, 1);
    m_h.Link(pSine, 0, m_h.AddSink(), 0);
    m_sources[0] = AddSource();
    m_sources[1] = AddSource();
    m_h.Link(m_sources[0], 0, pFreq, 0);
    m_h.Link(m_sources[1], 0, pPhase, 0);
    ASSERT_TRUE(m_h.Compile());
    SetLaneMasks({ -1, -1, 0, -1 });
    SetLanes(0, { 0.0f, 0.0f, 0.0f, 0.0f });
    SetLanes(1, { 0.25f, 0.25f, 0.25f, 0.25f });
    m_h.Run(257, 0);
    for (int lane : { 0, 1, 3 })
    {
        const float* pOut = CInstFrameBase::FrameLane(m_h.Data(), pSine->R2L_GetOffset(0), lane);
        for (int i = 0; i < 256; i++)
            ASSERT_EQ(1.0f, pOut[i]) << "lane " << lane << " sample " << i;
    }
    const float* pSkipped = CInstFrameBase::FrameLane(m_h.Data(), pSine->R2L_GetOffset(0), 2);
    EXPECT_EQ(0.0f, pSkipped[10]);

    SetLanes(0, { 0.0f, 1.0f / 256.0f, 0.0f, 0.0f });
    SetLanes(1, { 0.0f, 0.0f, 0.0f, 0.0f });
    m_h.Run(256, 257);
    const float* pLane1 = CInstFrameBase::FrameLane(m_h.Data(), pSine->R2L_GetOffset(0), 1);
    for (int i = 0; i < 256; i++)
        ASSERT_NEAR(std::sin(2.0 * M_PI * i / 256.0), pLane1[i], 1e-5) << i;
}
