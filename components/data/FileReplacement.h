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
    // read-only, its path runs through a file, or it is anything but a
    // regular file its user may write (a folder, a symbolic link, a FIFO, a
    // device, a read-only file). The replacement takes the old file's mode.
    bool Open(const CString& path);
    // False, with the target unchanged, when writing or renaming fails.
    bool Commit(const CString& bytes);
    // Why the last Open or Commit failed ("it is a symbolic link"), for a
    // message that names the path as its user wrote it.
    const CString& GetError() const { return m_error; }

private:
    void Discard();
    bool Fail(const CString& why);

    CFile m_file;
    CString m_path;
    CString m_temporary;
    CString m_error;
};

// Open and Commit in one step; *pError (when given) says why it failed.
bool SaveFileReplacing(const CString& path, const CString& bytes, CString* pError = nullptr);
