// The plug-in bundle's files: the document, the shell binary with its
// payload, the description files; each written beside its target and
// renamed over it.
#include "app/PluginBundleExport.h"

#include "app/PayloadFormat.h"
#include "app/PluginBundle.h"
#include "app/PluginPorts.h"
#include "app/SchematicArchive.h"
#include "app/SelfExtractor.h"
#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "core/SaveProgress.h"
#include "settings/AppFolders.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/MemFile.h"
#include "platform/file/PosixPath.h"
#include "platform/ui/MessageService.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The memory file of the document grows in these steps.
constexpr unsigned kDocumentGrowBytes = 100000;
// The archive's buffer when the document is written plain.
constexpr unsigned kArchiveBufferBytes = 4096;

// The %s takes the cleaned file name without folder or extension, so for F/Bass.so the message
// speaks of the Bass plug-in file.
const char* const kInUseText =
    "The application can't overwrite the %s plug-in file because\nit is being used by another application.\n\n"
    "If you have the plug-in open in your VST host then\neither close the plug-in or exit the host application\n"
    "and try again";

// The bundle folder and the bare cleaned name both go through this mapping, so the parts joined to
// a target path below are in the same POSIX form.
std::string Posix(const CString& path)
{
    return MapToPosixPath(path.GetString());
}

// A file that exists but cannot be opened for reading.
bool IsUnreadable(const std::string& path)
{
    // A missing target must answer false here, or the open below would fail for it too and a first
    // export would be reported as a file in use.
    if (access(path.c_str(), F_OK) != 0)
        return false;
    // Opening is the whole test, so a file without read permission counts as unreadable as well.
    // O_CLOEXEC keeps the descriptor out of any program started meanwhile.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    close(fd);
    return false;
}

// The module's document into pFile (zipped or plain); false when the
// tracker was cancelled.
bool WriteDocument(CInstCustom* pModule, const CPluginExportChoices& choices, const CPluginExportHooks& hooks,
                   CMemFile& file)
{
    // The tracker lives only in this function, so the end hook has to run on every way out: a
    // window that attached its bar in the begin hook must let go before the tracker is destroyed.
    CSaveProgress progress(pModule->GetSynth(), 0);
    if (hooks.beginSave)
        hooks.beginSave(progress);
    bool written = false;
    try
    {
        if (choices.compress)
        {
            // The archive is closed inside the try, so that an error while its last data goes into
            // the memory file also reaches the end hook. Both branches leave a closed archive
            // before the file is used as a payload.
            SchematicZipArchive archive(&file, false);
            written = WritePluginDocument(pModule, archive.GetArchive(), choices.document);
            archive.Close();
        }
        else
        {
            CArchive ar(&file, CArchive::store, kArchiveBufferBytes);
            written = WritePluginDocument(pModule, ar, choices.document);
            ar.Close();
        }
    }
    catch (...)
    {
        if (hooks.endSave)
            hooks.endSave(progress);
        throw;
    }
    // Only a full save is marked complete, and before the end hook, which still looks at the
    // tracker; after a cancel the tracker keeps its aborted state for that hook.
    if (written)
        progress.Complete();
    if (hooks.endSave)
        hooks.endSave(progress);
    return written;
}

// The message names the final target although the writer worked on the ".new" file, a name the
// user never chose.
void ShowPayloadResult(int result, const std::string& target)
{
    CString text;
    switch (result)
    {
    case kPayloadNothingToDo: text = "NOTHING_TO_DO"; break;
    case kPayloadInvalidSignature: text = "INVALID_SIG"; break;
    case kPayloadCopyFailed: text.Format("The plug-in file %s could not be written (copying failed).", target.c_str()); break;
    case kPayloadEntryCannotOpen: text.Format("The plug-in file %s could not be written (a part of it could not be read).", target.c_str()); break;
    default: text.Format("The plug-in file %s could not be written.", target.c_str()); break;
    }
    ShowMessage(text, MB_OK | MB_ICONERROR);
}

// A host reads the descriptions as whoever runs it: a new one gets 0666
// less the umask (an existing one keeps the mode it was given), not the
// private mode of the user's own settings.
bool WriteDescription(const std::string& path, const std::string& text)
{
    if (WriteFileAtomically(path, text, AtomicFileMode::document))
        return true;
    CString message;
    message.Format("The plug-in description %s could not be written: %s", path.c_str(), std::strerror(errno));
    ShowMessage(message, MB_OK | MB_ICONERROR);
    return false;
}

// The shell with the payload as name.so: written to a new file beside it
// (the writer's own copy path never touches the binary a host maps), then
// renamed over it.
bool WriteBinary(const CPluginExportChoices& choices, CMemFile& document, const std::string& target)
{
    // The format alone picks the shell's file name, which the search and the not-found message
    // share. A path given in the choices skips the search.
    const char* shellFile = choices.format == PluginFormat::vst2 ? kVstShellFileName : kPluginShellFileName;
    const CString shell = choices.shellPath.IsEmpty() ? FindPluginShell(shellFile) : choices.shellPath;
    if (shell.IsEmpty())
    {
        // In a build folder the shells are targets of their own: say which.
        CString message;
        message.Format("The plug-in shell %s was not found beside the program or in its build folder's plugin "
                       "folder: no plug-in was written. In a build folder, ./setup.sh lv2shell vstshell builds "
                       "the shells.", shellFile);
        ShowMessage(message, MB_OK | MB_ICONERROR);
        return false;
    }
    // The new file lies in the target's own folder (Bass.so.new beside Bass.so), because rename
    // can't move a file across file systems.
    const std::string beside = target + ".new";
    // Writing the document moved the file position forward; the payload has to start at the
    // document's first byte.
    document.SeekToBegin();
    CSelfExtractor writer;
    writer.Reset();
    // The writer is given the document's address, not ownership: the memory file belongs to
    // ExportPluginBundle and outlives the Create call below.
    writer.AddMemFile(&document, kPluginDocumentEntryName);
    const int result = writer.Create(shell, SystemPathFromPosix(beside));
    if (result != kPayloadSuccess)
    {
        // A partly written file is removed, and the target still holds what it held before.
        std::remove(beside.c_str());
        ShowPayloadResult(result, target);
        return false;
    }
    // The rename replaces the directory entry in one step, so the target name leads either to the
    // old binary or to the complete new one, never to half a file.
    if (std::rename(beside.c_str(), target.c_str()) != 0)
    {
        std::remove(beside.c_str());
        CString message;
        message.Format("The plug-in file %s could not be replaced: %s", target.c_str(), std::strerror(errno));
        ShowMessage(message, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}
}

CString FindPluginShell(const char* fileName)
{
    const CString appFolder = GetAppFolder();
    // An unknown folder gives an empty candidate, not a path that begins at the root. The third
    // one is a sibling of the program's folder: for X\build\app it is X\build\plugin\lv2shell.so.
    const CString candidates[] = {
        GetInstallFolder().IsEmpty() ? CString() : GetInstallFolder() + "\\" + fileName,
        appFolder.IsEmpty() ? CString() : appFolder + "\\" + fileName,
        appFolder.IsEmpty() ? CString() : GetFolderOfPath(appFolder) + "\\plugin\\" + fileName,
    };
    for (const CString& candidate : candidates)
    {
        // The first hit wins, so a shell in the install folder goes before one beside the program,
        // and that before the build's.
        if (!candidate.IsEmpty() && PathExists(candidate))
            return candidate;
    }
    return CString();
}

PluginExportResult ExportPluginBundle(CInstCustom* pModule, const CPluginExportChoices& choices,
                                      const CPluginExportHooks& hooks, std::string* pBundle)
{
    // The cleaned name serves for files and folders only; the document and the descriptions below
    // get the name as typed.
    const CString name = CleanFileName(choices.document.name);
    if (name.IsEmpty())
        return PluginExportResult::emptyName;
    const bool vst = choices.format == PluginFormat::vst2;
    // With folder F and name Bass, LV2 gives F/Bass.lv2/Bass.so and VST 2 gives F/Bass.so; both
    // share the checks that follow.
    const CString bundle = vst ? choices.folder : choices.folder + "\\" + name + ".lv2";
    CreateFolderPath(bundle);
    const std::string bundlePath = Posix(bundle);
    const std::string fileName = Posix(name);
    const std::string binary = bundlePath + "/" + fileName + ".so";
    if (IsUnreadable(binary))
    {
        CString text;
        text.Format(kInUseText, name.GetString());
        ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
        return PluginExportResult::inUse;
    }
    // The question comes before the save, so a No costs no waiting. Without a hook an existing
    // binary is overwritten.
    if (access(binary.c_str(), F_OK) == 0 && hooks.confirmOverwrite && !hooks.confirmOverwrite(SystemPathFromPosix(binary)))
        return PluginExportResult::declined;

    // The document is built wholly in memory before any target is touched, so a cancelled save
    // leaves an earlier export as it was.
    CMemFile document(kDocumentGrowBytes);
    if (!WriteDocument(pModule, choices, hooks, document))
        return PluginExportResult::cancelled;

    if (vst)
    {
        if (!WriteBinary(choices, document, binary))
            return PluginExportResult::failed;
        // The caller's string is set only on success; every other result leaves it unchanged.
        if (pBundle)
            *pBundle = binary;
        return PluginExportResult::written;
    }
    CPluginBundleInfo info;
    info.pluginId = choices.document.pluginId;
    info.name = choices.document.name;
    info.vendor = choices.document.vendor;
    // The same parser fills the version field of the document stream, so the description and the
    // stream carry the same number.
    info.version = ParseExportVersion(choices.document.versionText);
    // The alternate create adds 100 to the kind: 101 becomes 1, an instrument, and 100 becomes 0,
    // an effect.
    const int kind = choices.document.kind >= kPluginKindAlternate ? choices.document.kind - kPluginKindAlternate
                                                                   : choices.document.kind;
    info.instrument = kind != 0;
    info.binaryFile = fileName + ".so";
    info.ttlFile = fileName + ".ttl";
    // One layout serves both description files, so they can't disagree about ports or programs.
    const CPluginPortLayout layout = DescribePluginPorts(pModule);
    // The order matters: the manifest names the binary and the description, so it is written last,
    // when both are in place. The first failure ends the chain, and files already renamed by then
    // stay replaced.
    if (!WriteBinary(choices, document, binary) ||
        !WriteDescription(bundlePath + "/" + info.ttlFile, BuildPluginTurtle(info, layout)) ||
        !WriteDescription(bundlePath + "/manifest.ttl", BuildManifestTurtle(info, layout)))
        return PluginExportResult::failed;
    if (pBundle)
        *pBundle = bundlePath;
    return PluginExportResult::written;
}
