// CLowHeap: arenas, bins, splitting and merging of low blocks, big blocks
// with mappings of their own, and the sanitizer bookkeeping. The checked
// public entry points are in LowMemory.cpp and ExecMemory.cpp.
#include "platform/mem/LowHeap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>

#include "platform/base/AsanBuild.h"
#include "platform/base/Exception.h"

#if defined(SCHEMATIC_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
// Headers and free space stay poisoned; the functions that read and write
// them are left uninstrumented instead of unpoisoning around every access.
#define LOW_HEAP_RAW __attribute__((no_sanitize_address))
#else
#define LOW_HEAP_RAW
#endif

// The header before every block. Blocks and headers are 16-byte aligned.
struct CLowBlock
{
    uint32_t size;      // whole block, header included; 0 for an arena's end marker.
                        // Big block: bytes of its mapping
    uint32_t prevSize;  // size of the block below in the arena, 0 for the first.
                        // Big block: offset of this header in its mapping
    uint32_t flags;
    uint32_t check;     // CheckOf(this): tells a real header from stray bytes
};

namespace
{
constexpr uint32_t kInUse = 1;
constexpr uint32_t kBig = 2;
constexpr uint32_t kEnd = 4;

constexpr size_t kHeader = 16;
constexpr size_t kMinBlock = 32;        // header + the two free-list links
constexpr size_t kPage = 4096;
// The processor's large page. Blocks of this size and more (the oscillators'
// tables, 2 and 4 MB) start on such a boundary and are marked for large
// pages: filling a table then takes one page fault per 2 MB instead of one
// per 4 KB, which on a virtual machine costs more than computing the table,
// and the oscillators reading it miss the TLB less.
constexpr size_t kHugePage = size_t(2) << 20;

// A free arena block keeps its list links where its payload would be.
struct CFreeLinks
{
    CLowBlock* pNext;
    CLowBlock* pPrev;
};

static_assert(kHeader + sizeof(CFreeLinks) <= kMinBlock);

size_t RoundUp(size_t value, size_t align)
{
    return (value + align - 1) & ~(align - 1);
}

int FloorLog2(size_t value)
{
    return 63 - __builtin_clzll(value);
}

void Poison(const void* p, size_t bytes)
{
#if defined(SCHEMATIC_ASAN)
    __asan_poison_memory_region(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

void Unpoison(const void* p, size_t bytes)
{
#if defined(SCHEMATIC_ASAN)
    __asan_unpoison_memory_region(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

// Advice only: without transparent large pages (or with them switched off)
// the range stays in small pages and works the same.
void AdviseHugePages(char* base, size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    madvise(base, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
#else
    (void)base;
    (void)bytes;
#endif
}

// Objects in low memory hold pointers to ordinary heap memory; without this
// the leak checker would not see them and report those blocks as leaked.
void AddLeakRoot(const void* p, size_t bytes)
{
#if defined(SCHEMATIC_ASAN)
    __lsan_register_root_region(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

void RemoveLeakRoot(const void* p, size_t bytes)
{
#if defined(SCHEMATIC_ASAN)
    __lsan_unregister_root_region(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

// Poisons [p + size, end) exactly: the granule holding the last byte of the
// block stays addressable up to that byte, so an access one past it is caught.
void PoisonTail(char* p, size_t size, char* end)
{
    char* granule = p + (size & ~size_t(7));
    Poison(granule, size_t(end - granule));
    Unpoison(granule, size & 7);
}

LOW_HEAP_RAW CFreeLinks* Links(CLowBlock* pBlock)
{
    return reinterpret_cast<CFreeLinks*>(pBlock + 1);
}

LOW_HEAP_RAW CLowBlock* NextOf(CLowBlock* pBlock)
{
    return reinterpret_cast<CLowBlock*>(reinterpret_cast<char*>(pBlock) + pBlock->size);
}

LOW_HEAP_RAW CLowBlock* PrevOf(CLowBlock* pBlock)
{
    return reinterpret_cast<CLowBlock*>(reinterpret_cast<char*>(pBlock) - pBlock->prevSize);
}

// A big block's mapping keeps the size asked for just below its header, for
// the tail poisoning to be undone on free.
LOW_HEAP_RAW size_t* BigSizeSlot(CLowBlock* pBlock)
{
    return reinterpret_cast<size_t*>(pBlock) - 2;
}
}

CLowHeap::CLowHeap(Protection protection, const char* purpose)
    : m_protection(protection),
      m_purpose(purpose),
      m_tag(protection == readWrite ? 0x4C4F5744u : 0x4C4F5758u)
{
}

// ---- checks ----

uint32_t CLowHeap::CheckOf(const CLowBlock* pBlock) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pBlock);
    return m_tag ^ uint32_t(address >> 4) ^ 0x9E3779B9u;
}

void CLowHeap::FailFree(const void* p, const char* why) const
{
    std::fprintf(stderr, "Freeing low %s memory at %p: the pointer %s. Aborting.\n", m_purpose, p, why);
    std::fflush(stderr);
    std::abort();
}

LOW_HEAP_RAW CLowBlock* CLowHeap::HeaderOf(void* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (address % 16 != 0 || address < kMinBlock || address >= kLowAddressLimit)
        FailFree(p, "was not handed out by this heap");
    CLowBlock* pBlock = static_cast<CLowBlock*>(p) - 1;
    if (pBlock->check != CheckOf(pBlock) || (pBlock->flags & kEnd) != 0)
        FailFree(p, "has no valid block header (not from this heap, freed and reused, or overwritten)");
    if ((pBlock->flags & kInUse) == 0)
        FailFree(p, "was freed already");
    return pBlock;
}

// ---- mappings ----

void* CLowHeap::MapLow(size_t bytes, size_t align)
{
    const int prot = m_protection == readWriteExecute ? PROT_READ | PROT_WRITE | PROT_EXEC : PROT_READ | PROT_WRITE;
    // An alignment beyond the page's: map that much more and give back the
    // ends, so that an aligned range of the length asked for remains.
    const size_t slack = align > kPage ? align : 0;
    void* p = mmap(nullptr, bytes + slack, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (p == MAP_FAILED)
    {
        const int error = errno;
        std::string message = "Out of low memory: cannot map " + std::to_string(bytes) + " bytes of " + m_purpose
                              + " memory below 2 GB for generated code (" + std::strerror(error) + ")";
        if (m_protection == readWriteExecute && (error == EACCES || error == EPERM))
            message += "; the system refuses memory that is both writable and executable";
        throw CMemoryException(message);
    }
    if (slack != 0)
    {
        char* raw = static_cast<char*>(p);
        char* aligned = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(raw), align));
        if (aligned != raw)
            munmap(raw, size_t(aligned - raw));
        if (aligned + bytes != raw + bytes + slack)
            munmap(aligned + bytes, size_t(raw + slack - aligned));
        p = aligned;
    }
    if (reinterpret_cast<uintptr_t>(p) + bytes > kLowAddressLimit)
    {
        munmap(p, bytes);
        throw CMemoryException("The system mapped " + std::string(m_purpose)
                               + " memory above 2 GB although low memory was asked for");
    }
    AddLeakRoot(p, bytes);
    m_mappedBytes += bytes;
    return p;
}

void CLowHeap::UnmapLow(void* p, size_t bytes)
{
    RemoveLeakRoot(p, bytes);
    munmap(p, bytes);
    m_mappedBytes -= bytes;
}

// ---- public entry points ----

void* CLowHeap::Allocate(size_t size, size_t align, bool zeroed)
{
    if (align == 0 || (align & (align - 1)) != 0 || align > kMaxAlign)
        throw CInvalidArgException("Low memory alignment " + std::to_string(align)
                                   + " is not a power of two up to " + std::to_string(kMaxAlign));
    if (size > kMaxSize)
        throw CMemoryException("Cannot allocate " + std::to_string(size) + " bytes of low " + m_purpose
                               + " memory: generated code can address 2 GB at most");
    align = std::max<size_t>(align, 16);
    if (RoundUp(std::max<size_t>(size, 1), 16) + align >= kBigThreshold)
        return AllocateBig(size, align, zeroed);

    void* p = AllocateInArena(size, align);
    Unpoison(p, size);
    if (zeroed)
        std::memset(p, 0, size);
    return p;
}

LOW_HEAP_RAW void CLowHeap::Free(void* p)
{
    if (p == nullptr)
        return;
    CLowBlock* pBlock = HeaderOf(p);
    if ((pBlock->flags & kBig) != 0)
        FreeBig(pBlock);
    else
        FreeInArena(pBlock);
}

CLowMemStats CLowHeap::GetStats() const
{
    CLowMemStats stats;
    stats.mappedBytes = m_mappedBytes;
    stats.usedBytes = m_usedBytes;
    stats.usedBlocks = m_usedBlocks;
    return stats;
}

// ---- big blocks ----

// Layout of the mapping: the size slot and header just below the payload,
// the payload at offset max(align, 32), the rest of the last page after it.
// A fresh mapping is zero already, and its shadow is clear (every mapping is
// unpoisoned before it is given back).
LOW_HEAP_RAW void* CLowHeap::AllocateBig(size_t size, size_t align, bool /*zeroed*/)
{
    const size_t offset = std::max<size_t>(align, 2 * kHeader);
    const size_t bytes = RoundUp(offset + std::max<size_t>(size, 1), kPage);
    char* base = static_cast<char*>(MapLow(bytes, bytes >= kHugePage ? kHugePage : kPage));
    if (bytes >= kHugePage)
        AdviseHugePages(base, bytes);
    char* p = base + offset;
    CLowBlock* pBlock = reinterpret_cast<CLowBlock*>(p) - 1;
    pBlock->size = uint32_t(bytes);
    pBlock->prevSize = uint32_t(offset - kHeader);
    pBlock->flags = kInUse | kBig;
    pBlock->check = CheckOf(pBlock);
    *BigSizeSlot(pBlock) = size;
    Poison(base, offset);
    PoisonTail(p, size, base + bytes);
    m_usedBytes += bytes;
    m_usedBlocks += 1;
    return p;
}

LOW_HEAP_RAW void CLowHeap::FreeBig(CLowBlock* pBlock)
{
    char* p = reinterpret_cast<char*>(pBlock + 1);
    char* base = reinterpret_cast<char*>(pBlock) - pBlock->prevSize;
    const size_t bytes = pBlock->size;
    const size_t size = *BigSizeSlot(pBlock);
    pBlock->check = 0;
    Unpoison(base, size_t(p - base));
    char* tail = p + (size & ~size_t(7));
    Unpoison(tail, size_t(base + bytes - tail));
    m_usedBytes -= bytes;
    m_usedBlocks -= 1;
    UnmapLow(base, bytes);
}

// ---- arena blocks ----

void* CLowHeap::AllocateInArena(size_t size, size_t align)
{
    const size_t payload = RoundUp(std::max<size_t>(size, 1), 16);
    // An over-aligned block may need a leading free fragment of up to
    // align + 16 bytes before its header: ask for room for the worst case.
    const size_t need = kHeader + payload + (align > 16 ? align + kHeader : 0);

    std::lock_guard<std::mutex> lock(m_lock);
    CLowBlock* pFree = FindFree(need);
    if (pFree == nullptr)
        pFree = MapArena();
    else if (IsWholeArena(pFree))
        m_spareArenas -= 1;
    CLowBlock* pBlock = Carve(pFree, payload, align);
    return pBlock + 1;
}

LOW_HEAP_RAW void CLowHeap::FreeInArena(CLowBlock* pBlock)
{
    // Only the owner writes an in-use block's size: safe to read unlocked.
    Poison(pBlock + 1, pBlock->size - kHeader);

    std::lock_guard<std::mutex> lock(m_lock);
    m_usedBytes -= pBlock->size;
    m_usedBlocks -= 1;
    pBlock->flags = 0;

    CLowBlock* pNext = NextOf(pBlock);
    if ((pNext->flags & kInUse) == 0)
    {
        RemoveFree(pNext);
        pBlock->size += pNext->size;
        pNext->check = 0;
    }
    if (pBlock->prevSize != 0)
    {
        CLowBlock* pPrev = PrevOf(pBlock);
        if ((pPrev->flags & kInUse) == 0)
        {
            RemoveFree(pPrev);
            pPrev->size += pBlock->size;
            pBlock->check = 0;
            pBlock = pPrev;
        }
    }
    NextOf(pBlock)->prevSize = pBlock->size;

    if (IsWholeArena(pBlock))
    {
        if (m_spareArenas > 0)
        {
            UnmapArena(pBlock);
            return;
        }
        m_spareArenas += 1;
    }
    InsertFree(pBlock);
}

LOW_HEAP_RAW CLowBlock* CLowHeap::FindFree(size_t need)
{
    // The bin need falls in may hold blocks too small: search it first-fit.
    const int bin = FloorLog2(need);
    for (CLowBlock* pBlock = m_bins[bin]; pBlock != nullptr; pBlock = Links(pBlock)->pNext)
    {
        if (pBlock->size >= need)
        {
            RemoveFree(pBlock);
            return pBlock;
        }
    }
    // Any block of a higher bin is large enough.
    const uint32_t higher = m_nonEmptyBins & ~((uint32_t(2) << bin) - 1);
    if (higher == 0)
        return nullptr;
    CLowBlock* pBlock = m_bins[__builtin_ctz(higher)];
    RemoveFree(pBlock);
    return pBlock;
}

// An arena is one free block from its start to an in-use end marker, so
// that merging never looks past either end.
LOW_HEAP_RAW CLowBlock* CLowHeap::MapArena()
{
    char* base = static_cast<char*>(MapLow(kArenaBytes));
    CLowBlock* pWhole = reinterpret_cast<CLowBlock*>(base);
    CLowBlock* pEnd = reinterpret_cast<CLowBlock*>(base + kArenaBytes - kHeader);
    *pWhole = CLowBlock{ uint32_t(kArenaBytes - kHeader), 0, 0, CheckOf(pWhole) };
    *pEnd = CLowBlock{ 0, pWhole->size, kInUse | kEnd, CheckOf(pEnd) };
    Poison(base, kArenaBytes);
    return pWhole;
}

void CLowHeap::UnmapArena(CLowBlock* pWhole)
{
    Unpoison(pWhole, kArenaBytes);
    UnmapLow(pWhole, kArenaBytes);
}

LOW_HEAP_RAW bool CLowHeap::IsWholeArena(CLowBlock* pBlock)
{
    return pBlock->prevSize == 0 && (NextOf(pBlock)->flags & kEnd) != 0;
}

// Cuts an in-use block of payload bytes, its payload aligned to align, out
// of pFree (already off the free lists and large enough), and gives what is
// left before and after it back to the free lists.
LOW_HEAP_RAW CLowBlock* CLowHeap::Carve(CLowBlock* pFree, size_t payload, size_t align)
{
    char* start = reinterpret_cast<char*>(pFree);
    const size_t total = pFree->size;
    size_t prevSize = pFree->prevSize;

    char* p = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(start) + kHeader, align));
    if (p - kHeader != start && size_t(p - kHeader - start) < kMinBlock)
        p += align;     // a gap too small to be a free block
    CLowBlock* pBlock = reinterpret_cast<CLowBlock*>(p) - 1;
    const size_t lead = size_t(reinterpret_cast<char*>(pBlock) - start);
    if (lead != 0)
    {
        *pFree = CLowBlock{ uint32_t(lead), uint32_t(prevSize), 0, CheckOf(pFree) };
        InsertFree(pFree);
        prevSize = lead;
    }

    size_t used = kHeader + payload;
    const size_t rest = total - lead;
    if (rest - used >= kMinBlock)
    {
        CLowBlock* pTail = reinterpret_cast<CLowBlock*>(p + payload);
        *pTail = CLowBlock{ uint32_t(rest - used), uint32_t(used), 0, CheckOf(pTail) };
        NextOf(pTail)->prevSize = pTail->size;
        InsertFree(pTail);
    }
    else
    {
        used = rest;
    }
    *pBlock = CLowBlock{ uint32_t(used), uint32_t(prevSize), kInUse, CheckOf(pBlock) };
    NextOf(pBlock)->prevSize = uint32_t(used);

    m_usedBytes += used;
    m_usedBlocks += 1;
    return pBlock;
}

// ---- free lists ----

LOW_HEAP_RAW void CLowHeap::InsertFree(CLowBlock* pBlock)
{
    const int bin = FloorLog2(pBlock->size);
    CFreeLinks* pLinks = Links(pBlock);
    pLinks->pPrev = nullptr;
    pLinks->pNext = m_bins[bin];
    if (m_bins[bin] != nullptr)
        Links(m_bins[bin])->pPrev = pBlock;
    m_bins[bin] = pBlock;
    m_nonEmptyBins |= uint32_t(1) << bin;
}

LOW_HEAP_RAW void CLowHeap::RemoveFree(CLowBlock* pBlock)
{
    const int bin = FloorLog2(pBlock->size);
    CFreeLinks* pLinks = Links(pBlock);
    if (pLinks->pPrev != nullptr)
        Links(pLinks->pPrev)->pNext = pLinks->pNext;
    else
        m_bins[bin] = pLinks->pNext;
    if (pLinks->pNext != nullptr)
        Links(pLinks->pNext)->pPrev = pLinks->pPrev;
    if (m_bins[bin] == nullptr)
        m_nonEmptyBins &= ~(uint32_t(1) << bin);
}
