// RunPluginTrial: a plug-in's first steps in a child process, so that a
// crash or a hang costs the child, not the program.
#include "platform/vst/HostedPlugin.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const char* const kNoProcess = "the plug-in could not be tried: no process for it";
const char* const kLost = "the plug-in's trial run was lost";
const char* const kStopped = "the plug-in's trial was stopped";
}

bool IsTrialVerdict(const std::string& answer)
{
    return answer != kNoProcess && answer != kLost && answer != kStopped;
}

std::string RunPluginTrial(const std::function<int()>& child, int timeoutMs, const std::string& what,
                           const std::function<std::string(int)>& explain, bool* pHung,
                           const std::atomic<bool>* pCancel)
{
    if (pHung)
        *pHung = false;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        return kNoProcess;
    if (pid == 0)
    {
        // The child goes with the thread that waits for it: a program
        // ending during a trial (which may run on a worker) leaves no hung
        // plug-in behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // The child only runs the plug-in, then leaves at once: none of the
        // parent's exit work runs here. A fault is the plug-in's: the child
        // dies of its signal, whatever handlers the host set up.
        for (const int fault : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT })
            signal(fault, SIG_DFL);
        _exit(child());
    }
    int status = 0;
    // The limit is the clock's, not a count of naps: a loaded machine
    // wakes late from each, and the trial must still end when it says.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return kLost;
        if (pCancel && *pCancel)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return kStopped;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            if (pHung)
                *pHung = true;
            return "the plug-in hung: it did not finish " + what + " within " + std::to_string(timeoutMs / 1000) +
                   " seconds";
        }
        usleep(10000);
    }
    if (WIFSIGNALED(status))
        return "the plug-in crashed in " + what + " (signal " + std::to_string(WTERMSIG(status)) + ")";
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 0)
        return std::string();
    const std::string text = explain(code);
    return text.empty() ? "the plug-in's trial run ended abnormally" : text;
}

bool RunsCleanOnSilence(CHostedPlugin& plugin, int maxBlock)
{
    const size_t length = size_t(std::max(maxBlock, 1));
    std::vector<std::vector<float>> ins(size_t(plugin.GetNumInputs()), std::vector<float>(length, 0.0f));
    std::vector<std::vector<float>> outs(size_t(plugin.GetNumOutputs()), std::vector<float>(length, 0.0f));
    std::vector<float*> pIns, pOuts;
    for (auto& b : ins)
        pIns.push_back(b.data());
    for (auto& b : outs)
        pOuts.push_back(b.data());
    const int frames = std::min(int(length), 512);
    for (int block = 0; block < 16; block++)
    {
        plugin.Process(pIns.data(), pOuts.data(), frames);
        for (auto& b : outs)
        {
            if (!AllSamplesFinite(b.data(), frames))
                return false;
        }
    }
    return true;
}
