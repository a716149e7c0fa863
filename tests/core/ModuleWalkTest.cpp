// Walks over a module's contents and the small module components: the
// reading (tab) order with its wrap, the Tooltip Help text, After
// Duplicate firing once per copy, the edition flag's record, the view
// notifications and the search for a MIDI In to switch on.
#include "ModuleTestSupport.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstOptionSelector.h"
#include "core/ModuleSmallComponents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The record must begin with what LoadBin reads first. Nothing skips a type id here as
// LoadTopModule does, so bytes from SaveRecord, which start with the type id, would be read two
// bytes off.
void LoadInstRecord(CInst* p, const Bytes& record, int version)
{
    // The memory file is given a writable pointer, which the const record cannot supply. The copy
    // is declared before the file and the archive, so it outlives both.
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
    // The height is fixed at 2 units, so Box(16, 12) covers columns 16 to 20 and rows 12 to 14.
    // Each value is scaled first and then cut to an integer.
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override
    {
        *pX = static_cast<int>(GetX() * scale);
        *pY = static_cast<int>(GetY() * scale);
        *pW = static_cast<int>(m_width * scale);
        *pH = static_cast<int>(2 * scale);
    }
    // Set per box, so that a test can put a component into the contents that an editable-only walk
    // has to leave out.
    bool HasEditControl() override { return m_editable; }

private:
    int m_width;
    bool m_editable;
};

// Googletest builds a new fixture for each test, so every test starts from its own schematic and
// no component carries over.
class ModuleWalkTest : public ::testing::Test
{
protected:
    // The kind has no inputs and no outputs, because the walks under test go by position, box and
    // edit control alone. The defaults make an editable box 4 wide.
    CBoxInst* Box(int x, int y, int width = 4, bool editable = true)
    {
        auto* p = new CBoxInst(&s.Synth(), s.Module(), s.MakeKind({}, {}), x, y, width, editable);
        Contents()->AddInstance(p);
        return p;
    }
    CModuleContents* Contents() { return s.Module()->GetContents(); }
    // Collects the whole walk, starting from a null key. The walk wraps instead of ending in null,
    // so two boxes A and B give A, B, A, and the second A ends the loop. The limit of 10 ends a
    // walk that cycles without coming back to its first component, which means a test may not
    // place more than 10 boxes that count.
    std::vector<CInst*> Order(bool editableOnly = true)
    {
        std::vector<CInst*> order;
        for (CInst* p = Contents()->GetNextInst(nullptr, editableOnly); p && order.size() < 10;
             p = Contents()->GetNextInst(p, editableOnly))
        {
            // Only the first component is compared, since a correct wrap leads back there. Without
            // this check the list would repeat until it held 10 entries.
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

// The boxes cover columns 3 to 7 and 0 to 4, so they share one column. The left edge then decides,
// although the other box lies higher and was added first; the result therefore cannot come from
// insertion order.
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
    // With lefts 0, 10 and 20 in one row, the plain box would come last. The checks with true must
    // wrap past it, and the one with false must reach it.
    CBoxInst* pPlain = Box(20, 0, 4, false);
    EXPECT_EQ(pA, Contents()->GetNextInst(pB, true)) << "the last wraps to the first";
    EXPECT_EQ(pB, Contents()->GetPrevInst(pA, true)) << "the first wraps to the last";
    EXPECT_EQ(nullptr, Contents()->GetNextInst(pPlain, true)) << "no edit control: not in the order";
    EXPECT_EQ(pPlain, Contents()->GetNextInst(pB, false));
    // A null key gives the first component in this direction too, not the last one.
    EXPECT_EQ(pA, Contents()->GetPrevInst(nullptr, true));
}

TEST_F(ModuleWalkTest, NeighboursAreFoundNearestFirstWithinTheDistance)
{
    // The key's box: columns 10 to 14, rows 10 to 12.
    CBoxInst* pKey = Box(10, 10);
    CBoxInst* pFar = Box(20, 10);
    // This box covers rows 12 to 14 and the next one rows 8 to 10, so each only touches the key's
    // rows 10 to 12 at an edge. Touching is enough to count as a neighbour.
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
    // Distance runs from the key's right edge at 14 to the other box's left edge: the two boxes at
    // 16 are 2 away and fit within 3.
    CObArray close;
    EXPECT_TRUE(Contents()->FindInstsToRight(pKey, 3, close));
    EXPECT_EQ(2, close.GetSize()) << "20 lies 6 away";

    CObArray left;
    // The result array comes before the distance here, the reverse of FindInstsToRight. Gaps are
    // measured from the right edge of the found box to the key's left edge at 10: the box at 5
    // ends at 9, 1 away, and the box at 2 ends at 6, 4 away.
    EXPECT_TRUE(Contents()->FindInstsToLeft(pKey, left, 10));
    ASSERT_EQ(2, left.GetSize());
    EXPECT_EQ(pLeftNear, left[0]) << "nearest first";
    EXPECT_EQ(pLeft, left[1]);

    // The two maxima come from different boxes: 20 + 4 = 24 from the far one and 20 + 2 = 22 from
    // the one at row 20. The extent is thus taken per axis over all components.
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
    // An id that one module alone carries must not add to the duplicates, so 8 leaves the count at
    // 2.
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

    // The one link lies two modules down, inside "two". Finding it with module counting off shows
    // that the flags choose what is counted, not how deep the walk goes.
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

    // Only a direct component answers for its module: the first one.
    CInstCustom* pSub = PlaceModule(s.Module(), 20, 0, "sub");
    // The parent already has a help component at this point, yet the sub-module finds none. The
    // search goes neither up to the parent nor, as the last checks show, down into sub-modules.
    EXPECT_EQ(nullptr, pSub->FindMHelp());
    EXPECT_EQ(CString(), pSub->GetHelpText());
    Place(pSub, CInstMHelp::kTypeId, 0, 0);
    Place(s.Module(), CInstMHelp::kTypeId, 0, 10);
    EXPECT_EQ(pHelp, s.Module()->FindMHelp());
    EXPECT_NE(nullptr, pSub->FindMHelp());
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
        // The firing component was placed first and the sink second, and the copy keeps that
        // order, so the sink is at index 1.
        auto* pCopiedSink = static_cast<CStandIn*>(pCopy->GetContents()->GetInstAt(1));
        // The log holds the input index of each trigger, so { 0 } means exactly one trigger, on
        // input 0. Two rounds show that a second copy fires just as the first did.
        EXPECT_EQ(std::vector<int> { 0 }, pCopiedSink->m_triggers) << "copy " << copy;
    }
    EXPECT_TRUE(static_cast<CStandIn*>(pSink)->m_triggers.empty()) << "the original stays quiet";

    // The engine is marked as loading while the record is read, as LoadAsDocument does.
    // RunAfterLoad is not called, so the check covers the reading of the record alone.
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
    // At version 114 the two leading numbers take one byte each, while the record for 121 below
    // writes them as 16 bits. No flag byte follows here, so a reader that expected one would run
    // past the end.
    const Bytes head = CBytes().U8(0).U8(0).Str("").Get();
    LoadInstRecord(pFlag, head, 114);
    EXPECT_FALSE(pFlag->IsHidden());
    LoadInstRecord(pFlag, CBytes().I16(0).I16(0).Str("").U8(7).Get(), 121);
    EXPECT_TRUE(pFlag->IsHidden()) << "any non-zero byte";
    // The flag was loaded as 7 and is saved as 1: only zero or non-zero survives a load and save.
    // It is the last byte of the record.
    EXPECT_EQ(1, SaveRecord(pFlag).back());
}

// Owns the in-schematic control of one id.
class CControlOwner : public CInst
{
public:
    CControlOwner(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int id)
        : CInst(pSynth, pParent, pSymbol, 0, 0), m_id(id)
    {
    }
    bool OwnsControlId(int id) override { return id == m_id; }

private:
    int m_id;
};

TEST_F(ModuleWalkTest, SearchesGoDepthFirstAndControlOwnersAreDirect)
{
    // top: one [ two [ input ] ], a later input, a control owner.
    CInstCustom* pOne = PlaceModule(s.Module(), 0, 0, "one");
    CInstCustom* pTwo = PlaceModule(pOne, 0, 0, "two");
    CInst* pDeep = Place(pTwo, 2, 0, 0);
    // A second component of type 2, directly in the top module but after "one". A search that
    // looked at direct components first would return this one instead of the deep one.
    Place(s.Module(), 2, 30, 0);
    auto* pOwner = new CControlOwner(&s.Synth(), s.Module(), s.MakeKind({}, {}), 1001);
    Contents()->AddInstance(pOwner);
    auto* pInner = new CControlOwner(&s.Synth(), pOne, s.MakeKind({}, {}), 1002);
    pOne->GetContents()->AddInstance(pInner);

    struct { int typeId; CInst* found; } cases[] = {
        { 2, pDeep },       // inside a sub-module before a later component
        { 1, pOne },        // a module before its own contents
        { 9999, nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found, s.Module()->FindInstByType(c.typeId)) << c.typeId;
    EXPECT_EQ(pOwner, Contents()->FindControlOwner(1001));
    EXPECT_EQ(nullptr, Contents()->FindControlOwner(1002)) << "direct components only";
    EXPECT_EQ(pInner, pOne->GetContents()->FindControlOwner(1002));
}

TEST_F(ModuleWalkTest, ModuleIdsAreLookedUpOutsideTheExcludedSubtree)
{
    CInstCustom* pOne = PlaceModule(s.Module(), 0, 0, "one");
    CInstCustom* pTwo = PlaceModule(pOne, 0, 0, "two");
    CInstCustom* pOther = PlaceModule(s.Module(), 0, 20, "other");
    CInst* pPlain = Place(pTwo, 2, 0, 0);
    pOne->SetModuleId(3);
    pTwo->SetModuleId(7);
    pOther->SetModuleId(7);

    // Exclusion takes out the given module and everything below it. With id 7 below "one" and
    // "two" excluded, no carrier is left, so the answer is false; from the top, "other" still
    // carries 7. Excluding the starting module itself leaves nothing to search.
    struct { int16_t id; CInst* from; CInst* excluded; bool used; } cases[] = {
        { 7, s.Module(), nullptr, true },
        { 7, s.Module(), pTwo, true },      // the other one
        { 7, pOne, pTwo, false },           // only two carries it below one
        { 3, s.Module(), pOne, false },
        { 0, s.Module(), nullptr, false },  // no id
        { 7, pPlain, nullptr, false },      // not a module
        { 7, pOther, pOther, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.used, CInstCustom::IsModuleIdUsed(c.id, c.from, c.excluded)) << c.id;

    EXPECT_TRUE(pTwo->HasDuplicateModuleId());
    EXPECT_FALSE(pOne->HasDuplicateModuleId());
    // The count includes the module asked: "other" itself and "two".
    EXPECT_EQ(2, pOther->CountModulesWithId());
    // Three modules now carry 7, but "one" counts itself and "other" only, as "two" lies inside
    // it.
    pOne->SetModuleId(7);
    EXPECT_EQ(2, pOne->CountModulesWithId()) << "its own sub-module is not counted";
    // Clearing goes down the module's own subtree, so "two" is reset along with "one". "other"
    // keeps its 7 and, as the sole carrier left, is no longer a duplicate.
    pOne->ClearModuleIds();
    EXPECT_EQ(0, pOne->GetModuleId());
    EXPECT_EQ(0, pTwo->GetModuleId());
    EXPECT_EQ(7, pOther->GetModuleId());
    EXPECT_FALSE(pOther->HasDuplicateModuleId());
}

// Records what its module's view tells it.
class CViewListener : public CInst
{
public:
    using CInst::CInst;
    void OnLeaveView() override { m_log.push_back("leave"); }
    void OnEnterView() override { m_log.push_back("enter"); }
    // The scale is cut to an integer to give a plain text to compare: 8.0 with -3 and 4 logs
    // "create 8 -3 4". A fractional scale would lose its fraction in the log.
    void CreateControlWindow(CWnd* pParent, float scale, int a, int b) override
    {
        m_log.push_back("create " + std::to_string(static_cast<int>(scale)) + " " + std::to_string(a) + " "
                        + std::to_string(b));
    }
    void DestroyControlWindow() override { m_log.push_back("destroy"); }

    std::vector<std::string> m_log;
};

TEST_F(ModuleWalkTest, ViewNotificationsReachTheDirectComponentsOnly)
{
    CSymbol* pKind = s.MakeKind({}, {});
    auto* pFirst = s.Add<CViewListener>(pKind);
    CInstCustom* pSub = PlaceModule(s.Module(), 10, 0, "sub");
    auto* pInner = new CViewListener(&s.Synth(), pSub, pKind, 0, 0);
    pSub->GetContents()->AddInstance(pInner);
    auto* pLast = s.Add<CViewListener>(pKind, 20, 0);

    // Lambdas without captures convert to plain function pointers, which lets each notification be
    // a table row next to the text it must log.
    struct { const char* expected; void (*run)(CModuleContents*); } cases[] = {
        { "leave", [](CModuleContents* c) { c->NotifyLeaveView(); } },
        { "enter", [](CModuleContents* c) { c->NotifyEnterView(); } },
        { "create 8 -3 4", [](CModuleContents* c) { c->CreateControlWindows(nullptr, 8.0f, -3, 4); } },
        { "destroy", [](CModuleContents* c) { c->DestroyControlWindows(); } },
    };
    for (const auto& c : cases)
    {
        // All three logs are emptied before each call, so an entry from an earlier row can neither
        // satisfy nor spoil the next comparison.
        for (CViewListener* p : { pFirst, pInner, pLast })
            p->m_log.clear();
        c.run(Contents());
        for (CViewListener* p : { pFirst, pLast })
            EXPECT_EQ(std::vector<std::string> { c.expected }, p->m_log) << c.expected;
        EXPECT_TRUE(pInner->m_log.empty()) << c.expected << ": not inside a sub-module";
    }
}

// A MIDI In as far as the search sees it: an option selector of its kind.
class CMidiInStandIn : public CInstOptionSelector
{
public:
    using CInstOptionSelector::CInstOptionSelector;
};

TEST_F(ModuleWalkTest, TheFirstMidiInThatIsOffIsSwitchedOnDepthFirst)
{
    // The search goes by this kind number and not by the C++ class: the component of kind 145
    // below is built from the same class and must stay off.
    constexpr int kMidiIn = 144;
    CSymbol* pKind = s.MakeKind({}, { ConnMidi }, kMidiIn);
    EXPECT_FALSE(Contents()->EnableFirstMidiIn()) << "none at all";

    // top: [ one [ deep ] ], later; one's is switched on first, then the
    // later one; after that none is left off.
    CInstCustom* pOne = PlaceModule(s.Module(), 0, 0, "one");
    auto* pDeep = new CMidiInStandIn(&s.Synth(), pOne, pKind, 0, 0);
    pOne->GetContents()->AddInstance(pDeep);
    auto* pLater = s.Add<CMidiInStandIn>(pKind, 30, 0);
    auto* pOtherKind = s.Add<CMidiInStandIn>(s.MakeKind({}, {}, 145), 40, 0);

    struct { CMidiInStandIn* switched; } cases[] = { { pDeep }, { pLater }, { nullptr } };
    for (const auto& c : cases)
    {
        // The state before the call is kept so that each round can check that just the expected
        // selector changed. In round two the deep one is already on and must stay on while the
        // later one goes on; in round three both stay on and the call returns false.
        const bool before[] = { pDeep->IsSelected(0), pLater->IsSelected(0) };
        EXPECT_EQ(c.switched != nullptr, Contents()->EnableFirstMidiIn());
        EXPECT_EQ(before[0] || c.switched == pDeep, pDeep->IsSelected(0));
        EXPECT_EQ(before[1] || c.switched == pLater, pLater->IsSelected(0));
    }
    EXPECT_FALSE(pOtherKind->IsSelected(0)) << "only MIDI In components";
}

}

namespace
{

// A component that its module's parent collects as a preset component.
class CPresetInParent : public CInst
{
public:
    using CInst::CInst;
    bool IsPresetInParent() override { return true; }
};

TEST_F(ModuleWalkTest, PresetWalksStopAtModulesWithTheirOwnManager)
{
    // top: a, one [ b, two (manager) [ c ] ], three (manager), d
    CSymbol* pKind = s.MakeKind({}, {});
    // Every component made here reports itself as a preset component, so whether the walk collects
    // it depends only on the module it lies in.
    auto add = [&](CInstCustom* pModule, int y) {
        auto* p = new CPresetInParent(&s.Synth(), pModule, pKind, 0, y);
        pModule->GetContents()->AddInstance(p);
        return p;
    };
    CInst* a = add(s.Module(), 0);
    CInstCustom* pOne = PlaceModule(s.Module(), 0, 10, "one");
    CInst* b = add(pOne, 0);
    CInstCustom* pTwo = PlaceModule(pOne, 0, 10, "two");
    // No pointer is kept to this one. It must not be collected, which the count of 3 and the three
    // named entries below prove.
    add(pTwo, 0);
    CInstCustom* pThree = PlaceModule(s.Module(), 0, 20, "three");
    CInst* d = add(s.Module(), 30);
    // Ordinary module inputs serve as managers. Placing them registers nothing, so the first
    // lookup still gives null; a module has a manager only after SetPresetManager.
    CInst* pFirstManager = Place(pTwo, 2, 0, 20);
    CInst* pSecondManager = Place(pThree, 2, 0, 0);

    EXPECT_EQ(nullptr, s.Module()->GetPresetManager()) << "none registered";
    pThree->SetPresetManager(pSecondManager);
    EXPECT_EQ(pSecondManager, s.Module()->GetPresetManager());
    pTwo->SetPresetManager(pFirstManager);
    struct { CInstCustom* pModule; CInst* pManager; } cases[] = {
        { s.Module(), pFirstManager },      // one comes before three
        { pOne, pFirstManager },
        { pThree, pSecondManager },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pManager, c.pModule->GetPresetManager()) << c.pModule->GetCaption().GetString();
    // The second manager is used on purpose: a search through the sub-modules would give the first
    // one, so this result can only come from the top module's own entry.
    s.Module()->SetPresetManager(pSecondManager);
    EXPECT_EQ(pSecondManager, s.Module()->GetPresetManager()) << "its own first";

    CObArray found;
    // The top module has a manager of its own by now, yet its components are still collected. Only
    // a manager in a sub-module stops the walk, not one in the module where it starts.
    s.Module()->CollectPresetInParent(found);
    ASSERT_EQ(3, found.GetSize()) << "not inside two, which has its own manager";
    EXPECT_EQ(a, found[0]);
    EXPECT_EQ(b, found[1]);
    EXPECT_EQ(d, found[2]);

    pOne->SetPresetChildren(a);
    // A clear names the component that makes it and works only if that one is still the one set. A
    // component that has been replaced therefore cannot wipe its successor's entry.
    pOne->ClearPresetChildren(b);
    EXPECT_EQ(a, pOne->GetPresetChildren()) << "a clear by another component is ignored";
    pOne->ClearPresetChildren(a);
    EXPECT_EQ(nullptr, pOne->GetPresetChildren());
}

}
