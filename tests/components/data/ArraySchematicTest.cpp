// A schematic of the array families, built in code and kept as a golden
// module record (tests/data/schematic/array-components.mod, also a seed of
// the loading fuzzer): an Int Loop fills a Float Array with 512 samples of
// a sine of 8 cycles; Graph FFT, a Section of its first half and Max Float
// Array name bin 8; Float Array to Mem and back gives the samples again.
// Loaded into a fresh engine it gives the same answers and saves the same
// bytes; a cut copy ends in an archive error.
#include "DataTestSupport.h"

#include "components/data/InstArrayStores.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>

namespace
{

constexpr int kCurrentVersion = 131;

void Build(CInstCustom* pTop)
{
    auto place = [pTop](int typeId, int x, int y, const char* caption, const char* text = nullptr) {
        CInst* p = Place(pTop, typeId, x, y, caption);
        if (p && text)
        {
            CStringArray lines;
            lines.Add(text);
            p->SetEditText(&lines);
        }
        return p;
    };
    auto link = [pTop](CInst* pFrom, int outIndex, CInst* pTo, int inIndex) {
        ASSERT_NE(nullptr, LinkAsEditor(pTop, pFrom, outIndex, pTo, inIndex)) << pTo->GetCaption().GetString();
    };

    CInst* pCount = place(29, 2, 2, "count", "512");
    CInst* pHalf = place(29, 2, 6, "half", "256");
    CInst* pStep = place(11, 2, 10, "step", "0.0981747704");      // 2 pi 8 / 512
    CInst* pNoLimit = place(406, 2, 14, "no limit", "True");

    CInst* pLoop = place(272, 12, 2, "loop");
    link(pCount, 0, pLoop, 0);
    link(pNoLimit, 0, pLoop, 3);
    CInst* pPhase = place(56, 22, 2, "phase");
    link(pLoop, 0, pPhase, 0);
    link(pStep, 0, pPhase, 1);
    CInst* pSine = place(410, 30, 2, "sine");
    link(pPhase, 0, pSine, 0);

    CInst* pSamples = place(350, 40, 2, "samples");
    link(pSine, 0, pSamples, 0);
    link(pLoop, 0, pSamples, 1);
    link(pLoop, 1, pSamples, 2);

    CInst* pFFT = place(178, 52, 2, "fft");
    link(pSamples, 0, pFFT, 0);
    CInst* pSection = place(168, 62, 2, "first half");
    link(pFFT, 0, pSection, 0);
    link(pHalf, 0, pSection, 1);
    CInst* pMax = place(232, 72, 2, "peak");
    link(pSection, 0, pMax, 0);

    CInst* pToMem = place(457, 52, 14, "to mem");
    link(pSamples, 0, pToMem, 0);
    CInst* pBack = place(560, 62, 14, "back");
    link(pToMem, 0, pBack, 0);

    pLoop->L2R_TriggerId(pLoop->NewTriggerId(), 2);
}

class ArraySchematicTest : public CDataTest
{
protected:
    std::unique_ptr<CInstCustom> LoadGolden(CTestSchematic& into) { return ::LoadGolden(Path(), into); }
    static std::filesystem::path Path() { return DataPath("schematic/array-components.mod"); }

    // The answers every copy must give: 512 samples of the sine, bin 8 the
    // peak of the first half, and the same samples back through a Mem.
    void ExpectAnswers(CInstCustom* pTop, CSynth& synth)
    {
        auto id = [&synth] { return synth.NewTriggerId(); };
        const FloatVector samples = static_cast<CInstFloatArray2*>(Named(pTop, "samples"))->Values();
        ASSERT_EQ(512u, samples.size());
        EXPECT_NEAR(1.0f, samples[16], 1e-5f) << "a quarter of the first cycle";
        EXPECT_NEAR(0.0f, samples[32], 1e-5f);
        EXPECT_EQ(8, Named(pTop, "peak")->GetOutputAt(0)->R2L_GetInt(id()));
        EXPECT_NEAR(256.0f, Named(pTop, "peak")->GetOutputAt(1)->R2L_GetFloat(id()), 0.01f);
        const FloatVector* pBack = Named(pTop, "back")->GetOutputAt(0)->R2L_GetFloatArray(id());
        ASSERT_NE(nullptr, pBack);
        EXPECT_EQ(samples, *pBack);
    }
};

}

TEST_F(ArraySchematicTest, SavesItsGoldenFileAndLoadsBackToTheSameBytes)
{
    Build(s.Module());
    ExpectAnswers(s.Module(), s.Synth());
    ExpectMatchesFile(WithHead(kCurrentVersion, SaveRecord(s.Module())), Path());

    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = LoadGolden(fresh);
    ASSERT_NE(nullptr, pLoaded);
    ExpectSavesAgain(Path(), fresh, pLoaded.get());
    pLoaded.reset();
}

TEST_F(ArraySchematicTest, TheLoadedSchematicGivesTheSameAnswers)
{
    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = LoadGolden(fresh);
    ASSERT_NE(nullptr, pLoaded);
    // The Mem was rebuilt once loading ended; the spectrum runs again when
    // the loop refills the array.
    CInst* pLoop = Named(pLoaded.get(), "loop");
    pLoop->L2R_TriggerId(pLoop->NewTriggerId(), 2);
    ExpectAnswers(pLoaded.get(), fresh.Synth());
    pLoaded.reset();
}

TEST_F(ArraySchematicTest, ACutRecordEndsInAnArchiveError)
{
    const Bytes golden = WithoutHead(ReadFileBytes(Path()));
    ASSERT_FALSE(golden.empty());
    int refused = 0;
    for (size_t keep = 2; keep < golden.size(); keep += 97)
    {
        const std::string error = LoadError(Bytes(golden.begin(), golden.begin() + long(keep)), kCurrentVersion,
                                            &s.Synth());
        refused += error.empty() ? 0 : 1;
    }
    EXPECT_GT(refused, 0);
}
