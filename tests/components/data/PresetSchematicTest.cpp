// A schematic with a preset manager, parameters of every kind, a section
// and the route into a sub-module: its golden file (also a seed of the
// loading fuzzer), the values it loads back, and its cut records refused.
// Its text file's Path input hangs on the manager's Preset output, whose
// status text names no file to save to or load from.
#include "DataTestSupport.h"
#include "components/data/InstPresetManager.h"
#include "components/data/InstPresetParams.h"
#include "components/data/InstPresetSave.h"

namespace
{

constexpr int kCurrentVersion = 131;

void Build(CInstCustom* pTop)
{
    auto place = [pTop](int typeId, int x, int y, const char* caption) { return Place(pTop, typeId, x, y, caption); };
    auto link = [](CInstCustom* pModule, CInst* pFrom, int out, CInst* pTo, int in)
    {
        ASSERT_NE(nullptr, LinkAsEditor(pModule, pFrom, out, pTo, in));
    };
    auto* pManager = static_cast<CInstPresetManager*>(place(190, 12, 2, "presets"));
    CInst* pVol = place(189, 24, 2, "vol");
    CInst* pName = place(88, 14, 10, "name");
    TypeLine(pName, "Volume");
    link(pTop, pName, 0, pVol, 2);
    link(pTop, pManager, 0, pVol, 0);
    CInst* pSection = place(192, 24, 10, "section");
    link(pTop, pManager, 0, pSection, 0);
    CInst* pTitle = place(536, 34, 10, "title");
    link(pTop, pSection, 0, pTitle, 0);
    CInst* pArray = place(409, 34, 2, "env");
    link(pTop, pManager, 0, pArray, 0);
    CInst* pToChild = place(202, 24, 18, "to child");
    link(pTop, pManager, 0, pToChild, 0);
    CInstCustom* pVoice = PlaceModule(pTop, 44, 2, "voice");
    CInst* pToParent = Place(pVoice, 203, 2, 2, "to parent");
    CInst* pCut = Place(pVoice, 189, 12, 2, "cutoff");
    link(pVoice, pToParent, 0, pCut, 0);
    CInst* pSave = place(191, 12, 18, "file");
    link(pTop, pManager, 0, pSave, 0);

    // Three programs, pushed through every route.
    CInst* pCount = place(29, 2, 2, "count");
    TypeLine(pCount, "3");
    link(pTop, pCount, 0, pManager, 0);
    ASSERT_EQ(3, static_cast<CInstPresetBase*>(pCut)->GetProgramCount());
    static_cast<CInstPreset*>(pVol)->SetProgramValue(1, 0.5f);
    static_cast<CInstPreset*>(pCut)->SetProgramValue(2, 0.75f);
    static_cast<CInstPresetString*>(pTitle)->SetProgramString(1, "Warm");
    static_cast<CInstPresetBase*>(pVol)->SetOrder(4);
}

class PresetSchematicTest : public CDataTest
{
protected:
    static std::filesystem::path Path() { return DataPath("schematic/preset-components.mod"); }
};

}

TEST_F(PresetSchematicTest, SavesItsGoldenFileAndLoadsBackToTheSameBytes)
{
    Build(s.Module());
    ExpectMatchesFile(WithHead(kCurrentVersion, SaveRecord(s.Module())), Path());

    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = LoadGolden(Path(), fresh);
    ASSERT_NE(nullptr, pLoaded);
    ExpectSavesAgain(Path(), fresh, pLoaded.get());
    // The manager registered itself with its module and the engine, and its
    // lists reach the sub-module's parameter through the route.
    auto* pManager = dynamic_cast<CInstPresetManager*>(Named(pLoaded.get(), "presets"));
    ASSERT_NE(nullptr, pManager);
    EXPECT_EQ(pManager, pLoaded->GetOwnPresetManager());
    pLoaded->UpdatePresetManager();
    EXPECT_EQ(2u, pManager->GetPresetEntries().size()) << "vol and cutoff; the array holds no entries";
    EXPECT_EQ(1u, pManager->GetStringParams().size());
    auto* pCut = static_cast<CInstPreset*>(Named(static_cast<CInstCustom*>(Named(pLoaded.get(), "voice")), "cutoff"));
    EXPECT_FLOAT_EQ(0.75f, pCut->GetProgramValue(2));
    pManager->ChangeProgram(2, true, false);
    EXPECT_FLOAT_EQ(0.75f, pCut->GetValue());
    pLoaded.reset();
}

TEST_F(PresetSchematicTest, TheManagersStatusOnTheFilesPathIsNoFileToSaveToOrLoadFrom)
{
    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = LoadGolden(Path(), fresh);
    ASSERT_NE(nullptr, pLoaded);
    auto* pManager = dynamic_cast<CInstPresetManager*>(Named(pLoaded.get(), "presets"));
    auto* pFile = dynamic_cast<CInstPresetSave*>(Named(pLoaded.get(), "file"));
    auto* pVol = dynamic_cast<CInstPreset*>(Named(pLoaded.get(), "vol"));
    ASSERT_NE(nullptr, pManager);
    ASSERT_NE(nullptr, pFile);
    ASSERT_NE(nullptr, pVol);
    pLoaded->UpdatePresetManager();
    pManager->ChangeProgram(1, true, false);
    const CString path = pFile->GetInputConnector(0)->R2L_GetString(pFile->NewTriggerId());
    ASSERT_STREQ("PRESET prog=1/2 total=3", path) << "the path is the manager's status text";

    // The file reaches the parameter too, so that a save has a value to
    // store; sinks hear its Before and After triggers.
    ASSERT_NE(nullptr, LinkAsEditor(pLoaded.get(), pFile, 0, pVol, 0));
    CSymbol* pSinkKind = fresh.MakeKind({ ConnTrigger }, {}, 902);
    std::vector<CTestSink*> sinks;
    for (int out : { 2, 3 })
    {
        sinks.push_back(new CTestSink(&fresh.Synth(), pLoaded.get(), pSinkKind, 0, 0));
        pLoaded->GetContents()->AddInstance(sinks.back());
        ASSERT_NE(nullptr, LinkAsEditor(pLoaded.get(), pFile, out, sinks.back(), 0));
    }
    const std::vector<float> before { pVol->GetProgramValue(0), pVol->GetProgramValue(1), pVol->GetProgramValue(2) };

    // Its folder ("PRESET prog=1") does not exist: the save says so and
    // writes nothing; the load finds nothing and changes nothing.
    pFile->L2R_TriggerId(pFile->NewTriggerId(), 1);
    ASSERT_EQ(1u, fresh.Messages().GetCount());
    EXPECT_NE(std::string::npos, fresh.Messages().GetMessages()[0].text.Std().find("Could not save the preset file"));
    EXPECT_EQ(0, sinks[1]->Count()) << "no After for a save that failed";
    const int befores = sinks[0]->Count();
    pFile->L2R_TriggerId(pFile->NewTriggerId(), 2);
    EXPECT_EQ(1u, fresh.Messages().GetCount());
    EXPECT_EQ(befores, sinks[0]->Count()) << "a load that reads nothing fires nothing";
    EXPECT_EQ(0, sinks[1]->Count());
    EXPECT_EQ(before, (std::vector<float> { pVol->GetProgramValue(0), pVol->GetProgramValue(1), pVol->GetProgramValue(2) }));
    EXPECT_EQ(1, pManager->GetCurrentProgram());
    pLoaded.reset();
}

TEST_F(PresetSchematicTest, ACutRecordEndsInAnArchiveError)
{
    ExpectCutRecordsRefused(Path(), kCurrentVersion, &s.Synth(), 7);
}
