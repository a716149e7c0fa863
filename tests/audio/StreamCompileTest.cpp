// The engine's compile of the stream graph, run natively through the stream
// harness: empty programs, section order, layout, summing inputs, shared
// class code, code-only rebuilds and the code-size limit.
#include "tests/support/StreamHarness.h"

#include "settings/AppSettings.h"
#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

const uint8_t kPrologue[] = { 0x55, 0x8B, 0xEF };   // push ebp; mov ebp,edi
const uint8_t kEpilogue[] = { 0x5D, 0xC3 };         // pop ebp; ret

std::vector<uint8_t> Bytes(const uint8_t* p, int size)
{
    return std::vector<uint8_t>(p, p + size);
}

// The 32-bit immediates of the "mov eax,imm32" instructions (B8 imm32)
// between prologue and epilogue.
std::vector<int32_t> MovImmediates(const uint8_t* p, int size)
{
    std::vector<int32_t> values;
    for (int i = sizeof kPrologue; i + 5 <= size - int(sizeof kEpilogue); i += 5)
    {
        EXPECT_EQ(0xB8, p[i]) << "at " << i;
        int32_t value;
        std::memcpy(&value, p + i + 1, 4);
        values.push_back(value);
    }
    return values;
}

// A component that writes "mov eax,base+section" into every section.
CString MarkerText(int base)
{
    CString text;
    text.Format("stage 1;mov eax,%d;stage2;mov eax,%d;stage 3;mov eax,%d;stage 0;mov eax,%d;",
                base + 2, base + 1, base + 3, base + 0);
    return text;
}

class StreamCompileTest : public ::testing::Test
{
protected:
    void TearDown() override { SetMaxCodeSize(500000); }

    CStreamHarness h;
};

TEST_F(StreamCompileTest, EmptyCompileBuildsOnlyTheWrappersAndTheFixedCells)
{
    ASSERT_TRUE(h.Compile());
    const std::vector<uint8_t> wrapper = { 0x55, 0x8B, 0xEF, 0x5D, 0xC3 };
    EXPECT_EQ(wrapper, Bytes(h.Program().GetMainCode(), h.Program().GetMainSize()));
    EXPECT_EQ(wrapper, Bytes(h.Program().GetInitCode(), h.Program().GetInitSize()));
    EXPECT_EQ(CSoundProcess::kFirstFreeOffset, h.Program().GetDataSize());
    EXPECT_EQ(4192, h.Synth().GetActiveSoundProcess()->GetDataSize());
    // Lane 0 of the lane mask is set by the compile, the others not.
    EXPECT_EQ((CIntLanes { -1, 0, 0, 0 }), h.IntLanes(CSoundProcess::kLaneMaskOffset));
    EXPECT_TRUE(h.Synth().GetOutputAddresses().empty());
}

TEST_F(StreamCompileTest, InitialisationRunsOncePerCompile)
{
    // A tap whose section-0 code counts its runs in a low cell.
    auto* pCell = static_cast<int32_t*>(LowCalloc(1, 16));
    CString text;
    text.Format("stage 0;mov eax,%d;inc [eax];", int(LowAddress32(pCell)));
    CTestCodeInst* pTap = h.AddCode(text, 0, 1);
    ASSERT_NE(nullptr, pTap) << text.GetString();
    h.Synth().AddMonoToFloat(pTap);
    ASSERT_TRUE(h.Compile());
    EXPECT_EQ(1, *pCell);
    h.Run(100, 0);
    EXPECT_EQ(1, *pCell);
    ASSERT_TRUE(h.Compile());
    EXPECT_EQ(2, *pCell);
    h.Synth().RemoveMonoToFloat(pTap);
    LowFree(pCell);
}

TEST_F(StreamCompileTest, SectionsAreEmittedTwoThenOneThenThreeAcrossAllRoots)
{
    CTestCodeInst* pA = h.AddCode(MarkerText(100), 0, 1);
    CTestCodeInst* pB = h.AddCode(MarkerText(200), 0, 1);
    CTestCodeInst* pTapA = h.AddCode(MarkerText(300), 0, 1);
    CTestCodeInst* pTapB = h.AddCode(MarkerText(400), 0, 1);
    ASSERT_TRUE(pA && pB && pTapA && pTapB);
    h.Link(pA, 0, h.AddSink(), 0);
    h.Link(pB, 0, h.AddSink(), 0);
    h.Synth().AddMonoToFloat(pTapA);
    h.Synth().AddMonoToGraph(pTapB);
    ASSERT_TRUE(h.Compile());

    const std::vector<int32_t> main = { 102, 202, 302, 402, 101, 201, 301, 401, 103, 203, 303, 403 };
    EXPECT_EQ(main, MovImmediates(h.Program().GetMainCode(), h.Program().GetMainSize()));
    const std::vector<int32_t> init = { 100, 200, 300, 400 };
    EXPECT_EQ(init, MovImmediates(h.Program().GetInitCode(), h.Program().GetInitSize()));
    EXPECT_EQ(0, std::memcmp(kEpilogue, h.Program().GetMainCode() + h.Program().GetMainSize() - 2, 2));
    h.Synth().RemoveMonoToFloat(pTapA);
    h.Synth().RemoveMonoToGraph(pTapB);
}

// A program of SSE code alone runs its spans without the per-sample x87
// test; one with x87 code that leaves a value on the stack every sample
// keeps it, so each sample still starts with an empty stack (without it,
// the ninth sample's loads would overflow the stack and store NaN).
TEST_F(StreamCompileTest, SpansSkipTheX87TestOnlyWhenNoCodeCanTouchIt)
{
    CTestCodeInst* pSse = h.AddCode("float k=2.5;movaps xmm0,k;movaps out0,xmm0;", 0, 1);
    ASSERT_NE(nullptr, pSse);
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pSse, 0, pSink, 0);
    auto span = [&](int count) {
        std::vector<float> out(size_t(count), -1.0f);
        const GeneratedTap tap = { h.Data() + h.SinkOffset(pSink), out.data() };
        h.Program().RunSpan(count, &tap, 1);
        return out;
    };
    ASSERT_TRUE(h.Compile());
    EXPECT_TRUE(h.Program().RunsSpansX87Free());
    EXPECT_EQ(std::vector<float>(12, 2.5f), span(12));

    CTestCodeInst* pX87 = h.AddCode("float zero=0.0;float one=1.0;fld zero[0];fld one[0];fstp out0[0];", 0, 1);
    ASSERT_NE(nullptr, pX87);
    h.Link(pX87, 0, pSink, 0);
    ASSERT_TRUE(h.Compile());
    EXPECT_FALSE(h.Program().RunsSpansX87Free());
    EXPECT_EQ(std::vector<float>(12, 3.5f), span(12));
}

TEST_F(StreamCompileTest, CodeOnlyRebuildWithTheSamePassIdCompilesOnce)
{
    CTestCodeInst* pA = h.AddCode(MarkerText(100), 0, 1);
    ASSERT_NE(nullptr, pA);
    h.Link(pA, 0, h.AddSink(), 0);
    ASSERT_TRUE(h.Compile());
    EXPECT_EQ(1, pA->m_sectionsWritten[1]);

    const uint32_t passId = h.Synth().NewTriggerId();
    h.Synth().CompileHostOutputs(passId);
    EXPECT_EQ(2, pA->m_sectionsWritten[1]);
    EXPECT_EQ(2, pA->m_sectionsWritten[0]);
    const std::vector<uint8_t> first = Bytes(h.Program().GetMainCode(), h.Program().GetMainSize());
    h.Synth().CompileHostOutputs(passId);
    EXPECT_EQ(2, pA->m_sectionsWritten[1]);
    EXPECT_EQ(first, Bytes(h.Program().GetMainCode(), h.Program().GetMainSize()));
    h.Synth().CompileHostOutputs(h.Synth().NewTriggerId());
    EXPECT_EQ(3, pA->m_sectionsWritten[1]);
}

TEST_F(StreamCompileTest, ARebuildThatFitsTheBlockKeepsIt)
{
    // Shrinking to a program's code, and growing back within what the block
    // held, keep the block: the audio thread's code address stays put.
    CTestCodeInst* pTap = h.AddCode(MarkerText(300), 0, 1);
    ASSERT_NE(nullptr, pTap);
    h.Synth().AddMonoToFloat(pTap);
    ASSERT_TRUE(h.Compile());
    const uint8_t* pMain = h.Program().GetMainCode();
    const uint8_t* pInit = h.Program().GetInitCode();
    const int fullMainSize = h.Program().GetMainSize();

    h.Synth().RemoveMonoToFloat(pTap);
    ASSERT_TRUE(h.Compile());
    EXPECT_LT(h.Program().GetMainSize(), fullMainSize);
    EXPECT_EQ(pMain, h.Program().GetMainCode());
    EXPECT_EQ(pInit, h.Program().GetInitCode());

    h.Synth().AddMonoToFloat(pTap);
    ASSERT_TRUE(h.Compile());
    EXPECT_EQ(fullMainSize, h.Program().GetMainSize());
    EXPECT_EQ(pMain, h.Program().GetMainCode());
    EXPECT_EQ(pInit, h.Program().GetInitCode());
    EXPECT_EQ(std::vector<int32_t>({ 302, 301, 303 }), MovImmediates(h.Program().GetMainCode(), fullMainSize));
    h.Synth().RemoveMonoToFloat(pTap);
}

// A Float value feeding stream code: its output keeps four lanes in the
// data area of the group it was initialised for.
class CFloatSource : public CInst
{
public:
    using CInst::CInst;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override { return m_value; }
    float m_value = 0.5f;
};

TEST_F(StreamCompileTest, AnEventValueFeedsStreamCodeThroughItsLanes)
{
    auto* pValue = h.Add<CFloatSource>(h.MakeKind({}, { ConnFloat }));
    CTestCodeInst* pDouble = h.AddCode("movaps xmm0,in0;addps xmm0,in0;movaps out0,xmm0;", 1, 1);
    ASSERT_NE(nullptr, pDouble);
    h.Link(pValue, 0, pDouble, 0);
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pDouble, 0, pSink, 0);
    ASSERT_TRUE(h.Compile());
    h.Run(1, 0);
    EXPECT_EQ((CLanes { 1.0f, 1.0f, 1.0f, 1.0f }), h.SinkLanes(pSink));
    // A trigger writes the new value into the lanes before the next sample.
    pValue->m_value = 2.0f;
    pValue->GetOutputAt(0)->L2R_TriggerId(h.Synth().NewTriggerId());
    h.Run(1, 1);
    EXPECT_EQ((CLanes { 4.0f, 4.0f, 4.0f, 4.0f }), h.SinkLanes(pSink));
    // A new compile replaces the group; the output follows to the new one.
    ASSERT_TRUE(h.Compile());
    pValue->m_value = 3.0f;
    pValue->GetOutputAt(0)->L2R_TriggerId(h.Synth().NewTriggerId());
    h.Run(1, 0);
    EXPECT_EQ((CLanes { 6.0f, 6.0f, 6.0f, 6.0f }), h.SinkLanes(pSink));
}

// Three constant sources (one class text, shared), two of them summed into
// input 0 of "out0 = in0 - in1 + bias".
class StreamGraphTest : public StreamCompileTest
{
protected:
    void SetUp() override
    {
        const CString constantText = "float k=2.5;movaps xmm0,k;movaps out0,xmm0;";
        for (CTestCodeInst*& pSource : m_sources)
        {
            pSource = h.AddCode(constantText, 0, 1, &m_pShared);
            ASSERT_NE(nullptr, pSource);
        }
        m_pSub = h.AddCode("float bias=0.25;movaps xmm0,in0;subps xmm0,in1;addps xmm0,bias;movaps out0,xmm0;", 2, 1);
        ASSERT_NE(nullptr, m_pSub) << "sub";
        h.Link(m_sources[0], 0, m_pSub, 0);
        h.Link(m_sources[1], 0, m_pSub, 0);
        h.Link(m_sources[2], 0, m_pSub, 1);
        m_pSink = h.AddSink();
        h.Link(m_pSub, 0, m_pSink, 0);
    }

    void TearDown() override
    {
        delete m_pShared;
        StreamCompileTest::TearDown();
    }

    CCode* m_pShared = nullptr;
    CTestCodeInst* m_sources[3] = {};
    CTestCodeInst* m_pSub = nullptr;
    CTestStreamSink* m_pSink = nullptr;
};

TEST_F(StreamGraphTest, RunsNativelyWithTheSumOfTwoLinks)
{
    ASSERT_TRUE(h.Compile());
    const std::vector<CLanes> lanes = h.RunAndRecordSink(m_pSink, 8, 0);
    for (const CLanes& sample : lanes)
        EXPECT_EQ((CLanes { 2.75f, 2.75f, 2.75f, 2.75f }), sample);
    // The sink reads the subtracter's own block.
    EXPECT_EQ(m_pSub->R2L_GetOffset(0), h.SinkOffset(m_pSink));
    ASSERT_EQ(1u, h.Synth().GetOutputAddresses().size());
    EXPECT_EQ(LowAddress32(h.Data() + h.SinkOffset(m_pSink)), h.Synth().GetOutputAddresses()[0]);
}

TEST_F(StreamGraphTest, LayoutIsOutputsThenUpstreamThenPrivates)
{
    ASSERT_TRUE(h.Compile());
    // Subtracter: its output, then input 0's sum slot and both sources,
    // then input 1's source, then its own variable.
    EXPECT_EQ(4192, m_pSub->R2L_GetOffset(0));
    EXPECT_EQ(4208, m_pSub->GetInputAt(0)->R2L_GetOffset());
    EXPECT_EQ(4224, m_sources[0]->R2L_GetOffset(0));
    EXPECT_EQ(4240, m_sources[0]->GetCodeObject()->FindVar("k")->m_address);
    EXPECT_EQ(4256, m_sources[1]->R2L_GetOffset(0));
    EXPECT_EQ(4288, m_sources[2]->R2L_GetOffset(0));
    EXPECT_EQ(4288, m_pSub->GetInputAt(1)->R2L_GetOffset());
    EXPECT_EQ(4320, m_pSub->GetCodeObject()->FindVar("bias")->m_address);
    EXPECT_EQ(4336, h.Program().GetDataSize());
    // Every variable got its initial value in all four lanes.
    EXPECT_EQ((CLanes { 0.25f, 0.25f, 0.25f, 0.25f }), h.Lanes(4320));
    EXPECT_EQ((CLanes { 2.5f, 2.5f, 2.5f, 2.5f }), h.Lanes(4272));
}

TEST_F(StreamGraphTest, SharedClassCodeIsClonedPerInstance)
{
    ASSERT_TRUE(h.Compile());
    ASSERT_NE(nullptr, m_pShared);
    std::vector<int32_t> addresses;
    for (CTestCodeInst* pSource : m_sources)
    {
        EXPECT_NE(m_pShared, pSource->GetCodeObject());
        addresses.push_back(pSource->GetCodeObject()->FindVar("k")->m_address);
    }
    EXPECT_EQ((std::vector<int32_t> { 4240, 4272, 4304 }), addresses);
    // The class's own object is never placed: each instance patches its copy.
    EXPECT_EQ(0, m_pShared->FindVar("k")->m_address);
    // A fourth instance takes a copy without building the text again.
    CTestCodeInst* pMore = h.AddCode("not assembly text at all", 0, 1, &m_pShared);
    ASSERT_NE(nullptr, pMore);
    EXPECT_EQ(m_pShared->GetStageSize(1), pMore->GetCodeObject()->GetStageSize(1));
}

TEST_F(StreamGraphTest, ACodeSizeLimitTooSmallFailsCleanlyAndStaysSilent)
{
    SetMaxCodeSize(24);
    EXPECT_FALSE(h.Compile());
    ASSERT_EQ(1u, h.Messages().GetCount());
    EXPECT_STREQ("Memory error", h.Messages().GetMessages()[0].text.GetString());
    // Nothing beyond a lone "ret" is kept, and running does nothing.
    EXPECT_EQ(0xC3, h.Program().GetMainCode()[0]);
    EXPECT_EQ(0xC3, h.Program().GetInitCode()[0]);
    EXPECT_LE(h.Program().GetMainSize(), 16);
    EXPECT_GT(h.Program().GetMeasuredMainSize(), 24);
    h.Run(16, 5);
    EXPECT_EQ(5u, h.Program().GetSampleCounter());

    SetMaxCodeSize(500000);
    EXPECT_TRUE(h.Compile());
    EXPECT_EQ(1u, h.Messages().GetCount());
    // The measured bound is the exact size of this program.
    EXPECT_EQ(h.Program().GetMeasuredMainSize(), h.Program().GetMainSize());
}

}
