// CShellFileOp: copies files the way the exporter asks for them: lists of
// source and target names, each name zero-terminated and each list ended by
// a further zero byte. One target that is a folder takes every source by its
// own name; otherwise targets pair with sources in order (one source, one
// target file). Existing files are replaced without asking. One stack
// object per copy; main thread.
#pragma once
#include "platform/base/String.h"

#include <vector>

class CShellFileOp
{
public:
    // Results of Copy besides 0 (done).
    enum Result
    {
        kMissingSource = 2,     // a source file does not exist or is no file
        kBadTarget = 3,         // no target, or targets that do not pair with the sources
        kCopyFailed = 5,        // the file system refused a copy
    };
    static constexpr unsigned kFilesOnlyNoConfirmation = 0x90;

    void SetFlags(unsigned flags) { m_flags = flags; }
    unsigned GetFlags() const { return m_flags; }
    // Appends the name and keeps the list's final zero after it.
    void AddFile(bool toTarget, const CString& path);
    // Runs the copy; 0 when every file arrived, else a Result (the files
    // before the failing one stay copied).
    int Copy();

    // The list bytes: names, each with its zero, then one more zero; empty
    // before the first name.
    const std::vector<char>& GetSourceList() const { return m_sources; }
    const std::vector<char>& GetTargetList() const { return m_targets; }

private:
    static std::vector<CString> Names(const std::vector<char>& list);

    unsigned m_flags = 0;
    std::vector<char> m_sources;
    std::vector<char> m_targets;
};
