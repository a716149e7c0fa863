// CFile: an unbuffered binary file opened by path (Windows or POSIX form),
// with the framework's open flags. Memory files are in MemFile.h, the
// buffered typed reader and writer over either is CArchive (Archive.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/base/Exception.h"
#include "platform/base/String.h"

class CFile
{
public:
    // Open flags, combined with |. One access mode, optional creation and
    // type bits. The share and os* bits are accepted and ignored: POSIX has
    // no share modes, and the descriptor never passes to a child process.
    enum OpenFlags : unsigned
    {
        modeRead         = 0x00000,
        modeWrite        = 0x00001,
        modeReadWrite    = 0x00002,
        shareCompat      = 0x00000,
        shareExclusive   = 0x00010,
        shareDenyWrite   = 0x00020,
        shareDenyRead    = 0x00030,
        shareDenyNone    = 0x00040,
        modeNoInherit    = 0x00080,
        modeCreate       = 0x01000,     // create, truncating an existing file...
        modeNoTruncate   = 0x02000,     // ...unless this is given too
        typeText         = 0x04000,     // no line-end translation here: same as binary
        typeBinary       = 0x08000,
        osNoBuffer       = 0x10000,
        osWriteThrough   = 0x20000,
        osRandomAccess   = 0x40000,
        osSequentialScan = 0x80000,
    };

    enum SeekPosition
    {
        begin   = 0,
        current = 1,
        end     = 2,
    };

    CFile() = default;
    // Opens or throws CFileException.
    CFile(const char* path, unsigned flags);
    // Closes the file; errors on closing are dropped (call Close to see them).
    virtual ~CFile();

    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // The path is mapped with MapToPosixPath. Answers false and fills
    // *pError (when given) instead of throwing; a file already open is
    // closed first.
    virtual bool Open(const char* path, unsigned flags, CFileException* pError = nullptr);
    // Opens an existing file for binary reading, and only a regular file: a
    // FIFO, a device, a socket or a folder is refused at once, with an error
    // saying it is not a regular file (a FIFO without a writer never blocks
    // the caller). Every reader of files that a user or a schematic names
    // (waves, sample sets, tables, texts, modules) opens through here.
    bool OpenForReading(const char* path, CFileException* pError = nullptr);

    // Reads up to count bytes; fewer only at the end of the file.
    virtual size_t   Read(void* pBuffer, size_t count);
    // Writes all count bytes or throws (diskFull when the disk is full).
    virtual void     Write(const void* pBuffer, size_t count);
    // Answers the new position. A position before the start throws badSeek;
    // one past the end is allowed (a later write fills the gap with zeros).
    virtual uint64_t Seek(int64_t offset, SeekPosition from);
    uint64_t         SeekToBegin() { return Seek(0, begin); }
    uint64_t         SeekToEnd() { return Seek(0, end); }
    virtual uint64_t GetPosition() const;
    virtual uint64_t GetLength() const;
    // Truncates or extends with zeros; the position does not move.
    virtual void     SetLength(uint64_t length);
    // Commits written data to the device.
    virtual void     Flush();
    // Closes; throws when the system reports a failure (data may be lost).
    virtual void     Close();
    // Closes and ignores every error.
    virtual void     Abort();
    virtual bool     IsOpen() const { return m_fd >= 0; }

    // Whether GetLength answers the real amount of data (a regular file, a
    // memory file), so that a reader may check a stored length against it.
    virtual bool     HasKnownLength() const { return m_fd >= 0 && m_isRegular; }

    // The path as given to Open, in the caller's form.
    const CString&   GetFilePath() const { return m_path; }

    // Deletes / renames a file by path (both mapped); throw CFileException.
    static void      Remove(const char* path);
    static void      Rename(const char* oldPath, const char* newPath);

protected:
    // Throw the CFileException of errno osError (with its usual cause, or
    // the one given), naming this file's path.
    [[noreturn]] void ThrowOsError(int osError, const char* what) const;
    [[noreturn]] void ThrowFileError(CFileException::Cause cause, int osError, const char* what) const;

private:
    bool             OpenChecked(const char* path, unsigned flags, bool regularOnly, CFileException* pError);
    void             ThrowIfClosed() const;

    int     m_fd = -1;
    bool    m_isRegular = false;
    bool    m_canRead = false;
    bool    m_canWrite = false;
    CString m_path;
};

// What ReadWholeFile takes at most unless told otherwise: text, preset and
// instrument files are far smaller; a larger one is refused, not read into
// memory.
constexpr uint64_t kWholeFileByteLimit = uint64_t(256) << 20;

// The whole of a regular file (opened with CFile::OpenForReading) into
// *pBytes. False, with *pError filled when given, when it does not open, is
// larger than maxBytes (also when it grows past it while read) or a read
// fails; *pBytes is then left alone.
bool ReadWholeFile(const char* path, std::string* pBytes, CFileException* pError = nullptr,
                   uint64_t maxBytes = kWholeFileByteLimit);

// The cause that an errno value gives a file exception.
CFileException::Cause FileCauseFromErrno(int osError);
