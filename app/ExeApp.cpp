// CEXEApp: the payload step, the interpreter library check through the
// dynamic loader, the start-up header, the shutdown order, and the
// process-wide values they keep; the run-time's audio driver table and
// what the process's audio is doing.
#include "app/ExeApp.h"

#include "settings/AppFolders.h"
#include "settings/AppSettings.h"
#include "app/PayloadExtractor.h"
#include "app/SchematicArchive.h"
#include "audio/AsioDriverHost.h"
#include "audio/DXLMain.h"
#include "audio/OscTables.h"
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "core/BitmapStore.h"
#include "settings/ProcessFlags.h"
#include "core/SyncEvent.h"
#include "platform/base/Collections.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/ui/MessageService.h"
#include "ruby/RubyInterpreter.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>

const char* const kInterpreterLibraryEntry = "msvcr90-ruby191.dll";
const char* const kInterpreterLibrarySystemName = "libruby-3.1.so.3.1";

namespace
{
const char* const kMissingLibraryMessage =
    "Could not find msvcr90-ruby191.dll. There are 3 possible solutions:\n\n"
    "1. Acquire the missing dll and copy it to the same folder as your application\n"
    "2. Run your application as Administrator\n"
    "3. Move your application to a folder which is not under user access control";

struct CShellValues
{
    CDocumentStreamHeader header;
    std::shared_ptr<CMemFile> schematicFile;
    std::vector<uint8_t> iconEntry;
    bool schematicRefused = false;
    CString aboutText;
    CString aboutTitle = "About This Application";
    bool runTime = false;
};

CShellValues& Shell()
{
    static CShellValues s_values;
    return s_values;
}

// Start-up needs only the header: a stream that ends inside the document
// fields starts like any other and the document load reports it.
bool ReadDocumentFields(CArchive& ar, CDocumentStreamFields* pFields)
{
    try
    {
        pFields->Read(ar);
        return true;
    }
    catch (const CArchiveException&)
    {
        return false;
    }
}
}

CEXEApp::CEXEApp() : m_libraryNames { kInterpreterLibrarySystemName }
{
}

CEXEApp::~CEXEApp() = default;

bool CEXEApp::InitInstance(const CString& modulePath, bool editing)
{
    SymbolLibrary::Build();
    if (!editing)
    {
        SetApplicationMode(true);
        SetRunTime(true);
    }
    // Built here, on the main thread and in application mode, so that the
    // document's engine starts from the stored "Trigger Limit".
    CAppSettings::Instance();
    ApplyDisplaySettings();
    return LoadPayload(modulePath);
}

void CEXEApp::ApplyDisplaySettings()
{
    // Read once with the other settings; the core reads the switch when a
    // Float output is shown as text.
    SetDisplayExactFloats(CAppSettings::Instance().m_displayExactFloats);
}

bool CEXEApp::LoadPayload(const CString& modulePath)
{
    const CString path = modulePath.Find('/') >= 0 ? SystemPathFromPosix(modulePath.Std()) : modulePath;
    SetAppPath(path);
    FreeSchematicFile();
    Shell().header = CDocumentStreamHeader();
    Shell().schematicRefused = false;
    PayloadExtractor extractor;
    const PayloadExtractor::FileList files = extractor.Run(path);
    Shell().iconEntry = extractor.GetIconEntry();
    CDocumentStreamHeader& header = Shell().header;
    if (!LoadInterpreterLibrary())
    {
        const int error = errno;
        const char* pLoaderText = dlerror();
        const CString text = pLoaderText != nullptr ? CString(pLoaderText) : CString(std::strerror(error));
        header.m_windowWidth = header.GetWidthOrDefault();
        header.m_windowHeight = header.GetHeightOrDefault();
        ShowMessage(kMissingLibraryMessage);
        ReportLastError("LoadSchematic", error, text);
        return false;
    }
    if (!files.empty())
    {
        Shell().schematicFile = files.front();
        ReadStartupHeader();
    }
    else if (extractor.HasReported())
    {
        // A damaged payload has had its message: no second one follows.
        Shell().schematicRefused = true;
    }
    header.m_windowWidth = header.GetWidthOrDefault();
    header.m_windowHeight = header.GetHeightOrDefault();
    return true;
}

bool CEXEApp::LoadInterpreterLibrary()
{
    // The payload's copy in the application-data folder is the other
    // platform's build: this platform loads the system's library by name.
    dlerror();
    for (const std::string& name : m_libraryNames)
    {
        m_pInterpreterLibrary = dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (m_pInterpreterLibrary != nullptr)
            return true;
    }
    return false;
}

void CEXEApp::ReadStartupHeader()
{
    CDocumentStreamHeader header;
    CDocumentStreamFields fields;
    try
    {
        // The document fields come along for their no-table-file byte: the
        // components that the load builds may build the tables, and the
        // flag must hold before the first of them.
        bool fieldsRead = false;
        ReadSchematicFile(Shell().schematicFile.get(), [&](CArchive& ar)
        {
            header.Read(ar);
            fieldsRead = ReadDocumentFields(ar, &fields);
        });
        Shell().header = header;
        if (fieldsRead)
            SetTablesInMemory(fields.m_tablesInMemory == 1);
    }
    catch (const CException& e)
    {
        // A schematic too short for its header, or a damaged zip: the
        // program starts without a schematic rather than with half of one.
        CString text;
        text.Format("The schematic of this program cannot be read: %s", e.GetErrorMessage());
        ShowMessage(text, MB_OK | MB_ICONERROR);
        FreeSchematicFile();
        Shell().schematicRefused = true;
    }
    if (Shell().schematicFile != nullptr)
        Shell().schematicFile->SeekToBegin();
}

void CEXEApp::ExitInstance()
{
    // The interpreter finishes once, at exit.
    if (CRubyInterpreter* pInterpreter = FindRubyInterpreter())
        pInterpreter->Stop(false);
    // No component is left to receive a record still queued.
    SyncEventQueue::Instance().Shutdown();
    GetProcessBitmapStore().DeleteAll();
    // No compiled code can run any more: the engines are gone.
    FreeWaveTables();
    FreeSchematicFile();
}

const CDocumentStreamHeader& GetStartupHeader()
{
    return Shell().header;
}

void GetWindowSize(int* pWidth, int* pHeight)
{
    *pWidth = Shell().header.GetWidthOrDefault();
    *pHeight = Shell().header.GetHeightOrDefault();
}

bool IsFullScreenStart()
{
    return Shell().header.IsFullScreen();
}

int GetOptionBits()
{
    return Shell().header.m_optionBits;
}

bool IsSchematicRefused()
{
    return Shell().schematicRefused;
}

CMemFile* GetSchematicFile()
{
    return Shell().schematicFile.get();
}

const std::vector<uint8_t>& GetProgramIconEntry()
{
    return Shell().iconEntry;
}

void FreeSchematicFile()
{
    if (Shell().schematicFile != nullptr)
        Shell().schematicFile->Close();
    Shell().schematicFile.reset();
}

const CString& GetAboutText()
{
    return Shell().aboutText;
}

void SetAboutText(const CString& text)
{
    Shell().aboutText = text;
}

const CString& GetAboutTitle()
{
    return Shell().aboutTitle;
}

void SetAboutTitle(const CString& title)
{
    Shell().aboutTitle = title;
}

bool IsRunTime()
{
    return Shell().runTime;
}

void SetRunTime(bool on)
{
    Shell().runTime = on;
}

void ReportLastError(const char* operation, int errorCode, const char* errorText)
{
    const int code = errorCode >= 0 ? errorCode : errno;
    CString text;
    text.Format("%s failed with error %d: %s", operation, code, errorText != nullptr ? errorText : std::strerror(code));
    ShowMessage(text, MB_OK | MB_ICONERROR, "Error");
}

// ---- Audio drivers of the run-time

namespace
{
const char* const kOfflineDriverName = "Offline";
// Main thread: an offline driver opened from now on is held (the load).
bool g_holdOfflineDriver = true;

// The loaded offline driver; null when the host runs another one or none.
CAudioDriverOffline* LoadedOfflineDriver()
{
    return dynamic_cast<CAudioDriverOffline*>(CAsioDriverHost::Instance().GetDriver());
}
}

void InstallRunTimeAudio()
{
    g_holdOfflineDriver = true;
    InstallAsioDriverHost();
    InstallDirectSound();
    std::vector<AudioDriverEntry> table = DefaultAudioDrivers();
    for (AudioDriverEntry& entry : table)
    {
        if (entry.name == kOfflineDriverName)
        {
            entry.create = []
            {
                OfflineDriverSetup setup = ReadOfflineDriverSetup();
                setup.hold = g_holdOfflineDriver;
                return std::unique_ptr<CAudioDriver>(std::make_unique<CAudioDriverOffline>(setup));
            };
        }
    }
    CAsioDriverHost::Instance().SetDriverTable(std::move(table));
}

void StartHeldAudio()
{
    g_holdOfflineDriver = false;
    if (CAudioDriverOffline* pDriver = LoadedOfflineDriver())
        pDriver->Release();
}

EPlayback GetPlayback()
{
    switch (GetAudioState())
    {
    case audioAsio:
        if (!CAsioDriverHost::Instance().IsRunning())
            return EPlayback::stopped;
        if (CAudioDriverOffline* pDriver = LoadedOfflineDriver())
            return pDriver->IsFinished() ? EPlayback::offlineFinished : EPlayback::playing;
        return EPlayback::playing;
    case audioDirectSound:
        return CDXLMain::Instance().IsRunning() ? EPlayback::playing : EPlayback::stopped;
    default:
        return EPlayback::stopped;
    }
}

CString GetPlayingDriverName()
{
    CAsioDriverHost& host = CAsioDriverHost::Instance();
    if (!host.IsOpen())
        return CString();
    CStringArray names;
    host.GetDriverNames(names);
    const int number = host.GetCurrentDriver();
    return number >= 0 && number < names.GetSize() ? names[number] : CString();
}

bool IsOfflineDriverLoaded()
{
    return LoadedOfflineDriver() != nullptr;
}

void StopDocumentAudio()
{
    CDXLMain::Instance().Stop();
    CAsioDriverHost::Instance().UnloadDriver();
}
