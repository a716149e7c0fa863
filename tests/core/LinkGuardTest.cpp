// What a link adds of its own: the loop guards of triggers and pulls with
// their error flags and the module's, the capture rule of mouse events, the
// compile-collection stamp, and the re-trigger after a faulty link is
// detached.
#include "SchematicTestSupport.h"

#include "core/MouseEvent.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Output 0 feeds its own input 0: every trigger and pull that arrives is
// passed on through the same link while m_loop is set.
class CLoopInst : public CInst
{
public:
    using CInst::CInst;

    CLink* FeedbackLink() { return GetInputAt(0)->GetLink(0); }

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override
    {
        triggers++;
        if (m_loop)
            GetOutputAt(0)->L2R_TriggerId(triggerId);
    }
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override
    {
        floatPulls++;
        floatPullIds.push_back(triggerId);
        return m_loop ? FeedbackLink()->R2L_GetFloat(triggerId) + 1.0f : 1.0f;
    }
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override
    {
        stringPulls.push_back(triggerId);
        return "x";
    }
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override
    {
        arrayPulls++;
        flagSeenInside = flagSeenInside || (FeedbackLink()->GetFlags() & CLink::kPullLoop);
        if (m_loop)
            FeedbackLink()->R2L_GetFloatArray(triggerId);
        return &m_array;
    }

    bool m_loop = true;
    int triggers = 0;
    int floatPulls = 0;
    int arrayPulls = 0;
    bool flagSeenInside = false;
    std::vector<uint32_t> stringPulls;
    std::vector<uint32_t> floatPullIds;
    FloatVector m_array { 1.0f, 2.0f };
};

class LinkGuardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_loop = s.Add<CLoopInst>(s.MakeKind({ ConnFloat }, { ConnFloat }));
        m_link = s.Link(m_loop, 0, m_loop, 0);
    }

    void TearDown() override
    {
        s.Synth().GetLists().SetTriggerMode(1000);
    }

    CTestSchematic s;
    CLoopInst* m_loop = nullptr;
    CLink* m_link = nullptr;
};

struct LoopCase
{
    int triggerMode;
    int reached;
};

// Only mode 1 raises the loop limits; any other mode, the default 1000
// among them, keeps the low ones.
void PrintTo(const LoopCase& c, std::ostream* os)
{
    *os << "mode " << c.triggerMode << (c.triggerMode == 1 ? " HighLimits" : " LowLimits");
}

class TriggerLoopTest : public LinkGuardTest, public testing::WithParamInterface<LoopCase>
{
};

TEST_P(TriggerLoopTest, SelfLoopIsCutAndFlagged)
{
    s.Synth().GetLists().SetTriggerMode(GetParam().triggerMode);
    m_loop->GetOutputAt(0)->L2R_TriggerId(m_loop->NewTriggerId());
    EXPECT_EQ(GetParam().reached, m_loop->triggers);
    EXPECT_TRUE(m_link->GetFlags() & CLink::kTriggerLoop);
    EXPECT_TRUE(s.Module()->GetErrorFlag());
    EXPECT_EQ(0, m_link->GetTriggerDepth());

    // A later trigger that passes at depth 1 clears both again.
    m_loop->m_loop = false;
    m_loop->GetOutputAt(0)->L2R_TriggerId(m_loop->NewTriggerId());
    EXPECT_FALSE(m_link->GetFlags() & CLink::kTriggerLoop);
    EXPECT_FALSE(s.Module()->GetErrorFlag());
}

INSTANTIATE_TEST_SUITE_P(Modes, TriggerLoopTest, testing::Values(
    LoopCase{ 1000, 20 },       // the default "Trigger Limit": 20 and 1
    LoopCase{ 1, 1009 }), PrintedName());      // mode 1: 1000 and 10

// Three components in a ring, each feeding the other two: a trigger
// re-enters every link exponentially often while the chain stays shallow.
// Each link passes a bounded number of re-entries within one trigger, so
// the trigger ends; the links show the loop; a clean trigger after it
// passes in full again.
TEST_P(TriggerLoopTest, ARingThatFansOutEndsAndIsFlagged)
{
    s.Synth().GetLists().SetTriggerMode(GetParam().triggerMode);
    struct CFanInst : public CInst
    {
        using CInst::CInst;
        void L2R_TriggerId(uint32_t triggerId, int) override
        {
            triggers++;
            if (m_loop)
                GetOutputAt(0)->L2R_TriggerId(triggerId);
        }
        bool m_loop = true;
        long triggers = 0;
    };
    CSymbol* pKind = s.MakeKind({ ConnFloat }, { ConnFloat });
    CFanInst* ring[3] = { s.Add<CFanInst>(pKind), s.Add<CFanInst>(pKind), s.Add<CFanInst>(pKind) };
    std::vector<CLink*> links;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (i != j)
                links.push_back(s.Link(ring[i], 0, ring[j], 0));

    ring[0]->GetOutputAt(0)->L2R_TriggerId(ring[0]->NewTriggerId());
    long total = ring[0]->triggers + ring[1]->triggers + ring[2]->triggers;
    const long budget = LinkPassLimits::GetReentryBudget();
    EXPECT_GT(total, budget) << "the loop ran until its links were cut";
    EXPECT_LE(total, 6 * (budget + 1) * 4) << "each link's re-entries are bounded";
    for (CLink* pLink : links)
        EXPECT_EQ(0, pLink->GetTriggerDepth());
    EXPECT_TRUE(s.Module()->GetErrorFlag());

    for (CFanInst* p : ring)
    {
        p->m_loop = false;
        p->triggers = 0;
    }
    ring[0]->m_loop = true;
    ring[0]->GetOutputAt(0)->L2R_TriggerId(ring[0]->NewTriggerId());
    EXPECT_EQ(1, ring[1]->triggers) << "a fresh trigger has its full budget";
    EXPECT_EQ(1, ring[2]->triggers);
}

TEST_F(LinkGuardTest, FloatPullLoopAnswersZeroPastTheLimit)
{
    const float value = m_loop->GetOutputAt(0)->R2L_GetFloat(m_loop->NewTriggerId());
    // The first call comes from the test; 20 more pass the link (T1 + T2 - 1),
    // the 21st nested pull answers 0 without asking.
    EXPECT_EQ(21, m_loop->floatPulls);
    EXPECT_FLOAT_EQ(21.0f, value);
    EXPECT_TRUE(m_link->GetFlags() & CLink::kPullLoop);
    EXPECT_TRUE(s.Module()->GetErrorFlag());
    EXPECT_EQ(0, m_link->GetPullDepth());
}

TEST_F(LinkGuardTest, ArrayPullLoopIsFlaggedOnlyWhenTheOutermostPullReturns)
{
    FloatVector* pAnswer = m_link->R2L_GetFloatArray(m_loop->NewTriggerId());
    EXPECT_EQ(&m_loop->m_array, pAnswer);
    EXPECT_EQ(21, m_loop->arrayPulls);                // prior depths 0 to 20 ask upstream
    EXPECT_FALSE(m_loop->flagSeenInside);
    EXPECT_TRUE(m_link->GetFlags() & CLink::kPullLoop);
    EXPECT_TRUE(s.Module()->GetErrorFlag());
    EXPECT_EQ(0, m_link->GetPullDepth());

    // A clean outermost pull clears the flag and the module's error.
    m_loop->m_loop = false;
    m_link->R2L_GetFloatArray(m_loop->NewTriggerId());
    EXPECT_FALSE(m_link->GetFlags() & CLink::kPullLoop);
    EXPECT_FALSE(s.Module()->GetErrorFlag());
}

TEST_F(LinkGuardTest, ModuleKeepsItsErrorWhileAnyLinkIsFaulty)
{
    CLink* pOther = s.Link(m_loop, 0, s.Add(s.MakeKind({ ConnFloat }, {})), 0);
    m_link->SetErrorBits(true, false);
    pOther->SetErrorBits(true, true);
    EXPECT_TRUE(s.Module()->GetErrorFlag());
    m_link->SetErrorBits(false, false);
    EXPECT_TRUE(s.Module()->GetErrorFlag());          // pOther still carries one
    pOther->SetErrorBits(false, true);
    EXPECT_FALSE(s.Module()->GetErrorFlag());
}

TEST_F(LinkGuardTest, DetachOfAFaultyLinkRetriggersOnceWithOneFreshId)
{
    m_loop->GetOutputAt(0)->L2R_TriggerId(m_loop->NewTriggerId());
    ASSERT_TRUE(m_link->HasError());
    m_loop->m_loop = false;
    m_loop->triggers = 0;
    m_loop->floatPullIds.clear();
    const uint32_t before = s.Synth().NewTriggerId();

    m_link->Detach(true);
    // The input has no link left to trigger on connect: only the re-trigger.
    EXPECT_EQ(1, m_loop->triggers);
    // The output's text is read once; a Float output converts its owner's
    // float to text, so the owner answers a float pull.
    EXPECT_TRUE(m_loop->stringPulls.empty());
    ASSERT_EQ(1u, m_loop->floatPullIds.size());
    EXPECT_GT(m_loop->floatPullIds[0], before);
    EXPECT_FALSE(s.Module()->GetErrorFlag());
    EXPECT_TRUE(m_link->HasError());                   // the link keeps its own bits
    EXPECT_EQ(0, s.Contents()->GetLinkCount());

    m_link->Reattach();                                 // back, and the module shows it
    EXPECT_TRUE(s.Module()->GetErrorFlag());
    EXPECT_EQ(1, s.Contents()->GetLinkCount());
}

TEST_F(LinkGuardTest, MouseEventsFollowTheCaptureRule)
{
    struct CMouseInst : public CInst
    {
        using CInst::CInst;
        void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override { kinds.push_back(pEvent->m_kind); }
        std::vector<int> kinds;
    };
    CMouseInst* pView = s.Add<CMouseInst>(s.MakeKind({ ConnView }, {}));
    CLink* pLink = s.Link(s.Add(s.MakeKind({}, { ConnView })), 0, pView, 0);
    MouseEvent event {};
    for (int kind : { MouseMoveCaptured, MouseLUpCaptured, MouseMove })
    {
        event.m_kind = kind;
        pLink->L2R_Mouse(1, &event);
    }
    EXPECT_EQ((std::vector<int> { MouseMove }), pView->kinds);

    pLink->R2L_SetCapture(2);
    EXPECT_TRUE(pLink->GetFlags() & CLink::kCapture);
    event.m_kind = MouseMoveCaptured;
    pLink->L2R_Mouse(3, &event);
    event.m_kind = MouseLDown;                          // a press clears the capture first
    pLink->L2R_Mouse(4, &event);
    EXPECT_FALSE(pLink->GetFlags() & CLink::kCapture);
    event.m_kind = MouseLUpCaptured;
    pLink->L2R_Mouse(5, &event);
    EXPECT_EQ((std::vector<int> { MouseMove, MouseMoveCaptured, MouseLDown }), pView->kinds);

    pLink->R2L_SetCapture(6);
    pLink->R2L_ReleaseCapture(7);
    EXPECT_FALSE(pLink->GetFlags() & CLink::kCapture);
}

TEST_F(LinkGuardTest, CompileCollectionCrossesALinkOncePerPass)
{
    struct CStreamInst : public CInst
    {
        using CInst::CInst;
        // Reached at the output from downstream: go on up through the input.
        void R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex) override
        {
            upstream++;
            pList->Add(this);
            GetInputAt(0)->CollectCompileInsts(passId, pList);
        }
        // Reached at the input from upstream: go on down through the output.
        void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override
        {
            downstream++;
            pList->Add(this);
            GetOutputAt(0)->L2R_GetCompileInsts(passId, pList);
        }
        int upstream = 0;
        int downstream = 0;
    };
    CSymbol* pKind = s.MakeKind({ ConnMono }, { ConnMono });
    CStreamInst* pA = s.Add<CStreamInst>(pKind);
    CStreamInst* pB = s.Add<CStreamInst>(pKind);
    CLink* pLink = s.Link(pA, 0, pB, 0);
    CObArray list;
    pLink->CollectCompileInsts(900, &list);
    pLink->CollectCompileInsts(900, &list);
    EXPECT_EQ(1, pA->upstream);
    EXPECT_EQ(900u, pLink->GetCompileStamp());
    pLink->L2R_GetCompileInsts(900, &list);            // the one stamp serves both ways
    EXPECT_EQ(0, pB->downstream);
    pLink->L2R_GetCompileInsts(901, &list);
    EXPECT_EQ(1, pB->downstream);

    // A loop of stream components ends: each link is crossed once.
    s.Link(pB, 0, pA, 0);
    list.RemoveAll();
    pA->GetInputAt(0)->CollectCompileInsts(902, &list);
    EXPECT_EQ(2, pA->upstream);
    EXPECT_EQ(1, pB->upstream);
    EXPECT_EQ(2, list.GetSize());

    // Value connectors take no part.
    CInst* pValue = s.Add(s.MakeKind({ ConnFloat }, { ConnFloat }));
    CLink* pValueLink = s.Link(pValue, 0, pValue, 0);
    pValueLink->CollectCompileInsts(903, &list);
    EXPECT_EQ(2, list.GetSize());
}

TEST_F(LinkGuardTest, LinkWithoutEndsAnswersEmpty)
{
    CLink loose(s.Module());
    EXPECT_EQ(0.0f, loose.R2L_GetFloat(1));
    EXPECT_TRUE(loose.R2L_GetString(1).IsEmpty());
    EXPECT_EQ(nullptr, loose.R2L_GetFloatArray(1));
    EXPECT_EQ(nullptr, loose.R2L_GetArea(1));
    EXPECT_EQ(-1, loose.L2R_GetMouseCursor(1, 0, 0));
    loose.L2R_TriggerId(1);
    EXPECT_EQ(0, loose.GetOutputDescriptorType());
    EXPECT_EQ(0u, s.Messages().GetCount());

    CLink orphan(nullptr);
    ASSERT_EQ(1u, s.Messages().GetCount());
    EXPECT_STREQ("CLink::CLink>pParentInstCustom==NULL", s.Messages().GetMessages()[0].text.GetString());
}

}
