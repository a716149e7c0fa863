// Window-style timers as GLib timeouts on the default context, with the table
// that names them by (owner, id). The periodic timer thread is elsewhere.
#include "platform/thread/Timers.h"

#include "platform/thread/MainLoop.h"

#include <glib.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
// Window timers rank below redrawing (GDK redraws at G_PRIORITY_HIGH_IDLE +
// 20) and below input and posted work, as timer messages always come after
// paint messages: a busy timer cannot starve the display.
constexpr int kTimerPriority = G_PRIORITY_HIGH_IDLE + 30;
constexpr unsigned kMinimumPeriodMs = 10;

struct CTimerEntry
{
    const void* owner;
    TimerId id;
    bool oneShot;
    TimerCallback callback;         // never changed after creation
    GSource* pSource = nullptr;     // the table's reference
    bool killed = false;            // guarded by the table lock
};

using TimerKey = std::pair<const void*, TimerId>;

class CTimerTable
{
public:
    TimerId Set(const void* owner, TimerId id, unsigned intervalMs, bool oneShot,
                TimerCallback callback);
    bool Kill(const void* owner, TimerId id);
    int KillAll(const void* owner);
    // Called on the main thread for each expiry: the callback to run, or
    // null when the timer was killed meanwhile.
    const TimerCallback* BeginTick(CTimerEntry* pEntry);

private:
    TimerId ResolveId(const void* owner, TimerId id) const;
    using EntryList = std::vector<std::shared_ptr<CTimerEntry>>;
    // Unlinks an entry; the caller drops the returned references after
    // unlocking, so that a callback's captures are destroyed outside the
    // lock (their destructors may kill timers).
    void RemoveLocked(std::map<TimerKey, std::shared_ptr<CTimerEntry>>::iterator it,
                      EntryList& removed);

    std::mutex m_lock;
    std::map<TimerKey, std::shared_ptr<CTimerEntry>> m_timers;
    TimerId m_lastFreshId = 0;
};

CTimerTable& Table()
{
    static CTimerTable s_table;
    return s_table;
}

gboolean OnTimerExpired(gpointer data)
{
    // GLib holds a reference to this data for the length of the dispatch, so
    // the entry outlives a KillTimer made by its own callback.
    CTimerEntry* pEntry = static_cast<std::shared_ptr<CTimerEntry>*>(data)->get();
    const TimerCallback* pCallback = Table().BeginTick(pEntry);
    if (pCallback == nullptr)
        return G_SOURCE_REMOVE;
    RunReportingExceptions([&] { (*pCallback)(pEntry->id); });
    return pEntry->oneShot ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

void ReleaseEntry(gpointer data)
{
    delete static_cast<std::shared_ptr<CTimerEntry>*>(data);
}

TimerId CTimerTable::ResolveId(const void* owner, TimerId id) const
{
    if (owner != nullptr || (id != 0 && m_timers.count({nullptr, id}) != 0))
        return id;
    TimerId fresh = m_lastFreshId;
    do
    {
        ++fresh;
    }
    while (fresh == 0 || m_timers.count({nullptr, fresh}) != 0);
    return fresh;
}

TimerId CTimerTable::Set(const void* owner, TimerId id, unsigned intervalMs, bool oneShot,
                         TimerCallback callback)
{
    if (!callback)
        return 0;
    EntryList removed;
    std::lock_guard<std::mutex> lock(m_lock);
    id = ResolveId(owner, id);
    if (owner == nullptr && id > m_lastFreshId)
        m_lastFreshId = id;
    auto old = m_timers.find({owner, id});
    if (old != m_timers.end())
        RemoveLocked(old, removed);

    auto pEntry = std::make_shared<CTimerEntry>();
    pEntry->owner = owner;
    pEntry->id = id;
    pEntry->oneShot = oneShot;
    pEntry->callback = std::move(callback);
    pEntry->pSource = g_timeout_source_new(intervalMs);
    g_source_set_priority(pEntry->pSource, kTimerPriority);
    g_source_set_callback(pEntry->pSource, OnTimerExpired,
                          new std::shared_ptr<CTimerEntry>(pEntry), ReleaseEntry);
    g_source_attach(pEntry->pSource, g_main_context_default());
    m_timers[{owner, id}] = std::move(pEntry);
    return id;
}

void CTimerTable::RemoveLocked(std::map<TimerKey, std::shared_ptr<CTimerEntry>>::iterator it,
                               EntryList& removed)
{
    CTimerEntry& entry = *it->second;
    entry.killed = true;
    g_source_destroy(entry.pSource);
    g_source_unref(entry.pSource);
    entry.pSource = nullptr;
    removed.push_back(std::move(it->second));
    m_timers.erase(it);
}

bool CTimerTable::Kill(const void* owner, TimerId id)
{
    EntryList removed;
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_timers.find({owner, id});
    if (it == m_timers.end())
        return false;
    RemoveLocked(it, removed);
    return true;
}

int CTimerTable::KillAll(const void* owner)
{
    EntryList removed;
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_timers.lower_bound({owner, 0});
    while (it != m_timers.end() && it->first.first == owner)
        RemoveLocked(it++, removed);
    return static_cast<int>(removed.size());
}

const TimerCallback* CTimerTable::BeginTick(CTimerEntry* pEntry)
{
    // The dispatch's own reference keeps the entry alive after the erase
    // below, so dropping the table's reference here destroys nothing.
    std::lock_guard<std::mutex> lock(m_lock);
    if (pEntry->killed)
        return nullptr;
    if (pEntry->oneShot)
    {
        // Gone before the callback runs, so that the callback may set it
        // again. The source ends itself by returning G_SOURCE_REMOVE.
        auto it = m_timers.find({pEntry->owner, pEntry->id});
        pEntry->killed = true;
        g_source_unref(pEntry->pSource);
        pEntry->pSource = nullptr;
        m_timers.erase(it);
    }
    return &pEntry->callback;
}
}

TimerId SetTimer(const void* owner, TimerId id, unsigned periodMs, TimerCallback callback)
{
    const unsigned period = periodMs < kMinimumPeriodMs ? kMinimumPeriodMs : periodMs;
    return Table().Set(owner, id, period, false, std::move(callback));
}

TimerId SetOneShotTimer(const void* owner, TimerId id, unsigned delayMs, TimerCallback callback)
{
    return Table().Set(owner, id, delayMs, true, std::move(callback));
}

bool KillTimer(const void* owner, TimerId id)
{
    return Table().Kill(owner, id);
}

int KillTimers(const void* owner)
{
    return Table().KillAll(owner);
}
