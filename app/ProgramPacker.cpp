// The packer step of the program export.
#include "app/ProgramPacker.h"

#include "platform/file/PosixPath.h"
#include "platform/process/ChildProcess.h"
#include "settings/AppFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr size_t kKeptOutput = 4096;

// True when the file starts as an ELF program does: a packer that says it
// succeeded but left anything else would give a program that cannot start.
bool IsProgramFile(const std::string& path)
{
    unsigned char magic[4] = {};
    FILE* pFile = std::fopen(path.c_str(), "rbe");
    if (pFile == nullptr)
        return false;
    const bool read = std::fread(magic, 1, sizeof magic, pFile) == sizeof magic;
    std::fclose(pFile);
    return read && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// The last non-empty line of what the packer wrote: its own word on why.
std::string LastLine(const std::string& output)
{
    size_t end = output.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return std::string();
    const size_t start = output.find_last_of('\n', end);
    return output.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}
}

std::string CProgramPacker::FindPacker() const
{
    if (!m_program.empty())
        return m_program;
    for (const char* name : { "upx", "upx-ucl" })
    {
        const std::string found = FindProgramOnPath(name);
        if (!found.empty())
            return found;
    }
    return std::string();
}

bool CProgramPacker::RunPacker(const std::string& packer, const std::string& file, CString* pReason) const
{
    std::string error;
    // A relative name never reads as an option.
    const std::string argument = file.front() == '/' ? file : "./" + file;
    std::unique_ptr<CChildProcess> child = CChildProcess::Start(packer, { "-q", argument }, "", &error);
    if (!child)
    {
        pReason->Format("the packer %s could not be started (%s)", packer.c_str(), error.c_str());
        return false;
    }
    bool timedOut = false;
    const std::string output = child->ReadToEndWithin(m_limit, &timedOut, kKeptOutput);
    const int status = child->GetWaitStatus();
    if (timedOut)
    {
        pReason->Format("the packer did not finish within %lld s and was stopped",
                        static_cast<long long>((m_limit.count() + 999) / 1000));
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        const std::string said = LastLine(output);
        if (WIFEXITED(status))
            pReason->Format("the packer failed (status %d)", WEXITSTATUS(status));
        else
            pReason->Format("the packer was ended by signal %d", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (!said.empty())
            *pReason += CString((": " + said).c_str());
        return false;
    }
    if (!IsProgramFile(file))
    {
        *pReason = "the packer left no program";
        return false;
    }
    return true;
}

bool CProgramPacker::Pack(const CString& file, CString* pReason) const
{
    const std::string packer = FindPacker();
    if (packer.empty())
    {
        *pReason = "no packer (upx) is installed";
        return false;
    }
    // The packer works on a copy: whatever it leaves when it fails or is
    // stopped half way never reaches the program.
    const CString copy = file + ".packing";
    if (!CopyFileReplacing(file, copy))
    {
        pReason->Format("the copy to pack could not be made (%s)", std::strerror(errno));
        return false;
    }
    const std::string copyPath = MapToPosixPath(copy);
    const bool packed = RunPacker(packer, copyPath, pReason);
    if (packed && ::rename(copyPath.c_str(), MapToPosixPath(file).c_str()) == 0)
        return true;
    if (packed)
        pReason->Format("the packed program could not replace the copy (%s)", std::strerror(errno));
    ::unlink(copyPath.c_str());
    return false;
}
