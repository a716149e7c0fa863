// CSoundProcess: lanes, fixed cells, release lists and the per-block update.
// The engine's list of active groups is CSynth's.
#include "audio/SoundProcess.h"

#include "audio/Synth.h"
#include "core/Inst.h"
#include "core/InstOutput.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int32_t kAllOnes = -1;
constexpr float kStageStarted = 1.0f;
constexpr float kStageRelease = 4.0f;
constexpr float kStageFinished = 4.5f;
constexpr float kStageReleasedBelow = 4.2f;
}

CSoundProcess::CSoundProcess(CSynth* pSynth, int size)
    : m_pSynth(pSynth),
      m_dataSize(std::max(size, kFirstFreeOffset))
{
    for (int lane = 0; lane < kLaneCount; lane++)
    {
        m_note[lane] = 1;
        m_velocity[lane] = 100;
        m_free[lane] = 1;
    }
    // 16 bytes more than asked, so that the area can start on a 16-byte
    // boundary whatever the allocator gives (it gives 16 already).
    m_pDataBlock = static_cast<uint8_t*>(LowCalloc(size_t(m_dataSize) + 16, 1, 16));
    m_pDataArea = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_pDataBlock) + 15) & ~uintptr_t(15));
}

CSoundProcess::~CSoundProcess()
{
    LowFree(m_pDataBlock);
}

int32_t* CSoundProcess::LaneCell(int offset, int lane) const
{
    return reinterpret_cast<int32_t*>(m_pDataArea + offset + 4 * lane);
}

float* CSoundProcess::LaneCellFloat(int offset, int lane) const
{
    return reinterpret_cast<float*>(m_pDataArea + offset + 4 * lane);
}

// ---- Destroy and clear

void CSoundProcess::DetachEverything(CInst* pCaller)
{
    m_steady = false;
    if (m_pSynth)
        m_pSynth->RemoveSoundProcess(this);
    // A component told to drop the group may register or unregister others:
    // walk a copy.
    std::vector<CInst*> insts;
    insts.swap(m_insts);
    for (CInst* pInst : insts)
    {
        if (pInst != pCaller)
            pInst->DetachVoices(this);
    }
    std::vector<CInstOutput*> outputs;
    outputs.swap(m_outputs);
    for (CInstOutput* pOutput : outputs)
        pOutput->ReleaseSoundProcess(this);
    for (int lane = 0; lane < kLaneCount; lane++)
    {
        DeleteRecords(m_releaseA[lane]);
        DeleteRecords(m_releaseB[lane]);
    }
}

void CSoundProcess::Destroy(CInst* pCaller)
{
    const bool locked = m_pSynth != nullptr;
    if (locked)
        GlobalAudioLock();
    DetachEverything(pCaller);
    for (int lane = 0; lane < kLaneCount; lane++)
    {
        if (m_voiceId[lane] != 0)
            TellOwner(m_voiceId[lane]);
    }
    if (locked)
        GlobalAudioUnlock();
    delete this;
}

void CSoundProcess::Clear(CInst* pCaller)
{
    const bool locked = m_pSynth != nullptr;
    if (locked)
        GlobalAudioLock();
    DetachEverything(pCaller);
    if (locked)
        GlobalAudioUnlock();
}

void CSoundProcess::DeleteRecords(CReleaseList& list)
{
    for (CReleaseAddress* pRecord : list)
        delete pRecord;
    list.clear();
}

void CSoundProcess::TellOwner(int32_t voiceId)
{
    if (m_pOwner)
        m_pOwner->OnMidiVoiceCount(voiceId);
}

// ---- Registration

void CSoundProcess::AddInst(CInst* pInst)
{
    if (pInst && std::find(m_insts.begin(), m_insts.end(), pInst) == m_insts.end())
        m_insts.push_back(pInst);
}

void CSoundProcess::AddConstantOutput(CInstOutput* pOutput)
{
    if (pOutput)
        m_outputs.push_back(pOutput);
}

void CSoundProcess::RemoveInst(CInst* pInst)
{
    m_insts.erase(std::remove(m_insts.begin(), m_insts.end(), pInst), m_insts.end());
}

void CSoundProcess::RemoveConstantOutput(CInstOutput* pOutput)
{
    m_outputs.erase(std::remove(m_outputs.begin(), m_outputs.end(), pOutput), m_outputs.end());
}

void CSoundProcess::AddReleaseAddress(float* pStage, int lane, bool fixed, bool wait, int32_t* pFastRelease)
{
    m_steady = false;
    if (m_accepting)
        m_releaseA[lane].push_back(new CReleaseAddress(pStage, fixed, wait, pFastRelease));
}

void CSoundProcess::AddReleaseAddress2(float* pStage, int lane, bool fixed, bool wait, int32_t* pFastRelease)
{
    m_steady = false;
    if (m_accepting)
        m_releaseB[lane].push_back(new CReleaseAddress(pStage, fixed, wait, pFastRelease));
}

int CSoundProcess::GetReleaseCount(int lane, bool listA) const
{
    return static_cast<int>((listA ? m_releaseA[lane] : m_releaseB[lane]).size());
}

void CSoundProcess::ClearReleaseLists(int lane)
{
    m_steady = false;
    DeleteRecords(m_releaseA[lane]);
    DeleteRecords(m_releaseB[lane]);
}

// ---- Lane queries

int CSoundProcess::FindFreeLane() const
{
    for (int lane = 0; lane < kLaneCount; lane++)
    {
        if (m_free[lane])
            return lane;
    }
    return -1;
}

int CSoundProcess::FindLaneByNote(int16_t note) const
{
    for (int lane = 0; lane < kLaneCount; lane++)
    {
        if (m_note[lane] == note)
            return lane;
    }
    return -1;
}

int CSoundProcess::FindLaneByVoiceId(int32_t id) const
{
    for (int lane = 0; lane < kLaneCount; lane++)
    {
        if (m_voiceId[lane] == id)
            return lane;
    }
    return -1;
}

// ---- Lane changes

void CSoundProcess::SetLaneMasks(int lane, bool on)
{
    *LaneCell(kLaneMaskOffset, lane) = on ? kAllOnes : 0;
    *LaneCell(kGateMaskOffset, lane) = on ? kAllOnes : 0;
}

void CSoundProcess::PrimeLane(int lane)
{
    for (CReleaseList* pList : { &m_releaseA[lane], &m_releaseB[lane] })
    {
        for (CReleaseAddress* pRecord : *pList)
        {
            if (!pRecord->m_fixed)
                *pRecord->m_pStage = kStageStarted;
        }
    }
}

void CSoundProcess::HoldNote(int16_t lane, uint8_t note, uint8_t velocity, int32_t value, float a, float b)
{
    m_laneValues[0][lane] = a;
    m_laneValues[1][lane] = b;
    m_laneValues[2][lane] = static_cast<float>(value);
    m_age[lane] = 0;
    m_started[lane] = 1;
    m_free[lane] = 0;
    m_velocity[lane] = velocity;
    m_note[lane] = note;
    SetLaneMasks(lane, true);
}

void CSoundProcess::StartLane(int16_t lane, uint8_t note, uint8_t velocity, int32_t value, float a, float b)
{
    m_steady = false;
    HoldNote(lane, note, velocity, value, a, b);
    *LaneCellFloat(kTriggerCountOffset, lane) += 1.0f;
    PrimeLane(lane);
}

void CSoundProcess::UpdateLane(int16_t lane, uint8_t note, uint8_t velocity, int32_t value, float a, float b)
{
    m_steady = false;
    if (velocity == 0)
    {
        // A note-off carried as an update: ask every envelope of the lane
        // for a fast release, fixed ones included; the lane stays as it is.
        for (CReleaseList* pList : { &m_releaseA[lane], &m_releaseB[lane] })
        {
            for (CReleaseAddress* pRecord : *pList)
            {
                if (pRecord->m_pFastRelease)
                    *pRecord->m_pFastRelease = -1;
            }
        }
        return;
    }
    const bool wasReleasing = !m_free[lane] && !m_started[lane];
    HoldNote(lane, note, velocity, value, a, b);
    if (wasReleasing)
    {
        *LaneCellFloat(kTriggerCountOffset, lane) += 1.0f;
        PrimeLane(lane);
    }
}

void CSoundProcess::RetriggerLane(int16_t lane, bool attach)
{
    m_steady = false;
    m_age[lane] = 0;
    m_started[lane] = 1;
    m_free[lane] = 0;
    SetLaneMasks(lane, true);
    *LaneCellFloat(kTriggerCountOffset, lane) = 1.0f;
    if (attach && m_pSynth)
        m_pSynth->AddSoundProcess(this);
}

void CSoundProcess::ReleaseLane(int16_t lane)
{
    m_steady = false;
    *LaneCell(kGateMaskOffset, lane) = 0;
    m_previousNote[lane] = m_note[lane];
    m_note[lane] = 0;
    for (auto& values : m_laneValues)
        values[lane] = 0.0f;
    m_started[lane] = 0;
    m_free[lane] = 0;       // busy until its envelopes have finished
    for (CReleaseList* pList : { &m_releaseA[lane], &m_releaseB[lane] })
    {
        for (CReleaseAddress* pRecord : *pList)
        {
            const float stage = *pRecord->m_pStage;
            // A stage still at exactly 1.0 has not begun: UpdateLanes moves
            // it to release on the next block.
            if (!pRecord->m_fixed && stage < kStageReleasedBelow && stage != kStageStarted)
                *pRecord->m_pStage = kStageRelease;
        }
    }
}

void CSoundProcess::ReleaseAllLanes()
{
    for (int16_t lane = 0; lane < kLaneCount; lane++)
        ReleaseLane(lane);
}

void CSoundProcess::ReleaseLaneIfPlaying(int16_t lane)
{
    m_steady = false;
    if (m_started[lane] || m_free[lane])
        return;
    for (CReleaseList* pList : { &m_releaseA[lane], &m_releaseB[lane] })
    {
        for (CReleaseAddress* pRecord : *pList)
        {
            if (!pRecord->m_fixed && !(*pRecord->m_pStage > kStageRelease))
                *pRecord->m_pStage = kStageRelease;
        }
    }
}

bool CSoundProcess::IsLaneSteady(int lane) const
{
    // UpdateLanesFully skips a free lane. A started lane changes only when
    // every list A stage has finished and none waits for the note-off; the
    // walk stops at the first stage that is unfinished or waits, so a lane
    // whose first record waits (or with no record) never changes while it
    // stays started, whatever its stages read.
    if (m_free[lane])
        return true;
    return m_started[lane] && (m_releaseA[lane].empty() || m_releaseA[lane].front()->m_wait);
}

void CSoundProcess::UpdateLanesFully(int frames)
{
    for (int lane = 0; lane < kLaneCount; lane++)
    {
        if (m_free[lane])
            continue;
        const bool started = m_started[lane] != 0;
        bool finished = !m_releaseA[lane].empty() || !started;
        bool raised = false;
        for (size_t i = 0; i < m_releaseA[lane].size() && finished; i++)
        {
            CReleaseAddress* pRecord = m_releaseA[lane][i];
            const float stage = *pRecord->m_pStage;
            if (stage < kStageFinished)
                finished = false;
            else if (pRecord->m_wait)
                finished = !started;
            // A released lane whose envelope has not reached its release yet
            // is sent there. Fixed stages are never written by the group.
            if (!started && stage < kStageRelease && !pRecord->m_fixed)
            {
                *pRecord->m_pStage = kStageRelease;
                raised = true;
            }
        }
        if (finished)
        {
            *LaneCell(kLaneMaskOffset, lane) = 0;
            *LaneCellFloat(kTriggerCountOffset, lane) = 0.0f;
            // The owner hears of the voice once: the id goes with the lane.
            if (m_voiceId[lane] != 0)
                TellOwner(m_voiceId[lane]);
            m_voiceId[lane] = 0;
            m_free[lane] = 1;
            DeleteRecords(m_releaseA[lane]);
        }
        if (!started && !raised)
            m_age[lane] += frames;
    }
    if (m_free[0] && m_free[1] && m_free[2] && m_free[3])
    {
        Destroy(nullptr);
        return;
    }
    m_steady = IsLaneSteady(0) && IsLaneSteady(1) && IsLaneSteady(2) && IsLaneSteady(3);
}
