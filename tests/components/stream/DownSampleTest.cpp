// Down-sample: the bytes it writes round its input's per-sample code, and
// what the loop does to the graph upstream (counters, a sine).
#include "catalogue/SymbolLibrary.h"
#include "components/stream/DownSample.h"
#include "components/stream/OscSine.h"
#include "core/InstInput.h"
#include "tests/support/CaseNames.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/WaveAnalysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kDownKind = 368;

class DownSampleTest : public ::testing::Test
{
protected:
    CInstOSdown* AddDown()
    {
        CSymbol* pKind = GetSymbolByKind(kDownKind);
        EXPECT_NE(nullptr, pKind);
        return h.Add<CInstOSdown>(pKind);
    }
    // Frame k after a build gives k + 1.
    CTestCodeInst* AddCounter()
    {
        CTestCodeInst* p = h.AddCode("float acc=0.0;float one=1.0;movaps xmm0,acc;addps xmm0,one;"
                                     "movaps acc,xmm0;movaps out0,xmm0;", 0, 1);
        EXPECT_NE(nullptr, p);
        return p;
    }
    std::vector<float> RunSink(CTestStreamSink* pSink, int count)
    {
        std::vector<float> values;
        for (const CLanes& lanes : h.RunAndRecordSink(pSink, count, 0))
            values.push_back(lanes[0]);
        return values;
    }

    CStreamHarness h;
};

uint32_t Le32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

TEST_F(DownSampleTest, KindTextsAndConnectors)
{
    CInstOSdown* pDown = AddDown();
    EXPECT_STREQ("Down-sample", pDown->GetDisplayName().GetString());
    EXPECT_STREQ("Use when down-sampling from an oversampled section of the schematic",
                 pDown->GetDescription().GetString());
    EXPECT_EQ(1, pDown->GetInputCount());
    EXPECT_EQ(1, pDown->GetOutputCount());
}

// The per-sample section: 36 bytes of its own round the input's bytes, the
// turn count decremented by FF C8 (a lone 0x48 is a REX prefix in long
// mode, which turns the loop endless), the jump back to the head's last
// push, and the four-lane copy from the input's block to the output's.
TEST_F(DownSampleTest, ThePerSampleBytesWrapTheInputsCodeInATwoTurnLoop)
{
    CTestCodeInst* pCounter = AddCounter();
    CInstOSdown* pDown = AddDown();
    CTestStreamSink* pSink = h.AddSink();
    ASSERT_NE(nullptr, h.Link(pCounter, 0, pDown, 0));
    ASSERT_NE(nullptr, h.Link(pDown, 0, pSink, 0));
    ASSERT_TRUE(h.Compile());

    const int upstream = pCounter->GetCodeObject()->GetStageSize(1);
    ASSERT_GT(upstream, 0);
    uint32_t pass = h.Synth().NewTriggerId();
    EXPECT_EQ(upstream + 36, pDown->R2L_GetCodeSize(pass, 1, 0));
    EXPECT_EQ(0, pDown->R2L_GetCodeSize(pass, 1, 0)) << "a section is sized once a pass";
    pass = h.Synth().NewTriggerId();
    EXPECT_EQ(pCounter->GetCodeObject()->GetStageSize(2), pDown->R2L_GetCodeSize(pass, 2, 0));

    std::vector<uint8_t> code(size_t(upstream + 64), 0xCC);
    int position = 0;
    pass = h.Synth().NewTriggerId();
    pDown->R2L_Compile(pass, 0, 1, code.data(), position, 0);
    ASSERT_EQ(upstream + 36, position);

    const uint8_t head[] = { 0x50, 0xB8, 0x02, 0x00, 0x00, 0x00, 0x50 };
    EXPECT_EQ(0, std::memcmp(head, code.data(), sizeof head));
    EXPECT_EQ(0, std::memcmp(pCounter->GetCodeObject()->GetStage(1), code.data() + 7, size_t(upstream)));
    const uint8_t* tail = code.data() + 7 + upstream;
    const uint8_t loopEnd[] = { 0x58, 0xFF, 0xC8, 0x3D, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x85 };
    EXPECT_EQ(0, std::memcmp(loopEnd, tail, sizeof loopEnd));
    // Relative to the end of the jne (tail + 14), back to the loop start:
    // the head's last push, which each turn's pop undoes.
    EXPECT_EQ(uint32_t(-(1 + upstream + 14)), Le32(tail + 10));
    EXPECT_EQ(0x58, tail[14]);
    const uint8_t load[] = { 0x0F, 0x28, 0x85 };
    const uint8_t store[] = { 0x0F, 0x29, 0x85 };
    EXPECT_EQ(0, std::memcmp(load, tail + 15, 3));
    EXPECT_EQ(uint32_t(pDown->GetInputAt(0)->R2L_GetOffset()), Le32(tail + 18));
    EXPECT_EQ(0, std::memcmp(store, tail + 22, 3));
    EXPECT_EQ(uint32_t(pDown->R2L_GetOffset(0)), Le32(tail + 25));
    EXPECT_EQ(0xCC, code[size_t(position)]) << "nothing written past the reported size";
}

struct DownCase
{
    const char* name;
    int counters;           // counters linked into the input (summed there)
    bool throughDown;       // false: the counters straight into the sink
    std::vector<float> expected;
};
void PrintTo(const DownCase& c, std::ostream* os) { *os << c.name; }

class DownSampleRunTest : public DownSampleTest, public ::testing::WithParamInterface<DownCase> {};

// Everything upstream runs twice a sample, and the value after the second
// run leaves; summed links are summed inside the loop.
TEST_P(DownSampleRunTest, UpstreamStepsTwiceEverySample)
{
    const DownCase& c = GetParam();
    CTestStreamSink* pSink = h.AddSink();
    CInst* pTarget = pSink;
    if (c.throughDown)
    {
        CInstOSdown* pDown = AddDown();
        ASSERT_NE(nullptr, h.Link(pDown, 0, pSink, 0));
        pTarget = pDown;
    }
    for (int i = 0; i < c.counters; i++)
        ASSERT_NE(nullptr, h.Link(AddCounter(), 0, pTarget, 0));
    ASSERT_TRUE(h.Compile());
    EXPECT_EQ(c.expected, RunSink(pSink, int(c.expected.size())));
}

INSTANTIATE_TEST_SUITE_P(Counters, DownSampleRunTest, ::testing::Values(
    DownCase { "Direct", 1, false, { 1, 2, 3, 4 } },
    DownCase { "ThroughDownSample", 1, true, { 2, 4, 6, 8 } },
    DownCase { "TwoLinksSummed", 2, true, { 4, 8, 12, 16 } },
    DownCase { "NothingLinked", 0, true, { 0, 0, 0 } }),
    [](const ::testing::TestParamInfo<DownCase>& info) { return TestNameOf(info.param.name); });

// A 441 Hz sine behind Down-sample sounds at 882 Hz.
TEST_F(DownSampleTest, ASineBehindItSoundsAnOctaveHigher)
{
    const double rate = h.Synth().GetSampleRate();
    char text[128];
    std::snprintf(text, sizeof text, "float c=%.9g;movaps xmm0,c;movaps out0,xmm0;", 2.0 * 441.0 / rate);
    CTestCodeInst* pFrequency = h.AddCode(text, 0, 1);
    ASSERT_NE(nullptr, pFrequency);
    CInstDynSine* pSine = h.Add<CInstDynSine>(GetSymbolByKind(33));
    ASSERT_NE(nullptr, pSine->GetCodeObject());
    CInstOSdown* pDown = AddDown();
    CTestStreamSink* pSink = h.AddSink();
    ASSERT_NE(nullptr, h.Link(pFrequency, 0, pSine, 0));
    ASSERT_NE(nullptr, h.Link(pSine, 0, pDown, 0));
    ASSERT_NE(nullptr, h.Link(pDown, 0, pSink, 0));
    ASSERT_TRUE(h.Compile());

    const std::vector<float> samples = RunSink(pSink, int(rate));
    const double octave = ToneMagnitude(samples, 882.0, rate);
    EXPECT_GT(octave, 0.4);
    EXPECT_LT(ToneMagnitude(samples, 441.0, rate), octave / 50.0);
    const CTone other = LoudestTone(samples, rate, 100.0, 5000.0, 20.0, 882.0);
    EXPECT_LT(other.magnitude, octave / 50.0) << other.frequency << " Hz";
}
}
