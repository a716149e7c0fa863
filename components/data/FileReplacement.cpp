// CFileReplacement: the temporary file beside the target, made before
// anything is announced and renamed over the target once written.
#include "components/data/FileReplacement.h"

#include "platform/file/PosixPath.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A rename replaces a file whatever its mode; a target that may not be
// opened for writing is refused here so that its owner's protection holds.
bool MayReplace(const CString& path)
{
    const std::string target = MapToPosixPath(path);
    struct stat info;
    if (::stat(target.c_str(), &info) != 0)
        return true;
    return !S_ISDIR(info.st_mode) && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

}

CFileReplacement::~CFileReplacement()
{
    Discard();
}

bool CFileReplacement::Open(const CString& path)
{
    Discard();
    if (!MayReplace(path))
        return false;
    static std::atomic<unsigned> s_counter { 0 };
    CString temporary;
    temporary.Format("%s.tmp-%d-%u", path.GetString(), static_cast<int>(getpid()), s_counter.fetch_add(1));
    if (!m_file.Open(temporary, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return false;
    m_path = path;
    m_temporary = temporary;
    return true;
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
    catch (const CException&)
    {
        Discard();
        return false;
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

bool SaveFileReplacing(const CString& path, const CString& bytes)
{
    CFileReplacement file;
    return file.Open(path) && file.Commit(bytes);
}
