// ActChangeLinkPoints: the top module's record after Undo is the one before
// Do and after Redo the one after Do; its copy for a synchronised module
// bends that module's own link, or nothing when that module lacks the link.
#include "tests/core/ModuleTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "editor/actions/ActChangeLinkPoints.h"
#include "editor/actions/UndoStack.h"
#include "editor/modifier/SchematicModifier.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kZoom = 8.0f;

// An engine whose root holds two modules carrying sync id 5, each with a
// pair of components linked output to input.
class ActChangeLinkPointsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SymbolLibrary::Build();
        m_kind.m_kindId = 900;
        m_kind.SetBounds(0, 0, 6, 4);
        m_kind.AddInputAt(ConnFloat, 0, 1, "");
        m_kind.AddOutputAt(ConnFloat, 6, 1, "");
        m.SetDocument(&m_synth);
        for (CInstCustom*& pModule : m_modules)
        {
            pModule = new CInstCustom(&m_synth, Root(), nullptr, 4, 4);
            Root()->GetContents()->AddInstance(pModule);
            CInstRef(pModule).SetSyncId(5);
            m_links.push_back(LinkPair(pModule));
        }
        Root()->SetZoom(kZoom);
    }

    CInstCustom* Root() { return m_synth.GetRootModule(); }
    CLink* LinkPair(CInstCustom* pModule)
    {
        CInst* pFrom = new CInst(&m_synth, pModule, &m_kind, 0, 0);
        pModule->GetContents()->AddInstance(pFrom);
        CInst* pTo = new CInst(&m_synth, pModule, &m_kind, 20, 0);
        pModule->GetContents()->AddInstance(pTo);
        return pModule->AddLink(pFrom, pTo, 0, 0);
    }

    CMessageRecorder m_messages;
    CSymbol m_kind;             // outlives the engine's components
    CSynth m_synth;
    CSchematicModifier m { nullptr };
    CInstCustom* m_modules[2] = {};
    std::vector<CLink*> m_links;
};
}

TEST_F(ActChangeLinkPointsTest, UndoGivesBackTheRecordBeforeDoAndRedoTheOneAfter)
{
    CLinkRef(m_links[0]).SetBendPoints({ gfx::PointF(10, 10) }, 1.0f);
    const std::vector<gfx::PointF> before = CLinkRef(m_links[0]).GetBendPoints(kZoom);
    const std::vector<gfx::PointF> after { gfx::PointF(10 * kZoom, 12 * kZoom), gfx::PointF(15 * kZoom, 2 * kZoom) };
    const Bytes recordBefore = SaveRecord(Root());

    UndoStack stack;
    auto action = std::make_unique<ActChangeLinkPoints>(&m, CLinkRef(m_links[0]), before, after);
    ActChangeLinkPoints* pAction = action.get();
    stack.PushAndRun(std::move(action));
    const Bytes recordAfter = SaveRecord(Root());
    ASSERT_NE(recordBefore, recordAfter);
    EXPECT_EQ(2, m_links[0]->GetPoints()->GetCount());

    pAction->Undo();
    EXPECT_EQ(recordBefore, SaveRecord(Root()));
    pAction->Redo();
    EXPECT_EQ(recordAfter, SaveRecord(Root()));

    // Clearing every bend point, undone, brings the list back.
    ActChangeLinkPoints clear(&m, CLinkRef(m_links[0]), after, {});
    clear.Do();
    EXPECT_EQ(nullptr, m_links[0]->GetPoints());
    clear.Undo();
    EXPECT_EQ(recordAfter, SaveRecord(Root()));
}

TEST_F(ActChangeLinkPointsTest, ACopyBendsTheSynchronisedModulesOwnLinkOrNothing)
{
    const std::vector<gfx::PointF> after { gfx::PointF(12 * kZoom, 9 * kZoom) };
    ActChangeLinkPoints action(&m, CLinkRef(m_links[0]), {}, after);
    action.flag = 1;

    std::unique_ptr<ModifierAction> copy = action.CloneInto(CInstRef(m_modules[0]), CInstRef(m_modules[1]));
    ASSERT_NE(nullptr, copy);
    auto* pCopy = static_cast<ActChangeLinkPoints*>(copy.get());
    EXPECT_TRUE(pCopy->link.RefersTo(m_links[1]));
    EXPECT_EQ(1, pCopy->flag);
    pCopy->Do();
    ASSERT_NE(nullptr, m_links[1]->GetPoints());
    EXPECT_EQ(12, m_links[1]->GetPoints()->GetX(0));
    EXPECT_EQ(nullptr, m_links[0]->GetPoints()) << "the copy leaves the source alone";
    pCopy->Undo();
    EXPECT_EQ(nullptr, m_links[1]->GetPoints());

    // The target's link gone: the copy names no link and changes nothing.
    CLink* pGone = m_links[1];
    CInstRef(pGone->GetInput()->GetOwner()).DetachTopInputLink(0);
    delete pGone;
    const Bytes record = SaveRecord(Root());
    std::unique_ptr<ModifierAction> orphan = action.CloneInto(CInstRef(m_modules[0]), CInstRef(m_modules[1]));
    ASSERT_NE(nullptr, orphan);
    EXPECT_TRUE(static_cast<ActChangeLinkPoints*>(orphan.get())->link.IsEmpty());
    orphan->Do();
    orphan->Undo();
    EXPECT_EQ(record, SaveRecord(Root()));
}
