// CAppSettings: defaults, the reading table, the trigger-limit mode and the
// executable code-buffer size. Members and their meanings are in the header.
#include "settings/AppSettings.h"

#include "settings/AppFolders.h"
#include "settings/ProcessFlags.h"
#include "settings/RegistryKey.h"
#include "platform/mem/ExecMemory.h"
#include "platform/settings/SettingsStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <variant>

namespace
{
// Fills one settings object from the per-user registry-style store and answers a few process-wide
// questions from it. Construction sets defaults first, then loads stored values over them, then
// fixes two flags and applies the trigger limit. Loading walks a table that pairs a value name
// with a member, and the member's type picks the read; the window position has its own reader
// because it is a raw record. The code size is taken from the settings once and then lives in a
// cache of its own. The executable-buffer function at the end uses neither the settings nor the
// cache.
const char* const kCurrentUser = "HKEY_CURRENT_USER";

// Off in this program: when on, group A lives in a sub-key of its own and
// "Show filter types" defaults to false.
constexpr bool kHostEdition = false;

// One stored value: its name, the group it is read with (0: A, 1: B) and
// the member it fills. The member's type decides how the value is read:
// int32 a DWORD, bool a flag (4 bytes, non-zero is true), float an 8-byte
// double, int16 a DWORD kept in 16 bits, CString a string.
struct CSettingRow
{
    // The exact text under which the value is stored, so a changed spelling no longer finds what
    // users already have and their setting falls back to the default.
    const char* name;
    // Matched against the group argument of ReadGroup, which LoadFromRegistry calls with 0 and 1;
    // a row with another number would not be read.
    int group;
    // Pointers to members rather than addresses, so the constant table serves whichever
    // CAppSettings object is loading. A new alternative here needs a matching branch in ReadGroup,
    // whose last branch takes whatever is left as a DWORD.
    std::variant<int32_t CAppSettings::*, bool CAppSettings::*, float CAppSettings::*,
                 int16_t CAppSettings::*, CString CAppSettings::*> member;
};

// Each row is read on its own, with the member's present value as the default. A new limit that
// must stay positive also needs an entry in s_limitMembers.
const CSettingRow s_rows[] =
{
    { "Toolbox Width", 0, &CAppSettings::m_toolboxWidth },
    { "Toolbox Prev Width", 0, &CAppSettings::m_toolboxPrevWidth },
    { "Navigator Width", 0, &CAppSettings::m_navigatorWidth },
    { "Navigator Prev Width", 0, &CAppSettings::m_navigatorPrevWidth },
    { "Startup Option", 0, &CAppSettings::m_startupOption },
    { "Show filter types", 0, &CAppSettings::m_showFilterTypes },
    { "Show old filter groups", 0, &CAppSettings::m_showOldFilterGroups },
    { "Toolbox Scale", 0, &CAppSettings::m_toolboxScale },
    { "Trigger Limit", 0, &CAppSettings::m_triggerLimit },
    { "Show Filter Pane", 0, &CAppSettings::m_showFilterPane },
    // "Window Position" comes before group B; it has a reader of its own.
    { "Order by Group", 1, &CAppSettings::m_orderByGroup },
    { "Show Modules", 1, &CAppSettings::m_showModules },
    { "Show Primitives", 1, &CAppSettings::m_showPrimitives },
    { "Advanced Mode", 1, &CAppSettings::m_advancedMode },
    { "Drag Select Enclose", 1, &CAppSettings::m_dragSelectEnclose },
    { "Right-click Out of Module", 1, &CAppSettings::m_rightClickOutOfModule },
    { "Enable Auto Recovery", 1, &CAppSettings::m_enableAutoRecovery },
    { "Recovery Save Frequency", 1, &CAppSettings::m_recoverySaveFrequency },
    { "Enable Auto Link", 1, &CAppSettings::m_enableAutoLink },
    { "Auto Complete", 1, &CAppSettings::m_autoComplete },
    { "Complete Delay", 1, &CAppSettings::m_completeDelay },
    { "Default Zoom", 1, &CAppSettings::m_defaultZoom },
    { "Auto Link Proximity", 1, &CAppSettings::m_autoLinkProximity },
    { "Plugins Folder", 1, &CAppSettings::m_pluginsFolder },
    { "Output Device", 1, &CAppSettings::m_outputDevice },
    { "Link Curvature", 1, &CAppSettings::m_linkCurvature },
    { "Navigator Updates", 1, &CAppSettings::m_navigatorUpdates },
    { "Show Beta Components", 1, &CAppSettings::m_showBetaComponents },
    { "Show Measurements in Pixels", 1, &CAppSettings::m_showMeasurementsInPixels },
    { "Last Plugin Name", 1, &CAppSettings::m_lastPluginName },
    { "Last Plugins ID", 1, &CAppSettings::m_lastPluginsId },
    { "Pgup Out of Module", 1, &CAppSettings::m_pgUpOutOfModule },
    { "PC Kekbd MIDI Channel", 1, &CAppSettings::m_pcKeybdMidiChannel },
    { "MRU List Size", 1, &CAppSettings::m_mruListSize },
    { "Compile as you type", 1, &CAppSettings::m_compileAsYouType },
    { "Animate modules", 1, &CAppSettings::m_animateModules },
    { "Auto close properties", 1, &CAppSettings::m_autoCloseProperties },
    { "Module animation speed", 1, &CAppSettings::m_moduleAnimationSpeed },
    { "Links on top", 1, &CAppSettings::m_linksOnTop },
    { "Last Vendor Name", 1, &CAppSettings::m_lastVendorName },
    { "Last Plugin Version", 1, &CAppSettings::m_lastPluginVersion },
    { "File Compression", 1, &CAppSettings::m_fileCompression },
    { "Internal", 1, &CAppSettings::m_internal },
    { "Memory over speed", 1, &CAppSettings::m_memoryOverSpeed },
    { "Show Module Statistics", 1, &CAppSettings::m_showModuleStatistics },
    { "Exe Folder", 1, &CAppSettings::m_exeFolder },
    { "Last Exe Name", 1, &CAppSettings::m_lastExeName },
    { "Last Exe Version", 1, &CAppSettings::m_lastExeVersion },
    { "Launch Exe on Completion", 1, &CAppSettings::m_launchExeOnCompletion },
    { "Save SSE with schematic", 1, &CAppSettings::m_saveSseWithSchematic },
    { "Save SSE with plugin", 1, &CAppSettings::m_saveSseWithPlugin },
    { "Recovery Count", 1, &CAppSettings::m_recoveryCount },
    { "Icon Path", 1, &CAppSettings::m_iconPath },
    { "About Text", 1, &CAppSettings::m_aboutText },
    { "Enable Snapshots", 1, &CAppSettings::m_enableSnapshots },
    { "Warn Overwrites", 1, &CAppSettings::m_warnOverwrites },
    { "Start exe full screen", 1, &CAppSettings::m_startExeFullScreen },
    { "Exe loading screen", 1, &CAppSettings::m_exeLoadingScreen },
    { "Display exact floats", 1, &CAppSettings::m_displayExactFloats },
    { "Check for updates", 1, &CAppSettings::m_checkForUpdates },
    { "Create wavetable dat files", 1, &CAppSettings::m_createWavetableDatFiles },
    { "Log actions for debugging", 1, &CAppSettings::m_logActionsForDebugging },
    { "Last update checked", 1, &CAppSettings::m_lastUpdateChecked },
    { "Last max code size", 1, &CAppSettings::m_lastMaxCodeSize },
    { "Show MIDI and Audio devices menu", 1, &CAppSettings::m_showDevicesMenu },
    { "Show the right click menu", 1, &CAppSettings::m_showRightClickMenu },
    { "Start the default audio on launch", 1, &CAppSettings::m_startDefaultAudioOnLaunch },
    { "Allow ESC key to quit exported exe", 1, &CAppSettings::m_allowEscToQuit },
    { "Recent Toolbox Items Size", 1, &CAppSettings::m_recentToolboxItemsSize },
    { "Save Positions as Bytes for conversion to V1", 1, &CAppSettings::m_savePositionsAsBytes },
    { "Filter Types", 1, &CAppSettings::m_filterTypes },
    { "Black Background in Ruby Edit", 1, &CAppSettings::m_blackBackgroundInRubyEdit },
    { "Simulated Devices", 1, &CAppSettings::m_simulatedDevices },
    { "Serial Ports", 1, &CAppSettings::m_serialPorts },
    { "COM Send Queue Limit", 1, &CAppSettings::m_comSendQueueLimit },
    { "Http Connect Timeout", 1, &CAppSettings::m_httpConnectTimeoutMs },
    { "Http Total Timeout", 1, &CAppSettings::m_httpTotalTimeoutMs },
    { "Http Low Speed Limit", 1, &CAppSettings::m_httpLowSpeedLimit },
    { "Http Low Speed Time", 1, &CAppSettings::m_httpLowSpeedTimeS },
    { "Http Max Answer Size", 1, &CAppSettings::m_httpMaxAnswerBytes },
    { "Socket Send Queue", 1, &CAppSettings::m_socketSendQueue },
    { "Database Busy Timeout", 1, &CAppSettings::m_databaseBusyTimeoutMs },
    { "Shell Output Limit", 1, &CAppSettings::m_shellMaxOutputBytes },
    { "Ruby Memory Limit", 1, &CAppSettings::m_rubyMemoryLimitMb },
    { "Last Plugin Format", 1, &CAppSettings::m_lastPluginFormat },
};

// The service limits, which take positive values only.
int32_t CAppSettings::* const s_limitMembers[] =
{
    &CAppSettings::m_httpConnectTimeoutMs, &CAppSettings::m_httpTotalTimeoutMs,
    &CAppSettings::m_httpLowSpeedLimit, &CAppSettings::m_httpLowSpeedTimeS,
    &CAppSettings::m_httpMaxAnswerBytes, &CAppSettings::m_socketSendQueue, &CAppSettings::m_databaseBusyTimeoutMs,
    &CAppSettings::m_rubyMemoryLimitMb, &CAppSettings::m_shellMaxOutputBytes,
};

// A string value of at most 255 bytes, terminator included, of a string
// type; anything else leaves the default.
CString ReadLimitedString(CSettingsStore& store, const char* keyPath, const char* name, const CString& defaultText)
{
    // The size test counts raw bytes: 254 characters and a terminator make 255 and pass, while 255
    // characters and a terminator make 256 and give the default. The fields of value are looked at
    // only after GetValue has succeeded.
    CSettingsValue value;
    if (!store.GetValue(kCurrentUser, keyPath, name, &value) || value.data.size() > 255
        || (value.type != REG_SZ && value.type != REG_EXPAND_SZ))
        return defaultText;
    const char* pData = reinterpret_cast<const char*>(value.data.data());
    // The text ends at the first zero byte, so the bytes a, b, 0, c give length 2. Data stored
    // without a terminator is taken whole, because find then answers the end.
    const size_t length = std::find(value.data.begin(), value.data.end(), 0) - value.data.begin();
    return CString(pData, static_cast<int>(length));
}

// -1: not read yet.
int s_codeSizeCache = -1;
}

CAppSettings& CAppSettings::Instance()
{
    // Built on the first call. Nothing the constructor runs may call Instance, since re-entering
    // the initialisation of a local static is undefined.
    static CAppSettings s_settings;
    return s_settings;
}

CAppSettings::CAppSettings() : CAppSettings(CSettingsStore::Instance())
{
}

// The user's own LV2 folder, ~/.lv2: hosted plug-ins are found on the LV2
// path and here, and exported ones are written here.
CString DefaultPluginsFolder()
{
    const char* pHome = std::getenv("HOME");
    return SystemPathFromPosix(std::string(pHome ? pHome : "") + "/.lv2");
}

CAppSettings::CAppSettings(CSettingsStore& store) : m_store(store)
{
    // Defaults come before LoadFromRegistry because the reads pass the current member as the
    // fallback; set afterwards, they would overwrite what the user stored.
    m_pluginsFolder = DefaultPluginsFolder();
    m_filterTypes = "1111111111111110100100100100100000";
    SetDependentDefaults();
    LoadFromRegistry();
    // These two assignments follow the load on purpose of order: the stored "Show filter types"
    // and "Advanced Mode" values are read but do not survive construction. Calling
    // LoadFromRegistry again by itself would bring them back.
    m_showFilterTypes = false;
    m_advancedMode = true;
    // Runs last so that it receives the loaded limit rather than the default.
    SetTriggerLimitSetting(m_triggerLimit);
}

CAppSettings::~CAppSettings() = default;

void CAppSettings::SetDependentDefaults()
{
    m_lastVendorName = GetProductName();
    // GetDocumentsFolder creates the folder when it is missing, so building the settings can touch
    // the disk. In application mode the call is skipped and m_exeFolder keeps its initial value
    // until the load.
    if (!IsApplicationMode())
        m_exeFolder = GetDocumentsFolder();
    if (kHostEdition)
        m_showFilterTypes = false;
}

void CAppSettings::LoadFromRegistry()
{
    // A stored limit that cannot be used leaves the value it would replace.
    int32_t kept[std::size(s_limitMembers)];
    // Taken before any read, as the reads overwrite the members in place and the final loop needs
    // the earlier values.
    for (size_t i = 0; i < std::size(s_limitMembers); i++)
        kept[i] = this->*s_limitMembers[i];
    // A copy, because the host edition appends a sub-key for group A only. With kHostEdition false
    // both groups come from the same key.
    CString groupAPath = GetAppKeyPath();
    if (kHostEdition)
        groupAPath += "\\MirevalStudio";
    // Opening never creates a key: a missing one leaves the defaults.
    CRegistryKey key(m_store);
    if (key.SetKeyPath(groupAPath))
        ReadGroup(key, 0);
    // The same key object is pointed at the group B path here, so group A must be finished by now.
    if (key.SetKeyPath(GetAppKeyPath()))
    {
        // The flag records whether m_windowPlacement holds a stored record; when the read fails
        // the placement is left as it was.
        m_windowPlacementRead = ReadWindowPosition(&m_windowPlacement);
        ReadGroup(key, 1);
    }
    for (size_t i = 0; i < std::size(s_limitMembers); i++)
    {
        // With 10000 held before the load, a stored 0 or -5 is replaced by 10000 again, while a
        // stored 5 stays.
        if (this->*s_limitMembers[i] <= 0)
            this->*s_limitMembers[i] = kept[i];
    }
}

void CAppSettings::ReadGroup(CRegistryKey& key, int group)
{
    // Strings are read straight from the store and not through the key object, so they need the
    // path the key was set to.
    const CString keyPath = key.m_path;
    for (const CSettingRow& row : s_rows)
    {
        if (row.group != group)
            continue;
        // The lambda is compiled once for each member type in the variant, and the row's own
        // alternative decides at run time which version runs.
        std::visit([&](auto member)
        {
            // A reference, so field gives the default for the read and then receives the result; a
            // missing value thus leaves the member unchanged.
            auto& field = this->*member;
            using Field = std::remove_reference_t<decltype(field)>;
            // The branches must be chosen at compile time, since a string read would not compile
            // for a number. The last one serves both integer widths: a DWORD of 70000 read into an
            // int16 member keeps its low 16 bits, 4464.
            if constexpr (std::is_same_v<Field, bool>)
                field = key.ReadBool(row.name, field ? 1 : 0) != 0;
            else if constexpr (std::is_same_v<Field, float>)
                field = static_cast<float>(key.ReadDouble(row.name, field));
            else if constexpr (std::is_same_v<Field, CString>)
                field = ReadLimitedString(m_store, keyPath, row.name, field);
            else
                field = static_cast<Field>(key.ReadDword(row.name, field));
        }, row.member);
    }
}

bool CAppSettings::ReadWindowPosition(WindowPlacementRecord* pPlacement)
{
    CRegistryKey key(m_store);
    CSettingsValue value;
    // The record is copied as raw bytes, so its size must match exactly; a change to the layout of
    // WindowPlacementRecord that alters its size makes older stored positions be ignored. On
    // failure pPlacement is not written.
    if (!key.SetKeyPath(GetAppKeyPath(), true)
        || !m_store.GetValue(kCurrentUser, GetAppKeyPath().Std(), "Window Position", &value)
        || value.data.size() != sizeof(WindowPlacementRecord))
        return false;
    std::memcpy(pPlacement, value.data.data(), sizeof(WindowPlacementRecord));
    return true;
}

void CAppSettings::SetTriggerLimit(CTriggerModeTarget& lists, int mode)
{
    // Only passes the mode on to the given target; no settings member changes here.
    lists.SetTriggerMode(mode);
}

int GetMaxCodeSize()
{
    // The setting is consulted only while the cache is negative, so a later change of
    // m_lastMaxCodeSize is not seen once a size of zero or more is cached.
    if (s_codeSizeCache < 0)
        s_codeSizeCache = CAppSettings::Instance().m_lastMaxCodeSize;
    return s_codeSizeCache;
}

void SetMaxCodeSize(int size)
{
    // Changes the cache alone and leaves m_lastMaxCodeSize as it is. A negative size makes the
    // next GetMaxCodeSize read the setting again.
    s_codeSizeCache = size;
}

void ResizeExecBuffer(unsigned char** ppBuffer, int* pSize, int newSize)
{
    // Returns with buffer and size untouched. A newSize of zero is accepted and goes on to
    // allocate.
    if (ppBuffer == nullptr || newSize < 0)
        return;
    // A zero-byte request still gets a block of its own, so that the buffer
    // pointer stays distinct from "no buffer".
    auto* pNew = static_cast<unsigned char*>(AllocExecutable(newSize > 0 ? newSize : 1));
    // The contents move to a new block, so pointers into the old one are invalid after the call.
    // For an existing buffer, *pSize must hold its true size, as it bounds the copy.
    if (*ppBuffer != nullptr)
    {
        // Shrinking from 4096 to 1024 keeps the first 1024 bytes; growing from 1024 to 4096 copies
        // 1024.
        const int kept = std::min(*pSize, newSize);
        if (kept > 0)
            std::memcpy(pNew, *ppBuffer, kept);
        // Freed only after the copy, which reads from it.
        FreeExecutable(*ppBuffer);
    }
    else
    {
        // Clears newSize bytes, not the allocated count, so a zero-byte request writes nothing.
        std::memset(pNew, 0, newSize);
    }
    *ppBuffer = pNew;
    *pSize = newSize;
}
