// CCodeWalkPlan: the engine's walks over the data offsets, the code sections
// (measuring and compiling, four sections each) and the lanes' initial
// values (four lanes) taken from flat lists recorded once per build instead
// of thirteen walks through every component, connector and link.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CInst;
class CInstDynBase2;
class CSoundProcess;
class CInstInput;
class CInstOutput;

// Main thread, under the global audio lock, over a graph that does not
// change between Record and the last replay. The list holds the depth-first
// walk R2L_GetCodeSize and R2L_Compile make from the same roots: the
// components with plain code stages (CInst::HasPlainCodeStages) as entry
// and exit steps, the inputs that sum several links as their own steps (a
// spread sum's part after each link: CInstInput::SpreadsSum), and
// every other component (or input that takes no stream passes) as one call
// of its own walk at the place the walk reaches it. A replay keeps every
// first-visit mark as the walk would set it, so a component reached through
// such a call first is skipped where the list meets it again: sizes, bytes
// and their order are the walk's. The lanes' list is the same for
// R2L_InitSound (components with CInstDynBase2::HasPlainInitLanes), recorded
// root by root: a lane's mark holds only the last lane, so the walk of each
// root meets every component again.
//
// The offset pass (R2L_AllocateOffsets) replays the code sections' list:
// it reaches the same components in the same depth-first order. A listed
// component with CInstDynBase2::HasPlainOffsets gets its output blocks at
// its entry step and its own variables at its exit step; one without is
// asked for its own pass there, and its inputs' steps are passed over (its
// pass walks every input itself). A summing input takes its slot before its
// first link (a step the sections pass over); the sections' second pass over
// a first link is not the offset pass's. A stream constant's output lays out
// its own lanes where the walk meets it and goes no further: where the list
// holds its owner's inputs after it, the list is not the offset pass's walk
// (ReplaysOffsets false), and the engine walks the offsets recursively.
class CCodeWalkPlan
{
public:
    // A plan takes the lists' storage the last plan left (main thread): a
    // build's lists run to megabytes at 10,000 components, and allocating
    // them anew each build cost more in page faults than the replays.
    CCodeWalkPlan();
    ~CCodeWalkPlan();
    CCodeWalkPlan(const CCodeWalkPlan&) = delete;
    CCodeWalkPlan& operator=(const CCodeWalkPlan&) = delete;

    // Replaces the list: the roots in order, each an input (pInput) or a
    // component asked with no output index (pInst).
    void Clear();
    void RecordInput(CInstInput* pInput);
    void RecordRoot(CInst* pInst);

    // False when the list cannot stand for the offset pass (see above).
    bool ReplaysOffsets() const { return m_offsetsReplayable; }
    // False when it cannot stand for the lanes' walk either: a listed
    // component without CInstDynBase2::HasPlainInitLanes, or a stream
    // constant's owner as for the offsets.
    bool ReplaysLanes() const { return m_lanesReplayable; }
    // What InitLanes does, from this list (ReplaysLanes only): each root's
    // steps once per lane.
    void InitLanesFromWalk(uint32_t passId, CSoundProcess* pVoices, int laneCount) const;
    // What the walk's R2L_AllocateOffsets of the roots in order does, from
    // offset on (ReplaysOffsets only).
    void AllocateOffsets(uint32_t passId, int& offset) const;

    // What the walk's R2L_GetCodeSize of the roots in order sums to.
    int Measure(uint32_t passId, int section) const;
    // What the walk's R2L_Compile of the roots in order writes at writePos.
    void Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos) const;

// ---- The lanes' initial values (R2L_InitSound), a list of their own
    // Replaces it: the roots in order, as for the code sections.
    void ClearLanes();
    void RecordLaneInput(CInstInput* pInput);
    void RecordLaneRoot(CInst* pInst);
    // What the walk's R2L_InitSound of lanes 0 to laneCount - 1 of each
    // root in turn does.
    void InitLanes(uint32_t passId, CSoundProcess* pVoices, int laneCount) const;

private:
    enum EKind : uint8_t
    {
        kEnter,         // a plain component: its mark; unmarked, its inputs follow
        kExit,          // ... and its own stage bytes (the target: its CCode, or null)
        kOutput,        // another output's owner: its own walk
        kRoot,          // a root component that is not plain: its own walk
        kInput,         // an input outside the stream passes: its own walk
        kMerge,         // an input that sums links: its mark, then the links again
        kSum,           // ... and its summing code
        kPart,          // ... or, spread, one link's part of it (next: the link's index)
        kSlot,          // offsets only: a summing input's slot, before its first link
        kConst,         // offsets only: a stream constant's output
    };
    struct CStep
    {
        void* pTarget;
        int32_t next;       // kEnter, kMerge: the step after the matching exit
        EKind kind;
        // kOutput: the merge's second pass over its first link (compile
        // only); kEnter: the component walks its own offsets.
        bool alt;
        // kEnter, kExit of the lanes: the output the walk came through, or
        // -1 (none). 16 bits, checked against a connector's index range.
        int16_t outIndex;
    };
    static int16_t StepOutIndex(int outIndex);

    void RecordInputSteps(CInstInput* pInput);
    void RecordLink(CInstOutput* pOutput, bool again);
    void ReplayWalkLane(std::size_t first, std::size_t end, uint32_t passId, CSoundProcess* pVoices,
                        int lane) const;
    bool RecordNode(CInst* pInst, int outIndex);
    int Push(EKind kind, void* pTarget, bool alt = false, int outIndex = -1);
    void RecordInputLanes(CInstInput* pInput);
    void RecordLaneLink(CInstOutput* pOutput);
    void RecordLaneNode(CInstDynBase2* pInst, int outIndex);
    int PushLane(EKind kind, void* pTarget, int outIndex = -1);
    void ReplayLane(std::size_t first, std::size_t end, uint32_t passId, CSoundProcess* pVoices, int lane) const;

    struct CSpare;
    static CSpare& Spare();

    std::vector<CStep> m_steps;
    std::vector<std::size_t> m_rootEnds;     // where each root's steps end
    bool m_offsetsReplayable = true;
    bool m_lanesReplayable = true;
    std::vector<CStep> m_laneSteps;
    std::vector<std::size_t> m_laneRootEnds;     // where each root's steps end
    uint32_t m_planId = 0;
};
