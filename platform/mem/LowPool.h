// The low-memory pool: blocks of up to 1 KB below 2 GB in 16-byte size
// classes, for the objects a schematic holds by the hundred thousand whose
// member addresses code text may name (components). The general low heap
// (LowMemory.h) serves larger blocks.
#pragma once
#include <cstddef>
#include <new>

#include "platform/base/BlockPool.h"
#include "platform/mem/LowMemory.h"

// Any thread. Blocks come from 64 KB chunks of the low heap, kept for reuse
// and never given back (a closed schematic's components' blocks serve the
// next one's). Sizes above kMaxLowPooledBlock, and every size in an
// AddressSanitizer build (so that it still sees each block), go to LowAlloc
// and LowFree.
constexpr size_t kMaxLowPooledBlock = CSizeClassPool::kMaxBlock;

// A block of at least size bytes below 2 GB, 16-byte aligned; throws
// CMemoryException when the low region cannot supply it.
void* LowPoolAlloc(size_t size);
// p from LowPoolAlloc with the same size; null is ignored.
void LowPoolFree(void* p, size_t size) noexcept;
CPoolStats GetLowPoolStats();
// False in an AddressSanitizer build, where every size goes to LowAlloc.
bool IsLowPoolActive();

// Base for classes whose member addresses are written into code text and
// that are made in large numbers: a derived class's new and delete go
// through the low pool with the object's size (the destructor must be
// virtual wherever an object is deleted through a base pointer, so that the
// size is the most derived class's). Over-aligned classes take LowAlloc.
// Adds no data.
class CLowPooledObject
{
public:
    static void* operator new(size_t size) { return LowPoolAlloc(size); }
    static void operator delete(void* p, size_t size) noexcept { LowPoolFree(p, size); }
    static void* operator new(size_t size, std::align_val_t align);
    static void operator delete(void* p, size_t size, std::align_val_t align) noexcept;

    // The class forms above hide the global placement form: give it back.
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};
