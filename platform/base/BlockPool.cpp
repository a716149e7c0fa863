// The size-class pool engine and the process's small-block pool over the
// global heap.
#include "platform/base/BlockPool.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>

#include "platform/base/AsanBuild.h"

#if defined(SCHEMATIC_ASAN)
#define SCHEMATIC_POOL_OFF 1
#endif

// ---- Per-thread caches ----
//
// A lock taken per block cost a full fence per allocation: the atomic
// exchange waits for the stores of the constructor before it, and a load
// of a large schematic makes several blocks per component. Each thread
// therefore keeps, per pool and size class, a free list and a carving range
// of its own, used without the lock. It takes a batch of the pool's free
// blocks (or its carving range, or a new chunk) under the lock when both
// are empty, and hands back the blocks it freed lately, as one batch, once
// they pass kMaxRecentBytes, so a thread that frees what others made does
// not keep them. A thread's blocks go back to the pool when it ends. Pools live as
// long as the process (constant-initialised, never destroyed): a cache
// names its pool by address. The first kCachedPools pools used get caches; any further one
// takes the lock for every block.
namespace
{
constexpr int kCachedPools = 2;                 // the small-block pool and the low pool
constexpr size_t kMaxRecentBytes = 256 * 1024;
constexpr size_t kRefillBytes = 32 * 1024;     // taken from the pool's one-by-one list at a time

// A free block's first word links it to the next; every list, the pool's
// and the threads', reads and writes it through this one type.
void*& NextOf(void* pBlock)
{
    return *static_cast<void**>(pBlock);
}

// A batch handed back lies on its pool's stack of batches: its blocks
// linked by NextOf, the last one's link null, and its first block's second
// word linking the next batch (a block is at least 16 bytes).
void*& NextBatchOf(void* pBatch)
{
    return static_cast<void**>(pBatch)[1];
}

// One size class of one pool, for one thread.
struct CThreadClass
{
    void* pFree = nullptr;                      // newest first
    void* pOldestRecent = nullptr;              // the last of the `recent` blocks at the head
    size_t recent = 0;                          // blocks freed here since the last hand-back, still listed
    char* pCarve = nullptr;
    char* pCarveEnd = nullptr;
};

struct CThreadPoolCache
{
    CSizeClassPool* pPool = nullptr;            // null: not attached (or the thread is ending)
    // Blocks this thread handed out from its cache less those it took back
    // into it. Written by this thread only (a plain store); Stats reads it.
    std::atomic<ptrdiff_t> inUse { 0 };
    CThreadClass classes[CSizeClassPool::kMaxClasses];
};

struct CThreadCache
{
    CThreadPoolCache pools[kCachedPools];
    CThreadCache* pNextLive = nullptr;          // the registry's list
    bool live = false;                          // in the registry, its closer armed
    bool closed = false;                        // the thread is ending: every block takes the lock
};

// Trivially destructible and constant-initialised: no guard on access.
constinit thread_local CThreadCache t_cache;
static_assert(std::is_trivially_destructible_v<CThreadCache>);

// The registry: the pools given caches (their slot is their index), every
// live thread's cache, and the counts of ended threads. One spin lock;
// taken only when a thread attaches or ends and by Stats.
std::atomic_flag s_registryBusy = ATOMIC_FLAG_INIT;
CSizeClassPool* s_cachedPools[kCachedPools] = {};
CThreadCache* s_pLiveCaches = nullptr;
// Per cached pool and size class, the batches threads handed back, under
// the pool's own lock. A thread takes one whole (no walk of a list whose
// blocks are long out of the cache).
void* s_batches[kCachedPools][CSizeClassPool::kMaxClasses] = {};
ptrdiff_t s_endedInUse[kCachedPools] = {};

class CRegistryLock
{
public:
    CRegistryLock()
    {
        while (s_registryBusy.test_and_set(std::memory_order_acquire))
        {
        }
    }
    ~CRegistryLock() { s_registryBusy.clear(std::memory_order_release); }
    CRegistryLock(const CRegistryLock&) = delete;
    CRegistryLock& operator=(const CRegistryLock&) = delete;
};

int SlotOf(const CSizeClassPool* pPool)
{
    for (int k = 0; k < kCachedPools; k++)
    {
        if (s_cachedPools[k] == pPool)
            return k;
    }
    return -1;
}

void CountOut(CThreadPoolCache& cache, ptrdiff_t blocks)
{
    cache.inUse.store(cache.inUse.load(std::memory_order_relaxed) + blocks, std::memory_order_relaxed);
}

CThreadPoolCache* CacheOf(CThreadCache& t, const CSizeClassPool* pPool)
{
    static_assert(kCachedPools == 2);
    if (t.pools[0].pPool == pPool)
        return &t.pools[0];
    if (t.pools[1].pPool == pPool)
        return &t.pools[1];
    return nullptr;
}

void EndThreadCache(CThreadCache& t);

// Hands the thread's blocks back when it ends. Constructed (and so armed)
// on a thread's first attach only: the common path never touches it.
class CThreadCacheCloser
{
public:
    void Arm() { m_armed = true; }
    ~CThreadCacheCloser()
    {
        if (m_armed)
            EndThreadCache(t_cache);
    }

private:
    bool m_armed = false;
};

thread_local CThreadCacheCloser t_closer;

// This thread's cache of pPool, attached now if the pool has or can get a
// slot; null when it cannot (the thread is ending, or every slot is taken).
CThreadPoolCache* AttachCache(CSizeClassPool* pPool)
{
    CThreadCache& t = t_cache;
    if (t.closed)
        return nullptr;
    if (CThreadPoolCache* pCache = CacheOf(t, pPool))
        return pCache;
    int slot;
    {
        CRegistryLock lock;
        slot = SlotOf(pPool);
        if (slot < 0)
        {
            slot = SlotOf(nullptr);
            if (slot < 0)
                return nullptr;
            s_cachedPools[slot] = pPool;
        }
        if (!t.live)
        {
            t.live = true;
            t.pNextLive = s_pLiveCaches;
            s_pLiveCaches = &t;
        }
    }
    t_closer.Arm();
    t.pools[slot].pPool = pPool;
    return &t.pools[slot];
}

void EndThreadCache(CThreadCache& t)
{
    t.closed = true;
    ptrdiff_t ended[kCachedPools] = {};
    for (int k = 0; k < kCachedPools; k++)
    {
        CThreadPoolCache& cache = t.pools[k];
        CSizeClassPool* pPool = cache.pPool;
        if (!pPool)
            continue;
        // Detached first: the pool's Free below takes its locked path, which
        // counts each block as one given back; the free blocks were not in
        // use, so they are counted back here.
        cache.pPool = nullptr;
        ptrdiff_t handedBack = 0;
        for (size_t i = 0; i < CSizeClassPool::kMaxClasses; i++)
        {
            CThreadClass& c = cache.classes[i];
            const size_t blockBytes = (i + 1) * CSizeClassPool::kGranule;
            while (void* pBlock = c.pFree)
            {
                c.pFree = NextOf(pBlock);
                pPool->Free(pBlock, blockBytes);
                handedBack++;
            }
            for (; size_t(c.pCarveEnd - c.pCarve) >= blockBytes; c.pCarve += blockBytes)
            {
                pPool->Free(c.pCarve, blockBytes);
                handedBack++;
            }
            c = CThreadClass();
        }
        ended[k] = cache.inUse.load(std::memory_order_relaxed) + handedBack;
        cache.inUse.store(0, std::memory_order_relaxed);
    }
    CRegistryLock lock;
    for (int k = 0; k < kCachedPools; k++)
        s_endedInUse[k] += ended[k];       // a thread's slot k is the pool in s_cachedPools[k]
    if (!t.live)
        return;
    for (CThreadCache** pp = &s_pLiveCaches; *pp; pp = &(*pp)->pNextLive)
    {
        if (*pp == &t)
        {
            *pp = t.pNextLive;
            break;
        }
    }
    t.live = false;
}

// Blocks handed out by every thread's cache of the pool in slot, ended
// threads included. Under the registry lock.
ptrdiff_t CachedInUse(int slot)
{
    ptrdiff_t inUse = s_endedInUse[slot];
    for (CThreadCache* t = s_pLiveCaches; t; t = t->pNextLive)
        inUse += t->pools[slot].inUse.load(std::memory_order_relaxed);
    return inUse;
}
}

// ---- CSizeClassPool ----

void CSizeClassPool::Lock()
{
    while (m_busy.test_and_set(std::memory_order_acquire))
    {
    }
}

void* CSizeClassPool::Allocate(size_t size)
{
    // Carving, and a new chunk now and then, stay out of the locked path's
    // common case (a block from the free list), which then saves no
    // registers. Called with the lock held; releases it.
    // A new chunk as the class's carving range, with the lock held; a throw
    // releases the lock and leaves the class as it was.
    auto takeChunk = [this](CSizeClass& c)
    {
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
    };
    auto carve = [this, &takeChunk](CSizeClass& c, size_t blockBytes) __attribute__((noinline)) -> void*
    {
        if (size_t(c.pCarveEnd - c.pCarve) < blockBytes)
            takeChunk(c);
        void* p = c.pCarve;
        c.pCarve += blockBytes;
        m_inUse++;
        Unlock();
        return p;
    };
    // The thread's cache is empty for this size (or not attached yet): it
    // takes the pool's free list, else its carving range, else a new chunk.
    auto refill = [this, &carve, &takeChunk](size_t sizeClass) __attribute__((noinline)) -> void*
    {
        const size_t blockBytes = (sizeClass + 1) * kGranule;
        CSizeClass& shared = m_classes[sizeClass];
        CThreadPoolCache* pCache = AttachCache(this);
        Lock();
        if (!pCache)
        {
            if (void* p = shared.pFree)
            {
                shared.pFree = static_cast<CFreeBlock*>(NextOf(p));
                m_inUse++;
                Unlock();
                return p;
            }
            return carve(shared, blockBytes);
        }
        CThreadClass& c = pCache->classes[sizeClass];
        void*& batches = s_batches[pCache - t_cache.pools][sizeClass];
        if (void* pBatch = batches)
        {
            c.pFree = pBatch;
            batches = NextBatchOf(pBatch);
        }
        else if (shared.pFree)
        {
            // Blocks freed one by one under the lock: a batch of them, not
            // the whole list (a thread that makes a few blocks of this size
            // must not take and keep every free one). The walk misses the
            // cache on each block, hence batches kept whole where they can be.
            void* pLast = shared.pFree;
            for (size_t bytes = blockBytes; bytes < kRefillBytes && NextOf(pLast); bytes += blockBytes)
                pLast = NextOf(pLast);
            c.pFree = shared.pFree;
            shared.pFree = static_cast<CFreeBlock*>(NextOf(pLast));
            NextOf(pLast) = nullptr;
        }
        else
        {
            if (size_t(shared.pCarveEnd - shared.pCarve) < blockBytes)
                takeChunk(shared);
            c.pCarve = shared.pCarve;
            c.pCarveEnd = shared.pCarveEnd;
            shared.pCarve = shared.pCarveEnd = nullptr;
        }
        Unlock();
        CountOut(*pCache, 1);
        if (void* p = c.pFree)
        {
            c.pFree = NextOf(p);
            return p;
        }
        void* p = c.pCarve;
        c.pCarve += blockBytes;
        return p;
    };
    const size_t sizeClass = ClassOf(size);
    if (CThreadPoolCache* pCache = CacheOf(t_cache, this))
    {
        CThreadClass& c = pCache->classes[sizeClass];
        if (void* p = c.pFree)
        {
            c.pFree = NextOf(p);
            // The next request reads that block's link: a list of blocks
            // freed long ago misses the cache on every pop otherwise (and
            // the block is about to be written by its new owner).
            __builtin_prefetch(c.pFree, 1);
            // A recent block leaves the head: the recent run shrinks.
            if (c.recent != 0 && --c.recent == 0)
                c.pOldestRecent = nullptr;
            CountOut(*pCache, 1);
            return p;
        }
        const size_t blockBytes = (sizeClass + 1) * kGranule;
        if (size_t(c.pCarveEnd - c.pCarve) >= blockBytes)
        {
            void* p = c.pCarve;
            c.pCarve += blockBytes;
            CountOut(*pCache, 1);
            return p;
        }
    }
    return refill(sizeClass);
}

void CSizeClassPool::Free(void* p, size_t size) noexcept
{
    const size_t sizeClass = ClassOf(size);
    if (CThreadPoolCache* pCache = CacheOf(t_cache, this))
    {
        CThreadClass& c = pCache->classes[sizeClass];
        NextOf(p) = c.pFree;
        c.pFree = p;
        if (c.recent++ == 0)
            c.pOldestRecent = p;
        CountOut(*pCache, -1);
        if (c.recent * (sizeClass + 1) * kGranule < kMaxRecentBytes)
            return;
        // The recent run (the head of the list down to pOldestRecent) goes
        // back to the pool whole, as one batch; older blocks stay.
        void*& batches = s_batches[pCache - t_cache.pools][sizeClass];
        void* pRest = NextOf(c.pOldestRecent);
        NextOf(c.pOldestRecent) = nullptr;
        Lock();
        NextBatchOf(c.pFree) = batches;
        batches = c.pFree;
        Unlock();
        c.pFree = pRest;
        c.pOldestRecent = nullptr;
        c.recent = 0;
        return;
    }
    CSizeClass& c = m_classes[sizeClass];
    Lock();
    m_inUse--;
    NextOf(p) = c.pFree;
    c.pFree = static_cast<CFreeBlock*>(p);
    Unlock();
}

// Exact while no thread ends meanwhile: an ending thread's free blocks are
// given back one at a time before its count joins the ended threads'.
CPoolStats CSizeClassPool::Stats()
{
    Lock();
    CPoolStats stats;
    stats.chunkBytes = m_takenBytes;
    size_t inUse = m_inUse;
    Unlock();
    CRegistryLock lock;
    const int slot = SlotOf(this);
    if (slot >= 0)
        inUse += size_t(CachedInUse(slot));     // modulo 2^64: the sum is what counts
    stats.blocksInUse = inUse;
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
