// The engine object's audio side: root module, registration lists, who
// rebuilds after a change, relinks, voice resets and edits.
#include "tests/support/StreamHarness.h"

#include "audio/SoundProcess.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A component that records the engine's calls on it.
class CCallRecorder : public CInst, public CVoiceAllocatorInst
{
public:
    using CInst::CInst;
    void ClearVoices() override { m_log.push_back("clear"); }
    // Keeps the data area so that a test can compare it with the program's data address.
    void vCompile(int passId, int dataArea) override { m_log.push_back("vCompile"); m_dataArea = dataArea; }
    void vPrepare(uint32_t passId, int* pOffset) override { m_log.push_back("vPrepare"); }
    int L2R_ReLink(uint32_t passId, int inIndex) override
    {
        m_log.push_back("relink");
        // Kept to show which trigger id the relink handed out.
        m_passId = passId;
        return 0;
    }
    void Reset() override { m_log.push_back("reset"); }
    void UpdateSamplePos() override { m_log.push_back("samplePos"); }
    void OnSampleRateChanged() override { m_log.push_back("rate"); }
    void ResetVoiceAllocation() override { m_log.push_back("resetVoices"); }
    void DetachVoices(CSoundProcess* pVoices) override { m_log.push_back("detach"); }

    std::vector<std::string> m_log;
    int m_dataArea = 0;
    uint32_t m_passId = 0;
};

class SynthEngineTest : public ::testing::Test
{
protected:
    CCallRecorder* AddRecorder() { return h.Add<CCallRecorder>(h.MakeMonoKind(0, 0)); }

    CStreamHarness h;
};

TEST_F(SynthEngineTest, TheEngineOwnsAShownRootModuleAndItsOwnVoiceGroup)
{
    CInstCustom* pRoot = h.Synth().GetRootModule();
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ(pRoot, h.Synth().GetCurrentModule());
    // The link goes both ways: the engine holds the root, and the root points back to the engine.
    EXPECT_EQ(pRoot->GetSynth(), &h.Synth());
    // No device selected and no host output: the engine's own group.
    EXPECT_EQ(h.Program().GetSoundProcess(), h.Synth().GetActiveSoundProcess());
    EXPECT_EQ(CSoundProcess::kDefaultDataSize, h.Program().GetDataSize());
    EXPECT_FALSE(h.Synth().IsAsioSelected());
    EXPECT_EQ(-1, h.Synth().GetAsioDeviceIndex());
    EXPECT_EQ(0u, h.Synth().GetSampleCounter());
    // Before any compile both buffers return at once.
    EXPECT_EQ(0xC3, h.Program().GetMainCode()[0]);
    EXPECT_FALSE(h.Program().IsBuilt());
}

TEST_F(SynthEngineTest, SetListsKeepOneEntryAndRemovesTakeEveryOne)
{
    CCallRecorder* pA = AddRecorder();
    CCallRecorder* pB = AddRecorder();
    CSynth& s = h.Synth();
    s.AddVoiceSource(pA);
    s.AddVoiceSource(pA);
    s.AddVoiceSource(pB);
    s.ClearAllVoices();
    // One "clear" although pA was added twice, so the second add had no effect.
    EXPECT_EQ(1u, pA->m_log.size());
    // IsCompiledInst follows the voice source list: true while the component is listed, false once
    // it is removed.
    EXPECT_TRUE(s.IsCompiledInst(pA));
    s.RemoveVoiceSource(pA);
    EXPECT_FALSE(s.IsCompiledInst(pA));
    EXPECT_TRUE(s.IsCompiledInst(pB));

    // Appending lists keep duplicates, and a remove takes them all.
    EXPECT_FALSE(s.AddSampleRateInst(nullptr));
    EXPECT_TRUE(s.AddSampleRateInst(pA));
    EXPECT_TRUE(s.AddSampleRateInst(pA));
    s.NotifySampleRateChanged();
    // One "clear" from before plus two "rate" calls, one for each of the duplicate entries.
    EXPECT_EQ(3u, pA->m_log.size());
    EXPECT_TRUE(s.RemoveSampleRateInst(pA));
    // The first remove took both entries, so nothing is left and this one returns false.
    EXPECT_FALSE(s.RemoveSampleRateInst(pA));
    s.NotifySampleRateChanged();
    EXPECT_EQ(3u, pA->m_log.size());

    // First-occurrence lists.
    EXPECT_TRUE(s.AddRubyToMono(pB));
    EXPECT_TRUE(s.AddRubyToMono(pB));
    // Each remove takes one entry, so two adds need two removes and only the third finds nothing.
    EXPECT_TRUE(s.RemoveRubyToMono(pB));
    EXPECT_TRUE(s.RemoveRubyToMono(pB));
    EXPECT_FALSE(s.RemoveRubyToMono(pB));
    s.RemoveVoiceSource(pB);
}

TEST_F(SynthEngineTest, RecompileDoesNothingWithoutARunningOutput)
{
    CTestCodeInst* pInst = h.AddCode("movaps out0,xmm0;", 0, 1);
    ASSERT_NE(nullptr, pInst);
    h.Link(pInst, 0, h.AddSink(), 0);
    CCallRecorder* pSource = AddRecorder();
    h.Synth().AddVoiceSource(pSource);
    // Takes an id before the call. If Recompile had drawn one for a pass, the id taken after it
    // would be before + 2 and not before + 1.
    const uint32_t before = h.Synth().NewTriggerId();
    h.Synth().Recompile(true);
    EXPECT_EQ(0, pInst->m_sectionsWritten[1]);
    EXPECT_FALSE(h.Program().IsBuilt());
    // Not even "clear" was logged, so the call gave up before it touched the voice sources.
    EXPECT_TRUE(pSource->m_log.empty());
    EXPECT_EQ(before + 1, h.Synth().NewTriggerId());
    h.Synth().RemoveVoiceSource(pSource);
}

TEST_F(SynthEngineTest, AFullCompilePreparesPolySectionsAndCompilesVoiceSources)
{
    CCallRecorder* pPoly = AddRecorder();
    CCallRecorder* pSource = AddRecorder();
    CCallRecorder* pPosition = AddRecorder();
    h.Synth().AddPolyToMono(pPoly);
    h.Synth().AddVoiceSource(pSource);
    h.Synth().AddSamplePosInst(pPosition);
    ASSERT_TRUE(h.Compile(true));
    EXPECT_EQ((std::vector<std::string> { "vPrepare" }), pPoly->m_log);
    // The voices are cleared before the source compiles, and the order in the log is part of the
    // check.
    EXPECT_EQ((std::vector<std::string> { "clear", "vCompile" }), pSource->m_log);
    // The data area travels as an int, so it is compared with the low 32 bits of the data address.
    EXPECT_EQ(int(LowAddress32(h.Data())), pSource->m_dataArea);
    EXPECT_EQ((std::vector<std::string> { "samplePos" }), pPosition->m_log);
    EXPECT_FALSE(h.Synth().IsPreparing());

    // A relink walks the Poly to Mono components with a fresh pass id.
    const uint32_t id = h.Synth().NewTriggerId();
    h.Synth().ReLink();
    EXPECT_EQ("relink", pPoly->m_log.back());
    EXPECT_EQ(id + 1, pPoly->m_passId);
    h.Synth().RemovePolyToMono(pPoly);
    h.Synth().RemoveVoiceSource(pSource);
    h.Synth().RemoveSamplePosInst(pPosition);
}

TEST_F(SynthEngineTest, AfterEditResetsTheShownModuleAndTheVoiceAllocators)
{
    CCallRecorder* pShown = AddRecorder();
    CInstCustom* pSub = h.Add<CInstCustom>(nullptr);
    // Built by hand with pSub as its parent, so it sits one level below the module on show.
    // AfterEdit must leave it alone.
    auto* pHidden = new CCallRecorder(&h.Synth(), pSub, h.MakeMonoKind(0, 0), 0, 0);
    pSub->GetContents()->AddInstance(pHidden);
    h.Synth().AddVoiceAllocator(pShown);
    h.Synth().AfterEdit(true, false, true);
    // The voice allocators are reset before the components of the shown module. pShown is in both
    // groups and so logs both calls.
    EXPECT_EQ((std::vector<std::string> { "resetVoices", "reset" }), pShown->m_log);
    EXPECT_TRUE(pHidden->m_log.empty());

    // Not while audio is suspended for an edit.
    h.Synth().SuspendAudio(true, false, false);
    h.Synth().AfterEdit(true, false, true);
    // The log still has the two entries from the first edit.
    EXPECT_EQ(2u, pShown->m_log.size());
    h.Synth().ResumeAudio(false, false, false);
    h.Synth().RemoveVoiceAllocator(pShown);
}

TEST_F(SynthEngineTest, AFullCompileReplacesTheVoiceGroupAndTellsItsComponents)
{
    CCallRecorder* pUser = AddRecorder();
    // Kept only to compare addresses. The compile replaces this group, so it must not be used
    // through this pointer afterwards.
    CSoundProcess* pOld = h.Program().GetSoundProcess();
    pOld->AddInst(pUser);
    h.AddSink();
    ASSERT_TRUE(h.Compile());
    EXPECT_NE(pOld, h.Program().GetSoundProcess());
    // The old group told its component to let go of it, and told it just once.
    EXPECT_EQ((std::vector<std::string> { "detach" }), pUser->m_log);
    // The size starts at kDefaultDataSize before any compile. A program with only a sink needs no
    // data of its own, so it ends at the first free offset.
    EXPECT_EQ(CSoundProcess::kFirstFreeOffset, h.Program().GetDataSize());
}

}
