// CTrialResults: the trials' findings kept per plug-in file.
//
// The file is text: a first line naming its form, then one line per plug-in
// file with tab-separated fields (real path, size, modification time in
// nanoseconds, load tried, load code, load refusal, editor tried, editor
// refusal, name, vendor); tabs, line ends and backslashes inside a field are
// written as \t, \n and \\. Any line that does not read back whole makes
// the whole file count as damaged: nothing of it is used and the next
// result written replaces it.
#include "platform/vst/TrialResults.h"

#include "platform/file/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace
{
// Parse compares the first line with this exactly, so a file with any other first line counts as
// damaged.
const char* const kHeader = "schematic vst2 trials 1";
constexpr size_t kFields = 10;
// A results file far beyond what any plug-in collection gives is not read.
constexpr off_t kMostBytes = off_t(16) << 20;

// A field comes out with no raw tab or line end in it, so Parse can split lines and fields before
// it decodes anything. Carriage returns are escaped too, as \r.
std::string Escape(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

bool Unescape(const std::string& text, std::string* pOut)
{
    pOut->clear();
    for (size_t i = 0; i < text.size(); i++)
    {
        if (text[i] != '\\')
        {
            *pOut += text[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the field has none,
        // and the field is refused.
        if (++i == text.size())
            return false;
        switch (text[i])
        {
        case '\\': *pOut += '\\'; break;
        case 't': *pOut += '\t'; break;
        case 'n': *pOut += '\n'; break;
        case 'r': *pOut += '\r'; break;
        default: return false;
        }
    }
    return true;
}

// Takes the whole text as one decimal number within low..high, else leaves *pValue alone. Twenty
// characters are enough for the longest value, LLONG_MIN with its sign and 19 digits.
bool ParseInt(const std::string& text, long long low, long long high, long long* pValue)
{
    if (text.empty() || text.size() > 20)
        return false;
    char* pEnd = nullptr;
    // strtoll reports overflow only through errno and never clears it, so an old error would
    // otherwise be taken for this call's.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &pEnd, 10);
    if (errno != 0 || *pEnd != 0 || value < low || value > high)
        return false;
    *pValue = value;
    return true;
}

// Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
int64_t MtimeNs(const struct stat& st)
{
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}
}

CTrialResults::CTrialResults(std::string file) : m_file(std::move(file))
{
}

// Relative paths in the variables are passed over. With no absolute one the result is empty, and
// Find and Update then return false without keeping anything.
std::string CTrialResults::DefaultFile()
{
    // Test programs keep theirs apart from the user's.
    if (const char* pFile = std::getenv("SCHEMATIC_TRIALS_FILE"); pFile && pFile[0] == '/')
        return pFile;
    std::string folder;
    if (const char* pCache = std::getenv("XDG_CACHE_HOME"); pCache && pCache[0] == '/')
        folder = pCache;
    else if (const char* pHome = std::getenv("HOME"); pHome && pHome[0] == '/')
        folder = std::string(pHome) + "/.cache";
    else
        return std::string();
    return folder + "/schematic/vst2-trials.txt";
}

CTrialResults& CTrialResults::Instance()
{
    // Built on the first call, so the environment is read once; later changes to it do not move
    // the file.
    static CTrialResults s_results(DefaultFile());
    return s_results;
}

// Symbolic links are resolved first, so each link to a plug-in shares one record. Only a regular
// file gets a key, and *pKey is written only on success.
bool CTrialResults::KeyOf(const std::string& path, FileKey* pKey)
{
    char real[PATH_MAX];
    struct stat st{};
    if (!::realpath(path.c_str(), real) || ::stat(real, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    pKey->realPath = real;
    pKey->size = uint64_t(st.st_size);
    pKey->mtimeNs = MtimeNs(st);
    return true;
}

// The caller holds m_mutex: this replaces the entries and the stamp (size, time, inode) that tells
// whether the file changed.
void CTrialResults::Refresh()
{
    struct stat st{};
    if (m_file.empty() || ::stat(m_file.c_str(), &st) != 0)
    {
        m_entries.clear();
        // Forgets the stamp, so that a file appearing later is read whatever its size and time.
        m_read = false;
        return;
    }
    if (m_read && uint64_t(st.st_size) == m_readSize && MtimeNs(st) == m_readMtimeNs &&
        uint64_t(st.st_ino) == m_readInode)
        return;
    // The stamp is taken before the bytes are read: a change arriving in between differs from it
    // and is read next time. It is kept for a damaged file too, which is therefore not parsed
    // again on every call.
    m_read = true;
    m_readSize = uint64_t(st.st_size);
    m_readMtimeNs = MtimeNs(st);
    m_readInode = uint64_t(st.st_ino);
    std::string text;
    // A larger file leaves text empty, which fails the header check in Parse and so counts as
    // damaged.
    if (st.st_size <= kMostBytes)
    {
        std::ifstream in(m_file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        text = bytes.str();
    }
    if (!Parse(text))
        m_entries.clear();
}

// May return false with the lines before the bad one already in m_entries; Refresh clears them.
bool CTrialResults::Parse(const std::string& text)
{
    m_entries.clear();
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return false;
    while (std::getline(in, line))
    {
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;)
        {
            // The last field runs to the line's end. Nine tabs give ten fields even when the
            // vendor after the last tab is empty.
            const size_t tab = line.find('\t', start);
            std::string field;
            if (!Unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start), &field))
                return false;
            fields.push_back(std::move(field));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (fields.size() != kFields || fields[0].empty() || fields[0][0] != '/')
            return false;
        long long size = 0, mtime = 0, loadTried = 0, loadResult = 0, editorTried = 0;
        // The ranges make the later casts lossless. A modification time may be negative, being
        // before 1970.
        if (!ParseInt(fields[1], 0, LLONG_MAX, &size) || !ParseInt(fields[2], LLONG_MIN, LLONG_MAX, &mtime) ||
            !ParseInt(fields[3], 0, 1, &loadTried) || !ParseInt(fields[4], -100, 100, &loadResult) ||
            !ParseInt(fields[6], 0, 1, &editorTried))
            return false;
        Entry entry;
        entry.size = uint64_t(size);
        entry.mtimeNs = mtime;
        entry.facts.loadTried = loadTried != 0;
        entry.facts.loadResult = int(loadResult);
        entry.facts.loadRefusal = fields[5];
        entry.facts.editorTried = editorTried != 0;
        entry.facts.editorRefusal = fields[7];
        entry.facts.name = fields[8];
        entry.facts.vendor = fields[9];
        m_entries[fields[0]] = std::move(entry);
    }
    return true;
}

// The field order must match the indexes Parse uses; change both together, with kFields.
std::string CTrialResults::Format() const
{
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [path, entry] : m_entries)
    {
        const PluginTrialFacts& f = entry.facts;
        text += Escape(path) + '\t' + std::to_string(entry.size) + '\t' + std::to_string(entry.mtimeNs) + '\t' +
                (f.loadTried ? "1" : "0") + '\t' + std::to_string(f.loadResult) + '\t' + Escape(f.loadRefusal) +
                '\t' + (f.editorTried ? "1" : "0") + '\t' + Escape(f.editorRefusal) + '\t' + Escape(f.name) +
                '\t' + Escape(f.vendor) + '\n';
    }
    return text;
}

bool CTrialResults::Find(const std::string& path, PluginTrialFacts* pFacts)
{
    FileKey key;
    if (m_file.empty() || !KeyOf(path, &key))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    Refresh();
    const auto it = m_entries.find(key.realPath);
    // An outdated entry is only passed over here; Update is what resets it.
    if (it == m_entries.end() || it->second.size != key.size || it->second.mtimeNs != key.mtimeNs)
        return false;
    *pFacts = it->second.facts;
    return true;
}

// change runs with m_mutex held, so it must not call Find or Update on this object: the mutex is
// not recursive.
bool CTrialResults::Update(const std::string& path, const std::function<void(PluginTrialFacts&)>& change)
{
    FileKey key;
    if (m_file.empty() || !KeyOf(path, &key))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    Refresh();
    // A path not seen before gets an entry of size 0 and time 0, which the comparison below
    // normally replaces with one bearing the file's key.
    Entry& entry = m_entries[key.realPath];
    if (entry.size != key.size || entry.mtimeNs != key.mtimeNs)
        entry = Entry{ key.size, key.mtimeNs, PluginTrialFacts{} };
    change(entry.facts);
    // Plug-ins removed since they were tried are forgotten.
    for (auto it = m_entries.begin(); it != m_entries.end();)
    {
        struct stat st{};
        // erase returns the next iterator, so the walk goes on validly. It may remove the entry
        // just changed if its file has vanished; the reference is not used after this.
        it = ::stat(it->first.c_str(), &st) == 0 ? std::next(it) : m_entries.erase(it);
    }
    if (!WriteFileAtomically(m_file, Format()))
        return false;
    // What was just written is what is held: no need to read it back.
    struct stat st{};
    if (::stat(m_file.c_str(), &st) == 0)
    {
        m_read = true;
        m_readSize = uint64_t(st.st_size);
        m_readMtimeNs = MtimeNs(st);
        m_readInode = uint64_t(st.st_ino);
    }
    return true;
}

Vst2DisplayName GetVst2DisplayName(const std::string& path)
{
    Vst2DisplayName shown;
    PluginTrialFacts facts;
    // A plug-in that was tried but gave no name falls through to its file name, with known left
    // false.
    if (CTrialResults::Instance().Find(path, &facts) && !facts.name.empty())
    {
        shown.name = facts.name;
        shown.vendor = facts.vendor;
        shown.known = true;
        return shown;
    }
    const size_t slash = path.find_last_of('/');
    shown.name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "/vst/Synth.so" gives "Synth"; a file called just ".so" keeps its name rather than showing
    // an empty one.
    if (shown.name.size() > 3 && shown.name.compare(shown.name.size() - 3, 3, ".so") == 0)
        shown.name.resize(shown.name.size() - 3);
    return shown;
}
