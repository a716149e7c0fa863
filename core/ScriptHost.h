// CScriptHost: what the event scheduler asks of the script host (the Ruby
// interpreter thread and its script components). The real host comes with
// the scripting subsystem; until one is installed, finished events are
// deleted at once and script requests are dropped. Tests install a
// stand-in of their own.
#pragma once
#include <cstdint>

class CInst;
class CTimedEventBase;

// The kind id of the script component.
constexpr int kScriptKindId = 1110;
// A script value as events carry it: the interpreter's own value, as wide as
// a pointer. Its meaning (and which value is nil) is the host's.
using ScriptValueHandle = uintptr_t;

// One process-wide host, installed at start-up before any engine runs and
// removed after the last one is gone. Its operations are called on the
// threads that dispatch events (audio, timer, main).
class CScriptHost
{
public:
    virtual ~CScriptHost() = default;

    // Takes ownership of a finished, removed or cleared event or work item:
    // an item marked for release on the script thread is deleted there
    // (without running) unless the host is draining its queue; any other is
    // destroyed at once.
    virtual void ReleaseItem(CTimedEventBase* pItem) = 0;
    // Hands a script value on its way out of output outIndex of a script
    // component to the script thread (the set-output-value work item).
    virtual void PostOutputValue(CInst* pScript, int outIndex, ScriptValueHandle scriptValue, int32_t valueKey) = 0;
    // Switches a script component off for excessive processing (its message
    // and its module's mark); nothing when it is off already.
    virtual void SwitchOffExcessive(CInst* pScript) = 0;
    // The interpreter's nil.
    virtual ScriptValueHandle NilValue() const = 0;
    // True while a script component's script holds an error: its module
    // keeps its error mark. Main thread.
    virtual bool HasScriptError(CInst* pScript);
    // Deletes a script component that has left its module for good: at once
    // when the script thread holds no work of it, else once that thread is
    // done with it. Main thread.
    virtual void DeleteScriptComponent(CInst* pScript);
};

// Null removes the host. Any thread; the caller keeps ownership.
void SetScriptHost(CScriptHost* pHost);
CScriptHost* GetScriptHost();
// The installed host's nil, the value a fresh script-value event carries;
// 0 while no host is installed (no script can read it then).
ScriptValueHandle ScriptNilValue();

// The disposal rule for a timed event the scheduler owns: to the host when
// one is installed, else deleted at once. Null is ignored.
void ReleaseTimedEvent(CTimedEventBase* pEvent);

// True for a component of the script kind.
bool IsScriptComponent(CInst* pInst);
// Deletes a component that has left its module: a script component through
// the installed host (its script thread may still be working for it), any
// other at once. Null is ignored.
void DeleteLeavingComponent(CInst* pInst);
// True for a script component whose script holds an error.
bool ScriptComponentHasError(CInst* pInst);

// How long the calling thread may wait for the script host, milliseconds:
// inside an audio block with a deadline a share of the block's duration (a
// late block is a dropped client for some audio servers), negative (no bound
// of its own, only the host's watchdog) anywhere else. The block sets it for
// its thread with a CScriptWaitBudget.
int ScriptWaitBudgetMs();

class CScriptWaitBudget
{
public:
    // The budget of a block of frames at rate: half its duration, at least
    // 1 ms; none when the thread's blocks have no deadline.
    CScriptWaitBudget(int frames, double rate);
    ~CScriptWaitBudget();
    CScriptWaitBudget(const CScriptWaitBudget&) = delete;
    CScriptWaitBudget& operator=(const CScriptWaitBudget&) = delete;

private:
    int m_previous;
};

// Whether the audio blocks of the calling thread have a deadline: those of a
// real-time driver do, those of an offline render do not (it waits for the
// script and stays sample-exact, however slow the machine). The driver's
// block says so for its thread; blocks outside such a scope have one.
class CAudioBlockDeadline
{
public:
    explicit CAudioBlockDeadline(bool realTime);
    ~CAudioBlockDeadline();
    CAudioBlockDeadline(const CAudioBlockDeadline&) = delete;
    CAudioBlockDeadline& operator=(const CAudioBlockDeadline&) = delete;

private:
    bool m_previous;
};
