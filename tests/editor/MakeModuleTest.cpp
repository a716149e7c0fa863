// Making a module from items: the copies and their inner links, module
// inputs and outputs for the crossing links (joined where they share an
// outside end), their places; and ActmakeModule done, undone and redone
// (the top module's record as it was), dying either way, and a module that
// could not be made.
#include "tests/editor/support/EditorFixture.h"

#include "catalogue/ConnType.h"
#include "core/InstFactory.h"
#include "editor/actions/ActmakeModule.h"

namespace
{
// Gives each test four unlinked components in a row of the top module; the test wires them, groups
// some and looks at what the module holds. Components are found again by caption or type, because
// the module holds copies whose pointers differ from the originals'.
class MakeModuleTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        m_pS = Named(10, 10, "S");
        m_pA = Named(20, 10, "A");
        m_pB = Named(30, 10, "B");
        m_pT = Named(40, 10, "T");
    }

    // A Float in, Float out component of a real kind, which copies itself.
    CInst* Named(int x, int y, const char* caption, CInstCustom* pModule = nullptr)
    {
        // A null module means the top one, so the fixture's own four need no target.
        return ::Place(pModule ? pModule : Top(), kPassKind, x, y, caption);
    }

    // S -> A -> B -> T
    void Chain()
    {
        // Connector 0 is used at both ends throughout, so with A and B grouped exactly one link
        // enters the group, one leaves it and one stays inside.
        Link(m_pS, 0, m_pA, 0);
        Link(m_pA, 0, m_pB, 0);
        Link(m_pB, 0, m_pT, 0);
    }

    // Follows one link of an input back to the component that feeds it. A link number past the end
    // gives null, so a missing link fails the comparison; the input itself must exist, as that
    // index is not checked here.
    static CInst* Upstream(CInst* pInst, int input, int link = 0)
    {
        CInstInput* pInput = pInst->GetInputAt(static_cast<short>(input));
        return link < pInput->GetLinkCount() ? pInput->GetLink(link)->GetOutput()->GetOwner() : nullptr;
    }

    // The module's components by caption; null when none.
    static CInst* Find(CInstCustom* pModule, const char* caption)
    {
        // Only the module's direct contents are searched, and the first match wins, so captions
        // within a module have to be unique for the answer to mean anything.
        for (int i = 0; i < pModule->GetContents()->GetInstCount(); i++)
        {
            CInst* p = pModule->GetContents()->GetInstAt(i);
            if (p->GetCaption() == caption)
                return p;
        }
        return nullptr;
    }

    // Gathers the matching components in contents order, without going into nested modules; an
    // empty result lets the size assertions fail before an element is read.
    static std::vector<CInst*> OfType(CInstCustom* pModule, int typeId)
    {
        std::vector<CInst*> found;
        for (int i = 0; i < pModule->GetContents()->GetInstCount(); i++)
        {
            CInst* p = pModule->GetContents()->GetInstAt(i);
            if (CInstRef(p).GetTypeId() == typeId)
                found.push_back(p);
        }
        return found;
    }

    static constexpr int kPassKind = 304;
    // As a member this is set up before SetUp places the first component, and it goes before the
    // base fixture does.
    CScopedKindClass m_passClass { CInstFactory::Instance(), { "CInstFloatAbs", &CreateInst<CInst> } };
    // Never deleted here, and one test points them at a new chain for each round.
    CInst* m_pS = nullptr;
    CInst* m_pA = nullptr;
    CInst* m_pB = nullptr;
    CInst* m_pT = nullptr;
};

// The type ids by which OfType picks out a module's own connectors.
constexpr int kModuleInput = 138;
constexpr int kModuleOutput = 139;
}

TEST_F(MakeModuleTest, ChainThroughTheGroupRunsThroughOneInputAndOneOutput)
{
    Chain();
    // The expected place is worked out from the originals: from A's left edge to B's right edge,
    // since those two bound the group.
    const gfx::Rect first = CInstRef(m_pA).GetGridRect();
    const gfx::Rect last = CInstRef(m_pB).GetGridRect();
    // Called directly, without the action, so the module is made and wired while A and B stay
    // where they are. That is why T ends up with two links.
    const CInstRef made = Modifier().MakeModule({ CInstRef(m_pA), CInstRef(m_pB) });
    ASSERT_TRUE(made.IsModule());
    auto* pModule = static_cast<CInstCustom*>(made.Get());
    // 4 units left of the group's centre, level with its top.
    const float centre = (first.X + last.X + last.Width) / 2.0f;
    // Adding a half before the cast rounds to the nearest unit: a centre of 26.5 gives 22.5, then
    // 23.
    EXPECT_EQ(static_cast<int>(centre - 4 + 0.5f), pModule->GetX());
    EXPECT_EQ(first.Y, pModule->GetY());

    CInst* pA2 = Find(pModule, "A");
    CInst* pB2 = Find(pModule, "B");
    // Both copies must exist before the lines below read through them.
    ASSERT_TRUE(pA2 && pB2);
    const gfx::Rect copyBox = CInstRef(pA2).GetGridRect();
    EXPECT_EQ(20, copyBox.X) << "the copies' box starts at grid (20, 3)";
    EXPECT_EQ(3, copyBox.Y);
    // The inner link must join the two copies; a link still leading to the original A would fail
    // here.
    EXPECT_EQ(pA2, Upstream(pB2, 0));
    const std::vector<CInst*> ins = OfType(pModule, kModuleInput);
    const std::vector<CInst*> outs = OfType(pModule, kModuleOutput);
    ASSERT_EQ(1u, ins.size());
    ASSERT_EQ(1u, outs.size());
    EXPECT_EQ(4, ins[0]->GetX());
    EXPECT_EQ(4, ins[0]->GetY());
    // The crossing links are checked on the inside first: the module input feeds A's copy, and B's
    // copy feeds the module output.
    EXPECT_EQ(ins[0], Upstream(pA2, 0));
    EXPECT_EQ(pB2, Upstream(outs[0], 0));
    const gfx::Rect lastCopy = CInstRef(pB2).GetGridRect();
    EXPECT_EQ(lastCopy.X + lastCopy.Width + 10, outs[0]->GetX()) << "10 units right of the copies";

    // Outside: S feeds the module's input, the module's output feeds T.
    ASSERT_EQ(1, pModule->GetInputCount());
    ASSERT_EQ(1, pModule->GetOutputCount());
    EXPECT_EQ(m_pS, Upstream(pModule, 0));
    EXPECT_EQ(1, pModule->GetInputAt(0)->GetLinkCount());
    EXPECT_EQ(pModule, Upstream(m_pT, 0, 1)) << "after B's link, which the action takes away";
    EXPECT_EQ(1, pModule->GetOutputAt(0)->GetLinkCount());
    // The originals are the action's to take out.
    EXPECT_EQ(pModule->GetParent(), m_pA->GetParent());
}

TEST_F(MakeModuleTest, SharedOutsideEndsAreJoinedOntoOneModuleConnector)
{
    // S feeds A and B; A and B both feed T's input.
    Link(m_pS, 0, m_pA, 0);
    // All four links cross the group's edge and none lies inside it. The incoming two share S's
    // output and the outgoing two share T's input, so each pair needs just one connector.
    Link(m_pS, 0, m_pB, 0);
    Link(m_pA, 0, m_pT, 0);
    Link(m_pB, 0, m_pT, 0);
    const CInstRef made = Modifier().MakeModule({ CInstRef(m_pA), CInstRef(m_pB) });
    ASSERT_TRUE(made.IsModule());
    auto* pModule = static_cast<CInstCustom*>(made.Get());
    const std::vector<CInst*> ins = OfType(pModule, kModuleInput);
    const std::vector<CInst*> outs = OfType(pModule, kModuleOutput);
    ASSERT_EQ(1u, ins.size()) << "fan-in";
    ASSERT_EQ(1u, outs.size()) << "fan-out";
    // The joined link splits again inside: two links leave the module input, one for each copy,
    // against a single link outside.
    EXPECT_EQ(2, ins[0]->GetOutputAt(0)->GetLinkCount());
    EXPECT_EQ(ins[0], Upstream(Find(pModule, "A"), 0));
    EXPECT_EQ(ins[0], Upstream(Find(pModule, "B"), 0));
    // The same in reverse: both copies arrive at the one input of the module output.
    CInstInput* pFanOut = outs[0]->GetInputAt(0);
    ASSERT_EQ(2, pFanOut->GetLinkCount());
    EXPECT_EQ(1, pModule->GetInputAt(0)->GetLinkCount()) << "one link outside";
    EXPECT_EQ(1, pModule->GetOutputAt(0)->GetLinkCount()) << "one link outside";
}

TEST_F(MakeModuleTest, OutputsStayOnTheBoard)
{
    // With the group reaching to 1000, ten units right of it would lie beyond 1000, so the output
    // is expected at 1000 itself.
    CInst* pFar = Named(1000, 10, "far");
    Link(m_pA, 0, pFar, 0);
    Link(pFar, 0, m_pT, 0);
    const CInstRef made = Modifier().MakeModule({ CInstRef(m_pA), CInstRef(pFar) });
    ASSERT_TRUE(made.IsModule());
    const std::vector<CInst*> outs = OfType(static_cast<CInstCustom*>(made.Get()), kModuleOutput);
    ASSERT_EQ(1u, outs.size());
    EXPECT_EQ(1000, outs[0]->GetX());
}

TEST_F(MakeModuleTest, NoModuleFromNothingOrFromItemsOfSeveralModules)
{
    Chain();
    // Taken before the inner module is added, so the last check can show that Saved() does notice
    // a change; without it the equality above would prove little.
    const Bytes before = Saved();
    // Kind 1 makes a module, which the cast relies on; a null result stays null through it and is
    // caught by the assertion.
    auto* pSub = static_cast<CInstCustom*>(Top()->AddNewInstAt(80, 80, 1, 8));
    ASSERT_NE(nullptr, pSub);
    CInst* pInner = Named(4, 4, "inner", pSub);
    const Bytes withSub = Saved();
    // Three refusals: no items, items with different parents, and a list with an empty reference
    // in it. Each must return an empty reference and leave the schematic as it was.
    EXPECT_TRUE(Modifier().MakeModule({}).IsEmpty());
    EXPECT_TRUE(Modifier().MakeModule({ CInstRef(m_pA), CInstRef(pInner) }).IsEmpty());
    EXPECT_TRUE(Modifier().MakeModule({ CInstRef(m_pA), CInstRef() }).IsEmpty());
    EXPECT_EQ(withSub, Saved());
    EXPECT_NE(before, withSub);
}

TEST_F(MakeModuleTest, ActionUndoneAndRedoneLeavesTheRecordsAsTheyWere)
{
    Chain();
    // A second link into T after B's, and one from S elsewhere: their order
    // is part of the record.
    CInst* pOther = Named(40, 30, "other");
    Link(m_pS, 0, pOther, 0);
    Link(m_pS, 0, m_pT, 0);
    // The action is handed only the modifier, so this selection is what tells it which items to
    // take.
    Select({ m_pA, m_pB });
    const Bytes before = Saved();
    ActmakeModule action(&Modifier());
    action.Do();
    // The test plays the part of the action's owner: done is set after Do and Redo and cleared
    // after Undo. It has to be right when the action dies, as it decides which side the action
    // frees.
    action.done = true;
    ASSERT_EQ(1u, action.modules.size());
    EXPECT_TRUE(Modifier().GetSelection().empty());
    EXPECT_FALSE(Top()->GetContents()->ContainsInst(m_pA));
    const Bytes after = Saved();
    EXPECT_NE(before, after);
    // A second round undoes what a redo made, so state that Redo restores only in part would show
    // up here.
    for (int round = 0; round < 2; round++)
    {
        action.Undo();
        action.done = false;
        EXPECT_EQ(before, Saved()) << "undo " << round;
        action.Redo();
        action.done = true;
        EXPECT_EQ(after, Saved()) << "redo " << round;
    }
}

TEST_F(MakeModuleTest, ActionFreesWhatItHoldsWhenItDiesEitherWay)
{
    for (bool undone : { false, true })
    {
        // A chain of its own for each case, below the fixture's.
        const int y = undone ? 60 : 30;
        m_pS = Named(10, y, "S");
        m_pA = Named(20, y, "A");
        m_pB = Named(30, y, "B");
        m_pT = Named(40, y, "T");
        Chain();
        // Counted afresh in each round, since the fixture's components and the first round's
        // leftovers are in the module too.
        const int count = Top()->GetContents()->GetInstCount();
        // Leaves just this round's A and B selected, so nothing from before joins the group.
        Modifier().ClearSelection(false);
        Select({ m_pA, m_pB });
        {
            // The inner scope ends the action's life before the checks, which look at what is left
            // after it freed its share.
            ActmakeModule action(&Modifier());
            action.Do();
            action.done = true;
            if (undone)
            {
                action.Undo();
                action.done = false;
            }
        }
        // Done, the originals went with the action and the module stays;
        // undone, the module went. What stays is whole.
        EXPECT_EQ(undone ? count : count - 1, Top()->GetContents()->GetInstCount()) << undone;
        // Exactly one link: a second would be a leftover to something the action has freed.
        ASSERT_EQ(1, m_pS->GetOutputAt(0)->GetLinkCount()) << undone;
        CInst* pFed = m_pS->GetOutputAt(0)->GetLink(0)->GetInput()->GetOwner();
        // Done, the component feeding T is the module, and S must feed that same one; m_pA is read
        // only in the undone case, where it still exists.
        EXPECT_EQ(undone ? m_pA : static_cast<CInst*>(m_pT->GetInputAt(0)->GetLink(0)->GetOutput()->GetOwner()), pFed)
            << undone;
    }
}

TEST_F(MakeModuleTest, ActionThatMadeNoModuleLeavesSelectionAndSchematicAlone)
{
    Chain();
    auto* pSub = static_cast<CInstCustom*>(Top()->AddNewInstAt(80, 80, 1, 8));
    ASSERT_NE(nullptr, pSub);
    CInst* pInner = Named(4, 4, "inner", pSub);
    // A selection reaching into another module makes no module.
    Select({ m_pA, pInner });
    const Bytes before = Saved();
    {
        ActmakeModule action(&Modifier());
        action.Do();
        // Marked done although nothing was made, so the destructor meets a done action with no
        // module and no items of its own.
        action.done = true;
        EXPECT_TRUE(action.modules.empty());
        EXPECT_EQ(2u, Modifier().GetSelection().size());
        // With nothing recorded, Undo and Redo must both leave the schematic alone.
        action.Undo();
        action.Redo();
        EXPECT_EQ(before, Saved());
    }
    // Dying done, it frees nothing it did not take.
    EXPECT_EQ(before, Saved());
    EXPECT_TRUE(Top()->GetContents()->ContainsInst(m_pA));
}

TEST_F(MakeModuleTest, CopyForASynchronisedModuleGathersItsCounterpartsAndUndoesWithTheAction)
{
    // Two synchronised modules holding the same chain; the editor shows the
    // first.
    std::vector<CInstCustom*> modules;
    for (int k = 0; k < 2; k++)
    {
        auto* pModule = static_cast<CInstCustom*>(Top()->AddNewInstAt(80, 80 + 80 * k, 1, 8));
        ASSERT_NE(nullptr, pModule);
        pModule->SetZoom(8.0f);
        // The shared id, 5 for both, is what ties the two modules together.
        CInstRef(pModule).SetSyncId(5);
        CInst* pS = Named(10, 10, "S", pModule);
        CInst* pA = Named(20, 10, "A", pModule);
        CInst* pB = Named(30, 10, "B", pModule);
        CInst* pT = Named(40, 10, "T", pModule);
        Link(pS, 0, pA, 0);
        Link(pA, 0, pB, 0);
        Link(pB, 0, pT, 0);
        modules.push_back(pModule);
    }
    // The first module has to be shown before its components are selected.
    Show(modules[0]);
    Select({ Find(modules[0], "A"), Find(modules[0], "B") });
    const Bytes before = Saved();

    ActmakeModule action(&Modifier());
    // Cloned before either action runs, while both modules still hold their originals, so each
    // selected item has a counterpart to be found.
    std::unique_ptr<ModifierAction> copy = action.CloneInto(CInstRef(modules[0]), CInstRef(modules[1]));
    ASSERT_NE(nullptr, copy);
    auto* pCopy = static_cast<ActmakeModule*>(copy.get());
    ASSERT_EQ(2u, pCopy->components.size());
    // The counterparts come in the order of the originals, and from the second module, not the
    // first.
    EXPECT_EQ(Find(modules[1], "A"), pCopy->components[0].Get());
    EXPECT_EQ(Find(modules[1], "B"), pCopy->components[1].Get());
    EXPECT_TRUE(pCopy->modules.empty());

    for (Action* p : { static_cast<Action*>(&action), static_cast<Action*>(pCopy) })
    {
        p->Do();
        p->done = true;
    }
    ASSERT_EQ(1u, pCopy->modules.size());
    EXPECT_EQ(modules[1], pCopy->modules[0].Get()->GetParent());
    const Bytes after = Saved();
    // Undone in reverse order of doing, then redone in the original order, so each step meets the
    // state it left behind.
    pCopy->Undo();
    action.Undo();
    EXPECT_EQ(before, Saved());
    action.Redo();
    pCopy->Redo();
    EXPECT_EQ(after, Saved());
}
