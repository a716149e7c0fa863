// The size-class pool engine and the process's small-block pool over the
// global heap.
#include "platform/base/BlockPool.h"

#include <cstdint>
#include <new>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#define SCHEMATIC_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCHEMATIC_POOL_OFF 1
#endif
#endif

// ---- CSizeClassPool ----

void CSizeClassPool::Lock()
{
    while (m_busy.test_and_set(std::memory_order_acquire))
    {
    }
}

void* CSizeClassPool::Allocate(size_t size)
{
    // Carving, and a new chunk now and then, stay out of the common path
    // (a block from the free list), which then saves no registers. Called
    // with the lock held; releases it.
    auto carve = [this](CSizeClass& c, size_t blockBytes) __attribute__((noinline)) -> void*
    {
        if (size_t(c.pCarveEnd - c.pCarve) < blockBytes)
        {
            // A throw leaves the class as it was.
            char* pChunk = nullptr;
            try
            {
                pChunk = static_cast<char*>(m_source(m_chunkBytes));
            }
            catch (...)
            {
                Unlock();
                throw;
            }
            m_takenBytes += m_chunkBytes;
            c.pCarve = pChunk;
            c.pCarveEnd = pChunk + m_chunkBytes;
        }
        void* p = c.pCarve;
        c.pCarve += blockBytes;
        m_inUse++;
        Unlock();
        return p;
    };
    const size_t sizeClass = ClassOf(size);
    CSizeClass& c = m_classes[sizeClass];
    Lock();
    if (CFreeBlock* p = c.pFree)
    {
        c.pFree = p->pNext;
        m_inUse++;
        Unlock();
        return p;
    }
    return carve(c, (sizeClass + 1) * kGranule);
}

void CSizeClassPool::Free(void* p, size_t size) noexcept
{
    CSizeClass& c = m_classes[ClassOf(size)];
    Lock();
    m_inUse--;
    auto* pBlock = static_cast<CFreeBlock*>(p);
    pBlock->pNext = c.pFree;
    c.pFree = pBlock;
    Unlock();
}

CPoolStats CSizeClassPool::Stats()
{
    Lock();
    CPoolStats stats;
    stats.chunkBytes = m_takenBytes;
    stats.blocksInUse = m_inUse;
    Unlock();
    return stats;
}

// ---- The small-block pool ----

namespace
{
void* HeapChunk(size_t bytes)
{
    // The global heap answers 16-byte aligned blocks.
    return ::operator new(bytes);
}

// Constant-initialised, so no call asks whether it is built yet, and never
// destroyed (its destructor does nothing): objects freed by static
// destructors still find it.
constinit CSizeClassPool s_pool(&HeapChunk, 64 * 1024);
static_assert(std::is_trivially_destructible_v<CSizeClassPool>);

[[maybe_unused]] CSizeClassPool& Pool()     // unused where every size goes to the heap
{
    return s_pool;
}
}

void* PoolAlloc(size_t size)
{
#ifdef SCHEMATIC_POOL_OFF
    return ::operator new(size);
#else
    if (size > kMaxPooledBlock)
        return ::operator new(size);
    return Pool().Allocate(size);
#endif
}

void PoolFree(void* p, size_t size) noexcept
{
    if (!p)
        return;
#ifdef SCHEMATIC_POOL_OFF
    ::operator delete(p);
#else
    if (size > kMaxPooledBlock)
        ::operator delete(p);
    else
        Pool().Free(p, size);
#endif
}

CPoolStats GetPoolStats()
{
#ifdef SCHEMATIC_POOL_OFF
    return CPoolStats();
#else
    return Pool().Stats();
#endif
}

bool IsPoolActive()
{
#ifdef SCHEMATIC_POOL_OFF
    return false;
#else
    return true;
#endif
}
