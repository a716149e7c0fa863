// CSettingsStore: locking, lazy loading, atomic saving and undo of changes
// that cannot be saved. The tree is CSettingsKey's, the text SettingsText's.
#include "platform/settings/SettingsStore.h"

#include "platform/file/AtomicFile.h"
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
// A missing file is kept apart from a failed read: the first means empty settings that may be
// saved, the second makes the store read-only so that an unreadable file is not overwritten.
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
        // The error code is stored before the descriptor is closed, since close may change errno.
        // The text may hold a part of the file here, so callers use it only on ok.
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

// First of NAME.corrupt, NAME.corrupt.1, ... that does not exist yet.
std::string FreeCorruptName(const std::string& path)
{
    std::string candidate = path + ".corrupt";
    struct stat info;
    // lstat also counts a symbolic link whose target is gone as a taken name. With NAME.corrupt
    // and NAME.corrupt.1 present, the loop stops at n = 3 with NAME.corrupt.2 as the candidate.
    for (int n = 1; ::lstat(candidate.c_str(), &info) == 0 && n < 10000; ++n)
        candidate = path + ".corrupt." + std::to_string(n);
    return candidate;
}

void WriteReportToStderr(const std::string& message)
{
    std::fprintf(stderr, "settings: %s\n", message.c_str());
}

// An empty HOME counts as unset; the password database is asked next, and the current folder is
// the last resort.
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
    // This variable names the file itself and is used as it stands, whereas the folders below get
    // "/schematic/settings.ini" appended.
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
    // Run copies the hook under the same mutex. Reports are not kept for later: one from a load
    // that ran before the hook was set has already gone to stderr.
    std::lock_guard lock(m_mutex);
    m_reportHook = std::move(hook);
}

// The frame of the public operations on the tree: lock, load on first use, do the work, unlock,
// then deliver the reports. The work's result is returned by value and must not point into the
// tree, which another thread may change once the lock is gone.
template <typename Work>
auto CSettingsStore::Run(Work work)
{
    Reports reports;
    std::unique_lock lock(m_mutex);
    LoadIfNeeded(reports);
    auto result = work(reports);
    const ReportHook hook = m_reportHook;
    // The hook runs without the mutex, so it may take its time or call the store again without
    // blocking on this call's lock. It is a copy because SetReportHook may replace the member
    // meanwhile.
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
    // Set before the outcome is known: a failed or damaged file is tried and reported once, not at
    // each call.
    m_loaded = true;
    std::string text;
    int error = 0;
    switch (ReadWholeFile(m_filePath, &text, &error))
    {
    // The empty tree from the constructor stays and saving remains allowed, so the first
    // successful change writes the file.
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
    // Parsed into a separate tree, so that a file damaged halfway leaves none of its keys in
    // m_top.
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
    // After the rename nothing is left under the settings name, so m_readOnly stays false and the
    // next save starts a new file there.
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

// Walks from the root down by folded names and returns null for a malformed root or path, or a
// missing key. The pointer belongs to the tree, so it is for use inside Run only. An empty path
// gives the root itself.
CSettingsKey* CSettingsStore::FindKey(std::string_view root, std::string_view path)
{
    const std::optional<std::vector<std::string_view>> parts = SplitSettingsKeyPath(path);
    // The root is a single level directly under m_top, so a separator in it is refused. Checking
    // the path here as well keeps a malformed one from creating a root.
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
    // Silent, because the reason was reported when m_readOnly was set. The callers take false as a
    // failed save and undo their change, so memory does not drift from what can be stored.
    if (m_readOnly)
        return false;
    if (WriteFileAtomically(m_filePath, FormatSettingsText(*m_top)))
    {
        // A success ends the run of failures, so the next failure is reported again.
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
        // The empty path fetches just the root, which is made if needed and does not count as a
        // change: creating an empty path succeeds without a save.
        CSettingsKey* pKey = FindKey(root, std::string_view());
        if (pKey == nullptr || !parts)
            return false;
        // The first key made, so that an unsaved change can be taken back whole.
        CSettingsKey* pFirstParent = nullptr;
        // For "A\\B\\C" with only A present, B is the first missing part: pFirstParent becomes A
        // and firstMade "B". C is made too but leaves both unchanged, so taking B from A on a
        // failed save removes B and C together.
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
        // When each part already existed there is nothing to write, and the call succeeds even in
        // a read-only session.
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
        // An empty path would mean the root, which cannot be deleted.
        if (!parts || parts->empty())
            return false;
        const std::string_view last = parts->back();
        // The last part is a view into path, so the pointer difference is its offset. For "A\\B"
        // that is 2 and the parent path is "A\\", whose trailing separator the splitter allows.
        // For "A" it is 0 and the parent is the root.
        CSettingsKey* pParent = FindKey(root, path.substr(0, static_cast<size_t>(last.data() - path.data())));
        // The detached key keeps its whole subtree alive until the save is decided. On failure
        // PutChild returns it under the same name, with nothing rebuilt.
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
        // The value is copied out while the lock is held. When the key or value is absent, *pValue
        // is left as it was.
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
            // Same type and same bytes: no file is written, and the call succeeds even when the
            // store cannot save.
            if (pNamed->value == value)
                return true;
            // A copy, because SetValue overwrites the entry pNamed points to. If it stays empty
            // the value is new, and undoing means removing it rather than restoring it.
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
        // Copied with its name, since RemoveValue destroys the entry. Undoing with removed.name
        // instead of the caller's name brings back the spelling first written.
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
        // A missing key and a key without sub-keys both give an empty list; KeyExists tells them
        // apart.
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
            // The order follows the folded names, while the names returned keep their first
            // spelling: "alpha" comes before "Beta".
            for (const auto& [folded, named] : pKey->GetValues())
                names.push_back(named.name);
        }
        return names;
    });
}
