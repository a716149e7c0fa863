// The component base: connectors made from a descriptor, the defaults of
// the operations, trigger ids and the trigger mode, the pass-stamped walks,
// stream-kind adoption and its reset, running and after-load lists, moves
// and the level query.
#include "SchematicTestSupport.h"

#include "settings/ProcessFlags.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace
{

// Records what reaches it.
class CProbeInst : public CInst
{
public:
    using CInst::CInst;

    // The base is not called, so a trigger ends at the probe.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override
    {
        triggers.push_back({ triggerId, inIndex });
        // The fan-out state is raised only while the trigger is being passed on, so it has to be
        // read here; after the call it is back to normal.
        fanOutSeen.push_back(InFanOut());
    }
    void L2R_LinkChanged(uint32_t passId, int inIndex) override
    {
        // Recorded before the base checks the pass id, so the list counts each arrival, including
        // one the base then stops.
        linkChanged.push_back(passId);
        CInst::L2R_LinkChanged(passId, inIndex);
    }
    int R2L_SetInOutType(uint32_t passId, int type, int outIndex) override
    {
        typeRequests.push_back({ passId, type });
        return CInst::R2L_SetInOutType(passId, type, outIndex);
    }
    void AfterDuplicate() override
    {
        afterDuplicate++;
        // The count is raised only around the call and must be read now. Without an engine -1 is
        // kept, which no real count can be mistaken for.
        duplicationCountSeen = GetSynth() ? GetSynth()->GetDuplicationCount() : -1;
    }
    void MoveTo(short x, short y, float scale) override
    {
        movedTo.push_back({ x, y });
        CInst::MoveTo(x, y, scale);
    }
    // Lets a test turn off the trigger that a new link causes.
    bool TriggerOnConnect(int inIndex) override { return triggerOnConnect; }

    std::vector<std::pair<uint32_t, int>> triggers;
    std::vector<bool> fanOutSeen;
    std::vector<uint32_t> linkChanged;
    std::vector<std::pair<uint32_t, int>> typeRequests;
    std::vector<std::pair<short, short>> movedTo;
    int afterDuplicate = 0;
    int duplicationCountSeen = 0;
    bool triggerOnConnect = true;
};

class InstTest : public testing::Test
{
protected:
    CTestSchematic s;
};

TEST_F(InstTest, ConnectorsComeFromTheDescriptorOutputsFirst)
{
    CSymbol* pKind = s.MakeKind({ ConnFloat, ConnInt }, { ConnString, ConnPoly, ConnMono });
    CInst* p = s.Add(pKind, 12, 7);
    ASSERT_EQ(3, p->GetOutputCount());
    ASSERT_EQ(2, p->GetInputCount());
    const int outTypes[] = { ConnString, ConnPoly, ConnMono };
    for (int j = 0; j < 3; j++)
    {
        EXPECT_EQ(j, p->GetOutputAt(j)->GetIndex());
        EXPECT_EQ(outTypes[j], p->GetOutputAt(j)->GetType());
        EXPECT_EQ(pKind->GetOutput(j), p->GetOutputAt(j)->GetDesc());
        EXPECT_EQ(p, p->GetOutputAt(j)->GetOwner());
    }
    EXPECT_EQ(ConnFloat, p->GetInputAt(0)->GetType());
    EXPECT_EQ(1, p->GetInputAt(1)->GetIndex());
    EXPECT_EQ(ConnInt, p->GetInputAt(1)->GetType());
    EXPECT_EQ(12, p->GetInputAt(1)->GetX());
    // The second input sits 5 units below the component's top: the first is at 3 and the pitch is
    // 2.
    EXPECT_EQ(7 + 5, p->GetInputAt(1)->GetY());
    EXPECT_EQ(12 + 6, p->GetOutputAt(0)->GetGridX());
    // An index outside the list, on either side, gives null instead of an error.
    EXPECT_EQ(nullptr, p->GetInputAt(2));
    EXPECT_EQ(nullptr, p->GetInputAt(-1));
    EXPECT_EQ(nullptr, p->GetOutputAt(3));
    EXPECT_EQ(nullptr, p->GetInputConnector(-1));
    // Generated code holds member addresses: components live in low memory.
    EXPECT_TRUE(IsLowAddress(p, sizeof(CInst)));
    EXPECT_TRUE(IsLowAddress(s.Module(), sizeof(CInstCustom)));
}

TEST_F(InstTest, ADeletedComponentsBlockServesTheNextOneAsANewComponent)
{
    // Components come from the low-memory pool: the block of a deleted one
    // is the next one of its size. Nothing of the old one may show through:
    // its links are gone from both ends, and the new one's lists are empty.
    CSymbol* pSource = s.MakeKind({}, { ConnFloat });
    CSymbol* pSink = s.MakeKind({ ConnFloat, ConnInt }, { ConnFloat });
    CInst* pFrom = s.Add(pSource);
    CProbeInst* pOld = s.Add<CProbeInst>(pSink);
    s.Link(pFrom, 0, pOld, 0);
    // One output is linked to both inputs, so the deletion has to remove two links from the same
    // list at the far end.
    s.Link(pFrom, 0, pOld, 1);
    ASSERT_EQ(2, pFrom->GetOutputAt(0)->GetLinkCount());
    const void* pOldBlock = pOld;
    // Removal does not delete the component; the test does that itself on the next line.
    s.Contents()->RemoveInst(pOld);
    delete pOld;
    EXPECT_EQ(0, pFrom->GetOutputAt(0)->GetLinkCount());

    CProbeInst* pNew = s.Add<CProbeInst>(pSink);
    // The block is sure to be reused only when the pool is in use, so the address is compared only
    // then. The checks that follow hold in either case.
    if (IsLowPoolActive())
    {
        EXPECT_EQ(pOldBlock, static_cast<const void*>(pNew));
    }
    EXPECT_TRUE(IsLowAddress(pNew, sizeof(CProbeInst)));
    ASSERT_EQ(2, pNew->GetInputCount());
    for (int i = 0; i < 2; i++)
    {
        EXPECT_EQ(0, pNew->GetInputAt(i)->GetLinkCount());
        EXPECT_EQ(pNew, pNew->GetInputAt(i)->GetOwner());
    }
    EXPECT_TRUE(pNew->triggers.empty());
    s.Link(pFrom, 0, pNew, 0);
    // Making the link through the helper triggers nothing; the float input sends its trigger when
    // it is told that its links changed.
    pNew->GetInputAt(0)->LinksChanged();
    ASSERT_EQ(1u, pNew->triggers.size());
    EXPECT_EQ(1, pFrom->GetOutputAt(0)->GetLinkCount());
    EXPECT_EQ(pNew, pFrom->GetOutputAt(0)->GetLink(0)->GetInput()->GetOwner());
}

TEST_F(InstTest, ModuleKindAndMissingDescriptorGiveNoConnectors)
{
    // The last argument makes it a module kind. The descriptor lists one input and one output, yet
    // no connectors are built from them.
    CSymbol* pModuleKind = s.MakeKind({ ConnFloat }, { ConnFloat }, 1);
    CInst* pModuleLike = s.Add(pModuleKind);
    EXPECT_EQ(0, pModuleLike->GetInputCount());
    EXPECT_EQ(0, pModuleLike->GetOutputCount());
    CInst* pBare = s.Add(nullptr);
    EXPECT_EQ(0, pBare->GetInputCount());
    EXPECT_FALSE(pBare->HasTag(""));
    EXPECT_FALSE(pBare->HasConnectorType(2));
    pBare->SetInputType(0, ConnInt);        // out of range: nothing
    EXPECT_FALSE(pBare->IsInputTemplate(0));
}

TEST_F(InstTest, DefaultsAnswerEmptyAndOnlyEditTextComplains)
{
    CInst* p = s.Add(s.MakeKind({ ConnFloat }, { ConnFloat }));
    // One id serves all the queries below, since none of these defaults depends on a fresh one.
    const uint32_t t = p->NewTriggerId();
    EXPECT_EQ(0.0f, p->R2L_GetFloat(t, 0));
    EXPECT_EQ(0, p->R2L_GetInt(t, 0));
    EXPECT_FALSE(p->R2L_GetBoolean(t, 0));
    EXPECT_TRUE(p->R2L_GetString(t, 0, nullptr).IsEmpty());
    EXPECT_EQ(nullptr, p->R2L_GetArea(t, 0));
    EXPECT_EQ(nullptr, p->R2L_GetFloatArray(t, 0));
    EXPECT_EQ(nullptr, p->R2L_GetPen(t, 8.0f, 0));
    EXPECT_EQ(nullptr, p->L2R_GetRule(t, 0));
    // Here -1 means no answer, because 0 could be taken for a real value.
    EXPECT_EQ(-1, p->L2R_GetMouseCursor(t, 0, 1, 1));
    EXPECT_EQ(-1, p->IsOutsideEditRect(3, 4));
    EXPECT_TRUE(p->TriggerOnConnect(0));
    EXPECT_FALSE(p->IsModule());
    EXPECT_EQ(2, p->GetModeCount());
    EXPECT_EQ(1, p->GetModeValue(0));
    EXPECT_EQ(2, p->GetModeValue(1));
    // The two modes have the values 1 and 2; an index past them gives 0.
    EXPECT_EQ(0, p->GetModeValue(2));
    EXPECT_TRUE(p->GetDisplayName().IsEmpty());
    // Bus defaults take their name by value and release it.
    for (int i = 0; i < 100; i++)
    {
        EXPECT_EQ(0.0f, p->R2L_BusGetFloat(CString('n', 300), t, 0));
        EXPECT_FALSE(p->R2L_GetVstCanDo(t, CString('c', 300), 0));
    }
    p->L2R_TriggerId(t, 0);
    p->L2R_MidiEvent(t, nullptr, 0);
    // Everything asked so far was answered silently, so the one message found later must come from
    // GetEditText.
    EXPECT_EQ(0u, s.Messages().GetCount());

    // The caller owns the returned array, even when it is empty.
    std::unique_ptr<CStringArray> pText(p->GetEditText());
    ASSERT_NE(nullptr, pText);
    EXPECT_EQ(0, pText->GetSize());
    const auto messages = s.Messages().GetMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_STREQ("Error: GetData", messages[0].text.GetString());
}

TEST_F(InstTest, TriggerIdsComeFromTheEngineOrTheProcessCounter)
{
    CSymbol* pKind = s.MakeKind({}, {});
    CInst* pInside = s.Add(pKind);
    const uint32_t a = pInside->NewTriggerId();
    EXPECT_EQ(a + 1, pInside->NewTriggerId());
    // Component and engine draw from the same counter, so ids from either source do not collide.
    EXPECT_EQ(a + 2, s.Synth().NewTriggerId());

    CInst outside(nullptr, nullptr, pKind, 0, 0);
    // Only differences are checked, because the process counter may have been used before this
    // test.
    const uint32_t first = outside.NewTriggerId();
    EXPECT_EQ(first + 1, outside.NewTriggerId());
    EXPECT_EQ(first + 2, outside.NewTriggerId());
    EXPECT_EQ(a + 3, pInside->NewTriggerId());         // the engine's counter is apart
}

TEST_F(InstTest, TriggerModeOneKeepsIds)
{
    CInst* p = s.Add(s.MakeKind({}, {}));
    uint32_t id = 5;
    // The argument is taken by reference: the new id is both returned and written back to the
    // variable.
    const uint32_t renewed = p->RenewTriggerId(id);
    EXPECT_NE(5u, renewed);
    EXPECT_EQ(renewed, id);
    EXPECT_TRUE(p->RenewsTriggerIds());

    s.Synth().GetLists().SetTriggerMode(1);
    id = 5;
    // In mode 1 the id is kept, so a trigger that comes round again still carries the id it
    // started with.
    EXPECT_EQ(5u, p->RenewTriggerId(id));
    EXPECT_EQ(5u, id);
    EXPECT_FALSE(p->RenewsTriggerIds());
    // The limits follow the engine's mode: 1000 and 10 in mode 1, 20 and 1 in mode 1000. They are
    // read without naming an engine, so the last mode set is the one that shows.
    EXPECT_EQ(1000, LinkPassLimits::GetPassLimit());
    EXPECT_EQ(10, LinkPassLimits::GetSecondLimit());
    s.Synth().GetLists().SetTriggerMode(1000);
    EXPECT_EQ(20, LinkPassLimits::GetPassLimit());
    EXPECT_EQ(1, LinkPassLimits::GetSecondLimit());

    // Without an engine the setting decides, and ids always stay.
    CInst outside(nullptr, nullptr, nullptr, 0, 0);
    id = 9;
    EXPECT_EQ(9u, outside.RenewTriggerId(id));
    // This answers from the setting, although RenewTriggerId just left the id as it was. Without
    // an engine the two do not go together.
    EXPECT_TRUE(outside.RenewsTriggerIds());
    SetTriggerLimitSetting(1);
    EXPECT_FALSE(outside.RenewsTriggerIds());
    // The setting belongs to the process and not to the fixture, so it is put back for the tests
    // that run later.
    SetTriggerLimitSetting(1000);
}

TEST_F(InstTest, FanOutCountIsRaisedWhileATriggerGoesToSeveralLinks)
{
    CSymbol* pSource = s.MakeKind({}, { ConnFloat, ConnFloat });
    CSymbol* pSink = s.MakeKind({ ConnFloat }, {});
    CInst* pFrom = s.Add(pSource);
    CProbeInst* pSinks[3] = { s.Add<CProbeInst>(pSink), s.Add<CProbeInst>(pSink), s.Add<CProbeInst>(pSink) };
    for (CProbeInst* pTo : pSinks)
        s.Link(pFrom, 0, pTo, 0);
    CProbeInst* pSingle = s.Add<CProbeInst>(pSink);
    // Output 1 has a single link and serves as the counterpart: a trigger through it must not
    // raise the count.
    s.Link(pFrom, 1, pSingle, 0);

    CInst outside(nullptr, nullptr, nullptr, 0, 0);
    // Without an engine there is no count to ask, and the answer is yes.
    EXPECT_TRUE(outside.InFanOut());                   // no engine
    EXPECT_FALSE(pFrom->InFanOut());

    pFrom->GetOutputAt(0)->L2R_TriggerId(77);
    for (CProbeInst* pTo : pSinks)
    {
        ASSERT_EQ(1u, pTo->triggers.size());
        EXPECT_EQ(77u, pTo->triggers[0].first);
        EXPECT_TRUE(pTo->fanOutSeen[0]);
    }
    // Each raise was matched by a lowering once the three links had been served.
    EXPECT_EQ(0, s.Synth().GetFanOutCount());
    pFrom->GetOutputAt(1)->L2R_TriggerId(78);
    ASSERT_EQ(1u, pSingle->fanOutSeen.size());
    EXPECT_FALSE(pSingle->fanOutSeen[0]);

    s.Synth().LowerFanOut();                           // never below 0
    EXPECT_EQ(0, s.Synth().GetFanOutCount());
}

TEST_F(InstTest, PassStampStopsASecondWalkWithTheSameId)
{
    CSymbol* pKind = s.MakeKind({ ConnStream }, { ConnStream });
    CProbeInst* pA = s.Add<CProbeInst>(pKind);
    CProbeInst* pB = s.Add<CProbeInst>(pKind);
    s.Link(pA, 0, pB, 0);
    pA->L2R_LinkChanged(500, 0);
    // The first call stamped component A with 500 and went on to B. This one finds the stamp and
    // ends at A, which also keeps a walk in a loop of links from running on.
    pA->L2R_LinkChanged(500, 0);
    EXPECT_EQ(1u, pB->linkChanged.size());             // B was reached once
    EXPECT_EQ(500u, pA->GetPassId());
    // A type adoption carrying the same id stops at once.
    pA->R2L_SetInOutType(500, ConnPoly, 0);
    EXPECT_EQ(ConnStream, pA->GetInputAt(0)->GetType());
}

TEST_F(InstTest, AnyStreamConnectorsAdoptStreamKinds)
{
    CSymbol* pKind = s.MakeKind({ ConnStream, ConnStreamBoolean, ConnFloat }, { ConnStream, ConnStreamBoolean });
    CSymbol* pUpKind = s.MakeKind({}, { ConnStream });
    CProbeInst* p = s.Add<CProbeInst>(pKind);
    CProbeInst* pUp0 = s.Add<CProbeInst>(pUpKind);
    CProbeInst* pUp1 = s.Add<CProbeInst>(pUpKind);
    s.Link(pUp0, 0, p, 0);
    s.Link(pUp1, 0, p, 1);

    // A plain any-stream connector takes Poly, the boolean one takes the boolean form of it, and
    // the Float connector is left alone.
    p->R2L_SetInOutType(600, ConnPoly, 0);
    EXPECT_EQ(ConnPoly, p->GetInputAt(0)->GetType());
    EXPECT_EQ(ConnPolyBoolean, p->GetInputAt(1)->GetType());
    EXPECT_EQ(ConnFloat, p->GetInputAt(2)->GetType());
    EXPECT_EQ(ConnPoly, p->GetOutputAt(0)->GetType());
    EXPECT_EQ(ConnPolyBoolean, p->GetOutputAt(1)->GetType());
    // Changed inputs pass the adoption upstream with the same id.
    ASSERT_EQ(1u, pUp0->typeRequests.size());
    EXPECT_EQ((std::pair<uint32_t, int>(600, ConnPoly)), pUp0->typeRequests[0]);
    ASSERT_EQ(1u, pUp1->typeRequests.size());
    EXPECT_EQ(ConnPolyBoolean, pUp1->typeRequests[0].second);

    // A new id is needed: with 600 the walk would stop at once, as the component already carries
    // that stamp.
    p->R2L_SetInOutType(601, ConnPolyBoolean, 0);
    EXPECT_EQ(ConnPolyBoolean, p->GetInputAt(0)->GetType());  // inputs take boolean kinds unchanged
    EXPECT_EQ(ConnPolyBoolean, p->GetInputAt(1)->GetType());
    EXPECT_EQ(ConnPoly, p->GetOutputAt(0)->GetType());         // outputs map both ways
    EXPECT_EQ(ConnPolyBoolean, p->GetOutputAt(1)->GetType());
    EXPECT_EQ(2u, pUp0->typeRequests.size());                  // input 0 changed again
    // Input 1 already had the requested kind. Only a changed input passes the request on, so its
    // source hears nothing.
    EXPECT_EQ(1u, pUp1->typeRequests.size());                  // input 1 did not

    p->R2L_SetInOutType(602, ConnStream, 0);
    EXPECT_EQ(ConnStream, p->GetOutputAt(0)->GetType());
    EXPECT_EQ(ConnStreamBoolean, p->GetOutputAt(1)->GetType());
    // Input 1 ends with the plain kind, not the boolean one it was made with, while output 1 is
    // mapped to its boolean form.
    EXPECT_EQ(ConnStream, p->GetInputAt(1)->GetType());
}

TEST_F(InstTest, LosingTheLastLinkResetsAdoptedKindsBothWays)
{
    CSymbol* pKind = s.MakeKind({ ConnStream, ConnStreamBoolean }, { ConnStream, ConnStream });
    CSymbol* pUpKind = s.MakeKind({}, { ConnStream });
    CSymbol* pDownKind = s.MakeKind({ ConnStream }, {});
    CProbeInst* p = s.Add<CProbeInst>(pKind);
    CProbeInst* pUp = s.Add<CProbeInst>(pUpKind);
    CProbeInst* pDown0 = s.Add<CProbeInst>(pDownKind);
    CProbeInst* pDown0b = s.Add<CProbeInst>(pDownKind);
    CProbeInst* pDown1 = s.Add<CProbeInst>(pDownKind);
    s.Link(pUp, 0, p, 0);
    CLink* pFirst = s.Link(p, 0, pDown0, 0);
    CLink* pSecond = s.Link(p, 0, pDown0b, 0);
    s.Link(p, 1, pDown1, 0);
    p->R2L_SetInOutType(700, ConnPoly, 0);
    ASSERT_EQ(ConnPoly, p->GetOutputAt(0)->GetType());
    // Linking and the adoption above may have left entries. They are cleared so that what follows
    // counts the removals only.
    pUp->typeRequests.clear();
    pDown1->linkChanged.clear();

    // Removing a link that leaves the output linked changes nothing.
    pFirst->Detach(true);
    delete pFirst;
    EXPECT_EQ(ConnPoly, p->GetOutputAt(0)->GetType());
    EXPECT_TRUE(pUp->typeRequests.empty());

    pSecond->Detach(true);
    delete pSecond;
    EXPECT_EQ(ConnStream, p->GetOutputAt(0)->GetType());
    // Output 1 is reset too, although it still has its link to the third sink. One output losing
    // its last link resets the whole component.
    EXPECT_EQ(ConnStream, p->GetOutputAt(1)->GetType());
    EXPECT_EQ(ConnStream, p->GetInputAt(0)->GetType());
    // The reset restores the kind from the descriptor, so the boolean input gets its boolean form
    // back.
    EXPECT_EQ(ConnStreamBoolean, p->GetInputAt(1)->GetType());
    ASSERT_EQ(1u, pUp->typeRequests.size());
    EXPECT_EQ(ConnStream, pUp->typeRequests[0].second);
    // Downstream, through the other any-stream output, with the same id.
    ASSERT_FALSE(pDown1->linkChanged.empty());
    // Both directions belong to one pass. With the same id, a component reachable both ways is
    // handled once.
    EXPECT_EQ(pUp->typeRequests[0].first, pDown1->linkChanged[0]);
}

TEST_F(InstTest, NewLinkOnAValueInputTriggersIt)
{
    CSymbol* pSource = s.MakeKind({}, { ConnFloat, ConnPoly });
    CSymbol* pSink = s.MakeKind({ ConnFloat, ConnPoly, ConnTemplate }, {});
    CInst* pFrom = s.Add(pSource);
    CProbeInst* pTo = s.Add<CProbeInst>(pSink);
    s.Link(pFrom, 0, pTo, 0);
    s.Link(pFrom, 1, pTo, 1);
    s.Link(pFrom, 0, pTo, 2);
    // The links alone send nothing, so each input is told of the change by hand.
    for (int i = 0; i < 3; i++)
        pTo->GetInputAt(i)->LinksChanged();
    // The Poly input carries a stream and the Template input has no settled type, so neither is
    // triggered.
    ASSERT_EQ(1u, pTo->triggers.size());               // the Float input only
    EXPECT_EQ(0, pTo->triggers[0].second);

    pTo->triggerOnConnect = false;
    pTo->GetInputAt(0)->LinksChanged();
    EXPECT_EQ(1u, pTo->triggers.size());

    // Without an engine nothing happens at all.
    CProbeInst outside(nullptr, nullptr, pSink, 0, 0);
    outside.GetInputAt(0)->LinksChanged();
    EXPECT_TRUE(outside.triggers.empty());
    // The link walk is skipped along with the trigger.
    EXPECT_TRUE(outside.linkChanged.empty());
}

TEST_F(InstTest, ConnectorNamesTypesAndColours)
{
    CSymbol* pKind = s.MakeKind({ ConnFloat }, { ConnTemplate });
    // The help text is set on the descriptor after the kind was made; an input without a label of
    // its own shows it.
    static_cast<CSymbInput*>(pKind->m_inputs[0])->m_helpText = "Value";
    CInst* p = s.Add(pKind);
    CInstInput* pIn = p->GetInputAt(0);
    EXPECT_STREQ("Value", pIn->GetName().GetString());
    pIn->SetLabel("Mine");
    EXPECT_STREQ("Mine", pIn->GetName().GetString());
    // An empty label counts as none, so the name falls back to the descriptor's text.
    pIn->SetLabel("");
    EXPECT_STREQ("Value", pIn->GetName().GetString());
    EXPECT_TRUE(p->GetOutputAt(0)->GetName().IsEmpty());

    // -1 stands for a type that has not changed yet, as 0 is a type an input can really be given,
    // as further down.
    EXPECT_EQ(-1, pIn->GetPreviousType());
    p->SetInputType(0, ConnInt);
    EXPECT_EQ(ConnFloat, pIn->GetPreviousType());
    EXPECT_EQ(ConnInt, pIn->GetType());
    EXPECT_EQ(3, pIn->GetGlyphIndex());
    int a = -1, r = -1, g = -1, b = -1;
    EXPECT_TRUE(pIn->GetColour(&a, &r, &g, &b));
    EXPECT_EQ(128, a);
    EXPECT_EQ(192, g);
    EXPECT_TRUE(p->IsOutputTemplate(0));
    EXPECT_EQ(0, p->GetOutputAt(0)->GetGlyphIndex());  // a kind's own descriptor
    p->SetOutputType(0, ConnPoly);
    EXPECT_EQ(6, p->GetOutputAt(0)->GetGlyphIndex());  // a template's
    p->SetInputType(0, 0);                             // no template: no descriptor
    EXPECT_EQ(0, pIn->GetType());
    EXPECT_FALSE(pIn->GetColour(&a, &r, &g, &b));
    // The failed call leaves its output arguments alone, so a caller must look at the result
    // before using them.
    EXPECT_EQ(128, a);                                  // untouched
}

TEST_F(InstTest, LinkedTypesAreReadAcrossLinks)
{
    CSymbol* pSource = s.MakeKind({}, { ConnInt });
    CSymbol* pSink = s.MakeKind({ ConnTemplate, ConnBoolean }, {});
    CInst* pFrom = s.Add(pSource);
    CInst* pTo = s.Add(pSink);
    EXPECT_EQ(0, pTo->GetInputAt(0)->GetSourceType());
    EXPECT_EQ(0, pFrom->GetOutputAt(0)->GetLinkedInputType(0));
    s.Link(pFrom, 0, pTo, 0);
    s.Link(pFrom, 0, pTo, 1);
    EXPECT_EQ(ConnInt, pTo->GetInputAt(0)->GetSourceType());
    // Link 0 ends at the Template input, yet the answer is Boolean, the type of the input at the
    // other link.
    EXPECT_EQ(ConnBoolean, pFrom->GetOutputAt(0)->GetLinkedInputType(0));   // Template asks on
}

TEST_F(InstTest, RunningAndAfterLoadLists)
{
    CSymbol* pKind = s.MakeKind({}, {});
    CProbeInst* p = s.Add<CProbeInst>(pKind);
    p->AddToRunningList();
    ASSERT_EQ(1u, s.Module()->GetRunningList().size());
    p->RemoveFromRunningList();
    EXPECT_TRUE(s.Module()->GetRunningList().empty());
    SetApplicationMode(true);
    p->AddToRunningList();
    // The mode is global, so it is switched back right after the one call it is meant for.
    SetApplicationMode(false);
    EXPECT_TRUE(s.Module()->GetRunningList().empty());

    p->RegisterAfterLoad();                            // not loading: nothing
    s.Synth().SetLoading(true);
    // Registration counts only while the engine is loading. The callback itself runs later, in
    // RunAfterLoad, when the loading flag is already off.
    p->RegisterAfterLoad();
    s.Synth().SetLoading(false);
    s.Synth().RunAfterLoad();
    EXPECT_EQ(1, p->afterDuplicate);
    s.Synth().RunAfterLoad();                          // the list was emptied
    EXPECT_EQ(1, p->afterDuplicate);

    p->AfterDuplicateCounted();
    // The count is 1 during the callback and 0 after it, so code that runs inside can tell that a
    // duplication is under way.
    EXPECT_EQ(1, p->duplicationCountSeen);
    EXPECT_EQ(0, s.Synth().GetDuplicationCount());
}

TEST_F(InstTest, MovesAndTheCurrentModule)
{
    CProbeInst* p = s.Add<CProbeInst>(s.MakeKind({}, {}), 10, 20);
    p->MoveBy(3, -4, 8.0f);
    EXPECT_EQ(13, p->GetX());
    EXPECT_EQ(16, p->GetY());
    p->OffsetAndPlace(2, 2, 8.0f);
    // One entry after two moves: MoveBy changes the position directly, while OffsetAndPlace goes
    // through the virtual MoveTo. From (13, 16) an offset of 2 gives (15, 18).
    ASSERT_EQ(1u, p->movedTo.size());                  // the override sees the move
    EXPECT_EQ((std::pair<short, short>(15, 18)), p->movedTo[0]);
    EXPECT_EQ(15, p->GetX());

    EXPECT_FALSE(p->IsInCurrentModule());
    s.Synth().SetCurrentModule(s.Module());
    EXPECT_TRUE(p->IsInCurrentModule());
    EXPECT_FALSE(p->IsDocumentClosing());
}

TEST_F(InstTest, LevelFollowsTagsThenConnectorGlyphs)
{
    CSymbol* pHighView = s.MakeKind({ ConnView }, {});
    pHighView->m_tags.Add("high");
    CSymbol* pMaths = s.MakeKind({ ConnFloat }, {});
    pMaths->m_tags.Add("Maths");
    CSymbol* pPlainView = s.MakeKind({ ConnView }, {});
    CSymbol* pPlainFloat = s.MakeKind({ ConnFloat }, { ConnFloat });
    CSymbol* pMonoInt = s.MakeKind({}, { ConnMonoInt });
    // The tag decides first: a View input alone gives false, as the plain one below shows, but
    // "high" turns it round. "Maths" does the opposite to a Float input, which alone would give
    // true.
    EXPECT_TRUE(s.Add(pHighView)->IsHighLevel());
    EXPECT_FALSE(s.Add(pMaths)->IsHighLevel());
    EXPECT_FALSE(s.Add(pPlainView)->IsHighLevel());
    EXPECT_TRUE(s.Add(pPlainFloat)->IsHighLevel());
    EXPECT_FALSE(s.Add(pMonoInt)->IsHighLevel());
    // With no descriptor there is neither a tag nor a connector to lower the level, so the answer
    // is true.
    EXPECT_TRUE(s.Add(nullptr)->IsHighLevel());
}

}
