// CInstOutput: the stream-constant lanes of Float, Int and Boolean outputs
// (offset, data and sound initialisation, lane writes on every trigger and
// into the voices of a voice source), and the forwarding of those passes to
// the owner for every other type.
#include "core/InstOutput.h"

#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "core/Inst.h"
#include "core/InstOutputRecords.h"
#include "core/StreamInitContext.h"
#include "core/VoiceSource.h"

#include <cstring>

namespace
{

// The kind ids of the voice sources whose voices hold stream constants.
constexpr int kMidiToPolyKind = 13;
constexpr int kVoicesToPolyKind = 366;
constexpr int kLaneBlockBytes = 16;

// One 32-bit store per SSE lane: a reader may see old and new lanes side by
// side during an update, never a torn lane.
uint8_t* WriteLanes(uint8_t* pAddress, float value)
{
    for (int lane = 0; lane < 4; lane++)
        std::memcpy(pAddress + 4 * lane, &value, sizeof(value));
    return pAddress;
}

// The lanes at offset in the process's data area, when the block lies
// inside it; null otherwise (nothing is written then).
uint8_t* WriteProcessLanes(CSoundProcess* pProcess, int offset, float value)
{
    uint8_t* pData = pProcess ? pProcess->GetDataArea() : nullptr;
    if (!pData || offset < 0 || offset > pProcess->GetDataSize() - kLaneBlockBytes)
        return nullptr;
    return WriteLanes(pData + offset, value);
}

}

bool CInstOutput::KeepsStreamConst() const
{
    const int type = GetType();
    return type == ConnFloat || type == ConnInt || type == ConnBoolean;
}

float CInstOutput::GetStreamConstValue() const
{
    return m_pStreamConst ? m_pStreamConst->m_value : 0.0f;
}

CStreamConstRecord& CInstOutput::GetStreamConst()
{
    if (!m_pStreamConst)
    {
        const float value = R2L_GetFloat(FreshTriggerId());
        if (!m_pStreamConst)
        {
            m_pStreamConst = std::make_unique<CStreamConstRecord>();
            m_pStreamConst->m_value = value;
        }
    }
    return *m_pStreamConst;
}

void CInstOutput::RefreshStreamConst(uint32_t triggerId)
{
    CStreamConstRecord& record = *m_pStreamConst;
    record.m_value = R2L_GetFloat(triggerId);
    WriteProcessLanes(record.m_pProcess, record.m_laneOffset, record.m_value);

    CInst* pSource = record.m_pVoiceSource;
    CSynth* pSynth = m_pOwner ? m_pOwner->GetSynth() : nullptr;
    // The engine's voice-source list says whether the source still exists.
    if (record.m_polyOffset < 1 || !pSource || !pSynth || !pSynth->IsCompiledInst(pSource))
        return;
    const int kind = pSource->GetSymbol() ? pSource->GetSymbol()->m_kindId : 0;
    if (kind != kMidiToPolyKind && kind != kVoicesToPolyKind)
        return;
    if (auto* pLanes = dynamic_cast<CVoiceSourceLanes*>(pSource))
        pLanes->SetConstantLanes(record.m_polyOffset, record.m_value);
}

void CInstOutput::R2L_AllocateOffsets(uint32_t passId, int& offset)
{
    if (!KeepsStreamConst())
    {
        if (m_pOwner)
            m_pOwner->R2L_AllocateOffsets(passId, offset, m_index);
        return;
    }
    CStreamConstRecord& record = GetStreamConst();
    if (record.m_allocationStamp == passId)
        return;
    record.m_allocationStamp = passId;
    record.m_laneOffset = offset;
    CSynth* pSynth = m_pOwner ? m_pOwner->GetSynth() : nullptr;
    if (pSynth && pSynth->IsPreparing())
        record.m_polyOffset = offset;
    offset += kLaneBlockBytes;
}

void CInstOutput::R2L_InitData(uint32_t passId, StreamInitContext* pContext)
{
    if (!KeepsStreamConst())
    {
        if (m_pOwner)
            m_pOwner->R2L_InitData(passId, pContext, m_index);
        return;
    }
    CStreamConstRecord& record = GetStreamConst();
    // Registered already in this pass, or in the context's first sending (a
    // context without one, stamp -1, must not match an output never seen).
    const bool firstSending = pContext && pContext->m_firstPassId != 0xFFFFFFFF
                              && record.m_initStamp == pContext->m_firstPassId;
    if (record.m_initStamp == passId || firstSending)
        return;
    record.m_initStamp = passId;
    if (!pContext)
        return;
    pContext->m_constantOutputs.push_back(this);
    record.m_pVoiceSource = pContext->m_pVoiceSource;
}

void* CInstOutput::R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value)
{
    if (!KeepsStreamConst())
        return m_pOwner ? m_pOwner->R2L_InitSound(passId, pProcess, value, m_index) : nullptr;
    if (!m_pStreamConst)
        return nullptr;
    CStreamConstRecord& record = *m_pStreamConst;
    if (record.m_initStamp == passId)
        return &record;
    record.m_initStamp = passId;
    record.m_value = R2L_GetFloat(passId);
    if (pProcess != record.m_pProcess)
    {
        record.m_pProcess = pProcess;
        if (pProcess)
            pProcess->AddConstantOutput(this);
    }
    // The refreshed value is written even into a process seen before: its
    // lanes would otherwise keep an old value until the next trigger.
    return WriteProcessLanes(pProcess, record.m_laneOffset, record.m_value);
}

int CInstOutput::R2L_GetOffset()
{
    if (!KeepsStreamConst())
        return m_pOwner ? m_pOwner->R2L_GetOffset(m_index) : 0;
    return GetStreamConst().m_laneOffset;
}

void* CInstOutput::WriteStreamConst(uint8_t* pDataBase, bool poly)
{
    if (!m_pStreamConst || !pDataBase)
        return nullptr;
    const CStreamConstRecord& record = *m_pStreamConst;
    return WriteLanes(pDataBase + (poly ? record.m_polyOffset : record.m_laneOffset), record.m_value);
}

void CInstOutput::ReleaseSoundProcess(CSoundProcess* pProcess)
{
    if (m_pStreamConst && m_pStreamConst->m_pProcess == pProcess)
        m_pStreamConst->m_pProcess = nullptr;
}
