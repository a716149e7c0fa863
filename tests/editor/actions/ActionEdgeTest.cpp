// The edge cases of the link, connector and value actions: which changes
// ask for a recompile, an action whose Do changed nothing leaving others'
// links alone on Undo, an edit component's text given back, the new-link
// journal record, and the synchronisation action never copied.
#include "ActionTestSupport.h"

#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "editor/actions/ConnectorActions.h"
#include "editor/actions/EditSequence.h"
#include "editor/actions/LinkActions.h"
#include "editor/actions/UndoStack.h"
#include "editor/actions/ValueActions.h"
#include "platform/base/Exception.h"
#include "platform/file/MemFile.h"

#include <string>

namespace
{
constexpr int kFloat = ComponentKinds::kFloatKind;
constexpr int kMonoIn = ComponentKinds::kMonoInKind;
constexpr int kAdd = ComponentKinds::kAddKind;

// Answers the first line of the component's text, or an empty string when it has no lines. The
// array from GetEditText belongs to the caller, so it is held in a unique_ptr until the line has
// been copied out.
CString EditText(const CInstRef& item)
{
    std::unique_ptr<CStringArray> pText(item.Get()->GetEditText());
    return pText->GetSize() > 0 ? pText->GetAt(0) : CString();
}

// Replaces the whole text by one line. The array is a local and is gone once this returns, so the
// component can only use it during the call.
void SetEditText(const CInstRef& item, const char* text)
{
    CStringArray lines;
    lines.Add(text);
    item.Get()->SetEditText(&lines);
}

using EdgeTest = ActionTest;

// NeedsRecompile is asked of actions that have been built but never run, so the answer has to come
// from the connectors as they stand and the arguments given. Because no row changes the schematic,
// all rows can share the same four components. An input that does not exist (index 4 on b) counts
// as needing a recompile, for creating as well as deleting.
TEST_F(EdgeTest, OnlyStreamGraphChangesAskForARecompile)
{
    const CInstRef a = Make(kFloat, 2, 2);
    const CInstRef b = Make(kFloat, 20, 2);
    const CInstRef mono = Make(kMonoIn, 2, 10);
    const CInstRef add = Make(kAdd, 20, 10);
    // Connector numbers count a component's inputs before its outputs unless the last argument
    // asks for relative output numbers. A Float has one input, so its output is 1 here, while the
    // Mono source's output is 0.
    struct
    {
        const char* name;
        std::unique_ptr<ModifierAction> action;
        bool recompile;
    } cases[] = {
        { "Float to Float link", std::make_unique<ActCreateNewLink>(&Modifier(), a, 1, b, 0, 0, false), false },
        { "Mono to Add link", std::make_unique<ActCreateNewLink>(&Modifier(), mono, 0, add, 0, 0, false), true },
        { "link to a missing input", std::make_unique<ActCreateNewLink>(&Modifier(), a, 1, b, 4, 0, false), true },
        { "delete from a missing input", std::make_unique<ActDeleteLink>(&Modifier(), a, 1, b, 4), true },
        { "type Float to Mono", std::make_unique<ActChangeConnectorType>(&Modifier(), b, 0, ConnMono), true },
        { "type Float to Int", std::make_unique<ActChangeConnectorType>(&Modifier(), b, 0, ConnInt), false },
        { "type Float to Bus", std::make_unique<ActChangeConnectorType>(&Modifier(), b, 0, ConnBus), true },
        { "new code", std::make_unique<ActChangeCode>(&Modifier(), a, "", "x"), true },
        { "new text", std::make_unique<ActChangeEdit>(&Modifier(), a, "", "x"), false },
    };
    for (auto& c : cases)
        EXPECT_EQ(c.recompile, c.action->NeedsRecompile()) << c.name;
}

// Without the guard, these Undos took the input's newest link (or moved
// it) though their Do had done nothing: another action's link.
TEST_F(EdgeTest, AnActionThatChangedNothingLeavesOtherLinksAloneOnUndo)
{
    const CInstRef a = Make(kFloat, 2, 2);
    const CInstRef b = Make(kFloat, 2, 8);
    const CInstRef c = Make(kFloat, 20, 2);
    const CInstRef d = Make(kFloat, 20, 8);
    // All six actions are built here, before the loop wires anything, so whatever a constructor
    // looks up it finds on unlinked inputs. The link from b to c exists only once each row starts.
    struct
    {
        const char* name;
        std::unique_ptr<ModifierAction> action;
    } cases[] = {
        { "link from a missing output", std::make_unique<ActCreateNewLink>(&Modifier(), a, 7, c, 0, 0, false) },
        { "move from an input without links", std::make_unique<ActMoveLink>(&Modifier(), d, 0, c, 0) },
        { "reorder a link onto its own place", std::make_unique<ActMoveLinkPos>(&Modifier(), c, 0, 0, 0) },
        { "reorder past the list's end", std::make_unique<ActMoveLinkPos>(&Modifier(), c, 0, 0, 5) },
        { "delete a link that is not there", std::make_unique<ActDeleteLink>(&Modifier(), b, 1, d, 0) },
        { "move the first input further up", std::make_unique<ActMoveConnector>(&Modifier(), c, 0, 1) },
    };
    for (auto& k : cases)
    {
        // Gives c one link, so that reordering place 0 onto place 0, or onto the missing place 5,
        // has a real link it could wrongly touch. The row about d still finds d without links.
        Wire(b, 0, c, 0);
        const Bytes before = SavedWithConnectors();
        Perform(std::move(k.action));
        EXPECT_FALSE(Last().ChangedSomething()) << k.name;
        EXPECT_TRUE(before == SavedWithConnectors()) << k.name;
        // Meanwhile someone else's link arrives at the same input.
        Wire(a, 0, c, 0);
        // The reference for Undo and Redo is taken after the second link arrives. An Undo that
        // took the newest link off c would remove the one from a, and this comparison would show
        // it.
        const Bytes withOther = SavedWithConnectors();
        Undo();
        EXPECT_TRUE(withOther == SavedWithConnectors()) << k.name;
        Redo();
        EXPECT_TRUE(withOther == SavedWithConnectors()) << k.name;
        // Destroys the action while both links are still attached, so nothing it refers to has
        // been deleted before its destructor runs.
        m_edit.clear();
        // Both links go before the next row: the detached ones are ours.
        delete c.DetachTopInputLink(0);
        delete c.DetachTopInputLink(0);
    }
}

// The stack asks every action whether its Do changed anything; the link and
// connector actions once answered through an overload it never called.
TEST_F(EdgeTest, TheEditSequenceKeepsNoLinkOrConnectorActionThatChangedNothing)
{
    // Unlike Perform of the fixture, the real sequence drops an action that reports no change. It
    // answers false and leaves the stack empty, so the user never gets an undo step that does
    // nothing. One link action and one connector action stand for their families.
    const CInstRef a = Make(kFloat, 2, 2);
    const CInstRef c = Make(kFloat, 20, 2);
    UndoStack stack;
    CEditSequence sequence(&Modifier(), stack);
    const Bytes before = Saved();
    EXPECT_FALSE(sequence.Perform(std::make_unique<ActCreateNewLink>(&Modifier(), a, 7, c, 0, 0, false)));
    EXPECT_FALSE(sequence.Perform(std::make_unique<ActMoveConnector>(&Modifier(), c, 0, 1)));
    EXPECT_FALSE(stack.CanUndo());
    EXPECT_TRUE(before == Saved());
}

// As a source, -1 means the newest link; as a target, -1 and the list's length both mean the end.
// Undo cannot simply swap the given numbers: after 0 to 3 the moved link sits at place 2, and a
// list of three has nothing at place 3 to take back. The action therefore has to work from the
// places where the link really was and ended up.
TEST_F(EdgeTest, MoveLinkPosUndoesFromItsEndPlaces)
{
    const CInstRef sink = Make(kFloat, 20, 2);
    std::vector<CLink*> links;
    // Links are wired one after another, so links[i] starts at place i of the sink's input and the
    // vector doubles as the expected order after each Undo.
    for (int i = 0; i < 3; i++)
        links.push_back(Wire(Make(kFloat, 2, 2 + 6 * i), 0, sink, 0));
    CInstInput* pInput = sink.Get()->GetInputAt(0);
    // Reads the input's list afresh on every call, so the same lambda serves after Do and after
    // Undo.
    const auto order = [&]
    {
        std::vector<CLink*> v;
        for (int i = 0; i < pInput->GetLinkCount(); i++)
            v.push_back(pInput->GetLink(i));
        return v;
    };
    struct
    {
        int from, to;
        std::vector<CLink*> done;
    } cases[] = {
        { -1, 0, { links[2], links[0], links[1] } },    // the newest to the front
        { 0, -1, { links[1], links[2], links[0] } },    // the first to the end
        { 0, 3, { links[1], links[2], links[0] } },     // the list's length appends
        { 1, 0, { links[1], links[0], links[2] } },
    };
    // Every row starts from the order that the previous Undo gave back. When one row fails its
    // second comparison, failures in later rows may only be a consequence of it.
    for (const auto& c : cases)
    {
        Perform(std::make_unique<ActMoveLinkPos>(&Modifier(), sink, 0, c.from, c.to));
        EXPECT_EQ(c.done, order()) << c.from << " to " << c.to;
        EXPECT_EQ(1, Last().GetFlag());
        Undo();
        EXPECT_EQ(links, order()) << c.from << " to " << c.to;
    }
}

// The two texts differ on purpose: linking overwrites the 5 of the target with the value of the
// source, so Undo has to restore the text as well as remove the link.
TEST_F(EdgeTest, UndoingALinkIntoAnEditComponentGivesItsTextBack)
{
    const CInstRef source = Make(kFloat, 2, 2);
    const CInstRef edit = Make(kFloat, 20, 2);
    SetEditText(source, "7");
    SetEditText(edit, "5");
    // Reads the text back instead of expecting "5", so the test does not depend on how the
    // component writes a number.
    const CString before = EditText(edit);
    Perform(std::make_unique<ActCreateNewLink>(&Modifier(), source, 1, edit, 0, 0, false));
    ASSERT_NE(before, EditText(edit));      // the link brought the source's value
    Undo();
    EXPECT_EQ(before, EditText(edit));
    EXPECT_EQ(0, edit.Get()->GetInputAt(0)->GetLinkCount());
}

TEST_F(EdgeTest, DeletingTheNewestLinkOfAnUnlinkedInputDoesNothing)
{
    const CInstRef item = Make(kFloat, 2, 2);
    auto action = std::make_unique<ActDeleteTopLink>(&Modifier(), item, 0);
    // The type is looked up in the constructor, where an input without a link gives -1. It is
    // checked here because the action is moved into Perform on the next line.
    EXPECT_EQ(-1, action->inputTypeBefore);
    Perform(std::move(action));
    EXPECT_FALSE(Last().ChangedSomething());
    EXPECT_FALSE(Last().InvolvesWireless());
    // With no link there is no wireless partner to bring up to date, so the after-edit step for a
    // finished Do also answers false.
    EXPECT_FALSE(Last().AfterEditWireless(true, false, false));
}

// The position names the connector to insert after, and two values below zero stand for the front:
// -1 adds a new first input, -2 a new first output. Comparing pointers shows that the old
// connector object itself moves from place 0 to 1 and back, rather than being replaced by an equal
// one.
TEST_F(EdgeTest, AddingAFirstInputOrOutputIsUndoneByRemovingIt)
{
    const CInstRef item = Make(kFloat, 2, 2);
    Wire(Make(kFloat, 20, 2), 0, item, 0);
    CInstInput* pOldInput = item.Get()->GetInputAt(0);
    Perform(std::make_unique<ActAddConnector>(&Modifier(), item, -1));
    ASSERT_EQ(2, item.GetInputCount());
    EXPECT_EQ(pOldInput, item.Get()->GetInputAt(1));
    EXPECT_EQ(ConnFloat, item.GetInputType(0));     // typed like its neighbour
    Undo();
    EXPECT_EQ(pOldInput, item.Get()->GetInputAt(0));
    EXPECT_EQ(1, item.GetInputCount());

    // The input part has been undone by now, so the component again has one input and one output
    // when the output half begins.
    CInstOutput* pOldOutput = item.Get()->GetOutputAt(0);
    Perform(std::make_unique<ActAddConnector>(&Modifier(), item, -2));
    ASSERT_EQ(2, item.GetOutputCount());
    EXPECT_EQ(pOldOutput, item.Get()->GetOutputAt(1));
    Undo();
    EXPECT_EQ(pOldOutput, item.Get()->GetOutputAt(0));
    EXPECT_EQ(1, item.GetOutputCount());
}

TEST_F(EdgeTest, ChangeSyncIsNeverCopiedAndUndoesEveryId)
{
    // A module that was just placed has sync id 0, which is why pThree shows 0 among the old ids
    // and gets 0 back.
    CInstCustom* pOne = PlaceModule(2, 2);
    CInstCustom* pTwo = PlaceModule(20, 2);
    CInstCustom* pThree = PlaceModule(40, 2);
    CInstRef(pOne).SetSyncId(5);
    CInstRef(pTwo).SetSyncId(5);
    auto action = std::make_unique<ActChangeSync>(&Modifier(),
                                                  std::vector<CInstRef> { CInstRef(pOne), CInstRef(pThree) }, 9, 1);
    // The old ids stand in the order of the modules passed in: 5 for pOne, 0 for pThree.
    EXPECT_EQ((std::vector<int32_t> { 5, 0 }), action->oldIds);
    EXPECT_TRUE(action->KeepsMarkedItem());
    // Source pOne still has id 5 when Perform looks for modules to copy to, and pTwo shares that
    // id. A copy would be possible, so the answer 0 shows that the action refuses it; otherwise
    // pTwo would not keep its 5 below.
    EXPECT_EQ(0u, Perform(std::move(action), CInstRef(pOne)));
    EXPECT_EQ(9, CInstRef(pOne).GetSyncId());
    EXPECT_EQ(5, CInstRef(pTwo).GetSyncId());
    EXPECT_EQ(9, CInstRef(pThree).GetSyncId());
    Undo();
    EXPECT_EQ(5, CInstRef(pOne).GetSyncId());
    EXPECT_EQ(0, CInstRef(pThree).GetSyncId());
}

// ---- The new-link journal record (kind 2)

Bytes Written(ModifierAction& action)
{
    // SaveBin writes the kind as the first int32, but LoadBin expects it to have been read
    // already. The tests below therefore take the kind off the archive before calling LoadBin.
    return ArchiveBytes([&](CArchive& ar) { action.SaveBin(ar); });
}

class JournalTest : public ActionTest
{
protected:
    JournalTest()
    {
        // Both ends lie inside a module, at places 0 and 2 with an unrelated component between
        // them, so a record that mixed up the places or left out the module would not read back
        // equal.
        CInstCustom* pModule = PlaceModule(2, 2);
        m_up = Make(kFloat, 2, 2, pModule);
        Make(kFloat, 2, 8, pModule);
        m_down = Make(kFloat, 20, 8, pModule);
        Show(pModule);
    }
    CInstRef m_up;
    CInstRef m_down;
};

TEST_F(JournalTest, ANewLinkRecordReadsBackEqual)
{
    ActCreateNewLink written(&Modifier(), m_up, 0, m_down, 0, 0, true);
    const Bytes bytes = Written(written);
    // Comparing with a stored file pins the format itself. If SaveBin and LoadBin changed
    // together, the round trip below would still pass, but journals already on disk could no
    // longer be read.
    ExpectMatchesFile(bytes, DataPath("editor/journal-new-link.bin"));

    // CMemFile works on writable memory that it is handed, so it gets a copy, which has to outlive
    // the archive.
    Bytes copy = bytes;
    CMemFile file(copy.data(), copy.size());
    CArchive ar(&file, CArchive::load);
    int32_t kind = 0;
    ar >> kind;
    EXPECT_EQ(ActCreateNewLink::kJournalKind, kind);
    ActCreateNewLink read(&Modifier());
    EXPECT_TRUE(read.LoadBin(ar));
    EXPECT_EQ(written.module, read.module);
    EXPECT_EQ(m_up, read.upstream);
    EXPECT_EQ(m_down, read.downstream);
    EXPECT_EQ(0, read.outputIndex);
    EXPECT_EQ(0, read.inputIndex);
    EXPECT_TRUE(read.relativeOutput);
    EXPECT_EQ(ConnFloat, read.upstreamTypeBefore);
    // Writing the loaded action again also covers whatever goes into the record without being
    // compared field by field above.
    EXPECT_TRUE(bytes == Written(read));
}

TEST_F(JournalTest, ACutRecordFailsWholeAndChangesNothing)
{
    ActCreateNewLink written(&Modifier(), m_up, 1, m_down, 0, 0, false);
    const Bytes bytes = Written(written);
    // Starts at 4 so that the kind is always whole, and never reaches the full size. The steps of
    // 3 (4, 7, 10, 13, 16) cut both between int32 values and in the middle of them.
    for (size_t cut = 4; cut < bytes.size(); cut += 3)
    {
        Bytes copy(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        CMemFile file(copy.data(), copy.size());
        CArchive ar(&file, CArchive::load);
        int32_t kind = 0;
        ar >> kind;
        ActCreateNewLink read(&Modifier());
        // The constructor may already have set a module, so the test compares with that value
        // instead of expecting an empty one. LoadBin must not assign any of these three fields
        // until the whole record has been read.
        const CInstRef moduleBefore = read.module;
        EXPECT_THROW(read.LoadBin(ar), CArchiveException) << cut;
        EXPECT_EQ(moduleBefore, read.module) << cut;
        EXPECT_TRUE(read.upstream.IsEmpty()) << cut;
        EXPECT_TRUE(read.downstream.IsEmpty()) << cut;
    }
}
}
