// Folders and file names over the POSIX file system: XDG folders for the
// shell's special folders, statvfs for free space. The settings values that
// name folders are CAppSettings'.
#include "settings/AppFolders.h"

#include "settings/RegistryKey.h"
#include "platform/file/PosixPath.h"
#include "platform/ui/MessageService.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
CString& ModulePath()
{
    static CString s_path;
    return s_path;
}

// An environment variable that holds an absolute path, else empty.
std::string AbsoluteFromEnvironment(const char* name)
{
    const char* pValue = std::getenv(name);
    if (pValue == nullptr || pValue[0] != '/')
        return std::string();
    return pValue;
}

std::string HomeFolder()
{
    return AbsoluteFromEnvironment("HOME");
}

// The folder (created when missing) in the system's form; empty when there
// is nothing to start from.
CString MadeFolder(const std::string& posixFolder)
{
    if (posixFolder.empty())
        return CString();
    CString folder = SystemPathFromPosix(posixFolder);
    CreateFolderPath(folder);
    return folder;
}

std::string DataHome()
{
    std::string folder = AbsoluteFromEnvironment("XDG_DATA_HOME");
    if (folder.empty() && !HomeFolder().empty())
        folder = HomeFolder() + "/.local/share";
    return folder;
}

std::string DocumentsHome()
{
    std::string folder = AbsoluteFromEnvironment("XDG_DOCUMENTS_DIR");
    if (folder.empty() && !HomeFolder().empty())
        folder = HomeFolder() + "/Documents";
    return folder;
}

std::string DataFolderOfThisProgram()
{
    std::string folder = DataHome();
    if (folder.empty())
        return folder;
    folder += "/schematic";
    if (!GetProductName().IsEmpty())
        folder += "/" + GetProductName().Std();
    return folder;
}

bool MakeFolder(const CString& path)
{
    return ::mkdir(MapToPosixPath(path).c_str(), 0777) == 0;
}

// Removes every occurrence of text from name; true when one was found.
bool RemoveAll(std::string& name, std::string_view text)
{
    bool found = false;
    for (size_t at = name.find(text); at != std::string::npos; at = name.find(text, at))
    {
        name.erase(at, text.size());
        found = true;
    }
    return found;
}

bool IsUnwantedInFileName(unsigned char ch)
{
    return ch < 0x20 || ch == 0x7F || std::strchr("/:*?\"<>|\\", ch) != nullptr;
}
}

const CString& GetAppKeyPath()
{
    static const CString s_keyPath;
    return s_keyPath;
}

const CString& GetProductName()
{
    static const CString s_productName;
    return s_productName;
}

CString SystemPathFromPosix(const std::string& posixPath)
{
    CString path(posixPath);
    path.Replace('/', '\\');
    return path;
}

CString DisplayPath(const CString& path)
{
    return CString(PathForDisplay(path.GetString()));
}

void SetAppPath(const CString& path)
{
    ModulePath() = path;
}

const CString& GetAppPath()
{
    return ModulePath();
}

CString GetAppFolder()
{
    return GetFolderOfPath(ModulePath());
}

CString GetInstallFolder()
{
    CRegistryKey key;
    if (!key.SetRootKey(HKEY_LOCAL_MACHINE) || !key.SetKeyPath(GetAppKeyPath(), false, true))
    {
        ShowMessage("The install folder could not be found. Try re-installing the software");
        return CString();
    }
    return key.ReadString("Install Folder", "");
}

CString GetAppDataFolder()
{
    const std::string folder = DataFolderOfThisProgram();
    return folder.empty() ? GetInstallFolder() : MadeFolder(folder);
}

CString GetDocumentsFolder()
{
    const std::string folder = DocumentsHome();
    return folder.empty() ? GetInstallFolder() : MadeFolder(folder);
}

CString GetShellFolder(int folderId)
{
    const std::string home = HomeFolder();
    switch (folderId)
    {
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        return MadeFolder(DataHome());
    case CSIDL_PERSONAL:
        return MadeFolder(DocumentsHome());
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return MadeFolder(home.empty() ? home : home + "/Desktop");
    case CSIDL_PROFILE:
        return MadeFolder(home);
    default:
        return CString();
    }
}

bool PathExists(const CString& path)
{
    struct stat info;
    return !path.IsEmpty() && ::stat(MapToPosixPath(path).c_str(), &info) == 0;
}

bool CreateFolderPath(const CString& path)
{
    if (PathExists(path))
        return true;
    // Either separator divides folders: a path the user typed may use '/'.
    for (int at = 0; at < path.GetLength(); at++)
    {
        if (path[at] != '\\' && path[at] != '/')
            continue;
        const CString part = path.Left(at);
        // The part before a leading backslash (or a drive's) is no folder.
        if (!part.IsEmpty() && !PathExists(part))
            MakeFolder(part);
    }
    MakeFolder(path);
    return false;
}

CString SplitFileExtension(CString& path)
{
    const int dot = path.ReverseFind('.');
    if (dot < 0)
        return CString();
    CString extension = path.Mid(dot);
    path = path.Left(dot);
    return extension;
}

CString GetFolderOfPath(const CString& path)
{
    const int slash = path.ReverseFind('\\');
    return slash < 0 ? CString() : path.Left(slash);
}

CString GetFileNameOfPath(const CString& path)
{
    const int slash = path.ReverseFind('\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString CleanFileName(const CString& name)
{
    std::string text = name.Std();
    // Removing one kind may join pieces into another (".\." gives ".."), so
    // repeat until a pass finds nothing.
    for (bool changed = true; changed;)
    {
        const size_t before = text.size();
        std::erase_if(text, [](char ch) { return IsUnwantedInFileName(static_cast<unsigned char>(ch)); });
        const bool removedDots = RemoveAll(text, "..");
        changed = removedDots || text.size() != before;
    }
    if (text == ".")
        text.clear();
    return CString(text);
}

void MakeUniqueFileName(const CString& folder, CString& name, const CString& extension)
{
    const CString base = CleanFileName(name);
    name = base;
    for (int counter = 1; PathExists(folder + "\\" + name + extension); ++counter)
        name.Format("%s-%d", base.GetString(), counter);
}

void FreeDiskSpaceFromBytes(uint64_t freeBytes, int* pKilobytes, int* pMegabytes, float* pGigabytes)
{
    const uint64_t kilobytes = freeBytes / 1024;
    const int capped = kilobytes > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(kilobytes);
    *pKilobytes = capped;
    *pMegabytes = capped / 1024;
    *pGigabytes = static_cast<float>(capped) / 1048576.0f;
}

bool GetFreeDiskSpace(const CString& folder, int* pKilobytes, int* pMegabytes, float* pGigabytes)
{
    struct statvfs info;
    if (::statvfs(MapToPosixPath(folder).c_str(), &info) != 0)
        return false;
    FreeDiskSpaceFromBytes(static_cast<uint64_t>(info.f_bfree) * info.f_frsize, pKilobytes, pMegabytes, pGigabytes);
    return true;
}

namespace
{
// Copies up to length bytes from in to out; false on a read or write error.
// *pCopied: how many arrived.
bool CopyBytes(int in, int out, uint64_t length, uint64_t* pCopied)
{
    *pCopied = 0;
    // In the kernel first (a file system may share the blocks instead of
    // copying them); through a buffer where it cannot.
    while (*pCopied < length)
    {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(uint64_t(1) << 30, length - *pCopied));
        const ssize_t put = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
        if (put == 0)
            return true;
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
        {
            if (*pCopied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                break;
            return false;
        }
        *pCopied += static_cast<uint64_t>(put);
    }
    char buffer[65536];
    while (*pCopied < length)
    {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, length - *pCopied));
        const ssize_t got = ::read(in, buffer, want);
        if (got == 0)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        for (ssize_t done = 0; done < got;)
        {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
        *pCopied += static_cast<uint64_t>(got);
    }
    return true;
}
}

bool CopyFileReplacing(const CString& from, const CString& to, uint64_t length)
{
    const std::string source = MapToPosixPath(from);
    const std::string target = MapToPosixPath(to);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info;
    if (::fstat(in, &info) != 0)
    {
        ::close(in);
        return false;
    }
    // The copy is made beside the target and renamed over it: a program
    // that runs from the old file, or a host that maps an old library,
    // keeps its own file, and a failed copy leaves the old target whole.
    std::string temp = target + ".part-XXXXXX";
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    uint64_t copied = 0;
    bool ok = out >= 0 && CopyBytes(in, out, length, &copied);
    ok = ok && (length == kWholeFile || copied == length);
    ok = ok && ::fchmod(out, info.st_mode & 07777) == 0;
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    ::close(in);
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok && out >= 0)
        ::unlink(temp.c_str());
    return ok;
}

bool DeleteFilePath(const CString& path)
{
    return ::unlink(MapToPosixPath(path).c_str()) == 0;
}
