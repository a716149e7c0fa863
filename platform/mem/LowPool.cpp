// The low-memory pool: a size-class pool over chunks of the low heap.
#include "platform/mem/LowPool.h"

#include "platform/mem/LowMemory.h"

#include "platform/base/AsanBuild.h"

#if defined(SCHEMATIC_ASAN)
#define SCHEMATIC_LOW_POOL_OFF 1
#endif

namespace
{
void* LowChunk(size_t bytes)
{
    return LowAlloc(bytes);
}

// Constant-initialised (no guard per call) and never destroyed (its
// destructor does nothing): objects freed by static destructors still find it.
constinit CSizeClassPool s_pool(&LowChunk, 64 * 1024);

[[maybe_unused]] CSizeClassPool& Pool()     // unused where every size goes to the heap
{
    return s_pool;
}
}

void* LowPoolAlloc(size_t size)
{
#ifdef SCHEMATIC_LOW_POOL_OFF
    return LowAlloc(size);
#else
    if (size > kMaxLowPooledBlock)
        return LowAlloc(size);
    return Pool().Allocate(size);
#endif
}

void LowPoolFree(void* p, size_t size) noexcept
{
    if (!p)
        return;
#ifdef SCHEMATIC_LOW_POOL_OFF
    LowFree(p);
#else
    if (size > kMaxLowPooledBlock)
        LowFree(p);
    else
        Pool().Free(p, size);
#endif
}

CPoolStats GetLowPoolStats()
{
#ifdef SCHEMATIC_LOW_POOL_OFF
    return CPoolStats();
#else
    return Pool().Stats();
#endif
}

bool IsLowPoolActive()
{
#ifdef SCHEMATIC_LOW_POOL_OFF
    return false;
#else
    return true;
#endif
}

void* CLowPooledObject::operator new(size_t size, std::align_val_t align)
{
    return LowAlloc(size, size_t(align));
}

void CLowPooledObject::operator delete(void* p, size_t, std::align_val_t) noexcept
{
    LowFree(p);
}
