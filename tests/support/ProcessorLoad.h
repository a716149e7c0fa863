// CProcessorLoad: every processor of the machine kept busy by a thread of
// the test's own process that never rests, for as long as the object lives. For
// what must hold on a machine doing other work: a test under it checks
// what the code does, not how fast the machine is.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

class CProcessorLoad
{
public:
    CProcessorLoad()
    {
        const unsigned count = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                // A relaxed load each turn: the loop never rests and never
                // calls into the C library.
                while (!m_stop.load(std::memory_order_relaxed))
                    ;
            });
    }
    ~CProcessorLoad()
    {
        m_stop.store(true, std::memory_order_relaxed);
        for (std::thread& thread : m_threads)
            thread.join();
    }
    CProcessorLoad(const CProcessorLoad&) = delete;
    CProcessorLoad& operator=(const CProcessorLoad&) = delete;

private:
    std::atomic<bool> m_stop { false };
    std::vector<std::thread> m_threads;
};
