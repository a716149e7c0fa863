// The runtime's linear congruential generator behind CrtRand/CrtSrand.
// Seeding policy (when and with what) is the callers'.
#include "platform/crt/CrtRand.h"

#include <atomic>
#include <cstdint>

namespace
{
// The runtime keeps this as an unsigned 32-bit value and lets it wrap.
std::atomic<std::uint32_t> s_state{1};

std::uint32_t NextState(std::uint32_t state)
{
    return state * 214013u + 2531011u;
}
}

int CrtRand()
{
    std::uint32_t state = s_state.load(std::memory_order_relaxed);
    std::uint32_t next = NextState(state);
    // Retry until no other thread advanced the state between load and store.
    while (!s_state.compare_exchange_weak(state, next, std::memory_order_relaxed))
        next = NextState(state);
    return static_cast<int>((next >> 16) & CRT_RAND_MAX);
}

void CrtSrand(unsigned seed)
{
    s_state.store(seed, std::memory_order_relaxed);
}
