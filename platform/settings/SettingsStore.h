// CSettingsStore: the program's persistent settings (what the registry held
// on the original platform), a tree of keys with typed values kept in one
// human-readable file. The file format is in SettingsText.h.
#pragma once
#include "platform/settings/SettingsKey.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Keys are named by a root ("HKEY_CURRENT_USER", any non-empty name without
// '\\') and a '\\'-separated path under it; an empty path is the root
// itself, which always exists. Names are looked up without regard to ASCII
// case and keep the case they were first written with. A key must exist
// before its values can be read or written; only CreateKey makes keys.
//
// The file is read once, on first use. Every change rewrites it atomically
// (temporary file in the same folder, fsync, rename), so a crash leaves the
// old or the new file, never a mix. A save holds its temporary file
// ("<file>.tmp-XXXXXX") locked until the rename; the next save removes
// those that no process holds, which killed saves left behind. A change that cannot be saved is undone
// and answers false. A file that cannot be parsed is renamed aside (".corrupt"
// suffix, so nothing is lost), reported once, and the store starts empty.
// A file that exists but cannot be read is reported once and never
// overwritten: every change then answers false.
//
// Thread-safe: one mutex guards the tree and the file. The report hook runs
// on the calling thread after the mutex is released, so it may use the store.
class CSettingsStore
{
public:
    // Receives a complete sentence for the user.
    using ReportHook = std::function<void(const std::string& message)>;

    explicit CSettingsStore(std::string filePath);
    ~CSettingsStore();
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    // The process's store, made on first use at DefaultFilePath().
    static CSettingsStore& Instance();

    // $SCHEMATIC_SETTINGS_FILE when set and not empty; else
    // $XDG_CONFIG_HOME (when absolute), else $HOME/.config, followed by
    // "/schematic/settings.ini".
    static std::string DefaultFilePath();

    const std::string& GetFilePath() const { return m_filePath; }

    // Null restores the default, one line on stderr. Set it before first use
    // to hear about a corrupt file.
    void SetReportHook(ReportHook hook);

    bool KeyExists(std::string_view root, std::string_view path);
    // Creates the key and any missing ancestors; true when it exists after.
    bool CreateKey(std::string_view root, std::string_view path);
    // Removes the key with everything below it; a root cannot be removed.
    bool DeleteKey(std::string_view root, std::string_view path);

    // False when the key or the value is missing.
    bool GetValue(std::string_view root, std::string_view path, std::string_view name, CSettingsValue* pValue);
    // False when the key is missing or the change could not be saved.
    bool SetValue(std::string_view root, std::string_view path, std::string_view name, const CSettingsValue& value);
    bool DeleteValue(std::string_view root, std::string_view path, std::string_view name);

    // Names as kept, in case-folded order; empty for a missing key.
    std::vector<std::string> GetSubKeyNames(std::string_view root, std::string_view path);
    std::vector<std::string> GetValueNames(std::string_view root, std::string_view path);

private:
    // Reports gathered under the mutex and delivered after it is released.
    using Reports = std::vector<std::string>;

    template <typename Work>
    auto Run(Work work);

    void          LoadIfNeeded(Reports& reports);
    void          SetCorruptFileAside(const std::string& reason, Reports& reports);
    CSettingsKey* FindKey(std::string_view root, std::string_view path);
    bool          Save(Reports& reports);

    const std::string             m_filePath;
    std::mutex                    m_mutex;
    std::unique_ptr<CSettingsKey> m_top;        // nameless parent of the roots
    bool                          m_loaded = false;
    bool                          m_readOnly = false;       // the file could not be read
    bool                          m_saveFailureReported = false;
    ReportHook                    m_reportHook;             // guarded by m_mutex
};
