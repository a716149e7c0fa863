// The low-memory allocator: every byte that generated code addresses (data
// areas, tables, objects whose member addresses are written into code text)
// lives below 2 GB and comes from here. Executable memory is ExecMemory.h's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

// Generated code is IA-32 code run in 64-bit mode: a 32-bit address in an
// instruction is sign-extended, so "low" means below 2^31, not 2^32.
constexpr uintptr_t kLowAddressLimit = uintptr_t(1) << 31;

// What the low data heap has taken from the system and handed out, for
// diagnostics and tests. A snapshot: other threads may change it at once.
struct CLowMemStats
{
    size_t mappedBytes = 0;     // arenas and big blocks currently mapped
    size_t usedBytes = 0;       // blocks handed out, headers and rounding included
    size_t usedBlocks = 0;
};

// Any thread. A block of size bytes below 2 GB, aligned to align (a power of
// two up to 4096; blocks are 16-byte aligned at least). Not zeroed. Size 0
// gives a distinct minimal block. Throws CMemoryException when the low region
// is exhausted, CInvalidArgException for a bad alignment.
void* LowAlloc(size_t size, size_t align = 16);
// As LowAlloc, for count elements of size bytes, zeroed. An overflowing
// product throws CMemoryException.
void* LowCalloc(size_t count, size_t size, size_t align = 16);
// Any thread. Null is ignored. Anything not handed out by LowAlloc or
// LowCalloc, or freed already, aborts the process with a message. Blocks of
// 256 KB and more, and arenas left wholly free, go back to the system.
void LowFree(void* p);

// True when the bytes [p, p + size) all lie below 2^31. Null counts as low.
bool IsLowAddress(const void* p, size_t size = 1);
// The 32-bit form of p to write into code or into a table code reads.
// A pointer that is not low is a bug in the caller: this aborts with a
// message rather than let code address the wrong memory. Null gives 0.
uint32_t LowAddress32(const void* p);

CLowMemStats GetLowMemStats();
// Arenas are this large; blocks of a quarter of it and more are mapped alone.
size_t LowMemArenaBytes();

// Base for classes whose member addresses are written into code text:
// new and delete of any derived class (single, array, over-aligned) use the
// low allocator. Adds no data and no virtual table.
class CLowMemObject
{
public:
    static void* operator new(size_t size) { return LowAlloc(size); }
    static void* operator new[](size_t size) { return LowAlloc(size); }
    static void* operator new(size_t size, std::align_val_t align) { return LowAlloc(size, size_t(align)); }
    static void* operator new[](size_t size, std::align_val_t align) { return LowAlloc(size, size_t(align)); }
    static void operator delete(void* p) noexcept { LowFree(p); }
    static void operator delete[](void* p) noexcept { LowFree(p); }
    static void operator delete(void* p, std::align_val_t) noexcept { LowFree(p); }
    static void operator delete[](void* p, std::align_val_t) noexcept { LowFree(p); }

    // The class forms above hide the global placement form: give it back, for
    // objects built in memory the caller already holds (low, presumably).
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};
