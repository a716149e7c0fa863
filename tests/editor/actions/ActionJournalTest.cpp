// The action journal: records of kinds 0, 1 and 4 appended to a file, read
// back into actions that write the same bytes again; damaged records fail
// whole. And the references inside them: empty ones written as -1, the top
// module as 0, export numbering, rebasing into a module that differs.
#include "tests/editor/support/EditorFixture.h"

#include "editor/actions/ActionJournal.h"
#include "core/InstGuiObject.h"
#include "core/InstWirelessIn.h"
#include "core/WirelessSender.h"
#include "editor/actions/ComponentActions.h"
#include "tests/support/BuildFolder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// Helpers to turn an action into its record and to run journal bytes through ReadJournal, plus
// small builders that let a test spell out a record by hand.
class ActionJournalTest : public EditorFixture
{
protected:
    Bytes Record(ModifierAction& action)
    {
        // Gives the bare record, starting with its kind. The journal puts a marker byte of 0 in
        // front of each one, which the tests add themselves.
        return ArchiveBytes([&](CArchive& ar) { action.SaveBin(ar); });
    }
    // Takes the bytes by value because the memory file needs writable storage. That storage ends
    // with this call while the actions in out live on, so they must not refer back into it.
    bool Read(Bytes bytes, std::vector<std::unique_ptr<ModifierAction>>& out, CString* pError = nullptr)
    {
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        return ReadJournal(ar, &Modifier(), out, pError);
    }
    // Copies the value in the machine's own byte order, for comparison with what the archive
    // writes.
    static Bytes Int32(int32_t v)
    {
        Bytes b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    }
    static Bytes Join(std::initializer_list<Bytes> parts)
    {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};
}

TEST_F(ActionJournalTest, RecordsOfEachKindReadBackIntoActionsWritingTheSameBytes)
{
    // The places in the top module follow from the order here: the chain takes 0 to 2, the module
    // 3 and the dropped component 4.
    std::vector<CInst*> chain = StreamChain(3, 4);
    CInstCustom* pSub = PlaceModule(40, 40);
    CInst* pInner = Place(ComponentKinds::kFloatKind, 2, 2, pSub);
    // Has to come before the offset and delete actions are built, since they are given no
    // components and work on the modifier's selection.
    Select({ chain[1], pInner });

    CInst* pDropped = Place(ComponentKinds::kAddKind, 60, 6);
    ActDropItems drop(&Modifier(), 16, -8, { CInstRef(pDropped) });
    ActOffsetSelected offset(&Modifier(), 2.5f, -16.0f);
    ActDeleteSelected deleted(&Modifier());
    const std::string path = BuildFolderFile("action-journal-test.bin").string();
    // The journal appends, so a file left by an earlier run would put its records in front of the
    // expected ones.
    std::remove(path.c_str());
    ActionJournal journal(CString(path.c_str()));
    for (ModifierAction* p : std::initializer_list<ModifierAction*> { &drop, &offset, &deleted })
        journal.Append(*p);
    // A suspended journal ignores Append. The expected bytes hold three records, so a fourth one
    // would fail the comparison.
    journal.suspended = true;
    journal.Append(drop);

    // The journal object still exists while the file is read, so each Append must have left its
    // bytes in the file by the time it returns.
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Bytes expected = Join({ Bytes { 0 }, Record(drop), Bytes { 0 }, Record(offset), Bytes { 0 }, Record(deleted) });
    ASSERT_EQ(expected, file);
    // The delete record in full: kind 4, the top module (count 0), two
    // references innermost first.
    EXPECT_EQ(Join({ Int32(4), Int32(0), Int32(2), Int32(1), Int32(1), Int32(2), Int32(0), Int32(3) }),
              Record(deleted));

    // Empties the selection so that the one checked at the end can only have come from loading the
    // records.
    Modifier().ClearSelection(false);
    std::vector<std::unique_ptr<ModifierAction>> back;
    ASSERT_TRUE(Read(file, back));
    ASSERT_EQ(3u, back.size());
    EXPECT_EQ(Record(drop), Record(*back[0]));
    EXPECT_EQ(Record(offset), Record(*back[1]));
    EXPECT_EQ(Record(deleted), Record(*back[2]));
    EXPECT_EQ((std::vector<CInstRef> { CInstRef(chain[1]), CInstRef(pInner) }), Modifier().GetSelection())
        << "the last loaded list is the selection";
    std::remove(path.c_str());
}

// Each damaged record follows a good one. ReadJournal has to answer false and give a reason, yet
// keep the good action that it had already read. The damage covers the marker, the kind, counts
// that are too large or negative, a record cut short and a type that cannot be created.
TEST_F(ActionJournalTest, ADamagedRecordFailsWholeAndKeepsNothingOfIt)
{
    CInst* pA = Place(ComponentKinds::kAddKind, 4, 4);
    ActDropItems drop(&Modifier(), 0, 0, { CInstRef(pA) });
    const Bytes good = Join({ Bytes { 0 }, Record(drop) });
    const Bytes dropBody = Record(drop);
    struct Case
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        { "marker not 0", Join({ Bytes { 7 }, Int32(4), Int32(0), Int32(0) }) },
        { "unknown kind", Join({ Bytes { 0 }, Int32(3), Int32(0) }) },
        { "reference count past the end", Join({ Bytes { 0 }, Int32(4), Int32(0), Int32(1), Int32(1000000) }) },
        { "item count past the end", Join({ Bytes { 0 }, Int32(4), Int32(0), Int32(0x7FFFFFFF) }) },
        { "negative item count", Join({ Bytes { 0 }, Int32(1), Int32(0), Int32(0), Int32(0), Int32(-5) }) },
        { "component record cut short", Join({ Bytes { 0 }, Bytes(dropBody.begin(), dropBody.end() - 6) }) },
        { "no component of the type id",
          Join({ Bytes { 0 }, Int32(0), Int32(0), Int32(0), Int32(0), Int32(1), Bytes { 0xFF, 0x7F, 0, 0 } }) },
    };
    // Counted after pA is placed. Loading a drop record creates its component for the action only;
    // if reading put it into the schematic, or a failed read left one behind, the count would
    // grow.
    const int count = Top()->GetContents()->GetInstCount();
    for (const Case& c : cases)
    {
        std::vector<std::unique_ptr<ModifierAction>> back;
        CString error;
        EXPECT_FALSE(Read(Join({ good, c.bytes }), back, &error)) << c.name;
        EXPECT_EQ(1u, back.size()) << c.name << ": the good record before it only";
        EXPECT_FALSE(error.IsEmpty()) << c.name;
        EXPECT_EQ(count, Top()->GetContents()->GetInstCount()) << c.name;
    }
}

// The modules take places 0 and 1 and the component place 2, so its path is one step, 2. While
// exporting, components flagged as left out are not counted, and the same component is written as
// place 0.
TEST_F(ActionJournalTest, ReferencesAreWrittenByPathAndAnEmptyOneAsMinusOne)
{
    CInstCustom* pLeftOut1 = PlaceModule(4, 4);
    CInstCustom* pLeftOut2 = PlaceModule(4, 20);
    CInst* pAfter = Place(ComponentKinds::kAddKind, 4, 40);
    auto write = [](const CInstRef& ref) { return ArchiveBytes([&](CArchive& ar) { ref.SaveBin(ar); }); };
    EXPECT_EQ(Int32(-1), write(CInstRef()));
    EXPECT_EQ(Int32(0), write(CInstRef(Top())));
    EXPECT_EQ(Join({ Int32(1), Int32(2) }), write(CInstRef(pAfter)));

    pLeftOut1->SetFlags(pLeftOut1->GetFlags() | CInstCustom::kFlagNoExport);
    pLeftOut2->SetFlags(pLeftOut2->GetFlags() | CInstCustom::kFlagNoExport);
    Synth().SetExporting(true);
    EXPECT_EQ(Join({ Int32(1), Int32(0) }), write(CInstRef(pAfter))) << "two left-out modules before it";
    EXPECT_EQ(Int32(-1), write(CInstRef(pLeftOut2))) << "a left-out module has no path";
    // Rebasing names the live positions, export or not.
    EXPECT_EQ(CInstRef(pAfter), CInstRef(pAfter).Rebase(CInstRef(Top()), CInstRef(Top())));
    Synth().SetExporting(false);

    // Read back: -1 is empty (whatever the reference held), 0 the base.
    CInstRef ref(pAfter);
    Bytes minusOne = Int32(-1);
    CMemFile file(minusOne.data(), minusOne.size());
    CArchive ar(&file, CArchive::load);
    ref.LoadPath(ar, CInstRef(Top()));
    EXPECT_TRUE(ref.IsEmpty());
}

// Past a module's array (n components) the path names its hidden panel
// parts: the GUI start n, the properties start n + 1, the GUI helper's
// wireless input and output n + 2 and n + 3, the properties helper's
// wireless output n + 4. Each is written so and read back as itself.
TEST_F(ActionJournalTest, TheHiddenPanelPartsAreNamedPastTheArrayAndReadBack)
{
    // Fills place 0 of the top module so that the module under test sits at place 1, and the outer
    // step of each path is not 0.
    Place(ComponentKinds::kAddKind, 4, 4);
    CInstCustom* pModule = PlaceModule(4, 20);
    for (int k = 0; k < 3; k++)
        Place(ComponentKinds::kAddKind, 4, 4 + 6 * k, pModule);
    pModule->EnableGuiPart();
    pModule->EnablePropertiesPart();
    ASSERT_TRUE(pModule->IsGuiEnabled());
    ASSERT_TRUE(pModule->IsPropertiesEnabled());
    // Counted after both panels are enabled and still 3, since the hidden parts lie outside the
    // array. The GUI start is therefore written as 2, 3, 1: two steps, place 3 within the module
    // at place 1.
    const int32_t n = pModule->GetContents()->GetInstCount();
    const struct
    {
        const char* name;
        CInst* pPart;
        int32_t step;
    } parts[] = {
        { "GUI start", pModule->GetGuiStart(), n },
        { "properties start", pModule->GetPropertiesStart(), n + 1 },
        { "GUI wireless in", pModule->GetGuiWirelessIn(), n + 2 },
        { "GUI wireless out", pModule->GetGuiWirelessOut(), n + 3 },
        { "properties wireless out", pModule->GetPropertiesWirelessOut(), n + 4 },
    };
    for (const auto& part : parts)
    {
        ASSERT_NE(nullptr, part.pPart) << part.name;
        Bytes written = ArchiveBytes([&](CArchive& ar) { CInstRef(part.pPart).SaveBin(ar); });
        EXPECT_EQ(Join({ Int32(2), Int32(part.step), Int32(1) }), written) << part.name;
        CInstRef back;
        CMemFile file(written.data(), written.size());
        CArchive ar(&file, CArchive::load);
        back.LoadPath(ar, CInstRef(Top()));
        // Compares the object itself: a neighbouring hidden part would also be a valid component,
        // so a reference that is merely not empty proves little.
        EXPECT_EQ(part.pPart, back.Get()) << part.name;
    }
}

TEST_F(ActionJournalTest, RebasingIntoAModuleThatDiffersGivesAnEmptyReference)
{
    CInstCustom* pSource = PlaceModule(4, 4);
    CInstCustom* pTarget = PlaceModule(4, 20);
    CInst* pFar = nullptr;
    // The loop leaves pFar at the last component, place 2, and the nested module then takes place
    // 3.
    for (int k = 0; k < 3; k++)
        pFar = Place(ComponentKinds::kAddKind, 4, 4 + 6 * k, pSource);
    CInstCustom* pNested = PlaceModule(40, 4, pSource);
    CInst* pDeep = Place(ComponentKinds::kAddKind, 4, 4, pNested);
    Place(ComponentKinds::kAddKind, 4, 4, pTarget);
    Place(ComponentKinds::kAddKind, 4, 10, pTarget);
    Place(ComponentKinds::kAddKind, 4, 16, pTarget);
    Place(ComponentKinds::kAddKind, 4, 22, pTarget);        // where the nested module is in the source
    const CInstRef source(pSource), target(pTarget);
    EXPECT_TRUE(CInstRef(pFar).Rebase(source, target).Get() == pTarget->GetContents()->GetInstAt(2));
    EXPECT_TRUE(CInstRef(pDeep).Rebase(source, target).IsEmpty()) << "the path runs onto a plain component";
    // pNested is at place 3 of the source, but the module it is rebased into holds a single
    // component, so there is nothing at that place.
    EXPECT_TRUE(CInstRef(pNested).Rebase(source, CInstRef(pNested)).IsEmpty()) << "past the array";
    EXPECT_TRUE(CInstRef(pTarget).Rebase(source, target).IsEmpty()) << "not below the source";
}
