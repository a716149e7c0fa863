// Mem to MemArray, the record selectors and the min/max reduction: piece
// sizes and offsets, the order of announcement and release, a source
// released by its producer, and the groups of the reduction.
#include "WaveTestSupport.h"

#include "components/wave/InstMemSplit.h"
#include "components/wave/InstWaveRead.h"

namespace
{
// Each test wires a small graph: a memory source and an integer source feed a splitter or a
// reducer, a trigger makes it compute, and the results are read from its outputs or through
// instances linked behind it. Splitter triggers its instance before it returns; Reducer leaves the
// trigger to the test, so that a log can be linked first. Both helpers overwrite m_pSource and
// m_pSize, so a later change of m_pSize reaches only the instance built last.
class MemSplitTest : public CWaveTest
{
protected:
    CInst* Splitter(MemBuffer* pBlock, int pieceSamples)
    {
        CInst* p = Make(362);
        m_pSource = MemSource(pBlock);
        m_pSize = Value(ConnInt);
        m_pSize->m_int = pieceSamples;
        Link(m_pSource, 0, p, 0);
        Link(m_pSize, 0, p, 1);
        p->L2R_TriggerId(Id(), 1);
        return p;
    }
    CInst* Reducer(MemBuffer* pBlock, int step)
    {
        CInst* p = Make(347);
        m_pSource = MemSource(pBlock);
        m_pSize = Value(ConnInt);
        m_pSize->m_int = step;
        Link(m_pSource, 0, p, 0);
        Link(m_pSize, 0, p, 1);
        return p;
    }
    // Copies through the returned pointer, so the output has to be non-null even where the result
    // is empty.
    std::vector<float> Array(CInst* p, int outIndex) { return *p->R2L_GetFloatArray(Id(), outIndex); }

    CWaveMemSource* m_pSource = nullptr;
    CWaveValueSource* m_pSize = nullptr;
};
}

TEST_F(MemSplitTest, ThousandBytesBySamplesOfHundredGiveTwoPiecesOfFourHundred)
{
    // 1000 bytes are 250 floats: two pieces of 100 samples take 800 bytes, and the remaining 200
    // bytes make no piece.
    CTestBlock block(1000, 1);
    CInst* p = Splitter(&block.record, 100);
    MemBufferArray* pArray = p->R2L_GetMemArray(Id(), 0);
    ASSERT_NE(nullptr, pArray);
    ASSERT_EQ(2u, pArray->size());
    EXPECT_EQ(block.Bytes(), (*pArray)[0]->data);
    EXPECT_EQ(block.Bytes() + 400, (*pArray)[1]->data);
    EXPECT_EQ(400, (*pArray)[1]->size);
    EXPECT_EQ(0, (*pArray)[1]->channels);
    EXPECT_EQ("n waves=2\r\nindex\tsize in bytes\r\n0\t\t400\t\r\n1\t\t400\t\r\n",
              std::string(p->R2L_GetString(Id(), 0, nullptr).GetString()));
    // A size of zero takes away the array of the earlier trigger: the output is null, not an empty
    // array.
    m_pSize->m_int = 0;
    p->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(nullptr, p->R2L_GetMemArray(Id(), 0));
}

TEST_F(MemSplitTest, ReadersOfAPieceMoveToTheNewPieceAndASourceReleaseEmptiesTheArray)
{
    CTestBlock block(64, 2);
    // Four samples are 16 bytes whatever the channel count, so piece 1 starts at byte 16 of this
    // stereo block.
    CInst* pSplit = Splitter(&block.record, 4);
    CInst* pAt = Make(361);
    CWaveValueSource* pIndex = Value(ConnInt);
    pIndex->m_int = 1;
    Link(pSplit, 0, pAt, 0);
    Link(pIndex, 0, pAt, 1);
    auto* pReader = dynamic_cast<CInstWaveReaderBase*>(Make(349));
    Link(pAt, 0, pReader, 0);
    MemBuffer* pFirst = pReader->GetHeldMem();
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(LowAddress32(block.Bytes() + 16), pReader->GetDataAddress());
    // The second trigger makes new records, and the reader has to follow without being linked
    // again. pFirst is only compared from here on, not read, as its record may be gone.
    pSplit->L2R_TriggerId(Id(), 1);
    MemBuffer* pSecond = pReader->GetHeldMem();
    ASSERT_NE(nullptr, pSecond);
    EXPECT_NE(pFirst, pSecond);
    EXPECT_EQ(1u, pSecond->users.size());
    // The producer releases the source: the pieces go, their reader too.
    ReleaseMemUsers(&block.record);
    EXPECT_EQ(nullptr, pSplit->R2L_GetMemArray(Id(), 0));
    EXPECT_EQ(nullptr, pReader->GetHeldMem());
    EXPECT_EQ(0u, pReader->GetDataAddress());
    // Index 2 was in range while the four pieces existed, so null here comes from the emptied
    // array.
    pIndex->m_int = 2;
    EXPECT_EQ(nullptr, pAt->R2L_GetMem(Id(), 0));
}

TEST_F(MemSplitTest, MemGetAtHoldsItsChoiceAndAnnouncesIt)
{
    CTestBlock block(32, 1);
    CInst* pSplit = Splitter(&block.record, 2);
    CInst* pGet = Make(346);
    CWaveValueSource* pIndex = Value(ConnInt);
    Link(pSplit, 0, pGet, 0);
    Link(pIndex, 0, pGet, 1);
    CTriggerLog* pLog = LogOutputs(pGet, 1);
    // 32 bytes in pieces of 8 give indices 0 to 3: index 3 starts at byte 24, 4 is one past the
    // end and -1 lies before the start.
    for (int index : { 3, 4, -1 })
    {
        pIndex->m_int = index;
        pGet->L2R_TriggerId(Id(), 2);
        MemBuffer* pGot = pGet->R2L_GetMem(Id(), 0);
        if (index == 3)
            EXPECT_EQ(block.Bytes() + 24, pGot ? pGot->data : nullptr);
        else
            EXPECT_EQ(nullptr, pGot);
    }
    // The two refused indices are announced as well, so listeners learn that the choice became
    // null.
    EXPECT_EQ(3u, pLog->m_inputs.size());
}

TEST_F(MemSplitTest, MinMaxGroupsFramesAndCountsTheGroups)
{
    CTestBlock mono(40, 1);
    for (int i = 0; i < 10; i++)
        mono.Floats()[i] = float((i * 7) % 10) - 4.0f;      // -4, 3, 0, -3, 4, 1, -2, 5, 2, -1
    // Groups of four are (-4, 3, 0, -3), (4, 1, -2, 5) and the short rest (2, -1), which still
    // counts, unlike a short rest in the splitter.
    CInst* p = Reducer(&mono.record, 4);
    CTriggerLog* pLog = LogOutputs(p, 5);
    p->L2R_TriggerId(Id(), 1);
    EXPECT_EQ((std::vector<float>{ -4, -2, -1 }), Array(p, 0));
    EXPECT_EQ((std::vector<float>{ 3, 5, 2 }), Array(p, 1));
    // With one channel, the second pair of outputs repeats the first.
    EXPECT_EQ(Array(p, 0), Array(p, 2));
    EXPECT_EQ(Array(p, 1), Array(p, 3));
    EXPECT_EQ(3, p->R2L_GetInt(Id(), 4));
    EXPECT_EQ((std::vector<int>{ 0, 1, 2, 3, 4 }), pLog->m_inputs);

    CTestBlock stereo(80, 2);
    // Left holds 0, 2 to 18 and right -1, -3 to -19, so a mix-up of the channels would show in
    // each result.
    for (int i = 0; i < 20; i++)
        stereo.Floats()[i] = float(i % 2 == 0 ? i : -i);
    CInst* pStereo = Reducer(&stereo.record, 20);
    pStereo->L2R_TriggerId(Id(), 1);
    EXPECT_EQ((std::vector<float>{ 0 }), Array(pStereo, 0));
    EXPECT_EQ((std::vector<float>{ 18 }), Array(pStereo, 1));
    EXPECT_EQ((std::vector<float>{ -19 }), Array(pStereo, 2));
    EXPECT_EQ((std::vector<float>{ -1 }), Array(pStereo, 3));

    // m_pSize belongs to pStereo by now. A step of zero gives empty arrays and a count of 0, where
    // the splitter gives null.
    m_pSize->m_int = 0;
    pStereo->L2R_TriggerId(Id(), 1);
    EXPECT_TRUE(Array(pStereo, 0).empty());
    EXPECT_EQ(0, pStereo->R2L_GetInt(Id(), 4));
}
