// The installed script host and the disposal rule of timed events.
#include "core/ScriptHost.h"

#include "catalogue/Symbol.h"
#include "core/Inst.h"
#include "core/TimedEvent.h"

#include <algorithm>
#include <atomic>

namespace
{
// The release store pairs with the acquire load in GetScriptHost, so a thread that sees the
// pointer also sees the host fully set up.
std::atomic<CScriptHost*> s_pHost { nullptr };
// Both values are per thread, so a scope opened on one thread leaves the waits of the others
// unchanged.
thread_local int t_waitBudgetMs = -1;
thread_local bool t_blocksHaveDeadline = true;
}

int ScriptWaitBudgetMs()
{
    return t_waitBudgetMs;
}

CScriptWaitBudget::CScriptWaitBudget(int frames, double rate) : m_previous(t_waitBudgetMs)
{
    const double blockMs = rate > 0.0 ? 1000.0 * frames / rate : 0.0;
    // 512 frames at 48000 last 10.67 ms, giving a budget of 5 ms; 64 frames last 1.33 ms, whose
    // half truncates to 0 and is raised to 1. A rate of zero or below also ends at 1.
    t_waitBudgetMs = t_blocksHaveDeadline ? std::max(1, static_cast<int>(blockMs / 2)) : -1;
}

CScriptWaitBudget::~CScriptWaitBudget()
{
    t_waitBudgetMs = m_previous;
}

// The flag is read when a CScriptWaitBudget is constructed, so this scope must be opened first; a
// budget already set does not change.
CAudioBlockDeadline::CAudioBlockDeadline(bool realTime) : m_previous(t_blocksHaveDeadline)
{
    t_blocksHaveDeadline = realTime;
}

CAudioBlockDeadline::~CAudioBlockDeadline()
{
    // Restoring the saved value instead of a default lets scopes nest, provided they end in
    // reverse order.
    t_blocksHaveDeadline = m_previous;
}

void SetScriptHost(CScriptHost* pHost)
{
    s_pHost.store(pHost, std::memory_order_release);
}

CScriptHost* GetScriptHost()
{
    return s_pHost.load(std::memory_order_acquire);
}

ScriptValueHandle ScriptNilValue()
{
    CScriptHost* pHost = GetScriptHost();
    return pHost ? pHost->NilValue() : 0;
}

void ReleaseTimedEvent(CTimedEventBase* pEvent)
{
    if (!pEvent)
        return;
    // The host is fetched once and kept in a local, so the test and the call use the same pointer.
    if (CScriptHost* pHost = GetScriptHost())
        pHost->ReleaseItem(pEvent);
    else
        delete pEvent;
}

bool IsScriptComponent(CInst* pInst)
{
    const CSymbol* pKind = pInst ? pInst->GetSymbol() : nullptr;
    return pKind && pKind->m_kindId == kScriptKindId;
}

// Default for a host that does not track script errors: no component reports one.
bool CScriptHost::HasScriptError(CInst* /*pScript*/)
{
    return false;
}

void CScriptHost::DeleteScriptComponent(CInst* pScript)
{
    delete pScript;
}

void DeleteLeavingComponent(CInst* pInst)
{
    if (!pInst)
        return;
    CScriptHost* pHost = GetScriptHost();
    // Both conditions are needed: with no host installed, even a script component is deleted
    // directly.
    if (pHost && IsScriptComponent(pInst))
        pHost->DeleteScriptComponent(pInst);
    else
        delete pInst;
}

bool ScriptComponentHasError(CInst* pInst)
{
    CScriptHost* pHost = GetScriptHost();
    return pHost && IsScriptComponent(pInst) && pHost->HasScriptError(pInst);
}
