// Windows-form path to POSIX path: text encoding, separators, drive letter
// and the case-insensitive lookup. Opening the file is the caller's.
#include "platform/file/PosixPath.h"
#include "platform/base/CodePage.h"

#include <dirent.h>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace
{
// Lower case for the letters a Windows-1252 name can hold.
char32_t FoldCase(char32_t cp)
{
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7))
        return cp + 0x20;
    switch (cp)
    {
    case 0x0160: return 0x0161;     // S caron
    case 0x0152: return 0x0153;     // OE
    case 0x017D: return 0x017E;     // Z caron
    case 0x0178: return 0x00FF;     // Y diaeresis
    default:     return cp;
    }
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size())
    {
        char32_t ca = 0;
        char32_t cb = 0;
        if (!DecodeUtf8(a, i, ca) || !DecodeUtf8(b, j, cb))
            return a == b;          // not text we can fold: only the exact name
        if (FoldCase(ca) != FoldCase(cb))
            return false;
    }
    return i == a.size() && j == b.size();
}

bool EntryExists(const std::string& path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string Join(const std::string& folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    std::string joined = folder;
    if (joined.back() != '/')
        joined += '/';
    joined += name;
    return joined;
}

// The one entry of folder equal to name ignoring case; empty when there is
// none or more than one.
std::string FindEntryIgnoringCase(const std::string& folder, std::string_view name)
{
    DIR* pDir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!pDir)
        return std::string();
    std::string found;
    int matches = 0;
    while (const dirent* pEntry = ::readdir(pDir))
    {
        if (SameIgnoringCase(pEntry->d_name, name))
        {
            found = pEntry->d_name;
            ++matches;
        }
    }
    ::closedir(pDir);
    return matches == 1 ? found : std::string();
}

std::vector<std::string_view> SplitComponents(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t stop = path.find('/', start);
        if (stop == std::string_view::npos)
            stop = path.size();
        if (stop > start)
            parts.push_back(path.substr(start, stop - start));
        start = stop + 1;
    }
    return parts;
}

std::string ResolveIgnoringCase(const std::string& mapped)
{
    const bool absolute = mapped.front() == '/';
    const bool trailingSlash = mapped.size() > 1 && mapped.back() == '/';
    std::string resolved = absolute ? "/" : "";
    bool walking = true;
    for (std::string_view part : SplitComponents(mapped))
    {
        std::string next = Join(resolved, part);
        if (walking && part != "." && part != ".." && !EntryExists(next))
        {
            const std::string entry = FindEntryIgnoringCase(resolved, part);
            if (entry.empty())
                walking = false;    // keep this and the rest as written
            else
                next = Join(resolved, entry);
        }
        resolved = std::move(next);
    }
    if (trailingSlash)
        resolved += '/';
    return resolved;
}

bool HasDriveLetter(const std::string& path)
{
    const char letter = path.size() >= 2 ? path[0] : 0;
    return ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) && path[1] == ':';
}

// Separators as '/', a leading drive letter dropped ("." when nothing is
// left).
std::string PosixSpelling(std::string path)
{
    for (char& ch : path)
    {
        if (ch == '\\')
            ch = '/';
    }
    if (HasDriveLetter(path))
    {
        path.erase(0, 2);
        if (path.empty())
            return ".";
    }
    return path;
}
}

std::string MapToPosixPath(const char* path)
{
    if (!path || !*path)
        return std::string();

    const std::string mapped = PosixSpelling(IsValidUtf8(path) ? std::string(path) : Windows1252ToUtf8(path));
    if (EntryExists(mapped))
        return mapped;
    return ResolveIgnoringCase(mapped);
}

std::string PathForDisplay(const char* path)
{
    if (!path || !*path)
        return std::string();
    return PosixSpelling(path);
}
