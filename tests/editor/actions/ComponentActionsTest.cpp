// The drop, delete, move and resize actions run through the edit sequence,
// alone and with copies for a synchronised module: the top module's saved
// record after Undo is the one before Do, after Redo the one after Do; the
// actions (and what they own) go with the stack in every state.
#include "tests/editor/support/EditorFixture.h"

#include "editor/actions/ActChangeLinkPoints.h"
#include "editor/actions/ActmakeModule.h"
#include "editor/actions/ComponentActions.h"
#include "editor/actions/LinkActions.h"
#include "editor/actions/ValueActions.h"
#include "editor/actions/EditSequence.h"
#include "editor/actions/UndoStack.h"
#include "tests/support/CaseNames.h"

#include <functional>

namespace
{
using ActionFactory = std::function<std::unique_ptr<ModifierAction>(CSchematicModifier*, CInstCustom* pShown)>;

struct ActionCase
{
    const char* name;
    ActionFactory make;
};

void PrintTo(const ActionCase& c, std::ostream* os)
{
    *os << c.name;
}

std::unique_ptr<ModifierAction> DropTwo(CSchematicModifier* pModifier, CInstCustom* pShown)
{
    std::vector<CInstRef> dropped;
    for (int k = 0; k < 2; k++)
    {
        CInst* p = pShown->NewInst(pShown->GetSynth(), pShown, ComponentKinds::kAddKind, 40, 40 + 6 * k);
        pShown->GetContents()->AddInstance(p);
        dropped.emplace_back(p);
    }
    return std::make_unique<ActDropItems>(pModifier, 16, 24, dropped);
}

const ActionCase kActions[] = {
    { "Drop", DropTwo },
    { "Delete", [](CSchematicModifier* m, CInstCustom*) { return std::make_unique<ActDeleteSelected>(m); } },
    { "Offset", [](CSchematicModifier* m, CInstCustom*) { return std::make_unique<ActOffsetSelected>(m, 24.0f, -8.0f); } },
    { "Resize", [](CSchematicModifier* m, CInstCustom*)
      {
          const gfx::Rect was = m->GetSelection().front().GetGridRect();
          return std::make_unique<ActResizeSelected>(m, was, gfx::Rect(was.X, was.Y, was.Width + 8, was.Height + 6));
      } },
};

class ComponentActionsTest : public EditorFixture, public ::testing::WithParamInterface<ActionCase>
{
protected:
    // A stream chain with a link from outside the selection into it and a
    // module after it (a resizable first item), in the module; the module
    // and the chain's last selected.
    void Fill(CInstCustom* pModule, bool select)
    {
        std::vector<CInst*> chain = StreamChain(3, 4, pModule);
        CInst* pOther = Place(ComponentKinds::kAddKind, 4, 30, pModule);
        Link(pOther, 0, chain[2], 1);
        CInst* pSub = PlaceModule(40, 30, pModule);
        if (select)
            Select({ pSub, chain[2] });
    }

    UndoStack stack;
    CEditSequence sequence { &Modifier(), stack };
};
}

TEST_P(ComponentActionsTest, UndoGivesTheRecordBeforeDoAndRedoTheOneAfter)
{
    Fill(Top(), true);
    const Bytes before = Saved();
    ASSERT_TRUE(sequence.Perform(GetParam().make(&Modifier(), Top())));
    const Bytes after = Saved();
    EXPECT_NE(before, after);
    ExpectUndoRedoRoundTrips(sequence, before, after);
    EXPECT_TRUE(Synth().IsModified());
    sequence.Undo();
    EXPECT_FALSE(Synth().IsModified());
}

TEST_P(ComponentActionsTest, ASiblingWithTheSyncIdGetsOneCopyTheModuleInsideTheSourceNone)
{
    CInstCustom* pSource = PlaceModule(4, 4);
    CInstCustom* pSibling = PlaceModule(4, 20);
    Fill(pSibling, false);
    Fill(pSource, false);
    CInstCustom* pInside = PlaceModule(60, 60, pSource);
    Fill(pInside, false);
    for (CInstCustom* p : { pSource, pSibling, pInside })
        p->SetModuleId(5);
    Show(pSource);
    // The same items as Fill selects, by position.
    CModuleContents* pContents = pSource->GetContents();
    Select({ pContents->GetInstAt(4), pContents->GetInstAt(2) });
    const Bytes before = Saved();
    const Bytes sibling = ArchiveBytes([&](CArchive& ar) { pSibling->SaveBin(ar); });
    const Bytes inside = ArchiveBytes([&](CArchive& ar) { pInside->SaveBin(ar); });

    ASSERT_TRUE(sequence.Perform(GetParam().make(&Modifier(), pSource)));
    ASSERT_EQ(2u, stack.GetDoneActions().size()) << "the action and one copy";
    EXPECT_EQ(1, stack.GetDoneActions()[1]->GetFlag());
    EXPECT_NE(sibling, ArchiveBytes([&](CArchive& ar) { pSibling->SaveBin(ar); })) << "the copy acted";
    EXPECT_EQ(inside, ArchiveBytes([&](CArchive& ar) { pInside->SaveBin(ar); })) << "no copy inside the source";
    const Bytes after = Saved();
    ASSERT_TRUE(sequence.Undo());
    EXPECT_EQ(before, Saved());
    ASSERT_TRUE(sequence.Redo());
    EXPECT_EQ(after, Saved());
}

TEST_P(ComponentActionsTest, ActionsGoWithTheStackDoneUndoneOrNeverPushed)
{
    // Run under the sanitizer: what each action owns goes exactly once.
    for (int state = 0; state < 3; state++)
    {
        Fill(Top(), true);
        {
            UndoStack local;
            CEditSequence edits(&Modifier(), local);
            std::unique_ptr<ModifierAction> action = GetParam().make(&Modifier(), Top());
            if (state == 0)
                continue;       // never pushed: dies here
            edits.Perform(std::move(action));
            if (state == 2)
                edits.Undo();
        }
        EXPECT_LE(0, Top()->GetContents()->GetInstCount());
    }
}

INSTANTIATE_TEST_SUITE_P(Each, ComponentActionsTest, ::testing::ValuesIn(kActions), RowName());

namespace
{
// An action that must never be copied, like the sync-group change.
class CNeverCopied : public ModifierAction
{
public:
    using ModifierAction::ModifierAction;
    void Do() override {}
    void Undo() override {}
    bool ReplicatesToSyncedModules() override { return false; }
    std::unique_ptr<ModifierAction> CloneInto(const CInstRef&, const CInstRef&) override
    {
        ADD_FAILURE() << "asked for a copy";
        return nullptr;
    }
};
using EditSequenceTest = EditorFixture;
}

TEST_F(EditSequenceTest, AnActionThatDoesNotReplicateIsNeverCopiedAndAnIdleMoveIsNotKept)
{
    CInstCustom* pA = PlaceModule(4, 4);
    CInstCustom* pB = PlaceModule(4, 20);
    pA->SetModuleId(5);
    pB->SetModuleId(5);
    Show(pA);
    UndoStack stack;
    CEditSequence sequence(&Modifier(), stack);
    EXPECT_TRUE(sequence.Perform(std::make_unique<CNeverCopied>(&Modifier(), 0)));
    EXPECT_EQ(1u, stack.GetDoneActions().size());

    // Less than a grid unit at zoom 8: nothing moves, nothing is kept.
    CInst* p = Place(ComponentKinds::kAddKind, 4, 4, pA);
    Select({ p });
    EXPECT_FALSE(sequence.Perform(std::make_unique<ActOffsetSelected>(&Modifier(), 7.0f, 7.0f)));
    EXPECT_EQ(1u, stack.GetDoneActions().size());
}

// Actions of every family whose Do finds nothing to change are dropped by
// the sequence: nothing is pushed, the record stays, and undo then takes
// back the edit before, not a link or item the dropped action never made.
TEST_F(EditSequenceTest, ActionsThatChangedNothingAreDroppedAndUndoTakesBackTheEditBefore)
{
    CInst* pA = Place(ComponentKinds::kFloatKind, 4, 4);
    CInst* pB = Place(ComponentKinds::kFloatKind, 24, 4);
    CInst* pC = Place(ComponentKinds::kFloatKind, 24, 12);
    const CInstRef a(pA), b(pB), c(pC), missing;
    UndoStack stack;
    CEditSequence sequence(&Modifier(), stack);
    const Bytes empty = Saved();
    ASSERT_TRUE(sequence.Perform(std::make_unique<ActCreateNewLink>(&Modifier(), a, 1, b, 0, 0, false)));
    const Bytes linked = Saved();
    ASSERT_NE(empty, linked);

    using Make = std::function<std::unique_ptr<ModifierAction>()>;
    const struct
    {
        const char* name;
        Make make;
    } cases[] = {
        { "a link to a missing input", [&] { return std::make_unique<ActCreateNewLink>(&Modifier(), a, 1, c, 9, 0, false); } },
        { "a link from a missing output", [&] { return std::make_unique<ActCreateNewLink>(&Modifier(), a, 7, c, 0, 0, false); } },
        { "a reorder onto its own place", [&] { return std::make_unique<ActMoveLinkPos>(&Modifier(), b, 0, 0, 0); } },
        { "a move from an input without links", [&] { return std::make_unique<ActMoveLink>(&Modifier(), c, 0, b, 0); } },
        { "a link's points on no link", [&] { return std::make_unique<ActChangeLinkPoints>(&Modifier(), CLinkRef(), std::vector<gfx::PointF>(), std::vector<gfx::PointF> { { 80, 80 } }); } },
        { "a rename of no component", [&] { return std::make_unique<ActRenameComponent>(&Modifier(), missing, "x"); } },
        { "a module made of nothing", [&] { Modifier().ClearSelection(false); return std::make_unique<ActmakeModule>(&Modifier()); } },
        { "a sync id every module has", [&] { return std::make_unique<ActChangeSync>(&Modifier(), std::vector<CInstRef> { a }, 0, 0); } },
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(sequence.Perform(c.make())) << c.name;
        EXPECT_EQ(1u, stack.GetDoneActions().size()) << c.name;
        EXPECT_EQ(linked, Saved()) << c.name;
    }
    ASSERT_TRUE(sequence.Undo());
    EXPECT_EQ(empty, Saved()) << "the link made first is the one undone";
    EXPECT_FALSE(sequence.Undo());
}
