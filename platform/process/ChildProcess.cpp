// Child processes over posix_spawn with one output pipe.
#include "platform/process/ChildProcess.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
std::string DrainPipe(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
        {
            text.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    return text;
}

int Reap(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return status;
}
}

bool SplitCommandLine(const std::string& text, std::vector<std::string>* pArgs, std::string* pError)
{
    pArgs->clear();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return true;
    gint count = 0;
    gchar** argv = nullptr;
    GError* pGError = nullptr;
    if (!g_shell_parse_argv(text.c_str(), &count, &argv, &pGError))
    {
        if (pError)
            *pError = pGError ? pGError->message : "the arguments cannot be split";
        g_clear_error(&pGError);
        return false;
    }
    for (gint i = 0; i < count; i++)
        pArgs->push_back(argv[i]);
    g_strfreev(argv);
    return true;
}

std::unique_ptr<CChildProcess> CChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                                                    const std::string& workDir, std::string* pError)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
    {
        if (pError)
            *pError = std::strerror(errno);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const bool search = program.find('/') == std::string::npos;
    const int result = search ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                              : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (result != 0)
    {
        close(fds[0]);
        if (pError)
            *pError = std::strerror(result);
        return nullptr;
    }
    return std::unique_ptr<CChildProcess>(new CChildProcess(pid, fds[0]));
}

CChildProcess::~CChildProcess()
{
    if (!m_done)
        Release();
}

std::string CChildProcess::ReadToEnd()
{
    if (m_done)
        return std::string();
    std::string text = DrainPipe(m_readFd);
    close(m_readFd);
    m_waitStatus = Reap(m_pid);
    m_done = true;
    return text;
}

void CChildProcess::Release()
{
    if (m_done)
        return;
    m_done = true;
    const pid_t pid = m_pid;
    const int fd = m_readFd;
    std::thread([pid, fd]()
    {
        DrainPipe(fd);
        close(fd);
        Reap(pid);
    }).detach();
}
