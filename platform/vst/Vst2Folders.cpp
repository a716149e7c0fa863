// The VST 2 plug-in folders and what they hold.
#include "platform/vst/Vst2Folders.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace
{
// Walk numbers the search folder itself 0 and goes down only while depth + 1 < kDepth, so levels
// 0, 1 and 2 are read: root/a/b/x.so can be listed, root/a/b/c/x.so cannot.
constexpr int kDepth = 3;

// The size test comes first because text.size() - tail.size() is unsigned and would wrap for a
// shorter text. The comparison is case-sensitive.
bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// stat follows links, so a link to a folder counts as a folder; a dangling link or a missing path
// gives false.
bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat looks at the link itself and not at its target, which is what lets Walk put links after
// real files.
bool IsLink(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Reads size bytes at offset; false when the file is shorter.
bool ReadAt(int fd, uint64_t offset, void* pData, uint64_t size)
{
    uint8_t* p = static_cast<uint8_t*>(pData);
    while (size > 0)
    {
        const ssize_t got = pread(fd, p, size_t(size), off_t(offset));
        // A signal arriving before any byte was read is no failure; the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file came before size bytes were read. The buffer may be
        // partly filled by then, so callers must not use it after false.
        if (got <= 0)
            return false;
        p += got;
        offset += uint64_t(got);
        size -= uint64_t(got);
    }
    return true;
}

// A section's bytes, when the section lies inside the file and is no
// larger than a symbol table could sensibly be.
bool ReadSection(int fd, uint64_t fileSize, const Elf64_Shdr& section, std::vector<char>& bytes)
{
    constexpr uint64_t kMaxSection = 64u << 20;
    // The offset is checked before it is subtracted, so nothing wraps, as sh_offset + sh_size
    // could with damaged values. With a file of 1000 bytes and an offset of 900, a size of 200 is
    // refused because only 100 remain.
    if (section.sh_size == 0 || section.sh_size > kMaxSection || section.sh_offset > fileSize ||
        section.sh_size > fileSize - section.sh_offset)
        return false;
    bytes.resize(size_t(section.sh_size));
    return ReadAt(fd, section.sh_offset, bytes.data(), section.sh_size);
}

// room is the number of bytes from pName to the end of the string table. Comparing length + 1
// bytes includes the terminator, so "mainloop" does not match "main", and length < room keeps that
// terminator inside the table: "main" needs a room of at least 5.
bool IsEntryName(const char* pName, size_t room)
{
    for (const char* entry : { "VSTPluginMain", "main" })
    {
        const size_t length = std::strlen(entry);
        if (length < room && std::memcmp(pName, entry, length + 1) == 0)
            return true;
    }
    return false;
}

// What a folder looked like when it was read: a file added, removed or
// renamed in it moves its modification time; a folder made or removed
// changes whether it is there.
struct FolderStamp
{
    std::string path;
    bool exists = false;
    int64_t mtimeNs = 0;
    uint64_t inode = 0;

    // A path that cannot be read keeps exists false and zeros, so two stamps of a folder that is
    // still missing compare equal and do not spoil the cache.
    static FolderStamp Of(const std::string& path)
    {
        FolderStamp stamp;
        stamp.path = path;
        struct stat info;
        if (stat(path.c_str(), &info) == 0)
        {
            stamp.exists = true;
            stamp.mtimeNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
            // The inode tells apart a folder that was replaced by another one with the same
            // modification time.
            stamp.inode = uint64_t(info.st_ino);
        }
        return stamp;
    }
    bool operator==(const FolderStamp& other) const
    {
        return path == other.path && exists == other.exists && mtimeNs == other.mtimeNs && inode == other.inode;
    }
};

// One Scanner serves all search folders of a scan; its sets are shared between the walks, which is
// how a file or folder met under an earlier root is recognised under a later one.
struct Scanner
{
    std::set<std::string> names;         // stored names listed
    std::set<std::string> files;         // real paths listed
    std::set<std::string> folders;       // real paths of folders walked
    std::vector<Vst2PluginEntry> entries;
    std::vector<FolderStamp> stamps;     // every folder looked at, as it was before reading it

    void Walk(const std::string& root, const std::string& relative, int depth);
};

// The last scan, for the next one to reuse while no folder it looked at
// has changed: a second opening of the chooser reads no plug-in file again.
struct ScanCache
{
    std::mutex mutex;
    // Compared in order, since the order of the folders decides which of two files with the same
    // stored name is listed.
    std::vector<std::string> searched;
    std::vector<FolderStamp> stamps;
    std::vector<Vst2PluginEntry> entries;
    bool valid = false;

    // The caller must hold the mutex. This costs one stat for each stamp and opens no folder or
    // plug-in.
    bool StillHolds(const std::vector<std::string>& folders) const
    {
        if (!valid || folders != searched)
            return false;
        for (const FolderStamp& stamp : stamps)
        {
            if (!(FolderStamp::Of(stamp.path) == stamp))
                return false;
        }
        return true;
    }
};

ScanCache& TheScanCache()
{
    static ScanCache s_cache;
    return s_cache;
}

// The real-time clock, because the result is compared with file modification times.
int64_t NowNs()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Gives an empty string when the path cannot be resolved. realpath allocates its result when
// passed a null buffer, so it is freed here after copying.
std::string RealPath(const std::string& path)
{
    char* pReal = realpath(path.c_str(), nullptr);
    if (!pReal)
        return std::string();
    std::string real = pReal;
    std::free(pReal);
    return real;
}

// relative is the path below root, empty for root itself, and becomes the front of each stored
// name. Files are taken first and sub-folders walked afterwards by recursion.
void Scanner::Walk(const std::string& root, const std::string& relative, int depth)
{
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    // Stamped before reading, so a change made during the read leaves an outdated stamp and the
    // next StillHolds fails. It also precedes the early returns, so a missing search folder is
    // remembered and noticed once it appears.
    stamps.push_back(FolderStamp::Of(folder));
    // A folder reached twice (a link back into a plug-in folder, a loop)
    // is walked once.
    const std::string realFolder = RealPath(folder);
    if (realFolder.empty() || !folders.insert(realFolder).second)
        return;
    DIR* pDir = opendir(folder.c_str());
    if (!pDir)
        return;
    std::vector<std::string> names;
    while (const dirent* pEntry = readdir(pDir))
    {
        const std::string name = pEntry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // Closed before any recursion, so nested walks do not hold a chain of open folders.
    closedir(pDir);
    // The folder's own files before its sub-folders', and files before
    // links to them: a file reached more than once keeps its own name.
    std::vector<std::pair<bool, std::string>> order;
    for (const std::string& name : names)
        order.push_back({ IsLink(folder + "/" + name), name });
    // false sorts before true, so a real z.so precedes a link a.so; within each group the order is
    // by name, independent of the order readdir gives.
    std::sort(order.begin(), order.end());
    names.clear();
    for (const auto& item : order)
        names.push_back(item.second);
    std::vector<std::string> subFolders;
    for (const std::string& name : names)
    {
        const std::string file = relative.empty() ? name : relative + "/" + name;
        const std::string path = root + "/" + file;
        if (IsFolder(path))
        {
            // An LV2 bundle's library is no VST 2 plug-in.
            if (depth + 1 < kDepth && !EndsWith(name, ".lv2"))
                subFolders.push_back(file);
            continue;
        }
        // The tests that need no file contents come first; ExportsVst2Entry, which opens and reads
        // the library, runs last. The names test lets an earlier search folder win when two hold
        // the same relative name.
        if (!IsVst2FileName(name) || !IsFile(path) || this->names.count(file) != 0)
            continue;
        const std::string real = RealPath(path);
        if (real.empty() || files.count(real) != 0 || !ExportsVst2Entry(path))
            continue;
        this->names.insert(file);
        files.insert(real);
        // IsVst2FileName has ensured more than three characters, so this cuts ".so" and leaves a
        // name: "Synth.so" becomes "Synth".
        entries.push_back({ name.substr(0, name.size() - 3), file, path });
    }
    for (const std::string& sub : subFolders)
        Walk(root, sub, depth + 1);
}
}

std::string Vst2UserFolder()
{
    const char* pHome = std::getenv("HOME");
    return std::string(pHome ? pHome : "") + "/.vst";
}

std::vector<std::string> Vst2SearchFolders(const std::string& extraFolder)
{
    std::vector<std::string> folders;
    if (!extraFolder.empty())
        folders.push_back(extraFolder);
    const char* pPath = std::getenv("VST_PATH");
    const char* pHome = std::getenv("HOME");
    const std::string home = pHome ? pHome : "";
    // VST_PATH replaces the usual list entirely, even when it is set but empty.
    std::string list = pPath ? pPath
                             : "/usr/lib/vst:/usr/local/lib/vst:" + Vst2UserFolder() +
                                   ":/usr/lib/lxvst:/usr/local/lib/lxvst:" + home + "/.lxvst";
    size_t start = 0;
    while (start <= list.size())
    {
        // The last item has no ':' after it, so find gives npos and min turns that into the list's
        // size. For "/a:/b" the items end at 2 and 5, and start then becomes 6, which ends the
        // loop.
        const size_t end = std::min(list.find(':', start), list.size());
        std::string folder = list.substr(start, end - start);
        // Trailing slashes go so that "/usr/lib/vst/" and "/usr/lib/vst" count as one folder; a
        // lone "/" stays.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

std::vector<Vst2PluginEntry> ListVst2Plugins(const std::string& extraFolder)
{
    // Worked out on each call, so a changed environment or extraFolder no longer matches the
    // cached list and causes a new scan.
    const std::vector<std::string> searched = Vst2SearchFolders(extraFolder);
    ScanCache& cache = TheScanCache();
    // Held through the whole scan: a second caller waits, then can reuse the result instead of
    // scanning alongside.
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.StillHolds(searched))
        return cache.entries;
    const int64_t startNs = NowNs();
    Scanner scanner;
    for (const std::string& folder : searched)
        scanner.Walk(folder, std::string(), 0);
    std::vector<Vst2PluginEntry> entries = std::move(scanner.entries);
    // Stable, so plug-ins with equal names stay in the order they were found, which follows the
    // search order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Vst2PluginEntry& a, const Vst2PluginEntry& b) { return a.m_name < b.m_name; });
    // A folder changed in the last moments may change again within the
    // file system's clock step without its time moving: such a scan is
    // not kept (the next one reads again, and keeps what it finds then).
    constexpr int64_t kClockStepNs = 2000000000;
    bool settled = true;
    // If the scan starts at second 10, a folder changed at second 9 fails (9 < 8 is false) and one
    // changed at second 5 passes. A missing folder's time is 0, so it does not prevent keeping the
    // scan.
    for (const FolderStamp& stamp : scanner.stamps)
        settled = settled && stamp.mtimeNs < startNs - kClockStepNs;
    cache.valid = settled;
    cache.searched = searched;
    cache.stamps = std::move(scanner.stamps);
    cache.entries = entries;
    return entries;
}

bool ExportsVst2Entry(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the fstat below then
    // turns away whatever is not a regular file.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    Elf64_Ehdr header;
    bool found = false;
    // The order matters: the header's fields are looked at only after ReadAt has filled it.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadAt(fd, 0, &header, sizeof header) &&
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
        header.e_ident[EI_DATA] == ELFDATA2LSB && header.e_type == ET_DYN && header.e_machine == EM_X86_64 &&
        header.e_shentsize == sizeof(Elf64_Shdr) && header.e_shnum > 0)
    {
        const uint64_t fileSize = uint64_t(info.st_size);
        // e_shnum is a 16-bit field, so the table has at most 65535 entries of 64 bytes, about 4
        // MB.
        std::vector<Elf64_Shdr> sections(header.e_shnum);
        const uint64_t tableSize = uint64_t(header.e_shnum) * sizeof(Elf64_Shdr);
        if (header.e_shoff <= fileSize && tableSize <= fileSize - header.e_shoff &&
            ReadAt(fd, header.e_shoff, sections.data(), tableSize))
        {
            for (const Elf64_Shdr& section : sections)
            {
                // A dynamic symbol table's sh_link is the index of the section with its names, so
                // it must be in range before it is used below.
                if (section.sh_type != SHT_DYNSYM || section.sh_entsize != sizeof(Elf64_Sym) ||
                    section.sh_link >= sections.size())
                    continue;
                std::vector<char> symbols;
                std::vector<char> strings;
                if (!ReadSection(fd, fileSize, section, symbols) ||
                    !ReadSection(fd, fileSize, sections[section.sh_link], strings))
                    continue;
                // The division drops an incomplete symbol at the end.
                const size_t count = symbols.size() / sizeof(Elf64_Sym);
                for (size_t i = 0; i < count && !found; i++)
                {
                    Elf64_Sym symbol;
                    // Copied out because the bytes sit in a char buffer, which is not typed as
                    // symbols.
                    std::memcpy(&symbol, symbols.data() + i * sizeof symbol, sizeof symbol);
                    const unsigned bind = ELF64_ST_BIND(symbol.st_info);
                    const unsigned type = ELF64_ST_TYPE(symbol.st_info);
                    // SHN_UNDEF marks a symbol the library imports, so a mere reference to "main"
                    // does not count. st_name is checked against the table size before the
                    // subtraction, which keeps the room passed on above zero.
                    found = symbol.st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK) &&
                            (type == STT_FUNC || type == STT_GNU_IFUNC) && symbol.st_name < strings.size() &&
                            IsEntryName(strings.data() + symbol.st_name, strings.size() - symbol.st_name);
                }
            }
        }
    }
    close(fd);
    return found;
}

bool IsVst2FileName(const std::string& file)
{
    // A name of just ".so" is refused, as nothing would remain once the ending is cut.
    if (file.size() <= 3)
        return false;
    std::string tail = file.substr(file.size() - 3);
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF. "Synth.SO" is accepted too.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".so";
}

std::string FindVst2Plugin(const std::string& file, const std::string& extraFolder)
{
    if (file.empty() || file[0] == '/' || !IsVst2FileName(file))
        return std::string();
    // A plain path below the folder: no part of it leaves it.
    size_t start = 0;
    while (start <= file.size())
    {
        const size_t end = std::min(file.find('/', start), file.size());
        const std::string part = file.substr(start, end - start);
        // Whole parts are compared, so "a/../b.so" and "a//b.so" are refused while "..b.so" is an
        // ordinary name.
        if (part == ".." || part == "." || part.empty())
            return std::string();
        start = end + 1;
    }
    for (const std::string& folder : Vst2SearchFolders(extraFolder))
    {
        const std::string path = folder + "/" + file;
        // Only the presence of a regular file, or a link to one, is tested here; its symbols are
        // not read.
        if (IsFile(path))
            return path;
    }
    return std::string();
}
