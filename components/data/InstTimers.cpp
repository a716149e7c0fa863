// Timer and the shared tickers (Ticker 100, 40 and 25).
#include "components/data/InstTimers.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/ui/MessageService.h"
#include "settings/ProcessFlags.h"

#include <algorithm>

namespace
{
enum ETimerInput
{
    kDur = 0,
    kStart = 1,
    kStop = 2,
};

// Running timers in start order; no ownership.
std::vector<CInstCustomTimer*>& TimerList()
{
    // Built on first use, so the list exists before the first timer reaches for it, whatever order
    // static objects are initialised in.
    static std::vector<CInstCustomTimer*> s_list;
    return s_list;
}
}

// The engine is looked up once and kept, so the destructor unlocks the very engine that was locked
// here.
CTimerFireScope::CTimerFireScope(CInst* pInst)
    : m_pSynth(pInst->GetSynth())
{
    GlobalAudioLock();
    if (m_pSynth != nullptr)
        m_pSynth->LockTriggers();
}

// Releases in the reverse order of the constructor. Code that needs both locks has to take the
// global one first as well, or two threads could block each other.
CTimerFireScope::~CTimerFireScope()
{
    if (m_pSynth != nullptr)
        m_pSynth->UnlockTriggers();
    GlobalAudioUnlock();
}

// ---- CInstCustomTimer ----

CInstCustomTimer::CInstCustomTimer(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    AddToRunningList();
}

CInstCustomTimer::~CInstCustomTimer()
{
    // Virtual calls no longer reach a derived class at this point, and the qualified name makes
    // that plain. The call kills the loop timer and takes this object off the timer list, so
    // CustomTimerProc cannot find it once it is gone.
    CInstCustomTimer::StopTimer();
    RemoveFromRunningList();
}

const std::vector<CInstCustomTimer*>& CInstCustomTimer::GetRunningTimers()
{
    return TimerList();
}

TimerId CInstCustomTimer::StartTimer(int periodMs)
{
    if (m_running || periodMs <= 0)
        return 0;
    TimerList().push_back(this);
    m_started = true;
    m_running = true;
    // The returned id is the only link from the callback to this object: CustomTimerProc searches
    // the list for it.
    m_timerId = SetTimer(nullptr, 0, static_cast<unsigned>(periodMs), &CInstCustomTimer::CustomTimerProc);
    return m_timerId;
}

void CInstCustomTimer::StopTimer()
{
    if (!m_running)
        return;
    KillTimer(nullptr, m_timerId);
    m_running = false;
    std::erase(TimerList(), this);
    m_timerId = 0;
}

void CInstCustomTimer::CustomTimerProc(TimerId id)
{
    // Ticks that fall into an export are dropped, not made up for later; the loop timer itself
    // keeps running.
    if (IsExportInProgress())
        return;
    for (CInstCustomTimer* pTimer : TimerList())
    {
        if (pTimer->m_timerId == id)
        {
            // OnTimer may start, stop or delete timers and so change the list being walked. The
            // return right after it keeps the loop from using an iterator that is no longer valid.
            pTimer->OnTimer();
            return;
        }
    }
    KillTimer(nullptr, id);
}

void CInstCustomTimer::OnTimer()
{
    if (!m_running)
    {
        ShowMessage("Error: Timer trigger when inactive");
        return;
    }
    FireOutput();
}

void CInstCustomTimer::FireOutput()
{
    // Held until the function ends, so everything the trigger sets off downstream runs under both
    // locks.
    CTimerFireScope locked(this);
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

// Negative input becomes 0, which StartTimer refuses, so a timer with such a duration stands
// still.
int CInstCustomTimer::ReadPeriod(int index, uint32_t triggerId)
{
    const int value = GetInputConnector(index)->R2L_GetInt(triggerId);
    return value > 0 ? value : 0;
}

void CInstCustomTimer::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    switch (inIndex)
    {
    case kDur:
        // A new duration restarts a started timer with a fresh phase and
        // only records itself in a stopped one.
        StopTimer();
        m_period = ReadPeriod(kDur, triggerId);
        // A period of 0 stops the timer but leaves it started. With a timer running at 500, a Dur
        // of 0 halts it, and a later Dur of 250 sets it going again without a new Start.
        if (m_started)
            StartTimer(m_period);
        break;
    case kStart:
        // StartTimer refuses while the timer runs, so it is stopped first; Start on a running
        // timer therefore begins a new full period.
        StopTimer();
        m_period = ReadPeriod(kDur, triggerId);
        StartTimer(m_period);
        break;
    case kStop:
        // Cleared so that a later Dur records the period without starting the timer.
        m_started = false;
        StopTimer();
        break;
    default:
        break;
    }
}

void CInstCustomTimer::StopRunning()
{
    CInst::StopRunning();
    StopTimer();
}

void CInstCustomTimer::Disable()
{
    CInst::Disable();
    // A virtual call: for a ticker it also leaves the shared registry, and StartRunning in Enable
    // registers it again.
    StopRunning();
    RemoveFromRunningList();
}

void CInstCustomTimer::Enable()
{
    CInst::Enable();
    StartRunning();
    AddToRunningList();
}

CString CInstCustomTimer::GetDescription()
{
    return "General timer with a duration and start and stop triggers.\n"
           "WARNING: the system can hang if you trigger events that take significant processing time "
           "(eg. redraws) with a timer that has a very short duration";
}

// ---- CTickerRegistry ----

CTickerRegistry::CTickerRegistry(unsigned periodMs, MakeMaster makeMaster, TickOne tick)
    : m_periodMs(periodMs), m_makeMaster(makeMaster), m_tick(tick)
{
}

void CTickerRegistry::Register(CInstCustomTimer* pTicker)
{
    if (std::find(m_tickers.begin(), m_tickers.end(), pTicker) == m_tickers.end())
        m_tickers.push_back(pTicker);
    // The master is made without an engine, so its constructor skips registration and does not
    // come back into this function.
    if (m_pMaster == nullptr)
        m_pMaster = m_makeMaster(pTicker->GetSymbol());
    // A master stopped during a walk and not yet deleted is revived.
    m_masterDoomed = false;
    if (!m_pMaster->IsRunning())
        m_pMaster->StartTimer(static_cast<int>(m_periodMs));
}

void CTickerRegistry::Unregister(CInstCustomTimer* pTicker)
{
    // Deleting the master below runs its destructor, which calls this function again; the test
    // ends that call before it can delete a second time.
    if (pTicker == m_pMaster || pTicker->GetSynth() == nullptr)
        return;
    // StopRunning of a ticker comes through here twice, the second time by way of StopTimer.
    // Erasing an absent entry does nothing, and the test that follows copes with a master already
    // gone.
    std::erase(m_tickers, pTicker);
    if (!m_tickers.empty() || m_pMaster == nullptr)
        return;
    if (m_ticking > 0)
    {
        // The master's own tick is on the stack: stop it now, delete it
        // once the walk has ended.
        m_pMaster->StopTimer();
        m_masterDoomed = true;
        return;
    }
    CInstCustomTimer* pMaster = m_pMaster;
    delete pMaster;     // its destructor kills its timer
    m_pMaster = nullptr;
}

void CTickerRegistry::TickAll()
{
    CGlobalAudioLock lock;
    // A count and not a flag, because a tick may lead to another walk inside this one. Only when
    // the outermost walk brings it back to 0 may the master be deleted.
    m_ticking++;
    // Ticks can register and unregister tickers, which would upset a walk over the live list.
    // Tickers added meanwhile wait for the next period.
    const std::vector<CInstCustomTimer*> copy = m_tickers;
    for (CInstCustomTimer* pTicker : copy)
    {
        // Only the pointer is compared, since a ticker that has left may already be deleted. With
        // A, B and C listed, if A's tick removes B, then A and C are ticked.
        if (std::find(m_tickers.begin(), m_tickers.end(), pTicker) != m_tickers.end())
            m_tick(pTicker);
    }
    m_ticking--;
    if (m_ticking == 0 && m_masterDoomed && m_tickers.empty())
    {
        // This runs inside the master's OnTimer, which touches nothing of
        // itself after this call.
        m_masterDoomed = false;
        CInstCustomTimer* pMaster = m_pMaster;
        // Cleared before the delete, so Unregister, called from the destructor, no longer
        // recognises the master by pointer and returns because it has no engine.
        m_pMaster = nullptr;
        delete pMaster;
    }
}

// ---- The ticker classes' registries

namespace
{
template <class TTicker>
CInstCustomTimer* MakeMaster(CSymbol* pSymbol)
{
    return new TTicker(nullptr, nullptr, pSymbol, 0, 0);
}

template <class TTicker>
void TickOne(CInstCustomTimer* pTicker)
{
    // The cast holds because each ticker class registers its instances only with its own registry.
    // Tick is virtual, so a class derived from a ticker can replace what happens per period.
    static_cast<TTicker*>(pTicker)->Tick();
}

template <class TTicker>
CTickerRegistry& RegistryOf()
{
    // One registry for each ticker class, made on first use; classes derived from that ticker
    // share it and its master.
    static CTickerRegistry s_registry(TTicker::kPeriodMs, &MakeMaster<TTicker>, &TickOne<TTicker>);
    return s_registry;
}
}

CTickerRegistry& CInstTicker100::Registry()
{
    return RegistryOf<CInstTicker100>();
}

CString CInstTicker100::GetDescription()
{
    return "Sends triggers 100 times per second. Use this for GUI refreshes or as part of a counter";
}

CTickerRegistry& CInstTicker40::Registry()
{
    return RegistryOf<CInstTicker40>();
}

CString CInstTicker40::GetDescription()
{
    return "Sends triggers 40 times per second. Use this for GUI refreshes or as part of a counter";
}

CTickerRegistry& CInstWTimer::Registry()
{
    return RegistryOf<CInstWTimer>();
}

CString CInstWTimer::GetDescription()
{
    return "Sends triggers 25 times per second. Use this for GUI refreshes or as part of a counter";
}

// ---- Registration

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstCustomTimer", &CreateInst<CInstCustomTimer> },     // 327
    { "CInstTicker100", &CreateInst<CInstTicker100> },         // 460
    { "CInstTicker40", &CreateInst<CInstTicker40> },           // 459
    { "CInstWTimer", &CreateInst<CInstWTimer> },               // 181
};
}

void RegisterTimerKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
