// A three-level schematic with panels, built in code: a front panel of the
// author's and a properties panel, hidden panel parts, wireless View and
// Float links across the levels. It saves to a golden file (which also
// seeds the loading fuzzer) and saves again byte for byte after a load,
// with its wireless links restored from the stored paths.
#include "DataTestSupport.h"

#include "components/data/InstWirelessOut.h"
#include "core/InstGuiObject.h"
#include "core/InstWirelessIn.h"

#include "settings/AppSettings.h"

#include <algorithm>
#include <filesystem>

namespace
{

constexpr int kStringConstant = 88;

std::filesystem::path GoldenPath()
{
    return DataPath("schematic/panels-three-level.mod");
}

void Build(CInstCustom* pTop)
{
    auto* pLevel = static_cast<CInstWirelessOut*>(Place(pTop, 401, 2, 2, "level"));
    pLevel->SetInputType(0, ConnFloat);
    CInst* pTopView = Place(pTop, 146, 2, 6, "top view");
    auto* pViews = static_cast<CInstWirelessOut*>(Place(pTop, 401, 8, 6, "view"));
    pViews->SetInputType(0, ConnView);
    ASSERT_NE(nullptr, LinkAsEditor(pTop, pTopView, 0, pViews, 0));

    // Level 1: hidden front and properties parts, a Float receiver, a String
    // constant bound as a property; its properties panel is shown with the
    // front panel remembered.
    CInstCustom* pOne = PlaceModule(pTop, 20, 4, "Level 1");
    pOne->EnableGuiPart();
    pOne->EnablePropertiesPart();
    auto* pOneLevel = static_cast<CInstWirelessIn*>(Place(pOne, 402, 2, 2, "level"));
    pOneLevel->SetOutputType(0, ConnFloat);
    CInst* pBound = Place(pOne, kStringConstant, 2, 6, "bound");
    pBound->ShowProperty();
    ASSERT_TRUE(pBound->HasPropertyPanel());

    // Level 2: the author's Module GUI and Module Properties GUI, View
    // receivers stacked under the front panel's GUI Object.
    CInstCustom* pTwo = PlaceModule(pOne, 8, 4, "Level 2");
    auto* pStart = static_cast<CInstModStart*>(Place(pTwo, 16, 0, 0, "front"));
    pStart->SetPanelSize(14, 9);
    pStart->SetArea(1, 1, 8, 5, true);
    auto* pProps = static_cast<CInstModStart*>(Place(pTwo, 400, 0, 6, "props"));
    pProps->SetArea(2, 1, 10, 4, true);
    CInst* pObject = Place(pTwo, 146, 6, 0, "object");
    ASSERT_NE(nullptr, LinkAsEditor(pTwo, pStart, 0, pObject, 0));
    for (int i = 0; i < 2; i++)
    {
        auto* pIn = static_cast<CInstWirelessIn*>(Place(pTwo, 402, 12, 4 * i, "view"));
        pIn->SetOutputType(0, ConnView);
    }
    auto* pTwoLevel = static_cast<CInstWirelessIn*>(Place(pTwo, 402, 12, 10, "level"));
    pTwoLevel->SetOutputType(0, ConnFloat);
    pTwo->RefreshPanel();

    pTop->GetSynth()->RelinkAllWireless();
    // The second view lies under the first.
    pViews->MoveReceiver(static_cast<CInstWirelessIn*>(pTwo->GetContents()->GetInstAt(4)), 0);
    pOne->ShowPropertiesPanel();
}

// The "Properties" receiver in the editor module of a bound property.
CInstWirelessIn* EditorReceiver(CInst* pProperty)
{
    CInstCustom* pEditor = pProperty ? pProperty->GetPropertyPanelModule() : nullptr;
    for (int i = 0; pEditor && i < pEditor->GetContents()->GetInstCount(); i++)
    {
        CInst* p = pEditor->GetContents()->GetInstAt(i);
        if (p->GetSymbol() && p->GetSymbol()->m_kindId == CInstWirelessIn::kTypeId && p->GetCaption() == "Properties")
            return static_cast<CInstWirelessIn*>(p);
    }
    return nullptr;
}

// The bound property of Level 1 is shown through the module's properties
// sender: the sender lists the editor's receiver.
void ExpectBoundPropertyShown(CInstCustom* pOne)
{
    ASSERT_NE(nullptr, pOne);
    CInst* pBound = nullptr;
    for (int i = 0; i < pOne->GetContents()->GetInstCount(); i++)
        if (pOne->GetContents()->GetInstAt(i)->GetCaption() == "bound")
            pBound = pOne->GetContents()->GetInstAt(i);
    ASSERT_NE(nullptr, pBound);
    EXPECT_TRUE(pBound->HasPropertyPanel());
    CInstWirelessIn* pReceiver = EditorReceiver(pBound);
    ASSERT_NE(nullptr, pReceiver) << "the editor module is there";
    CWirelessSender* pSender = pOne->GetPropertiesWirelessOut();
    ASSERT_NE(nullptr, pSender);
    CObArray receivers;
    pSender->GetReceivers(receivers);
    ASSERT_EQ(1, receivers.GetSize());
    EXPECT_EQ(pReceiver, receivers[0]);
}

CInstCustom* SubModule(CInstCustom* pModule, const char* caption)
{
    for (int i = 0; i < pModule->GetContents()->GetInstCount(); i++)
    {
        CInst* p = pModule->GetContents()->GetInstAt(i);
        if (p->IsModule() && p->GetCaption() == caption)
            return static_cast<CInstCustom*>(p);
    }
    return nullptr;
}

class PanelSchematicTest : public CDataTest
{
protected:
    PanelSchematicTest()
    {
        CAppSettings::Instance().m_animateModules = false;
    }
    std::unique_ptr<CInstCustom> LoadGolden(CTestSchematic& into)
    {
        into.Synth().SetLoading(true);
        std::unique_ptr<CInstCustom> pLoaded = LoadHeaded(ReadFileBytes(GoldenPath()), &into.Synth());
        into.Synth().SetLoading(false);
        into.Synth().RunAfterLoad();
        into.Synth().ResolveAllWireless();
        return pLoaded;
    }
};

TEST_F(PanelSchematicTest, SavesItsGoldenFileAndLoadsBackToTheSameBytes)
{
    Build(s.Module());
    ExpectBoundPropertyShown(SubModule(s.Module(), "Level 1"));
    const Bytes saved = SaveRecord(s.Module());
    ExpectMatchesFile(WithHead(CurrentFileVersion(), saved), GoldenPath());

    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = LoadGolden(fresh);
    ASSERT_NE(nullptr, pLoaded);
    const Bytes again = SaveRecord(pLoaded.get());
    EXPECT_EQ(saved.size(), again.size());
    const auto difference = std::mismatch(saved.begin(), saved.end(), again.begin(), again.end());
    EXPECT_TRUE(difference.first == saved.end()) << "first difference at byte " << (difference.first - saved.begin());
    EXPECT_EQ(0u, fresh.Messages().GetCount());
    ExpectBoundPropertyShown(SubModule(pLoaded.get(), "Level 1"));
}

TEST_F(PanelSchematicTest, TheLoadedSchematicKeepsPanelsAndWirelessLinks)
{
    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pTop = LoadGolden(fresh);
    ASSERT_NE(nullptr, pTop);
    CInstCustom* pOne = SubModule(pTop.get(), "Level 1");
    ASSERT_NE(nullptr, pOne);
    CInstCustom* pTwo = SubModule(pOne, "Level 2");
    ASSERT_NE(nullptr, pTwo);

    EXPECT_TRUE(pOne->IsGuiEnabled());
    EXPECT_TRUE(pOne->IsPropertiesEnabled());
    EXPECT_TRUE(pOne->HasPropertiesPanel());
    EXPECT_EQ(pOne->GetGuiStart(), pOne->GetFrontPanel()) << "the front panel is remembered";
    EXPECT_FALSE(pTwo->IsGuiEnabled()) << "the author's start needs no hidden part";
    ASSERT_NE(nullptr, pTwo->GetShownPanel());
    EXPECT_EQ(14, pTwo->GetPanelWidth());
    EXPECT_FLOAT_EQ(8.0f, pTwo->GetShownPanel()->GetArea().width);

    auto* pViews = static_cast<CInstWirelessOut*>(pTop->GetContents()->GetInstAt(2));
    ASSERT_EQ(2, pViews->GetReceiverCount());
    EXPECT_EQ(pTwo->GetContents()->GetInstAt(4), pViews->GetReceiver(0)) << "the stacking survives";
    auto* pLevel = static_cast<CInstWirelessOut*>(pTop->GetContents()->GetInstAt(0));
    EXPECT_EQ(2, pLevel->GetReceiverCount()) << "the Float reaches both levels";
    ExpectBoundPropertyShown(pOne);
}

// ---- Damaged records leave nothing behind

constexpr int kKeyDown = 210;
constexpr int kKeyUp = 211;
constexpr int kAfterLoad = 258;

std::filesystem::path EventsGoldenPath()
{
    return DataPath("schematic/panel-engine-events.mod");
}

// The panel schematic with engine-event components at the top and inside
// the panels' module: Key Down joins the engine's after-load list as it is
// made, After Load the engine's trigger list, and both key kinds the key
// lists once loaded.
Bytes EventsPanelRecord()
{
    CTestSchematic built;
    Build(built.Module());
    Place(built.Module(), kKeyUp, 14, 2, "key up");
    Place(built.Module(), kAfterLoad, 14, 6, "after load");
    CInstCustom* pOne = SubModule(built.Module(), "Level 1");
    CInstCustom* pTwo = pOne ? SubModule(pOne, "Level 2") : nullptr;
    EXPECT_NE(nullptr, pTwo);
    if (pTwo)
        Place(pTwo, kKeyDown, 16, 0, "key down");
    return SaveRecord(built.Module());
}

// Loads a record as a document does (loading flag up, then the after-load
// pass and the wireless paths); what loads is deleted again. Answers
// whether the record was refused.
bool LoadAndClose(CSynth& synth, const Bytes& record)
{
    std::unique_ptr<CInstCustom> pLoaded;
    synth.SetLoading(true);
    try
    {
        pLoaded = LoadTopModule(record, CurrentFileVersion(), &synth);
    }
    catch (const CException&)
    {
    }
    synth.SetLoading(false);
    if (!pLoaded)
        return true;
    synth.RunAfterLoad();
    synth.ResolveAllWireless();
    return false;
}

class DamagedPanelRecordTest : public PanelSchematicTest
{
protected:
    DamagedPanelRecordTest() : m_record(EventsPanelRecord()), m_senders(s.Synth().GetWirelessOuts().size()) {}

    // Whatever a damaged record did, the engine's lists are as before it,
    // and each pass over them (which reads every entry) runs clean.
    void ExpectListsClean(const std::string& what)
    {
        CSynth& synth = s.Synth();
        EXPECT_EQ(0u, synth.MarkAfterLoad().count) << what;
        EXPECT_EQ(m_senders, synth.GetWirelessOuts().size()) << what;
        synth.RunAfterLoad();
        synth.FireAfterLoad();
        synth.OnKeyDown('A', 1, 0);
        synth.OnKeyUp('A', 1, 0);
        synth.RelinkAllWireless();
        synth.FlushRedrawQueues();
    }

    // The whole record loads into the same engine afterwards.
    void ExpectGoodRecordLoads()
    {
        CSynth& synth = s.Synth();
        const std::size_t messages = s.Messages().GetCount();
        synth.SetLoading(true);
        std::unique_ptr<CInstCustom> pTop = LoadTopModule(m_record, CurrentFileVersion(), &synth);
        synth.SetLoading(false);
        synth.RunAfterLoad();
        synth.ResolveAllWireless();
        ASSERT_NE(nullptr, pTop);
        EXPECT_EQ(messages, s.Messages().GetCount());
        ExpectBoundPropertyShown(SubModule(pTop.get(), "Level 1"));
        CInst* pAfterLoad = pTop->GetContents()->GetInstAt(pTop->GetContents()->GetInstCount() - 1);
        EXPECT_TRUE(synth.HasAfterLoadTrigger(pAfterLoad));
        EXPECT_EQ(SaveRecord(pTop.get()), m_record);
    }

    const Bytes m_record;
    const std::size_t m_senders;
};

TEST_F(DamagedPanelRecordTest, TheRecordIsAFuzzSeedWithItsTailCut)
{
    // Whole, and cut before the top module's last byte: everything inside
    // is loaded and registered when the record fails.
    ExpectMatchesFile(WithHead(CurrentFileVersion(), m_record), EventsGoldenPath());
    const Bytes cut(m_record.begin(), m_record.end() - 1);
    ExpectMatchesFile(WithHead(CurrentFileVersion(), cut), DataPath("schematic/fuzz-panel-tail-cut.bin"));
}

TEST_F(DamagedPanelRecordTest, ACutAtEveryOffsetIsRefusedAndLeavesNothingOnTheEngine)
{
    for (std::size_t length = 0; length < m_record.size(); length++)
    {
        const std::string what = "cut at " + std::to_string(length);
        EXPECT_TRUE(LoadAndClose(s.Synth(), Bytes(m_record.begin(), m_record.begin() + long(length)))) << what;
        ExpectListsClean(what);
    }
    ExpectGoodRecordLoads();
}

TEST_F(DamagedPanelRecordTest, AByteCorruptedAtEveryOffsetLeavesNothingOnTheEngine)
{
    // Some corruptions still load (a caption's letter); those are finished
    // and closed as a document would be. Either way nothing stays behind.
    int refused = 0;
    for (std::size_t at = 0; at < m_record.size(); at++)
    {
        Bytes damaged = m_record;
        damaged[at] = static_cast<uint8_t>(damaged[at] ^ 0xFF);
        const std::string what = "byte " + std::to_string(at) + " corrupted";
        refused += LoadAndClose(s.Synth(), damaged) ? 1 : 0;
        ExpectListsClean(what);
    }
    EXPECT_GT(refused, 0);
    ExpectGoodRecordLoads();
}

TEST_F(PanelSchematicTest, EveryTruncationFailsCleanly)
{
    const Bytes file = ReadFileBytes(GoldenPath());
    ASSERT_GT(file.size(), 8u);
    const Bytes record(file.begin() + 6, file.end());
    for (size_t length = 0; length < record.size(); length++)
    {
        const Bytes cut(record.begin(), record.begin() + static_cast<long>(length));
        EXPECT_FALSE(LoadError(cut, CurrentFileVersion(), &s.Synth()).empty()) << "cut at " << length;
    }
}

}
