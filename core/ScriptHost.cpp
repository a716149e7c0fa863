// The installed script host and the disposal rule of timed events.
#include "core/ScriptHost.h"

#include "catalogue/Symbol.h"
#include "core/Inst.h"
#include "core/TimedEvent.h"

#include <atomic>

namespace
{
std::atomic<CScriptHost*> s_pHost { nullptr };
}

void SetScriptHost(CScriptHost* pHost)
{
    s_pHost.store(pHost, std::memory_order_release);
}

CScriptHost* GetScriptHost()
{
    return s_pHost.load(std::memory_order_acquire);
}

void ReleaseTimedEvent(CTimedEventBase* pEvent)
{
    if (!pEvent)
        return;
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
