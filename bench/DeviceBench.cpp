// device_bench: a Phidgets 8/8/8 kit on a simulated board, its sensor 0
// output linked to a component that stamps each trigger. `device_bench
// [seconds]` (2):
// - a library thread reports the sensor 10,000 times a second; the time
//   from each callback to the output's trigger (through the 10 ms drain of
//   the main loop): median (target 12 ms) and 99th percentile (25 ms);
// - a million reports as fast as the library thread can: the growth of the
//   resident memory (target 2 MB) and the longest drain of the main thread
//   meanwhile (50 ms).
// Exits 1 when a target is missed.
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/phidgets/PhidgetsBase.h"
#include "components/io/phidgets/PhidgetsKinds.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/SyncEvent.h"
#include "platform/devices/phidgets/SimulatedPhidgets.h"
#include "platform/thread/MainLoop.h"
#include "settings/AppSettings.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kSerial = 7;
const char* const kSensorChange = "CPhidgetInterfaceKit_set_OnSensorChange_Handler";

// Stamps every trigger with the sensor value it brings (the report's number).
class CStampSink : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override
    {
        const int number = GetInputConnector(0)->R2L_GetInt(triggerId);
        if (number >= 0 && number < static_cast<int>(m_sent.size()))
            m_latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - m_sent[number]).count());
    }
    std::vector<Clock::time_point> m_sent;
    std::vector<double> m_latencies;
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

long ResidentBytes()
{
    long size = 0;
    long resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

PhidgetsEvent Sensor(int value)
{
    PhidgetsEvent event;
    event.value = value;
    return event;
}

// Reports at 10,000 a second for the seconds; the latencies.
std::vector<double> Latencies(CStampSink* pSink, int seconds)
{
    const int reports = 10000 * seconds;
    pSink->m_sent.assign(static_cast<size_t>(reports), Clock::time_point());
    pSink->m_latencies.clear();
    std::atomic<bool> done { false };
    std::thread library([&] {
        const auto start = Clock::now();
        for (int i = 0; i < reports; ++i)
        {
            std::this_thread::sleep_until(start + std::chrono::microseconds(100 * i));
            pSink->m_sent[static_cast<size_t>(i)] = Clock::now();
            SimulatedPhidgets::RaiseHere(kSerial, kSensorChange, Sensor(i));
        }
        done = true;
    });
    RunMainLoopUntil([&] { return done.load() && SyncEventQueue::Instance().GetCount() == 0; }, 60000);
    library.join();
    RunMainLoopFor(30);
    return pSink->m_latencies;
}

// A million reports at once: the memory they took and the longest drain.
void Flood(long* pGrowth, double* pLongestDrainMs)
{
    const long before = ResidentBytes();
    long most = before;
    double longest = 0.0;
    std::atomic<bool> done { false };
    std::thread library([&] {
        SimulatedPhidgets::Flood(kSerial, kSensorChange, Sensor(-1), 1000000);
        done = true;
    });
    while (!done.load() || SyncEventQueue::Instance().GetCount() > 0)
    {
        const auto start = Clock::now();
        SyncEventQueue::Instance().Drain();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        most = std::max(most, ResidentBytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(SyncEventQueue::kPeriodMs));
    }
    library.join();
    *pGrowth = most - before;
    *pLongestDrainMs = longest;
}
}

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    InitMainThread();
    SymbolLibrary::Build();
    RegisterPhidgetsKinds(CInstFactory::Instance());
    CAppSettings::Instance().m_simulatedDevices = true;
    SyncEventQueue::Instance().Start();
    bool ok = true;
    {
        CSynth synth;
        CInstCustom* pTop = synth.GetRootModule();
        auto* pKit = dynamic_cast<CInstPhidgets*>(pTop->NewInst(&synth, pTop, 645, 0, 0));
        if (!pKit)
        {
            std::puts("device_bench: no Phidgets kit kind");
            return 1;
        }
        pTop->GetContents()->AddInstance(pKit);
        // Any kind with an Int input will do for the stamping sink.
        auto* pSink = new CStampSink(&synth, pTop, GetSymbolByKind(29), 20, 0);
        pTop->GetContents()->AddInstance(pSink);
        CLink* pLink = pTop->AddLink(pKit, pSink, 1, 0);
        pLink->GetOutput()->LinksChanged();
        pLink->GetInput()->LinksChanged();
        SimulatedPhidgets::Plug("CPhidgetInterfaceKit", 69, kSerial);
        pKit->L2R_TriggerId(pKit->NewTriggerId(), 0);
        RunMainLoopUntil([&] { return pKit->IsAttached(); }, 5000);

        const std::vector<double> latencies = Latencies(pSink, seconds);
        const double median = Percentile(latencies, 0.5);
        const double p99 = Percentile(latencies, 0.99);
        const bool all = latencies.size() == static_cast<size_t>(10000 * seconds);
        std::printf("callback to trigger at 10,000 a second: %zu of %d arrived, median %.2f ms (target 12) %s, "
                    "p99 %.2f ms (target 25) %s\n",
                    latencies.size(), 10000 * seconds, median, median <= 12.0 ? "ok" : "MISSED", p99,
                    p99 <= 25.0 ? "ok" : "MISSED");
        ok = ok && all && median <= 12.0 && p99 <= 25.0;

        long growth = 0;
        double longest = 0.0;
        Flood(&growth, &longest);
        std::printf("a million reports: %d dropped, memory grew %.2f MB (target 2) %s, longest drain %.2f ms "
                    "(target 50) %s\n",
                    pKit->GetDroppedCount(), double(growth) / (1024.0 * 1024.0),
                    growth <= 2L * 1024 * 1024 ? "ok" : "MISSED", longest, longest <= 50.0 ? "ok" : "MISSED");
        ok = ok && growth <= 2L * 1024 * 1024 && longest <= 50.0;
    }
    SimulatedPhidgets::Reset();
    SyncEventQueue::Instance().Shutdown();
    return ok ? 0 : 1;
}
