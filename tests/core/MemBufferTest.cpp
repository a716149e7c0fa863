// The sample-memory value: readers of the kinds that read blocks are told,
// in list order and once per entry, to drop a released block; other kinds
// are skipped; a producer's replacement announces the new block before the
// old one is released and freed, and the data lives in low memory.
#include "SchematicTestSupport.h"

#include "core/MemBuffer.h"
#include "platform/mem/LowMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A reader of blocks; every drop is logged with the reader's name.
class CTestReader : public CInst, public CMemUser
{
public:
    using CInst::CInst;

    void DropMem(MemBuffer* pBlock) override
    {
        m_pLog->push_back(m_name + (pBlock == m_pHeld ? " dropped" : " ignored"));
        if (pBlock == m_pHeld)
            m_pHeld = nullptr;
    }

    std::string m_name;
    std::vector<std::string>* m_pLog = nullptr;
    MemBuffer* m_pHeld = nullptr;
};

class MemBufferTest : public ::testing::Test
{
protected:
    CTestReader* Reader(int kind, const char* name, MemBuffer* pHeld)
    {
        CTestReader* p = s.Add<CTestReader>(s.MakeKind({ 35 }, {}, kind));
        p->m_name = name;
        p->m_pLog = &m_log;
        p->m_pHeld = pHeld;
        return p;
    }

    CTestSchematic s;
    std::vector<std::string> m_log;
};

}

TEST_F(MemBufferTest, ReleaseTellsReaderKindsInListOrderAndEmptiesTheList)
{
    MemBuffer block(AllocMemData(8), 8, 1);
    MemBuffer other(AllocMemData(4), 4, 1);
    CTestReader* pWave = Reader(342, "wave", &block);
    CTestReader* pTable = Reader(528, "table", &other);
    CTestReader* pStranger = Reader(901, "stranger", &block);     // not a reading kind
    block.AddUser(pWave);
    block.AddUser(pStranger);
    block.AddUser(pTable);
    block.AddUser(pWave);           // listed twice: told twice

    ReleaseMemUsers(&block);

    EXPECT_EQ((std::vector<std::string>{ "wave dropped", "table ignored", "wave ignored" }), m_log);
    EXPECT_TRUE(block.users.empty());
    EXPECT_EQ(nullptr, pWave->m_pHeld);
    EXPECT_EQ(&other, pTable->m_pHeld);
    FreeMemData(block.data);
    FreeMemData(other.data);
}

TEST_F(MemBufferTest, RemoveUserTakesEveryEntryOfThatComponent)
{
    MemBuffer block(nullptr, 0, 1);
    CTestReader* pA = Reader(349, "a", &block);
    CTestReader* pB = Reader(349, "b", &block);
    block.AddUser(pA);
    block.AddUser(pB);
    block.AddUser(pA);
    block.RemoveUser(pA);
    EXPECT_FALSE(block.HasUser(pA));
    EXPECT_TRUE(block.HasUser(pB));
    ReleaseMemUsers(&block);
    EXPECT_EQ((std::vector<std::string>{ "b dropped" }), m_log);
    ReleaseMemUsers(nullptr);       // nothing to release
}

TEST_F(MemBufferTest, ReplacementAnnouncesTheNewBlockBeforeTheOldOneIsReleased)
{
    CMemHolder holder;
    CTestReader* pReader = Reader(491, "reader", nullptr);
    void* pFirst = AllocMemData(16);
    holder.Replace(pFirst, 16, 1, [&] { m_log.push_back("announce first"); });
    ASSERT_NE(nullptr, holder.Get());
    EXPECT_TRUE(IsLowAddress(holder.Get()->data, 16));
    MemBuffer* pOld = holder.Get();
    pReader->m_pHeld = pOld;
    pOld->AddUser(pReader);

    holder.Replace(AllocMemData(8), 8, 2, [&] {
        m_log.push_back(holder.Get() != pOld ? "announce second (new current)" : "announce second (old current)");
    });

    EXPECT_EQ((std::vector<std::string>{ "announce first", "announce second (new current)", "reader dropped" }),
              m_log);
    EXPECT_EQ(8, holder.Get()->size);
    EXPECT_EQ(2, holder.Get()->channels);

    holder.Release([&] { m_log.push_back(holder.Get() ? "announce with a block" : "announce null"); });
    EXPECT_EQ(nullptr, holder.Get());
    EXPECT_EQ("announce null", m_log.back());
}
