// Small blocks of a few fixed sizes for objects a schematic holds by the
// hundred thousand (connectors, links): a load makes one of each per
// connector and link, and the general heap's cost per block is most of what
// building them costs. Blocks are carved from 64 KB chunks, one chunk chain
// per size, so objects of one kind lie next to each other; a freed block
// goes on its size's free list and serves the next request of that size.
// Chunks are never given back: the memory of a closed schematic serves the
// next one.
#pragma once
#include <cstddef>

// Any thread (one short spin lock per pool). Sizes above kMaxPooledBlock,
// and every size in an AddressSanitizer build (so that it still sees each
// block), go to the global operator new and delete.
constexpr size_t kMaxPooledBlock = 256;

// A block of at least size bytes, 16-byte aligned; throws std::bad_alloc
// when no memory can be had.
void* PoolAlloc(size_t size);
// p from PoolAlloc with the same size; null is ignored.
void PoolFree(void* p, size_t size) noexcept;

// What the pool holds, for tests.
struct CPoolStats
{
    size_t chunkBytes = 0;      // taken from the heap so far
    size_t blocksInUse = 0;     // handed out and not yet freed
};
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
