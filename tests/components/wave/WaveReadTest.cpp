// The sample readers run through the engine: clamped and rounded indices,
// bounds from the record and its channels, a record smaller than one step
// read as none, replacement and release by the producer, and the recompile
// when the channel count changes. Mem Create, Mem to Integer, ReadB and
// WriteB on the event side.
#include "WaveTestSupport.h"

#include "components/wave/InstMemBuffers.h"
#include "components/wave/InstWaveRead.h"

namespace
{
// The tests share one path: Reader wires a memory source and a constant index into a reader and
// gives each output a sink, then RunOne or IntLanes compiles and runs the engine and hands back
// one output's lanes. What a reader answers on the event side, such as its bound and held record,
// is read without compiling.
class WaveReadTest : public CWaveTest
{
protected:
    // A reader of type typeId over block, indexed by a constant.
    CInstWaveReaderBase* Reader(int typeId, MemBuffer* pBlock, double index, bool intIndex = false)
    {
        auto* p = dynamic_cast<CInstWaveReaderBase*>(Make(typeId));
        EXPECT_NE(nullptr, p);
        // Each call replaces this pointer, so a test that swaps the block later reaches only the
        // source of the reader it made last.
        m_pSource = MemSource(pBlock);
        Link(m_pSource, 0, p, 0);
        Link(Constant(index, intIndex), 0, p, 1);
        // The engine compiles what its sinks reach.
        for (int i = 0; i < p->GetOutputCount(); i++)
            Link(p, i, h.AddSink(), 0);
        return p;
    }
    CLanes RunOne(CInst* p, int outIndex = 0)
    {
        EXPECT_TRUE(h.Compile());
        h.Run(1, 0);
        return h.OutputLanes(p, outIndex);
    }
    CIntLanes IntLanes(CInst* p, int outIndex)
    {
        EXPECT_TRUE(h.Compile());
        h.Run(1, 0);
        return h.IntLanes(p->R2L_GetOffset(outIndex));
    }

    CWaveMemSource* m_pSource = nullptr;
};
}

TEST_F(WaveReadTest, MonoIndexIsClampedAndRoundedToNearestEven)
{
    // 400 bytes of mono floats are 100 samples, so the last index is 99. Each sample holds its
    // index plus 0.25, which lets the value tell which sample was read.
    CTestBlock block(400, 1);
    for (int i = 0; i < 100; i++)
        block.Floats()[i] = float(i) + 0.25f;
    // 1000.7 clamps to 99 and -3 to 0. The two halves tell the rounding apart: 2.5 goes to 2 and
    // 3.5 to 4, where truncation would give 2 and 3, and rounding halves up 3 and 4.
    const struct
    {
        double index;
        float value;
    } cases[] = { { 1000.7, 99.25f }, { -3.0, 0.25f }, { 2.5, 2.25f }, { 3.5, 4.25f }, { 41.0, 41.25f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        CInstWaveReaderBase* p = Reader(349, &block.record, c.index);
        EXPECT_FLOAT_EQ(99.0f, p->R2L_GetFloat(Id(), 0));
        EXPECT_FLOAT_EQ(c.value, RunOne(p)[0]);
        EXPECT_FLOAT_EQ(c.value, RunOne(p)[3]);
    }
}

TEST_F(WaveReadTest, StereoReadsFramesAndATinyRecordHasBoundZero)
{
    // Eight bytes hold exactly one stereo frame of two floats, so the bound is 0 and index 7
    // clamps to that frame: left on output 0, right on output 1.
    CTestBlock block(8, 2);
    block.Floats()[0] = 0.5f;
    block.Floats()[1] = -0.5f;
    CInstWaveReaderBase* p = Reader(342, &block.record, 7.0);
    EXPECT_FLOAT_EQ(0.0f, p->R2L_GetFloat(Id(), 0));
    // A bound of 0 is also the answer when there is nothing to read; the nonzero address shows
    // that this record is in use.
    EXPECT_NE(0u, p->GetDataAddress());
    EXPECT_FLOAT_EQ(0.5f, RunOne(p, 0)[0]);
    EXPECT_FLOAT_EQ(-0.5f, RunOne(p, 1)[2]);
}

TEST_F(WaveReadTest, RecordsSmallerThanOneStepAreReadAsNone)
{
    // Four bytes are one mono float but only half a stereo frame, so the stereo reader 342 has no
    // whole step to read.
    CTestBlock four(4, 1);
    CTestBlock empty(0, 1);
    const struct
    {
        int typeId;
        MemBuffer* pBlock;
    } cases[] = { { 342, &four.record }, { 349, &empty.record }, { 379, &empty.record }, { 491, &empty.record } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typeId);
        CInstWaveReaderBase* p = Reader(c.typeId, c.pBlock, 0.0);
        // The reader still holds the record it was given; only its data address and bound report
        // that there is nothing to read.
        EXPECT_EQ(c.pBlock, p->GetHeldMem());
        EXPECT_EQ(0u, p->GetDataAddress());
        EXPECT_EQ(0.0f, p->R2L_GetFloat(Id(), 0));
    }
}

TEST_F(WaveReadTest, IntegerBoundsFollowChannelsAndNibblesSplitTheByte)
{
    // 64 bytes are 16 integers, and two channels halve that to 8 steps, so the bound is 7. The
    // index still counts single integers: 100 clamps to 7 and reads 1007, not the 1014 that starts
    // frame 7.
    CTestBlock block(64, 2);
    for (int i = 0; i < 16; i++)
        reinterpret_cast<int32_t*>(block.Bytes())[i] = 1000 + i;
    CInstWaveReaderBase* pInt = Reader(491, &block.record, 100, true);
    EXPECT_EQ(7, pInt->R2L_GetInt(Id(), 0));
    EXPECT_EQ(1007, IntLanes(pInt, 0)[0]);

    // The last of three bytes is 0xA7. Output 0 gives its high nibble, 10, and output 1 its low
    // nibble, 7.
    CTestBlock bytes(3, 1);
    bytes.Bytes()[2] = 0xA7;
    CInstWaveReaderBase* pNibbles = Reader(482, &bytes.record, 2, true);
    EXPECT_EQ(2, pNibbles->R2L_GetInt(Id(), 0));
    EXPECT_EQ(10, IntLanes(pNibbles, 0)[1]);
    EXPECT_EQ(7, IntLanes(pNibbles, 1)[1]);

    // The last byte: the three spare bytes after the block are zero.
    CInstWaveReaderBase* pByte = Reader(379, &bytes.record, 9.0);
    // Index 9 clamps to byte 2, and 0xA7 comes out unsigned as 167; a signed read would give -89.
    EXPECT_FLOAT_EQ(167.0f, RunOne(pByte)[0]);
}

TEST_F(WaveReadTest, OneRecompilePerChannelSwitch)
{
    // Both blocks have 16 bytes, so only the channel count differs: the byte reader's bound is 15
    // in mono and 16 / 2 - 1 = 7 in stereo. Linking the first record counts as no switch.
    CTestBlock mono(16, 1);
    CTestBlock stereo(16, 2);
    CInstWaveReaderBase* p = Reader(379, &mono.record, 0.0);
    EXPECT_EQ(0, p->GetVariantSwitches());
    EXPECT_FLOAT_EQ(15.0f, p->R2L_GetFloat(Id(), 0));
    m_pSource->m_pBlock = &stereo.record;
    m_pSource->Announce();
    EXPECT_EQ(1, p->GetVariantSwitches());
    EXPECT_FLOAT_EQ(7.0f, p->R2L_GetFloat(Id(), 0));
    m_pSource->Announce();          // the same record: nothing
    m_pSource->m_pBlock = &mono.record;
    m_pSource->Announce();
    // Had the repeated announcement of the stereo record counted, this would be 3.
    EXPECT_EQ(2, p->GetVariantSwitches());
}

TEST_F(WaveReadTest, ReadersEndOnTheNewestRecordAndDeleteLeavesNone)
{
    auto* pCreate = Make(344);
    CWaveValueSource* pSize = Value(ConnInt);
    // 40 bytes make 10 floats, hence the bound of 9 further down.
    pSize->m_int = 40;
    Link(pSize, 0, pCreate, 0);
    auto* pReader = dynamic_cast<CInstWaveReaderBase*>(Make(349));
    Link(pCreate, 0, pReader, 0);
    pCreate->L2R_TriggerId(Id(), 1);
    MemBuffer* pFirst = pCreate->R2L_GetMem(Id(), 0);
    EXPECT_EQ(pFirst, pReader->GetHeldMem());
    // Two creates in a row, with no run between them, must leave the reader on the last record and
    // listed once among its users.
    pCreate->L2R_TriggerId(Id(), 1);
    pCreate->L2R_TriggerId(Id(), 1);
    MemBuffer* pNewest = pCreate->R2L_GetMem(Id(), 0);
    EXPECT_EQ(pNewest, pReader->GetHeldMem());
    EXPECT_EQ(1, int(pNewest->users.size()));
    EXPECT_FLOAT_EQ(9.0f, pReader->R2L_GetFloat(Id(), 0));
    // Input 2 deletes the record. The reader must let go of it at once, with address and bound
    // back at 0.
    pCreate->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(nullptr, pReader->GetHeldMem());
    EXPECT_EQ(0u, pReader->GetDataAddress());
    EXPECT_EQ(0.0f, pReader->R2L_GetFloat(Id(), 0));
}

// ---- Buffers and byte access

TEST_F(WaveReadTest, MemCreateZeroFillsSwitchesChannelsOverTheSameBytesAndSavesThem)
{
    auto* pCreate = Make(344);
    CWaveValueSource* pSize = Value(ConnInt);
    pSize->m_int = 1000;
    CWaveValueSource* pStereo = Value(ConnBoolean);
    pStereo->m_bool = true;
    Link(pSize, 0, pCreate, 0);
    Link(pStereo, 0, pCreate, 3);
    CTriggerLog* pLog = LogOutputs(pCreate, 1);
    pCreate->L2R_TriggerId(Id(), 1);
    MemBuffer* pMem = pCreate->R2L_GetMem(Id(), 0);
    ASSERT_NE(nullptr, pMem);
    EXPECT_EQ(1000, pMem->size);
    EXPECT_EQ(2, pMem->channels);
    const uint8_t* pBytes = static_cast<const uint8_t*>(pMem->data);
    // The check runs past the 1000 bytes asked for, since the spare bytes behind the block must be
    // zero as well.
    EXPECT_TRUE(std::all_of(pBytes, pBytes + 1000 + kMemDataSpareBytes, [](uint8_t b) { return b == 0; }));
    void* pData = pMem->data;
    pStereo->m_bool = false;
    // Triggering the channel input changes the count but keeps the data pointer, so the samples
    // survive. The log then holds two entries, one for the create and one for this.
    pCreate->L2R_TriggerId(Id(), 3);
    MemBuffer* pMono = pCreate->R2L_GetMem(Id(), 0);
    EXPECT_EQ(1, pMono->channels);
    EXPECT_EQ(pData, pMono->data);
    EXPECT_EQ(2u, pLog->m_inputs.size());

    // Marking the very last byte makes the comparison after loading fail if the saved block is cut
    // short.
    static_cast<uint8_t*>(pMono->data)[999] = 0x5A;
    const Bytes saved = SavedData(pCreate);
    ASSERT_EQ(8u + 1000u, saved.size());
    auto* pCopy = Make(344);
    LoadSavedData(pCopy, saved, 131);
    MemBuffer* pLoaded = pCopy->R2L_GetMem(Id(), 0);
    ASSERT_NE(nullptr, pLoaded);
    EXPECT_EQ(1, pLoaded->channels);
    EXPECT_EQ(0, std::memcmp(pLoaded->data, pMono->data, 1000));
    // Before version 106 no channel count is stored.
    Bytes old = { 2, 0, 0, 0, 7, 9 };
    // The old layout is a four-byte little-endian size, here 2, followed directly by the bytes 7
    // and 9. Such a record loads as mono.
    auto* pOld = Make(344);
    LoadSavedData(pOld, old, 105);
    EXPECT_EQ(1, pOld->R2L_GetMem(Id(), 0)->channels);
    EXPECT_EQ(9, static_cast<uint8_t*>(pOld->R2L_GetMem(Id(), 0)->data)[1]);

    // Delete without a record still tells the output; a size below 1 deletes.
    pSize->m_int = 0;
    pCreate->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(nullptr, pCreate->R2L_GetMem(Id(), 0));
    pCreate->L2R_TriggerId(Id(), 2);
    // Two more entries than before: one from the create with size 0, one from the delete that
    // found no record.
    EXPECT_EQ(4u, pLog->m_inputs.size());
}

TEST_F(WaveReadTest, ByteReadAndWriteStayInsideTheBlock)
{
    CTestBlock block(5, 1);
    for (int i = 0; i < 5; i++)
        block.Bytes()[i] = uint8_t(10 + i);
    auto* pRead = Make(378);
    auto* pWrite = Make(380);
    CWaveMemSource* pSource = MemSource(&block.record);
    CWaveValueSource* pIndex = Value(ConnInt);
    CWaveValueSource* pValue = Value(ConnInt);
    Link(pSource, 0, pRead, 0);
    Link(pIndex, 0, pRead, 1);
    Link(pSource, 0, pWrite, 0);
    Link(pIndex, 0, pWrite, 1);
    Link(pValue, 0, pWrite, 2);
    // Unlike the wave readers, this one doesn't clamp: an index outside 0 to 4 answers 9999.
    const struct
    {
        int index;
        int answer;
    } reads[] = { { 0, 10 }, { 4, 14 }, { 5, 9999 }, { -1, 9999 } };
    for (const auto& r : reads)
    {
        pIndex->m_int = r.index;
        EXPECT_EQ(r.answer, pRead->R2L_GetInt(Id(), 0)) << r.index;
    }
    pIndex->m_int = 2;
    // 300 doesn't fit a byte, so its low eight bits are stored: 300 - 256 = 44.
    pValue->m_int = 300;
    pWrite->L2R_TriggerId(Id(), 3);
    EXPECT_EQ((std::vector<uint8_t>{ 10, 11, 44, 13, 14 }), std::vector<uint8_t>(block.Bytes(), block.Bytes() + 5));
    pIndex->m_int = 5;
    pWrite->L2R_TriggerId(Id(), 3);
    // Index 5 is just past the block, in its spare bytes, so a write that wasn't refused would
    // show here.
    EXPECT_EQ(0, block.Bytes()[5]);
    pSource->m_pBlock = nullptr;
    // No block answers -9999, distinct from the 9999 of a bad index. The source announced nothing,
    // so the reader asks for its block at each read.
    EXPECT_EQ(-9999, pRead->R2L_GetInt(Id(), 0));

    auto* pToInt = Make(341);
    Link(pSource, 0, pToInt, 0);
    CTriggerLog* pLog = LogOutputs(pToInt, 1);
    pToInt->L2R_TriggerId(Id(), 0);
    // A trigger without a block sends nothing on; with one, output 1 gives the size and output 0
    // the address as a 32-bit integer.
    EXPECT_TRUE(pLog->m_inputs.empty());
    pSource->m_pBlock = &block.record;
    pToInt->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(5, pToInt->R2L_GetInt(Id(), 1));
    EXPECT_EQ(int32_t(LowAddress32(block.record.data)), pToInt->R2L_GetInt(Id(), 0));
}
