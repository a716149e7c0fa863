/*
 * Collects source and target names in two zero-separated byte lists and copies the files they
 * name. AddFile keeps both lists terminated at every step, and Copy splits them back into strings
 * through Names. Copy checks that targets fit the sources before it touches a file, then works in
 * order and stops at the first failure.
 */
#include "core/ShellFileOp.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

void CShellFileOp::AddFile(bool toTarget, const CString& path)
{
    std::vector<char>& list = toTarget ? m_targets : m_sources;
    // Drop the closing zero first; left in place, it would read as the end of the list and hide
    // the new name.
    if (!list.empty())
        list.pop_back();                    // the list's final zero
    list.insert(list.end(), path.GetString(), path.GetString() + path.GetLength());
    list.push_back('\0');
    list.push_back('\0');
}

std::vector<CString> CShellFileOp::Names(const std::vector<char>& list)
{
    std::vector<CString> names;
    size_t at = 0;
    // An empty name marks the end. For the bytes a, 0, b, c, 0, 0 the names start at 0 and 2, and
    // the zero at 5 stops the loop.
    while (at < list.size() && list[at] != '\0')
    {
        size_t end = at;
        while (end < list.size() && list[end] != '\0')
            end++;
        names.emplace_back(CString(&list[at], static_cast<int>(end - at)));
        at = end + 1;
    }
    return names;
}

int CShellFileOp::Copy()
{
    const std::vector<CString> sources = Names(m_sources);
    const std::vector<CString> targets = Names(m_targets);
    if (targets.empty())
        return kBadTarget;
    std::error_code ec;
    // A single target that is not an existing folder, or cannot be examined, counts as a file name
    // and so needs exactly one source.
    const bool intoFolder = targets.size() == 1 && fs::is_directory(targets[0].GetString(), ec);
    if (!intoFolder && targets.size() != sources.size())
        return kBadTarget;
    for (size_t i = 0; i < sources.size(); i++)
    {
        const fs::path from(sources[i].GetString());
        if (!fs::is_regular_file(from, ec))
            return kMissingSource;
        const fs::path to = intoFolder ? fs::path(targets[0].GetString()) / from.filename()
                                       : fs::path(targets[i].GetString());
        if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
            return kCopyFailed;
    }
    return 0;
}
