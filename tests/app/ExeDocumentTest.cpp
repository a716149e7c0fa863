// The document load: a 30-field stream with a small top module loads under
// the root module; a preset manager inside a sub-module resolves from its
// stored path; other paths give their message or nothing; the fields reach
// the settings, the engine and the About box; a damaged stream keeps no top
// module; the payload's schematic file is read once and freed.
#include "settings/AppSettings.h"
#include "app/ExeApp.h"
#include "app/ExeDocument.h"
#include "app/SchematicArchive.h"
#include "app/SelfExtractor.h"
#include "components/Registry.h"
#include "core/InstFactory.h"
#include "editor/modifier/SchematicModifier.h"
#include "settings/ProcessFlags.h"

#include "core/ModuleTestSupport.h"

#include "support/AppTestSupport.h"
#include "support/CaseNames.h"
#include "support/ExportedProgram.h"

namespace
{
constexpr int kManualAdsrKind = 461;

struct CStreamOptions
{
    std::vector<int32_t> presetPath;
    int32_t debugExport = 0;
    CString title = "Drone";
};

// The exporting side: an engine with a top module "Drone" holding the
// sub-modules "Other" (0) and "Voice" (1); "Voice" holds the module "Empty"
// (0) and a preset manager (1). Writes the whole 30-field stream.
class CExportedSchematic
{
public:
    CExportedSchematic()
    {
        SymbolLibrary::Build();
        m_pTop = std::make_unique<CInstCustom>(&m_synth, nullptr, GetSymbolByKind(1), 10, 10);
        m_pTop->SetCaption("Drone");
        PlaceModule(m_pTop.get(), 2, 2, "Other");
        CInstCustom* pVoice = PlaceModule(m_pTop.get(), 20, 2, "Voice");
        PlaceModule(pVoice, 2, 2, "Empty");
        Place(pVoice, kPresetManagerKindId, 20, 2, "Presets");
    }

    // A component that waits for the end of the load (on the engine's
    // after-load list while the document loads).
    void AddAfterLoadComponent() { Place(m_pTop.get(), kManualAdsrKind, 40, 2, "Envelope"); }

    Bytes Stream(const CStreamOptions& options)
    {
        CDocumentStreamHeader header;
        header.m_windowWidth = 400;
        header.m_windowHeight = 300;
        CDocumentStreamFields fields;
        fields.m_viewScale = 6.0f;
        fields.m_defaultZoom = 5.5f;
        fields.m_title = options.title;
        fields.m_secondName = options.title;
        fields.m_aboutText = "About the drone";
        fields.m_progressTotal = 4;
        fields.m_debugExport = options.debugExport;
        fields.m_codeBufferSize = 600000;
        fields.m_triggerLimitMode = 1;
        CDocumentStreamTail tail;
        tail.m_presetManagerPath = options.presetPath;
        tail.m_red = 10;
        tail.m_green = 20;
        tail.m_blue = 30;

        CMemFile file(1024);
        CArchive ar(&file, CArchive::store);
        header.Write(ar);
        fields.Write(ar);
        m_synth.GetBitmapStore().PrepareSave();
        m_synth.GetBitmapStore().SaveBin(ar);
        m_synth.GetBitmapStore().RestoreAfterSave();
        m_pTop->SaveBin(ar);
        tail.Write(ar);
        ar.Close();
        return ContentOf(file);
    }

private:
    CStandIns m_standIns { "CInstPresetManager" };
    CSynth m_synth;
    std::unique_ptr<CInstCustom> m_pTop;
};

class CExeDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedZoom = CAppSettings::Instance().m_defaultZoom;
        m_savedCodeSize = GetMaxCodeSize();
    }

    void TearDown() override
    {
        CAppSettings::Instance().m_defaultZoom = m_savedZoom;
        SetMaxCodeSize(m_savedCodeSize);
        SetAboutText("");
        SetAboutTitle("About This Application");
        SetApplicationMode(false);
        FreeSchematicFile();
    }

    static void Load(CEXEDoc& doc, Bytes bytes)
    {
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        doc.ReadDocumentStream(ar);
        uint8_t extra;
        EXPECT_EQ(0u, ar.Read(&extra, 1)) << "the load reads the stream to its end";
    }

    CExportedSchematic m_exported;
    CMessageRecorder m_messages;
    float m_savedZoom = 0;
    int m_savedCodeSize = 0;
};

TEST_F(CExeDocumentTest, StreamWithASmallTopModuleLoads)
{
    CEXEDoc doc;
    EXPECT_FALSE(doc.HasTopModule());
    Load(doc, m_exported.Stream({ { 1, 1 } }));

    ASSERT_TRUE(doc.HasTopModule());
    CInstCustom* pTop = doc.GetTopModule();
    EXPECT_STREQ("Drone", pTop->GetCaption());
    EXPECT_EQ(doc.GetSynth().GetRootModule(), pTop->GetParent());
    EXPECT_TRUE(doc.GetSynth().GetRootModule()->GetContents()->ContainsInst(pTop));
    ASSERT_EQ(2, pTop->GetContents()->GetInstCount());
    EXPECT_STREQ("Other", pTop->GetContents()->GetInstAt(0)->GetCaption());
    auto* pVoice = static_cast<CInstCustom*>(pTop->GetContents()->GetInstAt(1));
    ASSERT_TRUE(pVoice->IsModule());
    EXPECT_STREQ("Voice", pVoice->GetCaption());

    // The preset manager inside the sub-module, from its two positions.
    ASSERT_NE(nullptr, doc.GetPresetManager());
    EXPECT_EQ(pVoice->GetContents()->GetInstAt(1), doc.GetPresetManager());
    EXPECT_EQ(kPresetManagerKindId, doc.GetPresetManager()->GetSymbol()->m_kindId);
    EXPECT_STREQ("Presets", doc.GetPresetManager()->GetCaption());

    EXPECT_STREQ("Drone", doc.GetTitle());
    EXPECT_FLOAT_EQ(6.0f, doc.GetViewScale());
    EXPECT_EQ(4, doc.GetProgressTotal());
    EXPECT_EQ(0xFF0A141Eu, doc.GetBackgroundColour());
    EXPECT_STREQ("About Drone", GetAboutTitle());
    EXPECT_STREQ("About the drone", GetAboutText());
    EXPECT_FLOAT_EQ(5.5f, CAppSettings::Instance().m_defaultZoom);
    EXPECT_EQ(600000, GetMaxCodeSize());
    EXPECT_EQ(1, doc.GetSynth().GetLists().GetTriggerMode());
    EXPECT_TRUE(IsApplicationMode());
    EXPECT_FALSE(doc.GetSynth().IsLoading());
    EXPECT_FALSE(IsAsioDriverMuted());
    EXPECT_FALSE(IsDirectSoundDriverMuted());
    EXPECT_EQ(0u, m_messages.GetCount());
}

namespace
{
// Stands for an Exe Background Colour: it answers its colour to any pull.
class CBackgroundColour : public CInst
{
public:
    using CInst::CInst;
    ArgbColour* R2L_GetColor(uint32_t, int) override { return &m_colour; }
    ArgbColour m_colour = 0xFF405060;
};
}

TEST_F(CExeDocumentTest, TheFirstBackgroundColourComponentGivesTheBackgroundOverTheStoredOne)
{
    CEXEDoc doc;
    Load(doc, m_exported.Stream({ { 1, 1 } }));
    ASSERT_TRUE(doc.HasTopModule());
    EXPECT_EQ(0xFF0A141Eu, doc.GetBackgroundColour()) << "the stored colour without the component";

    CSymbol kind;
    kind.m_kindId = kExeBackgroundColourKind;
    auto* pVoice = static_cast<CInstCustom*>(doc.GetTopModule()->GetContents()->GetInstAt(1));
    auto* pColour = new CBackgroundColour(&doc.GetSynth(), pVoice, &kind, 30, 2);
    pVoice->GetContents()->AddInstance(pColour);
    EXPECT_EQ(0xFF405060u, doc.GetBackgroundColour());
    pColour->m_colour = 0xFF112233;
    EXPECT_EQ(0xFF112233u, doc.GetBackgroundColour()) << "the colour as it is now";
    pVoice->GetContents()->RemoveInst(pColour);
    delete pColour;
}

TEST_F(CExeDocumentTest, PresetPathsThatLeadElsewhere)
{
    struct CCase { std::vector<int32_t> path; const char* message; };
    const CCase cases[] =
    {
        { {}, nullptr },                                      // no preset manager: no lookup
        { { 0, 1 }, "Could not find preset manager" },        // the module "Empty"
        { { 0 }, "Could not find preset manager" },           // the module "Other"
        { { 5, 1 }, nullptr },                                // no component there
        { { 0, 0, 0 }, nullptr },                             // "Other" holds nothing
        { { 1, 7 }, nullptr },
        { { -1 }, nullptr },
    };
    for (const CCase& c : cases)
    {
        CMessageRecorder messages;
        CEXEDoc doc;
        Load(doc, m_exported.Stream({ c.path }));
        EXPECT_TRUE(doc.HasTopModule());
        EXPECT_EQ(nullptr, doc.GetPresetManager());
        if (c.message == nullptr)
        {
            EXPECT_EQ(0u, messages.GetCount());
        }
        else
        {
            ASSERT_EQ(1u, messages.GetCount());
            EXPECT_STREQ(c.message, messages.GetMessages()[0].text);
        }
    }
}

TEST_F(CExeDocumentTest, DebugExportIsReportedAndTheLoadGoesOn)
{
    CEXEDoc doc;
    Load(doc, m_exported.Stream({ {}, 1, "" }));
    ASSERT_EQ(1u, m_messages.GetCount());
    EXPECT_STREQ(kDebugExportMessage, m_messages.GetMessages()[0].text);
    EXPECT_TRUE(doc.HasTopModule());
    EXPECT_STREQ("Application", doc.GetTitle()) << "an empty title";
    EXPECT_STREQ("About This Application", GetAboutTitle());
}

TEST_F(CExeDocumentTest, DamagedStreamKeepsNoTopModule)
{
    const Bytes whole = m_exported.Stream({ { 1, 1 } });
    // Cut inside the module record, and inside the tail.
    for (size_t keep : { whole.size() / 2, whole.size() - 2 })
    {
        CEXEDoc doc;
        EXPECT_THROW(Load(doc, Bytes(whole.begin(), whole.begin() + static_cast<long>(keep))), CException) << keep;
        EXPECT_FALSE(doc.GetSynth().IsLoading());
        EXPECT_FALSE(IsAsioDriverMuted()) << "the audio paths stay silent";
        EXPECT_FALSE(doc.HasTopModule()) << keep;
        EXPECT_EQ(nullptr, doc.GetPresetManager()) << keep;
        EXPECT_EQ(0, doc.GetSynth().GetRootModule()->GetContents()->GetInstCount()) << keep;
    }
}

TEST_F(CExeDocumentTest, AStreamDamagedInItsTailLeavesNothingOfItsModuleOnTheEngine)
{
    RegisterAllKinds(CInstFactory::Instance());
    // The stream's manager was written by the stand-in (no data of its
    // own): it is read by one again, not by the real manager.
    CStandIns managerStandIn { "CInstPresetManager" };
    m_exported.AddAfterLoadComponent();
    const Bytes whole = m_exported.Stream({});
    CEXEDoc doc;
    EXPECT_THROW(Load(doc, Bytes(whole.begin(), whole.end() - 2)), CException);
    EXPECT_FALSE(doc.HasTopModule());
    EXPECT_EQ(0u, doc.GetSynth().MarkAfterLoad().count) << "a deleted component waits for the after-load pass";

    // The next load runs its after-load pass over its own components only.
    Load(doc, whole);
    EXPECT_TRUE(doc.HasTopModule());
    EXPECT_EQ(0u, doc.GetSynth().MarkAfterLoad().count);
}

TEST_F(CExeDocumentTest, LoadFromPayloadReadsTheZippedFileOnceAndFreesIt)
{
    CAppTempFolder folder;
    const Bytes stream = m_exported.Stream({ { 1, 1 } });
    CMemFile zipped(1024);
    {
        SchematicZipArchive zip(&zipped, false);
        zip.GetArchive().Write(stream.data(), stream.size());
    }
    zipped.SeekToBegin();
    WriteBytes(folder / "stub", NoiseBytes(300));
    CSelfExtractor writer;
    writer.AddMemFile(&zipped, "mod.kvd");
    ASSERT_EQ(kPayloadSuccess, writer.Create(folder.SystemPath("stub"), folder.SystemPath("program")));

    CEXEApp app;
    ASSERT_TRUE(app.LoadPayload(folder.SystemPath("program")));
    ASSERT_NE(nullptr, GetSchematicFile());
    CEXEDoc doc;
    doc.LoadFromPayload();
    EXPECT_EQ(nullptr, GetSchematicFile());
    ASSERT_TRUE(doc.HasTopModule());
    EXPECT_STREQ("Drone", doc.GetTopModule()->GetCaption());
    EXPECT_NE(nullptr, doc.GetPresetManager());
    doc.LoadFromPayload();      // nothing left to read
    EXPECT_EQ(1, doc.GetSynth().GetRootModule()->GetContents()->GetInstCount());
    EXPECT_EQ(0u, m_messages.GetCount());
}

TEST_F(CExeDocumentTest, LoadFromPayloadReportsADamagedStream)
{
    CAppTempFolder folder;
    const Bytes whole = m_exported.Stream({});
    const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    CMemFile plain(1024);
    plain.Write(cut.data(), cut.size());
    plain.SeekToBegin();
    WriteBytes(folder / "stub", NoiseBytes(300));
    CSelfExtractor writer;
    writer.AddMemFile(&plain, "mod.kvd");
    ASSERT_EQ(kPayloadSuccess, writer.Create(folder.SystemPath("stub"), folder.SystemPath("program")));

    CEXEApp app;
    ASSERT_TRUE(app.LoadPayload(folder.SystemPath("program")));
    CEXEDoc doc;
    doc.LoadFromPayload();
    EXPECT_FALSE(doc.HasTopModule());
    EXPECT_EQ(nullptr, GetSchematicFile());
    EXPECT_EQ(1u, m_messages.GetCount());
}

TEST(CResolveComponentPathTest, EmptyPathAndNullModule)
{
    EXPECT_EQ(nullptr, ResolveComponentPath(nullptr, { 0 }));
    EXPECT_EQ(nullptr, ResolveComponentPath(nullptr, {}));
}
}

// A control or data panel (a front panel, no audio output component) is
// told apart from a schematic whose audio output did not start: only the
// latter stops its window with a "nothing plays" box.
struct CControlPanelCase
{
    const char* name;
    bool panel;
    int monoPairs;              // Mono outputs: the wiring gives them devices
    bool controlPanel;
};

void PrintTo(const CControlPanelCase& c, std::ostream* os)
{
    PrintFields(os, c.name, c.panel, c.monoPairs);
}

class CControlPanelTest : public ::testing::TestWithParam<CControlPanelCase>
{
protected:
    static void SetUpTestSuite()
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
    }
    void TearDown() override { SetApplicationMode(false); }

    CMessageRecorder m_messages;
};

TEST_P(CControlPanelTest, IsAPanelWithoutAudioOutput)
{
    const CControlPanelCase& c = GetParam();
    CProgramShape shape;
    shape.panel = c.panel;
    shape.monoPairs = c.monoPairs;
    const Bytes bytes = Stream(shape);
    CEXEDoc doc;
    CMemFile file(const_cast<uint8_t*>(bytes.data()), bytes.size());
    CArchive ar(&file, CArchive::load);
    doc.ReadDocumentStream(ar);
    ASSERT_TRUE(doc.HasTopModule());
    EXPECT_EQ(c.controlPanel, doc.IsControlPanel());
}

INSTANTIATE_TEST_SUITE_P(Table, CControlPanelTest, ::testing::Values(
    CControlPanelCase { "PanelWithoutAudio", true, 0, true },
    CControlPanelCase { "PanelWithMonoOutputs", true, 1, false },
    CControlPanelCase { "NoPanelNoAudio", false, 0, false }),
    RowName());
