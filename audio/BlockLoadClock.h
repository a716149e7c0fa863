// CBlockLoadClock: how long an audio block took, for the CPU load. The
// processor's time-stamp counter is read at both ends of a block (one
// instruction each, where the steady clock costs a library call each); its
// rate is measured against the steady clock on the block thread itself, at
// the second block and then about every tenth of a second, so no start-up
// calibration waits and a counter of any rate is converted right.
#pragma once
#include <chrono>
#include <cstdint>
#include <x86intrin.h>

// One per engine; used by the thread that runs its blocks.
class CBlockLoadClock
{
public:
    static uint64_t Now() { return __rdtsc(); }

    // Seconds from start to end, both from Now() on this thread; 0 for the
    // first block (no rate yet) and for a count that went backwards (a move
    // to a processor whose counter lags).
    double SecondsBetween(uint64_t start, uint64_t end)
    {
        // While no rate is known the span is 0: every call measures.
        if (end - m_measuredAt >= m_remeasureSpan)
            MeasureRate(end);
        // Converted as a signed count: the same double for every span below
        // 2^63 ticks (about a century at 3 GHz), in one instruction where the
        // unsigned conversion tests and branches.
        return end > start ? double(int64_t(end - start)) * m_secondsPerTick : 0.0;
    }

private:
    // About a tenth of a second at the rates of today's processors.
    static constexpr uint64_t kRemeasureTicks = uint64_t(1) << 28;

    void MeasureRate(uint64_t now)
    {
        const auto time = std::chrono::steady_clock::now();
        m_measuredAt = now;
        if (!m_hasBase)
        {
            m_hasBase = true;
            m_baseTicks = now;
            m_baseTime = time;
            return;
        }
        // Over everything since the base: the longer the span, the smaller
        // the error of reading the two clocks one after the other.
        if (now > m_baseTicks && time > m_baseTime)
            m_secondsPerTick = std::chrono::duration<double>(time - m_baseTime).count() / double(now - m_baseTicks);
        m_remeasureSpan = m_secondsPerTick == 0.0 ? 0 : kRemeasureTicks;
    }

    bool m_hasBase = false;
    uint64_t m_baseTicks = 0;
    std::chrono::steady_clock::time_point m_baseTime {};
    uint64_t m_measuredAt = 0;
    // kRemeasureTicks once a rate is known, 0 before.
    uint64_t m_remeasureSpan = 0;
    double m_secondsPerTick = 0.0;
};
