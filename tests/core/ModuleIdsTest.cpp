// Module synchronisation ids: the engine numbers 1, 2, 3 ... up to 65534,
// then searches for an id the tree does not carry (from its counter up, then
// from 1) and gives 0 when every id is taken. Ids above 32767 are ordinary
// ids in memory and keep their 16 bits in the module record.
#include "ModuleTestSupport.h"
#include "SchematicTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{

class ModuleIdsTest : public ::testing::Test
{
protected:
    CInstCustom* Root() { return s.Synth().GetRootModule(); }
    CInstCustom* ModuleWithId(CInstCustom* pParent, uint16_t id)
    {
        CInstCustom* p = PlaceModule(pParent, 0, 0, "m");
        p->SetModuleId(id);
        return p;
    }
    // Takes the ids up to the last one before the counter wraps.
    void UseUpTheCounter(uint16_t from)
    {
        for (uint32_t id = from; id <= 65534; id++)
            ASSERT_EQ(id, s.Synth().NewModuleId());
    }
    CTestSchematic s;
};

TEST_F(ModuleIdsTest, CountsUpThenSearchesTheTreeAfterWrapping)
{
    EXPECT_EQ(1, s.Synth().NewModuleId());
    EXPECT_EQ(2, s.Synth().NewModuleId());
    EXPECT_EQ(3, s.Synth().NewModuleId());
    CInstCustom* pOuter = ModuleWithId(Root(), 1);
    ModuleWithId(pOuter, 2);                    // deeper in the tree
    ModuleWithId(Root(), 4);
    ModuleWithId(Root(), 40000);
    UseUpTheCounter(4);
    // Wrapped: the first ids the tree does not carry.
    EXPECT_EQ(3, s.Synth().NewModuleId());
    EXPECT_EQ(5, s.Synth().NewModuleId());
    // A search starts at the counter: 6 is taken meanwhile, 7 is next.
    ModuleWithId(Root(), 6);
    EXPECT_EQ(7, s.Synth().NewModuleId());
}

TEST_F(ModuleIdsTest, AfterTheTopTheSearchGoesOnFromOneAndAFullTreeGivesZero)
{
    UseUpTheCounter(1);
    // Every id but 10 is taken.
    for (uint32_t id = 1; id <= 65534; id++)
    {
        if (id != 10)
            ModuleWithId(Root(), uint16_t(id));
    }
    EXPECT_EQ(10, s.Synth().NewModuleId());
    // From the counter (11) to the top nothing is free: found from 1.
    EXPECT_EQ(10, s.Synth().NewModuleId());
    ModuleWithId(Root(), 10);
    EXPECT_EQ(0, s.Synth().NewModuleId());
    EXPECT_EQ(0, s.Synth().NewModuleId());

    s.Synth().ClearModuleIds();
    EXPECT_EQ(0, Root()->GetModuleId());
    EXPECT_EQ(1, s.Synth().NewModuleId());
}

TEST_F(ModuleIdsTest, AnIdAbove32767IsAnIdAndKeepsItsSixteenBitsInTheRecord)
{
    CInstCustom* pA = ModuleWithId(s.Module(), 40000);
    CInstCustom* pB = ModuleWithId(s.Module(), 40000);
    EXPECT_TRUE(pA->HasDuplicateModuleId());
    EXPECT_EQ(2, pB->CountModulesWithId());
    EXPECT_TRUE(CInstCustom::IsModuleIdUsed(40000, s.Module(), nullptr));

    const Bytes record = SaveRecord(pA);
    const uint8_t id[] = { 0x01, 0x40, 0x9C };  // flag, then 40000 little-endian
    EXPECT_NE(record.end(), std::search(record.begin(), record.end(), std::begin(id), std::end(id)));
    std::unique_ptr<CInstCustom> pLoaded = LoadTopModule(record, CurrentFileVersion(), &s.Synth());
    EXPECT_EQ(40000, pLoaded->GetModuleId());
}

}
