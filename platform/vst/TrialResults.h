// CTrialResults: what the trials in child processes learnt about each VST 2
// plug-in file (its load trial, its editor trial, its name and vendor), kept
// in a small file in the user's cache folder so that a plug-in already tried
// loads without a child and the chooser names it without loading it. Kept
// by the file's real path, size and modification time: a changed file is
// tried again.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// What one file's trials found; each part is empty until its trial ran.
struct PluginTrialFacts
{
    bool loadTried = false;
    int loadResult = 0;             // CVSTPlugin's Load code the trial gave
    std::string loadRefusal;        // why the load trial refused it (empty: it did well)
    bool editorTried = false;
    std::string editorRefusal;      // why its editor is refused (empty: it opens)
    std::string name;               // the plug-in's own name and vendor (empty: not given)
    std::string vendor;
};

// Any thread (the trials run on workers); the file is read again when it
// changed on disk, so other processes' results are seen.
class CTrialResults
{
public:
    // file: the results file; empty keeps nothing.
    explicit CTrialResults(std::string file);
    // The user's: $XDG_CACHE_HOME (when absolute) or $HOME/.cache, then
    // "schematic/vst2-trials.txt"; $SCHEMATIC_TRIALS_FILE (absolute) in its
    // place when set (test programs).
    static CTrialResults& Instance();
    static std::string DefaultFile();

    // The facts kept for the plug-in file as it is now; false when none are
    // (never tried, changed since, missing, or the results file is damaged).
    bool Find(const std::string& path, PluginTrialFacts* pFacts);
    // Changes the facts kept for the file as it is now (starting from none
    // when the file changed) and writes the results file again, atomically;
    // a damaged results file is replaced. False when the plug-in file cannot
    // be seen or the results cannot be written.
    bool Update(const std::string& path, const std::function<void(PluginTrialFacts&)>& change);
    const std::string& GetFile() const { return m_file; }

private:
    struct FileKey
    {
        std::string realPath;
        uint64_t size = 0;
        int64_t mtimeNs = 0;
    };
    struct Entry
    {
        uint64_t size = 0;
        int64_t mtimeNs = 0;
        PluginTrialFacts facts;
    };
    static bool KeyOf(const std::string& path, FileKey* pKey);
    // Reads the results file again when it changed since last read.
    void Refresh();
    bool Parse(const std::string& text);
    std::string Format() const;

    std::string m_file;
    std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;     // by real path
    bool m_read = false;
    uint64_t m_readSize = 0;
    int64_t m_readMtimeNs = 0;
    uint64_t m_readInode = 0;
};

// The name and vendor the chooser shows for a VST 2 plug-in file: the
// plug-in's own, as its trial found them, else the file name without its
// extension (and no vendor) until the file has been tried. Never loads the
// plug-in; any thread.
struct Vst2DisplayName
{
    std::string name;
    std::string vendor;     // empty when unknown
    bool known = false;     // the plug-in's own name (not the file's)
};
Vst2DisplayName GetVst2DisplayName(const std::string& path);
