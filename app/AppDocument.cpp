/*
 * Gathers the values that surround a module's record in an exported program's document and writes
 * the whole stream in order: header, fields, bitmap store, module record, tail. The values are
 * collected from the module, its engine, the settings, the keyboard and the date before anything
 * goes to the archive. The write depends on state held by the engine: the bitmap store is prepared
 * before it is saved and restored afterwards, and exporting flags are up while the module record
 * is written. The same kind of flags are up while the preset manager's path is counted, so that
 * its positions agree with the exported record.
 */
#include "app/AppDocument.h"
#include "app/ExportScopes.h"
#include "audio/Synth.h"
#include "core/BitmapStore.h"
#include "core/IndexPath.h"
#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "core/ModuleContents.h"
#include "core/SaveProgress.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/window/KeyState.h"
#include "platform/window/WindowTypes.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"


namespace
{
// The zoom the module is seen at in its parent's view; 1 for the root.
float ParentZoom(const CInstCustom* pModule)
{
    const CInstCustom* pParent = pModule->GetParent();
    return pParent != nullptr ? pParent->GetZoom() : 1.0f;
}

// The program's window: the front panel's size at the parent's zoom
// (truncated); 0 x 0 without a front panel, which the program shows at
// its default size.
void SetWindowSize(CInstCustom* pModule, CDocumentStreamHeader& header)
{
    const CInstModStart* pPanel = pModule->GetFrontPanel();
    // The header keeps its zeros here, and GetWidthOrDefault and GetHeightOrDefault turn them into
    // 200 and 100 on the reading side.
    if (pPanel == nullptr)
        return;
    const float zoom = ParentZoom(pModule);
    // A panel 333 wide under a parent zoom of 0.5 gives 166.5 and is stored as 166.
    header.m_windowWidth = static_cast<int32_t>(static_cast<float>(pPanel->GetPanelWidth()) * zoom);
    header.m_windowHeight = static_cast<int32_t>(static_cast<float>(pPanel->GetPanelHeight()) * zoom);
}

int32_t OptionBits(const CAppSettings& settings)
{
    // The two menu bits are inverted, set when the setting is off; the other two are set when it
    // is on. With all four settings off the result is 1 + 2 = 3, with all four on it is 4 + 8 =
    // 12.
    int32_t bits = 0;
    if (!settings.m_showDevicesMenu)
        bits |= kOptionNoMenuBar;
    if (!settings.m_showRightClickMenu)
        bits |= kOptionNoContextMenu;
    if (settings.m_startDefaultAudioOnLaunch)
        bits |= kOptionDefaultAudio;
    if (settings.m_allowEscToQuit)
        bits |= kOptionEscapeQuits;
    return bits;
}

// Modules below pModule, those inside property panels too: the program's
// loading bar counts one step per module.
int32_t CountModules(CInstCustom* pModule)
{
    CItemCounts counts;
    pModule->GetContents()->CountItems(counts, true, false, false, false);
    // Modules inside property panels are counted in a total of their own, so both are added: 12
    // and 3 make a loading bar of 15 steps.
    return counts.modules + counts.panelModules;
}

void SetExportDate(CDocumentStreamFields& fields)
{
    // The date is taken once, so day, month and year belong together even when midnight passes
    // during the export.
    const CExportDate today = ExportDateToday();
    fields.m_exportDay = today.day;
    fields.m_exportMonth = today.month;
    fields.m_exportYear = today.year;
}

// The index path of the module's preset manager, counted as the export
// counts (modules left out of exports skipped); empty without one.
std::vector<int32_t> PresetManagerPath(CInstCustom* pModule)
{
    std::vector<int32_t> path;
    CInst* pManager = pModule->GetPresetManager();
    if (pManager == nullptr)
        return path;
    // The flags last until the function returns, so the search below runs while the engine counts
    // as exporting. Without them, modules left out of exports would shift the positions.
    CExportingFlags exporting(pModule->GetSynth(), false);
    // A failed search may leave part of a path behind. Clearing it makes the failure look like a
    // module without a preset manager, stored as a count of 0.
    if (!GetPathIndices(pManager, pModule, path))
        path.clear();
    return path;
}

void SetBackground(CInstCustom* pModule, CDocumentStreamTail& tail)
{
    // Opaque white stands unless the lookup stores another colour. 0xFF336699 is split into 0x33,
    // 0x66 and 0x99; the alpha byte is not stored.
    ArgbColour colour = 0xFFFFFFFF;
    FindExeBackgroundColour(pModule, &colour);
    tail.m_red = static_cast<uint8_t>(colour >> 16);
    tail.m_green = static_cast<uint8_t>(colour >> 8);
    tail.m_blue = static_cast<uint8_t>(colour);
}
}

CAppDocumentFields MakeAppDocumentFields(CInstCustom* pModule, const CString& name, const CString& secondName,
                                         const CString& aboutText, bool noTableFiles)
{
    const CAppSettings& settings = CAppSettings::Instance();
    CAppDocumentFields document;
    SetWindowSize(pModule, document.header);
    document.header.m_fullScreen = settings.m_startExeFullScreen ? 1 : 0;
    document.header.m_optionBits = OptionBits(settings);

    CDocumentStreamFields& fields = document.fields;
    fields.m_viewScale = ParentZoom(pModule);
    fields.m_defaultZoom = settings.m_defaultZoom;
    fields.m_title = name;
    fields.m_secondName = secondName;
    fields.m_formatMarker = 1;
    fields.m_aboutText = aboutText;
    fields.m_progressTotal = CountModules(pModule);
    fields.m_debugExport = IsShiftOrCtrlHeld() ? 1 : 0;
    // A loading screen is never requested (the setting is only kept).
    fields.m_splash = 0;
    fields.m_tablesInMemory = noTableFiles ? 1 : 0;
    fields.m_codeBufferSize = GetMaxCodeSize();
    fields.m_reserved16 = 0;
    fields.m_reserved20 = 0;
    SetExportDate(fields);
    CSynth* pSynth = pModule->GetSynth();
    // The engine's own mode goes into the stream; the setting stands in only for a module without
    // an engine.
    fields.m_triggerLimitMode = pSynth != nullptr ? pSynth->GetTriggerMode() : GetTriggerLimitSetting();
    fields.m_fileVersion = static_cast<int16_t>(CurrentFileVersion());

    document.tail.m_presetManagerPath = PresetManagerPath(pModule);
    SetBackground(pModule, document.tail);
    return document;
}

bool WriteAppDocument(CArchive& ar, CInstCustom* pModule, const CString& name, const CString& secondName,
                      const CString& aboutText, bool noTableFiles)
{
    // The module must belong to an engine, since the pointer is used at once.
    CSynth* pSynth = pModule->GetSynth();
    pSynth->SetExportedModule(pModule);
    pSynth->SetExportedName(name);
    const CAppDocumentFields document = MakeAppDocumentFields(pModule, name, secondName, aboutText, noTableFiles);
    document.header.Write(ar);
    document.fields.Write(ar);

    CBitmapStore& bitmaps = pSynth->GetBitmapStore();
    bitmaps.PrepareSave();
    // The store's snapshot comes back however the record ends.
    struct CRestore
    {
        // Declared after PrepareSave, so the restore is due only once the store has been prepared.
        // It runs when the function returns or when the archive throws.
        CBitmapStore& store;
        ~CRestore() { store.RestoreAfterSave(); }
    } restore { bitmaps };
    bitmaps.SaveBin(ar);
    {
        // The inner block drops the flags as soon as the module record is written, before the
        // tail.
        CExportingFlags exporting(pSynth, CAppSettings::Instance().m_saveSseWithPlugin);
        pModule->SaveBin(ar);
    }
    document.tail.Write(ar);
    const CSaveProgress* pProgress = SaveProgressOf(pSynth);
    // Without a progress tracker nobody can have cancelled, so the document counts as complete.
    return pProgress == nullptr || !pProgress->IsAborted();
}

bool IsShiftOrCtrlHeld()
{
    // GetKeyState sets the top bit of its short result while a key is down, which makes it
    // negative. The low bit is only the toggle state, and the sign test ignores it.
    return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0;
}
