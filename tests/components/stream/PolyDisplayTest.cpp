// Poly Display in a poly section (capture, graph at the group's end, curve),
// Mono Counter (count, reset, the float's limit), Mono Test (cells, no
// code) and the channel outputs' slots.
#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "codegen/CompileEntry.h"
#include "components/stream/ChannelOut.h"
#include "components/stream/PolyDisplay.h"
#include "components/stream/PolyToMono.h"
#include "core/Graph.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/MidiNotes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Counts the triggers that reach it and keeps the last graph it pulled.
class CGraphReceiver : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int /*inIndex*/) override
    {
        m_triggers++;
        const Graph* pGraph = GetInputAt(0)->R2L_GetGraph(triggerId);
        m_values = pGraph ? pGraph->m_values : std::vector<float> {};
    }
    int m_triggers = 0;
    std::vector<float> m_values;
};

class PolyDisplayTest : public ::testing::Test
{
protected:
    // voice source -> per-lane counter (1, 2, 3, ...) -> Poly Display ->
    // Poly to Mono -> sink; the display's graph output -> receiver.
    void Build()
    {
        m_pSource = h.Add<CInstMidiToPoly>(h.MakeKind({ ConnMidi }, { ConnPoly, ConnPoly, ConnPoly, ConnPolyBoolean }, 13));
        CTestCodeInst* pCounter = h.Add<CTestCodeInst>(h.MakeKind({ ConnPoly }, { ConnPoly }));
        ASSERT_TRUE(pCounter->SetText("float acc=0.0;float one=1.0;movaps xmm0,acc;addps xmm0,one;"
                                      "movaps acc,xmm0;movaps out0,xmm0;"));
        m_pDisplay = h.Add<CInstPolyDisplay>(GetSymbolByKind(21), 3, 5);
        auto* pSection = h.Add<CInstPolyToMono>(GetSymbolByKind(8));
        m_pReceiver = h.Add<CGraphReceiver>(h.MakeKind({ ConnGraph }, {}, 904));
        ASSERT_NE(nullptr, h.Link(m_pSource, 0, pCounter, 0));
        ASSERT_NE(nullptr, h.Link(pCounter, 0, m_pDisplay, 0));
        ASSERT_NE(nullptr, h.Link(m_pDisplay, 0, pSection, 0));
        ASSERT_NE(nullptr, h.Link(m_pDisplay, 1, m_pReceiver, 0));
        m_pSink = h.AddSink();
        ASSERT_NE(nullptr, h.Link(pSection, 0, m_pSink, 0));
        ASSERT_TRUE(h.Compile());
        ASSERT_EQ(0u, h.Messages().GetCount());
    }
    void EndGroups()
    {
        CGlobalAudioLock lock;
        h.Synth().UpdateSoundProcesses(64);
        h.Synth().UpdateSoundProcesses(64);
    }

    CStreamHarness h;
    CInstMidiToPoly* m_pSource = nullptr;
    CInstPolyDisplay* m_pDisplay = nullptr;
    CGraphReceiver* m_pReceiver = nullptr;
    CTestStreamSink* m_pSink = nullptr;
};

}

// The first 512 samples fill cells 0 to 511, every later one overwrites
// cell 512; the output passes the input on. At the group's end the graph
// holds lane 0 of each cell and output 1 fires once.
TEST_F(PolyDisplayTest, GraphAfterTheGroupEndsHoldsTheFirstSamples)
{
    Build();
    EXPECT_GT(AssembleCodeSize(m_pDisplay->GetStageText(1)), 0);
    EXPECT_EQ(nullptr, m_pDisplay->R2L_GetGraph(1, 1)) << "no graph before a capture has ended";
    ASSERT_NE(nullptr, PlayNote(m_pSource, 60, 100));
    const std::vector<CLanes> out = h.RunAndRecordSink(m_pSink, 600, 0);
    EXPECT_EQ(1.0f, out[0][0]);
    EXPECT_EQ(600.0f, out[599][0]) << "the input passes unchanged";
    EXPECT_EQ(2048, m_pDisplay->GetCaptureCounter()) << "the counter stops at the end of the capture";
    EXPECT_EQ(0, m_pReceiver->m_triggers);

    EndNote(m_pSource, 60);
    EndGroups();
    EXPECT_TRUE(m_pSource->GetGroups().empty());
    EXPECT_EQ(1, m_pReceiver->m_triggers);
    ASSERT_EQ(size_t(CInstPolyDisplay::kCells), m_pReceiver->m_values.size());
    for (int i = 0; i < 512; i++)
        ASSERT_EQ(float(i + 1), m_pReceiver->m_values[size_t(i)]) << i;
    EXPECT_EQ(600.0f, m_pReceiver->m_values[512]);
    for (int i = 513; i < CInstPolyDisplay::kCells; i++)
        ASSERT_EQ(0.0f, m_pReceiver->m_values[size_t(i)]) << i;
    EXPECT_EQ(0, m_pDisplay->GetCaptureCounter());

    // A new group starts a new capture: lane 0 cleared, the old graph kept
    // until this one ends.
    ASSERT_NE(nullptr, PlayNote(m_pSource, 64, 100));
    EXPECT_EQ(0.0f, m_pDisplay->GetCaptured(512, 0));
    h.RunAndRecordSink(m_pSink, 3, 0);
    EXPECT_EQ(3.0f, m_pDisplay->GetCaptured(2, 0));
    EXPECT_EQ(600.0f, m_pDisplay->R2L_GetGraph(1, 1)->m_values[512]);
    EndNote(m_pSource, 64);
    EndGroups();
    EXPECT_EQ(2, m_pReceiver->m_triggers);
    EXPECT_EQ(0.0f, m_pReceiver->m_values[512]);
    EXPECT_EQ(3.0f, m_pReceiver->m_values[2]);
}

// The curve: 100 points from x = 2s + s gx, at height 2s + s gy + 20 - 20 v.
TEST_F(PolyDisplayTest, DrawsTheFirstHundredCapturedSamples)
{
    Build();
    ASSERT_NE(nullptr, PlayNote(m_pSource, 60, 100));
    h.RunAndRecordSink(m_pSink, 1, 0);      // v = 1 at point 0, 0 after it
    const int s = 8;
    auto canvas = gfxtest::Canvas(300, 160);
    {
        gfx::Graphics g(canvas.get());
        m_pDisplay->Draw(g, s, nullptr, nullptr);
    }
    canvas->Save(BuildFolderFile("poly-display.png").c_str(), "image/png");
    // Half-transparent yellow over the dark body.
    const auto yellow = [](gfx::ARGB c) {
        const unsigned r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return r > 0x60 && g > 0x60 && 2 * b < r;
    };
    const int left = 2 * s + s * 3;
    const int base = 2 * s + s * 5 + 20;
    int onBase = 0;
    for (int x = left + 5; x < left + 99; x++)
        onBase += yellow(gfxtest::Px(*canvas, x, base)) || yellow(gfxtest::Px(*canvas, x, base - 1));
    EXPECT_GT(onBase, 85);
    EXPECT_FALSE(yellow(gfxtest::Px(*canvas, left + 110, base)));
    // Point 0 at v = 1 lies 20 pixels up; the line falls from it.
    EXPECT_TRUE(yellow(gfxtest::Px(*canvas, left, base - 20)) || yellow(gfxtest::Px(*canvas, left, base - 19)));
}

TEST(MonoCounterTest, CountsSamplesResetsAndStopsAtTheFloatsLimit)
{
    CStreamHarness h;
    auto* pCounter = h.Add<CInstMonoCounter>(GetSymbolByKind(343));
    ASSERT_NE(nullptr, pCounter->GetCodeObject()) << pCounter->GetBuildError().GetString();
    h.Link(pCounter, 0, h.AddSink(), 0);
    ASSERT_TRUE(h.Compile());
    std::vector<CLanes> out = h.RunAndRecord(pCounter, 0, 3, 0);
    EXPECT_EQ((CLanes { 0, 0, 0, 0 }), out[0]);
    EXPECT_EQ((CLanes { 2, 2, 2, 2 }), out[2]);

    // Only input 0 resets.
    pCounter->L2R_TriggerId(pCounter->NewTriggerId(), 1);
    EXPECT_EQ(3.0f, pCounter->GetCount(0));
    pCounter->L2R_TriggerId(pCounter->NewTriggerId(), 0);
    out = h.RunAndRecord(pCounter, 0, 4, 0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(float(i), out[size_t(i)][0]) << i;

    // 2^24 + 1 is not a float: from 16777216 on the count stays.
    pCounter->L2R_TriggerId(pCounter->NewTriggerId(), 0);
    {
        CGlobalAudioLock lock;
        h.Run(16777216, 0);
    }
    out = h.RunAndRecord(pCounter, 0, 3, 0);
    EXPECT_EQ((CLanes { 16777216.0f, 16777216.0f, 16777216.0f, 16777216.0f }), out[0]);
    EXPECT_EQ(16777216.0f, out[2][3]);
}

TEST(MonoTestComponent, ReservesItsCellsEmitsNoCodeAndReadsZero)
{
    CStreamHarness h;
    auto* pTest = h.Add<CInstMonoTest>(GetSymbolByKind(12));
    CTestCodeInst* pAdd = h.AddCode("float k=2.0;movaps xmm0,in0;addps xmm0,k;movaps out0,xmm0;", 1, 1);
    ASSERT_NE(nullptr, pAdd);
    h.Link(pTest, 0, pAdd, 0);
    h.Link(pAdd, 0, h.AddSink(), 0);
    ASSERT_TRUE(h.Compile());
    const int out = pTest->R2L_GetOffset(0);
    EXPECT_EQ(out + 16, pTest->GetConstantOffset(0));
    EXPECT_EQ(out + 32, pTest->GetConstantOffset(1));
    EXPECT_EQ(out + 48, pTest->GetConstantOffset(2));
    // Written once per pass: in the first lane initialised.
    EXPECT_EQ((CLanes { 1, 0, 0, 0 }), h.Lanes(pTest->GetConstantOffset(0)));
    EXPECT_EQ((CLanes { 0, 0, 0, 0 }), h.Lanes(pTest->GetConstantOffset(2)));
    EXPECT_EQ(0, pTest->R2L_GetCodeSize(h.Synth().NewTriggerId(), 1, 0));
    EXPECT_EQ((CLanes { 2, 2, 2, 2 }), h.RunAndRecord(pAdd, 0, 2, 0).back()) << "its output reads 0";
}

// One slot per side: a second XLeft Out is refused while the first holds
// it; disabling the first frees it, enabling takes it again.
TEST(ChannelOutTest, OneComponentPerSlot)
{
    CStreamHarness h;
    CInstFactory& factory = CInstFactory::Instance();
    RegisterChannelOutKinds(factory);
    auto make = [&](int16_t id) { return factory.Create(h.Module(), &h.Synth(), h.Module(), id, 0, 0); };
    CInst* pLeft = make(9);
    ASSERT_NE(nullptr, pLeft);
    EXPECT_EQ(pLeft, h.Synth().GetLeftOut());
    EXPECT_STREQ("XLeft Out", pLeft->GetDisplayName().GetString());
    EXPECT_EQ(nullptr, make(9));
    CInst* pRight = make(10);
    ASSERT_NE(nullptr, pRight) << "the other side has a slot of its own";
    EXPECT_EQ(pRight, h.Synth().GetRightOut());

    pLeft->Disable();
    EXPECT_EQ(nullptr, h.Synth().GetLeftOut());
    CInst* pSecond = make(9);
    ASSERT_NE(nullptr, pSecond);
    EXPECT_EQ(pSecond, h.Synth().GetLeftOut());
    // The first one, enabled again, takes the slot; the second one's end
    // leaves it alone.
    pLeft->Enable();
    delete pSecond;
    EXPECT_EQ(pLeft, h.Synth().GetLeftOut());
    delete pLeft;
    delete pRight;
    EXPECT_EQ(nullptr, h.Synth().GetLeftOut());
    EXPECT_EQ(nullptr, h.Synth().GetRightOut());
}
