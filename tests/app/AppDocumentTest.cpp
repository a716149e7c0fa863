// The program's document as WriteAppDocument writes it: fields 1 to 30 from
// their sources (the module, its parent's zoom, the settings, the keys held,
// the date), the whole stream read back by the run-time's readers, and the
// engine's flags around the module's record.
#include "app/AppDocument.h"
#include "components/gui/InstExeWindow.h"
#include "core/BitmapStore.h"
#include "core/IndexPath.h"
#include "core/InstGuiObject.h"
#include "platform/file/Archive.h"
#include "platform/window/KeyState.h"
#include "platform/window/WindowTypes.h"

#include "ExportTestSupport.h"
#include "support/AppTestSupport.h"

#include <ctime>
#include <functional>

namespace
{
constexpr int kModuleGuiKind = 16;
constexpr int kPresetManagerKind = 190;

// One row of the table. setup changes the schematic, the settings or the held keys before the
// fields are made; check then sees only the finished fields. An empty setup tests the base state
// that the test body puts in place.
struct AppFieldCase
{
    const char* name;
    std::function<void(CInstCustom* pRoot, CInstCustom* pModule)> setup;
    std::function<void(const CAppDocumentFields& document)> check;
};
// GoogleTest finds this by the argument's type, and PrintToStringParamName makes the test's name
// from its output. A row's name must therefore be unique and hold only letters, digits and
// underscores.
void PrintTo(const AppFieldCase& c, std::ostream* os) { *os << c.name; }

void GivePanel(CInstCustom* pModule, int width, int height)
{
    // The cast is unchecked: it holds only as long as kModuleGuiKind makes a CInstGuiObject.
    auto* pPanel = static_cast<CInstGuiObject*>(Place(pModule, kModuleGuiKind, 2, 2, "Panel"));
    pPanel->SetPanelSize(width, height);
}

// The colour goes in through the component's own loader: three bytes in the order red, green, blue
// are written to a memory file and read back by LoadData.
void GiveBackground(CInstCustom* pModule, uint8_t red, uint8_t green, uint8_t blue)
{
    CInst* pColour = Place(pModule, CInstExeBackCol::kTypeId, 30, 2, "Back");
    // The inner block ends the storing archive before the file is rewound and opened for loading.
    CMemFile file(64);
    {
        CArchive ar(&file, CArchive::store);
        ar << red << green << blue;
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    pColour->LoadData(ar, 131);
}

class AppDocumentFieldTest : public CExportModuleFixture, public ::testing::WithParamInterface<AppFieldCase>
{
protected:
    // Held keys outlive the test object; without this the Shift and Ctrl rows would turn later
    // tests into debug exports.
    void TearDown() override { ClearKeyState(); }
};

TEST_P(AppDocumentFieldTest, ComesFromItsSource)
{
    CAppSettings& settings = CAppSettings::Instance();
    // The settings object is shared by the whole process, so a row would otherwise inherit what an
    // earlier one changed. These values leave every option bit off; the two "show" settings must
    // be true for that, because their bits mean "no menu bar" and "no context menu".
    settings.m_startExeFullScreen = false;
    settings.m_showDevicesMenu = true;
    settings.m_showRightClickMenu = true;
    settings.m_startDefaultAudioOnLaunch = false;
    settings.m_allowEscToQuit = false;
    settings.m_defaultZoom = 8.0f;
    ClearKeyState();
    // Must come before the fields are made, since they are filled from the state found at that
    // moment.
    GetParam().setup(m_pRoot, m_pModule);
    GetParam().check(MakeAppDocumentFields(m_pModule, "Name", "Second", "About", false));
}

INSTANTIATE_TEST_SUITE_P(Sources, AppDocumentFieldTest, ::testing::Values(
    AppFieldCase { "NoPanelGivesZeroByZero", [](CInstCustom*, CInstCustom*) {},
        [](const CAppDocumentFields& d) {
            // Zero is a usable size: the run-time's frame takes it as 200 x 100, as the frame size
            // table in AppWindowTest shows.
            EXPECT_EQ(0, d.header.m_windowWidth);
            EXPECT_EQ(0, d.header.m_windowHeight); } },
    AppFieldCase { "PanelSizeTimesParentZoomTruncated",
        [](CInstCustom* pRoot, CInstCustom* pModule) { pRoot->SetZoom(2.5f); GivePanel(pModule, 101, 51); },
        [](const CAppDocumentFields& d) {
            // 101 x 2.5 = 252.5 and 51 x 2.5 = 127.5. Odd sizes are used so that rounding up, to
            // 253 and 128, would fail.
            EXPECT_EQ(252, d.header.m_windowWidth);
            EXPECT_EQ(127, d.header.m_windowHeight);
            EXPECT_FLOAT_EQ(2.5f, d.fields.m_viewScale); } },
    AppFieldCase { "FullScreenSetting",
        [](CInstCustom*, CInstCustom*) { CAppSettings::Instance().m_startExeFullScreen = true; },
        [](const CAppDocumentFields& d) { EXPECT_EQ(1, d.header.m_fullScreen); } },
    AppFieldCase { "EveryOptionOffGivesNoBits", [](CInstCustom*, CInstCustom*) {},
        [](const CAppDocumentFields& d) { EXPECT_EQ(0, d.header.m_optionBits); } },
    AppFieldCase { "OptionBitsFromTheirFourSettings",
        [](CInstCustom*, CInstCustom*) {
            CAppSettings& s = CAppSettings::Instance();
            s.m_showDevicesMenu = false;
            s.m_showRightClickMenu = false;
            s.m_startDefaultAudioOnLaunch = true;
            s.m_allowEscToQuit = true; },
        [](const CAppDocumentFields& d) {
            EXPECT_EQ(kOptionNoMenuBar | kOptionNoContextMenu | kOptionDefaultAudio | kOptionEscapeQuits,
                      d.header.m_optionBits); } },
    AppFieldCase { "ShiftHeldIsADebugExport",
        [](CInstCustom*, CInstCustom*) { SetKeyDown(VK_SHIFT, true); },
        [](const CAppDocumentFields& d) { EXPECT_EQ(1, d.fields.m_debugExport); } },
    AppFieldCase { "CtrlHeldIsADebugExport",
        [](CInstCustom*, CInstCustom*) { SetKeyDown(VK_CONTROL, true); },
        [](const CAppDocumentFields& d) { EXPECT_EQ(1, d.fields.m_debugExport); } },
    AppFieldCase { "NoKeyIsNoDebugExport", [](CInstCustom*, CInstCustom*) {},
        [](const CAppDocumentFields& d) { EXPECT_EQ(0, d.fields.m_debugExport); } },
    AppFieldCase { "NoColourGivesWhite", [](CInstCustom*, CInstCustom*) {},
        [](const CAppDocumentFields& d) {
            EXPECT_EQ(255, d.tail.m_red);
            EXPECT_EQ(255, d.tail.m_green);
            EXPECT_EQ(255, d.tail.m_blue); } },
    AppFieldCase { "FirstBackgroundColourDepthFirst",
        [](CInstCustom*, CInstCustom* pModule) {
            // Inner is placed before the module's own colour, and the search enters it on reaching
            // it, so 10, 20, 30 wins. A search level by level would find 200, 100, 50 first.
            CInstCustom* pInner = PlaceModule(pModule, 2, 20, "Inner");
            GiveBackground(pInner, 10, 20, 30);
            GiveBackground(pModule, 200, 100, 50); },
        [](const CAppDocumentFields& d) {
            EXPECT_EQ(10, d.tail.m_red);
            EXPECT_EQ(20, d.tail.m_green);
            EXPECT_EQ(30, d.tail.m_blue); } },
    AppFieldCase { "ModulesCountedThroughTheTree",
        [](CInstCustom*, CInstCustom* pModule) {
            // Inner, Deeper and Other make 3; the exported module itself is not counted.
            CInstCustom* pInner = PlaceModule(pModule, 2, 20, "Inner");
            PlaceModule(pInner, 2, 2, "Deeper");
            PlaceModule(pModule, 2, 40, "Other"); },
        [](const CAppDocumentFields& d) { EXPECT_EQ(3, d.fields.m_progressTotal); } },
    AppFieldCase { "NoPresetManagerNoPath", [](CInstCustom*, CInstCustom*) {},
        [](const CAppDocumentFields& d) { EXPECT_TRUE(d.tail.m_presetManagerPath.empty()); } },
    AppFieldCase { "PresetManagerPathFromTheModule",
        [](CInstCustom*, CInstCustom* pModule) {
            Place(pModule, 11, 2, 2, "first");
            CInstCustom* pInner = PlaceModule(pModule, 2, 20, "Inner");
            Place(pInner, kPresetManagerKind, 2, 2, "Presets"); },
        [](const CAppDocumentFields& d) {
            // The path runs from the manager outwards: index 0 within Inner, then Inner's index 1
            // in the module, where "first" holds index 0.
            EXPECT_EQ((std::vector<int32_t> { 0, 1 }), d.tail.m_presetManagerPath); } }),
    ::testing::PrintToStringParamName());

TEST_F(CExportModuleFixture, NamesSettingsAndTheDateFillTheirFields)
{
    CAppSettings& settings = CAppSettings::Instance();
    settings.m_defaultZoom = 6.0f;
    m_synth.SetExportedName("");
    const CAppDocumentFields document = MakeAppDocumentFields(m_pModule, "a:b", "a:b", "About it", true);
    const CDocumentStreamFields& f = document.fields;
    EXPECT_STREQ("a:b", f.m_title);                // the name as typed, not cleaned
    EXPECT_STREQ("a:b", f.m_secondName);
    EXPECT_STREQ("About it", f.m_aboutText);
    EXPECT_EQ(1, f.m_formatMarker);
    EXPECT_EQ(0, f.m_splash);
    EXPECT_EQ(1, f.m_tablesInMemory);
    EXPECT_EQ(GetMaxCodeSize(), f.m_codeBufferSize);
    EXPECT_EQ(0, f.m_reserved16);
    EXPECT_EQ(0, f.m_reserved20);
    EXPECT_EQ(131, f.m_fileVersion);
    EXPECT_EQ(m_synth.GetTriggerMode(), f.m_triggerLimitMode);
    EXPECT_FLOAT_EQ(6.0f, f.m_defaultZoom);
    // Only the last argument's effect matters here: true gave 1 above, false gives 0.
    EXPECT_EQ(0, MakeAppDocumentFields(m_pModule, "n", "n", "", false).fields.m_tablesInMemory);
    // Read after the document was made, so a change of day between the two shows up as a time just
    // past midnight UTC; that whole minute is left out.
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    // Around midnight the date may have turned between the two readings.
    if (utc.tm_hour == 0 && utc.tm_min == 0)
        return;
    EXPECT_EQ(utc.tm_mday, f.m_exportDay);
    // tm_mon counts from 0 and tm_year from 1900, while the fields hold the calendar month and the
    // full year.
    EXPECT_EQ(utc.tm_mon + 1, f.m_exportMonth);
    EXPECT_EQ(utc.tm_year + 1900, f.m_exportYear);
}

TEST_F(CExportModuleFixture, TheWholeStreamReadsBackAndTheEngineFlagsAreClearedAfterIt)
{
    // The panel, the value and the colour are the three components counted after reading back.
    GivePanel(m_pModule, 40, 30);
    Place(m_pModule, 11, 2, 12, "value");
    GiveBackground(m_pModule, 1, 2, 3);
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store);
        EXPECT_TRUE(WriteAppDocument(ar, m_pModule, "Synth One", "Synth One", "About", false));
    }
    // The two flags are down again after the write, while the exported module and its name stay
    // recorded in the engine.
    EXPECT_FALSE(m_synth.IsExporting());
    EXPECT_FALSE(m_synth.IsSaveAlternative());
    EXPECT_EQ(m_pModule, m_synth.GetExportedModule());
    EXPECT_STREQ("Synth One", m_synth.GetExportedName());

    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CDocumentStreamHeader header;
    CDocumentStreamFields fields;
    // The reads must keep the stream's order: header, fields, bitmaps, type id, module record,
    // tail. A part left out or read at the wrong length shifts all that follow.
    header.Read(ar);
    fields.Read(ar);
    // The panel at the root's zoom.
    EXPECT_EQ(static_cast<int32_t>(40 * m_pRoot->GetZoom()), header.m_windowWidth);
    EXPECT_STREQ("Synth One", fields.m_title);
    // A second engine, so that nothing found in the loaded module can come from the one that wrote
    // it.
    CSynth reader;
    reader.GetBitmapStore().LoadBin(ar, 131);
    int16_t typeId = 0;
    ar >> typeId;
    EXPECT_EQ(1, typeId);
    CInstCustom top(&reader, nullptr, GetSymbolByKind(1), 0, 0);
    // The loading flag is raised around the module's record only.
    reader.SetLoading(true);
    top.LoadBin(ar, 131);
    reader.SetLoading(false);
    // The caption comes from the module's own record, not from the title "Synth One".
    EXPECT_STREQ("Synth", top.GetCaption());
    EXPECT_EQ(3, top.GetContents()->GetInstCount());
    CDocumentStreamTail tail;
    tail.Read(ar);
    // Red 1, green 2 and blue 3 under a full alpha byte give 0xFF010203. Being last in the stream,
    // the tail also shows that the parts before it took exactly their own bytes.
    EXPECT_EQ(0xFF010203u, tail.GetBackgroundColour());
}
}
