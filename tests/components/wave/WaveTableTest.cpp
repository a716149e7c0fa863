// Wavetables: Wave Table's band-limited tables (sizes, silence, a pure
// fundamental, the mean kept on request, which outputs fire), Wave Table
// Read's choice of table by frequency in both code forms and its refusal
// of blocks that are no table; "vawt" files and Mipmap's levels.
#include "WaveTestSupport.h"

#include "audio/Synth.h"
#include "components/wave/InstMipmap.h"
#include "components/wave/InstWaveTable.h"
#include "components/wave/InstWavetableFile.h"
#include "platform/base/Exception.h"

#include <cmath>
#include <sys/stat.h>

namespace
{
class CPointsSource : public CInst
{
public:
    using CInst::CInst;
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_points; }
    FloatVector m_points;
};

class WaveTableTest : public CWaveTest
{
protected:
    WaveTableTest()
    {
        m_pTable = Make(527);
        m_pPoints = h.Add<CPointsSource>(h.MakeKind({}, { ConnFloatArray }, 910));
        m_pDc = Value(ConnBoolean);
        Link(m_pPoints, 0, m_pTable, 0);
        Link(m_pDc, 0, m_pTable, 2);
        m_pLog = h.Add<CTriggerLog>(h.MakeKind({ ConnMem, ConnTrigger }, {}, 911));
        Link(m_pTable, 0, m_pLog, 0);
        Link(m_pTable, 1, m_pLog, 1);
    }
    // A rising saw from -1 to 1 over count points, plus offset.
    void Saw(int count, float offset = 0.0f)
    {
        m_pPoints->m_points.clear();
        for (int k = 0; k < count; k++)
            m_pPoints->m_points.push_back(2.0f * k / count - 1.0f + offset);
    }
    void Create()
    {
        m_pLog->m_inputs.clear();
        m_pTable->L2R_TriggerId(Id(), 1);
    }
    const float* Table(int t, int n)
    {
        MemBuffer* p = m_pTable->R2L_GetMem(Id(), 0);
        return p ? static_cast<const float*>(p->data) + size_t(t) * size_t(n) : nullptr;
    }

    CInst* m_pTable = nullptr;
    CPointsSource* m_pPoints = nullptr;
    CWaveValueSource* m_pDc = nullptr;
    CTriggerLog* m_pLog = nullptr;
};
}

TEST_F(WaveTableTest, ASawOf256PointsGives128TablesFromSilenceToAPureSine)
{
    Saw(256);
    Create();
    EXPECT_EQ((std::vector<int>{ 0, 1 }), m_pLog->m_inputs);
    MemBuffer* pMem = m_pTable->R2L_GetMem(Id(), 0);
    ASSERT_NE(nullptr, pMem);
    EXPECT_EQ(131072, pMem->size);
    EXPECT_EQ(1, pMem->channels);
    EXPECT_EQ(256, WaveTablePointCount(pMem->size));
    for (int j = 0; j < 256; j++)
        ASSERT_NEAR(0.0f, Table(0, 256)[j], 1e-6f) << j;
    // Table 1 is a sine of one period: its fit to the fundamental leaves
    // nothing, at the saw's fundamental amplitude 2/pi.
    const float* pOne = Table(1, 256);
    double a = 0, b = 0;
    for (int j = 0; j < 256; j++)
    {
        a += pOne[j] * std::cos(2 * M_PI * j / 256) / 128;
        b += pOne[j] * std::sin(2 * M_PI * j / 256) / 128;
    }
    EXPECT_NEAR(2 / M_PI, std::hypot(a, b), 1e-3);
    for (int j = 0; j < 256; j++)
        ASSERT_NEAR(a * std::cos(2 * M_PI * j / 256) + b * std::sin(2 * M_PI * j / 256), pOne[j], 1e-5) << j;

    // The same count again rewrites in place and fires only "done".
    Create();
    EXPECT_EQ((std::vector<int>{ 1 }), m_pLog->m_inputs);
    EXPECT_EQ(pMem, m_pTable->R2L_GetMem(Id(), 0));
}

TEST_F(WaveTableTest, TheMeanStaysWithDcAndOddCountsUseTheLargestPowerOfTwo)
{
    Saw(5, 0.25f);      // 4 points used: -1, -0.6, -0.2, 0.2 plus 0.25; mean -0.15
    m_pDc->m_bool = true;
    Create();
    MemBuffer* pMem = m_pTable->R2L_GetMem(Id(), 0);
    ASSERT_NE(nullptr, pMem);
    EXPECT_EQ(2 * 4 * 4, pMem->size);
    for (int j = 0; j < 4; j++)
        EXPECT_NEAR(-0.15f, Table(0, 4)[j], 1e-6f);

    // Fewer than two points: no new table, "done" still fires.
    m_pPoints->m_points.assign(1, 0.5f);
    Create();
    EXPECT_EQ((std::vector<int>{ 1 }), m_pLog->m_inputs);
    EXPECT_EQ(pMem, m_pTable->R2L_GetMem(Id(), 0));

    // The older id makes the same component.
    EXPECT_NE(nullptr, dynamic_cast<CInstTableCustomUser*>(Make(621)));
}

namespace
{
// A block of 128 tables of 256 points where table t holds t everywhere.
struct CNumberedTables : CTestBlock
{
    CNumberedTables() : CTestBlock(131072, 1)
    {
        for (int t = 0; t < 128; t++)
            for (int j = 0; j < 256; j++)
                Floats()[t * 256 + j] = float(t);
    }
};
}

TEST_F(WaveTableTest, TheReaderPicksTheTableWhoseHarmonicsFitInBothCodeForms)
{
    CNumberedTables tables;
    for (bool sse2 : { true, false })
    {
        SCOPED_TRACE(sse2 ? "SSE2" : "x87");
        SetHasSSE2(sse2);
        for (const auto& c : { std::pair<double, float>{ 0.3, 3.0f }, { 0.07, 14.0f }, { 0.03, 33.0f } })
        {
            SCOPED_TRACE(c.first);
            auto* p = dynamic_cast<CInstTableReadUser*>(Make(528));
            ASSERT_NE(nullptr, p);
            Link(Constant(c.first), 0, p, 0);
            Link(MemSource(&tables.record), 0, p, 2);
            Link(p, 0, h.AddSink(), 0);
            EXPECT_EQ(256, p->GetPointCount());
            ASSERT_TRUE(h.Compile());
            h.Run(3, 0);
            EXPECT_EQ((CLanes{ c.second, c.second, c.second, c.second }), h.OutputLanes(p, 0));
        }
    }
    SetHasSSE2(true);
}

TEST_F(WaveTableTest, TheReaderInterpolatesBetweenNeighboursAndRefusesBlocksOfOtherSizes)
{
    // Table 3 (Freq 0.3) holds its own index: the output is the position
    // read, (phase x 256) + 0.5, and the phase grows by 0.15 a sample.
    CNumberedTables tables;
    for (int j = 0; j < 256; j++)
        tables.Floats()[3 * 256 + j] = float(j);
    auto* p = dynamic_cast<CInstTableReadUser*>(Make(528));
    ASSERT_NE(nullptr, p);
    Link(Constant(0.3), 0, p, 0);
    CWaveMemSource* pSource = MemSource(&tables.record);
    Link(pSource, 0, p, 2);
    Link(p, 0, h.AddSink(), 0);
    ASSERT_TRUE(h.Compile());
    const std::vector<CLanes> seen = h.RunAndRecord(p, 0, 4, 0);
    ASSERT_EQ(4u, seen.size());
    const double first = seen[0][0] - 0.5;
    EXPECT_NEAR(0.0, std::remainder(first, 0.15 * 256), 0.01) << seen[0][0];
    for (size_t k = 1; k < seen.size(); k++)
        EXPECT_NEAR(0.15 * 256, seen[k][0] - seen[k - 1][0], 0.01) << k;

    // A block that is not 2N² bytes is no table.
    CTestBlock odd(131072 + 4, 1);
    pSource->m_pBlock = &odd.record;
    pSource->Announce();
    EXPECT_EQ(0, p->GetPointCount());
    EXPECT_EQ(nullptr, p->GetHeldMem());
    EXPECT_FALSE(odd.record.HasUser(p));
    EXPECT_FALSE(tables.record.HasUser(p));
}

// ---- Wavetable File and Mipmap

namespace
{
WaveBytes Vawt(int32_t size, int16_t count, size_t floats, const char* magic = "vawt")
{
    WaveBytes b(magic, magic + 4);
    Put32(b, uint32_t(size));
    Put16(b, uint16_t(count));
    Put16(b, 0);
    for (size_t i = 0; i < floats; i++)
    {
        const float v = float(i % 1000) / 1000.0f;
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put32(b, bits);
    }
    return b;
}
}

TEST_F(WaveTableTest, AVawtFileOf64WavesLoadsAndDamagedFilesAreRefused)
{
    auto* p = Make(445);
    CWaveValueSource* pPath = Value(ConnString);
    Link(pPath, 0, p, 0);
    CTriggerLog* pLog = h.Add<CTriggerLog>(h.MakeKind({ ConnMem, ConnInt, ConnInt }, {}, 912));
    for (int i = 0; i < 3; i++)
        Link(p, i, pLog, i);
    pPath->m_text = m_folder.Write("t.vawt", Vawt(2048, 64, 2048 * 64)).c_str();
    p->L2R_TriggerId(Id(), 1);
    EXPECT_EQ((std::vector<int>{ 0, 1, 2 }), pLog->m_inputs);
    MemBuffer* pMem = p->R2L_GetMem(Id(), 0);
    ASSERT_NE(nullptr, pMem);
    EXPECT_EQ(524288, pMem->size);
    EXPECT_EQ(0, pMem->channels);
    EXPECT_EQ(ConnMemMono, p->GetOutputAt(0)->GetType());
    EXPECT_EQ(2048, p->R2L_GetInt(Id(), 1));
    EXPECT_EQ(64, p->R2L_GetInt(Id(), 2));
    EXPECT_FLOAT_EQ(0.5f, static_cast<const float*>(pMem->data)[500]);

    const struct
    {
        const char* what;
        WaveBytes bytes;
    } refused[] = {
        { "another magic", Vawt(4, 1, 4, "wavt") },
        { "size 0", Vawt(0, 1, 4) },
        { "negative count", Vawt(4, -1, 4) },
        { "fewer samples than claimed", Vawt(4, 2, 7) },
        { "counts claiming 2 GB over a few bytes", Vawt(0x00AC0004, 44, 8) },
        { "too big", Vawt(0x7FFFFFFF, 0x7FFF, 4) },
        { "header only", WaveBytes{ 'v', 'a', 'w', 't', 4, 0 } },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        pLog->m_inputs.clear();
        pPath->m_text = m_folder.Write("bad.vawt", c.bytes).c_str();
        p->L2R_TriggerId(Id(), 1);
        EXPECT_TRUE(pLog->m_inputs.empty());
        EXPECT_EQ(pMem, p->R2L_GetMem(Id(), 0));
        EXPECT_EQ(64, p->R2L_GetInt(Id(), 2));
    }
    pPath->m_text = m_folder.File("absent.vawt").c_str();
    p->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(pMem, p->R2L_GetMem(Id(), 0));

    // The samples travel with the schematic; an empty one saves one zero.
    const Bytes saved = SavedData(p);
    EXPECT_EQ(8u + 524288u, saved.size());
    CInst* pCopy = Make(445);
    LoadSavedData(pCopy, saved, 131);
    ASSERT_NE(nullptr, pCopy->R2L_GetMem(Id(), 0));
    EXPECT_EQ(0, std::memcmp(pMem->data, pCopy->R2L_GetMem(Id(), 0)->data, 524288));
    EXPECT_EQ(64, pCopy->R2L_GetInt(Id(), 2));
    CInst* pEmpty = Make(445);
    EXPECT_EQ((Bytes{ 0, 0, 0, 0 }), SavedData(pEmpty));
    LoadSavedData(pEmpty, Bytes{ 0, 0, 0, 0 }, 131);
    EXPECT_EQ(nullptr, pEmpty->R2L_GetMem(Id(), 0));
    Bytes cut = saved;
    cut.resize(100);
    EXPECT_THROW(LoadSavedData(pEmpty, cut, 131), CException);
    EXPECT_EQ(nullptr, pEmpty->R2L_GetMem(Id(), 0));
}

// A table that would play NaN or infinity, and a FIFO named as the file
// (whose open would wait for a writer), are refused at once with a message
// naming the reason; the old table stays and nothing is sent.
TEST_F(WaveTableTest, AVawtFileOfNonFiniteValuesOrAFifoIsRefusedWithAMessage)
{
    auto* p = Make(445);
    CWaveValueSource* pPath = Value(ConnString);
    Link(pPath, 0, p, 0);
    CTriggerLog* pLog = h.Add<CTriggerLog>(h.MakeKind({ ConnMem, ConnInt, ConnInt }, {}, 912));
    Link(p, 0, pLog, 0);
    pPath->m_text = m_folder.Write("good.vawt", Vawt(4, 2, 8)).c_str();
    p->L2R_TriggerId(Id(), 1);
    MemBuffer* pGood = p->R2L_GetMem(Id(), 0);
    ASSERT_NE(nullptr, pGood);

    auto withValue = [](size_t index, float value) {
        WaveBytes b = Vawt(4, 2, 8);
        std::memcpy(b.data() + 12 + 4 * index, &value, 4);
        return b;
    };
    const std::string fifo = m_folder.File("pipe.vawt");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const struct
    {
        const char* what;
        std::string path;
        const char* reason;
    } refused[] = {
        { "NaN", m_folder.Write("nan.vawt", withValue(5, std::nanf(""))), "value 5 is not a finite number" },
        { "infinity", m_folder.Write("inf.vawt", withValue(0, HUGE_VALF)), "value 0 is not a finite number" },
        { "minus infinity", m_folder.Write("minf.vawt", withValue(7, -HUGE_VALF)), "value 7 is not a finite" },
        { "a FIFO", fifo, "not a regular file" },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        pLog->m_inputs.clear();
        pPath->m_text = c.path.c_str();
        const size_t before = h.Messages().GetCount();
        p->L2R_TriggerId(Id(), 1);
        ASSERT_EQ(before + 1, h.Messages().GetCount()) << "one message";
        const std::string shown = h.Messages().GetMessages().back().text.Std();
        EXPECT_NE(std::string::npos, shown.find(c.reason)) << shown;
        EXPECT_TRUE(pLog->m_inputs.empty());
        EXPECT_EQ(pGood, p->R2L_GetMem(Id(), 0));
        EXPECT_EQ(0.0f, static_cast<const float*>(pGood->data)[0]);
        EXPECT_EQ(2, p->R2L_GetInt(Id(), 2));
    }
    // A missing file is still passed over quietly.
    const size_t before = h.Messages().GetCount();
    pPath->m_text = m_folder.File("absent.vawt").c_str();
    p->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(before, h.Messages().GetCount());
    EXPECT_EQ(pGood, p->R2L_GetMem(Id(), 0));
}

TEST_F(WaveTableTest, MipmapBuildsTwentyLevelsOfFourWavesAndRefusesBadSettings)
{
    EXPECT_EQ(20, MipmapLevelCount(2048, 2.0f));
    EXPECT_EQ(10, MipmapLevelCount(2048, 1.0f));
    for (const auto& c : { std::pair<int, float>{ 0, 1.0f }, { 44101, 1.0f }, { -5, 1.0f }, { 2048, 0.0f },
                           { 2048, -1.0f }, { 2048, NAN } })
        EXPECT_EQ(0, MipmapLevelCount(c.first, c.second)) << c.first << " " << c.second;

    CTestBlock block(4 * 2048 * 4, 1);
    for (int i = 0; i < 4 * 2048; i++)
        block.Floats()[i] = (i / 4) % 2 ? 1.0f : -1.0f;     // a square wave near 5.5 kHz
    auto* p = dynamic_cast<CInstMemToMipmap*>(Make(448));
    ASSERT_NE(nullptr, p);
    CWaveValueSource* pSize = Value(ConnInt);
    CWaveValueSource* pMaxc = Value(ConnFloat);
    CWaveValueSource* pMmpo = Value(ConnFloat);
    CWaveValueSource* pStack = Value(ConnInt);
    pSize->m_int = 2048;
    pStack->m_int = 2;
    Link(pSize, 0, p, 1);
    Link(pMaxc, 0, p, 2);
    Link(pMmpo, 0, p, 3);
    Link(pStack, 0, p, 4);
    pMaxc->m_float = 18000.0f;
    pMmpo->m_float = 2.0f;
    Link(MemSource(&block.record), 0, p, 0);
    p->L2R_TriggerId(Id(), 1);
    MemBufferArray* pArray = p->R2L_GetMemArray(Id(), 0);
    ASSERT_NE(nullptr, pArray);
    ASSERT_EQ(80u, pArray->size());
    EXPECT_EQ(20, p->R2L_GetInt(Id(), 1));
    EXPECT_EQ(2048 * 4, (*pArray)[5]->size);
    EXPECT_EQ(0, (*pArray)[5]->channels);
    EXPECT_EQ(static_cast<float*>((*pArray)[0]->data) + 2048 * 4, static_cast<float*>((*pArray)[4]->data));
    // Deeper levels are quieter: the square's peak falls level by level.
    auto peak = [](const MemBuffer* pWave) {
        const float* f = static_cast<const float*>(pWave->data);
        return *std::max_element(f + 1024, f + 2048);
    };
    EXPECT_GT(peak((*pArray)[0]), peak((*pArray)[4 * 10]));
    EXPECT_GT(peak((*pArray)[4 * 10]), peak((*pArray)[4 * 19]));

    // The source released: the records go and their readers are told.
    EXPECT_TRUE(block.record.HasUser(p));
    ReleaseMemUsers(&block.record);
    EXPECT_EQ(nullptr, p->R2L_GetMemArray(Id(), 0));

    // NaN levels per octave: an empty array.
    pMmpo->m_float = NAN;
    p->L2R_TriggerId(Id(), 3);
    EXPECT_EQ(nullptr, p->R2L_GetMemArray(Id(), 0));
}

TEST_F(WaveTableTest, MipmapsFftModeClearsTheUpperBinsOfLevelZero)
{
    // One wave of 16: a constant plus a tone at bin 5; level 0 clears bins
    // 5..6 (S/4 + 1 .. S/2 - 2) and keeps the constant.
    CTestBlock block(16 * 4, 1);
    for (int i = 0; i < 16; i++)
        block.Floats()[i] = float(0.5 + std::cos(2 * M_PI * 5 * i / 16));
    auto* p = Make(448);
    CWaveValueSource* pSize = Value(ConnInt);
    CWaveValueSource* pMmpo = Value(ConnFloat);
    CWaveValueSource* pTemp = Value(ConnBoolean);
    pSize->m_int = 16;
    pMmpo->m_float = 1.0f;
    pTemp->m_bool = true;
    Link(pSize, 0, p, 1);
    Link(pMmpo, 0, p, 3);
    Link(pTemp, 0, p, 5);
    Link(MemSource(&block.record), 0, p, 0);
    p->L2R_TriggerId(Id(), 1);
    MemBufferArray* pArray = p->R2L_GetMemArray(Id(), 0);
    ASSERT_NE(nullptr, pArray);
    const float* f = static_cast<const float*>((*pArray)[0]->data);
    // Bin 5 cleared, its mirror 11 kept: half the tone remains.
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(0.5 + 0.5 * std::cos(2 * M_PI * 5 * i / 16), f[i], 1e-5) << i;
}
