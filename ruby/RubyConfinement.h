// What a script may not do to the program it runs in, and the work a script
// leaves running (its own threads, the commands it starts) held to the
// component that started it.
//
// The process is the program's: calls that would end it (exit!), replace it
// (exec), copy it (fork, daemon), signal it, take over its signal handlers
// (trap), move its working folder (Dir.chdir) or switch the collector off
// for every script (GC.disable) raise SecurityError in the script instead.
// This is no sandbox (a script that loads a foreign-function library can
// still call anything): it keeps ordinary scripts from reaching the program.
//
// A script's threads are watched like its items: a thread that keeps a
// processor busy past the run limit, or takes the interpreter's memory past
// its cap, is ended and its component switched off. Commands a script runs
// get a process group of their own; the group ends when the component is
// switched off or destroyed, and with the interpreter.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <atomic>
#include <sys/types.h>
#include <vector>

class CInst;

// An interpreter value, without the interpreter's header (kept out of the
// folders that include the host).
using RubyValueWord = uintptr_t;

class CRubyConfinement
{
public:
    // Interpreter thread, once, after the program's own traps are set:
    // replaces the calls scripts may not make and starts noting threads.
    void Install();

    // The component a script's work started now belongs to: the running
    // item's on the interpreter's main thread, a thread's own owner on a
    // script thread. Interpreter thread (any of its Ruby threads).
    CInst* OwnerOfCurrent(CInst* pRunningItem);
    void AdoptThread(RubyValueWord thread, CInst* pOwner);
    // An owner as a script may carry it (a number, 0 for none): a thread
    // is told its owner by it before its first step. A component that went
    // is no token's owner any more.
    uint64_t TokenOf(CInst* pOwner);
    void AdoptThreadByToken(RubyValueWord thread, uint64_t token);
    void ThreadBegan(RubyValueWord thread, pid_t tid);
    // A child whose group the component's end also ends: only a child of
    // this process that leads its own group is taken.
    void AdoptChild(pid_t pid, CInst* pOwner);
    // Ends one child's group now (a script's wait for it was cut short).
    void EndChild(pid_t pid);

    // Any thread: the component's threads are to end (the interpreter
    // thread ends them at its next turn) and its children's groups are
    // told to end (killed if still there a second later). forget: the
    // component goes; nothing of it is switched off again.
    void EndWorkOf(CInst* pOwner, bool forget);
    // At the interpreter's end: every child's group ends now.
    void EndAllChildren();

    // Watchdog thread, about every 100 ms: measures the processor time the
    // threads ran and wanted (ran, or waited on a run queue to run), per
    // component over all its threads; when what they ran beyond a quarter
    // of a processor, or wanted beyond three quarters, adds up to the run
    // limit, they are to end. A thread that never rests ends after about the
    // run limit however busy the machine is; one that mostly waits runs on.
    // Sweeps the children told to end.
    void Watch(int64_t nowNs, int runLimitMs);
    // Interpreter thread, with the interpreter's lock, between items: ends
    // the threads to end, switches their components off, forgets ended
    // threads. True when a thread was ended for memory (its memory is to
    // be collected and measured again).
    bool Serve();
    bool NeedsServing() const { return m_serveNeeded.load(std::memory_order_acquire); }
    // Interpreter thread, after a collection found memory past the cap:
    // when the running thread is a script's own, it is to end.
    void CurrentThreadPastMemoryCap();

private:
    enum class EndReason
    {
        None,
        Owner,      // its component was switched off or went
        Time,       // it kept a processor busy too long
        Memory,     // it took the interpreter's memory past the cap
    };
    struct CThreadUseMark
    {
        int64_t ranNs = -1;         // -1: not measured yet
        int64_t wantedNs = -1;
    };
    struct CThreadEntry
    {
        RubyValueWord thread = 0;   // kept from the collector while listed
        pid_t tid = 0;              // 0 until the thread began
        CInst* pOwner = nullptr;
        CThreadUseMark lastUse;     // processor time it ran and wanted
        EndReason end = EndReason::None;
        bool ended = false;         // told to end (killed)
    };
    struct CChildEntry
    {
        pid_t pgid = 0;
        CInst* pOwner = nullptr;
        int64_t toldAtNs = 0;       // 0: running; else told to end then
    };

    CThreadEntry& EntryOf(RubyValueWord thread);
    void TellChildToEnd(CChildEntry& child, int64_t nowNs);

    std::recursive_mutex m_lock;    // a switch-off from Serve ends the component's work again
    std::list<CThreadEntry> m_threads;
    std::vector<CChildEntry> m_children;
    std::map<uint64_t, CInst*> m_tokens;
    // The watchdog's: processor time beyond its share (Watch), per
    // component with threads running (null: threads of no component).
    std::map<CInst*, int64_t> m_excessNs;
    int64_t m_lastWatchNs = 0;
    uint64_t m_nextToken = 1;
    std::atomic<bool> m_serveNeeded { false };
};
