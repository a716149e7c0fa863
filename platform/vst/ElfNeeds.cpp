// FindNeededLibrary: the DT_NEEDED entries of ELF files, walked breadth
// first, read with plain file reads (a plug-in's file is outside input:
// every offset is checked against the file).
#include "platform/vst/ElfNeeds.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <sys/stat.h>

namespace
{
// Far more than any real plug-in brings, so a looping or huge chain ends.
constexpr size_t kMostLibraries = 512;
// Caps the entry table ReadDynamic allocates, since the segment size it is worked out from comes
// from the file itself.
constexpr size_t kMostDynamicEntries = 4096;
// ReadText tests this before each 256-byte piece, so it reads at most 16 pieces and the NUL must
// lie within the first 4096 bytes.
constexpr size_t kMostText = 4096;

// The texts are kept as the file has them: $ORIGIN is still in the paths until AddFolders replaces
// it. When ReadDynamic fails part way, what was gathered so far stays here, so use it only after a
// true answer.
struct DynamicInfo
{
    std::vector<std::string> needed;
    std::string rpath;
    std::string runpath;
};

// Owns the descriptor for its lifetime. When the file cannot be opened or is not a regular file,
// m_size stays 0 and every read of at least one byte fails, so callers need no separate check for
// opening.
class CFileReader
{
public:
    explicit CFileReader(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st{};
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode))
            m_size = uint64_t(st.st_size);
    }
    ~CFileReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileReader(const CFileReader&) = delete;
    CFileReader& operator=(const CFileReader&) = delete;

    bool Read(uint64_t offset, void* p, size_t length) const
    {
        // Compared by subtraction because offset + length could wrap round for a huge offset from
        // the file. With m_size 100, offset 90 and length 20, 20 > 10 refuses the read; testing
        // offset first keeps the subtraction from going below zero.
        if (m_fd < 0 || offset > m_size || length > m_size - offset)
            return false;
        // A short read counts as a failure too, for instance when the file shrank after its size
        // was taken.
        return ::pread(m_fd, p, length, off_t(offset)) == ssize_t(length);
    }
    // A NUL-ended text at offset, at most kMostText long.
    bool ReadText(uint64_t offset, std::string* pText) const
    {
        pText->clear();
        char buffer[256];
        while (pText->size() < kMostText && offset < m_size)
        {
            // The last piece is cut at the file's end; otherwise Read would refuse a text that
            // ends less than 256 bytes before it.
            const size_t length = size_t(std::min<uint64_t>(sizeof buffer, m_size - offset));
            if (!Read(offset, buffer, length))
                return false;
            const void* pEnd = std::memchr(buffer, 0, length);
            if (pEnd)
            {
                pText->append(buffer, static_cast<const char*>(pEnd) - buffer);
                return true;
            }
            pText->append(buffer, length);
            offset += length;
        }
        // No NUL before the limit or the file's end, or an offset outside the file; pText may then
        // hold part of a text.
        return false;
    }

private:
    int m_fd;
    uint64_t m_size = 0;
};

// The dynamic section's needs and search paths, for one ELF class.
template <typename Ehdr, typename Phdr, typename Dyn>
bool ReadDynamic(const CFileReader& file, DynamicInfo* pInfo)
{
    // The entry size must match Phdr exactly, as the table is read in one go as an array of them;
    // the bound on e_phnum limits that allocation.
    Ehdr header;
    if (!file.Read(0, &header, sizeof header) || header.e_phentsize != sizeof(Phdr) || header.e_phnum > 4096)
        return false;
    std::vector<Phdr> segments(header.e_phnum);
    if (!segments.empty() && !file.Read(header.e_phoff, segments.data(), sizeof(Phdr) * segments.size()))
        return false;
    // Addresses in the dynamic section are virtual: the loadable segments
    // map them back to file offsets.
    auto offsetOf = [&](uint64_t address, uint64_t* pOffset) {
        for (const Phdr& s : segments)
        {
            // Tested against p_filesz, not the size in memory, because what lies beyond it has no
            // bytes in the file. With p_vaddr 0x2000 and p_offset 0x1000, address 0x2340 maps to
            // offset 0x1340.
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address - s.p_vaddr < s.p_filesz)
            {
                *pOffset = s.p_offset + (address - s.p_vaddr);
                return true;
            }
        }
        return false;
    };
    for (const Phdr& s : segments)
    {
        if (s.p_type != PT_DYNAMIC)
            continue;
        const size_t count = std::min<size_t>(size_t(s.p_filesz / sizeof(Dyn)), kMostDynamicEntries);
        std::vector<Dyn> entries(count);
        if (count == 0 || !file.Read(s.p_offset, entries.data(), sizeof(Dyn) * count))
            return false;
        // The string table is looked for in a pass of its own, since the entries that point into
        // it may come before DT_STRTAB.
        uint64_t strtab = 0;
        bool hasStrtab = false;
        for (const Dyn& d : entries)
        {
            if (d.d_tag == DT_NULL)
                break;
            if (d.d_tag == DT_STRTAB)
                hasStrtab = offsetOf(uint64_t(d.d_un.d_ptr), &strtab);
        }
        if (!hasStrtab)
            return false;
        for (const Dyn& d : entries)
        {
            if (d.d_tag == DT_NULL)
                break;
            // These entries hold offsets into the string table, not texts. One that cannot be read
            // fails the whole object, rather than giving a list with a gap.
            std::string text;
            if ((d.d_tag == DT_NEEDED || d.d_tag == DT_RPATH || d.d_tag == DT_RUNPATH) &&
                !file.ReadText(strtab + uint64_t(d.d_un.d_val), &text))
                return false;
            if (d.d_tag == DT_NEEDED)
                pInfo->needed.push_back(text);
            else if (d.d_tag == DT_RPATH)
                pInfo->rpath = text;
            else if (d.d_tag == DT_RUNPATH)
                pInfo->runpath = text;
        }
        return true;
    }
    return true;    // statically linked: needs nothing
}

// The identification bytes choose the structure sizes for ReadDynamic. Only little-endian files
// are taken, because the fields are used as read, with no byte swapping.
bool ReadElfNeeds(const std::string& path, DynamicInfo* pInfo)
{
    CFileReader file(path);
    unsigned char ident[EI_NIDENT];
    if (!file.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_DATA] != ELFDATA2LSB)
        return false;
    if (ident[EI_CLASS] == ELFCLASS64)
        return ReadDynamic<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(file, pInfo);
    if (ident[EI_CLASS] == ELFCLASS32)
        return ReadDynamic<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(file, pInfo);
    return false;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A ':' separated search path's folders with $ORIGIN (and ${ORIGIN}) put
// as the folder of the object that names them.
void AddFolders(const std::string& list, const std::string& origin, std::vector<std::string>* pFolders)
{
    // The <= lets an empty list or a trailing ':' through for one more round, which finds an empty
    // folder and drops it.
    size_t start = 0;
    while (start <= list.size())
    {
        const size_t colon = list.find(':', start);
        std::string folder = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        for (const char* pToken : { "${ORIGIN}", "$ORIGIN" })
        {
            for (size_t at = folder.find(pToken); at != std::string::npos; at = folder.find(pToken))
                folder.replace(at, std::strlen(pToken), origin);
        }
        if (!folder.empty())
            pFolders->push_back(folder);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
}

// Gives the first readable candidate in search order, or an empty string when there is none.
std::string Resolve(const std::string& name, const std::string& neededBy, const DynamicInfo& info)
{
    // A name with a slash is a path already and is not searched for in any folder.
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), R_OK) == 0 ? name : std::string();
    const std::string origin = FolderOf(neededBy);
    std::vector<std::string> folders;
    // The loader ignores RPATH when the object has a RUNPATH. The order matters too: RPATH goes
    // before LD_LIBRARY_PATH, RUNPATH after it.
    if (info.runpath.empty())
        AddFolders(info.rpath, origin, &folders);
    if (const char* pLibraryPath = std::getenv("LD_LIBRARY_PATH"))
        AddFolders(pLibraryPath, origin, &folders);
    AddFolders(info.runpath, origin, &folders);
    for (const char* pSystem : { "/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib/i386-linux-gnu",
                                 "/usr/lib/i386-linux-gnu", "/lib64", "/usr/lib64", "/lib", "/usr/lib",
                                 "/usr/local/lib" })
        folders.push_back(pSystem);
    for (const std::string& folder : folders)
    {
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), R_OK) == 0)
            return candidate;
    }
    return std::string();
}
}

std::vector<std::string> FindNeededLibrary(const std::string& path, const std::string& prefix)
{
    // Breadth first, remembering who brought each library in, so that the
    // chain told is the shortest.
    std::map<std::string, std::string> broughtBy;      // resolved path -> the path that needed it
    std::map<std::string, std::string> names;          // resolved path -> the name it was needed as
    // A name is resolved only once, with the search paths of the first object that needs it.
    std::set<std::string> seenNames;
    std::deque<std::string> queue{ path };
    // The empty parent marks the start of the walk; chainTo stops on it.
    broughtBy[path] = std::string();
    names[path] = FileNameOf(path);
    // Follows the parents back from at, putting each name in front. If a.so needs b.so and b.so
    // needs the library sought, chainTo(b.so's path, library) gives a.so, b.so, library.
    auto chainTo = [&](std::string at, const std::string& lastName) {
        std::vector<std::string> chain{ lastName };
        for (; !at.empty(); at = broughtBy[at])
            chain.insert(chain.begin(), names[at]);
        return chain;
    };
    // The limit is tested between objects, so the needs of the last one read may carry the map
    // past it.
    while (!queue.empty() && broughtBy.size() < kMostLibraries)
    {
        const std::string current = queue.front();
        queue.pop_front();
        DynamicInfo info;
        // An object that cannot be read is passed over, and the walk goes on with the others.
        if (!ReadElfNeeds(current, &info))
            continue;
        for (const std::string& name : info.needed)
        {
            // Matched before the name is resolved, so a needed library is reported even when it is
            // not installed.
            if (name.compare(0, prefix.size(), prefix) == 0)
                return chainTo(current, name);
            if (!seenNames.insert(name).second)
                continue;
            const std::string resolved = Resolve(name, current, info);
            // Two names can lead to one file, and libraries can need each other in a circle.
            // Keeping the first parent leaves the chain shortest and makes sure chainTo comes to
            // an end.
            if (resolved.empty() || broughtBy.count(resolved))
                continue;
            broughtBy[resolved] = current;
            names[resolved] = name;
            queue.push_back(resolved);
        }
    }
    return {};
}

std::string Gtk2NeedReason(const std::string& path)
{
    const std::vector<std::string> chain = FindNeededLibrary(path, "libgtk-x11-2.0.so");
    if (chain.empty())
        return std::string();
    std::string through;
    // Only the libraries between the first and the last are named: a.so, b.so, c.so,
    // libgtk-x11-2.0.so.0 gives ", through b.so, c.so". A chain of two, where the plug-in needs
    // GTK 2 directly, adds nothing.
    for (size_t i = 1; i + 1 < chain.size(); i++)
        through += (through.empty() ? ", through " : ", ") + chain[i];
    return "its editor needs GTK 2 (" + chain.back() + through +
           "), which cannot run beside this program's GTK 3 in one process";
}
