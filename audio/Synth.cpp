// CSynth: construction, the counters that need a guard, the after-load run.
#include "audio/Synth.h"

#include "audio/SynthAudio.h"
#include "core/Inst.h"
#include "core/PitchTables.h"
#include "core/TimedEventQueue.h"

#include <algorithm>

int CurrentFileVersion()
{
    return 131;
}

CSynth::CSynth()
    : m_pLists(std::make_unique<CSynthLists>())
{
    m_pLists->Reset();
    InitPitchAndSineTables();
    // Before the components: they may post events as soon as they exist.
    m_pScheduler = std::make_unique<CTimedEventQueue>(this);
    // Last: the audio state makes the root module, whose construction may
    // already ask the engine for what is above.
    m_pAudio = std::make_unique<CSynthAudio>(this);
    m_pAudio->Start();
}

CSynth::~CSynth()
{
    m_closing = true;
    NotifyDestroyed();
    // No event runs while the engine is taken apart.
    m_pScheduler->BeginShutdown();
    // Mutes, drops the voices and deletes the root module (its components
    // still reach the engine's lists while they go), then the rest.
    m_pAudio->Shutdown();
    m_pAudio.reset();
}

void CSynth::LowerFanOut()
{
    int count = m_fanOutCount.load(std::memory_order_relaxed);
    while (count > 0 && !m_fanOutCount.compare_exchange_weak(count, count - 1, std::memory_order_relaxed))
    {
    }
}

namespace
{

// After a large load none of these components is in the cache any more,
// and each call starts with misses on its own object: ask for the object a
// few calls ahead (a component's members span several lines; a prefetch
// past a small one's end does no harm). The calls and their order are
// unchanged.
void RunAfterDuplicates(CInst* const* pInsts, size_t count)
{
    constexpr size_t kAhead = 8;
    constexpr int kLines = 6;
    for (size_t i = 0; i < count; i++)
    {
        if (i + kAhead < count)
        {
            const char* pAhead = reinterpret_cast<const char*>(pInsts[i + kAhead]);
            for (int line = 0; line < kLines; line++)
                __builtin_prefetch(pAhead + 64 * line);
        }
        pInsts[i]->AfterDuplicate();
    }
}

}

void CSynth::RunAfterLoad()
{
    std::vector<CInst*> pending;
    pending.swap(m_afterLoad);
    RunAfterDuplicates(pending.data(), pending.size());
}

bool CSynth::RunModuleAfterLoad(const CAfterLoadMark& mark)
{
    // An entry taken off meanwhile may have been one from before the mark.
    if (mark.removals != m_afterLoadRemovals || mark.count > m_afterLoad.size())
        return false;
    if (mark.count == m_afterLoad.size())
        return true;
    const auto first = m_afterLoad.begin() + static_cast<std::ptrdiff_t>(mark.count);
    if (!std::all_of(first, m_afterLoad.end(), [](CInst* pInst) { return pInst->AfterLoadOnlyWalksTypes(); }))
        return false;
    // Off the list before the calls, as RunAfterLoad takes its list.
    std::vector<CInst*> pending(first, m_afterLoad.end());
    m_afterLoad.erase(first, m_afterLoad.end());
    RunAfterDuplicates(pending.data(), pending.size());
    return true;
}

void CSynth::SetModified(bool modified)
{
    m_modified = modified;
    if (m_modifiedObserver)
        m_modifiedObserver(modified);
}
