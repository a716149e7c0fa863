// Small blocks of a few fixed sizes for objects a schematic holds by the
// hundred thousand (connectors, links, the arrays holding a component's
// connectors and a connector's links): a load makes one of each per
// connector and link, and the general heap's cost per block is most of what
// building them costs. Blocks are carved from 64 KB chunks, one chunk chain
// per size, so objects of one kind lie next to each other; a freed block
// goes on its size's free list and serves the next request of that size.
// Chunks are never given back: the memory of a closed schematic serves the
// next one.
#pragma once
#include <atomic>
#include <cstddef>
#include <new>

// What a pool holds, for tests.
struct CPoolStats
{
    size_t chunkBytes = 0;      // taken from the chunk source so far
    size_t blocksInUse = 0;     // handed out and not yet freed
};

// The engine of a pool: per 16-byte size class a free list and a chunk
// being carved; chunks come from a source function and are never given
// back. Any thread: each thread serves itself from a free list and a carving
// range of its own, without a lock; the pool's short spin lock is taken only
// to refill them, take back what a thread freed lately and when a thread
// ends. PoolAlloc's pool is one; the low-memory pool (platform/mem/LowPool.h)
// is another, over low chunks.
class CSizeClassPool
{
public:
    // A chunk of bytes, 16-byte aligned; throws when none can be had.
    using ChunkSource = void* (*)(size_t bytes);
    static constexpr size_t kGranule = 16;
    static constexpr size_t kMaxClasses = 64;

    // The largest size any pool serves; chunkBytes is at least that.
    static constexpr size_t kMaxBlock = kGranule * kMaxClasses;
    constexpr CSizeClassPool(ChunkSource source, size_t chunkBytes) : m_source(source), m_chunkBytes(chunkBytes) {}
    CSizeClassPool(const CSizeClassPool&) = delete;
    CSizeClassPool& operator=(const CSizeClassPool&) = delete;

    // size up to kMaxBlock (size 0 takes a block of its own all the same).
    void* Allocate(size_t size);
    // p from Allocate with a size of the same class; not null.
    void Free(void* p, size_t size) noexcept;
    CPoolStats Stats();

private:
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
    // Blocks of 1..16 bytes are class 0, 17..32 class 1, and so on.
    static size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }
    void Lock();
    void Unlock() { m_busy.clear(std::memory_order_release); }

    const ChunkSource m_source;
    const size_t m_chunkBytes;
    std::atomic_flag m_busy = ATOMIC_FLAG_INIT;
    CSizeClass m_classes[kMaxClasses];
    size_t m_takenBytes = 0;
    size_t m_inUse = 0;
};

// Any thread. Sizes above kMaxPooledBlock, and every size in an
// AddressSanitizer build (so that it still sees each block), go to the
// global operator new and delete.
constexpr size_t kMaxPooledBlock = 256;

// A block of at least size bytes, 16-byte aligned; throws std::bad_alloc
// when no memory can be had.
void* PoolAlloc(size_t size);
// p from PoolAlloc with the same size; null is ignored.
void PoolFree(void* p, size_t size) noexcept;

CPoolStats GetPoolStats();
// False in an AddressSanitizer build, where every size goes to the heap.
bool IsPoolActive();
// Base for classes allocated by the pool: every derived class's single new
// and delete go through PoolAlloc and PoolFree with the object's size. The
// destructor must be virtual wherever an object is deleted through a base
// pointer (the size then is the most derived class's). Adds no data.
class CPooledObject
{
public:
    static void* operator new(size_t size) { return PoolAlloc(size); }
    static void operator delete(void* p, size_t size) noexcept { PoolFree(p, size); }
};

// A standard allocator over PoolAlloc, for containers whose blocks are
// mostly small (CArray's element block: a connector's few links, a
// component's few connectors). Larger blocks go to the heap as above.
template <class T>
class CPoolAllocator
{
public:
    using value_type = T;

    CPoolAllocator() noexcept = default;
    template <class U>
    CPoolAllocator(const CPoolAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(PoolAlloc(count * sizeof(T)));
    }
    void deallocate(T* p, size_t count) noexcept { PoolFree(p, count * sizeof(T)); }

    template <class U>
    bool operator==(const CPoolAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const CPoolAllocator<U>&) const noexcept
    {
        return false;
    }
};
