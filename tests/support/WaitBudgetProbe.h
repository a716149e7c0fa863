// A timed event that notes how long a script post may wait where it runs
// (the block's budget, or negative for no bound of its own).
#pragma once
#include "core/ScriptHost.h"
#include "core/TimedEvent.h"

class CWaitBudgetProbe : public CTimedEventBase
{
public:
    explicit CWaitBudgetProbe(int* pSeen) : m_pSeen(pSeen) {}
    void Run() override { *m_pSeen = ScriptWaitBudgetMs(); }

private:
    int* m_pSeen;
};
