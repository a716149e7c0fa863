// The stream taps: Mono to Float samples lane 0 every sample from the
// engine's tap list and sends on a trigger only what changed; Mono to Graph
// captures rings of L samples and hands them out oldest first; the
// pass-through Mono to Graph shows ring elements 0 to 511.
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "components/stream/MonoToFloat.h"
#include "components/stream/MonoToGraph.h"
#include "core/InstOutput.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Counts the triggers that reach its input.
class CTriggerCounter : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/) override { ++m_count; }
    int m_count = 0;
};

TEST(MonoToFloatTest, SendsOnceForASteadySignalAndAgainWhenItChanges)
{
    CStreamHarness h;
    CTestCodeInst* pSource = h.AddCode("float c=0.25;movaps xmm0,c;movaps out0,xmm0;", 0, 1);
    ASSERT_NE(nullptr, pSource);
    auto* pTap = h.Add<CInstMonoToFloat>(GetSymbolByKind(227));
    EXPECT_EQ(CString("Mono to Float"), pTap->GetDisplayName());
    auto* pCounter = h.Add<CTriggerCounter>(h.MakeKind({ ConnFloat }, {}));
    ASSERT_NE(nullptr, h.Link(pSource, 0, pTap, 0));
    ASSERT_NE(nullptr, h.Link(pTap, 0, pCounter, 0));
    // No output feeds it: the engine compiles it from its tap list.
    ASSERT_TRUE(h.Compile());
    h.Run(1, 0);

    pTap->L2R_TriggerId(h.Synth().NewTriggerId(), 1);
    pTap->L2R_TriggerId(h.Synth().NewTriggerId(), 1);
    EXPECT_EQ(1, pCounter->m_count);
    EXPECT_EQ(0.25f, pTap->R2L_GetFloat(0, 0));

    const float changed = -3.5f;
    uint8_t* pVar = h.Data() + pSource->GetCodeObject()->FindVar("c")->m_address;
    for (int lane = 0; lane < 4; lane++)
        std::memcpy(pVar + 4 * lane, &changed, 4);
    // Until a sample ran, the output keeps the last value sent.
    EXPECT_EQ(0.25f, pTap->R2L_GetFloat(0, 0));
    h.Run(1, 1);
    pTap->L2R_TriggerId(h.Synth().NewTriggerId(), 1);
    EXPECT_EQ(2, pCounter->m_count);
    EXPECT_EQ(changed, pTap->R2L_GetFloat(0, 0));

    // Stopped, it leaves the tap list: a compile no longer samples it.
    pTap->StopRunning();
    ASSERT_TRUE(h.Compile());
    h.Run(1, 2);
    pTap->L2R_TriggerId(h.Synth().NewTriggerId(), 1);
    EXPECT_EQ(2, pCounter->m_count);
}

// Counts samples from 1 in every lane: the sample written k samples ago is
// recognisable by its value.
const char* const kCounter = "float acc=0.0;float one=1.0;movaps xmm0,acc;addps xmm0,one;movaps acc,xmm0;"
                             "movaps out0,xmm0;";

class CIntSource : public CInst
{
public:
    using CInst::CInst;
    int R2L_GetInt(uint32_t, int) override { return m_value; }
    int m_value = 0;
};

TEST(MonoToGraphTest, TwoSignalsOfOneHundredSamplesComeOutOldestFirst)
{
    CStreamHarness h;
    CTestCodeInst* pCounter = h.AddCode(kCounter, 0, 1);
    CTestCodeInst* pNegative = h.AddCode("float acc=0.0;float one=1.0;movaps xmm0,acc;subps xmm0,one;"
                                         "movaps acc,xmm0;movaps out0,xmm0;", 0, 1);
    auto* pGraph = h.Add<CInstMonoToGraph2>(GetSymbolByKind(553));
    ASSERT_EQ(2, pGraph->GetSignalCount());
    auto* pCount = h.Add<CIntSource>(h.MakeKind({}, { ConnInt }, 905));
    ASSERT_NE(nullptr, h.Link(pCounter, 0, pGraph, 0));
    ASSERT_NE(nullptr, h.Link(pNegative, 0, pGraph, 1));
    ASSERT_NE(nullptr, h.Link(pCount, 0, pGraph, 2));
    ASSERT_TRUE(h.Compile());

    pCount->m_value = 100;
    pGraph->L2R_TriggerId(h.Synth().NewTriggerId(), 2);
    h.Run(250, 0);
    EXPECT_EQ(50, pGraph->GetWritePosition());
    pGraph->L2R_TriggerId(h.Synth().NewTriggerId(), 3);
    for (int signal = 0; signal < 2; signal++)
    {
        const FloatVector* pValues = pGraph->R2L_GetFloatArray(0, signal);
        ASSERT_NE(nullptr, pValues);
        ASSERT_EQ(100u, pValues->size());
        const float sign = signal == 0 ? 1.0f : -1.0f;
        for (int k = 0; k < 100; k++)
            ASSERT_EQ(sign * float(151 + k), (*pValues)[size_t(k)]) << signal << " " << k;
    }

    const struct { int asked, length; } cases[] = { { 0, 1 }, { -5, 1 }, { 50000, 44100 }, { 44100, 44100 } };
    for (const auto& c : cases)
    {
        pCount->m_value = c.asked;
        pGraph->L2R_TriggerId(h.Synth().NewTriggerId(), 2);
        EXPECT_EQ(c.length, pGraph->GetCaptureLength()) << c.asked;
        EXPECT_EQ(0, pGraph->GetWritePosition()) << c.asked;
    }
}

TEST(MonoToGraphTest, ThePassThroughGraphShowsRingElementsZeroTo511)
{
    CStreamHarness h;
    CTestCodeInst* pCounter = h.AddCode(kCounter, 0, 1);
    auto* pGraph = h.Add<CInstMonoToGraph>(GetSymbolByKind(159));
    CTestStreamSink* pSink = h.AddSink();
    ASSERT_NE(nullptr, h.Link(pCounter, 0, pGraph, 0));
    ASSERT_NE(nullptr, h.Link(pGraph, 0, pSink, 0));
    ASSERT_TRUE(h.Compile());
    // 1030 samples: W wrapped at 1024 and stands at 6; the ring's first
    // six floats were written again.
    h.Run(1030, 0);
    EXPECT_EQ(1030.0f, h.SinkLanes(pSink)[0]);
    const FloatVector* pValues = pGraph->R2L_GetFloatArray(0, 1);
    ASSERT_EQ(512u, pValues->size());
    for (int k = 0; k < 512; k++)
        ASSERT_EQ(float(k < 6 ? 1025 + k : k + 1), (*pValues)[size_t(k)]) << k;
}

}
