// The small-block pool: per size class a free list and a chunk being carved.
#include "platform/mem/BlockPool.h"

#include <atomic>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define SCHEMATIC_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCHEMATIC_POOL_OFF 1
#endif
#endif

namespace
{
constexpr size_t kGranule = 16;
constexpr size_t kClassCount = kMaxPooledBlock / kGranule;
constexpr size_t kChunkBytes = 64 * 1024;

struct CFreeBlock
{
    CFreeBlock* pNext;
};

struct CSizeClass
{
    CFreeBlock* pFree = nullptr;
    char* pCarve = nullptr;         // next uncarved byte of the current chunk
    char* pCarveEnd = nullptr;
};

class CPool
{
public:
    void* Allocate(size_t size)
    {
        CSizeClass& c = m_classes[ClassOf(size)];
        const size_t blockBytes = (ClassOf(size) + 1) * kGranule;
        CSpin lock(m_busy);
        m_inUse++;
        if (CFreeBlock* p = c.pFree)
        {
            c.pFree = p->pNext;
            return p;
        }
        if (size_t(c.pCarveEnd - c.pCarve) < blockBytes)
        {
            // Chunks come from the global heap, which answers 16-byte
            // aligned blocks; a throw leaves the class as it was.
            char* pChunk = nullptr;
            try
            {
                pChunk = static_cast<char*>(::operator new(kChunkBytes));
            }
            catch (...)
            {
                m_inUse--;
                throw;
            }
            m_chunkBytes += kChunkBytes;
            c.pCarve = pChunk;
            c.pCarveEnd = pChunk + kChunkBytes;
        }
        void* p = c.pCarve;
        c.pCarve += blockBytes;
        return p;
    }

    void Free(void* p, size_t size) noexcept
    {
        CSizeClass& c = m_classes[ClassOf(size)];
        CSpin lock(m_busy);
        m_inUse--;
        auto* pBlock = static_cast<CFreeBlock*>(p);
        pBlock->pNext = c.pFree;
        c.pFree = pBlock;
    }

    CPoolStats Stats()
    {
        CSpin lock(m_busy);
        CPoolStats stats;
        stats.chunkBytes = m_chunkBytes;
        stats.blocksInUse = m_inUse;
        return stats;
    }

private:
    // Blocks of 1..16 bytes are class 0, 17..32 class 1, and so on; size 0
    // takes a block of its own all the same.
    static size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }

    class CSpin
    {
    public:
        explicit CSpin(std::atomic_flag& flag) : m_flag(flag)
        {
            while (m_flag.test_and_set(std::memory_order_acquire))
            {
            }
        }
        ~CSpin() { m_flag.clear(std::memory_order_release); }
        CSpin(const CSpin&) = delete;
        CSpin& operator=(const CSpin&) = delete;

    private:
        std::atomic_flag& m_flag;
    };

    std::atomic_flag m_busy = ATOMIC_FLAG_INIT;
    CSizeClass m_classes[kClassCount];
    size_t m_chunkBytes = 0;
    size_t m_inUse = 0;
};

// Never destroyed: objects freed by static destructors still find it.
CPool& Pool()
{
    static CPool* s_pPool = new CPool;
    return *s_pPool;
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
