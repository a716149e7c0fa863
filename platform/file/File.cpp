// CFile over a POSIX file descriptor, and the errno-to-cause table that
// every file error goes through. Path mapping is PosixPath.cpp's.
#include "platform/file/File.h"
#include "platform/file/PosixPath.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace
{
// Wraps a POSIX descriptor and turns failed system calls into CFileException objects that carry a
// cause, the errno value and a message naming the path. Both ways of opening meet in OpenChecked,
// which maps the path, translates the flags and stores the descriptor and access rights only after
// its checks pass. The other operations test that stored state first, then throw through
// ThrowOsError or ThrowFileError, while opening and ReadWholeFile fill the caller's exception
// object and answer false.
std::string OsErrorText(int osError)
{
    return std::generic_category().message(osError);
}

// The cause is given apart from osError because the table does not always fit: reading a
// write-only file reports accessDenied with EBADF, which FileCauseFromErrno would call
// invalidFile.
CFileException MakeFileException(CFileException::Cause cause, int osError, const char* path, const char* what)
{
    // Named as a person reads the path.
    std::string message = "\"";
    message += PathForDisplay(path);
    message += "\": ";
    message += what;
    message += ": ";
    message += OsErrorText(osError);
    return CFileException(cause, osError, std::move(message));
}

CFileException MakeFileException(int osError, const char* path, const char* what)
{
    return MakeFileException(FileCauseFromErrno(osError), osError, path, what);
}

// Answers -1 for an impossible access mode, which OpenChecked reports as EINVAL. Share, type and
// os bits fall away here. For example, modeCreate | modeWrite becomes O_CLOEXEC | O_WRONLY |
// O_CREAT | O_TRUNC.
int OpenFlagsFor(unsigned flags)
{
    int posixFlags = O_CLOEXEC;
    switch (flags & 3u)
    {
    case CFile::modeRead:      posixFlags |= O_RDONLY; break;
    case CFile::modeWrite:     posixFlags |= O_WRONLY; break;
    case CFile::modeReadWrite: posixFlags |= O_RDWR;   break;
    default:                   return -1;               // both access bits: no such mode
    }
    if (flags & CFile::modeCreate)
    {
        posixFlags |= O_CREAT;
        // modeNoTruncate counts only together with modeCreate; without modeCreate nothing is
        // truncated anyway.
        if (!(flags & CFile::modeNoTruncate))
            posixFlags |= O_TRUNC;
    }
    return posixFlags;
}
}

CFileException::Cause FileCauseFromErrno(int osError)
{
    switch (osError)
    {
    case 0:             return CFileException::none;
    case ENOENT:        return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:         return CFileException::badPath;
    case EMFILE:
    case ENFILE:        return CFileException::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:        return CFileException::accessDenied;
    case EBADF:         return CFileException::invalidFile;
    case ESPIPE:
    case EOVERFLOW:     return CFileException::badSeek;
    case EIO:           return CFileException::hardIO;
    case ETXTBSY:
    case EBUSY:         return CFileException::sharingViolation;
    case ENOLCK:        return CFileException::lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:         return CFileException::diskFull;
    default:            return CFileException::genericException;
    }
}

CFile::CFile(const char* path, unsigned flags)
{
    // A placeholder for Open to overwrite; its cause none is never thrown, since every false
    // answer from Open fills it first.
    CFileException error(CFileException::none, 0, std::string());
    if (!Open(path, flags, &error))
        throw error;
}

CFile::~CFile()
{
    // Abort, not Close, because Close can throw and an exception leaving a destructor ends the
    // program. At this point the virtual call reaches CFile's own version, so a derived class must
    // release its resources in its own destructor.
    Abort();
}

bool CFile::Open(const char* path, unsigned flags, CFileException* pError)
{
    return OpenChecked(path, flags, false, pError);
}

bool CFile::OpenForReading(const char* path, CFileException* pError)
{
    return OpenChecked(path, modeRead | typeBinary, true, pError);
}

bool CFile::OpenChecked(const char* path, unsigned flags, bool regularOnly, CFileException* pError)
{
    // The earlier file is gone even when the new open fails; m_fd then stays -1.
    Abort();
    m_path = path;
    const std::string posixPath = MapToPosixPath(path);
    int posixFlags = OpenFlagsFor(flags);
    // Without a writer, opening a FIFO waits for one: a reader that takes
    // regular files only must not hang there before it can refuse it.
    if (regularOnly && posixFlags >= 0)
        posixFlags |= O_NONBLOCK;

    // From here on osError 0 means that fd is open and, after the fstat below, that info is
    // filled.
    int osError = 0;
    int fd = -1;
    if (posixFlags < 0 || posixPath.empty())
        osError = posixPath.empty() ? ENOENT : EINVAL;
    else
    {
        do
            fd = ::open(posixPath.c_str(), posixFlags, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            osError = errno;
    }

    struct stat info = {};
    if (fd >= 0 && ::fstat(fd, &info) != 0)
        osError = errno;
    else if (fd >= 0 && S_ISDIR(info.st_mode))
        osError = EISDIR;               // a folder is no file, whatever open() allowed

    // Written out by hand, with errno 0, because no system call failed and MakeFileException would
    // append the system's text for an error that did not happen.
    if (osError == 0 && regularOnly && !S_ISREG(info.st_mode))
    {
        ::close(fd);
        if (pError)
            *pError = CFileException(CFileException::accessDenied, 0,
                                     "\"" + PathForDisplay(path) + "\": cannot open: not a regular file");
        return false;
    }
    if (osError != 0)
    {
        // The descriptor is open here when fstat failed or the path is a folder. osError was saved
        // earlier, so close cannot disturb it.
        if (fd >= 0)
            ::close(fd);
        if (pError)
            *pError = MakeFileException(osError, path, "cannot open");
        return false;
    }
    // O_NONBLOCK served only to get past the open; later reads get a descriptor in the ordinary
    // blocking mode.
    if (regularOnly)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    m_fd = fd;
    m_isRegular = S_ISREG(info.st_mode);
    // modeRead is 0 and cannot be tested as a bit, so each right is the absence of the opposite
    // mode: modeReadWrite (2) differs from both 1 and 0 and grants both.
    m_canRead = (flags & 3u) != modeWrite;
    m_canWrite = (flags & 3u) != modeRead;
    return true;
}

bool ReadWholeFile(const char* path, std::string* pBytes, CFileException* pError, uint64_t maxBytes)
{
    CFile file;
    if (!file.OpenForReading(path, pError))
        return false;
    // Collected apart and swapped in only at the end, which keeps *pBytes unchanged on failure.
    std::string bytes;
    try
    {
        // The cause is set explicitly, as the table would turn EFBIG into diskFull.
        const CFileException tooLarge(CFileException::invalidFile, EFBIG,
                                      "\"" + std::string(path) + "\": too large to read");
        if (file.GetLength() > maxBytes)
            throw tooLarge;
        char buffer[65536];
        for (size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;)
        {
            // Checked again because the file may grow after GetLength. With maxBytes 100000, a
            // first block of 65536 leaves room for 34464 more; one byte beyond that throws.
            if (bytes.size() + n > maxBytes)
                throw tooLarge;
            bytes.append(buffer, n);
        }
    }
    catch (const CFileException& e)
    {
        if (pError)
            *pError = e;
        return false;
    }
    pBytes->swap(bytes);
    return true;
}

size_t CFile::Read(void* pBuffer, size_t count)
{
    ThrowIfClosed();
    if (!m_canRead)
        ThrowFileError(CFileException::accessDenied, EBADF, "not open for reading");
    auto* pOut = static_cast<char*>(pBuffer);
    size_t done = 0;
    // A pipe or device may deliver less than asked, so reading goes on until count is reached or
    // the file ends. ReadWholeFile relies on this: 0 means the end.
    while (done < count)
    {
        const ssize_t got = ::read(m_fd, pOut + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ThrowOsError(errno, "cannot read");
        if (got == 0)
            break;                      // end of file
        done += static_cast<size_t>(got);
    }
    return done;
}

// When this throws, some of the bytes may already be in the file and the position moved.
void CFile::Write(const void* pBuffer, size_t count)
{
    ThrowIfClosed();
    if (!m_canWrite)
        ThrowFileError(CFileException::accessDenied, EBADF, "not open for writing");
    const auto* pIn = static_cast<const char*>(pBuffer);
    size_t done = 0;
    while (done < count)
    {
        const ssize_t put = ::write(m_fd, pIn + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            ThrowOsError(errno, "cannot write");
        // Without this a write that accepts nothing would repeat forever; it is reported as a full
        // disk.
        if (put == 0)
            ThrowOsError(ENOSPC, "cannot write");
        done += static_cast<size_t>(put);
    }
}

uint64_t CFile::Seek(int64_t offset, SeekPosition from)
{
    ThrowIfClosed();
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(m_fd, offset, whence);
    // A target before the start fails with EINVAL, which the table would make genericException,
    // hence the explicit badSeek.
    if (position < 0)
        ThrowFileError(CFileException::badSeek, errno, "cannot seek");
    return static_cast<uint64_t>(position);
}

uint64_t CFile::GetPosition() const
{
    ThrowIfClosed();
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0)
        ThrowOsError(errno, "cannot tell the position");
    return static_cast<uint64_t>(position);
}

uint64_t CFile::GetLength() const
{
    ThrowIfClosed();
    struct stat info = {};
    if (::fstat(m_fd, &info) != 0)
        ThrowOsError(errno, "cannot tell the length");
    return static_cast<uint64_t>(info.st_size);
}

void CFile::SetLength(uint64_t length)
{
    ThrowIfClosed();
    if (!m_canWrite)
        ThrowFileError(CFileException::accessDenied, EBADF, "not open for writing");
    // off_t is signed, so a larger length would turn negative in the cast below.
    if (length > static_cast<uint64_t>(INT64_MAX))
        ThrowOsError(EFBIG, "cannot set the length");
    int result;
    do
        result = ::ftruncate(m_fd, static_cast<off_t>(length));
    while (result != 0 && errno == EINTR);
    if (result != 0)
        ThrowOsError(errno, "cannot set the length");
}

void CFile::Flush()
{
    ThrowIfClosed();
    // Pipes and devices cannot be synced; there is nothing to lose there.
    if (m_canWrite && ::fdatasync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        ThrowOsError(errno, "cannot flush");
}

void CFile::Close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    m_fd = -1;                          // the descriptor is gone whatever close() says
    // EINTR is neither retried nor reported: the descriptor number may already belong to another
    // open file.
    if (::close(fd) != 0 && errno != EINTR)
        ThrowOsError(errno, "cannot close");
}

void CFile::Abort()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void CFile::Remove(const char* path)
{
    const std::string posixPath = MapToPosixPath(path);
    if (::unlink(posixPath.c_str()) != 0)
        throw MakeFileException(errno, path, "cannot remove");
}

void CFile::Rename(const char* oldPath, const char* newPath)
{
    const std::string from = MapToPosixPath(oldPath);
    const std::string to = MapToPosixPath(newPath);
    // An existing file at the new path is replaced. The error names only the old path, even when
    // the new one is the cause.
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw MakeFileException(errno, oldPath, "cannot rename");
}

void CFile::ThrowIfClosed() const
{
    if (m_fd < 0)
        ThrowOsError(EBADF, "file is not open");
}

void CFile::ThrowOsError(int osError, const char* what) const
{
    throw MakeFileException(osError, m_path.GetString(), what);
}

void CFile::ThrowFileError(CFileException::Cause cause, int osError, const char* what) const
{
    throw MakeFileException(cause, osError, m_path.GetString(), what);
}
