// CAppSettings: the one settings object of the process, read once from the
// settings store and never written back; beside it the trigger-limit mode
// and the size of the engine's executable code buffers. The dialogs that
// change members are the window layer's.
#pragma once
#include "platform/base/String.h"

#include <cstdint>

class CRegistryKey;
class CSettingsStore;

// What the trigger-limit mode is handed to: the engine's lists object
// (audio/SynthLists) implements it, so the settings stay beneath the engine.
class CTriggerModeTarget
{
public:
    virtual void SetTriggerMode(int mode) = 0;

protected:
    ~CTriggerModeTarget() = default;
};

// The saved main-window placement, byte for byte as stored in "Window
// Position" (44 bytes, little-endian 32-bit fields).
struct WindowPlacementRecord
{
    uint32_t length = 0;
    uint32_t flags = 0;
    uint32_t showCmd = 0;
    int32_t minX = 0, minY = 0;
    int32_t maxX = 0, maxY = 0;
    int32_t normalLeft = 0, normalTop = 0, normalRight = 0, normalBottom = 0;
};
static_assert(sizeof(WindowPlacementRecord) == 44);

// Built on the main thread on first use; members are read directly, without
// locking, also from the audio thread ("Internal"). Only the main thread
// changes them, in memory: the export dialogs, the trigger-limit dialog and
// the document load ("Default Zoom").
class CAppSettings
{
public:
    // The process's object over the process's settings store, built on the
    // first call.
    static CAppSettings& Instance();

    // Every default, then the values found under HKEY_CURRENT_USER in store;
    // "Show filter types" ends false and "Advanced Mode" true whatever is
    // stored. Also hands "Trigger Limit" to the schematic core, which uses
    // it for engines and components without a mode of their own.
    explicit CAppSettings(CSettingsStore& store);
    CAppSettings();                     // over CSettingsStore::Instance()
    ~CAppSettings();
    CAppSettings(const CAppSettings&) = delete;
    CAppSettings& operator=(const CAppSettings&) = delete;

    // Reads every value again over the members' current values.
    void LoadFromRegistry();
    // "Window Position" into *pPlacement when it holds exactly 44 bytes.
    bool ReadWindowPosition(WindowPlacementRecord* pPlacement);

    // Stores mode as the engine's trigger-limit mode and sets the link loop
    // limits: mode 1 gives 1000 and 10, any other mode 20 and 1.
    void SetTriggerLimit(CTriggerModeTarget& lists, int mode);

    WindowPlacementRecord m_windowPlacement;
    bool    m_windowPlacementRead = false;

    // Group A
    int32_t m_toolboxWidth = 320;
    int32_t m_toolboxPrevWidth = -1;
    int32_t m_navigatorWidth = 170;
    int32_t m_navigatorPrevWidth = -1;
    int32_t m_startupOption = 0;
    bool    m_showFilterTypes = true;
    bool    m_showOldFilterGroups = true;
    float   m_toolboxScale = 4.75f;
    int32_t m_triggerLimit = 1000;      // 1: limiting off; anything else: on
    bool    m_showFilterPane = true;

    // Group B
    bool    m_orderByGroup = true;
    bool    m_showModules = true;
    bool    m_showPrimitives = true;
    bool    m_advancedMode = true;
    bool    m_dragSelectEnclose = true;
    bool    m_rightClickOutOfModule = false;
    bool    m_enableAutoRecovery = false;
    int32_t m_recoverySaveFrequency = 30;
    bool    m_enableAutoLink = true;
    bool    m_autoComplete = true;
    int32_t m_completeDelay = 350;
    float   m_defaultZoom = 8.0f;
    int32_t m_autoLinkProximity = 8;
    CString m_pluginsFolder;            // ~/.lv2 (DefaultPluginsFolder)
    int32_t m_outputDevice = 0;
    float   m_linkCurvature = 0.5f;
    int32_t m_navigatorUpdates = 2;
    bool    m_showBetaComponents = false;
    bool    m_showMeasurementsInPixels = true;
    CString m_lastPluginName;
    CString m_lastPluginsId;
    int32_t m_pgUpOutOfModule = 0;
    int16_t m_pcKeybdMidiChannel = 1;
    int32_t m_mruListSize = 8;
    bool    m_compileAsYouType = false;
    bool    m_animateModules = true;
    bool    m_autoCloseProperties = true;
    int32_t m_moduleAnimationSpeed = 3;
    bool    m_linksOnTop = false;
    CString m_lastVendorName;           // the product name
    int32_t m_lastPluginVersion = 1;
    int32_t m_lastPluginFormat = 0;     // "Last Plugin Format": the plug-in dialog's format, 0 LV2, 1 VST 2
    bool    m_fileCompression = true;
    int32_t m_internal = 0;             // 4826: internal mode
    bool    m_memoryOverSpeed = false;
    bool    m_showModuleStatistics = false;
    CString m_exeFolder;                // the documents folder outside application mode
    CString m_lastExeName;
    int32_t m_lastExeVersion = 1;
    bool    m_launchExeOnCompletion = true;
    bool    m_saveSseWithSchematic = false;
    bool    m_saveSseWithPlugin = true;
    int32_t m_recoveryCount = 0;
    CString m_iconPath;
    CString m_aboutText;
    bool    m_enableSnapshots = false;
    bool    m_warnOverwrites = true;
    bool    m_startExeFullScreen = false;
    bool    m_exeLoadingScreen = false;
    bool    m_displayExactFloats = false;
    bool    m_checkForUpdates = true;
    bool    m_createWavetableDatFiles = true;
    bool    m_logActionsForDebugging = false;
    int32_t m_lastUpdateChecked = 0;
    int32_t m_lastMaxCodeSize = 500000;
    bool    m_showDevicesMenu = false;              // "Show MIDI and Audio devices menu"
    bool    m_showRightClickMenu = false;
    bool    m_startDefaultAudioOnLaunch = true;
    bool    m_allowEscToQuit = true;                // "Allow ESC key to quit exported exe"
    int32_t m_recentToolboxItemsSize = 20;
    bool    m_savePositionsAsBytes = false;         // "Save Positions as Bytes for conversion to V1"
    CString m_filterTypes;              // "1111111111111110100100100100100000"
    bool    m_blackBackgroundInRubyEdit = false;
    // "Simulated Devices": the device components drive simulated boards, so
    // their vendor libraries are not needed on this computer.
    bool    m_simulatedDevices = false;
    // "Serial Ports": which device each COM port number names, as
    // "COM1=/dev/ttyUSB0;COM2=/dev/ttyS0" (the COM Port component's Port).
    CString m_serialPorts;
    // "COM Send Queue Limit": messages a COM port holds unsent; past it a
    // Send is refused (the line is slower than the schematic).
    int32_t m_comSendQueueLimit = 256;
    // The Ruby interpreter's memory, megabytes: a script that grows it past
    // this is stopped with NoMemoryError and its component switched off.
    int32_t m_rubyMemoryLimitMb = 1024;             // "Ruby Memory Limit"

    // Limits of the services the components call on the main thread: the
    // window is frozen while they wait, so every wait is bounded. A stored
    // value of 0 or less (a damaged store) is not taken: to the libraries it
    // would mean waiting for ever or accepting nothing.
    int32_t m_httpConnectTimeoutMs = 10000;         // "Http Connect Timeout"
    int32_t m_httpTotalTimeoutMs = 30000;           // "Http Total Timeout": the whole post
    int32_t m_httpLowSpeedLimit = 16;               // "Http Low Speed Limit", bytes a second...
    int32_t m_httpLowSpeedTimeS = 10;               // "Http Low Speed Time": ...for this long
    int32_t m_httpMaxAnswerBytes = 16 << 20;        // "Http Max Answer Size"
    // Messages a network component may have waiting to be sent; a send
    // beyond them is refused (and logged) rather than waited for.
    int32_t m_socketSendQueue = 1024;               // "Socket Send Queue"
    int32_t m_databaseBusyTimeoutMs = 2000;         // "Database Busy Timeout": a locked database
    int32_t m_shellMaxOutputBytes = 16 << 20;       // "Shell Output Limit": kept of a program's output

private:
    void SetDependentDefaults();
    void ReadGroup(CRegistryKey& key, int group);

    CSettingsStore& m_store;
};

// The size in bytes of each executable code buffer of the engine: the cache
// when it is 0 or more, else "Last max code size" of the settings object,
// which then fills the cache. Main thread.
int GetMaxCodeSize();
// Overwrites the cache (the document load passes the size recorded at export).
void SetMaxCodeSize(int size);

// Replaces the executable buffer *ppBuffer of *pSize bytes by one of newSize
// bytes (low, executable memory): the old code is kept up to the smaller
// size, a buffer made from nothing is zeroed, the old one is freed, and
// *pSize becomes newSize. Nothing happens when ppBuffer is null or newSize
// is negative. Throws CMemoryException when no memory can be had (the old
// buffer then stays).
void ResizeExecBuffer(unsigned char** ppBuffer, int* pSize, int newSize);

// The "Plugins Folder" setting's default: the user's LV2 folder, ~/.lv2.
CString DefaultPluginsFolder();
