// The stream component bases in the engine's compile: the assembly-text
// base's edge cases, the frame base's stub and frame blocks, the older
// glue-text base and the double-precision base.
#include "tests/support/StreamHarness.h"

#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "codegen/InstDynBase.h"
#include "codegen/InstDynBase2Double.h"
#include "codegen/InstFrameBase.h"
#include "codegen/ValueCarry.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/ModuleContents.h"
#include "core/StreamInitContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// ---- CInstDynBase2

TEST(StreamBase2, AComponentReachedOverTwoLinksIsPlacedAndCompiledOnce)
{
    CStreamHarness h;
    CTestCodeInst* pSource = h.AddCode("float k=1.5;movaps xmm0,k;movaps out0,xmm0;", 0, 1);
    CTestCodeInst* pAdd = h.AddCode("movaps xmm0,in0;addps xmm0,in1;movaps out0,xmm0;", 2, 1);
    ASSERT_TRUE(pSource && pAdd);
    h.Link(pSource, 0, pAdd, 0);
    h.Link(pSource, 0, pAdd, 1);
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pAdd, 0, pSink, 0);
    ASSERT_TRUE(h.Compile());
    // Each link leads the compile back to the source, so a missing once-per-pass check would show
    // here as 2 sections written.
    EXPECT_EQ(1, pSource->m_sectionsWritten[1]);
    // The adder's output takes 4192, the source's output 4208 and its k 4224, which ends the data
    // at 4240. Placing the source a second time would push that end up by another 32 bytes.
    EXPECT_EQ(4208, pSource->R2L_GetOffset(0));
    EXPECT_EQ(4240, h.Program().GetDataSize());
    // The source's code comes before the code that reads it.
    const uint8_t* pMain = h.Program().GetMainCode();
    const int sourceSize = pSource->GetCodeObject()->GetStageSize(1);
    // The offset of 3 skips the wrapper's prologue, push ebp and mov ebp,edi. The sink reaches the
    // adder first, yet the adder's upstream must be emitted before it, or in0 and in1 would be
    // read one sample late.
    EXPECT_EQ(0, std::memcmp(pMain + 3, pSource->GetCodeObject()->GetStage(1), size_t(sourceSize)));
    h.Run(4, 0);
    EXPECT_EQ((CLanes { 3.0f, 3.0f, 3.0f, 3.0f }), h.SinkLanes(pSink));
}

TEST(StreamBase2, OffsetOfAnOutputPastTheLastIsReportedWithTheModuleCaption)
{
    CStreamHarness h;
    h.Module()->SetCaption("Top");
    CTestCodeInst* pTwo = h.AddCode("movaps out0,xmm0;movaps out1,xmm0;", 0, 2);
    ASSERT_NE(nullptr, pTwo);
    // Only output 1 is linked, but output 0 still gets its own 16-byte block, so the offsets below
    // do not depend on which outputs are in use.
    h.Link(pTwo, 1, h.AddSink(), 0);
    ASSERT_TRUE(h.Compile());
    EXPECT_EQ(4192, pTwo->R2L_GetOffset(0));
    EXPECT_EQ(4208, pTwo->R2L_GetOffset(1));
    // The log must be empty before the bad call, so that the single message counted afterwards can
    // only come from it.
    EXPECT_EQ(0u, h.Messages().GetCount());
    // Index 2 is one past the last of two outputs. The call does not throw: it returns 0 and logs
    // the text checked below, with the caption of the enclosing module.
    EXPECT_EQ(0, pTwo->R2L_GetOffset(2));
    ASSERT_EQ(1u, h.Messages().GetCount());
    EXPECT_STREQ("CInstDynBase2::R2L_GetOffset> error: outIndex>=m_outOffsets.GetSize()\r\ncaption=Top",
                 h.Messages().GetMessages()[0].text.GetString());
}

TEST(StreamBase2, InitialValuesGoToEachLaneOncePerPassAndLane)
{
    CStreamHarness h;
    CTestCodeInst* pInst = h.AddCode("float a=0.5;int mask=2047;float inner=9.0;"
                                     "movaps xmm0,a;movaps xmm1,inner;movaps out0,xmm0;", 0, 1);
    ASSERT_NE(nullptr, pInst);
    h.Link(pInst, 0, h.AddSink(), 0);
    ASSERT_TRUE(h.Compile());
    const int a = pInst->GetCodeObject()->FindVar("a")->m_address;
    const int mask = pInst->GetCodeObject()->FindVar("mask")->m_address;
    EXPECT_EQ((CLanes { 0.5f, 0.5f, 0.5f, 0.5f }), h.Lanes(a));
    // The int variable is stored as integer bits, so its lanes are compared as integers, not
    // floats.
    EXPECT_EQ((CIntLanes { 2047, 2047, 2047, 2047 }), h.IntLanes(mask));
    // "inner" is named like a connector: no storage, no initial value.
    EXPECT_EQ(0, pInst->GetCodeObject()->FindVar("inner")->m_address);
    // Offset 0 is the address that "inner" reports. Had its 9.0 been written in spite of the
    // missing storage, it would have landed here at the start of the data area.
    EXPECT_EQ((CLanes { 0, 0, 0, 0 }), h.Lanes(0));

    // A second call with the same pass and lane writes nothing.
    CSoundProcess* pVoices = h.Program().GetSoundProcess();
    // The compile has already initialised these lanes under its own pass. A fresh id is needed for
    // the first call below to count as new work.
    const uint32_t passId = h.Synth().NewTriggerId();
    pInst->R2L_InitSound(passId, pVoices, 2, 0);
    // Clearing all 16 bytes, four lanes of 4, makes a write by the repeated call visible in
    // whichever lane it happens.
    std::memset(h.Data() + a, 0, 16);
    pInst->R2L_InitSound(passId, pVoices, 2, 0);
    EXPECT_EQ((CLanes { 0, 0, 0, 0 }), h.Lanes(a));
    // Same pass, but lane 3 has not been initialised in it yet, so just that lane gets 0.5 again.
    // The guard must remember the lane along with the pass id, or this call would be skipped too.
    pInst->R2L_InitSound(passId, pVoices, 3, 0);
    EXPECT_EQ((CLanes { 0, 0, 0, 0.5f }), h.Lanes(a));
}

TEST(StreamBase2, ANewTextBetweenBuildsGetsItsOwnInitialValues)
{
    // The variables a lane initialisation writes are picked once per build:
    // a component given another text (other names, another kind) has the
    // new text's variables written in every lane of the next build.
    CStreamHarness h;
    CTestCodeInst* pInst = h.AddCode("float a=0.5;float b=1.5;movaps xmm0,a;addps xmm0,b;movaps out0,xmm0;"
                                     "movaps out1,xmm0;", 0, 2);
    ASSERT_NE(nullptr, pInst);
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pInst, 0, pSink, 0);
    ASSERT_TRUE(h.Compile());
    EXPECT_EQ((CLanes { 0.5f, 0.5f, 0.5f, 0.5f }), h.Lanes(pInst->GetCodeObject()->FindVar("a")->m_address));

    // The instance keeps its kind with two outputs and its link to the sink. The new text fills
    // out0 alone, which is the output the sink reads.
    ASSERT_TRUE(pInst->SetText("float c=2.5;int n=7;movaps xmm0,c;movaps out0,xmm0;"));
    ASSERT_TRUE(h.Compile());
    // The variables are looked up after the second compile because that is what gives them their
    // addresses; the ones found for the old text no longer apply.
    const int c = pInst->GetCodeObject()->FindVar("c")->m_address;
    const int n = pInst->GetCodeObject()->FindVar("n")->m_address;
    EXPECT_EQ((CLanes { 2.5f, 2.5f, 2.5f, 2.5f }), h.Lanes(c));
    EXPECT_EQ((CIntLanes { 7, 7, 7, 7 }), h.IntLanes(n));
    h.Run(1, 0);
    EXPECT_EQ((CLanes { 2.5f, 2.5f, 2.5f, 2.5f }), h.SinkLanes(pSink));
}

TEST(StreamBase2, DataInitialisationListsTheVariablesOncePerPass)
{
    CStreamHarness h;
    CTestCodeInst* pSource = h.AddCode("float k=1.0;movaps xmm0,k;movaps out0,xmm0;", 0, 1);
    CTestCodeInst* pUser = h.AddCode("float g=2.0;float inner=1.0;movaps xmm0,in0;mulps xmm0,g;"
                                     "movaps xmm1,inner;movaps out0,xmm0;", 1, 1);
    ASSERT_TRUE(pSource && pUser);
    h.Link(pSource, 0, pUser, 0);
    StreamInitContext context;
    const uint32_t passId = h.Synth().NewTriggerId();
    pUser->R2L_InitData(passId, &context, 0);
    // The repeat with the same id must add nothing; otherwise the list below would hold eight
    // names instead of four.
    pUser->R2L_InitData(passId, &context, 0);
    // Upstream first; "in..." names are not listed; "out0" is.
    std::vector<CString> names;
    for (CVar* pVar : context.m_floatVariables)
        names.push_back(pVar->m_name);
    // Within a component the declared variables come before its outputs. Each component lists its
    // own out0, so the name appears twice, once for the source and once for its user.
    EXPECT_EQ((std::vector<CString> { "k", "out0", "g", "out0" }), names);
    EXPECT_TRUE(context.m_doubleVariables.empty());
}

TEST(StreamBase2, NoEngineNoCode)
{
    CStreamHarness h;
    CSymbol* pKind = h.MakeMonoKind(0, 1);
    // The null first argument is the missing engine. The text given below is valid, as the next
    // test builds it, so the refusal comes from the engine alone.
    CTestCodeInst orphan(nullptr, nullptr, pKind, 0, 0);
    EXPECT_FALSE(orphan.SetText("movaps out0,xmm0;"));
    EXPECT_EQ(nullptr, orphan.GetCodeObject());
    CCode* pShared = nullptr;
    EXPECT_FALSE(orphan.SetSharedText("movaps out0,xmm0;", &pShared));
    EXPECT_EQ(nullptr, pShared);
}

TEST(StreamBase2, TextThatDoesNotBuildLeavesNoCodeAndSaysWhy)
{
    CStreamHarness h;
    CTestCodeInst* pInst = h.Add<CTestCodeInst>(h.MakeMonoKind(0, 1));
    EXPECT_TRUE(pInst->SetText("movaps out0,xmm0;"));
    // The valid text before this one left code in place, so this also checks that a failed build
    // drops the old code instead of keeping it.
    EXPECT_FALSE(pInst->SetText("movaps out0,xmm0;frobnicate eax;"));
    EXPECT_EQ(nullptr, pInst->GetCodeObject());
    EXPECT_FALSE(pInst->GetBuildError().IsEmpty());
    // A component without code takes part in the walks with no bytes.
    h.Link(pInst, 0, h.AddSink(), 0);
    EXPECT_TRUE(h.Compile());
    // Five bytes are the bare wrapper: 3 of prologue and 2 of epilogue.
    EXPECT_EQ(5, h.Program().GetMainSize());
}

// ---- CInstFrameBase

class CTestFrameInst : public CInstFrameBase
{
public:
    CTestFrameInst(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstFrameBase(pSynth, pParent, pSymbol, x, y) {}

    // Records the sample counter and data pointer at each call, so the tests can check when the
    // stub calls back and with which data area. It reads m_pProgram, which must therefore be set
    // before any sample runs.
    void OnFrame() override
    {
        m_counters.push_back(m_pProgram->GetSampleCounter());
        m_frameData.push_back(GetFrameData());
    }
    // Claims 16 bytes of state by remembering the running offset and moving it on. The offset is
    // passed by reference, so whatever is laid out next starts behind these bytes.
    void OnFrameAllocate(int& offset) override
    {
        m_stateOffset = offset;
        offset += 16;
    }
    void OnFrameInit(uint8_t* pDataArea, int lane) override { m_initLanes.push_back(lane); }

    CStreamProgram* m_pProgram = nullptr;
    std::vector<uint32_t> m_counters;
    std::vector<uint8_t*> m_frameData;
    std::vector<int> m_initLanes;
    // Stays -1 until the layout asks for state, so a skipped allocation cannot pass for a real
    // offset.
    int m_stateOffset = -1;
};

// Compiles one frame component with two outputs, of which only output 0 is linked to a sink. A
// failed assertion in SetUp keeps the test body from running on a program that was not built.
class FrameBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pFrame = h.Add<CTestFrameInst>(h.MakeMonoKind(0, 2));
        m_pFrame->m_pProgram = &h.Program();
        m_pSink = h.AddSink();
        h.Link(m_pFrame, 0, m_pSink, 0);
        ASSERT_TRUE(h.Compile());
    }

    CStreamHarness h;
    CTestFrameInst* m_pFrame = nullptr;
    CTestStreamSink* m_pSink = nullptr;
};

TEST_F(FrameBaseTest, StubIsBuiltPerInstanceInSectionOne)
{
    ASSERT_NE(nullptr, m_pFrame->GetCodeObject()) << m_pFrame->GetBuildError().GetString();
    EXPECT_EQ(CInstFrameBase::kStubSize, m_pFrame->GetCodeObject()->GetStageSize(1));
    EXPECT_EQ(0, m_pFrame->GetCodeObject()->GetStageSize(2));
    // The stub is the only code between the wrapper's 3 and 2 bytes, so the sink adds none.
    EXPECT_EQ(3 + CInstFrameBase::kStubSize + 2, h.Program().GetMainSize());
}

TEST_F(FrameBaseTest, FrameBlocksThenOwnStateThenUpstream)
{
    EXPECT_EQ(4192, m_pFrame->R2L_GetOffset(0));
    // A frame block is 4112 bytes: four 4-byte lane pointers, then four lanes of 1024 bytes, each
    // holding 256 floats.
    EXPECT_EQ(4192 + 4112, m_pFrame->R2L_GetOffset(1));
    EXPECT_EQ(4192 + 2 * 4112, m_pFrame->m_stateOffset);
    EXPECT_EQ(4192 + 2 * 4112 + 16, h.Program().GetDataSize());
    // Every lane of every block has its pointer, each initialisation once.
    EXPECT_EQ((std::vector<int> { 0, 1, 2, 3 }), m_pFrame->m_initLanes);
    for (int output = 0; output < 2; output++)
    {
        // Output 1 has no link, yet its pointers must be filled in as well. Its lane 2, for
        // example, starts at 8304 + 16 + 2048 = 10368.
        const int block = m_pFrame->R2L_GetOffset(output);
        for (int lane = 0; lane < 4; lane++)
        {
            uint32_t pointer;
            std::memcpy(&pointer, h.Data() + block + 4 * lane, 4);
            EXPECT_EQ(LowAddress32(CInstFrameBase::FrameLane(h.Data(), block, lane)), pointer);
            // Works the address out by hand, so that an error inside FrameLane itself cannot hide
            // behind the check before it.
            EXPECT_EQ(LowAddress32(h.Data() + block + 16 + 1024 * lane), pointer);
        }
    }
}

TEST_F(FrameBaseTest, OnFrameRunsEvery256SamplesWithTheFrameData)
{
    // One sample at a time, so the program's counter is the one in ECX.
    h.RunAndRecordSink(m_pSink, 600, 0);
    // Samples 0 to 599 contain three multiples of 256; the next, 768, lies beyond the run.
    EXPECT_EQ((std::vector<uint32_t> { 0, 256, 512 }), m_pFrame->m_counters);
    ASSERT_EQ(3u, m_pFrame->m_frameData.size());
    for (uint8_t* pData : m_pFrame->m_frameData)
        EXPECT_EQ(h.Data(), pData);
    m_pFrame->m_counters.clear();
    h.RunAndRecordSink(m_pSink, 600, 100);
    // This run covers counters 100 to 699. The calls follow multiples of the counter, not the
    // distance from the start of the run, so there is none at 100 and the first comes at 256.
    EXPECT_EQ((std::vector<uint32_t> { 256, 512 }), m_pFrame->m_counters);
}

// ---- CInstDynBase

class CTestGlueInst : public CInstDynBase
{
public:
    CTestGlueInst(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstDynBase(pSynth, pParent, pSymbol, x, y)
    {
        // The stage text below uses k without declaring it; the name and its value come from this
        // call, unlike the "float k=..." declarations in the assembly-text base.
        AddNamedConstant("k", 0.75f);
        SetStageText(1, "movaps xmm0,in0;addps xmm0,k;movaps out0,xmm0;");
    }
};

TEST(OlderStreamBase, ConstantsAndOutputsAreInitialisedInEveryLane)
{
    CStreamHarness h;
    CTestCodeInst* pSource = h.AddCode("float k=2.5;movaps xmm0,k;movaps out0,xmm0;", 0, 1);
    ASSERT_NE(nullptr, pSource);
    auto* pGlue = h.Add<CTestGlueInst>(h.MakeMonoKind(1, 1));
    h.Link(pSource, 0, pGlue, 0);
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pGlue, 0, pSink, 0);
    // Built as measured: the register carry, which shrinks this program
    // after it is written (the glue reads the source's output), is off.
    SetStoredValueCarry(false);
    const bool built = h.Compile();
    // The switch is restored before the assertion, because a failing ASSERT_TRUE returns at once
    // and would leave the carry off for later tests in the process.
    SetStoredValueCarry(true);
    ASSERT_TRUE(built);
    EXPECT_EQ(0u, h.Messages().GetCount());

    // Its output first, then upstream, then its constant.
    EXPECT_EQ(4192, pGlue->R2L_GetOffset(0));
    EXPECT_EQ(4208, pSource->R2L_GetOffset(0));
    // The source's output at 4208 and its own k at 4224 lie in between, which puts the glue's
    // constant at 4240.
    EXPECT_EQ(4240, pGlue->GetConstantOffset(0));
    CStringArray names;
    std::vector<int32_t> addresses;
    pGlue->BuildNameList(&names, &addresses);
    ASSERT_EQ(3, names.GetSize());
    EXPECT_STREQ("k", names[0].GetString());
    EXPECT_STREQ("out0", names[1].GetString());
    EXPECT_STREQ("in0", names[2].GetString());
    // The address listed for in0 is the linked source's output, 4208: an input has no block of its
    // own here, and the code reads the upstream one directly.
    EXPECT_EQ((std::vector<int32_t> { 4240, 4192, 4208 }), addresses);
    EXPECT_EQ((CLanes { 0.75f, 0.75f, 0.75f, 0.75f }), h.Lanes(4240));

    // Measured and written alike.
    EXPECT_EQ(h.Program().GetMeasuredMainSize(), h.Program().GetMainSize());
    h.Run(2, 0);
    // The source's 2.5 plus the constant 0.75.
    EXPECT_EQ((CLanes { 3.25f, 3.25f, 3.25f, 3.25f }), h.SinkLanes(pSink));
    // Here an output index past the last throws, whereas CInstDynBase2 logs a message and returns
    // 0.
    EXPECT_THROW(pGlue->R2L_GetOffset(1), CInvalidArgException);
}

// ---- CInstDynBase2Double

class CTestDoubleInst : public CInstDynBase2Double
{
public:
    CTestDoubleInst(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int sides)
        : CInstDynBase2Double(pSynth, pParent, pSymbol, x, y, sides) {}
};

TEST(DoubleStreamBase, DoubleConnectorsBecomeStreamsAndShowTheirSide)
{
    CStreamHarness h;
    CSymbol* pKind = h.MakeKind({ ConnStreamDouble, ConnFloat }, { ConnStreamDouble, ConnStreamDouble });
    CTestDoubleInst inputs(&h.Synth(), h.Module(), pKind, 0, 0, CInstDynBase2Double::kDoubleInputs);
    EXPECT_EQ(ConnStream, inputs.GetInputAt(0)->GetType());
    // The outputs turn into plain streams too, even though this instance asks for double inputs
    // alone. The type no longer tells the precision, so callers have to ask IsDoubleInput and
    // IsDoubleOutput.
    EXPECT_EQ(ConnStream, inputs.GetOutputAt(0)->GetType());
    EXPECT_TRUE(inputs.IsDoubleInput(0));
    EXPECT_FALSE(inputs.IsDoubleInput(1));          // a Float input stays as it is
    EXPECT_FALSE(inputs.IsDoubleOutput(0));
    EXPECT_EQ(ConnMonoDouble, CInstDynBase2Double::DoubleGlyphType(ConnMono));
    // A type without a double counterpart gives 0.
    EXPECT_EQ(0, CInstDynBase2Double::DoubleGlyphType(ConnBoolean));

    // Double outputs take 32-byte blocks; a Stream input links to them.
    CTestDoubleInst* pBoth = new CTestDoubleInst(&h.Synth(), h.Module(), pKind, 0, 0, 3);
    h.Module()->GetContents()->AddInstance(pBoth);
    EXPECT_TRUE(pBoth->IsDoubleOutput(1));
    CTestStreamSink* pSink = h.AddSink();
    ASSERT_NE(nullptr, h.Link(pBoth, 1, pSink, 0));
    ASSERT_TRUE(h.Compile());
    EXPECT_EQ(4192, pBoth->R2L_GetOffset(0));
    // The step of 32 bytes is four lanes of 8-byte doubles, twice the 16 bytes of a
    // single-precision output.
    EXPECT_EQ(4224, pBoth->R2L_GetOffset(1));
}

}
