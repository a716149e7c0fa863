// A schematic of the wave components, built in code and kept as a golden
// module record (tests/data/schematic/wave-components.mod, also a seed of
// the loading fuzzer): Wave File with a stereo wave loaded, a stereo Wave
// Read on it, Save Wave, and a Mem Create holding 16 bytes. Loaded into a
// fresh engine without the wave file it has the samples again, the reader
// follows them after the load, and it saves the same bytes; a cut copy
// ends in an archive error.
#include "WaveTestSupport.h"

#include "components/wave/InstWaveFileMem.h"
#include "components/wave/InstWaveRead.h"

namespace
{
constexpr int kCurrentVersion = 131;

class WaveSchematicTest : public CDataTest
{
protected:
    static std::filesystem::path Path() { return DataPath("schematic/wave-components.mod"); }

    void Build(CInstCustom* pTop, const std::string& wavePath)
    {
        auto link = [pTop](CInst* pFrom, int outIndex, CInst* pTo, int inIndex) {
            ASSERT_NE(nullptr, LinkAsEditor(pTop, pFrom, outIndex, pTo, inIndex));
        };
        CInst* pPath = Place(pTop, 88, 2, 2, "path");
        CStringArray lines;
        lines.Add(wavePath.c_str());
        pPath->SetEditText(&lines);
        CInst* pFile = Place(pTop, 340, 12, 2, "wave");
        link(pPath, 0, pFile, 0);
        pFile->L2R_TriggerId(pFile->NewTriggerId(), 1);
        // The path does not travel: the saved record must not depend on
        // where the test wrote its file.
        lines.RemoveAll();
        lines.Add("gone.wav");
        pPath->SetEditText(&lines);
        CInst* pRead = Place(pTop, 342, 22, 2, "read");
        link(pFile, 0, pRead, 0);
        CInst* pSave = Place(pTop, 539, 22, 8, "save");
        link(pFile, 0, pSave, 0);
        CInst* pSize = Place(pTop, 29, 2, 12, "size");
        lines.RemoveAll();
        lines.Add("16");
        pSize->SetEditText(&lines);
        CInst* pCreate = Place(pTop, 344, 12, 12, "buffer");
        link(pSize, 0, pCreate, 0);
        pCreate->L2R_TriggerId(pCreate->NewTriggerId(), 1);
        static_cast<uint8_t*>(pCreate->R2L_GetMem(pCreate->NewTriggerId(), 0)->data)[15] = 0xA7;
    }

    void ExpectAnswers(CInstCustom* pTop, CSynth& synth)
    {
        auto id = [&synth] { return synth.NewTriggerId(); };
        CInst* pFile = Named(pTop, "wave");
        EXPECT_EQ(kWaveLoaded, pFile->GetOutputAt(4)->R2L_GetInt(id()));
        EXPECT_EQ(11025, pFile->GetOutputAt(1)->R2L_GetInt(id()));
        EXPECT_EQ(3, pFile->GetOutputAt(3)->R2L_GetInt(id()));
        MemBuffer* pMem = pFile->R2L_GetMem(id(), 0);
        ASSERT_NE(nullptr, pMem);
        EXPECT_FLOAT_EQ(float(-200 / 32767.0), static_cast<const float*>(pMem->data)[3]);
        auto* pRead = dynamic_cast<CInstWaveReaderBase*>(Named(pTop, "read"));
        ASSERT_NE(nullptr, pRead);
        EXPECT_EQ(pMem, pRead->GetHeldMem());
        EXPECT_FLOAT_EQ(2.0f, pRead->R2L_GetFloat(id(), 0));
        MemBuffer* pBuffer = Named(pTop, "buffer")->R2L_GetMem(id(), 0);
        ASSERT_NE(nullptr, pBuffer);
        EXPECT_EQ(16, pBuffer->size);
        EXPECT_EQ(0xA7, static_cast<const uint8_t*>(pBuffer->data)[15]);
    }
};

WaveBytes ThreeFrames()
{
    WaveBytes data;
    for (int v : { 100, -100, 200, -200, 300, -300 })
        Put16(data, uint32_t(v) & 0xFFFF);
    return SimpleWave(1, 2, 11025, 16, data);
}
}

TEST_F(WaveSchematicTest, SavesItsGoldenFileAndReloadsTheSamplesWithoutTheWaveFile)
{
    CScratchFolder folder;
    Build(s.Module(), folder.Write("three.wav", ThreeFrames()));
    ExpectAnswers(s.Module(), s.Synth());
    ExpectMatchesFile(WithHead(kCurrentVersion, SaveRecord(s.Module())), Path());

    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = ::LoadGolden(Path(), fresh);
    ASSERT_NE(nullptr, pLoaded);
    ExpectAnswers(pLoaded.get(), fresh.Synth());
    ExpectSavesAgain(Path(), fresh, pLoaded.get());
    pLoaded.reset();
}

TEST_F(WaveSchematicTest, ACutRecordEndsInAnArchiveError)
{
    ExpectCutRecordsRefused(Path(), kCurrentVersion, &s.Synth(), 37);
}
