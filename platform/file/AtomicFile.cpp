// WriteFileAtomically: a new file's bytes in a locked temporary file
// beside it, made durable and renamed over it.
#include "platform/file/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// mkdir -p, private to the user for the parts it makes.
bool MakeFolders(const std::string& folder)
{
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    const std::string parent = FolderOf(folder);
    if (parent != folder && !MakeFolders(parent))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// The writer of a temporary file holds an exclusive flock on it until it is
// renamed or removed; the lock goes with the process, so a temporary file
// that nobody holds was left behind by a save that was killed.
bool IsLockedByOthers(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) != 0;
}

// True when name still names the file open at fd (not removed or replaced
// since it was opened).
bool NamesOpenFile(const std::string& name, int fd)
{
    struct stat named, open;
    return ::lstat(name.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev
           && named.st_ino == open.st_ino;
}

// Removes PATH.tmp-* files in PATH's folder that belong to no live save:
// regular files that no process holds locked.
void RemoveStaleTempFiles(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string prefix = path.substr(path.rfind('/') + 1) + ".tmp-";
    DIR* pDir = ::opendir(folder.c_str());
    if (pDir == nullptr)
        return;
    while (const dirent* pEntry = ::readdir(pDir))
    {
        if (std::strncmp(pEntry->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        const std::string name = folder + "/" + pEntry->d_name;
        const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !IsLockedByOthers(fd) && NamesOpenFile(name, fd))
            ::unlink(name.c_str());
        ::close(fd);
    }
    ::closedir(pDir);
}

// A new temporary file beside path, open and locked by this process (see
// RemoveStaleTempFiles); -1 with errno set on failure.
int CreateLockedTempFile(const std::string& path, std::string* pTemp)
{
    // Another save may remove a file in the moment between its creation and
    // its lock: then the name no longer names it, and a new one is made.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string temp = path + ".tmp-XXXXXX";
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX) == 0 && NamesOpenFile(temp, fd))
        {
            *pTemp = temp;
            return fd;
        }
        const int error = errno;
        ::close(fd);
        if (error != ENOENT)
            ::unlink(temp.c_str());
    }
    errno = EAGAIN;
    return -1;
}

// The mode the temporary file takes before it replaces path: the one it
// replaces, or a new document's usual one. 0600 (the temporary file's) for
// private files.
bool SetReplacementMode(int fd, const std::string& path, AtomicFileMode mode)
{
    if (mode == AtomicFileMode::privateFile)
        return true;
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0)
        return ::fchmod(fd, existing.st_mode & 07777) == 0;
    return ::fchmod(fd, 0666 & ~static_cast<mode_t>(CurrentUmask())) == 0;
}
}

unsigned CurrentUmask()
{
    // umask() itself only answers by setting a new mask: the kernel's own
    // report is read instead.
    unsigned mask = 077;
    if (FILE* pStatus = std::fopen("/proc/self/status", "re"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, pStatus) != nullptr)
        {
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        }
        std::fclose(pStatus);
    }
    return mask & 0777;
}

// A reader sees the old file or the new one, never a part; after a crash the
// disk holds one of them, and perhaps a temporary file that the next save
// removes. On failure errno tells why and no file is left over.
bool WriteFileAtomically(const std::string& path, const std::string& text, AtomicFileMode mode)
{
    const std::string folder = FolderOf(path);
    if (!MakeFolders(folder))
        return false;
    RemoveStaleTempFiles(path);
    std::string temp;
    const int fd = CreateLockedTempFile(path, &temp);
    if (fd < 0)
        return false;
    bool ok = SetReplacementMode(fd, path, mode) && WriteAll(fd, text) && ::fsync(fd) == 0;
    int error = errno;
    // Renamed while still open and locked: a cleaner never sees it unlocked.
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0)
    {
        ok = false;
        error = errno;
    }
    if (!ok)
        ::unlink(temp.c_str());
    // The data is on disk since fsync: what close could still report changes
    // nothing.
    ::close(fd);
    if (!ok)
    {
        errno = error;
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

