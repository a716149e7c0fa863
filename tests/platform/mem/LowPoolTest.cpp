// Tests of the low-memory pool: blocks of every size are low, aligned and
// keep their bytes while others come and go, a freed block serves the next
// request of its size, sizes past the pool go to the low heap, and classes
// built on CLowPooledObject are freed with their most derived size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "platform/mem/LowPool.h"

namespace
{
class CLowPooledBase : public CLowPooledObject
{
public:
    virtual ~CLowPooledBase() = default;
    int m_small = 0;
};

class CLowPooledLarge : public CLowPooledBase
{
public:
    explicit CLowPooledLarge(unsigned char fill) { std::memset(m_large, fill, sizeof m_large); }
    unsigned char m_large[600];
};

class CLowPooledTooLarge : public CLowPooledBase
{
public:
    char m_bytes[kMaxLowPooledBlock + 1] {};
};

struct alignas(128) CLowPooledAligned : public CLowPooledObject
{
    char m_bytes[40] {};
};
}

TEST(LowPoolTest, BlocksAreLowAlignedAndKeepTheirBytes)
{
    struct CBlock
    {
        unsigned char* p;
        size_t size;
        unsigned char fill;
    };
    std::mt19937 random(7);
    std::vector<CBlock> live;
    for (int r = 0; r < 20000; r++)
    {
        if (live.empty() || random() % 3 != 0)
        {
            const size_t size = random() % (kMaxLowPooledBlock + 256);
            auto* p = static_cast<unsigned char*>(LowPoolAlloc(size));
            ASSERT_TRUE(IsLowAddress(p, size)) << "size " << size;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "size " << size;
            const auto fill = static_cast<unsigned char>(random());
            std::memset(p, fill, size);
            live.push_back({ p, size, fill });
        }
        else
        {
            const size_t k = random() % live.size();
            const CBlock b = live[k];
            for (size_t i = 0; i < b.size; i++)
                ASSERT_EQ(b.p[i], b.fill) << "block of " << b.size << " bytes changed at byte " << i;
            LowPoolFree(b.p, b.size);
            live[k] = live.back();
            live.pop_back();
        }
    }
    for (const CBlock& b : live)
        LowPoolFree(b.p, b.size);
}

TEST(LowPoolTest, FreedBlockServesTheNextRequestOfItsSize)
{
    if (!IsLowPoolActive())
        GTEST_SKIP() << "the low heap serves every block in this build";
    void* p = LowPoolAlloc(500);
    LowPoolFree(p, 500);
    // 497 to 512 bytes share one size: the block comes back for any of them.
    void* q = LowPoolAlloc(512);
    EXPECT_EQ(q, p);
    LowPoolFree(q, 512);
    const CPoolStats before = GetLowPoolStats();
    std::vector<void*> blocks;
    for (int i = 0; i < 500; i++)
        blocks.push_back(LowPoolAlloc(512));
    EXPECT_EQ(GetLowPoolStats().blocksInUse, before.blocksInUse + 500);
    for (void* block : blocks)
        LowPoolFree(block, 512);
    EXPECT_EQ(GetLowPoolStats().blocksInUse, before.blocksInUse);
    // The second round takes no new chunk: the freed blocks serve it.
    const size_t chunkBytes = GetLowPoolStats().chunkBytes;
    for (void*& block : blocks)
        block = LowPoolAlloc(512);
    EXPECT_EQ(GetLowPoolStats().chunkBytes, chunkBytes);
    for (void* block : blocks)
        LowPoolFree(block, 512);
}

TEST(LowPoolTest, DerivedObjectsAreFreedWithTheirOwnSize)
{
    const CPoolStats before = GetLowPoolStats();
    std::vector<std::unique_ptr<CLowPooledBase>> objects;
    for (int i = 0; i < 100; i++)
    {
        objects.push_back(std::make_unique<CLowPooledBase>());
        objects.push_back(std::make_unique<CLowPooledLarge>(static_cast<unsigned char>(i)));
        objects.push_back(std::make_unique<CLowPooledTooLarge>());
    }
    for (const auto& pObject : objects)
        ASSERT_TRUE(IsLowAddress(pObject.get(), sizeof(CLowPooledBase)));
    for (size_t i = 1; i < objects.size(); i += 3)
    {
        const auto* pLarge = static_cast<const CLowPooledLarge*>(objects[i].get());
        for (unsigned char byte : pLarge->m_large)
            ASSERT_EQ(byte, static_cast<unsigned char>(i / 3));
    }
    if (!IsLowPoolActive())
        return;
    // Two pooled objects per round; the one too large is the low heap's.
    EXPECT_EQ(GetLowPoolStats().blocksInUse, before.blocksInUse + 200);
    std::set<const void*> largeBlocks;
    for (size_t i = 1; i < objects.size(); i += 3)
        largeBlocks.insert(objects[i].get());
    // Deleted through the base: a wrong size would put a large block on
    // the small list, to be handed out for a small object.
    objects.clear();
    EXPECT_EQ(GetLowPoolStats().blocksInUse, before.blocksInUse);
    std::vector<void*> small;
    for (int i = 0; i < 100; i++)
    {
        small.push_back(LowPoolAlloc(sizeof(CLowPooledBase)));
        EXPECT_EQ(largeBlocks.count(small.back()), 0u);
    }
    for (void* p : small)
        LowPoolFree(p, sizeof(CLowPooledBase));
}

TEST(LowPoolTest, OverAlignedObjectsGetTheirAlignmentFromTheLowHeap)
{
    const CPoolStats before = GetLowPoolStats();
    std::vector<std::unique_ptr<CLowPooledAligned>> objects;
    for (int i = 0; i < 20; i++)
    {
        objects.push_back(std::make_unique<CLowPooledAligned>());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(objects.back().get()) % 128, 0u);
        EXPECT_TRUE(IsLowAddress(objects.back().get(), sizeof(CLowPooledAligned)));
    }
    EXPECT_EQ(GetLowPoolStats().blocksInUse, before.blocksInUse);
}

TEST(LowPoolTest, NullIsIgnored)
{
    const CPoolStats before = GetLowPoolStats();
    LowPoolFree(nullptr, 16);
    LowPoolFree(nullptr, kMaxLowPooledBlock + 1);
    EXPECT_EQ(GetLowPoolStats().blocksInUse, before.blocksInUse);
}
