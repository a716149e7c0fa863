// CSoundProcess: a voice group of four lanes (one per SSE lane) with the
// data area that compiled stream code keeps its state in, the per-lane voice
// bookkeeping and fixed cells, and the release lists through which envelope
// stages are driven (CReleaseAddress). Voice allocation itself is not here.
#pragma once
#include "platform/base/Collections.h"
#include "platform/base/Object.h"
#include "platform/mem/LowMemory.h"

#include <cstdint>
#include <vector>

class CInst;
class CInstOutput;
class CSynth;

// One registered envelope stage. The stage value reads 1.0 while the
// envelope runs its start, 4.0 in release, 4.5 and above once finished.
class CReleaseAddress : public CObject
{
public:
    CReleaseAddress(float* pStage, bool fixed, bool wait, int32_t* pFastRelease)
        : m_pStage(pStage), m_fixed(fixed), m_wait(wait), m_pFastRelease(pFastRelease) {}

    float* m_pStage;            // into a data area; not owned
    bool m_fixed;               // the group never writes this stage value
    bool m_wait;                // a finished stage counts only after the note-off
    int32_t* m_pFastRelease;    // -1 written here asks for a fast release; may be null
};

// Created by a compile, an output component or a voice allocator; owned by
// its creator, or by itself once it is in the engine's active list (it
// destroys itself when all four lanes are free). Lane changes and
// registrations run on the main thread or inside an audio block's timed
// events; UpdateLanes runs on the audio thread under the global audio lock.
// The object lives in low memory, like its data area: code may be given
// the addresses of both.
class CSoundProcess : public CObject, public CLowMemObject
{
public:
    static constexpr int kLaneCount = 4;
    static constexpr int kDefaultDataSize = 120000;
    // Fixed cells: 16 bytes each, one 32-bit value per lane at + 4 * lane.
    static constexpr int kGateMaskOffset = 4112;        // int32, all ones while held
    static constexpr int kTriggerCountOffset = 4128;    // float
    static constexpr int kStartCounterOffset = 4144;    // stamped by a poly section
    static constexpr int kPlayPositionOffset = 4160;
    static constexpr int kLaneMaskOffset = 4176;        // int32, all ones while in use
    // The compile hands out data offsets from here on.
    static constexpr int kFirstFreeOffset = 4192;

    // The data area has size bytes (never fewer than kFirstFreeOffset, so the
    // fixed cells always lie inside it), zero-filled and 16-byte aligned.
    // pSynth may be null: the group then belongs to no engine.
    explicit CSoundProcess(CSynth* pSynth, int size = kDefaultDataSize);
    // Frees the data area and the lists' storage; the release records are
    // freed by Destroy and Clear.
    ~CSoundProcess() override;
    CSoundProcess(const CSoundProcess&) = delete;
    CSoundProcess& operator=(const CSoundProcess&) = delete;

    // Leaves the engine's active list, tells every registered component but
    // pCaller to drop the group and every registered output to forget it,
    // frees the release records, tells the owner of each lane's voice id and
    // deletes the group. All under the global audio lock when there is an
    // engine.
    void Destroy(CInst* pCaller);
    // As Destroy, without the voice ids and without deleting.
    void Clear(CInst* pCaller);

// ---- Registration
    // Appended unless present.
    void AddInst(CInst* pInst);
    // Outputs whose stream constants write into this data area; each is told
    // (CInstOutput::ReleaseSoundProcess) when the group goes or is cleared.
    void AddConstantOutput(CInstOutput* pOutput);
    void AddOutput(CInstOutput* pOutput) { AddConstantOutput(pOutput); }
    // A component or output that goes away before the group takes itself
    // off the group's lists, so that the group never calls it afterwards.
    void RemoveInst(CInst* pInst);
    void RemoveConstantOutput(CInstOutput* pOutput);
    // Lane's list A (envelopes whose Hold input is set), respectively list B;
    // dropped while the group is not accepting.
    void AddReleaseAddress(float* pStage, int lane, bool fixed, bool wait, int32_t* pFastRelease);
    void AddReleaseAddress2(float* pStage, int lane, bool fixed, bool wait, int32_t* pFastRelease);
    int GetReleaseCount(int lane, bool listA) const;
    // Frees the lane's records in both lists (a rebuilt poly section's
    // envelopes register again).
    void ClearReleaseLists(int lane);

// ---- Lane queries: lanes 0 to 3 in turn, the first match wins; -1 for none
    int FindFreeLane() const;
    int FindLaneByNote(int16_t note) const;
    int FindLaneByVoiceId(int32_t id) const;

// ---- Lane changes. Lanes are not checked: callers get them from the queries.
    void StartLane(int16_t lane, uint8_t note, uint8_t velocity, int32_t value, float a, float b);
    void UpdateLane(int16_t lane, uint8_t note, uint8_t velocity, int32_t value, float a, float b);
    // attach: the group joins the engine's active list (when it has an engine).
    void RetriggerLane(int16_t lane, bool attach);
    void ReleaseLane(int16_t lane);
    void ReleaseAllLanes();
    void ReleaseLaneIfPlaying(int16_t lane);
    // Once per block for every active group (audio thread): ages released
    // lanes, frees those whose envelopes finished and deletes the group when
    // its last busy lane has become free. The object may be gone on return.
    // Nothing runs while the group is steady (IsSteady).
    void UpdateLanes(int frames)
    {
        if (!m_steady)
            UpdateLanesFully(frames);
    }
    // The whole update, steady or not (the former path; tests compare both).
    void UpdateLanesFully(int frames);
    // Whether the last update found every lane free or started with nothing
    // to watch (list A empty, or its first stage waits for the note-off),
    // and not all four free: then no update can change the group until a
    // lane or a release list changes, which every such member function says
    // by clearing the flag. A held note's group is steady from its first
    // block on, so the engine's block skips it.
    bool IsSteady() const { return m_steady; }

// ---- Data area and state
    uint8_t* GetDataArea() const { return m_pDataArea; }
    int GetDataSize() const { return m_dataSize; }
    // The 32-bit cell of a fixed-cell offset for one lane.
    int32_t* LaneCell(int offset, int lane) const;
    float* LaneCellFloat(int offset, int lane) const;
    CSynth* GetSynth() const { return m_pSynth; }
    CInst* GetOwner() const { return m_pOwner; }
    void SetOwner(CInst* pOwner) { m_pOwner = pOwner; }
    bool IsAccepting() const { return m_accepting; }
    void SetAccepting(bool accepting) { m_accepting = accepting; }
    bool IsFree(int lane) const { return m_free[lane] != 0; }
    bool IsStarted(int lane) const { return m_started[lane] != 0; }
    int16_t GetNote(int lane) const { return m_note[lane]; }
    int16_t GetPreviousNote(int lane) const { return m_previousNote[lane]; }
    int16_t GetVelocity(int lane) const { return m_velocity[lane]; }
    int32_t GetVoiceId(int lane) const { return m_voiceId[lane]; }
    void SetVoiceId(int lane, int32_t id) { m_voiceId[lane] = id; }
    int32_t GetAge(int lane) const { return m_age[lane]; }
    void SetAge(int lane, int32_t age) { m_age[lane] = age; }
    float GetLaneValue(int which, int lane) const { return m_laneValues[which][lane]; }
    int32_t m_laneInts[4][kLaneCount] = {};     // for the voice allocators
    uint8_t m_laneBytes[kLaneCount] = {};       // for the voice allocators
    uint8_t m_extraFlag = 0;                    // for the voice allocators

private:
    using CReleaseList = std::vector<CReleaseAddress*>;     // owned records

    void DetachEverything(CInst* pCaller);
    void SetLaneMasks(int lane, bool on);
    void PrimeLane(int lane);
    // A note's values into the lane, which is then held (started, not free,
    // age 0, its masks set); StartLane and UpdateLane.
    void HoldNote(int16_t lane, uint8_t note, uint8_t velocity, int32_t value, float a, float b);
    static void DeleteRecords(CReleaseList& list);
    void TellOwner(int32_t voiceId);
    bool IsLaneSteady(int lane) const;

    CInst* m_pOwner = nullptr;          // told when a lane with a voice id frees
    bool m_accepting = true;
    CSynth* m_pSynth;                   // not owned; may be null
    int16_t m_note[kLaneCount];
    int16_t m_previousNote[kLaneCount] = {};
    int32_t m_voiceId[kLaneCount] = {};
    int16_t m_velocity[kLaneCount];
    uint8_t m_started[kLaneCount] = {};
    uint8_t m_free[kLaneCount];
    uint8_t* m_pDataBlock = nullptr;    // the low-memory allocation
    uint8_t* m_pDataArea = nullptr;     // the block rounded up to 16 bytes
    std::vector<CInst*> m_insts;        // not owned
    std::vector<CInstOutput*> m_outputs;    // not owned
    int32_t m_age[kLaneCount] = {};
    CReleaseList m_releaseA[kLaneCount];
    CReleaseList m_releaseB[kLaneCount];
    int m_dataSize;
    float m_laneValues[3][kLaneCount] = {};
    bool m_steady = false;              // see IsSteady; cleared by every lane or list change
};
