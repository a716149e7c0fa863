// Tests of the low-memory allocator: placement below 2 GB, alignment, use
// from many threads at once, memory given back, errors and CLowMemObject.
// Executable memory and the entry trampoline are tested in GeneratedCodeTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <thread>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/base/AsanBuild.h"
#include "platform/base/Exception.h"
#include "platform/mem/LowMemory.h"
#include "support/CaseNames.h"

#if defined(SCHEMATIC_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
bool IsAligned(const void* p, size_t align)
{
    return reinterpret_cast<uintptr_t>(p) % align == 0;
}

// True when the page holding p is mapped.
bool IsMapped(const void* p)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    return mincore(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~(page - 1)), page, &resident) == 0;
}

// A block and the byte it was filled with: a live block whose bytes changed
// was overlapped by another block or damaged by the allocator.
struct CFilledBlock
{
    unsigned char* p;
    size_t size;
    unsigned char fill;
};

CFilledBlock AllocFilled(size_t size, size_t align, unsigned char fill)
{
    auto* p = static_cast<unsigned char*>(LowAlloc(size, align));
    std::memset(p, fill, size);
    return { p, size, fill };
}

// The offset of the first byte that differs from the fill, or size.
size_t FirstDamaged(const CFilledBlock& block)
{
    for (size_t i = 0; i < block.size; ++i)
    {
        if (block.p[i] != block.fill)
            return i;
    }
    return block.size;
}
}

// ---- sizes and alignments ----

struct AllocCase
{
    size_t size;
    size_t align;
};

std::ostream& operator<<(std::ostream& out, const AllocCase& c)
{
    return out << c.size << " bytes, align " << c.align;
}

class LowAllocTest : public ::testing::TestWithParam<AllocCase>
{
};

TEST_P(LowAllocTest, BlocksAreLowAlignedAndDisjoint)
{
    const AllocCase& c = GetParam();
    const size_t align = std::max<size_t>(c.align, 16);
    std::vector<CFilledBlock> blocks;
    for (int i = 0; i < 8; ++i)
    {
        blocks.push_back(AllocFilled(c.size, c.align, static_cast<unsigned char>(0x31 + i)));
        const CFilledBlock& b = blocks.back();
        EXPECT_TRUE(IsLowAddress(b.p, std::max<size_t>(b.size, 1))) << static_cast<void*>(b.p);
        EXPECT_TRUE(IsAligned(b.p, align)) << static_cast<void*>(b.p);
    }
    for (const CFilledBlock& b : blocks)
    {
        EXPECT_EQ(b.size, FirstDamaged(b));
        LowFree(b.p);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LowAllocTest, ::testing::Values(
    AllocCase{ 0, 16 },                 // distinct minimal blocks
    AllocCase{ 1, 16 },
    AllocCase{ 15, 16 },
    AllocCase{ 16, 16 },
    AllocCase{ 17, 16 },
    AllocCase{ 24, 1 },                 // small alignments still give 16
    AllocCase{ 24, 8 },
    AllocCase{ 100, 32 },
    AllocCase{ 1000, 64 },
    AllocCase{ 3000, 256 },
    AllocCase{ 1, 4096 },
    AllocCase{ 4095, 4096 },
    AllocCase{ 5000, 4096 },
    AllocCase{ 65536, 16 },
    AllocCase{ 200000, 4096 },          // just under the big-block limit
    AllocCase{ 262144, 16 },            // a mapping of its own
    AllocCase{ 3 << 20, 4096 },
    AllocCase{ (2 << 20) - 32, 16 },    // a mapping of exactly one large page
    AllocCase{ (4 << 20) + 1, 4096 },
    AllocCase{ (1 << 20) + 7, 64 }), PrintedName());

// ---- many threads ----

// Every thread allocates and frees blocks of mixed sizes and alignments,
// checking each block's fill before it frees it; the blocks left at the
// end must not overlap one another.
TEST(LowAllocThreads, ConcurrentUseKeepsBlocksIntact)
{
    constexpr int kThreads = 8;
    constexpr int kSteps = 3000;
    constexpr size_t kAligns[] = { 16, 32, 64, 256, 4096 };
    std::vector<std::vector<CFilledBlock>> live(kThreads);
    std::vector<int> damaged(kThreads, 0);
    std::vector<int> misplaced(kThreads, 0);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t]
        {
            std::mt19937 random(1234u + unsigned(t));
            std::vector<CFilledBlock>& mine = live[t];
            for (int step = 0; step < kSteps; ++step)
            {
                if (!mine.empty() && (mine.size() >= 48 || random() % 2 == 0))
                {
                    const size_t i = random() % mine.size();
                    if (FirstDamaged(mine[i]) != mine[i].size)
                        ++damaged[t];
                    LowFree(mine[i].p);
                    mine[i] = mine.back();
                    mine.pop_back();
                    continue;
                }
                const unsigned kind = random() % 100;
                const size_t size = kind < 80 ? random() % 2000 : kind < 98 ? random() % 120000 : 300000 + random() % 700000;
                const size_t align = kAligns[random() % std::size(kAligns)];
                const auto fill = static_cast<unsigned char>(t * 29 + step);
                mine.push_back(AllocFilled(size, align, fill));
                if (!IsLowAddress(mine.back().p, std::max<size_t>(size, 1)) || !IsAligned(mine.back().p, align))
                    ++misplaced[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::vector<CFilledBlock> all;
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(0, damaged[t]) << "thread " << t;
        EXPECT_EQ(0, misplaced[t]) << "thread " << t;
        all.insert(all.end(), live[t].begin(), live[t].end());
    }
    std::sort(all.begin(), all.end(), [](const CFilledBlock& a, const CFilledBlock& b) { return a.p < b.p; });
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ(all[i].size, FirstDamaged(all[i]));
        if (i + 1 < all.size())
        {
            EXPECT_LE(all[i].p + std::max<size_t>(all[i].size, 1), all[i + 1].p) << "blocks overlap";
        }
    }
    for (const CFilledBlock& b : all)
        LowFree(b.p);
}

// ---- memory given back ----

TEST(LowFreeRelease, BigBlockIsUnmappedAtOnce)
{
    const CLowMemStats before = GetLowMemStats();
    void* p = LowAlloc(4 << 20);
    EXPECT_GE(GetLowMemStats().mappedBytes, before.mappedBytes + (4 << 20));
    std::memset(p, 0x5A, 4 << 20);
    ASSERT_TRUE(IsMapped(p));

    LowFree(p);
    EXPECT_FALSE(IsMapped(p));
    EXPECT_EQ(before.mappedBytes, GetLowMemStats().mappedBytes);
    EXPECT_EQ(before.usedBlocks, GetLowMemStats().usedBlocks);
}

// Blocks of 2 MB and more (the oscillator tables) start within the first
// page after a 2 MB boundary, so that large pages can back them; the
// mapping's over-allocation for that placement is given back and counted
// out again on free.
TEST(LowFreeRelease, LargeBlocksStartOnLargePageBoundaries)
{
    constexpr size_t kLargePage = size_t(2) << 20;
    const CLowMemStats before = GetLowMemStats();
    for (size_t size : { kLargePage - 32, kLargePage, 3 * kLargePage + 5 })
    {
        char* p = static_cast<char*>(LowAlloc(size));
        EXPECT_LT(reinterpret_cast<uintptr_t>(p) % kLargePage, size_t(4096)) << size;
        EXPECT_LT(GetLowMemStats().mappedBytes, before.mappedBytes + size + 2 * 4096) << size;
        std::memset(p, 0x6B, size);
        LowFree(p);
        EXPECT_FALSE(IsMapped(p)) << size;
        EXPECT_EQ(before.mappedBytes, GetLowMemStats().mappedBytes) << size;
    }
}

// Freeing every block of many arenas in random order must merge each arena
// back into one free block, so all but one spare arena are unmapped.
TEST(LowFreeRelease, FreedArenasAreMergedAndUnmapped)
{
    const CLowMemStats before = GetLowMemStats();
    std::vector<void*> blocks;
    for (int i = 0; i < 12000; ++i)
        blocks.push_back(LowAlloc(200 + (i % 7) * 150, i % 5 == 0 ? 64 : 16));
    EXPECT_GE(GetLowMemStats().mappedBytes, before.mappedBytes + 6 * LowMemArenaBytes());

    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(99));
    for (void* p : blocks)
        LowFree(p);
    const CLowMemStats after = GetLowMemStats();
    EXPECT_EQ(before.usedBlocks, after.usedBlocks);
    EXPECT_EQ(before.usedBytes, after.usedBytes);
    EXPECT_LE(after.mappedBytes, before.mappedBytes + LowMemArenaBytes());

    // The merged space serves the largest arena block at once.
    void* p = LowAlloc(LowMemArenaBytes() / 4 - 64);
    EXPECT_LE(GetLowMemStats().mappedBytes, before.mappedBytes + LowMemArenaBytes());
    LowFree(p);
}

// The low region is about 1 GB: mapping quarter-gigabyte blocks (never
// touched, so never backed) runs out within a few, with a clear error, and
// the space is usable again once they are freed.
TEST(LowAllocErrors, ExhaustionThrowsAndRecovers)
{
    constexpr size_t kBlock = size_t(256) << 20;
    std::vector<void*> blocks;
    std::string message;
    try
    {
        for (int i = 0; i < 16; ++i)
            blocks.push_back(LowAlloc(kBlock));
    }
    catch (const CMemoryException& e)
    {
        message = e.what();
    }
    for (void* p : blocks)
        LowFree(p);
    EXPECT_NE(std::string::npos, message.find("below 2 GB")) << message;
    EXPECT_LT(blocks.size(), 16u);

    void* p = LowAlloc(kBlock);
    EXPECT_TRUE(IsLowAddress(p, kBlock));
    LowFree(p);
}

TEST(LowAllocErrors, BadRequestsThrow)
{
    for (size_t align : { size_t(0), size_t(3), size_t(48), size_t(8192) })
        EXPECT_THROW(LowAlloc(64, align), CInvalidArgException) << "align " << align;
    EXPECT_THROW(LowAlloc(size_t(1) << 31), CMemoryException);
    EXPECT_THROW(LowAlloc(~size_t(0)), CMemoryException);
    EXPECT_THROW(LowCalloc(size_t(1) << 40, size_t(1) << 30), CMemoryException);
    EXPECT_THROW(LowCalloc(~size_t(0), 2), CMemoryException);
}

TEST(LowCalloc, ReusedMemoryIsZeroed)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 64; ++i)
        blocks.push_back(AllocFilled(500, 16, 0xAB).p);
    for (void* p : blocks)
        LowFree(p);
    for (size_t count : { size_t(125), size_t(300000) })     // arena and big block
    {
        for (int i = 0; i < 64; ++i)
        {
            auto* p = static_cast<uint32_t*>(LowCalloc(count, sizeof(uint32_t)));
            EXPECT_TRUE(std::all_of(p, p + count, [](uint32_t v) { return v == 0; }));
            std::fill(p, p + count, 0xFFFFFFFFu);
            LowFree(p);
        }
    }
}

// ---- addresses written into code ----

struct LowAddressCase
{
    uintptr_t address;
    size_t size;
    bool low;
};

TEST(LowAddress, RangeMustEndBelow2GB)
{
    const LowAddressCase cases[] = {
        { 0, 1, true },
        { 0x1000, 1, true },
        { 0x7FFFFFFF, 1, true },
        { 0x7FFFFFF0, 16, true },
        { 0x7FFFFFF0, 17, false },
        { 0x80000000, 1, false },
        { 0xFFFFFFFF, 1, false },           // a valid 32-bit value, but code would sign-extend it
        { 0x100000000, 1, false },
        { 0x1000, ~size_t(0), false },      // no wrap-around
    };
    for (const LowAddressCase& c : cases)
        EXPECT_EQ(c.low, IsLowAddress(reinterpret_cast<const void*>(c.address), c.size)) << std::hex << c.address;

    int onStack = 0;
    EXPECT_FALSE(IsLowAddress(&onStack));
    void* p = LowAlloc(40);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p), LowAddress32(p));
    EXPECT_EQ(0u, LowAddress32(nullptr));
    LowFree(p);
}

// Death tests run first (their suite name ends in DeathTest), before the
// other tests start threads.
TEST(LowMemoryDeathTest, HighAddressForCodeAborts)
{
    int onStack = 0;
    EXPECT_DEATH(LowAddress32(&onStack), "above 2 GB");
}

TEST(LowMemoryDeathTest, BadFreesAbort)
{
    auto* a = static_cast<char*>(LowAlloc(100));
    auto* b = static_cast<char*>(LowAlloc(100));
    auto* c = static_cast<char*>(LowAlloc(100));
    std::memset(b, 0, 100);
    EXPECT_DEATH(LowFree(b + 16), "Freeing low data memory .*no valid block header");
    auto heapInt = std::make_unique<int>(1);
    EXPECT_DEATH(LowFree(heapInt.get()), "Freeing low data memory .*not handed out");
    EXPECT_DEATH({ LowFree(b); LowFree(b); }, "Freeing low data memory .*(freed already|no valid block header)");
    LowFree(a);
    LowFree(b);
    LowFree(c);
}

// ---- CLowMemObject ----

namespace
{
class CLowProbe : public CLowMemObject
{
public:
    int m_value = 7;
    double m_table[5] = {};
};

struct alignas(64) CAlignedLowProbe : public CLowMemObject
{
    float m_lanes[16] = {};
};

class CLowProbeBase : public CLowMemObject
{
public:
    virtual ~CLowProbeBase() = default;
};

class CLowProbeDerived : public CLowProbeBase
{
public:
    explicit CLowProbeDerived(int* pDestroyed) : m_pDestroyed(pDestroyed) {}
    ~CLowProbeDerived() override { ++*m_pDestroyed; }

private:
    int* m_pDestroyed;
    std::vector<int> m_heapData = std::vector<int>(100, 1);  // ordinary heap memory owned from low memory
};
}

TEST(LowMemObject, NewAndDeleteUseLowMemory)
{
    const CLowMemStats before = GetLowMemStats();

    auto* pOne = new CLowProbe;
    auto* pMany = new CLowProbe[50];
    auto* pAligned = new CAlignedLowProbe;
    auto* pAlignedMany = new CAlignedLowProbe[9];
    EXPECT_TRUE(IsLowAddress(pOne, sizeof(CLowProbe)));
    EXPECT_TRUE(IsLowAddress(pMany, 50 * sizeof(CLowProbe)));
    EXPECT_TRUE(IsLowAddress(&pMany[49].m_table[4]));
    EXPECT_EQ(7, pMany[49].m_value);
    EXPECT_TRUE(IsLowAddress(pAligned) && IsAligned(pAligned, 64));
    EXPECT_TRUE(IsLowAddress(pAlignedMany) && IsAligned(&pAlignedMany[8], 64));
    EXPECT_EQ(before.usedBlocks + 4, GetLowMemStats().usedBlocks);

    delete pOne;
    delete[] pMany;
    delete pAligned;
    delete[] pAlignedMany;
    EXPECT_EQ(before.usedBlocks, GetLowMemStats().usedBlocks);
}

TEST(LowMemObject, DeleteThroughBaseFreesDerived)
{
    const CLowMemStats before = GetLowMemStats();
    int destroyed = 0;
    CLowProbeBase* pObject = new CLowProbeDerived(&destroyed);
    EXPECT_TRUE(IsLowAddress(pObject, sizeof(CLowProbeDerived)));
    delete pObject;
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(before.usedBlocks, GetLowMemStats().usedBlocks);

    alignas(CLowProbe) unsigned char place[sizeof(CLowProbe)];
    auto* pPlaced = new (place) CLowProbe;
    EXPECT_EQ(static_cast<void*>(place), static_cast<void*>(pPlaced));
    pPlaced->~CLowProbe();
}

// ---- sanitizer support ----

TEST(LowMemSanitizer, OverrunAndUseAfterFreeArePoisoned)
{
#if defined(SCHEMATIC_ASAN)
    for (size_t size : { size_t(20), size_t(64), size_t(300003) })    // arena blocks and a big one
    {
        auto* p = static_cast<char*>(LowAlloc(size));
        EXPECT_FALSE(__asan_address_is_poisoned(p));
        EXPECT_FALSE(__asan_address_is_poisoned(p + size - 1));
        EXPECT_TRUE(__asan_address_is_poisoned(p + size)) << size;
        EXPECT_TRUE(__asan_address_is_poisoned(p - 1)) << size;
        LowFree(p);
        if (size < LowMemArenaBytes() / 4)
        {
            EXPECT_TRUE(__asan_address_is_poisoned(p)) << size;     // a big block is unmapped instead
        }
    }
#else
    GTEST_SKIP() << "built without AddressSanitizer";
#endif
}

#if defined(SCHEMATIC_ASAN)
namespace
{
// Leaves the only pointer to a heap block in low memory.
__attribute__((noinline)) void StoreHeapPointer(void** pSlot)
{
    *pSlot = new int[16]();
}
}
#endif

TEST(LowMemSanitizer, LeakCheckerSeesPointersInLowMemory)
{
#if defined(SCHEMATIC_ASAN)
    auto** pSlot = static_cast<void**>(LowCalloc(1, sizeof(void*)));
    StoreHeapPointer(pSlot);
    EXPECT_EQ(0, __lsan_do_recoverable_leak_check());
    delete[] static_cast<int*>(*pSlot);
    LowFree(pSlot);
#else
    GTEST_SKIP() << "built without AddressSanitizer";
#endif
}
