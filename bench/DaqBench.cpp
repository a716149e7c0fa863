// daq_bench: the main thread's share of polling the data-acquisition
// components, headless. `daq_bench [ticks]` (10,000): an MC-1608FS, an
// MC-1208FS (differential, port A an output), a U3-LV and a U3-HV (analog,
// digital and output pins, a timer and a counter) on the simulated boards,
// their inputs changing every tick so that outputs fire into sinks; each
// component's tick timed alone, median and 99th percentile in milliseconds
// beside the target (0.3 ms a tick each). Exits 1 when a median is over
// the target or a board did not answer. The simulated boards stand in for
// the vendors' libraries, so this is the component's own cost.
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/io/daq/LabJack.h"
#include "components/io/daq/MCDAQ.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstOutput.h"
#include "platform/devices/labjack/LabJackLink.h"
#include "platform/devices/mcc/MccLink.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double kTargetMs = 0.3;

// Counts what reaches it.
class CCountingSink : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t, int) override { m_count++; }
    bool TriggerOnConnect(int) override { return false; }
    long m_count = 0;
};

struct CTimed
{
    const char* name;
    CInstTicker100* pInst;
    std::vector<double> times;
};

double Percentile(std::vector<double> times, double fraction)
{
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, size_t(fraction * double(times.size())))];
}

// Every output of p to the sink (pulls then come from the sink's side).
void Watch(CInstCustom* pTop, CInst* p, CInst* pSink)
{
    for (int i = 0; i < p->GetOutputCount(); ++i)
        pTop->AddLink(p, pSink, i, 0);
}
}

int main(int argc, char** argv)
{
    const int ticks = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CAppSettings::Instance().m_simulatedDevices = true;
    SimulatedMcc::AddBoard(0);
    SimulatedLabJack::Plug("1");

    CSynth synth;
    CInstCustom* pTop = synth.GetRootModule();
    auto place = [&](int kind, int x) {
        CInst* p = CInstFactory::Instance().Create(pTop, &synth, pTop, static_cast<int16_t>(kind), x, 2);
        if (!p)
        {
            std::fprintf(stderr, "type id %d is not available\n", kind);
            std::exit(1);
        }
        pTop->GetContents()->AddInstance(p);
        return p;
    };
    auto* p1608 = static_cast<CInstMCDAQ1608FS*>(place(1031, 2));
    auto* p1208 = static_cast<CInstMCDAQ1208FS*>(place(1025, 20));
    auto* pLV = static_cast<CInstLabJackLV*>(place(1014, 40));
    auto* pHV = static_cast<CInstLabJack*>(place(1013, 60));
    p1608->ApplyConfig("DO7,R0=BIP2VOLTS");
    p1208->ApplyConfig("AO,D");
    for (CInstLabJackLV* p : { static_cast<CInstLabJackLV*>(pHV), pLV })
    {
        p->Open();
        p->ApplyConfig("FI0,FI1,DI10,DO12");
        p->ConfigureTimers("1,48,PWM8,100", 1, 4);
    }
    CSymbol* pSinkKind = GetSymbolByKind(118);
    auto* pSink = new CCountingSink(&synth, pTop, pSinkKind, 2, 80);
    pTop->GetContents()->AddInstance(pSink);
    for (CInst* p : std::initializer_list<CInst*> { p1608, p1208, pLV, pHV })
        Watch(pTop, p, pSink);

    std::vector<CTimed> timed = { { "MC-1608FS", p1608, {} }, { "MC-1208FS", p1208, {} },
                                  { "LabJackU3-LV", pLV, {} }, { "LabJackU3-HV", pHV, {} } };
    for (int t = 0; t < ticks; ++t)
    {
        // Every reading moves, so every tick fires.
        const uint16_t raw = static_cast<uint16_t>(32768 + (t % 2 ? 1000 : -1000));
        for (int c = 0; c < 8; ++c)
            SimulatedMcc::SetRawAnalog(0, c, raw);
        SimulatedMcc::SetDigitalWord(0, 1, static_cast<uint16_t>(t));
        SimulatedMcc::SetDigitalWord(0, 11, static_cast<uint16_t>(t));
        SimulatedMcc::SetCounter(0, static_cast<uint16_t>(t));
        for (int pin = 0; pin < 20; ++pin)
        {
            SimulatedLabJack::SetAnalog(pin, 0.001 * t);
            SimulatedLabJack::SetDigital(pin, t % 2);
        }
        SimulatedLabJack::SetTimerCounter(2, t);
        for (CTimed& one : timed)
        {
            const auto start = std::chrono::steady_clock::now();
            one.pInst->Tick();
            one.times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                    .count());
        }
    }
    bool ok = pLV->Device().IsOpen() && pHV->Device().IsOpen() && pSink->m_count > ticks;
    std::printf("%d ticks, %ld output triggers\n", ticks, pSink->m_count);
    for (const CTimed& one : timed)
    {
        const double median = Percentile(one.times, 0.5);
        std::printf("%-14s median %.4f ms  p99 %.4f ms  (target %.1f ms)\n", one.name, median,
                    Percentile(one.times, 0.99), kTargetMs);
        ok = ok && median <= kTargetMs;
    }
    if (p1608->R2L_GetString(0, 0, nullptr) != "OK")
        ok = false;
    return ok ? 0 : 1;
}
