// The sample writers and the readers with shared patched code, run through
// the engine: the writers' limit and rounding, the byte writer's
// neighbours, the hop's lookups and clamps, the variant switch and the
// per-instance addresses in copies of one template.
#include "WaveTestSupport.h"

#include "asm/Code.h"
#include "components/wave/InstWaveRead2.h"
#include "components/wave/InstWaveWrite.h"

namespace
{
// Fixture for components that hold a sample block on input 0. Test blocks are locals, so they are
// destroyed before the harness member of the base class, and their release still reaches live
// components.
class WaveWriteTest : public CWaveTest
{
protected:
    // Makes the component, feeds it the block through a source of its own and gives each output a
    // sink. The remaining inputs are left for the test to link. A type id that yields no wave
    // reader fails the expectation here.
    CInstWaveReaderBase* Place(int typeId, MemBuffer* pBlock)
    {
        auto* p = dynamic_cast<CInstWaveReaderBase*>(Make(typeId));
        EXPECT_NE(nullptr, p);
        m_pSource = MemSource(pBlock);
        Link(m_pSource, 0, p, 0);
        for (int i = 0; i < p->GetOutputCount(); i++)
            Link(p, i, h.AddSink(), 0);
        return p;
    }

    // Source of the component placed last. Each Place call replaces it, so a test that swaps
    // blocks must do so before it places another component.
    CWaveMemSource* m_pSource = nullptr;
};
}

TEST_F(WaveWriteTest, MonoWriterRoundsIndexAndSkipsPastTheLimit)
{
    // 40 bytes of mono floats are 10 frames, so the last is 9. An index of 9.4 rounds to 9 and is
    // written, 9.6 rounds to 10 and is dropped, while -2.0 is raised to frame 0.
    const struct
    {
        double index;
        int frame;          // -1: nothing written
    } cases[] = { { 8.6, 9 }, { 9.4, 9 }, { 9.6, -1 }, { -2.0, 0 }, { 3.0, 3 } };
    // Every case its own writer and block, run together.
    std::vector<std::unique_ptr<CTestBlock>> blocks;
    // Runs parallel to cases and blocks: entry k of each belongs together. The blocks sit behind
    // unique_ptr because the writers keep the record's address, which must not move when the
    // vector grows.
    std::vector<CInstWaveReaderBase*> writers;
    for (const auto& c : cases)
    {
        blocks.push_back(std::make_unique<CTestBlock>(40, 1));
        writers.push_back(Place(355, &blocks.back()->record));
        Link(Constant(c.index), 0, writers.back(), 1);
        Link(Constant(0.75), 0, writers.back(), 2);
    }
    ASSERT_TRUE(h.Compile());
    h.Run(1, 0);
    for (size_t k = 0; k < std::size(cases); k++)
    {
        SCOPED_TRACE(cases[k].index);
        // Checking all ten frames also catches a stray write. For the -1 case no i matches, so the
        // whole block must still be zero.
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(i == cases[k].frame ? 0.75f : 0.0f, blocks[k]->Floats()[i]) << "frame " << i;
        EXPECT_FLOAT_EQ(0.75f, h.OutputLanes(writers[k], 0)[2]);      // the value passes in every lane
        EXPECT_FLOAT_EQ(9.0f, writers[k]->R2L_GetFloat(Id(), 0));
    }
}

TEST_F(WaveWriteTest, StereoWriterWritesLeftThenRightWithinTwoFrames)
{
    // 16 bytes in two channels are two frames, so the limit is 1. Index 5 lies past it: the block
    // stays zero, yet the values still pass through to the outputs.
    CTestBlock block(16, 2);
    CInstWaveReaderBase* p = Place(345, &block.record);
    Link(Constant(5.0), 0, p, 1);
    Link(Constant(0.25), 0, p, 2);
    Link(Constant(-0.5), 0, p, 3);
    ASSERT_TRUE(h.Compile());
    h.Run(1, 0);
    EXPECT_EQ((std::vector<float>{ 0.0f, 0.0f, 0.0f, 0.0f }), std::vector<float>(block.Floats(), block.Floats() + 4));
    EXPECT_FLOAT_EQ(1.0f, p->R2L_GetFloat(Id(), 0));
    EXPECT_FLOAT_EQ(-0.5f, h.OutputLanes(p, 1)[0]);
}

TEST_F(WaveWriteTest, ByteWriterStoresTheLowByteAndKeepsItsNeighbours)
{
    CTestBlock block(8, 1);
    // Each byte starts with a different value, so a store that touches a neighbour shows up.
    for (int i = 0; i < 8; i++)
        block.Bytes()[i] = uint8_t(0xC0 + i);
    CInstWaveReaderBase* p = Place(377, &block.record);
    Link(Constant(7, true), 0, p, 1);
    Link(Constant(300, true), 0, p, 2);
    EXPECT_EQ(7, p->R2L_GetInt(Id(), 0));
    ASSERT_TRUE(h.Compile());
    h.Run(1, 0);
    // 300 is 0x12C and its low byte 0x2C is 44. A plain four-byte store at index 7 would also put
    // 1 into byte 8.
    EXPECT_EQ(44, block.Bytes()[7]);
    EXPECT_EQ(0xC6, block.Bytes()[6]);
    EXPECT_EQ(0, block.Bytes()[8]);         // the spare bytes stay zero
}

TEST_F(WaveWriteTest, ReleasedBlocksReachTheWritersToo)
{
    CTestBlock block(40, 1);
    CInstWaveReaderBase* p = Place(355, &block.record);
    // Linking alone gives the writer the address; nothing has been compiled or run yet.
    EXPECT_NE(0u, p->GetDataAddress());
    ReleaseMemUsers(&block.record);
    EXPECT_EQ(0u, p->GetDataAddress());
    EXPECT_EQ(nullptr, p->GetHeldMem());
}

TEST_F(WaveWriteTest, SecondReaderSendsMonoToBothOutputsAndSwitchesVariantOnce)
{
    CTestBlock mono(16, 1);
    CTestBlock stereo(16, 2);
    for (int i = 0; i < 4; i++)
    {
        mono.Floats()[i] = float(i);
        stereo.Floats()[i] = float(10 + i);
    }
    auto* p = dynamic_cast<CInstPolyWaveRead2*>(Place(451, &mono.record));
    ASSERT_NE(nullptr, p);
    Link(Constant(2.0), 0, p, 1);
    ASSERT_TRUE(h.Compile());
    h.Run(1, 0);
    EXPECT_FLOAT_EQ(2.0f, h.OutputLanes(p, 0)[0]);
    EXPECT_FLOAT_EQ(2.0f, h.OutputLanes(p, 1)[3]);
    // The block is set before the announcement, because readers ask the source for it when
    // triggered.
    m_pSource->m_pBlock = &stereo.record;
    m_pSource->Announce();
    EXPECT_EQ(1, p->GetVariantSwitches());
    ASSERT_TRUE(h.Compile());
    h.Run(1, 0);
    // Two stereo frames make 1 the last index, so index 2.0 is clamped to frame 1, which is floats
    // 2 and 3: 12 and 13.
    EXPECT_FLOAT_EQ(12.0f, h.OutputLanes(p, 0)[0]);     // frame 1 (bound 1)
    EXPECT_FLOAT_EQ(13.0f, h.OutputLanes(p, 1)[0]);
    // Another stereo block, only larger: the channel count is unchanged, so the switch count must
    // stay at 1.
    CTestBlock other(32, 2);
    m_pSource->m_pBlock = &other.record;
    m_pSource->Announce();
    EXPECT_EQ(1, p->GetVariantSwitches());

    // A second instance shares the template; its copy holds its own address.
    auto* pTwin = dynamic_cast<CInstPolyWaveRead2*>(Place(451, &stereo.record));
    ASSERT_NE(nullptr, pTwin);
    EXPECT_EQ(p->GetTemplate(), pTwin->GetTemplate());
    const CCode* pCode = pTwin->GetCodeObject();
    ASSERT_NE(nullptr, pCode);
    // The search runs on a copy because PatchPlaceholder takes a writable buffer. A result of 0
    // means that no placeholder is left in the twin's stage.
    std::vector<uint8_t> bytes(pCode->GetStage(1), pCode->GetStage(1) + pCode->GetStageSize(1));
    EXPECT_EQ(0, PatchPlaceholder(bytes.data(), int(bytes.size()), kAddressPlaceholder, 0));
}

TEST_F(WaveWriteTest, HopLooksUpOnlyEveryPowerOfTwoAndClampsItsHop)
{
    // The mask is 2^hop - 1 with the hop held to 0..12: 3 gives 7, 99 gives 2^12 - 1 = 4095, and
    // negative hops give 0, a lookup on every sample.
    EXPECT_EQ(0u, CInstPolyWaveReadHop::HopMask(-4));
    EXPECT_EQ(0u, CInstPolyWaveReadHop::HopMask(0));
    EXPECT_EQ(7u, CInstPolyWaveReadHop::HopMask(3));
    EXPECT_EQ(4095u, CInstPolyWaveReadHop::HopMask(99));

    CTestBlock block(64, 1);
    for (int i = 0; i < 16; i++)
        block.Floats()[i] = float(i);
    auto* p = dynamic_cast<CInstPolyWaveReadHop*>(Place(532, &block.record));
    ASSERT_NE(nullptr, p);
    // The index is the sample counter's own ramp: out = index at lookups.
    CTestCodeInst* pRamp = h.AddCode("float one=1.0;float t=0;movaps xmm0,t;movaps out0,xmm0;addps xmm0,one;movaps t,xmm0;", 0, 1);
    ASSERT_NE(nullptr, pRamp);
    Link(pRamp, 0, p, 1);
    CWaveValueSource* pHop = Value(ConnInt);
    pHop->m_int = 2;
    Link(pHop, 0, p, 2);
    p->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(2, p->GetHop());
    ASSERT_TRUE(h.Compile());
    const std::vector<CLanes> lanes = h.RunAndRecord(p, 0, 8, 0);
    // Hop 2 gives mask 3, so lookups fall on samples 0 and 4 and the value is held between them.
    // Frame i holds i, so the output names the sample of the last lookup.
    const float expected[] = { 0, 0, 0, 0, 4, 4, 4, 4 };
    for (int i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(expected[i], lanes[size_t(i)][0]) << "sample " << i;
}
