/*
 * Turns a module into a standalone program: the program part of the run-time, followed by a
 * payload with the module's document and, if there is one, an icon. ExportExe runs the dialog,
 * cleans the name and confirms the target. WriteProgram then serialises the document into memory,
 * copies and packs the run-time in a work file and joins both at the target. The document is
 * written first, so a cancelled progress window ends the export before the target is touched.
 * Choices travel through the shared CAppSettings, and InstallExporter registers the instance that
 * the core calls.
 */
#include "app/Exporter.h"
#include "app/AppDocument.h"
#include "app/DesktopEntry.h"
#include "app/EXEDlg.h"
#include "app/ExeIcon.h"
#include "app/OverwriteFileDlg.h"
#include "app/PayloadExtractor.h"
#include "app/ProgressDlg.h"
#include "app/SchematicArchive.h"
#include "app/SelfExtractor.h"
#include "audio/Synth.h"
#include "components/data/InstVstCompanions.h"
#include "core/InstCustom.h"
#include "core/LibraryWarnings.h"
#include "core/SaveProgress.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/file/PosixPath.h"
#include "platform/process/ChildProcess.h"
#include "platform/ui/MessageService.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kPluginInfoKind = 427;
constexpr unsigned kMemoryGrowth = 100000;
constexpr const char* kDocumentEntryName = "mod.kvd";
constexpr const char* kWorkCopyName = "\\exesrc.dll";

// How much of the stub is the program: the bytes before its payload (the
// run-time exported from may itself carry one).
uint64_t ProgramLength(const CString& stubPath)
{
    struct stat info;
    if (::stat(MapToPosixPath(stubPath).c_str(), &info) != 0)
        return 0;
    const uint64_t length = static_cast<uint64_t>(info.st_size);
    PayloadExtractor reader;
    switch (reader.ReadPayload(stubPath))
    {
    case kPayloadSuccess:
        // The first entry's offset marks where the program ends and the old payload begins, so
        // copying up to it leaves that payload behind.
        return reader.GetEntry(0).m_offset;
    case kPayloadNothingToDo:
        // A file of 5000 bytes with an empty payload gives 4992.
        return length - 8;          // the count and the magic alone
    default:
        // Any other answer is taken to mean that there is no payload, and the whole file counts as
        // program.
        return length;
    }
}

// Deletes a file when it goes out of scope, however the export ends.
class CFileRemover
{
public:
    explicit CFileRemover(CString path) : m_path(std::move(path)) {}
    ~CFileRemover() { DeleteFilePath(m_path); }
    CFileRemover(const CFileRemover&) = delete;
    CFileRemover& operator=(const CFileRemover&) = delete;

private:
    CString m_path;
};

// The dialog's fields from the module's VST Plugin Info, each only where
// the info gives one.
void PrefillFromPluginInfo(CInstVSTPluginInfo* pInfo, CEXEDlg& dialog)
{
    if (pInfo == nullptr)
        return;
    // An empty text leaves the field as it was, so the name set from InitialName survives when the
    // info has none.
    auto take = [](CString& field, const CString& value)
    {
        if (!value.IsEmpty())
            field = value;
    };
    take(dialog.m_name, pInfo->GetString1());
    take(dialog.m_vendor, pInfo->GetString2());
    take(dialog.m_version, pInfo->GetInt3AsString());
    take(dialog.m_folder, pInfo->GetString4());
    // Without the connection test an unconnected input would overwrite the dialog's own SSE
    // default.
    if (pInfo->IsFlagInputConnected())
        dialog.m_sse = pInfo->GetFlagInput() ? 1 : 0;
}

// The icon the program carries: the "Icon Path" file, else the default
// icon; a file that cannot be used is said and the default kept.
CExeIcon ProgramIcon()
{
    CExeIcon icon;
    CString reason;
    const CString defaultPath = CEXEDlg::DefaultIconPath();
    // The default is loaded first so that the early returns below already have it. If that fails
    // as well, the icon can stay empty, which WriteProgram tests before using it.
    if (PathExists(defaultPath))
        ReplaceExeIcon(icon, defaultPath, &reason);
    // This is a reference into the settings: an empty icon path is replaced there too, not just
    // for this export.
    CString& iconPath = CAppSettings::Instance().m_iconPath;
    if (iconPath.IsEmpty())
        iconPath = defaultPath;
    // A path that leads to no file falls back silently; the message below is for a file that
    // exists but cannot be used.
    if (iconPath == defaultPath || !PathExists(iconPath))
        return icon;
    if (!ReplaceExeIcon(icon, iconPath, &reason))
    {
        CString text;
        text.Format("The icon %s was not used: %s.\nThe program gets the default icon.", DisplayPath(iconPath).GetString(),
                    reason.GetString());
        ShowMessage(text, MB_OK | MB_ICONWARNING);
    }
    return icon;
}

// The module's document into memory, zipped when "File Compression" is
// set. False when the user cancelled the progress window.
bool WriteDocument(CMemFile& memory, CInstCustom* pModule, const CString& typedName, const CString& aboutText)
{
    CSynth* pSynth = pModule->GetSynth();
    int modules = 0;
    int components = 0;
    // The tree is counted before anything is written because the tracker needs its total up front:
    // 3 modules and 40 components make 43 steps.
    CSaveProgress::CountTree(pModule, &modules, &components);
    CSaveProgress tracker(pSynth, modules + components);
    CProgressDlg progress(pSynth);
    progress.m_text = "Creating standalone application...";
    // Without a progress window the export still runs, just with no bar attached.
    if (progress.Create())
        tracker.AttachBar(&progress);
    const CAppSettings& settings = CAppSettings::Instance();
    const bool noTableFiles = !settings.m_createWavetableDatFiles;
    bool written;
    if (settings.m_fileCompression)
    {
        SchematicZipArchive archive(&memory, false);
        archive.SetAlwaysZip(true);
        written = WriteAppDocument(archive.GetArchive(), pModule, typedName, typedName, aboutText, noTableFiles);
        // Closing comes before the memory is rewound and read, since an archive may still hold
        // buffered bytes until then.
        archive.Close();
    }
    else
    {
        CArchive archive(&memory, CArchive::store, 4096);
        written = WriteAppDocument(archive, pModule, typedName, typedName, aboutText, noTableFiles);
        archive.Close();
    }
    if (!written || tracker.IsAborted())
        return false;
    tracker.Complete();
    // Writing left the position at the end; the payload has to read the document from its start.
    memory.SeekToBegin();
    return true;
}

void StartProgram(const CString& target)
{
    std::string error;
    std::unique_ptr<CChildProcess> child = CChildProcess::Start(MapToPosixPath(target), {}, "", &error);
    if (child)
        child->Release();
    else
        ShowMessage(CString(("The program could not be started: " + error).c_str()), MB_OK | MB_ICONWARNING);
}
}

CExporter::CExporter() : m_launch(StartProgram)
{
}

CExporter::~CExporter()
{
    // Unregisters only itself, so the core keeps no pointer to a destroyed exporter and one
    // installed later stays in place.
    if (GetModuleExporter() == this)
        SetModuleExporter(nullptr);
}

CString CExporter::GetStubPath() const
{
    return m_stubPath.IsEmpty() ? GetAppPath() : m_stubPath;
}

CString CExporter::InitialName(CInstCustom* pModule)
{
    CSynth* pSynth = pModule->GetSynth();
    if (pSynth != nullptr && pSynth->GetExportedModule() == pModule)
        return pSynth->GetExportedName();
    return pModule->GetCaption();
}

CInstVSTPluginInfo* CExporter::FindPluginInfo(CInstCustom* pModule)
{
    return dynamic_cast<CInstVSTPluginInfo*>(pModule->FindInstByType(kPluginInfoKind));
}

ExportTargetState CExporter::GetTargetState(const CString& path)
{
    const std::string posix = MapToPosixPath(path);
    if (::access(posix.c_str(), F_OK) != 0)
        return ExportTargetState::absent;
    // Opened for writing without changing it: the system refuses that for
    // a program that runs from the file.
    const int fd = ::open(posix.c_str(), O_WRONLY | O_CLOEXEC);
    // Other refusals, such as missing write permission, count as present: the user may confirm,
    // and a failure then shows up when the program is written.
    if (fd < 0)
        return errno == ETXTBSY ? ExportTargetState::running : ExportTargetState::present;
    ::close(fd);
    return ExportTargetState::present;
}

bool CExporter::ConfirmOverwrite(const CString& target, const CString& name) const
{
    switch (GetTargetState(target))
    {
    case ExportTargetState::absent:
        return true;
    // Decided before the warning setting is looked at, so a running program blocks the export even
    // with overwrite warnings turned off.
    case ExportTargetState::running:
    {
        CString text;
        text.Format("The application can't overwrite the %s exe file because\nit is currently running.\n\n",
                    name.GetString());
        ShowMessage(text + "Please close it and try exporting again", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    case ExportTargetState::present:
        break;
    }
    CAppSettings& settings = CAppSettings::Instance();
    if (!settings.m_warnOverwrites)
        return true;
    COverwriteFileDlg dialog(target);
    const bool overwrite = dialog.RunModal() == IDOK;
    // The box is read after either answer, so ticking it and then cancelling also turns later
    // warnings off.
    if (dialog.m_dontAsk == 1)
        settings.m_warnOverwrites = false;
    return overwrite;
}

void CExporter::ExportExe(CInstCustom* pModule)
{
    // Emptied before the first possible return, so a cancelled or failed export does not leave the
    // previous target behind.
    m_lastTarget.Empty();
    CExportInProgressScope exporting;
    try
    {
        CEXEDlg dialog;
        dialog.m_name = InitialName(pModule);
        PrefillFromPluginInfo(FindPluginInfo(pModule), dialog);
        if (dialog.RunModal() != IDOK)
            return;
        GetDllWarningMask(pModule);
        // Cleaned before it is judged: a name of separators or control
        // characters alone names no file.
        const CString name = CleanFileName(dialog.m_name);
        if (name.IsEmpty())
        {
            CString text;
            text.Format("\"%s\" has no character a file name can use: nothing was exported.",
                        dialog.m_name.GetString());
            ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        const CString folder = CAppSettings::Instance().m_exeFolder;
        CreateFolderPath(folder);
        const CString target = folder + "\\" + name;
        if (!ConfirmOverwrite(target, name))
            return;
        // The typed name goes into the document and the desktop entry, while the cleaned one
        // serves only for the file. The target is in system form, such as "C:\Out\Synth".
        WriteProgram(pModule, dialog.m_name, target, dialog.m_aboutText);
    }
    catch (const CException& e)
    {
        CString text;
        text.Format("The export stopped: %s\nNo program was written.", e.GetErrorMessage());
        ShowMessage(text, MB_OK | MB_ICONERROR);
    }
}

void CExporter::WriteProgram(CInstCustom* pModule, const CString& typedName, const CString& target,
                             const CString& aboutText)
{
    CMemFile memory(kMemoryGrowth);
    if (!WriteDocument(memory, pModule, typedName, aboutText))
        return;     // cancelled: no file was touched

    CSelfExtractor payload;
    payload.Reset();
    payload.AddMemFile(&memory, kDocumentEntryName);
    const CExeIcon icon = ProgramIcon();
    // Declared outside the block so that it lives until payload.Create below has run; the payload
    // was handed its address.
    CMemFile iconEntry;
    if (!icon.IsEmpty())
    {
        const IconBytes bytes = icon.ToEntry();
        iconEntry.Write(bytes.data(), bytes.size());
        iconEntry.SeekToBegin();
        payload.AddMemFile(&iconEntry, kIconEntryName);
    }

    const CString stub = GetStubPath();
    const CString workCopy = GetAppDataFolder() + kWorkCopyName;
    // Set up before the copy starts, so that a partial work file is removed as well when copying
    // fails.
    CFileRemover removeWorkCopy(workCopy);
    // The work copy is the stub's program part (the run-time exported from
    // may itself carry a payload), packed before the payload is added.
    int result = kPayloadCopyFailed;
    if (CopyFileReplacing(stub, workCopy, ProgramLength(stub)))
    {
        PackProgram(workCopy, target);
        result = payload.Create(workCopy, target);
    }
    ReportResult(result, target);
    if (result != kPayloadSuccess)
        return;
    m_lastTarget = target;
    if (!icon.IsEmpty())
        WriteDesktopEntry(target, typedName, icon);
    // SetLauncher accepts an empty function, and calling one would throw, so it is tested here.
    if (CAppSettings::Instance().m_launchExeOnCompletion && m_launch)
        m_launch(target);
}

void CExporter::PackProgram(const CString& program, const CString& target) const
{
    // Held on purpose: a program to debug stays as it was built.
    if (IsShiftOrCtrlHeld())
        return;
    CString reason;
    if (m_packer.Pack(program, &reason))
        return;
    CString text;
    // The message names the target because the packed file is only the work copy, whose name means
    // nothing to the user. Nothing is returned: a failed packing does not stop the export.
    text.Format("The program \"%s\" is written unpacked: %s.", GetFileNameOfPath(target).GetString(),
                reason.GetString());
    ShowMessage(text, MB_OK | MB_ICONINFORMATION);
}

void CExporter::ReportResult(int result, const CString& systemTarget)
{
    // Messages show the path in display form; the system form is kept for file work.
    const CString target = DisplayPath(systemTarget);
    CString text;
    switch (result)
    {
    case kPayloadSuccess:
        return;
    case kPayloadNothingToDo:
        text = "NOTHING_TO_DO";
        break;
    case kPayloadInvalidSignature:
        text = "INVALID_SIG";
        break;
    case kPayloadCopyFailed:
        text.Format("The program %s could not be written: copying the run-time failed.", target.GetString());
        break;
    case kPayloadWriteFailed:
        text.Format("The program %s could not be written: writing its schematic failed.", target.GetString());
        break;
    case kPayloadEntryCannotOpen:
        text.Format("The program %s was not written: a file it carries could not be read.", target.GetString());
        break;
    default:
        text.Format("The program %s was not written (code %d).", target.GetString(), result);
        break;
    }
    ShowMessage(text, MB_OK | MB_ICONERROR);
}

CExporter& InstallExporter()
{
    // Built on the first call and kept until the process ends. A later call registers the same
    // object again, replacing any other exporter set meanwhile.
    static CExporter exporter;
    SetModuleExporter(&exporter);
    return exporter;
}
