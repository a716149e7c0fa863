// Starting programs: a child process whose standard output and error go
// into one pipe the caller reads, command-line text split into arguments by
// shell quoting rules (no shell ever runs), and reaping of children left to
// run on. Opening documents and URLs with the desktop's default handler is
// DefaultHandler.h.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// Splits text into arguments as a POSIX shell would quote them ('single',
// "double", backslash escapes), without expanding anything. False with a
// reason for text that does not parse (an unbalanced quote).
bool SplitCommandLine(const std::string& text, std::vector<std::string>* pArgs, std::string* pError);

// The full path of the program name as PATH finds it (an executable file);
// empty when none is found.
std::string FindProgramOnPath(const std::string& name);

// One started program. Standard input reads nothing (/dev/null); standard
// output and standard error share the pipe. Any thread; one object is used
// by one thread at a time.
class CChildProcess
{
public:
    // program: a POSIX path, or a name without '/' looked up in PATH; it is
    // also argv[0]. args follow it. workDir empty: the caller's folder. Null,
    // with *pError set, when the program cannot be started.
    static std::unique_ptr<CChildProcess> Start(const std::string& program, const std::vector<std::string>& args,
                                                const std::string& workDir, std::string* pError);
    // A program neither waited for nor released is released.
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Reads the pipe until the program has ended, then reaps it. Answers the
    // first maxBytes read; the rest is read and dropped (*pCut tells), so a
    // chatty program never fills memory nor blocks on a full pipe. What a
    // process the program left running still writes into the pipe is
    // drained and dropped on a thread of its own, and does not hold the
    // answer back.
    std::string ReadToEnd(size_t maxBytes = SIZE_MAX, bool* pCut = nullptr);
    // As ReadToEnd, for at most limit: a program still running then is
    // killed (SIGKILL) and reaped, and *pTimedOut is set. Answers what it
    // wrote until it ended.
    std::string ReadToEndWithin(std::chrono::milliseconds limit, bool* pTimedOut, size_t maxBytes = SIZE_MAX);
    // The program's exit status after ReadToEnd (as waitpid reports it).
    int GetWaitStatus() const { return m_waitStatus; }
    pid_t GetPid() const { return m_pid; }
    // Lets the program run on: a detached reaper drains the pipe, keeping
    // nothing (so the program never writes into a closed one), and reaps it
    // when it ends.
    void Release();

private:
    CChildProcess(pid_t pid, int readFd) : m_pid(pid), m_readFd(readFd) {}
    // limit below zero: no limit.
    std::string Drain(size_t maxBytes, bool* pCut, std::chrono::milliseconds limit, bool* pTimedOut);

    pid_t m_pid;
    int m_readFd;
    int m_waitStatus = 0;
    bool m_done = false;
};
