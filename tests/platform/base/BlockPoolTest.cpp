// Tests of the small-block pool: blocks of every size are aligned, distinct
// and keep their bytes while others come and go (also from several threads),
// freed blocks are reused, sizes past the pool go to the heap, and classes
// built on CPooledObject are freed with their most derived size; arrays
// keep small element blocks in the pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/base/BlockPool.h"
#include "platform/base/Collections.h"

namespace
{
struct CBlock
{
    unsigned char* p;
    size_t size;
    unsigned char fill;
};

// Every block still holds its fill byte: none was overlapped by another
// block or by the pool's own free-list links.
void ExpectIntact(const std::vector<CBlock>& blocks)
{
    for (const CBlock& b : blocks)
    {
        for (size_t i = 0; i < b.size; i++)
        {
            ASSERT_EQ(b.p[i], b.fill) << "block of " << b.size << " bytes changed at byte " << i;
        }
    }
}

// Allocates and frees blocks of random sizes (0 to past the pool's largest)
// in random order, checking every live block's bytes as it goes.
void Churn(unsigned seed, int rounds)
{
    std::mt19937 random(seed);
    std::vector<CBlock> live;
    for (int r = 0; r < rounds; r++)
    {
        if (live.empty() || random() % 3 != 0)
        {
            const size_t size = random() % (kMaxPooledBlock + 64);
            auto* p = static_cast<unsigned char*>(PoolAlloc(size));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "size " << size;
            const auto fill = static_cast<unsigned char>(random());
            std::memset(p, fill, size);
            live.push_back({ p, size, fill });
        }
        else
        {
            const size_t k = random() % live.size();
            PoolFree(live[k].p, live[k].size);
            live[k] = live.back();
            live.pop_back();
        }
    }
    ExpectIntact(live);
    for (const CBlock& b : live)
        PoolFree(b.p, b.size);
}

class CPooledBase : public CPooledObject
{
public:
    virtual ~CPooledBase() = default;
    char m_small[8] {};
};

class CPooledLarge : public CPooledBase
{
public:
    explicit CPooledLarge(unsigned char fill) { std::memset(m_large, fill, sizeof(m_large)); }
    unsigned char m_large[200];
};

class CPooledTooLarge : public CPooledBase
{
public:
    char m_bytes[kMaxPooledBlock + 1] {};
};
}

TEST(BlockPoolTest, BlocksOfEverySizeStayIntactUnderChurn)
{
    Churn(1, 20000);
}

TEST(BlockPoolTest, ThreadsAllocateAndFreeAtOnce)
{
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; t++)
        threads.emplace_back([t] { Churn(100 + t, 20000); });
    for (std::thread& thread : threads)
        thread.join();
}

// Blocks made on one thread and freed on another, threads that end holding
// free blocks, and a thread that frees far more than it makes: the count of
// blocks in use stays exact, and what an ended thread freed serves the next
// requests without a new chunk.
TEST(BlockPoolTest, BlocksCrossThreadsAndComeBackWhenTheirThreadEnds)
{
    if (!IsPoolActive())
        GTEST_SKIP() << "the heap serves every block in this build";
    constexpr size_t kSize = 80;
    constexpr int kBlocks = 5000;       // past what a thread keeps of its recent frees
    const CPoolStats before = GetPoolStats();
    std::vector<void*> made(kBlocks);
    std::thread maker([&made] {
        for (void*& p : made)
        {
            p = PoolAlloc(kSize);
            std::memset(p, 0x5A, kSize);
        }
        // Some freed here: they end in this thread's own list.
        for (int i = 0; i < kBlocks / 10; i++)
            PoolFree(made[i], kSize);
    });
    maker.join();
    EXPECT_EQ(GetPoolStats().blocksInUse, before.blocksInUse + kBlocks - kBlocks / 10);

    // Freed by a thread that made none of them.
    std::thread freer([&made] {
        for (int i = kBlocks / 10; i < kBlocks; i++)
        {
            ASSERT_EQ(static_cast<unsigned char*>(made[i])[kSize - 1], 0x5A);
            PoolFree(made[i], kSize);
        }
    });
    freer.join();
    EXPECT_EQ(GetPoolStats().blocksInUse, before.blocksInUse);

    // Both threads have ended: their free blocks serve this thread.
    const size_t chunkBytes = GetPoolStats().chunkBytes;
    std::set<void*> again;
    for (int i = 0; i < kBlocks; i++)
        again.insert(PoolAlloc(kSize));
    EXPECT_EQ(again.size(), size_t(kBlocks));
    EXPECT_EQ(GetPoolStats().chunkBytes, chunkBytes);
    EXPECT_EQ(GetPoolStats().blocksInUse, before.blocksInUse + kBlocks);
    for (void* p : again)
        PoolFree(p, kSize);
    EXPECT_EQ(GetPoolStats().blocksInUse, before.blocksInUse);
}

// A thread that makes one block takes a batch of the free ones (at most a
// few hundred KB), not all of them: while it lives the others are left to
// this thread.
TEST(BlockPoolTest, AThreadMakingOneBlockLeavesTheOtherFreeBlocks)
{
    if (!IsPoolActive())
        GTEST_SKIP() << "the heap serves every block in this build";
    constexpr size_t kSize = 208;
    constexpr int kBlocks = 5000;
    std::vector<void*> blocks(kBlocks);
    for (void*& p : blocks)
        p = PoolAlloc(kSize);
    for (void* p : blocks)
        PoolFree(p, kSize);

    std::promise<void> made;
    std::promise<void> done;
    std::thread holder([&made, &done] {
        void* p = PoolAlloc(kSize);
        made.set_value();
        done.get_future().wait();
        PoolFree(p, kSize);
    });
    made.get_future().wait();
    const size_t chunkBytes = GetPoolStats().chunkBytes;
    constexpr int kLeft = kBlocks - 1500;     // 1,500 blocks of 208 bytes: more than a batch
    for (int i = 0; i < kLeft; i++)
        blocks[i] = PoolAlloc(kSize);
    EXPECT_EQ(GetPoolStats().chunkBytes, chunkBytes);
    done.set_value();
    holder.join();
    for (int i = 0; i < kLeft; i++)
        PoolFree(blocks[i], kSize);
}

TEST(BlockPoolTest, FreedBlockServesTheNextRequestOfItsSize)
{
    if (!IsPoolActive())
        GTEST_SKIP() << "the heap serves every block in this build";
    void* p = PoolAlloc(40);
    PoolFree(p, 40);
    // 33 to 48 bytes share one size: the block comes back for any of them.
    void* q = PoolAlloc(48);
    EXPECT_EQ(q, p);
    PoolFree(q, 48);
    const CPoolStats before = GetPoolStats();
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; i++)
        blocks.push_back(PoolAlloc(48));
    EXPECT_EQ(GetPoolStats().blocksInUse, before.blocksInUse + 1000);
    for (void* block : blocks)
        PoolFree(block, 48);
    EXPECT_EQ(GetPoolStats().blocksInUse, before.blocksInUse);
    // The second round takes no new chunk: the freed blocks serve it.
    const size_t chunkBytes = GetPoolStats().chunkBytes;
    for (void*& block : blocks)
        block = PoolAlloc(48);
    EXPECT_EQ(GetPoolStats().chunkBytes, chunkBytes);
    for (void* block : blocks)
        PoolFree(block, 48);
}

TEST(BlockPoolTest, DerivedObjectsAreFreedWithTheirOwnSize)
{
    if (!IsPoolActive())
        GTEST_SKIP() << "the heap serves every block in this build";
    const CPoolStats before = GetPoolStats();
    std::vector<std::unique_ptr<CPooledBase>> objects;
    for (int i = 0; i < 100; i++)
    {
        objects.push_back(std::make_unique<CPooledBase>());
        objects.push_back(std::make_unique<CPooledLarge>(static_cast<unsigned char>(i)));
        objects.push_back(std::make_unique<CPooledTooLarge>());
    }
    // The large objects share no block with the small ones.
    for (size_t i = 1; i < objects.size(); i += 3)
    {
        const auto* pLarge = static_cast<const CPooledLarge*>(objects[i].get());
        for (unsigned char byte : pLarge->m_large)
            ASSERT_EQ(byte, static_cast<unsigned char>(i / 3));
    }
    // Two pooled objects per round; the object too large for the pool is
    // the heap's.
    EXPECT_EQ(GetPoolStats().blocksInUse, before.blocksInUse + 200);
    std::set<const void*> largeBlocks;
    for (size_t i = 1; i < objects.size(); i += 3)
        largeBlocks.insert(objects[i].get());
    // Deleted through the base: each goes back to its own size's list. A
    // wrong size would put a large block on the small list, to be handed
    // out for a small object.
    objects.clear();
    EXPECT_EQ(GetPoolStats().blocksInUse, before.blocksInUse);
    std::vector<void*> small;
    for (int i = 0; i < 100; i++)
    {
        small.push_back(PoolAlloc(sizeof(CPooledBase)));
        EXPECT_EQ(largeBlocks.count(small.back()), 0u);
    }
    for (void* p : small)
        PoolFree(p, sizeof(CPooledBase));
}

TEST(BlockPoolTest, NullIsIgnored)
{
    const CPoolStats before = GetPoolStats();
    PoolFree(nullptr, 16);
    PoolFree(nullptr, kMaxPooledBlock + 1);
    EXPECT_EQ(GetPoolStats().blocksInUse, before.blocksInUse);
}

TEST(BlockPoolTest, ArraysKeepSmallElementBlocksInThePool)
{
    if (!IsPoolActive())
        GTEST_SKIP() << "the heap serves every block in this build";
    const CPoolStats before = GetPoolStats();
    std::vector<CObArray> arrays(50);
    for (size_t a = 0; a < arrays.size(); a++)
    {
        arrays[a].Reserve(4);
        for (int i = 0; i < 3; i++)
            arrays[a].Add(reinterpret_cast<CObject*>(a * 16 + i));
    }
    EXPECT_EQ(GetPoolStats().blocksInUse, before.blocksInUse + 50);
    // Past kMaxPooledBlock bytes the block is the heap's: the array's pool
    // block goes back as it grows, and the elements move along.
    const int many = int(kMaxPooledBlock / sizeof(CObject*)) + 1;
    for (int i = 3; i < many; i++)
        arrays[0].Add(reinterpret_cast<CObject*>(i));
    EXPECT_EQ(GetPoolStats().blocksInUse, before.blocksInUse + 49);
    EXPECT_EQ(arrays[0].GetSize(), many);
    EXPECT_EQ(arrays[0][2], reinterpret_cast<CObject*>(2));
    EXPECT_EQ(arrays[0][many - 1], reinterpret_cast<CObject*>(many - 1));
    for (size_t a = 1; a < arrays.size(); a++)
        EXPECT_EQ(arrays[a][1], reinterpret_cast<CObject*>(a * 16 + 1));
    arrays.clear();
    EXPECT_EQ(GetPoolStats().blocksInUse, before.blocksInUse);
}
