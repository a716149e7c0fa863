// CAppSettings over a settings store in a temporary file: every default of
// the table, every value read under its own name and type, the two forced
// values, string limits, the window placement, the trigger-limit mapping,
// the code-size cache and ResizeExecBuffer.
#include "settings/AppSettings.h"
#include "audio/SynthLists.h"
#include "core/Link.h"
#include "settings/ProcessFlags.h"
#include "platform/mem/ExecMemory.h"
#include "platform/settings/SettingsStore.h"

#include "support/AppTestSupport.h"

#include <cstring>
#include <memory>

namespace
{
// Each row ties a stored value's name to the member it fills and to the default expected there.
// The pointer to member lets one loop check a whole table through settings.*row.member, so a
// setting added to a table is covered by the default test and the read-back test without new code.
// Rows are filled by position, so the field order matters.
struct CIntRow { const char* name; int32_t CAppSettings::* member; int32_t def; };
// def is what the member holds after loading from an empty store. For the two forced flags it is
// also the result whatever was stored.
struct CFlagRow { const char* name; bool CAppSettings::* member; bool def; };
// The members are float, but the read-back test stores these values as 8-byte doubles, so the load
// has to narrow them.
struct CFloatRow { const char* name; float CAppSettings::* member; float def; };
// A null def marks a default that depends on the environment or the mode. The default loop skips
// such a row, and the test checks that member by hand.
struct CStringRow { const char* name; CString CAppSettings::* member; const char* def; };

// The read-back test stores def + 1234 for every row, so each setting listed here must accept that
// value unchanged; a default of -1, for example, is stored as 1233. The MIDI channel has no row
// and gets its own checks with the value 9.
const CIntRow s_intRows[] =
{
    { "Toolbox Width", &CAppSettings::m_toolboxWidth, 320 },
    { "Toolbox Prev Width", &CAppSettings::m_toolboxPrevWidth, -1 },
    { "Navigator Width", &CAppSettings::m_navigatorWidth, 170 },
    { "Navigator Prev Width", &CAppSettings::m_navigatorPrevWidth, -1 },
    { "Startup Option", &CAppSettings::m_startupOption, 0 },
    { "Trigger Limit", &CAppSettings::m_triggerLimit, 1000 },
    { "Recovery Save Frequency", &CAppSettings::m_recoverySaveFrequency, 30 },
    { "Complete Delay", &CAppSettings::m_completeDelay, 350 },
    { "Auto Link Proximity", &CAppSettings::m_autoLinkProximity, 8 },
    { "Output Device", &CAppSettings::m_outputDevice, 0 },
    { "Navigator Updates", &CAppSettings::m_navigatorUpdates, 2 },
    { "Pgup Out of Module", &CAppSettings::m_pgUpOutOfModule, 0 },
    { "MRU List Size", &CAppSettings::m_mruListSize, 8 },
    { "Module animation speed", &CAppSettings::m_moduleAnimationSpeed, 3 },
    { "Last Plugin Version", &CAppSettings::m_lastPluginVersion, 1 },
    { "Internal", &CAppSettings::m_internal, 0 },
    { "Last Exe Version", &CAppSettings::m_lastExeVersion, 1 },
    { "Recovery Count", &CAppSettings::m_recoveryCount, 0 },
    { "Last update checked", &CAppSettings::m_lastUpdateChecked, 0 },
    { "Last max code size", &CAppSettings::m_lastMaxCodeSize, 500000 },
    { "Recent Toolbox Items Size", &CAppSettings::m_recentToolboxItemsSize, 20 },
    { "Http Connect Timeout", &CAppSettings::m_httpConnectTimeoutMs, 10000 },
    { "Http Total Timeout", &CAppSettings::m_httpTotalTimeoutMs, 30000 },
    { "Http Low Speed Limit", &CAppSettings::m_httpLowSpeedLimit, 16 },
    { "Http Low Speed Time", &CAppSettings::m_httpLowSpeedTimeS, 10 },
    { "Http Max Answer Size", &CAppSettings::m_httpMaxAnswerBytes, 16 << 20 },
    { "Database Busy Timeout", &CAppSettings::m_databaseBusyTimeoutMs, 2000 },
    { "Picture File Limit", &CAppSettings::m_pictureMaxFileBytes, 64 << 20 },
    { "Picture Pixel Limit", &CAppSettings::m_pictureMaxPixels, 4096 * 4096 },
    { "Log Size Limit", &CAppSettings::m_deviceLogMaxBytes, 64 << 10 },
    { "COM Line Limit", &CAppSettings::m_comLineMaxBytes, 64 << 10 },
};

// The limits of the services, which would mean "wait for ever" or "accept
// nothing" at 0 or below.
const char* const s_limitNames[] =
{
    "Http Connect Timeout", "Http Total Timeout", "Http Low Speed Limit", "Http Low Speed Time",
    "Http Max Answer Size", "Database Busy Timeout", "Picture File Limit", "Picture Pixel Limit", "Log Size Limit",
    "COM Line Limit",
};

// The read-back test stores the opposite of each default. The two forced rows cannot follow it, so
// that test picks them out by member pointer; another forced flag would need a branch there as
// well.
const CFlagRow s_flagRows[] =
{
    { "Show filter types", &CAppSettings::m_showFilterTypes, false },      // forced false
    { "Show old filter groups", &CAppSettings::m_showOldFilterGroups, true },
    { "Show Filter Pane", &CAppSettings::m_showFilterPane, true },
    { "Order by Group", &CAppSettings::m_orderByGroup, true },
    { "Show Modules", &CAppSettings::m_showModules, true },
    { "Show Primitives", &CAppSettings::m_showPrimitives, true },
    { "Advanced Mode", &CAppSettings::m_advancedMode, true },              // forced true
    { "Drag Select Enclose", &CAppSettings::m_dragSelectEnclose, true },
    { "Right-click Out of Module", &CAppSettings::m_rightClickOutOfModule, false },
    { "Enable Auto Recovery", &CAppSettings::m_enableAutoRecovery, false },
    { "Enable Auto Link", &CAppSettings::m_enableAutoLink, true },
    { "Auto Complete", &CAppSettings::m_autoComplete, true },
    { "Show Beta Components", &CAppSettings::m_showBetaComponents, false },
    { "Show Measurements in Pixels", &CAppSettings::m_showMeasurementsInPixels, true },
    { "Compile as you type", &CAppSettings::m_compileAsYouType, false },
    { "Animate modules", &CAppSettings::m_animateModules, true },
    { "Auto close properties", &CAppSettings::m_autoCloseProperties, true },
    { "Links on top", &CAppSettings::m_linksOnTop, false },
    { "File Compression", &CAppSettings::m_fileCompression, true },
    { "Memory over speed", &CAppSettings::m_memoryOverSpeed, false },
    { "Show Module Statistics", &CAppSettings::m_showModuleStatistics, false },
    { "Launch Exe on Completion", &CAppSettings::m_launchExeOnCompletion, true },
    { "Save SSE with schematic", &CAppSettings::m_saveSseWithSchematic, false },
    { "Save SSE with plugin", &CAppSettings::m_saveSseWithPlugin, true },
    { "Enable Snapshots", &CAppSettings::m_enableSnapshots, false },
    { "Warn Overwrites", &CAppSettings::m_warnOverwrites, true },
    { "Start exe full screen", &CAppSettings::m_startExeFullScreen, false },
    { "Exe loading screen", &CAppSettings::m_exeLoadingScreen, false },
    { "Display exact floats", &CAppSettings::m_displayExactFloats, false },
    { "Check for updates", &CAppSettings::m_checkForUpdates, true },
    { "Create wavetable dat files", &CAppSettings::m_createWavetableDatFiles, true },
    { "Log actions for debugging", &CAppSettings::m_logActionsForDebugging, false },
    { "Show MIDI and Audio devices menu", &CAppSettings::m_showDevicesMenu, false },
    { "Show the right click menu", &CAppSettings::m_showRightClickMenu, false },
    { "Start the default audio on launch", &CAppSettings::m_startDefaultAudioOnLaunch, true },
    { "Allow ESC key to quit exported exe", &CAppSettings::m_allowEscToQuit, true },
    { "Save Positions as Bytes for conversion to V1", &CAppSettings::m_savePositionsAsBytes, false },
    { "Black Background in Ruby Edit", &CAppSettings::m_blackBackgroundInRubyEdit, false },
    { "Simulated Devices", &CAppSettings::m_simulatedDevices, false },
};

// These defaults are exact in binary, and so are the values derived from them: 4.75 becomes 9.75,
// 8.0 becomes 16.25 and 0.5 becomes 1.25. Narrowing from double to float therefore loses nothing.
const CFloatRow s_floatRows[] =
{
    { "Toolbox Scale", &CAppSettings::m_toolboxScale, 4.75f },
    { "Default Zoom", &CAppSettings::m_defaultZoom, 8.0f },
    { "Link Curvature", &CAppSettings::m_linkCurvature, 0.5f },
};

const CStringRow s_stringRows[] =
{
    { "Plugins Folder", &CAppSettings::m_pluginsFolder, nullptr },      // the user's LV2 folder
    { "Last Plugin Name", &CAppSettings::m_lastPluginName, "" },
    { "Last Plugins ID", &CAppSettings::m_lastPluginsId, "" },
    { "Last Vendor Name", &CAppSettings::m_lastVendorName, "" },
    { "Exe Folder", &CAppSettings::m_exeFolder, nullptr },                 // depends on the mode
    { "Last Exe Name", &CAppSettings::m_lastExeName, "" },
    { "Icon Path", &CAppSettings::m_iconPath, "" },
    { "About Text", &CAppSettings::m_aboutText, "" },
    { "Filter Types", &CAppSettings::m_filterTypes, "1111111111111110100100100100100000" },
};

// Copies size raw bytes in the machine's own byte order and does not check them against the type.
// That lets a test store a record cut short on purpose; pData must be readable for size bytes.
CSettingsValue Value(uint32_t type, const void* pData, size_t size)
{
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    return CSettingsValue { type, std::vector<uint8_t>(pBytes, pBytes + size) };
}

// Stores the text with its terminator, so the stored size is one more than the length: 254
// characters give 255 bytes. An embedded zero is kept, because the size comes from the string
// object and not from a search for the terminator.
CSettingsValue Text(uint32_t type, const std::string& text)
{
    return Value(type, text.c_str(), text.size() + 1);
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own folder
// and store and sees no values set by another.
class CAppSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_store = std::make_unique<CSettingsStore>(m_folder / "settings.ini");
    }

    // ASSERT_TRUE returns from this helper only, not from the test that called it. A failed write
    // is reported under its name, and the test then goes on.
    void Set(const char* name, const CSettingsValue& value)
    {
        ASSERT_TRUE(m_store->SetValue("HKEY_CURRENT_USER", "", name, value)) << name;
    }

    // Declared before the store so that it is destroyed after it: members go in reverse order, and
    // the store's file lies in this folder.
    CAppTempFolder m_folder;
    std::unique_ptr<CSettingsStore> m_store;
};

TEST_F(CAppSettingsTest, EmptyStoreGivesEveryDefault)
{
    // The mode belongs to the process, not to the settings object, so it is saved here and put
    // back at the end for the tests that follow. The checks in between are EXPECTs, which do not
    // return early and skip the restore.
    const bool wasApplicationMode = IsApplicationMode();
    SetApplicationMode(false);
    CAppSettings settings(*m_store);
    for (const CIntRow& row : s_intRows)
        EXPECT_EQ(row.def, settings.*row.member) << row.name;
    for (const CFlagRow& row : s_flagRows)
        EXPECT_EQ(row.def, settings.*row.member) << row.name;
    for (const CFloatRow& row : s_floatRows)
        EXPECT_FLOAT_EQ(row.def, settings.*row.member) << row.name;
    for (const CStringRow& row : s_stringRows)
    {
        // The rows without a fixed default, the plug-in and export folders, are checked separately
        // below.
        if (row.def != nullptr)
        {
            EXPECT_STREQ(row.def, settings.*row.member) << row.name;
        }
    }
    EXPECT_EQ(1, settings.m_pcKeybdMidiChannel);
    EXPECT_EQ(SystemPathFromPosix(std::string(std::getenv("HOME")) + "/.lv2"), settings.m_pluginsFolder);
    EXPECT_FALSE(settings.m_windowPlacementRead);
    EXPECT_EQ(0u, settings.m_windowPlacement.length);
    // Outside application mode the export folder starts as the documents folder.
    EXPECT_EQ(SystemPathFromPosix(std::getenv("XDG_DOCUMENTS_DIR")), settings.m_exeFolder);
    EXPECT_TRUE(std::filesystem::is_directory(std::getenv("XDG_DOCUMENTS_DIR")));

    // The mode decides the export folder's default while the object loads, so a second object is
    // built after the switch; the first one keeps what it has.
    SetApplicationMode(true);
    CAppSettings inApplication(*m_store);
    EXPECT_STREQ("", inApplication.m_exeFolder);
    SetApplicationMode(wasApplicationMode);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "settings.ini")) << "reading writes nothing";
}

// Each value is stored with a non-default value of its type; each member
// must pick up its own.
TEST_F(CAppSettingsTest, EveryValueIsReadUnderItsNameAndType)
{
    for (const CIntRow& row : s_intRows)
    {
        // The offset keeps the stored value different from the default, so a member that was never
        // read shows up as a failure.
        const int32_t value = row.def + 1234;
        Set(row.name, Value(REG_DWORD, &value, 4));
    }
    for (const CFlagRow& row : s_flagRows)
    {
        // A flag is stored as four binary bytes. Using 7 instead of 1 shows that a nonzero number
        // other than 1 also reads as true.
        const int32_t value = row.def ? 0 : 7;
        Set(row.name, Value(REG_BINARY, &value, 4));
    }
    for (const CFloatRow& row : s_floatRows)
    {
        const double value = row.def * 2.0 + 0.25;
        Set(row.name, Value(REG_BINARY, &value, 8));
    }
    for (const CStringRow& row : s_stringRows)
        Set(row.name, Text(REG_SZ, std::string("value of ") + row.name));
    const int32_t channel = 9;
    Set("PC Kekbd MIDI Channel", Value(REG_DWORD, &channel, 4));

    CAppSettings settings(*m_store);
    for (const CIntRow& row : s_intRows)
        EXPECT_EQ(row.def + 1234, settings.*row.member) << row.name;
    for (const CFlagRow& row : s_flagRows)
    {
        // Each flag was stored as the opposite of its default, so that is what should come back,
        // except for the two forced ones.
        bool expected = !row.def;
        if (row.member == &CAppSettings::m_showFilterTypes)
            expected = false;                   // stored 1, forced off
        else if (row.member == &CAppSettings::m_advancedMode)
            expected = true;                    // stored 0, forced on
        EXPECT_EQ(expected, settings.*row.member) << row.name;
    }
    for (const CFloatRow& row : s_floatRows)
        EXPECT_FLOAT_EQ(row.def * 2.0f + 0.25f, settings.*row.member) << row.name;
    for (const CStringRow& row : s_stringRows)
        EXPECT_EQ(CString("value of ") + row.name, settings.*row.member) << row.name;
    EXPECT_EQ(9, settings.m_pcKeybdMidiChannel);
    // Loading also passes the trigger limit on to a value outside the settings object: 1000 + 1234
    // gives 2234. It outlives this test, so the next line sets it back to 1000.
    EXPECT_EQ(1234 + 1000, GetTriggerLimitSetting()) << "the core follows the setting";
    SetTriggerLimitSetting(1000);
}

// The longest accepted string is 255 bytes with its terminator. A longer one is dropped whole, not
// cut, and the member keeps its default.
TEST_F(CAppSettingsTest, StringsOfTheWrongTypeOrLengthKeepTheDefault)
{
    Set("Icon Path", Text(REG_SZ, std::string(254, 'i')));          // 255 bytes with the terminator
    Set("About Text", Text(REG_SZ, std::string(255, 'a')));         // one too many
    // The expandable string type is accepted like plain text, but the part between percent signs
    // is left as written.
    Set("Exe Folder", Text(REG_EXPAND_SZ, "%HOME%\\exports"));
    const int32_t number = 5;
    Set("Last Exe Name", Value(REG_DWORD, &number, 4));
    // The explicit length of 12 keeps the zero after "0101" and the seven letters behind it;
    // without it the string would end at the zero and the case would test nothing.
    Set("Filter Types", Text(REG_SZ, std::string("0101\0ignored", 12)));

    CAppSettings settings(*m_store);
    EXPECT_EQ(CString(std::string(254, 'i')), settings.m_iconPath);
    EXPECT_STREQ("", settings.m_aboutText);
    EXPECT_STREQ("%HOME%\\exports", settings.m_exeFolder) << "not expanded";
    EXPECT_STREQ("", settings.m_lastExeName);
    EXPECT_STREQ("0101", settings.m_filterTypes) << "the text ends at its terminator";
}

TEST_F(CAppSettingsTest, AServiceLimitOfZeroOrLessKeepsTheValueItWouldReplace)
{
    // The second pass overwrites the same names with -1, so both zero and a negative number are
    // tried against a freshly built object.
    for (const int32_t stored : { 0, -1 })
    {
        for (const char* name : s_limitNames)
            Set(name, Value(REG_DWORD, &stored, 4));
        CAppSettings settings(*m_store);
        // Walks the whole table, not just the limits: the other integers were never stored, so
        // they must show their defaults too.
        for (const CIntRow& row : s_intRows)
            EXPECT_EQ(row.def, settings.*row.member) << row.name << " stored as " << stored;

        // A refused value leaves the member's current value alone instead of resetting it. The
        // store still holds 0 or -1 here, so the reload must keep 750 and not return to 2000.
        settings.m_databaseBusyTimeoutMs = 750;     // as a dialog would
        settings.LoadFromRegistry();
        EXPECT_EQ(750, settings.m_databaseBusyTimeoutMs);
    }
}

TEST_F(CAppSettingsTest, WindowPositionIsReadOnlyWhenItHoldsTheWholeRecord)
{
    WindowPlacementRecord stored;
    stored.length = 44;
    stored.showCmd = 3;
    stored.normalLeft = -20;
    stored.normalBottom = 700;
    // One byte short of the 44-byte record, so the placement must be refused as a whole and not
    // filled in part.
    Set("Window Position", Value(REG_BINARY, &stored, 43));
    EXPECT_FALSE(CAppSettings(*m_store).m_windowPlacementRead);

    Set("Window Position", Value(REG_BINARY, &stored, 44));
    CAppSettings settings(*m_store);
    EXPECT_TRUE(settings.m_windowPlacementRead);
    // Comparing the bytes covers the fields this test did not set by hand as well.
    EXPECT_EQ(0, std::memcmp(&stored, &settings.m_windowPlacement, sizeof stored));
}

// Of the modes tried, only 1 gives the wide limits of 1000 and 10; 0, 2 and 1000 all give 20 and
// 1. The mode is read back from the lists, while the limits are read through static calls and so
// are shared by the process.
TEST_F(CAppSettingsTest, TriggerLimitModeSetsTheLinkLimits)
{
    struct CCase { int mode; int passLimit; int secondLimit; };
    const CCase cases[] = { { 1, 1000, 10 }, { 0, 20, 1 }, { 2, 20, 1 }, { 1000, 20, 1 } };
    CAppSettings settings(*m_store);
    CSynthLists lists;
    for (const CCase& c : cases)
    {
        settings.SetTriggerLimit(lists, c.mode);
        EXPECT_EQ(c.mode, lists.GetTriggerMode());
        EXPECT_EQ(c.passLimit, LinkPassLimits::GetPassLimit()) << c.mode;
        EXPECT_EQ(c.secondLimit, LinkPassLimits::GetSecondLimit()) << c.mode;
    }
    // Leaves the shared link limits at 20 and 1 for later tests, as the last case did.
    settings.SetTriggerLimit(lists, 1000);
}

// Works on the shared instance and a cached size that both outlive the test. The first check needs
// the cache to match the setting, so any earlier test that changes either one has to restore it.
TEST(CAppSettingsCodeSizeTest, MaxCodeSizeIsReadOnceThenFollowsSetMaxCodeSize)
{
    CAppSettings& settings = CAppSettings::Instance();
    const int32_t configured = settings.m_lastMaxCodeSize;
    EXPECT_EQ(configured, GetMaxCodeSize());
    settings.m_lastMaxCodeSize = configured + 1;
    EXPECT_EQ(configured, GetMaxCodeSize()) << "the setting is read once";
    SetMaxCodeSize(123456);
    EXPECT_EQ(123456, GetMaxCodeSize());
    // Both are put back because they are separate: changing the member does not touch the cached
    // size once it has been read.
    settings.m_lastMaxCodeSize = configured;
    SetMaxCodeSize(configured);
}

// Follows one buffer through creation, shrinking and growing. The pointer and the size are passed
// by address because the call updates both.
TEST(CResizeExecBufferTest, KeepsTheOldCodeUpToTheSmallerSize)
{
    unsigned char* pBuffer = nullptr;
    int size = 0;
    ResizeExecBuffer(&pBuffer, &size, 64);
    ASSERT_NE(nullptr, pBuffer);
    EXPECT_EQ(64, size);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(0, pBuffer[i]) << "a buffer made from nothing is zeroed";
    // The pattern runs from 1 to 64 and has no zero in it, so a resize that returned a cleared
    // buffer without copying would be noticed.
    for (int i = 0; i < 64; ++i)
        pBuffer[i] = static_cast<unsigned char>(i + 1);

    ResizeExecBuffer(&pBuffer, &size, 16);
    EXPECT_EQ(16, size);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i + 1, pBuffer[i]);

    // Only the first 16 bytes are compared after growing, since the shrink to 16 gave up the rest
    // of the pattern.
    ResizeExecBuffer(&pBuffer, &size, 4096);
    EXPECT_EQ(4096, size);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i + 1, pBuffer[i]);
    // The new buffer is executable: a "ret" placed at its start runs.
    pBuffer[0] = 0xC3;
    // 0xC3 is the x86 near return, so this call works on that processor family only. Memory that
    // is not executable would crash the test program here instead of failing a check. It comes
    // after the pattern checks because it overwrites the first byte.
    reinterpret_cast<void (*)()>(pBuffer)();

    ResizeExecBuffer(nullptr, &size, 8);
    EXPECT_EQ(4096, size) << "nothing happens without a buffer pointer";
    FreeExecutable(pBuffer);
}
}
