// Voice groups: lanes, the fixed per-lane cells, release lists and the
// per-block update, and the engine's bounded list of active groups.
#include "tests/support/StreamHarness.h"

#include "audio/SoundProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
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


// ---- The steady skip: a block's update skips a group that no update could
// change. Two groups take the same lane calls, list changes and stage writes
// (the stages live in each group's own data area, as the envelopes' do);
// after each block one runs UpdateLanes (skipping while steady), the other
// the full update, and both must agree on every byte and every lane.

enum class EOp { Start, Release, ReleaseIfPlaying, Retrigger, FastRelease, Retake, AddA, AddB, ClearLists,
                 Stage, Block };

struct GroupStep
{
    EOp op;
    int lane;
    int arg;        // AddA: wait; Stage: record slot; Block: frames
    float value;    // Stage: the stage value written
};

class CMirroredGroups
{
public:
    // The owners' records are cleared: they tell this pair's deletion.
    CMirroredGroups(CVoiceListener* pOwnerA, CVoiceListener* pOwnerB)
    {
        for (CVoiceListener* pOwner : { pOwnerA, pOwnerB })
        {
            pOwner->m_detached.clear();
            pOwner->m_freedIds.clear();
        }
        m_groups[0] = new CSoundProcess(nullptr, 8192);
        m_groups[1] = new CSoundProcess(nullptr, 8192);
        m_owners[0] = pOwnerA;
        m_owners[1] = pOwnerB;
        for (int g = 0; g < 2; g++)
        {
            m_groups[g]->SetOwner(m_owners[g]);
            m_groups[g]->AddInst(m_owners[g]);
        }
    }
    ~CMirroredGroups()
    {
        for (CSoundProcess* pGroup : m_groups)
        {
            if (pGroup)
                pGroup->Destroy(nullptr);
        }
    }
    bool Alive() const { return m_groups[0] != nullptr && m_groups[1] != nullptr; }
    CSoundProcess& Skipping() { return *m_groups[0]; }

    // Applies one step to both; false once the groups have deleted
    // themselves (both must, in the same block).
    void Apply(const GroupStep& step, int* pNextVoiceId)
    {
        const int16_t lane = int16_t(step.lane);
        for (int g = 0; g < 2; g++)
        {
            CSoundProcess& group = *m_groups[g];
            switch (step.op)
            {
            case EOp::Start:
                group.StartLane(lane, uint8_t(40 + step.lane), 90, 3, 0.5f, 0.25f);
                group.SetVoiceId(step.lane, *pNextVoiceId);
                break;
            case EOp::Release: group.ReleaseLane(lane); break;
            case EOp::ReleaseIfPlaying: group.ReleaseLaneIfPlaying(lane); break;
            case EOp::Retrigger: group.RetriggerLane(lane, false); break;
            case EOp::FastRelease: group.UpdateLane(lane, 50, 0, 0, 0, 0); break;
            case EOp::Retake: group.UpdateLane(lane, 52, 70, 1, 0.75f, 0.5f); break;
            case EOp::AddA:
                group.AddReleaseAddress(StageCell(group, step.lane, int(Count(group, step.lane))), step.lane, false,
                                        step.arg != 0, FastCell(group, step.lane));
                break;
            case EOp::AddB:
                group.AddReleaseAddress2(StageCell(group, step.lane, 3), step.lane, false, false, nullptr);
                break;
            case EOp::ClearLists: group.ClearReleaseLists(step.lane); break;
            case EOp::Stage: *StageCell(group, step.lane, step.arg) = step.value; break;
            case EOp::Block:
                if (g == 0)
                    group.UpdateLanes(step.arg);
                else
                    group.UpdateLanesFully(step.arg);
                break;
            }
        }
        if (step.op == EOp::Start)
            ++*pNextVoiceId;
        if (step.op == EOp::Block)
            NoteDeletions();
    }

    // Every lane's state, the release lists' sizes and the data area's
    // bytes agree.
    void ExpectSame(const std::string& where) const
    {
        const CSoundProcess& a = *m_groups[0];
        const CSoundProcess& b = *m_groups[1];
        for (int lane = 0; lane < 4; lane++)
        {
            ASSERT_EQ(a.IsFree(lane), b.IsFree(lane)) << where << " lane " << lane;
            ASSERT_EQ(a.IsStarted(lane), b.IsStarted(lane)) << where << " lane " << lane;
            ASSERT_EQ(a.GetAge(lane), b.GetAge(lane)) << where << " lane " << lane;
            ASSERT_EQ(a.GetVoiceId(lane), b.GetVoiceId(lane)) << where << " lane " << lane;
            ASSERT_EQ(a.GetNote(lane), b.GetNote(lane)) << where << " lane " << lane;
            ASSERT_EQ(a.GetPreviousNote(lane), b.GetPreviousNote(lane)) << where << " lane " << lane;
            ASSERT_EQ(a.GetReleaseCount(lane, true), b.GetReleaseCount(lane, true)) << where << " lane " << lane;
            ASSERT_EQ(a.GetReleaseCount(lane, false), b.GetReleaseCount(lane, false)) << where << " lane " << lane;
        }
        ASSERT_EQ(0, std::memcmp(a.GetDataArea(), b.GetDataArea(), size_t(a.GetDataSize()))) << where;
    }

private:
    static constexpr int kStageBase = CSoundProcess::kFirstFreeOffset;
    static float* StageCell(CSoundProcess& group, int lane, int slot)
    {
        return group.LaneCellFloat(kStageBase + 16 * (slot % 4), lane);
    }
    static int32_t* FastCell(CSoundProcess& group, int lane)
    {
        return group.LaneCell(kStageBase + 64, lane);
    }
    static size_t Count(CSoundProcess& group, int lane) { return size_t(group.GetReleaseCount(lane, true)); }

    // A group deletes itself when its last lane frees: its owner is told
    // to detach it. Both must go in the same block.
    void NoteDeletions()
    {
        for (int g = 0; g < 2; g++)
        {
            if (!static_cast<CVoiceListener*>(m_owners[g])->m_detached.empty())
                m_groups[g] = nullptr;
        }
        auto* pA = static_cast<CVoiceListener*>(m_owners[0]);
        auto* pB = static_cast<CVoiceListener*>(m_owners[1]);
        ASSERT_EQ(pA->m_detached.size(), pB->m_detached.size());
        ASSERT_EQ(pA->m_freedIds, pB->m_freedIds);
    }

    std::array<CSoundProcess*, 2> m_groups {};
    std::array<CInst*, 2> m_owners {};
};

class SteadyGroupTest : public SoundProcessTest
{
protected:
    void SetUp() override
    {
        m_pOwnerA = h.Add<CVoiceListener>(h.MakeMonoKind(0, 0));
        m_pOwnerB = h.Add<CVoiceListener>(h.MakeMonoKind(0, 0));
    }
    CVoiceListener* m_pOwnerA = nullptr;
    CVoiceListener* m_pOwnerB = nullptr;
};

// Scripted: when a group turns steady, and that what it skips is nothing.
struct SteadyCase
{
    const char* name;
    std::vector<GroupStep> steps;
    bool steadyAtEnd;
};

TEST_F(SteadyGroupTest, ScriptedGroupsTurnSteadyOnlyWhenNoUpdateCouldChangeThem)
{
    const GroupStep block { EOp::Block, 0, 64, 0 };
    const SteadyCase cases[] = {
        { "held lanes, no list A", { { EOp::Start, 0, 0, 0 }, { EOp::Start, 2, 0, 0 }, { EOp::AddB, 0, 0, 0 }, block,
                                     { EOp::Stage, 3, 0, 5.0f }, block, block }, true },
        { "held lane whose first stage waits", { { EOp::AddA, 1, 1, 0 }, { EOp::Start, 1, 0, 0 }, block,
                                                 { EOp::Stage, 1, 0, 4.5f }, block, block }, true },
        { "held lane whose stage may finish", { { EOp::AddA, 1, 0, 0 }, { EOp::Start, 1, 0, 0 }, { EOp::Start, 0, 0, 0 },
                                                block, block }, false },
        { "... and does", { { EOp::AddA, 1, 0, 0 }, { EOp::Start, 1, 0, 0 }, { EOp::Start, 0, 0, 0 }, block,
                            { EOp::Stage, 1, 0, 4.5f }, block, block }, true },
        { "a released lane ages", { { EOp::Start, 0, 0, 0 }, { EOp::AddA, 1, 1, 0 }, { EOp::Start, 1, 0, 0 }, block,
                                    { EOp::Release, 1, 0, 0 }, block, block }, false },
        { "... until its stage finishes", { { EOp::Start, 0, 0, 0 }, { EOp::AddA, 1, 1, 0 }, { EOp::Start, 1, 0, 0 },
                                            block, { EOp::Release, 1, 0, 0 }, block,
                                            { EOp::Stage, 1, 0, 4.5f }, block }, true },
        { "a record added to a steady lane", { { EOp::Start, 0, 0, 0 }, { EOp::Start, 2, 0, 0 }, block,
                                               { EOp::AddA, 2, 0, 0 },
                                               { EOp::Stage, 2, 0, 4.5f }, block }, true },     // lane 2 freed
        { "a fast release asked of a steady lane", { { EOp::Start, 2, 0, 0 }, { EOp::AddA, 2, 1, 0 }, block,
                                                     { EOp::FastRelease, 2, 0, 0 }, block }, true },
    };
    for (const SteadyCase& c : cases)
    {
        CMirroredGroups groups(m_pOwnerA, m_pOwnerB);
        int voiceId = 1;
        for (size_t i = 0; i < c.steps.size() && groups.Alive(); i++)
        {
            groups.Apply(c.steps[i], &voiceId);
            if (groups.Alive())
                groups.ExpectSame(std::string(c.name) + ", step " + std::to_string(i));
        }
        ASSERT_TRUE(groups.Alive()) << c.name;
        EXPECT_EQ(c.steadyAtEnd, groups.Skipping().IsSteady()) << c.name;
    }
}

// The engine's update walks past steady groups to the ones that change:
// a held group before and after a releasing one, and a block in which
// every group is steady changes nothing.
TEST_F(SteadyGroupTest, TheEngineSkipsSteadyGroupsAndUpdatesTheOthers)
{
    CSoundProcess* pHeldFirst = NewGroup();
    CSoundProcess* pReleasing = NewGroup();
    CSoundProcess* pHeldLast = NewGroup();
    float stage = 0.0f;
    pReleasing->AddReleaseAddress(&stage, 1, false, true, nullptr);
    for (CSoundProcess* pGroup : { pHeldFirst, pReleasing, pHeldLast })
    {
        pGroup->StartLane(0, 60, 100, 0, 0, 0);
        pGroup->StartLane(1, 62, 100, 0, 0, 0);
        pGroup->RetriggerLane(0, true);     // into the engine's list
    }
    h.Synth().UpdateSoundProcesses(64);
    for (CSoundProcess* pGroup : { pHeldFirst, pReleasing, pHeldLast })
        EXPECT_TRUE(pGroup->IsSteady());
    h.Synth().UpdateSoundProcesses(64);     // nothing to do
    EXPECT_EQ(0, pReleasing->GetAge(1));
    pReleasing->ReleaseLane(1);
    EXPECT_FALSE(pReleasing->IsSteady());
    h.Synth().UpdateSoundProcesses(64);     // raises the stage to release
    EXPECT_EQ(4.0f, stage);
    h.Synth().UpdateSoundProcesses(64);
    EXPECT_EQ(64, pReleasing->GetAge(1));
    stage = 4.5f;
    h.Synth().UpdateSoundProcesses(64);
    EXPECT_TRUE(pReleasing->IsFree(1));
    EXPECT_TRUE(pReleasing->IsSteady());
    EXPECT_EQ(3, h.Synth().GetActiveSoundProcessCount());
    for (CSoundProcess* pGroup : { pHeldFirst, pReleasing, pHeldLast })
        pGroup->Destroy(nullptr);
}

// A sweep: long random runs of lane calls, list changes and stage writes
// between blocks, the two groups compared after every step.
TEST_F(SteadyGroupTest, SkippedAndFullUpdatesAgreeOverRandomRuns)
{
    const float stages[] = { 0.0f, 1.0f, 2.0f, 4.0f, 4.2f, 4.5f, 5.0f };
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    int steadyBlocks = 0;
    int deletions = 0;
    for (int run = 0; run < 300; run++)
    {
        CMirroredGroups groups(m_pOwnerA, m_pOwnerB);
        int voiceId = 1;
        for (int i = 0; i < 200 && groups.Alive(); i++)
        {
            GroupStep step { EOp::Block, int(next(4)), int(next(2)), stages[next(7)] };
            const uint32_t pick = next(40);
            if (pick < 14)
                step = { EOp::Block, 0, 16 + int(next(3)) * 48, 0 };
            else if (pick < 22)
                step.op = EOp::Stage;
            else
                step.op = EOp(pick % 9);      // the lane calls and list changes
            if (step.op == EOp::Block && groups.Skipping().IsSteady())
                steadyBlocks++;
            groups.Apply(step, &voiceId);
            if (groups.Alive())
                groups.ExpectSame("run " + std::to_string(run) + ", step " + std::to_string(i));
            else
                deletions++;
        }
    }
    // The sweep reached both the skip and the groups' own deletion.
    EXPECT_GT(steadyBlocks, 500);
    EXPECT_GT(deletions, 100);
}

}
