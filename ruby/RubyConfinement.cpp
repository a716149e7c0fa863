// The calls a script may not make, and its threads and children held to
// its component.
#include "ruby/RubyConfinement.h"

#include "platform/process/ProcessTable.h"
#include "ruby/InstRubyEditE.h"
#include "ruby/RubyInterpreter.h"

#include <ruby.h>
#include <ruby/debug.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

static_assert(sizeof(RubyValueWord) == sizeof(VALUE), "an interpreter value fits the word the host keeps");

namespace
{

struct CRefusal
{
    const char* name;       // as defined
    const char* shown;      // as the script knows it
    const char* reason;
};

const char kEnds[] = "it would end the whole program at once";
const char kCopies[] = "it would copy the whole program (run commands with system, spawn or IO.popen)";
const char kHandlers[] = "the program's signal handlers are its own";
const char kFolder[] = "the working folder is the whole program's (use full paths)";

const CRefusal kRefusals[] = {
    { "exit!", "exit!", kEnds },
    { "exec", "exec", "it would replace the whole program (run commands with system, spawn or IO.popen)" },
    { "fork", "fork", kCopies },
    { "_fork", "fork", kCopies },
    { "daemon", "Process.daemon", "it would copy the whole program and detach it" },
    { "syscall", "syscall", "a raw system call can end or change the whole program" },
    { "trap", "trap", kHandlers },
    { "chdir", "Dir.chdir", kFolder },
    { "chroot", "Dir.chroot", kFolder },
    { "disable", "GC.disable", "the collector keeps the memory limit for every script" },
};

VALUE Refuse(int, VALUE*, VALUE)
{
    const char* name = rb_id2name(rb_frame_this_func());
    for (const CRefusal& refusal : kRefusals)
        if (name && std::strcmp(name, refusal.name) == 0)
            rb_raise(rb_eSecurityError, "%s is not allowed in a script: %s", refusal.shown, refusal.reason);
    rb_raise(rb_eSecurityError, "%s is not allowed in a script", name ? name : "this call");
    return Qnil;
}

CRubyConfinement* Confinement()
{
    CRubyInterpreter* pHost = FindRubyInterpreter();
    return pHost ? &pHost->GetConfinement() : nullptr;
}

CInst* CurrentOwner()
{
    CRubyInterpreter* pHost = FindRubyInterpreter();
    return pHost ? pHost->GetConfinement().OwnerOfCurrent(pHost->GetCurrentComponent()) : nullptr;
}

// A signal aimed at this process: at it, a thread of it (the system hands a
// thread's signal to the whole process), its group, or everyone.
bool SignalsUs(long pid)
{
    if (pid == 0 || pid == -1 || pid == long(getpid()) || pid == -long(getpgrp()))
        return true;
    return IsThreadOfThisProcess(pid);
}

int64_t ThreadCpuNs(pid_t tid)
{
    // The per-thread processor clock of a thread of this process, by its id.
    const clockid_t clock = clockid_t((~unsigned(tid) << 3) | 6);
    timespec now {};
    if (clock_gettime(clock, &now) != 0)
        return -1;
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What a thread of this process did with the processor: the time it ran,
// and that time plus what it waited on a run queue for a processor (the
// time it wanted one). A thread that never rests wants all of the time
// however little of it a busy machine gives; a thread that waits (a timer,
// input, the interpreter's lock) wants little. Where the system keeps no
// run-queue account, both are the time it ran. False: the thread is gone.
bool ReadThreadUse(pid_t tid, int64_t& ranNs, int64_t& wantedNs)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", int(tid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    char text[96] = {};
    const ssize_t got = fd >= 0 ? read(fd, text, sizeof text - 1) : -1;
    if (fd >= 0)
        close(fd);
    unsigned long long ran = 0, waited = 0;
    if (got > 0 && sscanf(text, "%llu %llu", &ran, &waited) == 2)
    {
        ranNs = int64_t(ran);
        wantedNs = int64_t(ran + waited);
        return true;
    }
    ranNs = wantedNs = ThreadCpuNs(tid);
    return ranNs >= 0;
}

int64_t MonotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

constexpr int64_t kChildGraceNs = 1000000000;

// ---- RubyEditGuard's calls from the Ruby side

VALUE GuardAdoptThread(VALUE, VALUE thread)
{
    if (CRubyConfinement* p = Confinement())
        p->AdoptThread(thread, CurrentOwner());
    return thread;
}

VALUE GuardOwnerToken(VALUE)
{
    CRubyConfinement* p = Confinement();
    return ULL2NUM(p ? p->TokenOf(CurrentOwner()) : 0);
}

VALUE GuardAdoptCurrent(VALUE, VALUE token)
{
    if (CRubyConfinement* p = Confinement(); p && RB_INTEGER_TYPE_P(token))
        p->AdoptThreadByToken(rb_thread_current(), NUM2ULL(token));
    return Qnil;
}

VALUE GuardAdoptChild(VALUE, VALUE pid)
{
    if (CRubyConfinement* p = Confinement(); p && RB_INTEGER_TYPE_P(pid))
        p->AdoptChild(pid_t(NUM2LONG(pid)), CurrentOwner());
    return pid;
}

VALUE GuardEndChild(VALUE, VALUE pid)
{
    if (CRubyConfinement* p = Confinement(); p && RB_INTEGER_TYPE_P(pid))
        p->EndChild(pid_t(NUM2LONG(pid)));
    return Qnil;
}

VALUE GuardCheckKill(VALUE, VALUE signal, VALUE pid)
{
    // Signal 0 only asks whether the process is there.
    if (RB_INTEGER_TYPE_P(signal) && NUM2LONG(signal) == 0)
        return Qnil;
    if (RB_INTEGER_TYPE_P(pid) && SignalsUs(NUM2LONG(pid)))
        rb_raise(rb_eSecurityError, "Process.kill of this program is not allowed in a script: it would signal the whole program");
    return Qnil;
}

const char kGuardSource[] = R"RUBY(
module RubyEditGuard
  # Commands run in a process group of their own, so that ending the group
  # ends all they started too; the component's end ends the group.
  def self.grouped(args)
    args = args.dup
    options = args.size > 1 && args.last.is_a?(Hash) ? args.pop.dup : {}
    options[:pgroup] = true
    args << options
  end

  module Commands
    def spawn(*args)
      Process.spawn(*args)
    end
    ruby2_keywords(:spawn)

    def system(*args)
      args = args.dup
      options = args.size > 1 && args.last.is_a?(Hash) ? args.pop.dup : {}
      exception = options.delete(:exception)
      begin
        pid = Process.spawn(*args, options)
      rescue SystemCallError
        raise if exception
        return nil
      end
      waited = false
      begin
        Process.wait(pid)
        waited = true
      ensure
        RubyEditGuard.end_child(pid) unless waited
      end
      if exception && !$?.success?
        raise RuntimeError, "Command failed with #{$?.to_s.sub(/\Apid \d+ /, '')}: #{args.grep(String).join(' ')}"
      end
      $?.success?
    end
    ruby2_keywords(:system)

    def `(command)
      IO.popen(command, &:read)
    end

    def open(*args, &block)
      path = args.first
      if path.respond_to?(:to_str) && path.to_str.start_with?("|")
        IO.popen(path.to_str[1..], *args.drop(1), &block)
      else
        super
      end
    end
    ruby2_keywords(:open)
  end
  Kernel.singleton_class.prepend(Commands)
  PrivateCommands = Commands.dup
  PrivateCommands.send(:private, *Commands.instance_methods)
  Kernel.prepend(PrivateCommands)

  module ProcessCalls
    # Started and taken on in one step: a thread ended in between would
    # leave the child to no one.
    def spawn(*args)
      Thread.handle_interrupt(Object => :never) do
        pid = super(*RubyEditGuard.grouped(args))
        RubyEditGuard.adopt_child(pid)
        pid
      end
    end
    ruby2_keywords(:spawn)

    def kill(signal, *pids)
      pids.each { |pid| RubyEditGuard.check_kill(signal, pid) }
      super
    end
  end
  Process.singleton_class.prepend(ProcessCalls)

  module Pipes
    def popen(*args, &block)
      args = RubyEditGuard.grouped(args)
      io = Thread.handle_interrupt(Object => :never) do
        started = super(*args, &nil)
        RubyEditGuard.adopt_child(started.pid) if started
        started
      end
      return io unless block
      begin
        block.call(io)
      ensure
        io.close unless io.closed?
      end
    end
    ruby2_keywords(:popen)

    %i[read readlines foreach write binread binwrite].each do |name|
      define_method(name) do |*args, &block|
        path = args.first
        if equal?(IO) && path.respond_to?(:to_str) && path.to_str.start_with?("|")
          raise SecurityError, "IO.#{name} of a command is not allowed in a script: run it with IO.popen"
        end
        super(*args, &block)
      end
      ruby2_keywords(name)
    end
  end
  IO.singleton_class.prepend(Pipes)

  # A script's threads belong to the component that made them; exit in one
  # ends that thread, not the interpreter's main thread.
  module Threads
    %i[new start fork].each do |name|
      define_method(name) do |*args, &block|
        return super(*args, &block) unless block
        # The owner is told to the thread before its first step, so that what
        # it starts is the owner's from the start.
        owner = RubyEditGuard.owner_token
        thread = super(*args) do |*values|
          RubyEditGuard.adopt_current(owner)
          block.call(*values)
        rescue SystemExit
          nil
        end
        RubyEditGuard.adopt_thread(thread)
        thread
      end
      ruby2_keywords(name)
    end
  end
  Thread.singleton_class.prepend(Threads)
end
)RUBY";

}

// ---- Installation

void CRubyConfinement::Install()
{
    for (const char* name : { "exit!", "exec", "fork", "syscall", "trap" })
        rb_define_module_function(rb_mKernel, name, Refuse, -1);
    for (const char* name : { "exit!", "exec", "fork", "_fork", "daemon" })
        rb_define_module_function(rb_mProcess, name, Refuse, -1);
    rb_define_module_function(rb_const_get(rb_cObject, rb_intern("Signal")), "trap", Refuse, -1);
    rb_define_singleton_method(rb_cDir, "chdir", Refuse, -1);
    rb_define_singleton_method(rb_cDir, "chroot", Refuse, -1);
    rb_define_singleton_method(rb_mGC, "disable", Refuse, -1);

    const VALUE guard = rb_define_module("RubyEditGuard");
    rb_define_singleton_method(guard, "adopt_thread", GuardAdoptThread, 1);
    rb_define_singleton_method(guard, "owner_token", GuardOwnerToken, 0);
    rb_define_singleton_method(guard, "adopt_current", GuardAdoptCurrent, 1);
    rb_define_singleton_method(guard, "adopt_child", GuardAdoptChild, 1);
    rb_define_singleton_method(guard, "end_child", GuardEndChild, 1);
    rb_define_singleton_method(guard, "check_kill", GuardCheckKill, 2);
    int state = 0;
    rb_eval_string_protect(kGuardSource, &state);
    if (state)
    {
        rb_p(rb_errinfo());
        rb_set_errinfo(Qnil);
    }

    // Every thread of a script is noted as it begins, however it was made.
    const VALUE began = rb_tracepoint_new(
        Qfalse, RUBY_EVENT_THREAD_BEGIN,
        [](VALUE, void*) {
            if (CRubyConfinement* p = Confinement())
                p->ThreadBegan(rb_thread_current(), pid_t(syscall(SYS_gettid)));
        },
        nullptr);
    rb_gc_register_mark_object(began);
    rb_tracepoint_enable(began);
}

// ---- Owners

CInst* CRubyConfinement::OwnerOfCurrent(CInst* pRunningItem)
{
    const VALUE current = rb_thread_current();
    if (current == rb_thread_main())
        return pRunningItem;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const CThreadEntry& entry : m_threads)
        if (entry.thread == current)
            return entry.pOwner;
    return nullptr;
}

uint64_t CRubyConfinement::TokenOf(CInst* pOwner)
{
    if (!pOwner)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const auto& [token, pKnown] : m_tokens)
        if (pKnown == pOwner)
            return token;
    m_tokens.emplace(m_nextToken, pOwner);
    return m_nextToken++;
}

void CRubyConfinement::AdoptThreadByToken(RubyValueWord thread, uint64_t token)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto it = m_tokens.find(token);
    AdoptThread(thread, it == m_tokens.end() ? nullptr : it->second);
    // Its component went while it was being made: it ends at once.
    if (token != 0 && it == m_tokens.end())
    {
        EntryOf(thread).end = EndReason::Owner;
        m_serveNeeded.store(true, std::memory_order_release);
    }
}

CRubyConfinement::CThreadEntry& CRubyConfinement::EntryOf(RubyValueWord thread)
{
    for (CThreadEntry& entry : m_threads)
        if (entry.thread == thread)
            return entry;
    m_threads.emplace_back();
    CThreadEntry& entry = m_threads.back();
    entry.thread = thread;
    rb_gc_register_address(reinterpret_cast<VALUE*>(&entry.thread));
    return entry;
}

void CRubyConfinement::AdoptThread(RubyValueWord thread, CInst* pOwner)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CThreadEntry& entry = EntryOf(thread);
    entry.pOwner = pOwner;
    // Made for a component already switched off: it ends at once.
    if (auto* pScript = dynamic_cast<CInstRubyEditE*>(pOwner); pScript && pScript->IsOff())
    {
        entry.end = EndReason::Owner;
        m_serveNeeded.store(true, std::memory_order_release);
    }
}

void CRubyConfinement::ThreadBegan(RubyValueWord thread, pid_t tid)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EntryOf(thread).tid = tid;
}

// ---- Children

void CRubyConfinement::AdoptChild(pid_t pid, CInst* pOwner)
{
    ProcessEntry entry;
    if (pid <= 0 || !ReadProcessEntry(pid, &entry) || entry.parent != getpid())
        return;
    // Every command is started in a group of its own, which the child makes
    // itself: until it has, the group does not exist and ending it would
    // miss the child. As shells do, the group is made from here too (this
    // fails harmlessly once the child has run its program: read again).
    if (entry.group != pid)
    {
        setpgid(pid, pid);
        if (!ReadProcessEntry(pid, &entry) || entry.group != pid)
            return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (CChildEntry& child : m_children)
        if (child.pgid == pid)
            return;
    m_children.push_back({ pid, pOwner, 0 });
    if (auto* pScript = dynamic_cast<CInstRubyEditE*>(pOwner); pScript && pScript->IsOff())
        TellChildToEnd(m_children.back(), MonotonicNs());
}

void CRubyConfinement::TellChildToEnd(CChildEntry& child, int64_t nowNs)
{
    if (child.toldAtNs)
        return;
    child.toldAtNs = nowNs;
    kill(-child.pgid, SIGTERM);
}

void CRubyConfinement::EndChild(pid_t pid)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (CChildEntry& child : m_children)
        if (child.pgid == pid)
            TellChildToEnd(child, MonotonicNs());
}

void CRubyConfinement::EndAllChildren()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (CChildEntry& child : m_children)
    {
        kill(-child.pgid, SIGKILL);
        waitpid(child.pgid, nullptr, WNOHANG);
    }
    m_children.clear();
}

// ---- A component's end

void CRubyConfinement::EndWorkOf(CInst* pOwner, bool forget)
{
    if (!pOwner)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (forget)
        for (auto it = m_tokens.begin(); it != m_tokens.end();)
            it = it->second == pOwner ? m_tokens.erase(it) : std::next(it);
    const int64_t now = MonotonicNs();
    for (CChildEntry& child : m_children)
        if (child.pOwner == pOwner)
        {
            TellChildToEnd(child, now);
            if (forget)
                child.pOwner = nullptr;
        }
    for (CThreadEntry& entry : m_threads)
        if (entry.pOwner == pOwner)
        {
            if (entry.end == EndReason::None)
                entry.end = EndReason::Owner;
            if (forget)
                entry.pOwner = nullptr;
            m_serveNeeded.store(true, std::memory_order_release);
        }
}

// ---- The watchdog's side

void CRubyConfinement::Watch(int64_t nowNs, int runLimitMs)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Processor time is counted per component over all its threads: many
    // threads sharing the interpreter's lock burn a processor as one does
    // (a thread waiting for that lock sleeps, so it wants none).
    struct CUse
    {
        int64_t ranNs = 0;
        int64_t wantedNs = 0;
    };
    std::map<CInst*, CUse> used;
    for (CThreadEntry& entry : m_threads)
    {
        // Not begun (or ended before it was noted): the interpreter thread
        // asks whether it is alive.
        if (entry.tid == 0)
            m_serveNeeded.store(true, std::memory_order_release);
        if (entry.tid == 0 || entry.end != EndReason::None)
            continue;
        CThreadUseMark now;
        if (!ReadThreadUse(entry.tid, now.ranNs, now.wantedNs))
        {
            // Gone: the interpreter thread forgets it.
            m_serveNeeded.store(true, std::memory_order_release);
            continue;
        }
        if (entry.lastUse.ranNs >= 0)
        {
            used[entry.pOwner].ranNs += now.ranNs - entry.lastUse.ranNs;
            used[entry.pOwner].wantedNs += now.wantedNs - entry.lastUse.wantedNs;
        }
        entry.lastUse = now;
    }
    const int64_t wall = m_lastWatchNs ? nowNs - m_lastWatchNs : 0;
    m_lastWatchNs = nowNs;
    const int64_t limitNs = int64_t(runLimitMs) * 1000000;
    std::map<CInst*, int64_t> excess;
    for (const auto& [pOwner, use] : used)
    {
        // Two measures, scaled so that a thread at the full of either ends
        // after the run limit: what it ran beyond a quarter of a processor
        // (a quiet machine gives a busy thread all it wants), and how little
        // it rested, neither running nor waiting on a run queue, below a
        // twentieth of the time (a busy machine gives a busy thread little,
        // but it never rests). The second is judged for the component's
        // threads together: threads sharing the interpreter's lock take
        // turns, each resting while another holds it. A resting thread on a
        // busy machine may wait long on the run queue each time it wakes,
        // so a looser bound would end it; what such a wait is accounted
        // with comes in lumps, so an interval's rest counts from none.
        const int64_t ran = use.ranNs - wall / 4;
        const int64_t rested = std::max<int64_t>(0, wall - use.wantedNs);
        const int64_t unrested = 15 * (wall / 20 - rested);
        const int64_t now = std::max<int64_t>(0, m_excessNs[pOwner] + std::max(ran, unrested));
        if (now < limitNs * 3 / 4)
        {
            excess[pOwner] = now;
            continue;
        }
        for (CThreadEntry& entry : m_threads)
            if (entry.pOwner == pOwner && entry.end == EndReason::None)
                entry.end = EndReason::Time;
        m_serveNeeded.store(true, std::memory_order_release);
    }
    // A component with no thread running keeps no excess.
    m_excessNs.swap(excess);
    for (size_t i = 0; i < m_children.size();)
    {
        CChildEntry& child = m_children[i];
        bool gone = false;
        if (child.toldAtNs)
        {
            // Ours to collect once told to end: no script waits for it.
            waitpid(child.pgid, nullptr, WNOHANG);
            if (kill(-child.pgid, 0) != 0 && errno == ESRCH)
                gone = true;
            else if (nowNs - child.toldAtNs >= kChildGraceNs)
                kill(-child.pgid, SIGKILL);
        }
        else if (kill(-child.pgid, 0) != 0 && errno == ESRCH)
            gone = true;
        if (gone)
        {
            m_children[i] = m_children.back();
            m_children.pop_back();
        }
        else
            ++i;
    }
}

void CRubyConfinement::CurrentThreadPastMemoryCap()
{
    const VALUE current = rb_thread_current();
    if (current == rb_thread_main())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (CThreadEntry& entry : m_threads)
        if (entry.thread == current && entry.end == EndReason::None)
        {
            entry.end = EndReason::Memory;
            m_serveNeeded.store(true, std::memory_order_release);
        }
}

// ---- The interpreter thread's side

bool CRubyConfinement::Serve()
{
    if (!m_serveNeeded.exchange(false, std::memory_order_acq_rel))
        return false;
    std::vector<VALUE> toKill;
    bool forMemory = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // A runaway thread's component goes off, as an item's does; that
        // ends its other threads and its children too.
        for (CThreadEntry& entry : m_threads)
            if ((entry.end == EndReason::Time || entry.end == EndReason::Memory) && !entry.ended && entry.pOwner)
                if (auto* pScript = dynamic_cast<CInstRubyEditE*>(entry.pOwner))
                    pScript->SetOff(true, true);
        for (CThreadEntry& entry : m_threads)
            if (entry.end != EndReason::None && !entry.ended)
            {
                entry.ended = true;
                toKill.push_back(entry.thread);
                forMemory = forMemory || entry.end == EndReason::Memory;
            }
    }
    // Kept alive by the list while this runs: only this thread removes.
    for (VALUE thread : toKill)
    {
        int state = 0;
        rb_protect([](VALUE t) -> VALUE { return rb_thread_kill(t); }, thread, &state);
        if (state)
            rb_set_errinfo(Qnil);
    }
    if (forMemory)
    {
        // Let them end, so that what they held can go.
        for (VALUE thread : toKill)
        {
            int state = 0;
            rb_protect([](VALUE t) -> VALUE { return rb_funcall(t, rb_intern("join"), 1, DBL2NUM(0.2)); }, thread,
                       &state);
            if (state)
                rb_set_errinfo(Qnil);
        }
    }
    // Forget the threads that ended (asked outside the lock: the answer
    // is the interpreter's, which may raise).
    std::vector<VALUE> listed;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (const CThreadEntry& entry : m_threads)
            listed.push_back(entry.thread);
    }
    std::vector<VALUE> gone;
    for (VALUE thread : listed)
    {
        int state = 0;
        const VALUE alive =
            rb_protect([](VALUE t) -> VALUE { return rb_funcall(t, rb_intern("alive?"), 0); }, thread, &state);
        if (state)
            rb_set_errinfo(Qnil);
        else if (!RTEST(alive))
            gone.push_back(thread);
    }
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (auto it = m_threads.begin(); it != m_threads.end();)
    {
        if (std::find(gone.begin(), gone.end(), it->thread) != gone.end())
        {
            rb_gc_unregister_address(reinterpret_cast<VALUE*>(&it->thread));
            it = m_threads.erase(it);
            continue;
        }
        // Told to end but not yet gone: asked again at the next turn.
        if (it->end != EndReason::None)
            m_serveNeeded.store(true, std::memory_order_release);
        ++it;
    }
    return forMemory;
}

