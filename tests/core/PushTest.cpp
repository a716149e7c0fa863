// Pushes: the trigger with the engine's fan-out count and the stream-
// constant lanes it refreshes (data area and voice source), the orders of
// the view pushes, the answers of the pushes that answer, and the fan-out of
// a timed event that keeps its value for every receiver.
#include "EventTestSupport.h"

#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "core/MouseEvent.h"
#include "core/StreamInitContext.h"
#include "core/VoiceSource.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// A Float source whose value the test sets.
class CFloatSource : public CInst
{
public:
    using CInst::CInst;
    float R2L_GetFloat(uint32_t, int) override { return value; }
    float value = 0.0f;
};

// Records the engine's fan-out count as each trigger arrives, and passes
// the trigger on through output 0 when it has one.
class CFanOutProbe : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override
    {
        seen.push_back(GetSynth()->GetFanOutCount());
        if (CInstOutput* pOut = GetOutputAt(0))
            pOut->L2R_TriggerId(triggerId);
    }
    std::vector<int> seen;
};

TEST(FanOutTest, CountRisesWhileOneTriggerGoesToSeveralLinks)
{
    CTestSchematic s;
    auto* pSource = s.Add<CFloatSource>(s.MakeKind({}, { ConnFloat }));
    CFanOutProbe* probes[3];
    for (auto*& p : probes)
    {
        p = s.Add<CFanOutProbe>(s.MakeKind({ ConnFloat }, { ConnFloat }));
        s.Link(pSource, 0, p, 0);
    }
    // The second probe fans out again to two probes of its own.
    CFanOutProbe* inner[2];
    for (auto*& p : inner)
    {
        p = s.Add<CFanOutProbe>(s.MakeKind({ ConnFloat }, {}));
        s.Link(probes[1], 0, p, 0);
    }
    const int before = s.Synth().GetFanOutCount();
    pSource->GetOutputAt(0)->L2R_TriggerId(s.Synth().NewTriggerId());
    for (auto* p : probes)
        EXPECT_EQ((std::vector<int> { before + 1 }), p->seen);
    for (auto* p : inner)
        EXPECT_EQ((std::vector<int> { before + 2 }), p->seen);
    EXPECT_EQ(before, s.Synth().GetFanOutCount());

    // One link: no fan-out.
    auto* pSingle = s.Add<CFloatSource>(s.MakeKind({}, { ConnFloat }));
    auto* pProbe = s.Add<CFanOutProbe>(s.MakeKind({ ConnFloat }, {}));
    s.Link(pSingle, 0, pProbe, 0);
    pProbe->seen.clear();
    pSingle->GetOutputAt(0)->L2R_TriggerId(s.Synth().NewTriggerId());
    EXPECT_EQ((std::vector<int> { before }), pProbe->seen);
}

// ---- Stream-constant lanes

// A stream consumer that reads its Mono input's lanes when it is triggered
// through its Float input 1: the lanes it sees are those before the refresh.
class CLaneReader : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t, int) override
    {
        if (pLanes)
            std::memcpy(seen, pLanes, sizeof(seen));
    }
    const float* pLanes = nullptr;
    float seen[4] = {};
};

class StreamConstTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pSource = s.Add<CFloatSource>(s.MakeKind({}, { ConnFloat }));
        m_pReader = s.Add<CLaneReader>(s.MakeKind({ ConnMono, ConnFloat }, {}));
        s.Link(m_pSource, 0, m_pReader, 0);
        s.Link(m_pSource, 0, m_pReader, 1);
        m_pProcess = new CSoundProcess(nullptr, 8192);
    }
    void TearDown() override
    {
        if (m_pProcess)
            m_pProcess->Destroy(nullptr);
    }
    // One compile: offsets from 4192, then the sound initialisation.
    void Compile(uint32_t pass)
    {
        int offset = CSoundProcess::kFirstFreeOffset;
        m_pReader->GetInputAt(0)->R2L_AllocateOffsets(pass, offset);
        m_pReader->GetInputAt(0)->R2L_InitSound(pass + 1, m_pProcess, 0);
    }
    const float* Lanes()
    {
        return reinterpret_cast<const float*>(m_pProcess->GetDataArea() + m_pReader->GetInputAt(0)->R2L_GetOffset());
    }

    CTestSchematic s;
    CFloatSource* m_pSource = nullptr;
    CLaneReader* m_pReader = nullptr;
    CSoundProcess* m_pProcess = nullptr;
};

TEST_F(StreamConstTest, TriggerRefreshesAllFourLanesAfterTheReceivers)
{
    m_pSource->value = 0.25f;
    Compile(7000);
    EXPECT_EQ(CSoundProcess::kFirstFreeOffset, m_pReader->GetInputAt(0)->R2L_GetOffset());
    const float* pLanes = Lanes();
    for (int lane = 0; lane < 4; lane++)
        EXPECT_EQ(0.25f, pLanes[lane]);

    m_pReader->pLanes = pLanes;
    m_pSource->value = 0.5f;
    m_pSource->GetOutputAt(0)->L2R_TriggerId(s.Synth().NewTriggerId());
    for (int lane = 0; lane < 4; lane++)
    {
        EXPECT_EQ(0.25f, m_pReader->seen[lane]);     // the receiver ran first
        EXPECT_EQ(0.5f, pLanes[lane]);
    }
}

TEST_F(StreamConstTest, AGoneSoundProcessIsNoLongerWritten)
{
    m_pSource->value = 1.0f;
    Compile(7100);
    m_pProcess->Destroy(nullptr);       // tells the output to forget it
    m_pProcess = nullptr;
    m_pSource->value = 2.0f;
    // Under the address sanitizer a write into the freed area would fail here.
    m_pSource->GetOutputAt(0)->L2R_TriggerId(s.Synth().NewTriggerId());
    EXPECT_EQ(2.0f, m_pSource->GetOutputAt(0)->GetStreamConstValue());
}

TEST_F(StreamConstTest, AnOutputGoneBeforeItsSoundProcessIsForgotten)
{
    Compile(7200);
    // The source goes (with its output) while the voice group stays: the
    // group's later clear must not reach the freed output.
    s.Contents()->RemoveInst(m_pSource);
    delete m_pSource;
    m_pSource = nullptr;
    m_pProcess->Clear(nullptr);
}

TEST_F(StreamConstTest, EachPassRunsOncePerPassId)
{
    CInstOutput* pOut = m_pSource->GetOutputAt(0);
    int offset = 5000;
    pOut->R2L_AllocateOffsets(1, offset);
    pOut->R2L_AllocateOffsets(1, offset);
    EXPECT_EQ(5016, offset);
    EXPECT_EQ(5000, pOut->R2L_GetOffset());

    StreamInitContext context;
    context.Reset();
    context.m_firstPassId = 2;
    pOut->R2L_InitData(2, &context);
    pOut->R2L_InitData(2, &context);
    pOut->R2L_InitData(3, &context);     // the second sending of the same compile
    EXPECT_EQ(1u, context.m_constantOutputs.size());

    EXPECT_NE(nullptr, pOut->R2L_InitSound(4, m_pProcess, 0));
    // A second call with the same pass id answers the record, not the lanes.
    EXPECT_NE(static_cast<void*>(m_pProcess->GetDataArea() + 5000), pOut->R2L_InitSound(4, m_pProcess, 0));
}

TEST(StreamConstOwnerTest, OtherTypesPassTheStreamPassesToTheirOwner)
{
    struct COwner : public CInst
    {
        using CInst::CInst;
        void R2L_AllocateOffsets(uint32_t, int& offset, int outIndex) override { asked = outIndex; offset += 32; }
        int R2L_GetOffset(int outIndex) override { return 100 + outIndex; }
        int asked = -1;
    };
    CTestSchematic s;
    auto* pOwner = s.Add<COwner>(s.MakeKind({}, { ConnString, ConnMono }));
    for (int index : { 0, 1 })
    {
        CInstOutput* pOut = pOwner->GetOutputAt(static_cast<short>(index));
        int offset = 0;
        pOut->R2L_AllocateOffsets(1, offset);
        EXPECT_EQ(index, pOwner->asked);
        EXPECT_EQ(32, offset);
        EXPECT_EQ(100 + index, pOut->R2L_GetOffset());
        pOut->L2R_TriggerId(s.Synth().NewTriggerId());
        EXPECT_EQ(0.0f, pOut->GetStreamConstValue());     // no record
    }
}

// ---- A voice source's lanes

class CTestVoiceSource : public CInst, public CVoiceSourceLanes
{
public:
    using CInst::CInst;
    ~CTestVoiceSource() override
    {
        if (GetSynth())
            GetSynth()->RemoveVoiceSource(this);
    }
    void SetConstantLanes(int offset, float value) override { writes.push_back({ offset, value }); }
    std::vector<std::pair<int, float>> writes;
};

// The root of a poly section: it prepares its section by allocating the
// offsets of its input while the engine prepares poly sections.
class CTestPolyToMono : public CInst
{
public:
    using CInst::CInst;
    ~CTestPolyToMono() override
    {
        if (GetSynth())
            GetSynth()->RemovePolyToMono(this);
    }
    void vPrepare(uint32_t passId, int* /*pOffset*/) override
    {
        int counter = 6000;
        GetInputAt(0)->R2L_AllocateOffsets(passId, counter);
    }
};

TEST(VoiceSourceTest, TriggerWritesIntoTheVoicesOfAListedSource)
{
    CTestSchematic s;
    auto* pSource = s.Add<CFloatSource>(s.MakeKind({}, { ConnFloat }));
    auto* pSection = s.Add<CTestPolyToMono>(s.MakeKind({ ConnPoly }, {}));
    s.Link(pSource, 0, pSection, 0);
    auto* pVoices = s.Add<CTestVoiceSource>(s.MakeKind({}, {}, 13));
    s.Synth().AddVoiceSource(pVoices);
    s.Synth().AddPolyToMono(pSection);

    s.Synth().RecompileRunningOutput(false);         // prepares the poly sections
    StreamInitContext context;
    context.Reset();
    context.m_pVoiceSource = pVoices;
    pSection->GetInputAt(0)->R2L_InitData(s.Synth().NewTriggerId(), &context);
    ASSERT_EQ(1u, context.m_constantOutputs.size());

    pSource->value = 0.75f;
    pSource->GetOutputAt(0)->L2R_TriggerId(s.Synth().NewTriggerId());
    EXPECT_EQ((std::vector<std::pair<int, float>> { { 6000, 0.75f } }), pVoices->writes);

    // The template of later voices gets the value through WriteStreamConst.
    alignas(16) uint8_t templateData[6016] = {};
    EXPECT_EQ(templateData + 6000, context.m_constantOutputs[0]->WriteStreamConst(templateData, true));
    EXPECT_EQ(0.75f, *reinterpret_cast<float*>(templateData + 6012));

    // A source the engine no longer lists gets nothing.
    s.Synth().RemoveVoiceSource(pVoices);
    pSource->GetOutputAt(0)->L2R_TriggerId(s.Synth().NewTriggerId());
    EXPECT_EQ(1u, pVoices->writes.size());
}

// ---- Other pushes

// A view component: answers hit tests and mouse events as told and records
// the order in which they reach it.
class CViewProbe : public CInst
{
public:
    using CInst::CInst;
    bool L2R_HitTest(int, uint32_t, float, float, int) override
    {
        order->push_back(name);
        return hit;
    }
    void L2R_Mouse(uint32_t, MouseEvent* pEvent, int) override
    {
        order->push_back(name);
        if (stops)
            pEvent->m_stop = 1;
    }
    CObject* L2R_GetRule(uint32_t, int) override
    {
        order->push_back(name);
        return reinterpret_cast<CObject*>(this);
    }
    bool L2R_AmIRunning(uint32_t, int) override
    {
        order->push_back(name);
        return running;
    }
    int L2R_SetNProgs(int count, int) override { return count + name; }
    char name = '?';
    bool hit = false;
    bool stops = false;
    bool running = false;
    std::string* order = nullptr;
};

class ViewPushTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pSource = s.Add(s.MakeKind({}, { ConnView }));
        for (char name : { 'a', 'b' })
        {
            auto* p = s.Add<CViewProbe>(s.MakeKind({ ConnView }, {}));
            p->name = name;
            p->order = &m_order;
            s.Link(m_pSource, 0, p, 0);
            m_views.push_back(p);
        }
    }
    CInstOutput* Out() { return m_pSource->GetOutputAt(0); }

    CTestSchematic s;
    CInst* m_pSource = nullptr;
    std::vector<CViewProbe*> m_views;
    std::string m_order;
};

TEST_F(ViewPushTest, HitTestsAndMouseEventsGoFromTheLastLink)
{
    m_views[1]->hit = true;
    EXPECT_TRUE(Out()->L2R_HitTest(0, 1, 0, 0));
    EXPECT_EQ("b", m_order);

    m_order.clear();
    m_views[1]->hit = false;
    EXPECT_FALSE(Out()->L2R_HitTest(0, 2, 0, 0));
    EXPECT_EQ("ba", m_order);

    m_order.clear();
    MouseEvent event {};
    event.m_kind = MouseMove;
    m_views[1]->stops = true;
    Out()->L2R_Mouse(3, &event);
    EXPECT_EQ("b", m_order);        // the upper view took it; the lower is not asked
}

TEST_F(ViewPushTest, AnswersFollowTheirRules)
{
    EXPECT_EQ(m_views[0], reinterpret_cast<CViewProbe*>(Out()->L2R_GetRule(1)));
    EXPECT_EQ("a", m_order);        // the first link only

    m_order.clear();
    m_views[0]->running = true;
    EXPECT_TRUE(Out()->L2R_AmIRunning(2));
    EXPECT_EQ("ab", m_order);       // every link is asked

    EXPECT_EQ(10 + 'b', Out()->L2R_SetNProgs(10));     // the last link's answer
}

// A receiver that reads the string event and changes it.
class CEditingReceiver : public CInst
{
public:
    using CInst::CInst;
    void T_Event(CTimedEventBase* pEvent, int) override
    {
        received.push_back(pEvent->GetString());
        pEvent->SetString("changed");
    }
    std::vector<CString> received;
};

TEST(TimedEventFanOutTest, EveryReceiverGetsTheValueAsSent)
{
    CTestSchematic s;
    CInst* pSource = s.Add(s.MakeKind({}, { ConnString }));
    auto* pFirst = s.Add<CEditingReceiver>(s.MakeKind({ ConnString }, {}));
    auto* pSecond = s.Add<CEditingReceiver>(s.MakeKind({ ConnString }, {}));
    s.Link(pSource, 0, pFirst, 0);
    s.Link(pSource, 0, pSecond, 0);
    CTimedEventString event("sent");
    event.SetOutput(pSource->GetOutputAt(0));
    event.Run();
    EXPECT_EQ((std::vector<CString> { "sent" }), pFirst->received);
    EXPECT_EQ((std::vector<CString> { "sent" }), pSecond->received);

    // With one link the event passes unchanged, edits and all.
    CInst* pLone = s.Add(s.MakeKind({}, { ConnString }));
    auto* pOnly = s.Add<CEditingReceiver>(s.MakeKind({ ConnString }, {}));
    s.Link(pLone, 0, pOnly, 0);
    CTimedEventString single("one");
    single.SetOutput(pLone->GetOutputAt(0));
    single.Run();
    EXPECT_EQ(CString("changed"), single.GetString());
}

}
