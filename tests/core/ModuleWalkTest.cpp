// Walks over a module's contents and the small module components: the
// reading (tab) order with its wrap, the Tooltip Help text, After
// Duplicate firing once per copy, the edition flag's record.
#include "ModuleTestSupport.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/ModuleSmallComponents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

void LoadInstRecord(CInst* p, const Bytes& record, int version)
{
    Bytes copy = record;
    CMemFile file(copy.data(), copy.size());
    CArchive ar(&file, CArchive::load);
    p->LoadBin(ar, version);
}

// A component with the box and edit control the test gives it.
class CBoxInst : public CInst
{
public:
    CBoxInst(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int width, bool editable)
        : CInst(pSynth, pParent, pSymbol, x, y), m_width(width), m_editable(editable)
    {
    }
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override
    {
        *pX = static_cast<int>(GetX() * scale);
        *pY = static_cast<int>(GetY() * scale);
        *pW = static_cast<int>(m_width * scale);
        *pH = static_cast<int>(2 * scale);
    }
    bool HasEditControl() override { return m_editable; }

private:
    int m_width;
    bool m_editable;
};

class ModuleWalkTest : public ::testing::Test
{
protected:
    CBoxInst* Box(int x, int y, int width = 4, bool editable = true)
    {
        auto* p = new CBoxInst(&s.Synth(), s.Module(), s.MakeKind({}, {}), x, y, width, editable);
        Contents()->AddInstance(p);
        return p;
    }
    CModuleContents* Contents() { return s.Module()->GetContents(); }
    std::vector<CInst*> Order(bool editableOnly = true)
    {
        std::vector<CInst*> order;
        for (CInst* p = Contents()->GetNextInst(nullptr, editableOnly); p && order.size() < 10;
             p = Contents()->GetNextInst(p, editableOnly))
        {
            if (!order.empty() && p == order.front())
                break;
            order.push_back(p);
        }
        return order;
    }

    CTestSchematic s;
};

TEST_F(ModuleWalkTest, ComponentsSharingAColumnReadTopToBottom)
{
    // Lefts 2 and 0, width 4: overlap 2 > 0.75 x 4 = 1.5, so the upper one
    // goes first although it lies further right.
    CBoxInst* pUpper = Box(2, 0);
    CBoxInst* pLower = Box(0, 10);
    EXPECT_EQ((std::vector<CInst*> { pUpper, pLower }), Order());
}

TEST_F(ModuleWalkTest, ASmallOverlapKeepsTheLeftOrder)
{
    // Lefts 3 and 0: overlap 1 is not more than 1.5.
    CBoxInst* pUpper = Box(3, 0);
    CBoxInst* pLower = Box(0, 10);
    EXPECT_EQ((std::vector<CInst*> { pLower, pUpper }), Order());
}

TEST_F(ModuleWalkTest, NextWrapsPrevWrapsAndAKeyOutsideTheOrderGivesNull)
{
    CBoxInst* pA = Box(0, 0);
    CBoxInst* pB = Box(10, 0);
    CBoxInst* pPlain = Box(20, 0, 4, false);
    EXPECT_EQ(pA, Contents()->GetNextInst(pB, true)) << "the last wraps to the first";
    EXPECT_EQ(pB, Contents()->GetPrevInst(pA, true)) << "the first wraps to the last";
    EXPECT_EQ(nullptr, Contents()->GetNextInst(pPlain, true)) << "no edit control: not in the order";
    EXPECT_EQ(pPlain, Contents()->GetNextInst(pB, false));
    EXPECT_EQ(pA, Contents()->GetPrevInst(nullptr, true));
}

TEST_F(ModuleWalkTest, NeighboursAreFoundNearestFirstWithinTheDistance)
{
    // The key's box: columns 10 to 14, rows 10 to 12.
    CBoxInst* pKey = Box(10, 10);
    CBoxInst* pFar = Box(20, 10);
    CBoxInst* pNearLow = Box(16, 12);
    CBoxInst* pNearHigh = Box(16, 8);
    Box(16, 20);                        // below the key's rows
    CBoxInst* pLeft = Box(2, 11);
    CBoxInst* pLeftNear = Box(5, 9);
    Box(8, 10);                         // overlaps the key: on neither side

    CObArray right;
    EXPECT_TRUE(Contents()->FindInstsToRight(pKey, 10, right));
    ASSERT_EQ(3, right.GetSize());
    EXPECT_EQ(pNearHigh, right[0]) << "equal lefts: the upper first";
    EXPECT_EQ(pNearLow, right[1]);
    EXPECT_EQ(pFar, right[2]);
    CObArray none;
    EXPECT_FALSE(Contents()->FindInstsToRight(pKey, 0, none)) << "distance 0 finds nothing";
    EXPECT_EQ(0, none.GetSize());
    CObArray close;
    EXPECT_TRUE(Contents()->FindInstsToRight(pKey, 3, close));
    EXPECT_EQ(2, close.GetSize()) << "20 lies 6 away";

    CObArray left;
    EXPECT_TRUE(Contents()->FindInstsToLeft(pKey, left, 10));
    ASSERT_EQ(2, left.GetSize());
    EXPECT_EQ(pLeftNear, left[0]) << "nearest first";
    EXPECT_EQ(pLeft, left[1]);

    int right0 = 0, bottom = 0;
    Contents()->GetExtent(&right0, &bottom);
    EXPECT_EQ(24, right0);
    EXPECT_EQ(22, bottom);
}

TEST_F(ModuleWalkTest, CountItemsCountsTheTreeAndDuplicateIds)
{
    CInstCustom* pOne = PlaceModule(s.Module(), 0, 0, "one");
    CInstCustom* pTwo = PlaceModule(pOne, 0, 0, "two");
    CInstCustom* pOther = PlaceModule(s.Module(), 0, 20, "other");
    CInst* pA = Place(pTwo, 2, 0, 0);        // a module input: a primitive
    CInst* pB = Place(pTwo, 4, 10, 0);
    pTwo->AddLink(pA, pB, 0, 0);
    pTwo->SetModuleId(7);
    pOther->SetModuleId(7);
    pOne->SetModuleId(8);

    CItemCounts counts;
    s.Module()->GetContents()->CountItems(counts, true, true, true, true);
    EXPECT_EQ(3, counts.modules);
    EXPECT_EQ(2, counts.primitives);
    EXPECT_EQ(1, counts.links);
    EXPECT_EQ(4, counts.entered) << "the top, one, two and other";
    EXPECT_EQ(4, counts.deepest);
    EXPECT_EQ(2, counts.duplicateIds) << "both modules with id 7";
    EXPECT_EQ(0, counts.panelLevel);

    CItemCounts linksOnly;
    s.Module()->GetContents()->CountItems(linksOnly, false, false, true, false);
    EXPECT_EQ(0, linksOnly.modules);
    EXPECT_EQ(0, linksOnly.primitives);
    EXPECT_EQ(1, linksOnly.links);
}

TEST_F(ModuleWalkTest, TooltipHelpTurnsBackslashNIntoLineBreaks)
{
    CInst* pHelp = Place(s.Module(), CInstMHelp::kTypeId, 0, 0);
    ASSERT_NE(nullptr, pHelp);
    CStandIn* pText = s.Add<CStandIn>(s.MakeKind({}, { ConnString }));
    pText->m_text = "Gain\\nSets the level\\nin dB";
    ASSERT_NE(nullptr, s.Module()->AddLink(pText, pHelp, 0, 0));
    EXPECT_EQ(CString("Gain\nSets the level\nin dB"), s.Module()->GetHelpText());
    EXPECT_FALSE(pHelp->TriggerOnConnect(0));
}

TEST_F(ModuleWalkTest, AfterDuplicateFiresOncePerCopyAndNotOnLoad)
{
    CStandIns standIns({ "CInstTriggerDiv" });
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Copied");
    CInst* pFire = Place(pSub, 551, 0, 0);
    CInst* pSink = Place(pSub, 231, 6, 0);
    ASSERT_NE(nullptr, pSub->AddLink(pFire, pSink, 0, 0));
    for (int copy = 0; copy < 2; copy++)
    {
        auto* pCopy = static_cast<CInstCustom*>(pSub->Duplicate(s.Module()));
        ASSERT_NE(nullptr, pCopy);
        auto* pCopiedSink = static_cast<CStandIn*>(pCopy->GetContents()->GetInstAt(1));
        EXPECT_EQ(std::vector<int> { 0 }, pCopiedSink->m_triggers) << "copy " << copy;
    }
    EXPECT_TRUE(static_cast<CStandIn*>(pSink)->m_triggers.empty()) << "the original stays quiet";

    s.Synth().SetLoading(true);
    auto pLoaded = LoadTopModule(SaveRecord(pSub), CurrentFileVersion(), &s.Synth());
    s.Synth().SetLoading(false);
    EXPECT_TRUE(static_cast<CStandIn*>(pLoaded->GetContents()->GetInstAt(1))->m_triggers.empty())
        << "a document load sends nothing";
}

TEST_F(ModuleWalkTest, TheEditionFlagIsStoredFromVersion115)
{
    auto* pFlag = static_cast<CInstVQHX*>(Place(s.Module(), 526, 0, 0));
    ASSERT_NE(nullptr, pFlag);
    const Bytes head = CBytes().U8(0).U8(0).Str("").Get();
    LoadInstRecord(pFlag, head, 114);
    EXPECT_FALSE(pFlag->IsHidden());
    LoadInstRecord(pFlag, CBytes().I16(0).I16(0).Str("").U8(7).Get(), 121);
    EXPECT_TRUE(pFlag->IsHidden()) << "any non-zero byte";
    EXPECT_EQ(1, SaveRecord(pFlag).back());
}

}
