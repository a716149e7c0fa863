// The module record and the contents record: the golden three-level
// schematic byte for byte, hand-made records of older versions, the
// replacement of obsolete type ids, export mode, the lock and error bits,
// and damaged records (unknown type ids, counts that cannot be right,
// truncation, nesting) that must fail cleanly and keep nothing.
#include "ModuleTestSupport.h"

#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LinkPoints.h"

#include <cstring>
#include <functional>

namespace
{

// The tests load what SaveRecord writes under this number, and one above it is used as a version
// the loader must refuse. When the format moves on, the golden files written with this number have
// to follow.
constexpr int kCurrent = 131;

// ---- Hand-made records of older versions

void Position(CBytes& b, int v, int x, int y)
{
    // Before version 121 a coordinate is one byte, so records made for those versions need x and y
    // from 0 to 255. Link points change width at another version, see LinkRecord.
    if (v >= 121)
        b.I16(x).I16(y);
    else
        b.U8(x).U8(y);
}

// Fields 2 to 8 of a module record (the type id is written by the caller).
void ModuleHead(CBytes& b, int v, const char* caption, int x, int y)
{
    // Version 1 has a single 16-bit number where later versions have three floats, so everything
    // after it sits ten bytes earlier in a version 1 record.
    if (v == 1)
        b.I16(1);
    else
        b.F32(8.0f).F32(0.0f).F32(0.0f);
    b.Str(caption);
    Position(b, v, x, y);
}

// Fields 10 to 24.
void ModuleTail(CBytes& b, int v, int width, int height, int moduleId = 0, int flags = 0)
{
    // The fields were added one version at a time, so a record is the sum of the conditions below.
    // At version 131 with no module id that is 8 bytes of size and six single bytes, 14 in all,
    // with the flags byte second to last.
    b.I32(width).I32(height);
    if (v >= 3)
    {
        // The byte says whether an id follows. Module id 0 means no id and takes no further space,
        // while id 12 is stored as the byte 1 and a 16-bit 12.
        b.U8(moduleId != 0 ? 1 : 0);
        if (moduleId != 0)
            b.I16(moduleId);
    }
    // Version 54 meets both this condition and the next one, so its records carry the old panel
    // area and the GUI mode byte together.
    if (v >= 12 && v <= 54)
        b.U8(0).F32(1).F32(2).F32(3).F32(4);       // old panel area, four floats
    if (v >= 54)
        b.U8(0);                                    // GUI mode
    if (v >= 57)
        b.U8(0);                                    // no GUI part
    // Below version 67 the flags argument is dropped without notice, as the record has no place
    // for it.
    if (v >= 67)
        b.U8(0).U8(flags);                          // no properties part, flags
    if (v >= 101)
        b.U8(0);                                    // after-load
}

void SlotCount(CBytes& b, int v, int count)
{
    // The byte 255 has two meanings. From version 107 it announces a 16-bit count, so 300 becomes
    // 255 and then 300. Before that it is the count itself, and a larger count passed here would
    // also be written as a plain 255.
    if (count < 255)
        b.U8(count);
    else if (v >= 107)
        b.U8(255).I16(count);
    else
        b.U8(255);
}

// A slot holding a plain instance record.
void Slot(CBytes& b, int v, int typeId, int x, int y, const char* caption)
{
    // This covers only the part shared by plain instances. A kind with data of its own, such as
    // 138, needs that data appended by the caller directly after this call, before the next slot
    // or the link count.
    b.I16(typeId);
    Position(b, v, x, y);
    b.Str(caption);
}

void LinkCount(CBytes& b, int v, int count)
{
    // The link count has no escape byte like the slot count: it is one byte below version 78,
    // which limits it to 255, and two bytes from there on.
    if (v >= 78)
        b.I16(count);
    else
        b.U8(count);
}

void LinkRecord(CBytes& b, int v, int from, int outIndex, int to, int inIndex,
                std::initializer_list<std::pair<int, int>> points = {})
{
    // The points argument is ignored for version 1, which gets a 16-bit zero here instead of a
    // count byte with points.
    if (v <= 1)
    {
        b.I16(0);
    }
    else
    {
        b.U8(static_cast<int>(points.size()));
        for (auto [x, y] : points)
        {
            // Points grew to 16 bits at version 126, five versions after positions did. Records of
            // versions 121 to 125 therefore mix wide positions with byte-sized points.
            if (v >= 126)
                b.I16(x).I16(y);
            else
                b.U8(x).U8(y);
        }
    }
    // The two ends are slot numbers as stored in the record, counting empty slots too. They are
    // not the positions the components have after loading.
    b.I16(from).U8(outIndex).I16(to).U8(inIndex);
    if (v >= 62)
        b.U8(0).U8(0);
}

// A module of the given version holding a Float In at (2, 4) and a Float
// Out at (20, 4) joined by one link.
Bytes FloatThrough(int v, std::initializer_list<std::pair<int, int>> points = {})
{
    // Coordinates stay below 256 so that the same graph can be written for byte-sized and for wide
    // versions. Module ids exist from version 3 only, hence the 0 passed to ModuleTail below it.
    CBytes b;
    b.I16(1);
    ModuleHead(b, v, "Old", 30, 40);
    SlotCount(b, v, 2);
    Slot(b, v, 3, 2, 4, "in");
    Slot(b, v, 5, 20, 4, "out");
    LinkCount(b, v, 1);
    LinkRecord(b, v, 0, 0, 1, 0, points);
    ModuleTail(b, v, 9, 5, v >= 3 ? 12 : 0);
    return b.Get();
}

int KindOf(CInst* p)
{
    // A null instance or one without a symbol gives 0, so a comparison with an expected kind fails
    // in the test instead of crashing it.
    return p && p->GetSymbol() ? p->GetSymbol()->m_kindId : 0;
}

CInst* At(CInstCustom* pModule, int position)
{
    return pModule->GetContents()->GetInstAt(position);
}

// ---- The golden schematic

void Normalise(CInstCustom* pModule)
{
    // BuildThreeLevels calls this on each module once its components are placed, and before links
    // are made inside it or to it from its parent, because those links name connectors by number.
    pModule->UpdateConnectors();
    pModule->Resize(static_cast<float>(pModule->GetPanelWidth() + 2), 0.0f);
}

// Top: Float In, Mid, Float Out, String In. Mid: Float In, String In,
// [empty slot], Inner (locked), Float Out, String Out with a label, Trigger
// In, a Module Input fixed to Int and a Module Output that adopted it.
// Inner: a Module Input fixed to Float with a label, a Module Output, a Mono
// In and a Mono Out.
void BuildThreeLevels(CInstCustom* pTop, bool withEmptySlot)
{
    // The order of the calls fixes the saved bytes: components are stored in the order they are
    // placed and links in the order they are added. Moving a line here changes the golden files
    // and the positions the tests below look up.
    pTop->SetCaption("Top");
    CInst* pTopIn = Place(pTop, 3, 2, 4, "level");
    CInstCustom* pMid = PlaceModule(pTop, 12, 4, "Mid");
    CInst* pTopOut = Place(pTop, 5, 30, 4, "out");
    static_cast<CInstAllOut*>(pTopOut)->SetLabel("result");
    CInst* pTopText = Place(pTop, 2, 2, 8, "name");

    pMid->SetModuleId(7);
    pMid->SetZoom(12.0f);
    pMid->SetViewOrigin(-3.5f, 16.0f);
    CInst* pMidIn = Place(pMid, 3, 1, 2, "x");
    CInst* pMidText = Place(pMid, 2, 1, 6, "s");
    // The empty slot takes number 2 in Mid, so Inner is saved as slot 3 and the last output as
    // slot 8. Loading drops the slot and moves each later component down by one.
    if (withEmptySlot)
        pMid->GetContents()->AddInstance(nullptr);
    CInstCustom* pInner = PlaceModule(pMid, 10, 2, "Inner");
    CInst* pMidOut = Place(pMid, 5, 20, 2, "y");
    CInstAllOut* pMidTextOut = static_cast<CInstAllOut*>(Place(pMid, 4, 20, 6, "t"));
    pMidTextOut->SetLabel("text");
    Place(pMid, 112, 1, 10, "go");
    CInstAllIn* pCount = static_cast<CInstAllIn*>(Place(pMid, 138, 1, 14, "n"));
    pCount->SetLabel("count");
    CInstAllOut* pCountOut = static_cast<CInstAllOut*>(Place(pMid, 139, 20, 14, "n out"));

    CInstAllIn* pGain = static_cast<CInstAllIn*>(Place(pInner, 138, 0, 2, "g"));
    pGain->SetLabel("gain");
    CInst* pInnerOut = Place(pInner, 139, 10, 2, "r");
    CInst* pMonoIn = Place(pInner, 75, 0, 6, "m");
    CInst* pMonoOut = Place(pInner, 76, 10, 6, "m out");
    Normalise(pInner);
    // The type must be chosen before the link is made and announced, since the Module Output takes
    // its type from the input side when OnInputLinkChanged runs.
    pGain->SetOutputType(0, ConnFloat);
    pInner->AddLink(pGain, pInnerOut, 0, 0);
    pInnerOut->OnInputLinkChanged(0);
    pInner->AddLink(pMonoIn, pMonoOut, 0, 0);
    pInner->SetFlags(CInstCustom::kFlagLocked);

    Normalise(pMid);
    pCount->SetOutputType(0, ConnInt);
    pMid->AddLink(pCount, pCountOut, 0, 0);
    pCountOut->OnInputLinkChanged(0);
    // This is the second link added to Mid, so the loading test finds its points at link index 1.
    CLink* pBent = pMid->AddLink(pMidIn, pInner, 0, 0);
    pBent->GetOrCreatePoints().AddPoint(5, 3);
    // 900 does not fit in a byte, so the value survives only if points are stored with 16 bits.
    pBent->GetOrCreatePoints().AddPoint(7, 900);
    pMid->AddLink(pInner, pMidOut, 0, 0);
    pMid->AddLink(pMidText, pMidTextOut, 0, 0);

    Normalise(pTop);
    pTop->AddLink(pTopIn, pMid, 0, 0);
    pTop->AddLink(pMid, pTopOut, 0, 0);
    pTop->AddLink(pTopText, pMid, 0, 1);
    // It repeats the first link of Top, but with a point of its own. Both must come back as
    // separate links, so code that merges links with equal ends would break the golden graph.
    CLink* pSecond = pTop->AddLink(pTopIn, pMid, 0, 0);      // two links on one pair of connectors
    pSecond->GetOrCreatePoints().AddPoint(1020, 0);
}

class ModuleRecordTest : public testing::Test
{
protected:
    // Googletest builds a new fixture for each test, so the schematic, its engine and its message
    // list start fresh every time. Tests that need a clean schematic per loop pass make a local
    // one instead.
    CTestSchematic s;
};

}

// ---- Golden round trip

TEST_F(ModuleRecordTest, ThreeLevelSchematicMatchesItsGoldenFile)
{
    BuildThreeLevels(s.Module(), true);
    // SaveRecord returns the bare record starting at its type id. WithHead puts the file's head in
    // front, which LoadHeaded expects and LoadTopModule does without.
    const Bytes saved = SaveRecord(s.Module());
    ExpectMatchesFile(WithHead(kCurrent, saved), DataPath("schematic/three-level.mod"));
    EXPECT_EQ(0u, s.Messages().GetCount());
}

TEST_F(ModuleRecordTest, GoldenFileLoadsToTheGraphItWasSavedFrom)
{
    // The graph is read from the stored file and not from bytes saved in this run, so a change
    // made to writer and reader alike still shows up here.
    const Bytes file = ReadFileBytes(DataPath("schematic/three-level.mod"));
    auto pTop = LoadHeaded(file, &s.Synth());
    EXPECT_EQ(CString("Top"), pTop->GetCaption());
    ASSERT_EQ(4, pTop->GetContents()->GetInstCount());
    EXPECT_EQ(2, pTop->GetInputCount());
    ASSERT_EQ(1, pTop->GetOutputCount());
    // Caption and label share one string in the record. Checking both shows that they are split
    // again on loading.
    EXPECT_EQ(CString("result"), static_cast<CInstAllOut*>(At(pTop.get(), 2))->GetLabel());
    EXPECT_EQ(CString("out"), At(pTop.get(), 2)->GetCaption());
    EXPECT_EQ((std::vector<std::string>{ "0:0 -> 1:0", "1:0 -> 2:0", "3:0 -> 1:1", "0:0 -> 1:0" }),
              Links(pTop.get()));

    CInstCustom* pMid = static_cast<CInstCustom*>(At(pTop.get(), 1));
    ASSERT_TRUE(pMid->IsModule());
    EXPECT_EQ(7, pMid->GetModuleId());
    EXPECT_EQ(12.0f, pMid->GetZoom());
    EXPECT_EQ(12, pMid->GetX());
    EXPECT_EQ(4, pMid->GetY());
    // Nine slots were saved and eight components remain. The link stored as 7 to 8 becomes 6 to 7,
    // and 0 to 3 becomes 0 to 2, while 1 to 5 becomes 1 to 4.
    ASSERT_EQ(8, pMid->GetContents()->GetInstCount()) << "the empty slot is gone";
    EXPECT_EQ(4, pMid->GetInputCount());
    EXPECT_EQ(3, pMid->GetOutputCount());
    // Links named slot 3 (after the empty slot 2) and point at position 2 now.
    EXPECT_EQ((std::vector<std::string>{ "6:0 -> 7:0", "0:0 -> 2:0", "2:0 -> 3:0", "1:0 -> 4:0" }),
              Links(pMid));
    CLinkPoints* pPoints = pMid->GetContents()->GetLinkAt(1)->GetPoints();
    ASSERT_NE(nullptr, pPoints);
    ASSERT_EQ(2, pPoints->GetCount());
    EXPECT_EQ(900, pPoints->GetY(1));
    EXPECT_EQ(CString("text"), static_cast<CInstAllOut*>(At(pMid, 4))->GetLabel());
    EXPECT_EQ(CString("count"), static_cast<CInstAllIn*>(At(pMid, 6))->GetLabel());
    // Outer connectors follow the height of the inner components: the inputs lie at y 2, 6, 10 and
    // 14, so the Int input is number 3. The outputs lie at 2, 6 and 14, which makes the adopted
    // Int output number 2.
    EXPECT_EQ(ConnInt, pMid->GetInputAt(3)->GetType());
    EXPECT_EQ(ConnInt, pMid->GetOutputAt(2)->GetType()) << "the Module Output kept its adopted type";

    CInstCustom* pInner = static_cast<CInstCustom*>(At(pMid, 2));
    ASSERT_TRUE(pInner->IsModule());
    EXPECT_FALSE(pInner->IsUnlocked());
    EXPECT_EQ(CString("Inner"), pInner->GetCaption());
    ASSERT_EQ(2, pInner->GetInputCount());
    EXPECT_EQ(ConnFloat, pInner->GetInputAt(0)->GetType());
    EXPECT_EQ(ConnMono, pInner->GetInputAt(1)->GetType());
    EXPECT_EQ(ConnFloat, pInner->GetOutputAt(0)->GetType());
    // The flag comes from SetOutputType in BuildThreeLevels. It has to be stored as well as the
    // type, or the input would come back as Float without being marked as chosen.
    EXPECT_EQ(kTypeChosen, static_cast<CInstAllIn*>(At(pInner, 0))->GetTypeFlags());
    EXPECT_EQ(CString("gain"), static_cast<CInstAllIn*>(At(pInner, 0))->GetLabel());
}

TEST_F(ModuleRecordTest, LoadingAndSavingAgainGivesTheSameBytes)
{
    // The empty slot goes at the first load; from then on the record is a
    // fixed point, and it equals the same schematic built without the slot.
    auto pFirst = LoadHeaded(ReadFileBytes(DataPath("schematic/three-level.mod")), &s.Synth());
    // Saving renumbers the link ends along with the slots. If only one of the two were compacted,
    // the links would name the wrong components.
    const Bytes compacted = SaveRecord(pFirst.get());
    ExpectMatchesFile(WithHead(kCurrent, compacted), DataPath("schematic/three-level-compacted.mod"));

    CTestSchematic fresh;
    BuildThreeLevels(fresh.Module(), false);
    EXPECT_TRUE(SaveRecord(fresh.Module()) == compacted);

    auto pSecond = LoadTopModule(compacted, kCurrent, &s.Synth());
    EXPECT_TRUE(SaveRecord(pSecond.get()) == compacted);
}

// Each connector's links in list order: for an input the upstream owner's
// position and the link's output position, for an output the downstream
// owner's position and the link's input position.
std::vector<int> FarEnds(CInstConnector* pConnector, bool input)
{
    // The result is flat, two numbers per link: an input fed first by output 0 of component 3 and
    // then by output 0 of component 1 gives 3, 0, 1, 0.
    std::vector<int> order;
    for (int k = 0; k < pConnector->GetLinkCount(); k++)
    {
        CLink* pLink = pConnector->GetLink(k);
        // The two getters return different pointer types, so one side is cast to the common base
        // to give the conditional expression a single type.
        CInstConnector* pFar = input ? static_cast<CInstConnector*>(pLink->GetOutput()) : pLink->GetInput();
        order.insert(order.end(), { pFar->GetOwnerIndex(),
                                    input ? pLink->GetOutputPosition() : pLink->GetInputPosition() });
    }
    return order;
}

std::vector<std::vector<int>> LinkOrders(CInstCustom* pModule)
{
    // There is one entry per connector, inputs before outputs, in component order. Connectors
    // without links give an empty entry, so two modules compare equal only if their connectors
    // match one for one.
    std::vector<std::vector<int>> orders;
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        for (int c = 0; c < pInst->GetInputCount(); c++)
            orders.push_back(FarEnds(pInst->GetInputAt(static_cast<short>(c)), true));
        for (int c = 0; c < pInst->GetOutputCount(); c++)
            orders.push_back(FarEnds(pInst->GetOutputAt(static_cast<short>(c)), false));
    }
    return orders;
}

TEST_F(ModuleRecordTest, ManyLinksPerConnectorRoundTripByteForByte)
{
    // Fan-ins of 1 to 40 links and fan-outs of up to 13, each input's list
    // reordered after linking, so the stored positions differ from the order
    // the link records are read in: the loaded lists and the bytes saved
    // again are the original's.
    const int fanIns[] = { 1, 2, 3, 4, 5, 9, 40 };
    // The five sources take positions 0 to 4, and the sinks follow from position 5 on.
    std::vector<CInst*> sources;
    for (int i = 0; i < 5; i++)
        sources.push_back(Place(s.Module(), 3, 2, 4 + 2 * i, "in"));
    int next = 0;
    for (int fanIn : fanIns)
    {
        CInst* pSink = Place(s.Module(), 5, 30, 4 + 2 * int(sources.size()), "out");
        // The counter runs on across the sinks and the step of 3 visits the sources in the order
        // 0, 3, 1, 4, 2. The 64 links give four sources 13 links each and source 2 gets 12. Sinks
        // with more than five links receive several from the same source.
        for (int k = 0; k < fanIn; k++)
            s.Module()->AddLink(sources[size_t(next++ * 3 % 5)], pSink, 0, 0);
        CInstInput* pInput = pSink->GetInputAt(0);
        // For four links the moves are 0 to 3 and then 2 to 1. For five they are 0 to 4 and 2 to
        // 2, so MoveLink must also return true when a link is moved onto its own place.
        for (int k = 0; k + 1 < fanIn; k += 2)
            ASSERT_TRUE(pInput->MoveLink(k, fanIn - 1 - k));
    }
    Normalise(s.Module());
    const Bytes saved = SaveRecord(s.Module());
    const auto orders = LinkOrders(s.Module());

    auto pLoaded = LoadTopModule(saved, kCurrent, &s.Synth());
    // Comparing the lists as well as the bytes tells a wrong order after loading apart from a
    // wrong order written by the second save.
    EXPECT_EQ(orders, LinkOrders(pLoaded.get()));
    EXPECT_TRUE(SaveRecord(pLoaded.get()) == saved);
    EXPECT_EQ(0u, s.Messages().GetCount());
}

TEST_F(ModuleRecordTest, DuplicateCopiesAModuleThroughItsRecord)
{
    // The schematic is built without the empty slot because a copy made through the record loses
    // it. Mid would then save nine slots and its copy eight, and the byte comparison below would
    // fail.
    BuildThreeLevels(s.Module(), false);
    CInstCustom* pMid = static_cast<CInstCustom*>(At(s.Module(), 1));
    CInstCustom* pCopy = pMid->Duplicate(s.Module());
    ASSERT_NE(nullptr, pCopy);
    // Top already holds four components at positions 0 to 3, so the copy is appended at 4.
    EXPECT_EQ(4, pCopy->GetArrayPosition());
    EXPECT_EQ(s.Module(), pCopy->GetParent());
    const Bytes original = SaveRecord(pMid);
    const Bytes copy = SaveRecord(pCopy);
    EXPECT_TRUE(original == copy);
}

// ---- Older versions

TEST_F(ModuleRecordTest, OlderVersionsLoadToTheSameGraph)
{
    struct Case { int version; const char* file; };
    // The versions lie between format changes: 1 has the short head, 53 the old panel area, 60 the
    // GUI bytes but not the extra link bytes of version 62, 100 the flags but no after-load byte,
    // and 126 wide positions and points.
    const Case cases[] =
    {
        { 1, "v001.mod" }, { 53, "v053.mod" }, { 60, "v060.mod" }, { 100, "v100.mod" }, { 126, "v126.mod" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // The record for version 1 gets no point because its format has no room for one, which is
        // why the point count expected further down is 0 for it.
        const Bytes record = c.version >= 3 ? FloatThrough(c.version, { { 4, 5 } }) : FloatThrough(c.version);
        ExpectMatchesFile(WithHead(c.version, record), DataPath(std::string("schematic/") + c.file));
        auto pTop = LoadTopModule(record, c.version, &s.Synth());
        EXPECT_EQ(CString("Old"), pTop->GetCaption());
        EXPECT_EQ(30, pTop->GetX());
        EXPECT_EQ(40, pTop->GetY());
        ASSERT_EQ(2, pTop->GetContents()->GetInstCount());
        EXPECT_EQ(3, KindOf(At(pTop.get(), 0)));
        EXPECT_EQ(20, At(pTop.get(), 1)->GetX());
        EXPECT_EQ(CString("out"), At(pTop.get(), 1)->GetCaption());
        EXPECT_EQ(std::vector<std::string>{ "0:0 -> 1:0" }, Links(pTop.get()));
        EXPECT_EQ(1, pTop->GetInputCount());
        EXPECT_EQ(1, pTop->GetOutputCount());
        EXPECT_EQ(9, pTop->GetPanelWidth());
        EXPECT_EQ(c.version >= 3 ? 12 : 0, pTop->GetModuleId());
        // A module read from a version 1 record goes on reporting version 1, while the other old
        // records report the current version once loaded.
        EXPECT_EQ(c.version == 1 ? 1 : kCurrent, pTop->GetFileVersion());
        const CLinkPoints* pPoints = pTop->GetContents()->GetLinkAt(0)->GetPoints();
        EXPECT_EQ(c.version >= 3 ? 1 : 0, pPoints ? pPoints->GetCount() : 0);
        EXPECT_EQ(0u, s.Messages().GetCount());
    }
}

TEST_F(ModuleRecordTest, Version106WithCountByte255HasExactly255Slots)
{
    // This is the last version without the long count. A reader that used the escape here would
    // take the next two bytes, the type id 3 of the first slot, for the slot count.
    const int v = 106;
    CBytes b;
    b.I16(1);
    ModuleHead(b, v, "Wide", 1, 1);
    SlotCount(b, v, 255);
    Slot(b, v, 3, 2, 4, "first");
    // Type id -1 marks an empty slot and has no position or caption after it. The loop writes 253
    // of them, which with the first and last slot makes 255.
    for (int i = 1; i < 254; i++)
        b.I16(-1);
    Slot(b, v, 5, 20, 4, "last");
    LinkCount(b, v, 1);
    // Slot 254 is the last one in the record. After the empty slots are dropped it is position 1,
    // and the link must follow it there.
    LinkRecord(b, v, 0, 0, 254, 0);
    ModuleTail(b, v, 6, 3);
    ExpectMatchesFile(WithHead(v, b.Get()), DataPath("schematic/v106-255-slots.mod"));

    auto pTop = LoadTopModule(b.Get(), v, &s.Synth());
    ASSERT_EQ(2, pTop->GetContents()->GetInstCount());
    EXPECT_EQ(CString("last"), At(pTop.get(), 1)->GetCaption());
    EXPECT_EQ(std::vector<std::string>{ "0:0 -> 1:0" }, Links(pTop.get()));
}

TEST_F(ModuleRecordTest, SlotCountsUpTo254TakeOneByte)
{
    // 254 is the largest count that fits the single byte, 255 the smallest that needs the escape,
    // and 300 needs both bytes of the long count.
    for (int count : { 254, 255, 300 })
    {
        CTestSchematic local;
        for (int i = 0; i < count; i++)
            PlaceModule(local.Module(), 0, 0, "");
        const Bytes saved = SaveRecord(local.Module());
        // The slot count comes after the type id (2 bytes), three floats (12), the caption with
        // its length byte, and the position (4). The sum holds only while the caption is short
        // enough for a one-byte length.
        const size_t at = 2 + 12 + 1 + local.Module()->GetCaption().GetLength() + 4;
        ASSERT_GT(saved.size(), at + 3);
        if (count <= 254)
        {
            EXPECT_EQ(count, saved[at]) << count;
        }
        else
        {
            EXPECT_EQ(255, saved[at]) << count;
            // The long count is stored low byte first: 300 is the bytes 44 and 1, and 44 + 256
            // gives 300 again.
            EXPECT_EQ(count, saved[at + 1] | (saved[at + 2] << 8)) << count;
        }
        auto pBack = LoadTopModule(saved, kCurrent, &local.Synth());
        EXPECT_EQ(count, pBack->GetContents()->GetInstCount());
    }
}

TEST_F(ModuleRecordTest, Version120ReadsBytePositionsAndFoldsWidePositions)
{
    // The values 200 and 250 are above 127 on purpose: read as signed bytes they would come out as
    // -56 and -6.
    const Bytes v120 = FloatThrough(120, { { 200, 250 } });
    ExpectMatchesFile(WithHead(120, v120), DataPath("schematic/v120.mod"));
    auto pOld = LoadTopModule(v120, 120, &s.Synth());
    EXPECT_EQ(30, pOld->GetX());
    const CLinkPoints* pPoints = pOld->GetContents()->GetLinkAt(0)->GetPoints();
    ASSERT_NE(nullptr, pPoints);
    EXPECT_EQ(200, pPoints->GetX(0)) << "unsigned bytes";

    struct Case { int stored; int loaded; };
    // Loading takes off 1020 until the value is at most 1020. So 2000 becomes 980 and 3060 loses
    // 2040, while 1020 itself stays as it is. The height 3000 used for each case ends at 960.
    const Case cases[] = { { 2000, 980 }, { 3060, 1020 }, { 1020, 1020 }, { 1500, 480 } };
    for (const Case& c : cases)
    {
        CBytes b;
        b.I16(1);
        ModuleHead(b, 126, "Far", c.stored, 3000);
        SlotCount(b, 126, 1);
        Slot(b, 126, 3, c.stored, 3000, "in");
        LinkCount(b, 126, 0);
        ModuleTail(b, 126, 6, 3);
        auto pTop = LoadTopModule(b.Get(), 126, &s.Synth());
        EXPECT_EQ(c.loaded, pTop->GetX()) << c.stored;
        EXPECT_EQ(960, pTop->GetY());
        EXPECT_EQ(c.loaded, At(pTop.get(), 0)->GetX()) << c.stored;
    }
}

TEST_F(ModuleRecordTest, ModuleInputDataOfOlderVersions)
{
    // Kind 138 stores its type byte, flags from version 6 and a label from
    // version 11.
    struct Case { int version; int storedType; int storedFlags; const char* caption; const char* label;
                  int loadedType; int loadedFlags; const char* loadedCaption; const char* loadedLabel; };
    // Flags of -1 and a null label mean that the version has no such field and nothing is written
    // for it. Versions 87 and 88 store identical bytes and differ only in how type 10 is read.
    const Case cases[] =
    {
        { 5, 2, -1, "x", nullptr, ConnFloat, 0, "x", "" },
        { 50, 2, 3, "x", "", ConnFloat, 1, "x", "" },               // flags were one bit then
        { 87, 10, 1, "x", "", ConnFloatArray, 1, "x", "" },         // Graph meant FloatArray
        { 88, 10, 1, "x", "", ConnGraph, 1, "x", "" },
        { 120, 2, 1, "x", "Gain", ConnFloat, 1, "Gain", "x" },      // label and caption exchanged
        { 127, 2, 3, "x", "Gain", ConnFloat, 3, "x", "Gain" },
    };
    for (const Case& c : cases)
    {
        CBytes b;
        b.I16(1);
        ModuleHead(b, c.version, "M", 1, 1);
        SlotCount(b, c.version, 1);
        Slot(b, c.version, 138, 0, 2, c.caption);
        // These bytes belong to the slot just written and must come straight after its caption. A
        // byte too many or too few would shift the link count and everything behind it.
        b.U8(c.storedType);
        if (c.storedFlags >= 0)
            b.U8(c.storedFlags);
        if (c.label)
            b.Str(c.label);
        LinkCount(b, c.version, 0);
        ModuleTail(b, c.version, 6, 3);
        // No engine is passed here, so the conversion of old data must not depend on having one.
        auto pTop = LoadTopModule(b.Get(), c.version, nullptr);
        CInstAllIn* pIn = static_cast<CInstAllIn*>(At(pTop.get(), 0));
        EXPECT_EQ(c.loadedType, pIn->GetOutputAt(0)->GetType()) << c.version;
        EXPECT_EQ(c.loadedFlags, pIn->GetTypeFlags()) << c.version;
        EXPECT_EQ(CString(c.loadedCaption), pIn->GetCaption()) << c.version;
        EXPECT_EQ(CString(c.loadedLabel), pIn->GetLabel()) << c.version;
    }
}

TEST_F(ModuleRecordTest, OutputLabelTravelsInTheCaption)
{
    struct Case { int typeId; const char* caption; const char* label; };
    // An empty label still leaves the separator in the record, and an empty caption puts the
    // separator first. Both halves must come back as they were.
    const Case cases[] = { { 5, "Level", "dB" }, { 5, "Level", "" }, { 139, "", "x" }, { 113, "go", "" } };
    for (const Case& c : cases)
    {
        CTestSchematic local;
        CInstAllOut* pOut = static_cast<CInstAllOut*>(Place(local.Module(), c.typeId, 4, 4, c.caption));
        pOut->SetLabel(c.label);
        const Bytes record = SaveRecord(pOut);
        const std::string joined = std::string(c.caption) + "{$ss$}" + c.label;
        // The text starts at offset 7, after the type id (2), the position (4) and one length
        // byte. For Level and dB the joined text is 5 + 6 + 2 = 13 characters.
        const std::string stored(record.begin() + 7, record.begin() + 7 + static_cast<long>(joined.size()));
        EXPECT_EQ(joined, stored);
        EXPECT_EQ(CString(c.caption), pOut->GetCaption()) << "the caption in memory is unchanged";

        auto pBack = LoadTopModule(SaveRecord(local.Module()), kCurrent, &local.Synth());
        CInstAllOut* pLoaded = static_cast<CInstAllOut*>(At(pBack.get(), 0));
        EXPECT_EQ(CString(c.caption), pLoaded->GetCaption());
        EXPECT_EQ(CString(c.label), pLoaded->GetLabel());
    }
}

// ---- Replacement of obsolete kinds

TEST_F(ModuleRecordTest, ObsoleteVoicesBecomeMidiToVoicesFedByAMidiIn)
{
    CStandIns standIns({ "CInstHXVoices", "CInstMidiToVoices", "CInstXMidiIn" });
    CBytes b;
    b.I16(1);
    ModuleHead(b, kCurrent, "Synth", 1, 1);
    SlotCount(b, kCurrent, 1);
    Slot(b, kCurrent, 486, 7, 9, "old voices");
    LinkCount(b, kCurrent, 0);
    ModuleTail(b, kCurrent, 6, 3);
    ExpectMatchesFile(WithHead(kCurrent, b.Get()), DataPath("schematic/obsolete-486.mod"));

    auto pTop = LoadTopModule(b.Get(), kCurrent, &s.Synth());
    ASSERT_EQ(2, pTop->GetContents()->GetInstCount());
    CInst* pVoices = At(pTop.get(), 0);
    // The added component goes to the end, so the replacement keeps slot 0 and stored links that
    // name it stay valid. It is placed at (2, 6), which is 5 to the left of and 3 above the voices
    // at (7, 9).
    CStandIn* pMidiIn = static_cast<CStandIn*>(At(pTop.get(), 1));
    EXPECT_EQ(365, KindOf(pVoices));
    EXPECT_EQ(7, pVoices->GetX());
    EXPECT_EQ(9, pVoices->GetY());
    EXPECT_EQ(CString(), pVoices->GetCaption()) << "caption and data of a new component";
    EXPECT_EQ(144, KindOf(pMidiIn));
    EXPECT_EQ(2, pMidiIn->GetX());
    EXPECT_EQ(6, pMidiIn->GetY());
    EXPECT_EQ(1, pMidiIn->GetArrayPosition());
    EXPECT_EQ(std::vector<std::string>{ "1:0 -> 0:0" }, Links(pTop.get()));
    EXPECT_EQ(std::vector<int>{ 0 }, pMidiIn->m_options) << "the first device is switched on";

    // Without an engine nothing is replaced.
    auto pBare = LoadTopModule(b.Get(), kCurrent, nullptr);
    ASSERT_EQ(1, pBare->GetContents()->GetInstCount());
    EXPECT_EQ(486, KindOf(At(pBare.get(), 0)));
}

// ---- Export mode, lock and error bits

TEST_F(ModuleRecordTest, ExportLeavesOutFlaggedSubModulesAndTheirLinks)
{
    CInst* pIn = Place(s.Module(), 3, 1, 1, "in");
    CInstCustom* pSecret = PlaceModule(s.Module(), 10, 1, "Secret");
    // The inner Float In gives the sub-module its input 0. Without it, the link made to the
    // sub-module below would have no connector to end on.
    Place(pSecret, 3, 0, 0, "");
    Normalise(pSecret);
    CInst* pOut = Place(s.Module(), 5, 20, 1, "out");
    s.Link(pIn, 0, pSecret, 0);
    s.Link(pIn, 0, pOut, 0);
    pSecret->SetFlags(CInstCustom::kFlagNoExport);

    const Bytes normal = SaveRecord(s.Module());
    // Exporting is a state of the engine and not an argument of the save, so it has to be switched
    // off again before anything else is saved or loaded in normal mode.
    s.Synth().SetExporting(true);
    const Bytes exported = SaveRecord(s.Module());
    s.Synth().SetExporting(false);
    EXPECT_LT(exported.size(), normal.size());

    auto pNormal = LoadTopModule(normal, kCurrent, &s.Synth());
    EXPECT_EQ(3, pNormal->GetContents()->GetInstCount());
    EXPECT_EQ(2, pNormal->GetContents()->GetLinkCount());
    auto pExported = LoadTopModule(exported, kCurrent, &s.Synth());
    // Leaving out slot 1 moves the output from slot 2 to 1. The remaining link is stored as 0 to 1
    // accordingly, and the link into the sub-module is not written at all.
    ASSERT_EQ(2, pExported->GetContents()->GetInstCount());
    EXPECT_FALSE(At(pExported.get(), 1)->IsModule());
    EXPECT_EQ(std::vector<std::string>{ "0:0 -> 1:0" }, Links(pExported.get()));
    EXPECT_EQ(0u, s.Messages().GetCount()) << "no link named the left-out slot";
}

TEST_F(ModuleRecordTest, LockBitIsWrittenAsTypeId543AndReadBack)
{
    CInstCustom* pLocked = PlaceModule(s.Module(), 4, 4, "Locked");
    pLocked->SetFlags(CInstCustom::kFlagLocked | CInstCustom::kFlagEditorMark);
    const Bytes record = SaveRecord(pLocked);
    // The type id is stored low byte first, here 31 and 2, and 31 + 2 * 256 is 543. An unlocked
    // module has type id 1, so a loader must accept both ids as a module.
    EXPECT_EQ(543, record[0] | (record[1] << 8));

    auto pTop = LoadTopModule(SaveRecord(s.Module()), kCurrent, &s.Synth());
    CInstCustom* pBack = static_cast<CInstCustom*>(At(pTop.get(), 0));
    ASSERT_TRUE(pBack->IsModule());
    EXPECT_FALSE(pBack->IsUnlocked());
    EXPECT_EQ(CInstCustom::kFlagLocked | CInstCustom::kFlagEditorMark, pBack->GetFlags());
}

namespace
{

// Raises its module's error flag while it loads.
class CErrorRaiser : public CInst
{
public:
    using CInst::CInst;
    void LoadData(CArchive& ar, int version) override
    {
        // Nothing is read from the archive, so this class fits only kinds that store no data of
        // their own; otherwise the bytes would be left for the next field. The parent is tested
        // because an instance can be made without one.
        if (m_pParentInstCustom)
            m_pParentInstCustom->SetErrorFlag(true);
    }
};

}

TEST_F(ModuleRecordTest, ErrorFlagIsNeverStoredYetSurvivesLoading)
{
    // The registration is scoped to this test, as the tests of damaged records count on kind 304
    // having no class.
    CScopedKindClass raiser(CInstFactory::Instance(), { "CInstFloatAbs", &CreateInst<CErrorRaiser> });
    CInstCustom* pSub = PlaceModule(s.Module(), 4, 4, "Sub");
    Place(pSub, 304, 0, 0, "");
    pSub->SetErrorFlag(true);
    ASSERT_TRUE(pSub->GetErrorFlag());
    const Bytes record = SaveRecord(pSub);
    EXPECT_EQ(0, record[record.size() - 2] & CInstCustom::kFlagError) << "flags byte before the after-load byte";

    // The flag is raised again while Sub's contents are read. The stored flags byte comes after
    // the contents and has the error bit clear, so applying it must not wipe out what was raised
    // before.
    auto pTop = LoadTopModule(SaveRecord(s.Module()), kCurrent, &s.Synth());
    EXPECT_TRUE(static_cast<CInstCustom*>(At(pTop.get(), 0))->GetErrorFlag());
}

// ---- Damaged records

TEST_F(ModuleRecordTest, UnknownTypeIdFailsTheLoadNamingIdAndModule)
{
    CBytes b;
    b.I16(1);
    ModuleHead(b, kCurrent, "Host", 1, 1);
    SlotCount(b, kCurrent, 3);
    Slot(b, kCurrent, 3, 0, 0, "fine");
    b.I16(1);                                   // a sub-module that holds the unknown kind
    ModuleHead(b, kCurrent, "Deep", 5, 5);
    SlotCount(b, kCurrent, 1);
    Slot(b, kCurrent, 304, 0, 0, "unknown");    // no class registered for 304
    b.I16(1234).I16(5678);                      // its own data, which cannot be skipped
    ExpectMatchesFile(WithHead(kCurrent, b.Get()), DataPath("schematic/unknown-type.mod"));

    // The module is made here instead of through LoadTopModule so that it outlives the exception
    // and its contents can be inspected afterwards.
    CInstCustom top(&s.Synth(), nullptr, GetSymbolByKind(1), 10, 10);
    std::string message;
    try
    {
        Bytes copy = b.Get();
        CMemFile file(copy.data(), copy.size());
        CArchive ar(&file, CArchive::load);
        int16_t typeId;
        // LoadBin begins after the type id, so the caller has to read those two bytes first.
        ar >> typeId;
        top.LoadBin(ar, kCurrent);
    }
    catch (const CArchiveException& e)
    {
        message = e.what();
    }
    EXPECT_NE(std::string::npos, message.find("Type not found")) << message;
    EXPECT_NE(std::string::npos, message.find("304")) << message;
    // The message names the innermost module, Deep, and not the Host that was being loaded. The
    // slot called fine had been read by then, yet it must be gone too.
    EXPECT_NE(std::string::npos, message.find("\"Deep\"")) << message;
    EXPECT_EQ(0, top.GetContents()->GetInstCount()) << "nothing half-loaded is kept";
    EXPECT_EQ(0, top.GetContents()->GetLinkCount());
    EXPECT_EQ(0, top.GetInputCount());
}

TEST_F(ModuleRecordTest, CountsAndSizesThatCannotBeRightFailTheLoad)
{
    // Builds a record with a sound head and tail around the given slots and links, so that each
    // case is wrong in one place only and the expected message can be tied to it.
    auto body = [](std::function<void(CBytes&)> contents, int width = 6)
    {
        CBytes b;
        b.I16(1);
        ModuleHead(b, kCurrent, "Bad", 1, 1);
        contents(b);
        ModuleTail(b, kCurrent, width, 3);
        return b.Get();
    };
    struct Case { const char* what; Bytes bytes; int version; const char* expected; };
    const Case cases[] =
    {
        { "negative long slot count", body([](CBytes& b) { b.U8(255).I16(-5); }), kCurrent, "out of range" },
        { "slot count past the data", body([](CBytes& b) { b.U8(255).I16(30000); }), kCurrent, "more data" },
        { "negative link count", body([](CBytes& b) { b.U8(0).I16(-1); }), kCurrent, "out of range" },
        { "link count past the data", body([](CBytes& b) { b.U8(0).I16(20000); }), kCurrent, "more data" },
        { "negative panel width", body([](CBytes& b) { b.U8(0).I16(0); }, -4), kCurrent, "panel" },
        { "version 0", body([](CBytes& b) { b.U8(0).I16(0); }), 0, "version" },
        { "newer version", body([](CBytes& b) { b.U8(0).I16(0); }), kCurrent + 1, "version" },
        { "front-panel part", []
          {
              // Written out by hand because ModuleTail cannot announce a front-panel part. The
              // final 1 does that, and the record may stop there as the load fails at this point.
              CBytes b;
              b.I16(1);
              ModuleHead(b, kCurrent, "Bad", 1, 1);
              b.U8(0).I16(0).I32(6).I32(3).U8(0).U8(0).U8(1);
              return b.Get();
          }(), kCurrent, "Wireless Output class is not registered" },   // a program without the data kinds
        { "truncated", Bytes { 1, 0, 0, 0 }, kCurrent, "end of file" },
    };
    for (const Case& c : cases)
    {
        const std::string message = LoadError(c.bytes, c.version, &s.Synth());
        EXPECT_NE(std::string::npos, message.find(c.expected)) << c.what << ": " << message;
    }
}

TEST_F(ModuleRecordTest, EveryTruncationOfTheGoldenFileFailsCleanly)
{
    const Bytes file = ReadFileBytes(DataPath("schematic/three-level.mod"));
    ASSERT_GT(file.size(), 8u);
    // Six bytes of head are cut off, since LoadError takes the bare record with the version passed
    // separately.
    const Bytes record(file.begin() + 6, file.end());
    // The lengths run from 0, where even the type id cannot be read, to one byte short of the
    // whole. The full length is left out because it loads without an error.
    for (size_t length = 0; length < record.size(); length++)
    {
        const Bytes cut(record.begin(), record.begin() + static_cast<long>(length));
        EXPECT_FALSE(LoadError(cut, kCurrent, &s.Synth()).empty()) << "cut at " << length;
    }
}

TEST_F(ModuleRecordTest, NestingBeyondTheLimitFailsInsteadOfExhaustingTheStack)
{
    CBytes b;
    b.I16(1);
    for (int depth = 0; depth < 5000; depth++)
    {
        ModuleHead(b, kCurrent, "", 0, 0);
        // Each level holds one slot that is again a module, and no level gets links or a tail. The
        // load must therefore stop at the depth limit before it reaches the end of the data, where
        // the message would be a different one.
        b.U8(1).I16(1);
    }
    const std::string message = LoadError(b.Get(), kCurrent, &s.Synth());
    EXPECT_NE(std::string::npos, message.find("nested deeper")) << message;
}

TEST_F(ModuleRecordTest, LinksThatNameNoComponentAreDroppedWithAReport)
{
    CBytes b;
    b.I16(1);
    ModuleHead(b, kCurrent, "Host", 1, 1);
    SlotCount(b, kCurrent, 1);
    Slot(b, kCurrent, 3, 0, 0, "in");
    LinkCount(b, kCurrent, 1);
    // The record has a single slot, so slot 9 names nothing. Unlike a bad count this does not fail
    // the load: the module is kept, the link is dropped and one message is added.
    LinkRecord(b, kCurrent, 0, 0, 9, 0);
    ModuleTail(b, kCurrent, 6, 3);
    auto pTop = LoadTopModule(b.Get(), kCurrent, &s.Synth());
    EXPECT_EQ(0, pTop->GetContents()->GetLinkCount());
    ASSERT_EQ(1u, s.Messages().GetCount());
    EXPECT_EQ(CString("Could not create link inside module Host. Please report to the software support team."),
              s.Messages().GetMessages()[0].text);
}
