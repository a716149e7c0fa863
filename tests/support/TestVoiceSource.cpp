// The test voice source: its gate code, section record offsets, recompile
// sequence and the lane calls of note-on, retrigger and note-off.
#include "tests/support/TestVoiceSource.h"

#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "components/stream/PolyToMono.h"
#include "core/InstOutput.h"
#include "core/StreamInitContext.h"
#include "platform/base/Exception.h"

#include <algorithm>
#include <cstring>

namespace
{
// Outputs 0 to 2 are written by the sections' lane hooks; output 3 copies
// the group's gate cell.
CString GateText()
{
    CString text;
    // Lane 2, for example, reads the cell at kGateMaskOffset + 8 and writes out3[2]. The value
    // passes through eax, so its bits arrive unchanged.
    for (int lane = 0; lane < 4; lane++)
        text.AppendFormat("mov eax,[ebp+%d];\r\nmov out3[%d],eax;\r\n", CSoundProcess::kGateMaskOffset + 4 * lane,
                          lane);
    return text;
}
}

CTestVoiceSource::CTestVoiceSource(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = GateText();
    RebuildCode();
    // Remembered so that the destructor leaves the same engine it joined, without asking GetSynth
    // again.
    m_pListedWith = GetSynth();
    if (m_pListedWith)
        m_pListedWith->AddVoiceSource(this);
}

CTestVoiceSource::~CTestVoiceSource()
{
    if (!m_pListedWith)
        return;
    CGlobalAudioLock lock;
    m_pListedWith->RemoveVoiceSource(this);
    std::vector<CSoundProcess*> groups;
    // DetachVoices erases from m_groups, so the loop walks a local list that stays valid even if
    // destroying a group calls back into it.
    groups.swap(m_groups);
    for (CSoundProcess* pVoices : groups)
        pVoices->Destroy(this);
}

void CTestVoiceSource::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex)
{
    // Tested before the base call, which may record the pass. On the first visit of a pass the
    // context learns where outputs 0 to 3 lie, provided the four offsets have been allocated.
    if (pContext && passId != m_initDataPass && m_outOffsets.size() >= 4)
    {
        pContext->m_frequencyOffset = m_outOffsets[0];
        pContext->m_pitchOffset = m_outOffsets[1];
        pContext->m_velocityOffset = m_outOffsets[2];
        pContext->m_gateOffset = m_outOffsets[3];
    }
    CInstDynBase2::R2L_InitData(passId, pContext, outIndex);
}

void CTestVoiceSource::vCompile(int passId, int dataArea)
{
    CSynth* pSynth = GetSynth();
    // A source reached again in the same pass returns here, so its sections are not compiled
    // twice.
    if (!pSynth || uint32_t(passId) == m_compilePass)
        return;
    m_compilePass = uint32_t(passId);
    CGlobalAudioLock lock;
    CObArray collected;
    // The source itself heads the list, and the sorting loop below skips it.
    collected.Add(this);
    for (int i = 0; i < GetOutputCount(); i++)
        GetOutputAt(short(i))->L2R_GetCompileInsts(uint32_t(passId), &collected);
    m_sections.clear();
    m_others.clear();
    for (int i = 0; i < collected.GetSize(); i++)
    {
        auto* pInst = dynamic_cast<CInst*>(collected[i]);
        if (!pInst || pInst == this)
            continue;
        // Sections get the poly compile steps and voice calls; other components found downstream
        // just get their own vCompile, after the sections.
        if (auto* pSection = dynamic_cast<CInstPolyToMono*>(pInst))
            m_sections.push_back(pSection);
        else
            m_others.push_back(pInst);
    }
    for (CInstPolyToMono* pSection : m_sections)
        pSection->CompilePolySection(uint32_t(passId), dataArea);
    for (CInst* pInst : m_others)
        pInst->vCompile(passId, dataArea);
    // Two full rounds: the sections are sent first = true before one of them gets false.
    for (bool first : { true, false })
    {
        for (CInstPolyToMono* pSection : m_sections)
            pSection->SendPolySection(pSynth->NewTriggerId(), first);
    }
    // Template data: the largest section, with every constant's lanes.
    int size = 0;
    for (CInstPolyToMono* pSection : m_sections)
        size = std::max(size, pSection->GetPolyChannel(0));
    // The 16 spare bytes leave room to round the base up to a 16-byte boundary: 0x1008 becomes
    // 0x1010. NoteOn repeats the rounding to find the same base.
    m_template.assign(size_t(std::max(size, CSoundProcess::kFirstFreeOffset)) + 16, 0);
    uint8_t* pBase = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_template.data()) + 15) & ~uintptr_t(15));
    for (CInstPolyToMono* pSection : m_sections)
    {
        // Constants go into the template so that a group made later by NoteOn starts with them in
        // place.
        for (CInstOutput* pOutput : pSection->GetSectionRecord()->m_constantOutputs)
            pOutput->WriteStreamConst(pBase, true);
    }
    for (CInstPolyToMono* pSection : m_sections)
        pSection->RegisterPlayingLanes(pSynth->NewTriggerId());
}

void CTestVoiceSource::SetConstantLanes(int offset, float value)
{
    CGlobalAudioLock lock;
    for (CSoundProcess* pVoices : m_groups)
    {
        // A block is four floats, 16 bytes. A group too small to hold it is skipped, and the
        // template is not changed, so groups made later do not get this value.
        if (offset >= 0 && offset + 16 <= pVoices->GetDataSize())
        {
            for (int lane = 0; lane < 4; lane++)
                *pVoices->LaneCellFloat(offset, lane) = value;
        }
    }
}

CSoundProcess* CTestVoiceSource::NoteOn(int note, int velocity)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return nullptr;
    CGlobalAudioLock lock;
    // Taken before a lane is found, so an id is used up even when no group can be made.
    const int32_t voiceId = m_nextVoiceId++;
    for (CSoundProcess* pVoices : m_groups)
    {
        // The first group with a free lane takes the note; a negative answer means the group is
        // full.
        const int lane = pVoices->FindFreeLane();
        if (lane < 0)
            continue;
        pVoices->StartLane(int16_t(lane), uint8_t(note), uint8_t(velocity), voiceId, 0.0f, 0.0f);
        pVoices->RetriggerLane(int16_t(lane), true);
        for (CInstPolyToMono* pSection : m_sections)
        {
            // The lane is started before the hooks run, so a section sees its note and velocity.
            // Just this lane is hooked, as the group is already attached.
            pSection->PolyHook35(pSynth->NewTriggerId(), pVoices, lane);
            pSection->vExecute(pSynth->NewTriggerId(), pVoices, lane);
        }
        return pVoices;
    }
    // No lane was free, so a new group is made, large enough for the largest section and, without
    // sections, for the group's fixed cells.
    int size = CSoundProcess::kFirstFreeOffset;
    for (CInstPolyToMono* pSection : m_sections)
        size = std::max(size, pSection->GetPolyChannel(0));
    CSoundProcess* pVoices = nullptr;
    try
    {
        pVoices = new CSoundProcess(pSynth, size);
    }
    catch (const CException&)
    {
        return nullptr;
    }
    const uint8_t* pTemplate =
        reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(m_template.data()) + 15) & ~uintptr_t(15));
    // The template's 16 spare bytes are left out, and an empty template, before the first
    // vCompile, gives 0. The copy starts at kFirstFreeOffset, so the cells below keep what the
    // constructor put there.
    const size_t copied = std::min(size_t(pVoices->GetDataSize()), m_template.empty() ? 0 : m_template.size() - 16);
    if (copied > size_t(CSoundProcess::kFirstFreeOffset))
        std::memcpy(pVoices->GetDataArea() + CSoundProcess::kFirstFreeOffset,
                    pTemplate + CSoundProcess::kFirstFreeOffset, copied - CSoundProcess::kFirstFreeOffset);
    m_groups.push_back(pVoices);
    pVoices->AddInst(this);
    pVoices->StartLane(0, uint8_t(note), uint8_t(velocity), voiceId, 0.0f, 0.0f);
    pVoices->RetriggerLane(0, true);
    for (CInstPolyToMono* pSection : m_sections)
    {
        // In a new group the four lanes are hooked, not just lane 0 which plays; later notes may
        // start the others.
        for (int lane = 0; lane < 4; lane++)
            pSection->PolyHook35(pSynth->NewTriggerId(), pVoices, lane);
        pSection->AttachVoices(pVoices);
    }
    // A separate loop, so that PolyHook37 runs after the group has been attached to the last
    // section.
    for (CInstPolyToMono* pSection : m_sections)
        pSection->PolyHook37(pSynth->NewTriggerId(), pVoices);
    return pVoices;
}

bool CTestVoiceSource::FindPlaying(int note, CSoundProcess** ppVoices, int* pLane)
{
    for (CSoundProcess* pVoices : m_groups)
    {
        for (int lane = 0; lane < 4; lane++)
        {
            // The first match wins, in group order and then by lane. If a note plays twice,
            // NoteOff and Retrigger act on the earlier find. Without a match the outputs stay
            // untouched.
            if (pVoices->IsStarted(lane) && !pVoices->IsFree(lane) && pVoices->GetNote(lane) == note)
            {
                *ppVoices = pVoices;
                *pLane = lane;
                return true;
            }
        }
    }
    return false;
}

void CTestVoiceSource::NoteOff(int note)
{
    CGlobalAudioLock lock;
    CSoundProcess* pVoices = nullptr;
    int lane = -1;
    if (!FindPlaying(note, &pVoices, &lane))
        return;
    // The sections hear of the event while the lane still plays; ReleaseLane changes its state
    // afterwards.
    for (CInstPolyToMono* pSection : m_sections)
        pSection->PassVoiceEvent(pVoices, lane);
    pVoices->ReleaseLane(int16_t(lane));
}

void CTestVoiceSource::Retrigger(int note, int velocity)
{
    CGlobalAudioLock lock;
    CSoundProcess* pVoices = nullptr;
    int lane = -1;
    if (!FindPlaying(note, &pVoices, &lane))
        return;
    // The lane keeps its voice id, where NoteOn would take a new one, and RetriggerLane gets false
    // instead of true.
    pVoices->UpdateLane(int16_t(lane), uint8_t(note), uint8_t(velocity), pVoices->GetVoiceId(lane), 0.0f, 0.0f);
    pVoices->RetriggerLane(int16_t(lane), false);
    for (CInstPolyToMono* pSection : m_sections)
        pSection->PolyHook194(NewTriggerId(), pVoices, lane);
}

void CTestVoiceSource::DetachVoices(CSoundProcess* pVoices)
{
    // Drops the pointer without deleting the group; a group not in the list changes nothing.
    m_groups.erase(std::remove(m_groups.begin(), m_groups.end(), pVoices), m_groups.end());
}
