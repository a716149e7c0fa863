// A file replaced through a temporary file beside it and renamed over it, so
// that a failed save leaves the old file whole.
#pragma once
#include "platform/base/String.h"
#include "platform/file/File.h"

// Open makes the temporary file, so that a caller knows the target can be
// written before it announces a save; Commit writes it and renames it over
// the target. A replacement never committed (or failing) is removed, and the
// target stays as it was.
class CFileReplacement
{
public:
    CFileReplacement() = default;
    ~CFileReplacement();
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // False when the target cannot be written: its folder is missing or
    // read-only, its path runs through a file, or it is a folder or a file
    // its owner keeps read-only.
    bool Open(const CString& path);
    // False, with the target unchanged, when writing or renaming fails.
    bool Commit(const CString& bytes);

private:
    void Discard();

    CFile m_file;
    CString m_path;
    CString m_temporary;
};

// Open and Commit in one step.
bool SaveFileReplacing(const CString& path, const CString& bytes);
