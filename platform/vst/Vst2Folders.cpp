// The VST 2 plug-in folders and what they hold.
#include "platform/vst/Vst2Folders.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kDepth = 3;

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void Scan(const std::string& root, const std::string& relative, int depth, std::set<std::string>& seen,
          std::vector<Vst2PluginEntry>& entries)
{
    const std::string folder = relative.empty() ? root : root + "/" + relative;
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
    closedir(pDir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        const std::string file = relative.empty() ? name : relative + "/" + name;
        const std::string path = root + "/" + file;
        if (IsFolder(path))
        {
            // An LV2 bundle's library is no VST 2 plug-in.
            if (depth + 1 < kDepth && !EndsWith(name, ".lv2"))
                Scan(root, file, depth + 1, seen, entries);
        }
        else if (IsVst2FileName(name) && IsFile(path) && seen.insert(file).second)
            entries.push_back({ name.substr(0, name.size() - 3), file, path });
    }
}
}

std::vector<std::string> Vst2SearchFolders(const std::string& extraFolder)
{
    std::vector<std::string> folders;
    if (!extraFolder.empty())
        folders.push_back(extraFolder);
    const char* pPath = std::getenv("VST_PATH");
    const char* pHome = std::getenv("HOME");
    const std::string home = pHome ? pHome : "";
    std::string list = pPath ? pPath
                             : "/usr/lib/vst:/usr/local/lib/vst:" + home + "/.vst:/usr/lib/lxvst:/usr/local/lib/lxvst:" +
                                   home + "/.lxvst";
    size_t start = 0;
    while (start <= list.size())
    {
        const size_t end = std::min(list.find(':', start), list.size());
        std::string folder = list.substr(start, end - start);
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
    std::set<std::string> seen;
    std::vector<Vst2PluginEntry> entries;
    for (const std::string& folder : Vst2SearchFolders(extraFolder))
        Scan(folder, std::string(), 0, seen, entries);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Vst2PluginEntry& a, const Vst2PluginEntry& b) { return a.m_name < b.m_name; });
    return entries;
}

bool IsVst2FileName(const std::string& file)
{
    if (file.size() <= 3)
        return false;
    std::string tail = file.substr(file.size() - 3);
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
        if (part == ".." || part == "." || part.empty())
            return std::string();
        start = end + 1;
    }
    for (const std::string& folder : Vst2SearchFolders(extraFolder))
    {
        const std::string path = folder + "/" + file;
        if (IsFile(path))
            return path;
    }
    return std::string();
}
