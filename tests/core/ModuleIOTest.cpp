// Modules and their inputs and outputs: the outer connectors built from the
// components inside, their order and places, traffic across the boundary
// in both directions, the unset-index guard, switching a module input off
// and on, and the adoption of types by template connectors.
#include "ModuleTestSupport.h"

#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

namespace
{

// Kind numbers in the form that Place and GetSymbolByKind take; the bare 2 and 76 in later tests
// are passed to Place in the same way.
constexpr int kFloatIn = 3;
constexpr int kFloatOut = 5;
constexpr int kMonoIn = 75;
constexpr int kTriggerIn = 112;
constexpr int kTriggerOut = 113;
constexpr int kTemplateIn = 138;
constexpr int kTemplateOut = 139;

// A top module holding one sub-module with whatever inner components a test
// places; stand-ins around it in the top module.
class ModuleIOTest : public testing::Test
{
protected:
    // s is declared before m_pSub and is fully built when this body runs, so s.Module() can be
    // used here. Each test starts with an empty sub-module in the top module.
    ModuleIOTest() { m_pSub = PlaceModule(s.Module(), 20, 20, "Sub"); }

    // The cast is unchecked: typeId must be a kind that Place builds as a CInstAllIn, and for Out
    // as a CInstAllOut.
    CInstAllIn* In(int typeId, int x, int y) { return static_cast<CInstAllIn*>(Place(m_pSub, typeId, x, y)); }
    CInstAllOut* Out(int typeId, int x, int y) { return static_cast<CInstAllOut*>(Place(m_pSub, typeId, x, y)); }
    CStandIn* Outside(std::initializer_list<int> inputs, std::initializer_list<int> outputs)
    {
        return s.Add<CStandIn>(s.MakeKind(inputs, outputs));
    }

    CTestSchematic s;
    CInstCustom* m_pSub = nullptr;
};

}

// The three inputs are placed out of order on purpose. B (2,4) and C (9,4) share y = 4, so x
// decides between them; A (5,10) is lowest and comes last although it was placed first.
TEST_F(ModuleIOTest, OuterInputsFollowTheInnerComponentsTopThenLeft)
{
    CInstAllIn* pA = In(kFloatIn, 5, 10);
    CInstAllIn* pB = In(kFloatIn, 2, 4);
    CInstAllIn* pC = In(kFloatIn, 9, 4);
    // Fetched before UpdateConnectors, while A's connector is still at index 0. Sorting has to
    // move this same object to index 2 and not build a new one, or links held by the connector
    // would end up with another component.
    CInstInput* pOuterOfA = m_pSub->GetInputAt(0);
    m_pSub->UpdateConnectors();

    const CInstAllIn* expected[] = { pB, pC, pA };
    ASSERT_EQ(3, m_pSub->GetInputCount());
    for (int k = 0; k < 3; k++)
    {
        EXPECT_EQ(expected[k], m_pSub->GetInputComp(k)) << k;
        EXPECT_EQ(k, expected[k]->GetInIndex());
        CInstInput* pOuter = m_pSub->GetInputAt(static_cast<short>(k));
        EXPECT_EQ(k, pOuter->GetIndex());
        // Rows are two units apart: y offsets 2, 4 and 6 for k = 0, 1 and 2.
        EXPECT_EQ(2 * k + 2, pOuter->GetYOffset());
        EXPECT_EQ(-1, pOuter->GetXOffset());
    }
    EXPECT_EQ(pOuterOfA, m_pSub->GetInputAt(2)) << "a connector travels with its component";
    EXPECT_EQ(8, m_pSub->GetPanelHeight()) << "max(3, 2 x 3 + 2)";
}

// Three inputs need 2 x 3 + 2 = 8 units; with one removed, 6 would do. UpdateConnectors leaves the
// 8 standing, and only the later Resize brings the height down to 6.
TEST_F(ModuleIOTest, BoxHeightNeverShrinksAndResizeKeepsTheMinimum)
{
    In(kFloatIn, 0, 0);
    In(kFloatIn, 0, 2);
    CInstAllIn* pLast = In(kFloatIn, 0, 4);
    Out(kFloatOut, 10, 0);
    m_pSub->UpdateConnectors();
    EXPECT_EQ(8, m_pSub->GetPanelHeight());

    // RemoveInst leaves the component alive, so the test deletes it. Removal comes first so that
    // the contents never hold a pointer to a deleted component.
    m_pSub->GetContents()->RemoveInst(pLast);
    delete pLast;
    m_pSub->UpdateConnectors();
    EXPECT_EQ(2, m_pSub->GetInputCount());
    EXPECT_EQ(8, m_pSub->GetPanelHeight()) << "UpdateConnectors never lowers the height";

    m_pSub->Resize(10.0f, 7.0f);
    EXPECT_EQ(8, m_pSub->GetPanelWidth());
    EXPECT_EQ(6, m_pSub->GetPanelHeight()) << "max(3, 2 x 2 + 2) without a panel";
    // Resizing also has to move the outputs, which sit on the right edge: the new width of 8 plus
    // the box's own x offset.
    EXPECT_EQ(8 + m_pSub->GetBoxOffsetX(), m_pSub->GetOutputAt(0)->GetXOffset());
}

TEST_F(ModuleIOTest, PullsInsideReachTheLinksOutside)
{
    CInstAllIn* pIn = In(kFloatIn, 0, 0);
    // Lies below the float input, so it gets outer input 1. The links made later go to outer input
    // 0 and concern only pIn.
    CInstAllIn* pText = In(2, 0, 2);
    m_pSub->UpdateConnectors();
    // The same id serves the pull before linking and the one after it. The second answers 3.75 and
    // not the earlier 0, so a float pull through the boundary is not remembered by id.
    const uint32_t id = s.Synth().NewTriggerId();
    EXPECT_EQ(0.0f, pIn->R2L_GetFloat(id, 0)) << "no links outside";
    EXPECT_EQ(CString(), pText->R2L_GetString(id, 0, nullptr));

    CStandIn* pOne = Outside({}, { ConnFloat });
    CStandIn* pTwo = Outside({}, { ConnFloat });
    pOne->m_value = 1.5f;
    pTwo->m_value = 2.25f;
    s.Link(pOne, 0, m_pSub, 0);
    s.Link(pTwo, 0, m_pSub, 0);
    EXPECT_FLOAT_EQ(3.75f, pIn->R2L_GetFloat(id, 0)) << "fan-in sum of the outer input";
}

TEST_F(ModuleIOTest, PullsOutsideReachTheComponentsInside)
{
    CInstAllOut* pOut = Out(kFloatOut, 10, 0);
    CStandIn* pInner = new CStandIn(&s.Synth(), m_pSub, s.MakeKind({}, { ConnFloat }), 0, 0);
    m_pSub->GetContents()->AddInstance(pInner);
    pInner->m_value = 4.0f;
    // Links the inner source to the Float Out component. A pull on the module's output 0 from
    // outside then runs through pOut to pInner and returns its 4.0.
    m_pSub->AddLink(pInner, pOut, 0, 0);
    m_pSub->UpdateConnectors();

    const uint32_t id = s.Synth().NewTriggerId();
    EXPECT_FLOAT_EQ(4.0f, m_pSub->R2L_GetFloat(id, 0));
    // With one output, 0 is the only valid index; -1 and 1 are the nearest values on either side
    // of it.
    EXPECT_EQ(0.0f, m_pSub->R2L_GetFloat(id, -1)) << "index before the first output";
    EXPECT_EQ(0.0f, m_pSub->R2L_GetFloat(id, 1)) << "index equal to the output count";
    // A bad outer index is answered with 0 silently, unlike the unset index of an inner component,
    // which posts a message.
    EXPECT_EQ(0u, s.Messages().GetCount());
}

TEST_F(ModuleIOTest, TriggersCrossBothWaysInLinkOrder)
{
    // Outside -> outer input -> Trigger In -> inner sink
    CInstAllIn* pIn = In(kTriggerIn, 0, 0);
    CStandIn* pInnerSink = new CStandIn(&s.Synth(), m_pSub, s.MakeKind({ ConnTrigger }, {}), 4, 0);
    m_pSub->GetContents()->AddInstance(pInnerSink);
    m_pSub->AddLink(pIn, pInnerSink, 0, 0);
    // inner source -> Trigger Out -> outer output -> two sinks outside
    CInstAllOut* pOut = Out(kTriggerOut, 10, 0);
    m_pSub->UpdateConnectors();
    CStandIn* pFirst = Outside({ ConnTrigger }, {});
    CStandIn* pSecond = Outside({ ConnTrigger, ConnTrigger }, {});
    s.Link(m_pSub, 0, pFirst, 0);
    // Ends at input 1 of the second sink, so the index recorded there shows that the trigger
    // arrived at the linked input and not just at the component.
    s.Link(m_pSub, 0, pSecond, 1);

    // Enters at the module's outer input 0, goes on to pIn and leaves through the inner link to
    // the sink.
    m_pSub->L2R_TriggerId(s.Synth().NewTriggerId(), 0);
    EXPECT_EQ(std::vector<int>{ 0 }, pInnerSink->m_triggers);

    // The opposite crossing starts at the inner component, which passes the trigger to the links
    // of the module's outer output 0.
    pOut->L2R_TriggerId(s.Synth().NewTriggerId(), 0);
    EXPECT_EQ(std::vector<int>{ 0 }, pFirst->m_triggers);
    EXPECT_EQ(std::vector<int>{ 1 }, pSecond->m_triggers);

    m_pSub->L2R_TriggerId(s.Synth().NewTriggerId(), 5);      // no such input: ignored
    EXPECT_EQ(1u, pInnerSink->m_triggers.size());
}

TEST_F(ModuleIOTest, UnsetIndexIsReportedAndAnswersEmpty)
{
    // A type without a connector template: the component stays
    // unregistered, with its index unset.
    CInstAllIn* pIn = m_pSub->NewModuleInput(ConnNone, GetSymbolByKind(kFloatIn), 0, 0);
    CInstAllOut* pOut = m_pSub->NewModuleOutput(ConnNone, GetSymbolByKind(kFloatOut), 0, 0);
    m_pSub->GetContents()->AddInstance(pIn);
    m_pSub->GetContents()->AddInstance(pOut);
    EXPECT_EQ(-1, pIn->GetInIndex());

    EXPECT_EQ(0.0f, pIn->R2L_GetFloat(1, 0));
    pOut->L2R_TriggerId(2, 0);
    EXPECT_EQ(-1, pOut->L2R_GetMouseCursor(3, 0, 0.0f, 0.0f));
    // Each guarded call posts one message, in call order. The trigger returns nothing, so its
    // message is the only sign that the guard was reached.
    const auto messages = s.Messages().GetMessages();
    ASSERT_EQ(3u, messages.size());
    EXPECT_EQ(CString("CInstAllIn::R2L_GetFloat> m_inIndex==-1"), messages[0].text);
    EXPECT_EQ(CString("CInstAllOut::L2R_TriggerId> m_outIndex==-1"), messages[1].text);
    EXPECT_EQ(CString("CInstAllOut::L2R_GetMouseCursor> m_outIndex==-1"), messages[2].text);
}

TEST_F(ModuleIOTest, SwitchingAModuleInputOffTakesItsConnectorAlong)
{
    std::vector<CInstAllIn*> ins;
    for (int k = 0; k < 4; k++)
        ins.push_back(In(kFloatIn, 0, 2 * k));
    m_pSub->UpdateConnectors();
    CStandIn* pSource = Outside({}, { ConnFloat });
    // Connector and link are kept by pointer, because the test checks that Enable brings back
    // these very objects and not equal ones.
    CInstInput* pThird = m_pSub->GetInputAt(2);
    CLink* pLink = s.Link(pSource, 0, m_pSub, 2);
    ASSERT_NE(nullptr, pLink);

    // Disable moves the outer connector from the module to the component's saved slot and takes
    // the link off at both ends. The link object itself survives, since Enable attaches it again.
    ins[2]->Disable();
    EXPECT_EQ(3, m_pSub->GetInputCount());
    EXPECT_EQ(pThird, ins[2]->GetSavedConnector());
    EXPECT_FALSE(s.Contents()->ContainsLink(pLink)) << "the outside link is detached";
    EXPECT_EQ(0, pSource->GetOutputAt(0)->GetLinkCount());

    ins[2]->Enable();
    ASSERT_EQ(4, m_pSub->GetInputCount());
    EXPECT_EQ(pThird, m_pSub->GetInputAt(2)) << "the same connector object, back at index 2";
    EXPECT_EQ(ins[2], m_pSub->GetInputComp(2));
    EXPECT_EQ(nullptr, ins[2]->GetSavedConnector());
    EXPECT_TRUE(s.Contents()->ContainsLink(pLink));
    EXPECT_EQ(1, pThird->GetLinkCount());
}

TEST_F(ModuleIOTest, AmIRunningWalksOncePerPass)
{
    CInstAllOut* pOut = Out(kFloatOut, 10, 0);
    m_pSub->UpdateConnectors();
    class CRunningSink : public CInst
    {
    public:
        using CInst::CInst;
        // Answers true whenever it is reached, so a false seen by the caller must come from the
        // pass check and not from the sink.
        bool L2R_AmIRunning(uint32_t, int) override
        {
            ++asked;
            return true;
        }
        int asked = 0;
    };
    CRunningSink* pSink = s.Add<CRunningSink>(s.MakeKind({ ConnFloat }, {}));
    s.Link(m_pSub, 0, pSink, 0);
    EXPECT_TRUE(pOut->L2R_AmIRunning(77, 0));
    // Pass id 77 was already used, so the answer is false without asking the sink again. A caller
    // that wants a real answer needs a new id for each question.
    EXPECT_FALSE(pOut->L2R_AmIRunning(77, 0));
    EXPECT_EQ(1, pSink->asked);
}

TEST_F(ModuleIOTest, TemplateInputAdoptsTheTypeLinkedOutside)
{
    struct Case { int sourceType; int bits; };
    // Float sets neither bit; the two stream types each leave their own mark on the input's type
    // flags.
    const Case cases[] = { { ConnFloat, 0 }, { ConnMono, kTypeAnyStream }, { ConnMonoBoolean, kTypeAnyBoolStream } };
    for (const Case& c : cases)
    {
        // Each case gets its own schematic, because adoption changes the connector types and the
        // next case must start from ConnTemplate.
        CTestSchematic local;
        CInstCustom* pSub = PlaceModule(local.Module(), 20, 20, "Sub");
        CInstAllIn* pIn = static_cast<CInstAllIn*>(Place(pSub, kTemplateIn, 0, 0));
        pSub->UpdateConnectors();
        ASSERT_EQ(ConnTemplate, pIn->GetOutputAt(0)->GetType());
        CStandIn* pSource = local.Add<CStandIn>(local.MakeKind({}, { c.sourceType }));
        local.Link(pSource, 0, pSub, 0);
        // The change is reported for outer input 0. The source's type must then show at both ends:
        // on the outer input and on the output of the component inside.
        pSub->OnInputLinkChanged(0);
        EXPECT_EQ(c.sourceType, pIn->GetOutputAt(0)->GetType()) << c.sourceType;
        EXPECT_EQ(c.sourceType, pSub->GetInputAt(0)->GetType()) << c.sourceType;
        EXPECT_EQ(c.bits, pIn->GetTypeFlags() & (kTypeAnyStream | kTypeAnyBoolStream)) << c.sourceType;
    }
}

TEST_F(ModuleIOTest, UnlinkedTemplateKeepsItsTypeOnlyWhileLoading)
{
    CInstAllIn* pIn = In(kTemplateIn, 0, 0);
    m_pSub->UpdateConnectors();
    // SetType changes the one connector only and records no choice by the author, so both ends are
    // set by hand and the output still counts as a template afterwards.
    pIn->GetOutputAt(0)->SetType(ConnFloat);        // adopted earlier, links gone since
    m_pSub->GetInputAt(0)->SetType(ConnFloat);
    ASSERT_TRUE(pIn->IsOutputTemplate(0)) << "no author-chosen type";

    // A static switch shared by all modules. It is turned off again right after the call, or the
    // second half of this test and later tests would resolve as if loading.
    CInstCustom::SetResolvingAtLoad(true);
    m_pSub->ResolveInputTypes();
    CInstCustom::SetResolvingAtLoad(false);
    EXPECT_EQ(ConnFloat, pIn->GetOutputAt(0)->GetType());

    // Sets a leftover adoption flag, so that the fallback to ConnTemplate is also seen to clear
    // the flags to 0.
    pIn->SetTypeFlags(kTypeAnyStream);
    m_pSub->ResolveInputTypes();
    EXPECT_EQ(ConnTemplate, pIn->GetOutputAt(0)->GetType());
    EXPECT_EQ(ConnTemplate, m_pSub->GetInputAt(0)->GetType());
    EXPECT_EQ(0, pIn->GetTypeFlags());
}

TEST_F(ModuleIOTest, AuthorChosenTypeSurvivesLosingItsLinks)
{
    CInstAllIn* pIn = In(kTemplateIn, 0, 0);
    m_pSub->UpdateConnectors();
    // Unlike SetType, SetOutputType records kTypeChosen. That flag is what keeps ConnInt when the
    // last link goes.
    pIn->SetOutputType(0, ConnInt);
    EXPECT_EQ(kTypeChosen, pIn->GetTypeFlags());
    CStandIn* pSink = new CStandIn(&s.Synth(), m_pSub, s.MakeKind({ ConnInt }, {}), 4, 0);
    m_pSub->GetContents()->AddInstance(pSink);
    CLink* pLink = m_pSub->AddLink(pIn, pSink, 0, 0);
    pLink->Detach(false);
    delete pLink;
    // Reports the lost link. An adopted type would fall back to ConnTemplate here; the chosen one
    // stays on the inner output and on the outer input.
    pIn->OnOutputLinkChanged(0);
    EXPECT_EQ(ConnInt, pIn->GetOutputAt(0)->GetType());
    EXPECT_EQ(ConnInt, m_pSub->GetInputAt(0)->GetType());
}

TEST_F(ModuleIOTest, FixedMonoInputAnnouncesOncePerPass)
{
    In(kMonoIn, 0, 0);
    m_pSub->UpdateConnectors();
    class CTypeListener : public CInst
    {
    public:
        using CInst::CInst;
        // Notes each type announced to it from the right, so the length of the list counts the
        // announcements.
        int R2L_SetInOutType(uint32_t passId, int type, int outIndex) override
        {
            heard.push_back(type);
            return 0;
        }
        std::vector<int> heard;
    };
    CTypeListener* pSource = s.Add<CTypeListener>(s.MakeKind({}, { ConnStream }));
    s.Link(pSource, 0, m_pSub, 0);
    // The change enters from the left with pass id 500, and the fixed input answers to the left
    // with its own type: the source hears ConnMono although its output is a ConnStream.
    m_pSub->L2R_LinkChanged(500, 0);
    ASSERT_EQ(std::vector<int>{ ConnMono }, pSource->heard);
    m_pSub->L2R_LinkChanged(500, 0);
    EXPECT_EQ(1u, pSource->heard.size()) << "the same pass id does nothing";
    EXPECT_TRUE(m_pSub->HasStreamId(500));
}

TEST_F(ModuleIOTest, ModuleAnswersForItsOuterConnectors)
{
    Out(76, 10, 0);     // Mono Out
    m_pSub->UpdateConnectors();
    struct Case { int glyph; bool expected; };
    const Case cases[] = { { 5, true }, { 7, true }, { 2, false } };     // Poly as Mono; Mono; Float
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, m_pSub->HasConnectorType(c.glyph)) << c.glyph;
    EXPECT_EQ(3, m_pSub->GetModeValue(3));
    EXPECT_EQ(0, m_pSub->GetModeValue(5));
    // The display name is the fixed word for modules and not the "Sub" given when it was placed.
    EXPECT_EQ(CString("Module"), m_pSub->GetDisplayName());
}
