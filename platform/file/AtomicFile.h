// WriteFileAtomically: replacing a file so that a reader, or the disk after
// a crash, sees the old bytes or the new ones, never a part of either.
#pragma once
#include <string>

// Writes bytes to PATH.tmp-XXXXXX beside path (the folders made, private to
// the user, when missing), syncs it and renames it over path; temporary
// files that a killed save left behind are removed first. On failure errno
// tells why, path is untouched and no temporary file is left.
// The mode the file gets:
enum class AtomicFileMode
{
    privateFile,    // 0600, new or not (settings, lists kept for the user)
    document,       // an existing file keeps its own mode; a new one gets
                    // 0666 less the process's umask, as any editor's file
};
bool WriteFileAtomically(const std::string& path, const std::string& bytes,
                         AtomicFileMode mode = AtomicFileMode::privateFile);

// The process's file-mode creation mask, read without changing it (so no
// other thread's file is made under a passing mask); 077 when the system
// does not tell.
unsigned CurrentUmask();
