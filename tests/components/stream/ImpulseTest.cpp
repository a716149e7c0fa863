// The Impulse through the engine: the one-sample pulse after each compile,
// the voice group each compile starts and hands downstream, the started and
// idle cycle, and its life as a voice source of the engine.
#include "audio/SoundProcess.h"
#include "catalogue/SymbolLibrary.h"
#include "components/stream/OscImpulse.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A pass-through stream component that behaves as a member of a poly
// section towards voice sources: it adds itself to the compile list, and it
// joins every voice group it is handed (leaving it again when it goes).
class CVoiceRecorder : public CTestCodeInst
{
public:
    struct CCall
    {
        std::string what;
        CSoundProcess* pVoices;
        int lane;
    };

    using CTestCodeInst::CTestCodeInst;
    ~CVoiceRecorder() override
    {
        for (CSoundProcess* pVoices : m_attached)
            pVoices->RemoveInst(this);
    }

    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override
    {
        if (passId != m_listPass)
            pList->Add(this);
        CTestCodeInst::L2R_GetCompileInsts(pList, passId, inIndex);
    }
    void PolyHook35(uint32_t /*passId*/, CSoundProcess* pVoices, int lane) override
    {
        m_calls.push_back({ "start", pVoices, lane });
    }
    void AttachVoices(CSoundProcess* pVoices) override
    {
        m_calls.push_back({ "attach", pVoices, -1 });
        pVoices->AddInst(this);
        m_attached.push_back(pVoices);
    }
    void DetachVoices(CSoundProcess* pVoices) override
    {
        m_calls.push_back({ "detach", pVoices, -1 });
        m_attached.erase(std::remove(m_attached.begin(), m_attached.end(), pVoices), m_attached.end());
    }

    int Count(const char* what) const
    {
        return int(std::count_if(m_calls.begin(), m_calls.end(), [&](const CCall& c) { return c.what == what; }));
    }

    std::vector<CCall> m_calls;
    std::vector<CSoundProcess*> m_attached;
};

// One audio block's lane update, as the engine's block processing runs it.
void RunBlockUpdateOf(CSynth& synth)
{
    CGlobalAudioLock lock;
    synth.UpdateSoundProcesses(64);
}

const CLanes kOnes = { 1.0f, 1.0f, 1.0f, 1.0f };
const CLanes kZeros = { 0.0f, 0.0f, 0.0f, 0.0f };

// Impulse -> recorder (pass-through) -> sink.
class ImpulseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pKind = GetSymbolByKind(36);
        ASSERT_NE(nullptr, m_pKind);
        m_pImpulse = h.Add<CInstDynImpulse>(m_pKind);
        ASSERT_NE(nullptr, m_pImpulse->GetCodeObject()) << m_pImpulse->GetBuildError().GetString();
        m_pRecorder = AddRecorder();
        m_pSink = h.AddSink();
        ASSERT_NE(nullptr, h.Link(m_pImpulse, 0, m_pRecorder, 0));
        ASSERT_NE(nullptr, h.Link(m_pRecorder, 0, m_pSink, 0));
    }

    CVoiceRecorder* AddRecorder()
    {
        auto* p = h.Add<CVoiceRecorder>(h.MakeMonoKind(1, 1));
        EXPECT_TRUE(p->SetText("movaps xmm0,in0;movaps out0,xmm0;"));
        return p;
    }

    // The one group the Impulse has started; null (and a failure) otherwise.
    CSoundProcess* OnlyGroup()
    {
        EXPECT_EQ(1u, m_pImpulse->GetVoiceGroups().size());
        return m_pImpulse->GetVoiceGroups().size() == 1 ? m_pImpulse->GetVoiceGroups()[0] : nullptr;
    }

    void RunBlockUpdate() { RunBlockUpdateOf(h.Synth()); }

    CStreamHarness h;
    CSymbol* m_pKind = nullptr;
    CInstDynImpulse* m_pImpulse = nullptr;
    CVoiceRecorder* m_pRecorder = nullptr;
    CTestStreamSink* m_pSink = nullptr;
};

TEST_F(ImpulseTest, EveryCompileGivesOneSampleOfOneThenZeros)
{
    EXPECT_EQ(CString("Impulse"), m_pImpulse->GetDisplayName());
    EXPECT_EQ(CString("Generates an impulse signal. This has a value of one as the first sample and zero for all others"),
              m_pImpulse->GetDescription());
    for (int compile = 0; compile < 3; compile++)
    {
        ASSERT_TRUE(h.Compile()) << "compile " << compile;
        const std::vector<CLanes> out = h.RunAndRecordSink(m_pSink, 8, 0);
        EXPECT_EQ(kOnes, out[0]) << "compile " << compile;
        for (size_t n = 1; n < out.size(); n++)
            EXPECT_EQ(kZeros, out[n]) << "compile " << compile << ", sample " << n;
        // The counter running on (or wrapping back) brings no second pulse.
        for (const CLanes& lanes : h.RunAndRecordSink(m_pSink, 8, 0))
            EXPECT_EQ(kZeros, lanes) << "compile " << compile;
    }
}

TEST_F(ImpulseTest, ACompileStartsOneVoiceGroupAndHandsItDownstream)
{
    EXPECT_TRUE(h.Synth().IsCompiledInst(m_pImpulse));
    EXPECT_FALSE(m_pImpulse->IsStarted());
    const int activeBefore = h.Synth().GetActiveSoundProcessCount();

    ASSERT_TRUE(h.Compile());
    EXPECT_TRUE(m_pImpulse->IsStarted());
    CSoundProcess* pVoices = OnlyGroup();
    ASSERT_NE(nullptr, pVoices);
    EXPECT_NE(h.Program().GetSoundProcess(), pVoices) << "a group of its own, not the program's";
    EXPECT_EQ(activeBefore + 1, h.Synth().GetActiveSoundProcessCount()) << "the group joins the active groups";

    // Lane 0 started and released at once: busy, not held, voice id 3000.
    EXPECT_EQ(CInstDynImpulse::kVoiceId, pVoices->GetVoiceId(0));
    EXPECT_EQ(0, pVoices->GetAge(0));
    EXPECT_FALSE(pVoices->IsStarted(0));
    EXPECT_FALSE(pVoices->IsFree(0));
    EXPECT_EQ(-1, *pVoices->LaneCell(CSoundProcess::kLaneMaskOffset, 0));
    EXPECT_EQ(0, *pVoices->LaneCell(CSoundProcess::kGateMaskOffset, 0));
    EXPECT_EQ(1.0f, *pVoices->LaneCellFloat(CSoundProcess::kTriggerCountOffset, 0));
    for (int lane = 1; lane < CSoundProcess::kLaneCount; lane++)
        EXPECT_TRUE(pVoices->IsFree(lane)) << lane;

    // The downstream component is collected, then told of the voice in lane
    // 0 and handed the group, in that order.
    ASSERT_EQ(1, m_pImpulse->GetCollected().GetSize());
    EXPECT_EQ(static_cast<CObject*>(m_pRecorder), m_pImpulse->GetCollected()[0]);
    ASSERT_EQ(2u, m_pRecorder->m_calls.size());
    EXPECT_EQ("start", m_pRecorder->m_calls[0].what);
    EXPECT_EQ(pVoices, m_pRecorder->m_calls[0].pVoices);
    EXPECT_EQ(0, m_pRecorder->m_calls[0].lane);
    EXPECT_EQ("attach", m_pRecorder->m_calls[1].what);
    EXPECT_EQ(pVoices, m_pRecorder->m_calls[1].pVoices);
}

TEST_F(ImpulseTest, TriggersWhileStartedChangeNothing)
{
    ASSERT_TRUE(h.Compile());
    CSoundProcess* pVoices = OnlyGroup();
    ASSERT_NE(nullptr, pVoices);
    const int active = h.Synth().GetActiveSoundProcessCount();
    const size_t calls = m_pRecorder->m_calls.size();

    // A direct trigger, and a compile (which triggers too).
    m_pImpulse->L2R_TriggerId(m_pImpulse->NewTriggerId(), 0);
    ASSERT_TRUE(h.Compile());

    EXPECT_TRUE(m_pImpulse->IsStarted());
    EXPECT_EQ(pVoices, OnlyGroup());
    EXPECT_EQ(active, h.Synth().GetActiveSoundProcessCount());
    EXPECT_EQ(calls, m_pRecorder->m_calls.size());
    EXPECT_EQ(CInstDynImpulse::kVoiceId, pVoices->GetVoiceId(0));
}

TEST_F(ImpulseTest, OnceItsGroupIsDroppedATriggerStartsANewOne)
{
    struct CDrop
    {
        const char* how;
        std::function<void(CSynth&, CSoundProcess*)> drop;
    };
    const CDrop drops[] = {
        // The released lane has no envelope: the next block frees it and
        // the group deletes itself.
        { "the engine's next block", [](CSynth& synth, CSoundProcess*) { RunBlockUpdateOf(synth); } },
        { "destroyed", [](CSynth&, CSoundProcess* pVoices) { pVoices->Destroy(nullptr); } },
    };
    ASSERT_TRUE(h.Compile());
    for (const CDrop& d : drops)
    {
        SCOPED_TRACE(d.how);
        CSoundProcess* pVoices = OnlyGroup();
        ASSERT_NE(nullptr, pVoices);
        const int active = h.Synth().GetActiveSoundProcessCount();
        const int starts = m_pRecorder->Count("start");
        d.drop(h.Synth(), pVoices);
        EXPECT_FALSE(m_pImpulse->IsStarted());
        EXPECT_TRUE(m_pImpulse->GetVoiceGroups().empty());
        EXPECT_EQ(active - 1, h.Synth().GetActiveSoundProcessCount());
        ASSERT_FALSE(m_pRecorder->m_calls.empty());
        EXPECT_EQ("detach", m_pRecorder->m_calls.back().what) << "every member is told";

        // The list collected by the last compile is handed the new group.
        m_pImpulse->L2R_TriggerId(m_pImpulse->NewTriggerId(), 0);
        EXPECT_TRUE(m_pImpulse->IsStarted());
        ASSERT_NE(nullptr, OnlyGroup());
        EXPECT_EQ(active, h.Synth().GetActiveSoundProcessCount());
        EXPECT_EQ(starts + 1, m_pRecorder->Count("start"));
        EXPECT_EQ(OnlyGroup(), m_pRecorder->m_calls.back().pVoices);
        EXPECT_EQ(CInstDynImpulse::kVoiceId, OnlyGroup()->GetVoiceId(0));
    }

    // And a compile after a block starts a new one as well.
    RunBlockUpdate();
    ASSERT_TRUE(h.Compile());
    EXPECT_TRUE(m_pImpulse->IsStarted());
    EXPECT_NE(nullptr, OnlyGroup());
    EXPECT_EQ(4, m_pRecorder->Count("start"));
}

TEST_F(ImpulseTest, WithoutAnEngineNothingIsRegisteredOrStarted)
{
    const int active = h.Synth().GetActiveSoundProcessCount();
    // No parent: no engine (the engine is always the parent's).
    auto pOrphan = std::make_unique<CInstDynImpulse>(&h.Synth(), nullptr, m_pKind, 0, 0);
    EXPECT_EQ(nullptr, pOrphan->GetCodeObject());
    EXPECT_FALSE(h.Synth().IsCompiledInst(pOrphan.get()));
    pOrphan->vCompile(1, 0);
    pOrphan->L2R_TriggerId(pOrphan->NewTriggerId(), 0);
    EXPECT_FALSE(pOrphan->IsStarted());
    EXPECT_TRUE(pOrphan->GetVoiceGroups().empty());
    EXPECT_EQ(0, pOrphan->GetCollected().GetSize());
    ASSERT_TRUE(h.Compile());
    EXPECT_FALSE(pOrphan->IsStarted());
    EXPECT_EQ(active + 1, h.Synth().GetActiveSoundProcessCount()) << "only the Impulse with an engine starts";
}

TEST_F(ImpulseTest, ADeletedImpulseLeavesNoGroupOrRegistrationBehind)
{
    // A second Impulse outside the module's list, so the test can delete it.
    auto* pOther = new CInstDynImpulse(&h.Synth(), h.Module(), m_pKind, 0, 0);
    CVoiceRecorder* pRecorder = AddRecorder();
    ASSERT_NE(nullptr, h.Link(pOther, 0, pRecorder, 0));
    EXPECT_TRUE(h.Synth().IsCompiledInst(pOther));
    const int active = h.Synth().GetActiveSoundProcessCount();
    ASSERT_TRUE(h.Compile());
    ASSERT_TRUE(pOther->IsStarted());
    ASSERT_EQ(active + 2, h.Synth().GetActiveSoundProcessCount());
    ASSERT_EQ(1u, pRecorder->m_attached.size());

    delete pOther;
    EXPECT_EQ(active + 1, h.Synth().GetActiveSoundProcessCount()) << "its waiting group went with it";
    EXPECT_TRUE(pRecorder->m_attached.empty());
    EXPECT_EQ("detach", pRecorder->m_calls.back().what);
    // The engine neither compiles it nor runs its group again (the
    // sanitizer build sees any use of the freed component).
    ASSERT_TRUE(h.Compile());
    RunBlockUpdate();
    EXPECT_EQ(active, h.Synth().GetActiveSoundProcessCount());
}

}
