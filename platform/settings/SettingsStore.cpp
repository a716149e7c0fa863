// CSettingsStore: locking, lazy loading, atomic saving and undo of changes
// that cannot be saved. The tree is CSettingsKey's, the text SettingsText's.
#include "platform/settings/SettingsStore.h"

#include "platform/settings/SettingsText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
enum class ReadOutcome { ok, missing, failed };

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

ReadOutcome ReadWholeFile(const std::string& path, std::string* pText, int* pError)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        *pError = errno;
        return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::failed;
    }
    pText->clear();
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            *pError = errno;
            ::close(fd);
            return ReadOutcome::failed;
        }
        if (got == 0)
            break;
        pText->append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return ReadOutcome::ok;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// mkdir -p, private to the user for the parts it makes.
bool MakeFolders(const std::string& folder)
{
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    const std::string parent = FolderOf(folder);
    if (parent != folder && !MakeFolders(parent))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// The writer of a temporary file holds an exclusive flock on it until it is
// renamed or removed; the lock goes with the process, so a temporary file
// that nobody holds was left behind by a save that was killed.
bool IsLockedByOthers(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) != 0;
}

// True when name still names the file open at fd (not removed or replaced
// since it was opened).
bool NamesOpenFile(const std::string& name, int fd)
{
    struct stat named, open;
    return ::lstat(name.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev
           && named.st_ino == open.st_ino;
}

// Removes PATH.tmp-* files in PATH's folder that belong to no live save:
// regular files that no process holds locked.
void RemoveStaleTempFiles(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string prefix = path.substr(path.rfind('/') + 1) + ".tmp-";
    DIR* pDir = ::opendir(folder.c_str());
    if (pDir == nullptr)
        return;
    while (const dirent* pEntry = ::readdir(pDir))
    {
        if (std::strncmp(pEntry->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        const std::string name = folder + "/" + pEntry->d_name;
        const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !IsLockedByOthers(fd) && NamesOpenFile(name, fd))
            ::unlink(name.c_str());
        ::close(fd);
    }
    ::closedir(pDir);
}

// A new temporary file beside path, open and locked by this process (see
// RemoveStaleTempFiles); -1 with errno set on failure.
int CreateLockedTempFile(const std::string& path, std::string* pTemp)
{
    // Another save may remove a file in the moment between its creation and
    // its lock: then the name no longer names it, and a new one is made.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string temp = path + ".tmp-XXXXXX";
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX) == 0 && NamesOpenFile(temp, fd))
        {
            *pTemp = temp;
            return fd;
        }
        const int error = errno;
        ::close(fd);
        if (error != ENOENT)
            ::unlink(temp.c_str());
    }
    errno = EAGAIN;
    return -1;
}

// A reader sees the old file or the new one, never a part; after a crash the
// disk holds one of them, and perhaps a temporary file that the next save
// removes. On failure errno tells why and no file is left over.
bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    const std::string folder = FolderOf(path);
    if (!MakeFolders(folder))
        return false;
    RemoveStaleTempFiles(path);
    std::string temp;
    const int fd = CreateLockedTempFile(path, &temp);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    int error = errno;
    // Renamed while still open and locked: a cleaner never sees it unlocked.
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0)
    {
        ok = false;
        error = errno;
    }
    if (!ok)
        ::unlink(temp.c_str());
    // The data is on disk since fsync: what close could still report changes
    // nothing.
    ::close(fd);
    if (!ok)
    {
        errno = error;
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

// First of NAME.corrupt, NAME.corrupt.1, ... that does not exist yet.
std::string FreeCorruptName(const std::string& path)
{
    std::string candidate = path + ".corrupt";
    struct stat info;
    for (int n = 1; ::lstat(candidate.c_str(), &info) == 0 && n < 10000; ++n)
        candidate = path + ".corrupt." + std::to_string(n);
    return candidate;
}

void WriteReportToStderr(const std::string& message)
{
    std::fprintf(stderr, "settings: %s\n", message.c_str());
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    const passwd* pw = ::getpwuid(::getuid());
    return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : ".";
}
}

CSettingsStore::CSettingsStore(std::string filePath)
    : m_filePath(std::move(filePath)), m_top(std::make_unique<CSettingsKey>(std::string()))
{
}

CSettingsStore::~CSettingsStore() = default;

CSettingsStore& CSettingsStore::Instance()
{
    // Never destroyed: code running from static destructors may still ask.
    static CSettingsStore* const s_store = new CSettingsStore(DefaultFilePath());
    return *s_store;
}

std::string CSettingsStore::DefaultFilePath()
{
    const char* explicitFile = std::getenv("SCHEMATIC_SETTINGS_FILE");
    if (explicitFile != nullptr && explicitFile[0] != '\0')
        return explicitFile;
    // A relative XDG_CONFIG_HOME is invalid by its specification: ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string configFolder = xdg != nullptr && xdg[0] == '/' ? std::string(xdg) : HomeFolder() + "/.config";
    return configFolder + "/schematic/settings.ini";
}

void CSettingsStore::SetReportHook(ReportHook hook)
{
    std::lock_guard lock(m_mutex);
    m_reportHook = std::move(hook);
}

template <typename Work>
auto CSettingsStore::Run(Work work)
{
    Reports reports;
    std::unique_lock lock(m_mutex);
    LoadIfNeeded(reports);
    auto result = work(reports);
    const ReportHook hook = m_reportHook;
    lock.unlock();
    for (const std::string& message : reports)
    {
        if (hook)
            hook(message);
        else
            WriteReportToStderr(message);
    }
    return result;
}

void CSettingsStore::LoadIfNeeded(Reports& reports)
{
    if (m_loaded)
        return;
    m_loaded = true;
    std::string text;
    int error = 0;
    switch (ReadWholeFile(m_filePath, &text, &error))
    {
    case ReadOutcome::missing:
        return;
    case ReadOutcome::failed:
        m_readOnly = true;
        reports.push_back("The settings file \"" + m_filePath + "\" could not be read (" + ErrnoText(error)
                          + "). The program uses default settings and will not save settings in this session.");
        return;
    case ReadOutcome::ok:
        break;
    }
    auto top = std::make_unique<CSettingsKey>(std::string());
    std::string reason;
    if (ParseSettingsText(text, *top, &reason))
        m_top = std::move(top);
    else
        SetCorruptFileAside(reason, reports);
}

void CSettingsStore::SetCorruptFileAside(const std::string& reason, Reports& reports)
{
    const std::string aside = FreeCorruptName(m_filePath);
    std::string message = "The settings file \"" + m_filePath + "\" is damaged (" + reason + "). ";
    if (::rename(m_filePath.c_str(), aside.c_str()) == 0)
    {
        message += "It was kept as \"" + aside + "\" and the program starts from default settings.";
    }
    else
    {
        // Saving would overwrite the only copy: keep it and save nothing.
        m_readOnly = true;
        message += "It could not be set aside (" + ErrnoText(errno)
                   + "); the program uses default settings and will not save settings in this session.";
    }
    reports.push_back(message);
}

CSettingsKey* CSettingsStore::FindKey(std::string_view root, std::string_view path)
{
    const std::optional<std::vector<std::string_view>> parts = SplitSettingsKeyPath(path);
    if (root.empty() || root.find('\\') != std::string_view::npos || !parts)
        return nullptr;
    // Roots always exist.
    CSettingsKey* pKey = m_top->AddChild(root);
    for (std::string_view part : *parts)
    {
        pKey = pKey->FindChild(part);
        if (pKey == nullptr)
            return nullptr;
    }
    return pKey;
}

bool CSettingsStore::Save(Reports& reports)
{
    if (m_readOnly)
        return false;
    if (WriteFileAtomically(m_filePath, FormatSettingsText(*m_top)))
    {
        m_saveFailureReported = false;
        return true;
    }
    // Once per run of failures: a full disk would otherwise report every write.
    if (!m_saveFailureReported)
    {
        m_saveFailureReported = true;
        reports.push_back("The settings could not be saved to \"" + m_filePath + "\" (" + ErrnoText(errno) + ").");
    }
    return false;
}

bool CSettingsStore::KeyExists(std::string_view root, std::string_view path)
{
    return Run([&](Reports&) { return FindKey(root, path) != nullptr; });
}

bool CSettingsStore::CreateKey(std::string_view root, std::string_view path)
{
    return Run([&](Reports& reports)
    {
        const std::optional<std::vector<std::string_view>> parts = SplitSettingsKeyPath(path);
        CSettingsKey* pKey = FindKey(root, std::string_view());
        if (pKey == nullptr || !parts)
            return false;
        // The first key made, so that an unsaved change can be taken back whole.
        CSettingsKey* pFirstParent = nullptr;
        std::string_view firstMade;
        for (std::string_view part : *parts)
        {
            CSettingsKey* pChild = pKey->FindChild(part);
            if (pChild == nullptr && pFirstParent == nullptr)
            {
                pFirstParent = pKey;
                firstMade = part;
            }
            pKey = pChild != nullptr ? pChild : pKey->AddChild(part);
        }
        if (pFirstParent == nullptr || Save(reports))
            return true;
        pFirstParent->TakeChild(firstMade);
        return false;
    });
}

bool CSettingsStore::DeleteKey(std::string_view root, std::string_view path)
{
    return Run([&](Reports& reports)
    {
        const std::optional<std::vector<std::string_view>> parts = SplitSettingsKeyPath(path);
        if (!parts || parts->empty())
            return false;
        const std::string_view last = parts->back();
        CSettingsKey* pParent = FindKey(root, path.substr(0, static_cast<size_t>(last.data() - path.data())));
        std::unique_ptr<CSettingsKey> removed = pParent != nullptr ? pParent->TakeChild(last) : nullptr;
        if (!removed)
            return false;
        if (Save(reports))
            return true;
        pParent->PutChild(std::move(removed));
        return false;
    });
}

bool CSettingsStore::GetValue(std::string_view root, std::string_view path, std::string_view name,
                              CSettingsValue* pValue)
{
    return Run([&](Reports&)
    {
        const CSettingsKey* pKey = FindKey(root, path);
        const CSettingsKey::CNamedValue* pNamed = pKey != nullptr ? pKey->FindValue(name) : nullptr;
        if (pNamed == nullptr)
            return false;
        *pValue = pNamed->value;
        return true;
    });
}

bool CSettingsStore::SetValue(std::string_view root, std::string_view path, std::string_view name,
                              const CSettingsValue& value)
{
    return Run([&](Reports& reports)
    {
        CSettingsKey* pKey = FindKey(root, path);
        if (pKey == nullptr)
            return false;
        std::optional<CSettingsValue> previous;
        if (const CSettingsKey::CNamedValue* pNamed = pKey->FindValue(name))
        {
            if (pNamed->value == value)
                return true;
            previous = pNamed->value;
        }
        pKey->SetValue(name, value);
        if (Save(reports))
            return true;
        if (previous)
            pKey->SetValue(name, *previous);
        else
            pKey->RemoveValue(name);
        return false;
    });
}

bool CSettingsStore::DeleteValue(std::string_view root, std::string_view path, std::string_view name)
{
    return Run([&](Reports& reports)
    {
        CSettingsKey* pKey = FindKey(root, path);
        const CSettingsKey::CNamedValue* pNamed = pKey != nullptr ? pKey->FindValue(name) : nullptr;
        if (pNamed == nullptr)
            return false;
        const CSettingsKey::CNamedValue removed = *pNamed;
        pKey->RemoveValue(name);
        if (Save(reports))
            return true;
        pKey->SetValue(removed.name, removed.value);
        return false;
    });
}

std::vector<std::string> CSettingsStore::GetSubKeyNames(std::string_view root, std::string_view path)
{
    return Run([&](Reports&)
    {
        std::vector<std::string> names;
        if (const CSettingsKey* pKey = FindKey(root, path))
        {
            for (const auto& [folded, child] : pKey->GetChildren())
                names.push_back(child->GetName());
        }
        return names;
    });
}

std::vector<std::string> CSettingsStore::GetValueNames(std::string_view root, std::string_view path)
{
    return Run([&](Reports&)
    {
        std::vector<std::string> names;
        if (const CSettingsKey* pKey = FindKey(root, path))
        {
            for (const auto& [folded, named] : pKey->GetValues())
                names.push_back(named.name);
        }
        return names;
    });
}
