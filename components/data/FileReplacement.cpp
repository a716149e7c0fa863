// CFileReplacement: the temporary file beside the target, made before
// anything is announced and renamed over the target once written.
#include "components/data/FileReplacement.h"

#include "platform/file/PosixPath.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// What stands at the target: nothing (it is created), a regular file its
// user may write (replaced, keeping its mode), or something a save must not
// replace. A rename would replace anything, whatever its mode, and a link
// would lose its target's place, so they are refused here with the reason.
struct CTarget
{
    bool exists = false;
    mode_t mode = 0;
    const char* refusal = nullptr;
};

CTarget InspectTarget(const CString& path)
{
    CTarget target;
    const std::string posix = MapToPosixPath(path);
    struct stat info;
    if (::lstat(posix.c_str(), &info) != 0)
        return target;
    target.exists = true;
    target.mode = info.st_mode & 07777;
    if (S_ISLNK(info.st_mode))
        target.refusal = "it is a symbolic link";
    else if (S_ISDIR(info.st_mode))
        target.refusal = "it is a folder";
    else if (!S_ISREG(info.st_mode))
        target.refusal = "it is not a regular file";
    else if (::faccessat(AT_FDCWD, posix.c_str(), W_OK, AT_EACCESS) != 0)
        target.refusal = "it is read-only";
    return target;
}

}

CFileReplacement::~CFileReplacement()
{
    Discard();
}

bool CFileReplacement::Open(const CString& path)
{
    Discard();
    m_error.Empty();
    m_path = path;
    const CTarget target = InspectTarget(path);
    if (target.refusal)
        return Fail(target.refusal);
    static std::atomic<unsigned> s_counter { 0 };
    CString temporary;
    temporary.Format("%s.tmp-%d-%u", path.GetString(), static_cast<int>(getpid()), s_counter.fetch_add(1));
    CFileException error(CFileException::none, 0, "");
    if (!m_file.Open(temporary, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error))
        return Fail(CString("cannot create a file in its folder (") + std::strerror(error.m_lOsError) + ")");
    m_temporary = temporary;
    // The replacement keeps what the owner allowed of the old file (a
    // private 0600 file stays private).
    if (target.exists && ::chmod(MapToPosixPath(temporary).c_str(), target.mode) != 0)
        return Fail(CString("cannot keep its mode (") + std::strerror(errno) + ")");
    return true;
}

bool CFileReplacement::Fail(const CString& why)
{
    Discard();
    m_error = why;
    return false;
}

bool CFileReplacement::Commit(const CString& bytes)
{
    if (!m_file.IsOpen())
        return false;
    try
    {
        m_file.Write(bytes.GetString(), static_cast<size_t>(bytes.GetLength()));
        m_file.Flush();
        m_file.Close();
        CFile::Rename(m_temporary, m_path);
        m_temporary.Empty();
        return true;
    }
    catch (const CException& e)
    {
        return Fail(e.what());
    }
}

void CFileReplacement::Discard()
{
    m_file.Abort();
    if (m_temporary.IsEmpty())
        return;
    try
    {
        CFile::Remove(m_temporary);
    }
    catch (const CException&)
    {
    }
    m_temporary.Empty();
}

bool SaveFileReplacing(const CString& path, const CString& bytes, CString* pError)
{
    CFileReplacement file;
    if (file.Open(path) && file.Commit(bytes))
        return true;
    if (pError)
        *pError = file.GetError();
    return false;
}
