// CLowHeap: the sub-allocator behind LowAlloc and AllocExecutable. It hands
// out blocks from memory mapped below 2 GB. The public entry points, their
// checks and the executable-memory wrapper are in LowMemory.h and ExecMemory.h.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include "platform/mem/LowMemory.h"

// Design: small and middle blocks come from 1 MB arenas mapped with MAP_32BIT.
// Each block carries a 16-byte header (its size and its lower neighbour's
// size), so a freed block merges at once with free neighbours on both sides.
// Free blocks sit in bins by power of two and are taken first-fit from the
// smallest bin that can hold the request. An arena that becomes wholly free
// is unmapped, except for one kept as a spare against map/unmap churn.
// Blocks of a quarter arena or more get a mapping of their own, unmapped at
// once when freed; one of 2 MB or more starts on a 2 MB boundary and is
// advised to use large pages. One mutex guards the arenas; big blocks need no lock.
// Under AddressSanitizer, headers, free space and the tail past the size
// asked for are poisoned, and every mapping is a LeakSanitizer root (objects
// in low memory own ordinary heap memory).
struct CLowBlock;   // a block header, defined in LowHeap.cpp

class CLowHeap
{
public:
    enum Protection
    {
        readWrite,
        readWriteExecute,
    };

    static constexpr size_t kArenaBytes = size_t(1) << 20;
    static constexpr size_t kBigThreshold = kArenaBytes / 4;
    static constexpr size_t kMaxAlign = 4096;
    // The largest block: everything generated code addresses must lie
    // below 2^31, so nothing larger can ever fit.
    static constexpr size_t kMaxSize = (size_t(1) << 31) - 2 * kMaxAlign;

    // purpose names the heap in error messages ("data", "executable").
    CLowHeap(Protection protection, const char* purpose);
    CLowHeap(const CLowHeap&) = delete;
    CLowHeap& operator=(const CLowHeap&) = delete;

    // Any thread. align is a power of two up to kMaxAlign (smaller values
    // mean 16). Throws CInvalidArgException for a bad alignment and
    // CMemoryException when the low region cannot supply the block.
    void* Allocate(size_t size, size_t align, bool zeroed);
    // Any thread. Null is ignored; a pointer this heap did not hand out (or
    // handed out and took back already) aborts the process: that is a bug
    // that would otherwise corrupt the heap silently.
    void Free(void* p);

    CLowMemStats GetStats() const;

private:
    void* AllocateBig(size_t size, size_t align, bool zeroed);
    void FreeBig(CLowBlock* pBlock);
    void* AllocateInArena(size_t size, size_t align);
    void FreeInArena(CLowBlock* pBlock);

    // The rest run under m_lock.
    CLowBlock* FindFree(size_t need);
    CLowBlock* MapArena();
    void UnmapArena(CLowBlock* pWhole);
    CLowBlock* Carve(CLowBlock* pFree, size_t payload, size_t align);
    void InsertFree(CLowBlock* pBlock);
    void RemoveFree(CLowBlock* pBlock);
    bool IsWholeArena(CLowBlock* pBlock);

    // align: a power of two, the page's or more.
    void* MapLow(size_t bytes, size_t align = 4096);
    void UnmapLow(void* p, size_t bytes);
    uint32_t CheckOf(const CLowBlock* pBlock) const;
    CLowBlock* HeaderOf(void* p) const;
    [[noreturn]] void FailFree(const void* p, const char* why) const;

    static constexpr int kBinCount = 32;

    const Protection m_protection;
    const char* const m_purpose;
    const uint32_t m_tag;                   // tells this heap's headers from another's

    std::mutex m_lock;
    CLowBlock* m_bins[kBinCount] = {};      // free lists, bin i holds sizes [2^i, 2^(i+1))
    uint32_t m_nonEmptyBins = 0;            // bit i set: m_bins[i] has a block
    int m_spareArenas = 0;                  // wholly free arenas kept mapped

    std::atomic<size_t> m_mappedBytes{0};
    std::atomic<size_t> m_usedBytes{0};
    std::atomic<size_t> m_usedBlocks{0};
};
