// CPerfCounter: elapsed seconds from a high-resolution counter, for the
// start-up timing and the scheduler's main-thread step. The audio blocks
// read the clock themselves (SynthBlocks.cpp).
#pragma once
#include <chrono>
#include <cstdint>

// Any thread; one object per measuring thread.
class CPerfCounter
{
public:
    // With start set, the counter starts now; otherwise at the first Restart.
    explicit CPerfCounter(bool start = true)
    {
        if (start)
            Restart();
    }

    void Restart()
    {
        m_frequency = kTicksPerSecond;
        m_start = Now();
        m_last = m_start;
    }

    // Seconds from the start to now; now becomes the last count.
    float GetElapsed()
    {
        m_last = Now();
        return m_frequency > 0 ? float(double(m_last - m_start) / double(m_frequency)) : 0.0f;
    }

    int64_t GetFrequency() const { return m_frequency; }
    int64_t GetStartCount() const { return m_start; }
    int64_t GetLastCount() const { return m_last; }

private:
    static constexpr int64_t kTicksPerSecond = 1000000000;

    static int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    int64_t m_frequency = 0;
    int64_t m_start = 0;
    int64_t m_last = 0;
};
