// Child processes over posix_spawn with one output pipe.
#include "platform/process/ChildProcess.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <csignal>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
// Reads fd to its end, keeping nothing.
void DiscardPipe(int fd)
{
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        break;
    }
}

// Keeps what fits under the cap, drops the rest.
void KeepUpTo(std::string* pText, const char* pData, size_t length, size_t maxBytes, bool* pCut)
{
    // The inner min keeps the subtraction from wrapping. With a cap of 10, 8 bytes held and 5
    // arriving, room is 2: two bytes are appended and *pCut is set.
    const size_t room = maxBytes - std::min(maxBytes, pText->size());
    pText->append(pData, std::min(room, length));
    if (length > room)
        *pCut = true;
}

int Reap(pid_t pid)
{
    int status = 0;
    // A signal can interrupt the wait, so EINTR retries; any other failure ends the loop with
    // status still 0.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return status;
}

// A descriptor that becomes readable when the process ends; -1 where the
// kernel has none (then the program is asked after every quiet while).
int OpenProcessHandle(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Whether the program has ended, without reaping it.
bool HasEnded(pid_t pid, int pidFd)
{
    if (pidFd >= 0)
    {
        pollfd ended { pidFd, POLLIN, 0 };
        return poll(&ended, 1, 0) > 0;
    }
    siginfo_t info {};
    // WNOWAIT leaves the child for Reap to collect. WNOHANG makes waitid succeed even when nothing
    // has ended, so only si_pid, zeroed beforehand, tells the two cases apart.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}
}

bool SplitCommandLine(const std::string& text, std::vector<std::string>* pArgs, std::string* pError)
{
    pArgs->clear();
    // GLib reports blank text as an error; here it means an empty argument list.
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

std::string FindProgramOnPath(const std::string& name)
{
    gchar* pFound = g_find_program_in_path(name.c_str());
    const std::string found = pFound ? pFound : "";
    g_free(pFound);
    return found;
}

std::unique_ptr<CChildProcess> CChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                                                    const std::string& workDir, std::string* pError)
{
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of other programs started meanwhile; a stray copy of the
    // write end would hold off end of file. The dup2 copies on 1 and 2 do not carry the flag.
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
    // The folder changes in the child only. The program is executed after these actions, so a
    // relative path with a slash is resolved from workDir.
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

    // The pointers borrow from program and args, which outlive the spawn call; the list must end
    // in a null pointer.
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
    // The parent has to drop its own write end, or reading would never reach end of file.
    close(fds[1]);
    // The spawn functions return the error number instead of setting errno, hence
    // strerror(result).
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

std::string CChildProcess::ReadToEnd(size_t maxBytes, bool* pCut)
{
    return Drain(maxBytes, pCut, std::chrono::milliseconds(-1), nullptr);
}

std::string CChildProcess::ReadToEndWithin(std::chrono::milliseconds limit, bool* pTimedOut, size_t maxBytes)
{
    *pTimedOut = false;
    // Drain takes a negative limit as unlimited, so one is raised to 0 here.
    return Drain(maxBytes, nullptr, std::max(limit, std::chrono::milliseconds(0)), pTimedOut);
}

// Works in two phases: poll and read until the program ends or the pipe closes, then collect what
// is left without blocking. Both phases go on reading past maxBytes, so the program cannot stall
// on a full pipe.
std::string CChildProcess::Drain(size_t maxBytes, bool* pCut, std::chrono::milliseconds limit, bool* pTimedOut)
{
    const bool bounded = limit.count() >= 0;
    const auto deadline = std::chrono::steady_clock::now() + (bounded ? limit : std::chrono::milliseconds(0));
    bool killed = false;
    bool cut = false;
    std::string text;
    // A second call, or one after Release, answers empty text: the descriptor and the process are
    // no longer this object's.
    if (m_done)
        return text;
    m_done = true;
    const int pidFd = OpenProcessHandle(m_pid);
    char buffer[4096];
    bool atEnd = false;         // every writer closed the pipe
    while (!atEnd)
    {
        pollfd watched[2] = { { m_readFd, POLLIN, 0 }, { pidFd, POLLIN, 0 } };
        // Without a process handle the program is asked every 50 ms.
        int wait = pidFd >= 0 ? -1 : 50;
        if (bounded && !killed)
        {
            // Rounded up: cut down, the last part of a millisecond would end
            // the program before its time.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
            {
                // Its end is then seen like any other.
                kill(m_pid, SIGKILL);
                // Turns the deadline branch off, so later passes wait for the end of the killed
                // process instead of killing it again.
                killed = true;
                *pTimedOut = true;
                continue;
            }
            // Long limits are waited out in slices of at most a second, which also fits poll's
            // int: 2500 ms becomes about 1000, 1000 and 500.
            const int leftMs = static_cast<int>(std::min<long long>(left, 1000));
            wait = wait < 0 ? leftMs : std::min(wait, leftMs);
        }
        if (poll(watched, pidFd >= 0 ? 2 : 1, wait) < 0 && errno != EINTR)
            break;
        // Asked before reading, because end of file may not come while another process holds the
        // pipe. Output still unread is picked up by the loop below.
        if (HasEnded(m_pid, pidFd))
            break;
        // When the last writer closes, poll may report POLLHUP without POLLIN; the read then
        // returns 0 and sets atEnd. After EINTR revents is still zero and the loop just goes
        // round.
        if (!(watched[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = read(m_readFd, buffer, sizeof buffer);
        if (n > 0)
            KeepUpTo(&text, buffer, static_cast<size_t>(n), maxBytes, &cut);
        else if (n == 0 || errno != EINTR)
            atEnd = true;
    }
    if (pidFd >= 0)
        close(pidFd);
    // The program has ended: what it wrote last is in the pipe already.
    fcntl(m_readFd, F_SETFL, fcntl(m_readFd, F_GETFL) | O_NONBLOCK);
    // Being non-blocking, the read fails once the pipe is empty but still held open elsewhere,
    // which ends the loop. A read of 0 also ends it, with atEnd left false; the drainer below then
    // meets the end at once and closes fd.
    for (ssize_t n; !atEnd && (n = read(m_readFd, buffer, sizeof buffer)) != 0;)
    {
        if (n > 0)
            KeepUpTo(&text, buffer, static_cast<size_t>(n), maxBytes, &cut);
        else if (errno != EINTR)
            break;
    }
    // Reaping comes after the kill above, since a reaped pid may be given to another process.
    m_waitStatus = Reap(m_pid);
    // A process the program left holding the pipe writes on into a drainer.
    const int fd = m_readFd;
    if (atEnd)
        close(fd);
    else
    {
        // Blocking mode is restored so that DiscardPipe sleeps between writes; otherwise its first
        // empty read would end it and close the pipe under the remaining writer.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        std::thread([fd]() {
            DiscardPipe(fd);
            close(fd);
        }).detach();
    }
    if (pCut)
        *pCut = cut;
    return text;
}

void CChildProcess::Release()
{
    if (m_done)
        return;
    m_done = true;
    // The thread gets copies, not this, because the destructor calls Release and the object may be
    // gone while the program still runs.
    const pid_t pid = m_pid;
    const int fd = m_readFd;
    std::thread([pid, fd]()
    {
        // Draining comes before reaping: a program blocked on a full pipe would never end, and
        // waitpid would wait for ever.
        DiscardPipe(fd);
        close(fd);
        Reap(pid);
    }).detach();
}
