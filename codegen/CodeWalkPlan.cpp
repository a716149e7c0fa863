// CCodeWalkPlan: recording the code sections' walk once, and replaying it
// for the sizes and the bytes of each section.
#include "codegen/CodeWalkPlan.h"

#include "asm/Code.h"
#include "codegen/CodeWalk.h"
#include "codegen/InstDynBase2.h"
#include "core/Inst.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"

#include <cstring>
#include <limits>

namespace
{
// Recordings mark the components they reach with an id of their own, so
// no walk's marks are touched.
uint32_t s_lastPlanId = 0;     // main thread only

// AppendOwnStage for a code that is there and a section that is a stage.
void AppendStage(const CCode& code, int section, uint8_t* pCode, int& writePos)
{
    const int size = code.StageSizeOf(section);
    if (size > 0)
        std::memcpy(pCode + writePos, code.StageBytesOf(section), size_t(size));
    writePos += size;
}

uint32_t NewPlanId()
{
    if (++s_lastPlanId == 0xFFFFFFFFu)
        s_lastPlanId = 0;
    return s_lastPlanId;
}
}

// The storage between plans: emptied lists that keep their capacity.
struct CCodeWalkPlan::CSpare
{
    std::vector<CStep> steps;
    std::vector<CStep> laneSteps;
    std::vector<std::size_t> laneRootEnds;
};

CCodeWalkPlan::CSpare& CCodeWalkPlan::Spare()
{
    static CSpare s_spare;      // main thread only
    return s_spare;
}

CCodeWalkPlan::CCodeWalkPlan()
{
    // A plan made while another lives finds the spare lists empty and
    // without capacity: it allocates its own.
    CSpare& spare = Spare();
    m_steps.swap(spare.steps);
    m_laneSteps.swap(spare.laneSteps);
    m_laneRootEnds.swap(spare.laneRootEnds);
    m_steps.clear();
    m_laneSteps.clear();
    m_laneRootEnds.clear();
}

CCodeWalkPlan::~CCodeWalkPlan()
{
    // The larger storage stays.
    CSpare& spare = Spare();
    if (m_steps.capacity() > spare.steps.capacity())
        m_steps.swap(spare.steps);
    if (m_laneSteps.capacity() > spare.laneSteps.capacity())
        m_laneSteps.swap(spare.laneSteps);
    if (m_laneRootEnds.capacity() > spare.laneRootEnds.capacity())
        m_laneRootEnds.swap(spare.laneRootEnds);
}

void CCodeWalkPlan::Clear()
{
    m_steps.clear();
    m_rootEnds.clear();
    m_offsetsReplayable = true;
    m_lanesReplayable = true;
}

int16_t CCodeWalkPlan::StepOutIndex(int outIndex)
{
    // A side holds at most CInstConnector::kMaxConnectors connectors, so
    // every index the walk comes through, and -1, fits the step's field.
    using CField = decltype(CStep::outIndex);
    static_assert(std::numeric_limits<CField>::min() <= -1 &&
                  std::numeric_limits<CField>::max() >= CInstConnector::kMaxConnectors - 1);
    return CField(outIndex);
}

int CCodeWalkPlan::Push(EKind kind, void* pTarget, bool alt, int outIndex)
{
    m_steps.push_back({ pTarget, 0, kind, alt, StepOutIndex(outIndex) });
    return int(m_steps.size()) - 1;
}

void CCodeWalkPlan::RecordRoot(CInst* pInst)
{
    // Each root is recorded whole (a fresh id): the lanes' walk meets
    // every component of each root again, and the other replays pass over
    // a component met again by its marks, as their walks do.
    m_planId = NewPlanId();
    if (pInst && pInst->HasPlainCodeStages())
        RecordNode(pInst, -1);
    else if (pInst)
        Push(kRoot, pInst);
    m_rootEnds.push_back(m_steps.size());
}

void CCodeWalkPlan::RecordInput(CInstInput* pInput)
{
    m_planId = NewPlanId();
    RecordInputSteps(pInput);
    m_rootEnds.push_back(m_steps.size());
}

void CCodeWalkPlan::RecordInputSteps(CInstInput* pInput)
{
    if (!pInput->TakesStreamPasses())
    {
        // Measured through its links all the same; compiled not at all.
        Push(kInput, pInput);
        return;
    }
    const int links = pInput->GetLinkCount();
    if (links == 0)
        return;
    if (links < 2)
    {
        RecordLink(pInput->GetLink(0)->GetOutput(), false);
        return;
    }
    // The offset pass takes the sum's slot first, then walks every link;
    // the compile walks the first link before it looks at the sum's mark,
    // then every link.
    const int slot = Push(kSlot, pInput);
    RecordLink(pInput->GetLink(0)->GetOutput(), false);
    const int merge = Push(kMerge, pInput);
    const bool spread = pInput->SpreadsSum();
    for (int i = 0; i < links; i++)
    {
        RecordLink(pInput->GetLink(i)->GetOutput(), i == 0);
        if (spread)
            m_steps[size_t(Push(kPart, pInput))].next = i;
    }
    if (!spread)
        Push(kSum, pInput);
    m_steps[size_t(merge)].next = int32_t(m_steps.size());
    m_steps[size_t(slot)].next = int32_t(m_steps.size());
}

void CCodeWalkPlan::RecordLink(CInstOutput* pOutput, bool again)
{
    if (!pOutput)
        return;
    CInst* pOwner = pOutput->GetCodeOwner();
    // The offset pass stops at a stream constant's output (its own lanes);
    // the code sections go on to its owner.
    const bool constant = pOutput->KeepsStreamConst();
    if (pOwner && !pOwner->HasPlainCodeStages())
    {
        Push(kOutput, pOutput, again);      // the offset pass included
        return;
    }
    if (constant && !again)
        Push(kConst, pOutput);
    // A plain component met again is marked by then: its walk does nothing.
    if (pOwner && !again && RecordNode(pOwner, pOutput->GetIndex()) && constant)
    {
        // Its inputs follow where the offset pass and the lanes' walk stop.
        m_offsetsReplayable = false;
        m_lanesReplayable = false;
    }
}

bool CCodeWalkPlan::RecordNode(CInst* pInst, int outIndex)
{
    if (!pInst->FirstPlanVisit(m_planId))
        return false;   // reached before: marked in the replay by the time it comes here again
    // Only a CInstDynBase2 has plain code stages.
    const bool ownOffsets = !static_cast<CInstDynBase2*>(pInst)->HasPlainOffsets();
    if (!pInst->HasPlainInitLanes())
        m_lanesReplayable = false;      // its lanes' walk is its own
    const int enter = Push(kEnter, pInst, ownOffsets, outIndex);
    for (int i = 0; i < pInst->GetInputCount(); i++)
        RecordInputSteps(pInst->GetInputAt(short(i)));
    // The exit step keeps the code itself: its stage bytes are all the
    // replays read there.
    Push(kExit, const_cast<CCode*>(pInst->GetStageCode()));
    m_steps[size_t(enter)].next = int32_t(m_steps.size());
    return true;
}

void CCodeWalkPlan::AllocateOffsets(uint32_t passId, int& offset) const
{
    // The plain components entered and not yet left: their variables come
    // after their inputs'.
    std::vector<CInstDynBase2*> open;
    const int count = int(m_steps.size());
    for (int i = 0; i < count; i++)
    {
        const CStep& step = m_steps[size_t(i)];
        switch (step.kind)
        {
        case kEnter:
        {
            auto* pInst = static_cast<CInstDynBase2*>(static_cast<CInst*>(step.pTarget));
            if (step.alt)
            {
                // Its own pass walks its inputs.
                pInst->R2L_AllocateOffsets(passId, offset, step.outIndex);
                i = step.next - 1;
            }
            else if (!pInst->FirstOffsetVisit(passId))
                i = step.next - 1;
            else
            {
                pInst->AllocatePlainOutputs(offset);
                open.push_back(pInst);
            }
            break;
        }
        case kExit:
            open.back()->AllocatePlainVariables(offset);
            open.pop_back();
            break;
        case kOutput:
            if (!step.alt)
                static_cast<CInstOutput*>(step.pTarget)->R2L_AllocateOffsets(passId, offset);
            break;
        case kConst:
            static_cast<CInstOutput*>(step.pTarget)->R2L_AllocateOffsets(passId, offset);
            break;
        case kRoot:
            static_cast<CInst*>(step.pTarget)->R2L_AllocateOffsets(passId, offset, -1);
            break;
        case kSlot:
            if (!static_cast<CInstInput*>(step.pTarget)->FirstMergedAllocation(passId, offset))
                i = step.next - 1;
            break;
        default:
            break;      // kInput (outside the stream passes), kMerge, kSum, kPart
        }
    }
}

int CCodeWalkPlan::Measure(uint32_t passId, int section) const
{
    int size = 0;
    const int count = int(m_steps.size());
    for (int i = 0; i < count; i++)
    {
        const CStep& step = m_steps[size_t(i)];
        switch (step.kind)
        {
        case kEnter:
            if (!static_cast<CInst*>(step.pTarget)->FirstCodeStageVisit(passId, section))
                i = step.next - 1;
            break;
        case kExit:
            if (step.pTarget)
                size += static_cast<const CCode*>(step.pTarget)->StageSizeOf(section);
            break;
        case kOutput:
            if (!step.alt)
                size += static_cast<CInstOutput*>(step.pTarget)->R2L_GetCodeSize(passId, section);
            break;
        case kRoot:
            size += static_cast<CInst*>(step.pTarget)->R2L_GetCodeSize(passId, section, -1);
            break;
        case kInput:
            size += static_cast<CInstInput*>(step.pTarget)->R2L_GetCodeSize(passId, section);
            break;
        case kMerge:
            break;      // measuring has no mark for the sum: it counts every time
        case kSum:
            size += static_cast<CInstInput*>(step.pTarget)->MergedSumSize(section);
            break;
        case kPart:
            if (section == 1)
                size += static_cast<CInstInput*>(step.pTarget)->SumPartSize(step.next, size);
            break;
        case kSlot:
        case kConst:
            break;      // the offset pass's
        }
    }
    return size;
}

void CCodeWalkPlan::Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos) const
{
    const int count = int(m_steps.size());
    for (int i = 0; i < count; i++)
    {
        const CStep& step = m_steps[size_t(i)];
        switch (step.kind)
        {
        case kEnter:
            if (!static_cast<CInst*>(step.pTarget)->FirstCodeStageVisit(passId, section))
                i = step.next - 1;
            break;
        case kExit:
            if (step.pTarget)
                AppendStage(*static_cast<const CCode*>(step.pTarget), section, pCode, writePos);
            break;
        case kOutput:
            static_cast<CInstOutput*>(step.pTarget)->R2L_Compile(passId, dataBase, section, pCode, writePos);
            break;
        case kRoot:
            static_cast<CInst*>(step.pTarget)->R2L_Compile(passId, dataBase, section, pCode, writePos, -1);
            break;
        case kInput:
            static_cast<CInstInput*>(step.pTarget)->R2L_Compile(passId, dataBase, section, pCode, writePos);
            break;
        case kMerge:
            if (!static_cast<CInstInput*>(step.pTarget)->FirstMergedCompile(passId, section))
                i = step.next - 1;
            break;
        case kSum:
            if (section == 1)
                static_cast<CInstInput*>(step.pTarget)->EmitMergedSum(pCode, writePos);
            break;
        case kPart:
            if (section == 1)
                static_cast<CInstInput*>(step.pTarget)->EmitSumPart(step.next, pCode, writePos);
            break;
        case kSlot:
        case kConst:
            break;      // the offset pass's
        }
    }
}

void CCodeWalkPlan::InitLanesFromWalk(uint32_t passId, CSoundProcess* pVoices, int laneCount) const
{
    size_t first = 0;
    for (size_t end : m_rootEnds)
    {
        for (int lane = 0; lane < laneCount; lane++)
            ReplayWalkLane(first, end, passId, pVoices, lane);
        first = end;
    }
}

void CCodeWalkPlan::ReplayWalkLane(size_t first, size_t end, uint32_t passId, CSoundProcess* pVoices, int lane) const
{
    struct COpen
    {
        CInstDynBase2* pInst;
        int outIndex;
    };
    std::vector<COpen> open;    // entered and not yet left: their lane after their inputs'
    for (size_t i = first; i < end; i++)
    {
        const CStep& step = m_steps[i];
        switch (step.kind)
        {
        case kEnter:
        {
            auto* pInst = static_cast<CInstDynBase2*>(static_cast<CInst*>(step.pTarget));
            if (!pInst->FirstInitLaneVisit(passId, lane))
                i = size_t(step.next) - 1;
            else
                open.push_back({ pInst, step.outIndex });
            break;
        }
        case kExit:
            open.back().pInst->InitOwnLane(passId, pVoices, lane, open.back().outIndex);
            open.pop_back();
            break;
        case kOutput:
            if (!step.alt)
                static_cast<CInstOutput*>(step.pTarget)->R2L_InitSound(passId, pVoices, lane);
            break;
        case kConst:
            static_cast<CInstOutput*>(step.pTarget)->R2L_InitSound(passId, pVoices, lane);
            break;
        case kRoot:
            static_cast<CInst*>(step.pTarget)->R2L_InitSound(passId, pVoices, lane, -1);
            break;
        case kSlot:
            if (!static_cast<CInstInput*>(step.pTarget)->FirstMergedInit(passId, lane))
                i = size_t(step.next) - 1;
            break;
        default:
            break;      // kInput (outside the stream passes), kMerge, kSum, kPart
        }
    }
}

// ---- The lanes

void CCodeWalkPlan::ClearLanes()
{
    m_laneSteps.clear();
    m_laneRootEnds.clear();
}

int CCodeWalkPlan::PushLane(EKind kind, void* pTarget, int outIndex)
{
    m_laneSteps.push_back({ pTarget, 0, kind, false, StepOutIndex(outIndex) });
    return int(m_laneSteps.size()) - 1;
}

void CCodeWalkPlan::RecordLaneRoot(CInst* pInst)
{
    m_planId = NewPlanId();
    if (pInst && pInst->HasPlainInitLanes())
        RecordLaneNode(static_cast<CInstDynBase2*>(pInst), -1);
    else if (pInst)
        PushLane(kRoot, pInst);
    m_laneRootEnds.push_back(m_laneSteps.size());
}

void CCodeWalkPlan::RecordLaneInput(CInstInput* pInput)
{
    // Each root is walked anew: the marks of its components hold another lane.
    m_planId = NewPlanId();
    RecordInputLanes(pInput);
    m_laneRootEnds.push_back(m_laneSteps.size());
}

void CCodeWalkPlan::RecordInputLanes(CInstInput* pInput)
{
    const int links = pInput->GetLinkCount();
    if (!pInput->TakesStreamPasses() || links == 0)
        return;
    if (links == 1)
    {
        RecordLaneLink(pInput->GetLink(0)->GetOutput());
        return;
    }
    const int merge = PushLane(kMerge, pInput);
    for (int i = 0; i < links; i++)
        RecordLaneLink(pInput->GetLink(i)->GetOutput());
    m_laneSteps[size_t(merge)].next = int32_t(m_laneSteps.size());
}

void CCodeWalkPlan::RecordLaneLink(CInstOutput* pOutput)
{
    if (!pOutput)
        return;
    CInst* pOwner = pOutput->GetCodeOwner();
    // A stream constant's output writes its own lanes.
    if (!pOutput->KeepsStreamConst())
    {
        if (!pOwner)
            return;
        // Only a CInstDynBase2 answers true.
        if (pOwner->HasPlainInitLanes())
        {
            RecordLaneNode(static_cast<CInstDynBase2*>(pOwner), pOutput->GetIndex());
            return;
        }
    }
    PushLane(kOutput, pOutput);
}

void CCodeWalkPlan::RecordLaneNode(CInstDynBase2* pInst, int outIndex)
{
    if (!pInst->FirstPlanVisit(m_planId))
        return;
    const int enter = PushLane(kEnter, pInst);
    for (int i = 0; i < pInst->GetInputCount(); i++)
        RecordInputLanes(pInst->GetInputAt(short(i)));
    PushLane(kExit, pInst, outIndex);
    m_laneSteps[size_t(enter)].next = int32_t(m_laneSteps.size());
}

void CCodeWalkPlan::InitLanes(uint32_t passId, CSoundProcess* pVoices, int laneCount) const
{
    size_t first = 0;
    for (size_t end : m_laneRootEnds)
    {
        for (int lane = 0; lane < laneCount; lane++)
            ReplayLane(first, end, passId, pVoices, lane);
        first = end;
    }
}

void CCodeWalkPlan::ReplayLane(size_t first, size_t end, uint32_t passId, CSoundProcess* pVoices, int lane) const
{
    for (size_t i = first; i < end; i++)
    {
        const CStep& step = m_laneSteps[i];
        switch (step.kind)
        {
        case kEnter:
            if (!static_cast<CInstDynBase2*>(step.pTarget)->FirstInitLaneVisit(passId, lane))
                i = size_t(step.next) - 1;
            break;
        case kExit:
            static_cast<CInstDynBase2*>(step.pTarget)->InitOwnLane(passId, pVoices, lane, step.outIndex);
            break;
        case kOutput:
            static_cast<CInstOutput*>(step.pTarget)->R2L_InitSound(passId, pVoices, lane);
            break;
        case kRoot:
            static_cast<CInst*>(step.pTarget)->R2L_InitSound(passId, pVoices, lane, -1);
            break;
        case kMerge:
            if (!static_cast<CInstInput*>(step.pTarget)->FirstMergedInit(passId, lane))
                i = size_t(step.next) - 1;
            break;
        default:
            break;
        }
    }
}
