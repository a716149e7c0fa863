// CInstRef on a small schematic: index paths resolved from a start (the
// reference set only on success), a link moved between inputs with its
// notices in order, the stream loop tests that refuse a Poly or Mono link
// closing a loop through a Poly to Mono (and a Run Once), cursor ids, the
// module panel queries with their none answers, and synchronised modules.
#include "tests/core/SchematicTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "window/InstRef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

CInst* Place(CInstCustom* pModule, int typeId, int x, int y)
{
    CInst* p = pModule->NewInst(pModule->GetSynth(), pModule, typeId, x, y);
    if (p)
        pModule->GetContents()->AddInstance(p);
    return p;
}

// Writes each link notice as "<caption> in <n>" or "<caption> out <n>".
class CNoticeProbe : public CInst
{
public:
    CNoticeProbe(CSynth* pSynth, CInstCustom* pParent, CSymbol* pKind, int x, int y, std::vector<std::string>* pLog)
        : CInst(pSynth, pParent, pKind, x, y), m_pLog(pLog)
    {
    }
    void OnInputLinkChanged(int inIndex) override { Note("in", inIndex); }
    void OnOutputLinkChanged(int outIndex) override { Note("out", outIndex); }
    bool TriggerOnConnect(int) override { return false; }

private:
    void Note(const char* side, int index)
    {
        if (m_pLog)
            m_pLog->push_back(std::string(GetCaption().GetString()) + " " + side + " " + std::to_string(index));
    }
    std::vector<std::string>* m_pLog;
};
}

TEST(InstRefPaths, ResolvePathSetsTheReferenceOnlyWhenEveryStepSucceeds)
{
    CTestSchematic s;
    auto* pSub = static_cast<CInstCustom*>(Place(s.Module(), 1, 4, 4));
    ASSERT_NE(nullptr, pSub);
    CInst* pFirst = s.Add(s.MakeKind({}, {}), 0, 0);
    CInst* pInner = Place(pSub, 138, 2, 2);
    ASSERT_NE(nullptr, pInner);
    CInst* pUnset = pFirst;     // what the reference holds before each case
    struct Case
    {
        const char* name;
        std::vector<int32_t> path;      // length first, last step last
        CInst* expected;                // null: fails
    } cases[] = {
        { "empty path is the start", { 0 }, s.Module() },
        { "one step", { 1, 0 }, pSub },
        { "two steps, outermost last", { 2, 0, 0 }, pInner },
        { "past the components, no GUI helper", { 1, 2 }, nullptr },
        { "negative step", { 1, -1 }, nullptr },
        { "through a plain component", { 2, 0, 1 }, nullptr },
    };
    for (const Case& c : cases)
    {
        CInstRef ref(pUnset);
        const bool found = ref.ResolvePath(s.Module(), c.path.data());
        EXPECT_EQ(c.expected != nullptr, found) << c.name;
        EXPECT_EQ(c.expected ? c.expected : pUnset, ref.Get()) << c.name;
    }
    CInstRef none;
    EXPECT_FALSE(none.ResolvePath(nullptr, cases[0].path.data()));

    // The path GetPathIndices builds resolves back to the component.
    std::vector<int32_t> path;
    ASSERT_TRUE(CInstRef(pInner).GetPathIndices(s.Module(), path));
    std::vector<int32_t> words { static_cast<int32_t>(path.size()) };
    words.insert(words.end(), path.begin(), path.end());
    CInstRef back;
    EXPECT_TRUE(back.ResolvePath(s.Module(), words.data()));
    EXPECT_EQ(pInner, back.Get());
}

class InstRefMoveLinkTest : public ::testing::Test
{
protected:
    CNoticeProbe* Probe(const char* caption, std::initializer_list<int> inputs, std::initializer_list<int> outputs)
    {
        CSymbol* pKind = s.MakeKind(inputs, outputs, 907);
        auto* p = new CNoticeProbe(&s.Synth(), s.Module(), pKind, 0, 0, &log);
        s.Contents()->AddInstance(p);
        p->SetCaption(caption);
        return p;
    }

    CTestSchematic s;
    std::vector<std::string> log;
};

TEST_F(InstRefMoveLinkTest, TheNewestLinkMovesAndInputAThenInputBThenTheOutputHear)
{
    CNoticeProbe* pSource = Probe("src", {}, { ConnFloat, ConnFloat });
    CNoticeProbe* pTarget = Probe("dst", { ConnFloat, ConnFloat }, {});
    const CInstRef source(pSource), target(pTarget);
    ASSERT_NE(nullptr, source.LinkTo(0, target, 0, false, -1, -1));
    CLink* pNewest = source.LinkTo(1, target, 0, false, -1, -1);
    ASSERT_NE(nullptr, pNewest);
    log.clear();

    ASSERT_TRUE(target.MoveInputLink(0, target, 1));
    EXPECT_EQ((std::vector<std::string> { "dst in 0", "dst in 1", "src out 1" }), log);
    EXPECT_EQ(1, pTarget->GetInputAt(0)->GetLinkCount());
    ASSERT_EQ(1, pTarget->GetInputAt(1)->GetLinkCount());
    EXPECT_EQ(pNewest, pTarget->GetInputAt(1)->GetLink(0));
    // Still listed once by the module.
    int listed = 0;
    for (int i = 0; i < s.Contents()->GetLinkCount(); i++)
        listed += s.Contents()->GetLinkAt(i) == pNewest ? 1 : 0;
    EXPECT_EQ(1, listed);
}

TEST_F(InstRefMoveLinkTest, RefusedMovesChangeNothingAndTellNoOne)
{
    CNoticeProbe* pSource = Probe("src", {}, { ConnFloat });
    CNoticeProbe* pTarget = Probe("dst", { ConnFloat, ConnFloat }, {});
    const CInstRef source(pSource), target(pTarget);
    ASSERT_NE(nullptr, source.LinkTo(0, target, 0, false, -1, -1));
    log.clear();
    struct Case { const char* name; int a; CInstRef to; int b; } cases[] = {
        { "same input", 0, target, 0 },
        { "input a has no link", 1, target, 0 },
        { "no input b", 0, target, 2 },
        { "no input a", -1, target, 1 },
        { "empty target", 0, CInstRef(), 1 },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(target.MoveInputLink(c.a, c.to, c.b)) << c.name;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(1, pTarget->GetInputAt(0)->GetLinkCount());
    EXPECT_EQ(0, pTarget->GetInputAt(1)->GetLinkCount());
}

// source (Poly out) -> a Poly to Mono -> back; a Run Once joins the poly
// section in some cases.
TEST(InstRefLoops, PolyAndMonoLinksThroughAPolyToMonoAreRefused)
{
    struct Case
    {
        const char* name;
        bool convert;           // the Poly to Mono between the two ends
        bool runOnce;           // a Run Once compiled with the section
        int endType;            // the type of the input being linked to
        bool polyRefused, monoRefused;
    } cases[] = {
        { "no Poly to Mono: both allowed", false, true, ConnStream, false, false },
        { "Poly to Mono alone refuses Mono only", true, false, ConnPoly, false, true },
        { "Poly to Mono and Run Once refuse both", true, true, ConnStream, true, true },
        { "a Float end is no stream link", true, true, ConnFloat, false, false },
    };
    for (const Case& c : cases)
    {
        CTestSchematic s;
        CSymbol* pPolyToMono = s.MakeKind({ ConnPoly }, { ConnMono }, 8);
        CSymbol* pRunOnce = s.MakeKind({ ConnPoly }, { ConnPoly }, 145);
        CSymbol* pPolyEnd = s.MakeKind({ c.endType }, { ConnPoly }, 909);
        CSymbol* pMonoEnd = s.MakeKind({ c.endType }, { ConnMono }, 910);
        auto* pConvert = s.Add<CStreamStage>(pPolyToMono, 10, 0);
        auto* pPolySource = s.Add<CStreamStage>(pPolyEnd, 0, 0);
        auto* pMonoSource = s.Add<CStreamStage>(pMonoEnd, 0, 10);
        if (c.convert)
        {
            s.Link(pPolySource, 0, pConvert, 0);
            s.Link(pConvert, 0, pMonoSource, 0);
        }
        if (c.runOnce)
        {
            auto* pOnce = s.Add<CStreamStage>(pRunOnce, 20, 0);
            s.Link(pPolySource, 0, pOnce, 0);
        }
        // Combined index 1 is each end's output; input 0 of the other.
        const CInstRef poly(pPolySource), mono(pMonoSource);
        EXPECT_EQ(c.polyRefused, poly.IsPolyLinkRefused(1, mono, 0)) << c.name;
        EXPECT_EQ(c.monoRefused, mono.IsMonoLinkRefused(1, poly, 0)) << c.name;
    }
}

namespace
{
// A component answering a fixed cursor kind.
class CCursorKind : public CInst
{
public:
    using CInst::CInst;
    int IsOutsideEditRect(int, int) override { return m_kind; }
    int m_kind = -1;
};
}

TEST(InstRefGeometry, CursorKindsMapToTheProgramsCursorResources)
{
    CTestSchematic s;
    auto* p = s.Add<CCursorKind>(s.MakeKind({}, {}), 0, 0);
    const CInstRef ref(p);
    struct Case { int kind, id; } cases[] = {
        { 1, 169 }, { 2, 0 }, { 6, 170 }, { 14, 179 }, { -1, 104 }, { 0, 104 }, { 15, 104 },
    };
    for (const Case& c : cases)
    {
        p->m_kind = c.kind;
        EXPECT_EQ(c.id, ref.GetCursorId(3, 3)) << "kind " << c.kind;
    }
}

TEST(InstRefModules, PanelGeometryAndQueriesOfModulesOthersAndEmptyReferences)
{
    CTestSchematic s;
    auto* pSub = static_cast<CInstCustom*>(Place(s.Module(), 1, 4, 4));
    ASSERT_NE(nullptr, pSub);
    CInst* pPlain = s.Add(s.MakeKind({}, {}), 20, 4);
    const CInstRef sub(pSub), plain(pPlain), empty;

    EXPECT_EQ(GetRectCenter(plain.GetRect(8)).X, GetRectCenter(plain.GetContentRect(8)).X) << "not a module: its box";
    EXPECT_EQ(16.0f, sub.GetPanelInset(8).X);
    EXPECT_EQ(0.0f, plain.GetPanelInset(8).X);
    EXPECT_EQ(0.0f, plain.GetPanelRect(8).Width);
    EXPECT_FALSE(sub.HitTestPropertiesButton(0, 0, 8)) << "no properties start";

    // An empty reference and a plain component answer the none values.
    for (const CInstRef& r : { empty, plain })
    {
        EXPECT_TRUE(r.IsPanelFlagClear());
        EXPECT_FALSE(r.GetPanelStartFlag());
        EXPECT_FALSE(r.HasFrontPanel());
        EXPECT_FALSE(r.IsPanelObjectMissing());
        EXPECT_FALSE(r.GetKeepGuiPanel());
        EXPECT_TRUE(r.GetGuiStart().IsEmpty());
        EXPECT_TRUE(r.GetSyncedModule().IsEmpty());
        EXPECT_FALSE(r.KeepRootPropertyPanel());
        EXPECT_FALSE(r.IsWirelessOut419());
        EXPECT_EQ(8.0f, r.GetZoom());
        r.TogglePanelFlag();
        r.SetKeepGuiPanel(true);
    }
    EXPECT_EQ(0, empty.RetriggerWirelessIn());
    EXPECT_EQ(900, plain.RetriggerWirelessIn());

    // A module without a front panel misses its panel object; its panel
    // flag alone does not stop the flag reading clear.
    EXPECT_TRUE(sub.IsPanelObjectMissing());
    sub.TogglePanelFlag();
    EXPECT_TRUE(pSub->GetPanelFlag());
    EXPECT_TRUE(sub.IsPanelFlagClear());
    sub.SetKeepGuiPanel(true);
    EXPECT_TRUE(sub.GetKeepGuiPanel());
    sub.SetKeepGuiPanel(false);
    EXPECT_FALSE(sub.GetKeepGuiPanel());

    int components = -1, links = -1;
    plain.CountContents(&components, &links);
    EXPECT_EQ(-1, components) << "untouched for a non-module";
    Place(pSub, 138, 2, 2);
    Place(pSub, 139, 12, 2);
    CInstRef(s.Module()).CountContents(&components, &links);
    EXPECT_EQ(4, components);           // the sub-module, its two, the plain one
    EXPECT_EQ(0, links);
}

TEST(InstRefModules, TheSyncedModuleIsTheNearestSharingItsId)
{
    CTestSchematic s;
    auto* pOuter = static_cast<CInstCustom*>(Place(s.Module(), 1, 4, 4));
    auto* pTwin = static_cast<CInstCustom*>(Place(s.Module(), 1, 14, 4));
    ASSERT_NE(nullptr, pOuter);
    ASSERT_NE(nullptr, pTwin);
    auto* pInner = static_cast<CInstCustom*>(Place(pOuter, 1, 2, 2));
    CInst* pLeaf = Place(pInner, 138, 2, 2);
    ASSERT_NE(nullptr, pLeaf);
    EXPECT_TRUE(CInstRef(pLeaf).GetSyncedModule().IsEmpty());
    pOuter->SetModuleId(7);
    pTwin->SetModuleId(7);
    EXPECT_EQ(CInstRef(pOuter), CInstRef(pLeaf).GetSyncedModule());
    EXPECT_EQ(CInstRef(pTwin), CInstRef(pTwin).GetSyncedModule());
    EXPECT_FALSE(CInstRef(pInner).SameSyncId(pTwin));
    EXPECT_TRUE(CInstRef(pOuter).SameSyncId(pTwin));
}
