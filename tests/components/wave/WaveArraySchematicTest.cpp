// A schematic of the wave array and wavetable components, built in code and
// kept as a golden module record (tests/data/schematic/wave-arrays.mod, also
// a seed of the loading fuzzer): a Wave File Array of two slots with a
// stereo wave in slot 1 and a Wave Array Read on it, a Wavetable File with
// two waves of four samples feeding a Mipmap, an SFZ Parser, and a Wave
// Table with its reader. Loaded into a fresh engine without the files it
// has its samples again, the reader and the Mipmap follow them, and it
// saves the same bytes.
#include "WaveTestSupport.h"

#include "components/wave/InstWaveArray.h"
#include "components/wave/InstWaveArrayRead.h"

#include <cstring>

namespace
{
constexpr int kCurrentVersion = 131;

class WaveArraySchematicTest : public CDataTest
{
protected:
    static std::filesystem::path Path() { return DataPath("schematic/wave-arrays.mod"); }

    void Build(CInstCustom* pTop)
    {
        auto link = [pTop](CInst* pFrom, int outIndex, CInst* pTo, int inIndex) {
            ASSERT_NE(nullptr, LinkAsEditor(pTop, pFrom, outIndex, pTo, inIndex));
        };
        auto place = [pTop](int typeId, int x, int y, const char* caption, const char* text = nullptr) {
            CInst* p = Place(pTop, typeId, x, y, caption);
            if (p && text)
                TypeLine(p, text);
            return p;
        };
        WaveBytes data;
        for (int v : { 100, -100, 200, -200, 300, -300 })
            Put16(data, uint32_t(v) & 0xFFFF);
        const std::string wave = m_folder.Write("three.wav", SimpleWave(1, 2, 11025, 16, data));
        WaveBytes vawt{ 'v', 'a', 'w', 't' };
        Put32(vawt, 4);
        Put16(vawt, 2);
        Put16(vawt, 0);
        for (int i = 0; i < 8; i++)
        {
            const float v = float(i) / 8.0f;
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            Put32(vawt, bits);
        }
        const std::string table = m_folder.Write("two.vawt", vawt);

        CInst* pCount = place(29, 2, 2, "count", "2");
        CInst* pIndex = place(29, 2, 6, "index", "1");
        CInst* pPath = place(88, 2, 10, "path", wave.c_str());
        CInst* pArray = place(364, 12, 2, "array");
        link(pCount, 0, pArray, 0);
        link(pIndex, 0, pArray, 3);
        link(pPath, 0, pArray, 4);
        pArray->L2R_TriggerId(pArray->NewTriggerId(), 1);
        pArray->L2R_TriggerId(pArray->NewTriggerId(), 5);
        // The paths do not travel: the record must not depend on where the
        // test wrote its files.
        TypeLine(pPath, "gone.wav");
        CInst* pRead = place(452, 22, 2, "read");
        link(pArray, 0, pRead, 0);

        CInst* pTablePath = place(88, 2, 20, "table path", table.c_str());
        CInst* pTable = place(445, 12, 20, "wavetable");
        link(pTablePath, 0, pTable, 0);
        pTable->L2R_TriggerId(pTable->NewTriggerId(), 1);
        TypeLine(pTablePath, "gone.vawt");
        CInst* pSize = place(29, 12, 28, "size", "4");
        CInst* pPerOctave = place(11, 12, 32, "mmpo", "1");
        CInst* pMipmap = place(448, 22, 20, "mipmap");
        link(pSize, 0, pMipmap, 1);
        link(pPerOctave, 0, pMipmap, 3);
        link(pTable, 0, pMipmap, 0);

        place(489, 32, 2, "sfz");
        CInst* pShape = place(527, 32, 10, "shape");
        CInst* pShapeRead = place(528, 42, 10, "shape read");
        link(pShape, 0, pShapeRead, 2);
    }

    void ExpectAnswers(CInstCustom* pTop)
    {
        auto* pArray = dynamic_cast<CInstWaveFileMemArray*>(Named(pTop, "array"));
        ASSERT_NE(nullptr, pArray);
        MemBufferArray* pWaves = pArray->R2L_GetMemArray(Id(), 0);
        ASSERT_EQ(2u, pWaves->size());
        EXPECT_EQ(nullptr, (*pWaves)[0]);
        ASSERT_NE(nullptr, (*pWaves)[1]);
        EXPECT_FLOAT_EQ(float(-200 / 32767.0), static_cast<const float*>((*pWaves)[1]->data)[3]);
        EXPECT_EQ((IntVector{ 0, 11025 }), pArray->GetRates());
        EXPECT_EQ((IntVector{ 0, 3 }), pArray->GetLengths());
        auto* pRead = dynamic_cast<CInstWaveArrayReaderBase*>(Named(pTop, "read"));
        ASSERT_NE(nullptr, pRead);
        ASSERT_EQ(2u, pRead->GetTableSize());
        EXPECT_EQ(0u, pRead->GetBaseEntry(0));
        EXPECT_FLOAT_EQ(2.0f, pRead->GetMaxEntry(1));

        CInst* pTable = Named(pTop, "wavetable");
        MemBuffer* pMem = pTable->R2L_GetMem(Id(), 0);
        ASSERT_NE(nullptr, pMem);
        EXPECT_EQ(32, pMem->size);
        EXPECT_FLOAT_EQ(0.875f, static_cast<const float*>(pMem->data)[7]);
        EXPECT_EQ(4, pTable->R2L_GetInt(Id(), 1));
        EXPECT_EQ(2, pTable->R2L_GetInt(Id(), 2));
        MemBufferArray* pLevels = Named(pTop, "mipmap")->R2L_GetMemArray(Id(), 0);
        ASSERT_NE(nullptr, pLevels);
        EXPECT_EQ(2u, pLevels->size());
    }

    CScratchFolder m_folder;
};
}

TEST_F(WaveArraySchematicTest, SavesItsGoldenFileAndReloadsTheSamplesWithoutTheFiles)
{
    Build(s.Module());
    if (HasFatalFailure())
        return;
    ExpectAnswers(s.Module());
    ExpectMatchesFile(WithHead(kCurrentVersion, SaveRecord(s.Module())), Path());

    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = ::LoadGolden(Path(), fresh);
    ASSERT_NE(nullptr, pLoaded);
    ExpectAnswers(pLoaded.get());
    ExpectSavesAgain(Path(), fresh, pLoaded.get());
    pLoaded.reset();
}
