// Voice groups: lanes, the fixed per-lane cells, release lists and the
// per-block update, and the engine's bounded list of active groups.
#include "tests/support/StreamHarness.h"

#include "audio/SoundProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{

// A component that records what voice groups tell it.
class CVoiceListener : public CInst
{
public:
    using CInst::CInst;
    void DetachVoices(CSoundProcess* pVoices) override { m_detached.push_back(pVoices); }
    void OnMidiVoiceCount(int count) override { m_freedIds.push_back(count); }

    std::vector<CSoundProcess*> m_detached;
    std::vector<int> m_freedIds;
};

class SoundProcessTest : public ::testing::Test
{
protected:
    // A group of the engine, as voice allocators make them.
    CSoundProcess* NewGroup() { return new CSoundProcess(&h.Synth()); }

    int32_t Cell(CSoundProcess* p, int offset, int lane) { return *p->LaneCell(offset, lane); }
    float FloatCell(CSoundProcess* p, int offset, int lane) { return *p->LaneCellFloat(offset, lane); }

    CStreamHarness h;
};

TEST_F(SoundProcessTest, DataAreaIsAlignedZeroedAndHoldsTheFixedCells)
{
    CSoundProcess group(&h.Synth());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(group.GetDataArea()) % 16);
    EXPECT_TRUE(IsLowAddress(group.GetDataArea(), size_t(group.GetDataSize())));
    EXPECT_EQ(CSoundProcess::kDefaultDataSize, group.GetDataSize());
    for (int i = 0; i < group.GetDataSize(); i++)
        ASSERT_EQ(0, group.GetDataArea()[i]) << i;
    // The cells sit at 4112, 4128, 4144, 4160 and 4176, 4 bytes per lane.
    const int cells[] = { 4112, 4128, 4144, 4160, 4176 };
    EXPECT_EQ(cells[0], CSoundProcess::kGateMaskOffset);
    EXPECT_EQ(cells[1], CSoundProcess::kTriggerCountOffset);
    EXPECT_EQ(cells[2], CSoundProcess::kStartCounterOffset);
    EXPECT_EQ(cells[3], CSoundProcess::kPlayPositionOffset);
    EXPECT_EQ(cells[4], CSoundProcess::kLaneMaskOffset);
    EXPECT_EQ(group.GetDataArea() + 4176 + 12, reinterpret_cast<uint8_t*>(group.LaneCell(4176, 3)));
    // A group too small for the cells still holds them.
    CSoundProcess tiny(nullptr, 16);
    EXPECT_EQ(CSoundProcess::kFirstFreeOffset, tiny.GetDataSize());
}

TEST_F(SoundProcessTest, LanesFillUpAndAreFoundByNoteAndVoiceId)
{
    CSoundProcess group(&h.Synth());
    EXPECT_EQ(0, group.FindFreeLane());
    for (int16_t lane = 0; lane < 4; lane++)
    {
        ASSERT_EQ(lane, group.FindFreeLane());
        group.StartLane(lane, uint8_t(60 + lane), 90, 7, 0.5f, 0.25f);
        group.SetVoiceId(lane, 100 + lane);
    }
    EXPECT_EQ(-1, group.FindFreeLane());
    EXPECT_EQ(2, group.FindLaneByNote(62));
    EXPECT_EQ(-1, group.FindLaneByNote(70));
    EXPECT_EQ(3, group.FindLaneByVoiceId(103));
    EXPECT_EQ(-1, group.FindLaneByVoiceId(5));
    // Started: masks all ones, trigger count 1, the three values kept.
    EXPECT_EQ(-1, Cell(&group, CSoundProcess::kGateMaskOffset, 1));
    EXPECT_EQ(-1, Cell(&group, CSoundProcess::kLaneMaskOffset, 1));
    EXPECT_EQ(1.0f, FloatCell(&group, CSoundProcess::kTriggerCountOffset, 1));
    EXPECT_EQ(0.5f, group.GetLaneValue(0, 1));
    EXPECT_EQ(7.0f, group.GetLaneValue(2, 1));
}

TEST_F(SoundProcessTest, AStartedLaneWithoutEnvelopesIsFreedOnlyAfterItsRelease)
{
    CSoundProcess* pGroup = NewGroup();
    pGroup->StartLane(0, 60, 100, 0, 0, 0);
    pGroup->StartLane(1, 62, 100, 0, 0, 0);
    pGroup->UpdateLanes(256);
    EXPECT_FALSE(pGroup->IsFree(0));
    pGroup->ReleaseLane(0);
    EXPECT_EQ(0, Cell(pGroup, CSoundProcess::kGateMaskOffset, 0));
    EXPECT_EQ(60, pGroup->GetPreviousNote(0));
    EXPECT_EQ(0, pGroup->GetNote(0));
    EXPECT_FALSE(pGroup->IsFree(0));        // busy until its envelopes finish
    pGroup->UpdateLanes(256);
    EXPECT_TRUE(pGroup->IsFree(0));
    EXPECT_EQ(0, Cell(pGroup, CSoundProcess::kLaneMaskOffset, 0));
    EXPECT_EQ(0.0f, FloatCell(pGroup, CSoundProcess::kTriggerCountOffset, 0));
    EXPECT_FALSE(pGroup->IsFree(1));
    pGroup->Destroy(nullptr);
}

TEST_F(SoundProcessTest, AReleaseAtStageOneLeavesItForTheNextUpdateToRaise)
{
    CSoundProcess* pGroup = NewGroup();
    float stages[3] = { 0.0f, 0.0f, 0.0f };
    pGroup->AddReleaseAddress(&stages[0], 0, false, false, nullptr);   // list A
    pGroup->AddReleaseAddress2(&stages[1], 0, false, false, nullptr);  // list B
    pGroup->AddReleaseAddress2(&stages[2], 0, true, false, nullptr);   // fixed
    pGroup->StartLane(3, 48, 100, 0, 0, 0);     // keeps the group alive
    pGroup->StartLane(0, 60, 100, 0, 0, 0);
    EXPECT_EQ((std::vector<float> { 1.0f, 1.0f, 0.0f }), std::vector<float>(stages, stages + 3));
    stages[1] = 2.0f;                       // this envelope is in its decay
    pGroup->ReleaseLane(0);
    EXPECT_EQ(1.0f, stages[0]);             // exactly 1.0: left alone
    EXPECT_EQ(4.0f, stages[1]);
    EXPECT_EQ(0.0f, stages[2]);             // fixed: never written
    pGroup->UpdateLanes(64);
    EXPECT_EQ(4.0f, stages[0]);
    EXPECT_FALSE(pGroup->IsFree(0));
    EXPECT_EQ(0, pGroup->GetAge(0));        // a stage was raised: no ageing
    pGroup->UpdateLanes(64);
    EXPECT_EQ(64, pGroup->GetAge(0));
    stages[0] = 4.5f;                       // the envelope finished
    pGroup->UpdateLanes(64);
    EXPECT_TRUE(pGroup->IsFree(0));
    EXPECT_EQ(0, pGroup->GetReleaseCount(0, true));
    EXPECT_EQ(2, pGroup->GetReleaseCount(0, false));
    pGroup->Destroy(nullptr);
}

TEST_F(SoundProcessTest, AWaitingStageKeepsTheLaneWhileTheNoteIsHeld)
{
    CSoundProcess* pGroup = NewGroup();
    float stage = 0.0f;
    pGroup->AddReleaseAddress(&stage, 2, false, true, nullptr);
    pGroup->StartLane(0, 48, 100, 0, 0, 0);     // keeps the group alive
    pGroup->StartLane(2, 60, 100, 0, 0, 0);
    stage = 5.0f;
    pGroup->UpdateLanes(32);
    EXPECT_FALSE(pGroup->IsFree(2));
    pGroup->ReleaseLane(2);
    pGroup->UpdateLanes(32);
    EXPECT_TRUE(pGroup->IsFree(2));
    pGroup->Destroy(nullptr);
}

TEST_F(SoundProcessTest, UpdateWithVelocityZeroOnlyAsksForFastReleases)
{
    CSoundProcess* pGroup = NewGroup();
    float stages[2] = {};
    int32_t fast[2] = {};
    pGroup->AddReleaseAddress(&stages[0], 1, false, false, &fast[0]);
    pGroup->AddReleaseAddress2(&stages[1], 1, true, false, &fast[1]);
    pGroup->StartLane(1, 60, 100, 0, 0, 0);
    pGroup->UpdateLane(1, 60, 0, 0, 0, 0);
    EXPECT_EQ(-1, fast[0]);
    EXPECT_EQ(-1, fast[1]);                 // fixed records too
    EXPECT_TRUE(pGroup->IsStarted(1));
    EXPECT_EQ(100, pGroup->GetVelocity(1));
    // A retake of a releasing lane counts a new trigger and primes again.
    pGroup->ReleaseLane(1);
    stages[0] = 4.0f;
    pGroup->UpdateLane(1, 64, 80, 0, 0, 0);
    EXPECT_EQ(1.0f, stages[0]);
    EXPECT_EQ(2.0f, FloatCell(pGroup, CSoundProcess::kTriggerCountOffset, 1));
    pGroup->Destroy(nullptr);
}

TEST_F(SoundProcessTest, TheLastFreedLaneDeletesAnActiveGroup)
{
    CVoiceListener* pOwner = h.Add<CVoiceListener>(h.MakeMonoKind(0, 0));
    CSoundProcess* pGroup = NewGroup();
    pGroup->SetOwner(pOwner);
    pGroup->AddInst(pOwner);
    pGroup->StartLane(0, 60, 100, 0, 0, 0);
    pGroup->SetVoiceId(0, 77);
    pGroup->RetriggerLane(0, true);
    EXPECT_EQ(1.0f, FloatCell(pGroup, CSoundProcess::kTriggerCountOffset, 0));
    EXPECT_EQ(1, h.Synth().GetActiveSoundProcessCount());
    pGroup->ReleaseLane(0);
    // Under ASan a use of the deleted group would show here.
    h.Synth().UpdateSoundProcesses(128);
    EXPECT_EQ(0, h.Synth().GetActiveSoundProcessCount());
    // The owner heard of voice 77 once, and of the group's end.
    EXPECT_EQ((std::vector<int> { 77 }), pOwner->m_freedIds);
    EXPECT_EQ(1u, pOwner->m_detached.size());
}

TEST_F(SoundProcessTest, ClearTellsEveryComponentButTheCaller)
{
    CVoiceListener* pCaller = h.Add<CVoiceListener>(h.MakeMonoKind(0, 0));
    CVoiceListener* pOther = h.Add<CVoiceListener>(h.MakeMonoKind(0, 0));
    CSoundProcess group(&h.Synth());
    group.AddInst(pCaller);
    group.AddInst(pOther);
    group.AddInst(pOther);                  // kept once
    float stage = 0.0f;
    group.AddReleaseAddress(&stage, 0, false, false, nullptr);
    group.SetAccepting(false);
    group.AddReleaseAddress(&stage, 0, false, false, nullptr);
    EXPECT_EQ(1, group.GetReleaseCount(0, true));
    group.Clear(pCaller);
    EXPECT_TRUE(pCaller->m_detached.empty());
    EXPECT_EQ((std::vector<CSoundProcess*> { &group }), pOther->m_detached);
    EXPECT_EQ(0, group.GetReleaseCount(0, true));
    // A component that went off the list is not told.
    group.AddInst(pOther);
    group.RemoveInst(pOther);
    group.Clear(nullptr);
    EXPECT_EQ(1u, pOther->m_detached.size());
}

TEST_F(SoundProcessTest, TheActiveTableIsBoundedAndSaysSoOnce)
{
    std::vector<std::unique_ptr<CSoundProcess>> groups;
    for (int i = 0; i < CSynth::kMaxActiveSoundProcesses + 3; i++)
    {
        groups.push_back(std::make_unique<CSoundProcess>(&h.Synth(), 4192));
        groups.back()->RetriggerLane(0, true);
    }
    EXPECT_EQ(CSynth::kMaxActiveSoundProcesses, h.Synth().GetActiveSoundProcessCount());
    ASSERT_EQ(1u, h.Messages().GetCount());
    // The groups beyond the table are not run: only listed ones age.
    for (auto& pGroup : groups)
        pGroup->ReleaseLane(0);
    h.Synth().UpdateSoundProcesses(16);
    EXPECT_EQ(0, h.Synth().GetActiveSoundProcessCount());
    for (size_t i = 0; i < groups.size(); i++)
    {
        if (i < size_t(CSynth::kMaxActiveSoundProcesses))
            groups[i].release();            // freed themselves
        else
            EXPECT_FALSE(groups[i]->IsFree(0)) << i;
    }
}

}
