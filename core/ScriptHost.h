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
// The script nil value, the value a fresh script-value event carries.
constexpr uint32_t kScriptNil = 4;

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
    virtual void PostOutputValue(CInst* pScript, int outIndex, uint32_t scriptValue, int32_t valueKey) = 0;
    // Switches a script component off for excessive processing (its message
    // and its module's mark); nothing when it is off already.
    virtual void SwitchOffExcessive(CInst* pScript) = 0;
};

// Null removes the host. Any thread; the caller keeps ownership.
void SetScriptHost(CScriptHost* pHost);
CScriptHost* GetScriptHost();

// The disposal rule for a timed event the scheduler owns: to the host when
// one is installed, else deleted at once. Null is ignored.
void ReleaseTimedEvent(CTimedEventBase* pEvent);

// True for a component of the script kind.
bool IsScriptComponent(CInst* pInst);
