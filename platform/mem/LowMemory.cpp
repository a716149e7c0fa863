// The low data heap and the checks on addresses written into generated code.
// The heap itself is CLowHeap (LowHeap.cpp); executable memory has a heap of
// its own in ExecMemory.cpp.
#include "platform/mem/LowMemory.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/base/Exception.h"
#include "platform/mem/LowHeap.h"

namespace
{
// Never destroyed: static objects may free low memory during exit, after
// a heap with a destructor would be gone.
CLowHeap& DataHeap()
{
    static CLowHeap* s_pHeap = new CLowHeap(CLowHeap::readWrite, "data");
    return *s_pHeap;
}
}

void* LowAlloc(size_t size, size_t align)
{
    return DataHeap().Allocate(size, align, false);
}

void* LowCalloc(size_t count, size_t size, size_t align)
{
    if (size != 0 && count > std::numeric_limits<size_t>::max() / size)
        throw CMemoryException("Cannot allocate " + std::to_string(count) + " elements of " + std::to_string(size)
                               + " bytes of low memory: the size overflows");
    return DataHeap().Allocate(count * size, align, true);
}

void LowFree(void* p)
{
    DataHeap().Free(p);
}

bool IsLowAddress(const void* p, size_t size)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    return address <= kLowAddressLimit && size <= kLowAddressLimit - address;
}

uint32_t LowAddress32(const void* p)
{
    if (!IsLowAddress(p))
    {
        std::fprintf(stderr,
                     "LowAddress32: %p lies above 2 GB, where generated code cannot address it. Every address "
                     "written into code must point into low memory (LowAlloc, CLowMemObject). Aborting.\n",
                     p);
        std::fflush(stderr);
        std::abort();
    }
    return uint32_t(reinterpret_cast<uintptr_t>(p));
}

CLowMemStats GetLowMemStats()
{
    return DataHeap().GetStats();
}

size_t LowMemArenaBytes()
{
    return CLowHeap::kArenaBytes;
}
