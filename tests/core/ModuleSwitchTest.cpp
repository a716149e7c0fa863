// The engine switching the shown module: what the old and the new module's
// components are told and in which order, the old module's connectors put
// in order, the module offset and the remembered start object, and both
// forgotten when the component or module they name leaves the schematic.
#include "ModuleTestSupport.h"
#include "SchematicTestSupport.h"

#include "core/InstModuleIO.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using Log = std::vector<std::string>;

// Writes what its module's view tells it into a log shared by the test.
class CViewProbe : public CInst
{
public:
    using CInst::CInst;
    void OnLeaveView() override { Write("leave"); }
    void OnEnterView() override { Write("enter"); }
    void CreateControlWindow(CWnd* pParent, float scale, int x, int y) override
    {
        Write("create " + std::string(pParent == s_pWindow ? "in window " : "elsewhere ")
              + std::to_string(static_cast<int>(scale)) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void DestroyControlWindow() override { Write("destroy"); }

    static Log* s_pLog;
    static CWnd* s_pWindow;

private:
    void Write(const std::string& what) { s_pLog->push_back(GetCaption().GetString() + std::string(" ") + what); }
};

Log* CViewProbe::s_pLog = nullptr;
CWnd* CViewProbe::s_pWindow = nullptr;

// Opens into the module it names, as a reference does.
class CModuleReference : public CInst
{
public:
    using CInst::CInst;
    CInstCustom* GetReferencedModule() override { return m_pModule; }
    CInstCustom* m_pModule = nullptr;
};

// root [ probe "r", a [ probe "a", b [ probe "b" ] ] ]
class ModuleSwitchTest : public ::testing::Test
{
protected:
    ModuleSwitchTest()
    {
        CViewProbe::s_pLog = &m_log;
        CViewProbe::s_pWindow = &m_window;
        m_pA = PlaceModule(Root(), 10, 0, "a");
        m_pB = PlaceModule(m_pA, 10, 0, "b");
        m_kind.m_kindId = 900;
        Probe(Root(), "r");
        Probe(m_pA, "a");
        Probe(m_pB, "b");
    }

    CSynth& Synth() { return s.Synth(); }
    CInstCustom* Root() { return s.Synth().GetRootModule(); }
    CInst* Probe(CInstCustom* pModule, const char* name)
    {
        auto* p = new CViewProbe(&s.Synth(), pModule, m_pKind, 0, 0);
        p->SetCaption(name);
        pModule->GetContents()->AddInstance(p);
        return p;
    }
    void Show(CInstCustom* pModule) { Synth().ShowModule(pModule, &m_window, 8.0f, -3, 4); }
    Log Take() { return std::move(m_log); }

    // The probes live in the engine's root, which the engine deletes: their
    // kind outlives it.
    CSymbol m_kind;
    CSymbol* m_pKind = &m_kind;
    Log m_log;
    CTestSchematic s;
    CWnd m_window;
    CInstCustom* m_pA = nullptr;
    CInstCustom* m_pB = nullptr;
};

TEST_F(ModuleSwitchTest, TheOldModuleLeavesBeforeTheNewOneEntersAndMakesItsControls)
{
    ASSERT_EQ(Root(), Synth().GetCurrentModule());
    Show(m_pA);
    EXPECT_EQ(m_pA, Synth().GetCurrentModule());
    EXPECT_EQ((Log { "r destroy", "r leave", "a enter", "a create in window 8 -3 4" }), Take())
        << "only the direct components of either module";

    // Without a window the new module's components enter the view only.
    Synth().ShowModule(m_pB, nullptr, 8.0f, 0, 0);
    EXPECT_EQ((Log { "a destroy", "a leave", "b enter" }), Take());
    Synth().ShowModule(nullptr, &m_window, 8.0f, 0, 0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(m_pB, Synth().GetCurrentModule()) << "no module: nothing changes";
}

TEST_F(ModuleSwitchTest, LeavingAModulePutsItsConnectorsInOrder)
{
    // Two module inputs made bottom first: outer input 0 serves the lower
    // one until the module's connectors are put in order.
    CInst* pLower = Place(m_pA, 3, 0, 20);
    CInst* pUpper = Place(m_pA, 3, 0, 5);
    ASSERT_EQ(2, m_pA->GetInputCompCount());
    ASSERT_EQ(pLower, static_cast<CInst*>(m_pA->GetInputComp(0)));
    Show(m_pA);
    Show(Root());
    EXPECT_EQ(pUpper, static_cast<CInst*>(m_pA->GetInputComp(0)));
    EXPECT_EQ(pLower, static_cast<CInst*>(m_pA->GetInputComp(1)));
}

TEST_F(ModuleSwitchTest, TheOffsetFollowsTheWayDownAndTheStartObject)
{
    CInst* pStart = m_pB->GetContents()->GetInstAt(0);      // b's probe
    ASSERT_NE(nullptr, pStart);
    const int box = m_pA->GetBoxOffsetX();
    ASSERT_EQ(box, m_pB->GetBoxOffsetX());
    struct Step
    {
        const char* what;
        std::function<void()> run;
        CInstCustom* shown;
        int offset;
        CInst* start;
    };
    const Step steps[] = {
        { "into a", [&] { Show(m_pA); }, m_pA, -1 + box, nullptr },
        { "into b", [&] { Show(m_pB); }, m_pB, -1 + 2 * box, nullptr },
        { "back to the root", [&] { Show(Root()); }, Root(), -1, nullptr },
        { "at b's start", [&] { Synth().ShowModuleAt(pStart, &m_window, 8.0f, 0, 0); }, m_pB, 0, pStart },
        { "up to a: not a child", [&] { Show(m_pA); }, m_pA, 0, pStart },
        { "down to b, the start's module", [&] { Show(m_pB); }, m_pB, 0, pStart },
        { "root forgets the start", [&] { Show(Root()); }, Root(), -1, nullptr },
    };
    for (const Step& step : steps)
    {
        step.run();
        EXPECT_EQ(step.shown, Synth().GetCurrentModule()) << step.what;
        EXPECT_EQ(step.offset, Synth().GetModuleOffset()) << step.what;
        EXPECT_EQ(step.start, Synth().GetShownStart()) << step.what;
    }
}

TEST_F(ModuleSwitchTest, AReferenceOpensIntoItsModuleAndOtherComponentsIntoTheirs)
{
    auto* pRef = new CModuleReference(&s.Synth(), Root(), m_pKind, 30, 0);
    Root()->GetContents()->AddInstance(pRef);
    pRef->m_pModule = m_pB;
    Synth().ShowModuleAt(pRef, &m_window, 8.0f, 1, 2);
    EXPECT_EQ(m_pB, Synth().GetCurrentModule());
    EXPECT_EQ(pRef, Synth().GetShownStart());
    EXPECT_EQ(0, Synth().GetModuleOffset());
    EXPECT_EQ((Log { "r destroy", "r leave", "b enter", "b create in window 8 1 2" }), Take());

    pRef->m_pModule = nullptr;      // refers to nothing: its own module opens
    Synth().ShowModuleAt(pRef, &m_window, 8.0f, 1, 2);
    EXPECT_EQ(Root(), Synth().GetCurrentModule());
    EXPECT_EQ(pRef, Synth().GetShownStart());
}

TEST_F(ModuleSwitchTest, AStartObjectOrShownModuleTakenOutIsForgotten)
{
    CInst* pStart = m_pB->GetContents()->GetInstAt(0);      // b's probe
    struct Case
    {
        const char* what;
        CInstCustom* from;
        CInst* removed;
        CInstCustom* shownAfter;
        CInst* startAfter;
        int offsetAfter;
    };
    const Case cases[] = {
        { "the start object", m_pB, pStart, m_pB, nullptr, 0 },
        { "the module holding the shown one", Root(), m_pA, Root(), nullptr, -1 },
        { "another component", m_pA, m_pA->GetContents()->GetInstAt(1), m_pB, pStart, 0 },
    };
    for (const Case& c : cases)
    {
        Synth().ShowModuleAt(pStart, &m_window, 8.0f, 0, 0);
        c.from->GetContents()->RemoveInst(c.removed);
        EXPECT_EQ(c.shownAfter, Synth().GetCurrentModule()) << c.what;
        EXPECT_EQ(c.startAfter, Synth().GetShownStart()) << c.what;
        EXPECT_EQ(c.offsetAfter, Synth().GetModuleOffset()) << c.what;
        c.from->GetContents()->RestoreInst(c.removed);
    }
}

}
