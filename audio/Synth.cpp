// CSynth: construction, the counters that need a guard, the after-load run.
#include "audio/Synth.h"

#include "core/Inst.h"

int CurrentFileVersion()
{
    return 131;
}

CSynth::CSynth()
    : m_pLists(std::make_unique<CSynthLists>())
{
    m_pLists->Reset();
}

CSynth::~CSynth()
{
    m_closing = true;
}

void CSynth::LowerFanOut()
{
    int count = m_fanOutCount.load(std::memory_order_relaxed);
    while (count > 0 && !m_fanOutCount.compare_exchange_weak(count, count - 1, std::memory_order_relaxed))
    {
    }
}

void CSynth::RunAfterLoad()
{
    std::vector<CInst*> pending;
    pending.swap(m_afterLoad);
    for (CInst* pInst : pending)
        pInst->AfterDuplicate();
}

void CSynth::UnqueueRedraw(CInst* /*pInst*/)
{
}
