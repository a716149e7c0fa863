// The voice sources: section build, group and lane placement, the voice
// operations of Voices to Poly and the MIDI handling of MIDI to Poly.
#include "components/stream/VoicesToPoly.h"

#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "audio/SynthInterfaces.h"
#include "codegen/CodeWalk.h"
#include "components/stream/PolyToMono.h"
#include "core/InstOutput.h"
#include "core/MidiMessage.h"
#include "core/StreamInitContext.h"
#include "core/TimedEvent.h"
#include "platform/base/Exception.h"
#include "platform/ui/MessageService.h"

#include <algorithm>
#include <cstring>

namespace
{
// The gate copy runs in the main routine's first stage, before the section's
// code reads the Gate block.
constexpr int kGateStage = 2;
// The same index that FillVoiceOffsets reads for m_gateOffset; the two must stay in step.
constexpr int kGateOutput = 3;
// Two movaps instructions of 7 bytes each: 0F, the opcode, the addressing byte and a 4-byte
// displacement. It must equal what R2L_Compile writes.
constexpr int kGateCodeSize = 14;
}

// ---- CInstPolyVoiceSource: life cycle

CInstPolyVoiceSource::CInstPolyVoiceSource(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    // Remembered so that later removal goes to the same synth this source was listed with.
    m_pListedWith = GetSynth();
    if (m_pListedWith)
    {
        m_pListedWith->AddVoiceSource(this);
        AddToRunningList();
    }
}

CInstPolyVoiceSource::~CInstPolyVoiceSource()
{
    if (!m_pListedWith)
        return;
    // Held to the end of the destructor, so unlisting the source and destroying its groups happen
    // as one step for other holders of the lock.
    CGlobalAudioLock lock;
    m_pListedWith->RemoveVoiceSource(this);
    RemoveFromRunningList();
    ClearVoices();
}

void CInstPolyVoiceSource::StartRunning()
{
    if (m_pListedWith)
        m_pListedWith->AddVoiceSource(this);
}

// Voices are dropped only if ClearsVoicesOnStop says so; otherwise the groups stay in m_groups.
// Clearing the section makes PlaceVoice refuse new voices until a compile collects it again.
void CInstPolyVoiceSource::StopRunning()
{
    CInstDynBase2::StopRunning();
    if (m_pListedWith)
    {
        if (ClearsVoicesOnStop())
            ClearVoices();
        m_pListedWith->RemoveVoiceSource(this);
    }
    m_polySection.clear();
}

void CInstPolyVoiceSource::Enable()
{
    CInstDynBase2::Enable();
    StartRunning();
    AddToRunningList();
}

void CInstPolyVoiceSource::Disable()
{
    CInstDynBase2::Disable();
    StopRunning();
    RemoveFromRunningList();
}

void CInstPolyVoiceSource::ClearVoices()
{
    // The list is emptied before any group is destroyed, because DetachVoices erases from m_groups
    // and would disturb a loop running over it.
    std::vector<CSoundProcess*> groups;
    groups.swap(m_groups);
    for (CSoundProcess* pVoices : groups)
        pVoices->Destroy(this);
}

void CInstPolyVoiceSource::DetachVoices(CSoundProcess* pVoices)
{
    // Removes the pointer without deleting the group. A group that is not listed is no error.
    std::erase(m_groups, pVoices);
}

// ---- The poly section

void CInstPolyVoiceSource::CollectSection(uint32_t passId)
{
    // This component goes into the list that the walk fills and is filtered out again below, so
    // m_polySection holds only the other collected components, in the order they were found.
    CObArray collected;
    collected.Add(this);
    for (int i = 0; i < GetOutputCount(); i++)
        GetOutputAt(short(i))->L2R_GetCompileInsts(passId, &collected);
    m_polySection.clear();
    for (int i = 0; i < collected.GetSize(); i++)
    {
        auto* pInst = dynamic_cast<CInst*>(collected[i]);
        if (pInst && pInst != this)
            m_polySection.push_back(pInst);
    }
}

void CInstPolyVoiceSource::CompileSection(uint32_t passId, int dataArea)
{
    // A CInstPolyToMono compiles through CompilePolySection; every other component gets an
    // ordinary vCompile with the same pass and data area.
    for (CInst* pInst : m_polySection)
    {
        if (auto* pSection = dynamic_cast<CInstPolyToMono*>(pInst))
            pSection->CompilePolySection(passId, dataArea);
        else
            pInst->vCompile(int(passId), dataArea);
    }
    CSynth* pSynth = GetSynth();
    // Two full sweeps: each section is sent with first true before any is sent with first false.
    for (bool first : { true, false })
    {
        for (CInst* pInst : m_polySection)
        {
            if (auto* pSection = dynamic_cast<CInstPolyToMono*>(pInst))
                pSection->SendPolySection(pSynth->NewTriggerId(), first);
        }
    }
}

int CInstPolyVoiceSource::SectionDataSize()
{
    // The largest need, not the sum, since the sections use one data area per group. Needs of 480
    // and 640 bytes give 640, and an empty section gives 0.
    int size = 0;
    for (CInst* pInst : m_polySection)
        size = std::max(size, pInst->GetPolyChannel(NewTriggerId()));
    return size;
}

uint8_t* CInstPolyVoiceSource::InitImage()
{
    if (m_initImageBlock.empty())
        return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_initImageBlock.data());
    // Rounds up to a 16-byte boundary: 0x1008 becomes 0x1010, and 0x1010 stays. Use this pointer,
    // not the vector's data, for image offsets.
    return reinterpret_cast<uint8_t*>((base + 15) & ~uintptr_t(15));
}

void CInstPolyVoiceSource::BuildInitImage()
{
    m_initImageBlock.clear();
    m_initImageSize = GetSynth() ? SectionDataSize() : 0;
    // No synth, or a section that needs no data, leaves the block empty and the size 0. InitImage
    // then returns null and its callers skip the image.
    if (m_initImageSize < 1)
    {
        m_initImageSize = 0;
        return;
    }
    // Rounding up can skip as many as 15 bytes, so the spare 16 keep the full image inside the
    // block. Everything that is not a constant output starts at zero.
    m_initImageBlock.assign(size_t(m_initImageSize) + 16, 0);
    uint8_t* pImage = InitImage();
    for (CInst* pInst : m_polySection)
    {
        if (auto* pSection = dynamic_cast<CInstPolyToMono*>(pInst))
        {
            for (CInstOutput* pOutput : pSection->GetSectionRecord()->m_constantOutputs)
                pOutput->WriteStreamConst(pImage, true);
        }
    }
}

void CInstPolyVoiceSource::vCompile(int passId, int dataArea)
{
    CSynth* pSynth = GetSynth();
    // With a synth whose audio is not active nothing is collected or compiled. Without any synth
    // the section is still collected, but not compiled.
    if (pSynth && !pSynth->IsAudioActive())
        return;
    CGlobalAudioLock lock;
    // A source that builds once per pass skips the rebuild when the pass comes round again. The
    // image and the lane registrations below are redone either way.
    if (!BuildsOncePerPass() || uint32_t(passId) != m_lastBuildPass)
    {
        m_lastBuildPass = uint32_t(passId);
        CollectSection(uint32_t(passId));
        if (pSynth)
            CompileSection(uint32_t(passId), dataArea);
    }
    BuildInitImage();
    // The voices playing across the compile keep their envelopes' release
    // registrations (the compile dropped the old ones with the old code).
    if (pSynth)
    {
        for (CInst* pInst : m_polySection)
        {
            if (auto* pSection = dynamic_cast<CInstPolyToMono*>(pInst))
                pSection->RegisterPlayingLanes(pSynth->NewTriggerId());
        }
    }
}

// Rebuilds the section while voices play, in a fixed order: compile, new image, clear the old
// release lists, register the playing lanes again, then release lanes. Does nothing without active
// audio or if this pass has already built the section.
void CInstPolyVoiceSource::RebuildPolySection(uint32_t passId, int dataArea)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || !pSynth->IsAudioActive() || passId == m_lastBuildPass)
        return;
    m_lastBuildPass = passId;
    CollectSection(passId);
    CompileSection(passId, dataArea);
    {
        // This function takes the lock only around the image and list changes, not around the
        // compile above.
        CGlobalAudioLock lock;
        // Groups made after the relink start from the new section's constants.
        BuildInitImage();
        // The lists must be emptied before RegisterPlayingLanes fills them, or entries from the
        // old section would remain beside the new ones.
        for (CSoundProcess* pVoices : m_groups)
        {
            for (int lane = 0; lane < CSoundProcess::kLaneCount; lane++)
                pVoices->ClearReleaseLists(lane);
        }
    }
    for (CInst* pInst : m_polySection)
    {
        if (auto* pSection = dynamic_cast<CInstPolyToMono*>(pInst))
            pSection->RegisterPlayingLanes(pSynth->NewTriggerId());
    }
    CGlobalAudioLock lock;
    for (CSoundProcess* pVoices : m_groups)
    {
        for (int lane = 0; lane < CSoundProcess::kLaneCount; lane++)
            pVoices->ReleaseLaneIfPlaying(int16_t(lane));
    }
}

void CInstPolyVoiceSource::SetConstantLanes(int offset, float value)
{
    // Offsets below 1 count as undefined, so no constant can live at offset 0.
    if (offset < 1)
    {
        ShowMessage("Error: undefined float offset, please report to Ormand");
        return;
    }
    CGlobalAudioLock lock;
    for (CSoundProcess* pVoices : m_groups)
    {
        // The value fills one float per lane, 16 bytes in all. In a 640-byte group offset 624
        // still fits, while 628 would run past the end and is skipped. Groups can differ in size,
        // so each is tested.
        if (offset + 16 <= pVoices->GetDataSize())
        {
            for (int lane = 0; lane < CSoundProcess::kLaneCount; lane++)
                *pVoices->LaneCellFloat(offset, lane) = value;
        }
    }
    // The image gets the same value, so a group created later starts from the changed constant and
    // not the one from the last build.
    if (uint8_t* pImage = InitImage(); pImage && offset + 16 <= m_initImageSize)
    {
        for (int lane = 0; lane < CSoundProcess::kLaneCount; lane++)
            std::memcpy(pImage + offset + 4 * lane, &value, sizeof value);
    }
}

// ---- Offsets, code, record, status

int CInstPolyVoiceSource::R2L_GetCodeSize(uint32_t passId, int section, int outIndex)
{
    // FirstStageVisit is asked last, so a request for another stage or output never reaches it.
    // Several readers of the Gate output in one pass then get the copy counted once.
    if (section != kGateStage || outIndex != kGateOutput || !FirstStageVisit(m_stagePass, passId, section))
        return 0;
    return kGateCodeSize;
}

void CInstPolyVoiceSource::R2L_Compile(uint32_t passId, int /*dataBase*/, int section, uint8_t* pCode, int& writePos,
                                       int outIndex)
{
    if (section != kGateStage || outIndex != kGateOutput || m_outOffsets.size() <= size_t(kGateOutput) ||
        !FirstStageVisit(m_stagePass, passId, section))
        return;
    // movaps xmm0,[ebp+gate cells]; movaps [ebp+Gate block], xmm0 (ebp: the
    // group's data area).
    const int32_t displacements[2] = { CSoundProcess::kGateMaskOffset, m_outOffsets[kGateOutput] };
    // With the 0F prefix, 28 loads xmm0 from memory and 29 stores it, paired by index with the
    // displacements: read the gate cells, then write the Gate block. movaps needs 16-byte
    // alignment, so both addresses must be multiples of 16.
    const uint8_t opcodes[2] = { 0x28, 0x29 };
    for (int i = 0; i < 2; i++)
    {
        pCode[writePos++] = 0x0F;
        pCode[writePos++] = opcodes[i];
        // The addressing byte that selects xmm0 and ebp plus a 32-bit displacement; it is the same
        // for the load and the store.
        pCode[writePos++] = 0x85;
        std::memcpy(pCode + writePos, &displacements[i], 4);
        writePos += 4;
    }
}

// Reads four entries without a check; R2L_InitData makes sure that there are at least as many
// offsets as outputs before calling it.
void CInstPolyVoiceSource::FillVoiceOffsets(StreamInitContext* pContext) const
{
    pContext->m_frequencyOffset = m_outOffsets[0];
    pContext->m_pitchOffset = m_outOffsets[1];
    pContext->m_velocityOffset = m_outOffsets[2];
    pContext->m_gateOffset = m_outOffsets[3];
}

void CInstPolyVoiceSource::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex)
{
    // The offsets are filled in before the base call, and only if this pass has not been handled
    // yet. With too few offsets the context keeps the values it had.
    if (pContext && passId != m_initDataPass && m_outOffsets.size() >= size_t(GetOutputCount()))
        FillVoiceOffsets(pContext);
    CInstDynBase2::R2L_InitData(passId, pContext, outIndex);
}

int CInstPolyVoiceSource::R2L_GetOffset(int outIndex)
{
    // An index with no offset shows a message and yields -1, which a caller must not use as an
    // address.
    if (outIndex < 0 || outIndex >= int(m_outOffsets.size()))
    {
        CString text;
        text.Format("CInstMidiToPoly::R2L_GetOffset> m_outOffsets.GetSize()=%d outIndex=%d", int(m_outOffsets.size()),
                    outIndex);
        ShowMessage(text);
        return -1;
    }
    return m_outOffsets[size_t(outIndex)];
}

CString CInstPolyVoiceSource::R2L_GetString(uint32_t /*triggerId*/, int /*outIndex*/, void* /*pContext*/)
{
    CGlobalAudioLock lock;
    if (m_groups.empty())
        return "No Sound Processes";
    CString text;
    text.Format("Sound Processes = %d\n", int(m_groups.size()));
    AppendStatusHeader(text);
    int number = 1;
    for (CSoundProcess* pVoices : m_groups)
    {
        int notes = 0;
        // Counts lanes that are not free. This is a different test from the On or Off printed
        // below, which comes from IsStarted.
        for (int lane = 0; lane < CSoundProcess::kLaneCount; lane++)
            notes += pVoices->IsFree(lane) ? 0 : 1;
        text.AppendFormat("\n***** Process %d : Notes = %d ****\n\n", number++, notes);
        for (int lane = 0; lane < CSoundProcess::kLaneCount; lane++)
        {
            text.AppendFormat("Channel %d midi=%d note=%s", lane + 1, int(pVoices->GetNote(lane)),
                              pVoices->IsStarted(lane) ? "On" : "Off");
            AppendLaneStatus(text, pVoices, lane);
            text += "\n";
        }
    }
    return text;
}

// ---- Lanes

bool CInstPolyVoiceSource::PlaceVoice(const LaneVoice& voice, CInst* pOwner, bool attachExisting,
                                      PlacedVoice* pPlaced)
{
    CSynth* pSynth = GetSynth();
    // Without a collected section or a synth there is nothing to play on, so the voice is refused
    // and pPlaced is left untouched.
    if (m_polySection.empty() || !pSynth)
        return false;
    // Common to both paths. The lane is started and given its voice id before RetriggerLane is
    // called.
    auto start = [&](CSoundProcess* pVoices, int lane, bool attach)
    {
        pVoices->StartLane(int16_t(lane), uint8_t(voice.note), uint8_t(voice.velocity), voice.tag, voice.pitch,
                           voice.pan);
        pVoices->SetVoiceId(lane, voice.voiceId);
        pVoices->RetriggerLane(int16_t(lane), attach);
    };
    // A free lane in an existing group is always preferred to a new group. With four lanes per
    // group, four held voices fill one and a fifth makes a second.
    for (CSoundProcess* pVoices : m_groups)
    {
        const int lane = pVoices->FindFreeLane();
        if (lane < 0)
            continue;
        start(pVoices, lane, attachExisting);
        if (pPlaced)
            *pPlaced = { pVoices, lane };
        // Every component gets PolyHook35 for the lane before any gets vExecute, so none runs
        // ahead of another's hook.
        for (CInst* pInst : m_polySection)
            pInst->PolyHook35(pSynth->NewTriggerId(), pVoices, lane);
        for (CInst* pInst : m_polySection)
            pInst->vExecute(pSynth->NewTriggerId(), pVoices, lane);
        return true;
    }
    CSoundProcess* pVoices = nullptr;
    try
    {
        // The area is never smaller than kFirstFreeOffset, even if the section itself needs no
        // data. If construction throws a CException the voice is refused and m_groups is
        // unchanged.
        pVoices = new CSoundProcess(pSynth, std::max(SectionDataSize(), CSoundProcess::kFirstFreeOffset));
    }
    catch (const CException&)
    {
        return false;
    }
    // Copied before the lane starts, since a later copy would overwrite what starting the lane
    // stored. The length is the smaller of the two sizes, so neither buffer is overrun.
    if (uint8_t* pImage = InitImage())
        std::memcpy(pVoices->GetDataArea(), pImage, size_t(std::min(m_initImageSize, pVoices->GetDataSize())));
    start(pVoices, 0, true);
    if (pPlaced)
        *pPlaced = { pVoices, 0 };
    // The owner is set only when the group is made; a voice that later takes a free lane here
    // leaves it as it is.
    pVoices->SetOwner(pOwner);
    m_groups.push_back(pVoices);
    pVoices->AddInst(this);
    // A new group shares one trigger id over this loop and prepares every lane, not just lane 0,
    // because the reuse path above calls PolyHook35 only for the lane it takes.
    const uint32_t trigger = pSynth->NewTriggerId();
    for (CInst* pInst : m_polySection)
    {
        for (int lane = 0; lane < CSoundProcess::kLaneCount; lane++)
            pInst->PolyHook35(trigger, pVoices, lane);
        pInst->AttachVoices(pVoices);
    }
    for (CInst* pInst : m_polySection)
        pInst->PolyHook37(pSynth->NewTriggerId(), pVoices);
    return true;
}

// Only the CInstPolyToMono members of the section are told; ReleaseVoice calls this before it
// releases the lane.
void CInstPolyVoiceSource::TellRelease(CSoundProcess* pVoices, int lane)
{
    for (CInst* pInst : m_polySection)
    {
        if (auto* pSection = dynamic_cast<CInstPolyToMono*>(pInst))
            pSection->PassVoiceEvent(pVoices, lane);
    }
}

void CInstPolyVoiceSource::RewriteLane(CSoundProcess* pVoices, int lane)
{
    for (CInst* pInst : m_polySection)
        pInst->PolyHook194(NewTriggerId(), pVoices, lane);
}

// ---- CInstVoicesToPoly

void CInstVoicesToPoly::L2R_VoiceNew(int /*triggerId*/, int voiceId, int note, int velocity, int tag,
                                     CInst* pSource, int /*inIndex*/)
{
    // A cheap way out before taking the lock; PlaceVoice tests the section again under it.
    if (m_polySection.empty())
        return;
    CGlobalAudioLock lock;
    // Note and velocity are cut to their low 8 bits, so 300 becomes 44. Pitch and pan are zero in
    // this form.
    PlaceVoice({ voiceId, note & 0xFF, velocity & 0xFF, tag, 0.0f, 0.0f }, pSource, false);
}

void CInstVoicesToPoly::L2R_VoiceEvent(int /*triggerId*/, int voiceId, float pitch, float pan, int tag, int velocity,
                                       CInst* pSource, int /*inIndex*/)
{
    if (m_polySection.empty())
        return;
    CGlobalAudioLock lock;
    PlacedVoice placed;
    // A refused voice leaves placed unfilled, so it must not be read after a failure.
    if (!PlaceVoice({ voiceId, 0, velocity & 0xFF, tag, pitch, pan }, pSource, false, &placed))
        return;
    // A host voice component learns where its voice plays.
    if (auto* pHost = dynamic_cast<CHostVoiceInst*>(placed.pVoices->GetOwner()))
        pHost->AttachLane(placed.pVoices, placed.lane, voiceId);
}

// Common body of the attack and update calls. update picks UpdateLane over StartLane, and
// alwaysRewrite decides whether a zero velocity still reaches the section.
void CInstVoicesToPoly::RestartLanes(int voiceId, int note, int velocity, int tag, float pitch, float pan,
                                     bool update, bool alwaysRewrite)
{
    // Works on a copy, so a change to m_groups during the calls cannot invalidate the loop. It
    // does not stop at the first match: every group with a lane for this id is handled.
    const std::vector<CSoundProcess*> groups = m_groups;
    for (CSoundProcess* pVoices : groups)
    {
        const int lane = pVoices->FindLaneByVoiceId(voiceId);
        if (lane < 0)
            continue;
        if (update)
            pVoices->UpdateLane(int16_t(lane), uint8_t(note), uint8_t(velocity), tag, pitch, pan);
        else
            pVoices->StartLane(int16_t(lane), uint8_t(note), uint8_t(velocity), tag, pitch, pan);
        // Only the low 8 bits count, so velocity 256 is treated as 0 here. A plain update with
        // velocity 0 changes the lane but sends no PolyHook194.
        if (alwaysRewrite || (velocity & 0xFF) != 0)
            RewriteLane(pVoices, lane);
    }
}

void CInstVoicesToPoly::L2R_VoiceAttack(int /*triggerId*/, int voiceId, int note, int velocity, int tag,
                                        int /*inIndex*/)
{
    RestartLanes(voiceId, note, velocity, tag, 0.0f, 0.0f, false, true);
}

void CInstVoicesToPoly::L2R_VoiceUpdate(int /*triggerId*/, int voiceId, int note, int velocity, int tag,
                                        int /*inIndex*/)
{
    // The one caller that lets a zero velocity skip the rewrite.
    RestartLanes(voiceId, note, velocity, tag, 0.0f, 0.0f, true, false);
}

void CInstVoicesToPoly::L2R_VoiceAttackEx(int /*triggerId*/, int voiceId, float pitch, float pan, int tag,
                                          int velocity, int /*inIndex*/)
{
    RestartLanes(voiceId, 0, velocity, tag, pitch, pan, false, true);
}

void CInstVoicesToPoly::L2R_VoiceUpdateEx(int /*triggerId*/, int voiceId, float pitch, float pan, int tag,
                                          int velocity, int /*inIndex*/)
{
    RestartLanes(voiceId, 0, velocity, tag, pitch, pan, true, true);
}

void CInstVoicesToPoly::ReleaseVoice(int voiceId)
{
    const std::vector<CSoundProcess*> groups = m_groups;
    for (CSoundProcess* pVoices : groups)
    {
        const int lane = pVoices->FindLaneByVoiceId(voiceId);
        if (lane < 0)
            continue;
        // The sections hear of the release before the lane itself changes. An id that no lane
        // carries does nothing.
        TellRelease(pVoices, lane);
        pVoices->ReleaseLane(int16_t(lane));
    }
}

// The release's note and tag equal the voice's (the allocator sends what it
// started); the lane keeps its note as its previous one.
void CInstVoicesToPoly::L2R_VoiceRelease(int /*triggerId*/, int voiceId, int /*note*/, int /*velocity*/, int /*tag*/,
                                         int /*inIndex*/)
{
    ReleaseVoice(voiceId);
}

void CInstVoicesToPoly::L2R_VoiceKill(int /*triggerId*/, int voiceId, int /*inIndex*/)
{
    // A kill takes the same path as a release.
    ReleaseVoice(voiceId);
}

int CInstVoicesToPoly::R2L_GetOffset(int outIndex)
{
    // Output 4 reads the group's own trigger count cells at a fixed place, so its entry in
    // m_outOffsets is not used.
    if (outIndex == 4)
        return CSoundProcess::kTriggerCountOffset;
    return CInstPolyVoiceSource::R2L_GetOffset(outIndex);
}

void CInstVoicesToPoly::FillVoiceOffsets(StreamInitContext* pContext) const
{
    CInstPolyVoiceSource::FillVoiceOffsets(pContext);
    // Index 4 is passed over because it has the fixed offset given by R2L_GetOffset. Entries up to
    // index 6 must exist, so at least seven offsets are needed.
    pContext->m_voiceTagOffset = m_outOffsets[5];
    pContext->m_panOffset = m_outOffsets[6];
}

void CInstVoicesToPoly::AppendStatusHeader(CString& text)
{
    // The host is looked up through the first group's owner only; with no groups, or an owner of
    // another type, the line is left out.
    auto* pHost = m_groups.empty() ? nullptr : dynamic_cast<CHostVoiceInst*>(m_groups.front()->GetOwner());
    if (pHost)
        text.AppendFormat("Voices = %d  Stolen = %d\n", pHost->GetHostVoiceCount(), pHost->GetHeldVoiceCount());
}

void CInstVoicesToPoly::AppendLaneStatus(CString& text, CSoundProcess* pVoices, int lane)
{
    text.AppendFormat(" tag=%f channel=%s releases=%d", double(pVoices->GetLaneValue(2, lane)),
                      pVoices->IsFree(lane) ? "Free" : "Used", pVoices->GetReleaseCount(lane, true));
}

// ---- CInstMidiToPoly

void CInstMidiToPoly::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    DeliverTimedMidi(this, pEvent, inIndex);
}

void CInstMidiToPoly::L2R_MidiEvent(uint32_t /*triggerId*/, MidiMessage* pMessage, int /*inIndex*/)
{
    if (!pMessage || pMessage->HasSysex())
        return;
    const int status = pMessage->m_status;
    const int channel = pMessage->m_channel;
    const int data1 = pMessage->m_data1 & 0x7F;
    const int data2 = pMessage->m_data2 & 0x7F;
    // 128 is note-off, 144 note-on, and 176 with controller 64 the sustain pedal. Other messages
    // return before the lock is taken.
    const bool changesLanes = status == 128 || status == 144 || (status == 176 && data1 == 64);
    if (!changesLanes)
        return;
    CGlobalAudioLock lock;
    // By MIDI convention a note-on with velocity 0 is a note-off. It is passed on with release
    // velocity 0, while a true note-off keeps its own.
    if (status == 128 || (status == 144 && data2 == 0))
    {
        NoteOff(channel, data1, status == 128 ? data2 : 0);
    }
    else if (status == 144)
    {
        if (m_sustain)
        {
            // A held note played again: its queued note-offs end the old
            // lane first, in queue order.
            for (size_t i = 0; i < m_sustainQueue.size();)
            {
                // The index moves only past entries for other notes; after an erase the next entry
                // has already slid into place. With 60, 64, 60 queued, playing 60 ends both 60
                // entries and leaves 64.
                if (m_sustainQueue[i].note != data1)
                {
                    i++;
                    continue;
                }
                const QueuedNoteOff queued = m_sustainQueue[i];
                m_sustainQueue.erase(m_sustainQueue.begin() + std::ptrdiff_t(i));
                // Sustain is switched off for this one call so that NoteOff releases the lane.
                // Left on, it would queue the entry again at the back and this loop would never
                // end.
                m_sustain = false;
                NoteOff(queued.channel, data1, data2);
                m_sustain = true;
            }
        }
        NoteOn(data1, data2);
    }
    else if (!m_sustain && data2 == 127)
    {
        m_sustain = true;
    }
    else if (m_sustain)
    {
        // Cleared before the flush, or each NoteOff would go straight back into the queue.
        m_sustain = false;
        FlushSustainQueue();
    }
}

void CInstMidiToPoly::FlushSustainQueue()
{
    std::vector<QueuedNoteOff> queue;
    // The member is empty before the first release, and the notes end in the order they were
    // queued.
    queue.swap(m_sustainQueue);
    for (const QueuedNoteOff& queued : queue)
        NoteOff(queued.channel, queued.note, queued.velocity);
}

void CInstMidiToPoly::L2R_MidiAllNotesOff(uint32_t /*triggerId*/, int /*inIndex*/)
{
    CGlobalAudioLock lock;
    // Goes straight to the groups, past NoteOff, so these releases are not queued by sustain.
    for (CSoundProcess* pVoices : m_groups)
        pVoices->ReleaseAllLanes();
}

void CInstMidiToPoly::NoteOff(int channel, int note, int velocity)
{
    // While sustain is on the lane keeps playing and only the note-off is stored, for
    // FlushSustainQueue or for a repeat of the same note.
    if (m_sustain)
    {
        m_sustainQueue.push_back({ channel, note, velocity });
        return;
    }
    ReleaseNote(note);
}

// Matches by note alone; the channel plays no part. At most one lane per group is released, and a
// note that no lane plays is ignored.
void CInstMidiToPoly::ReleaseNote(int note)
{
    for (CSoundProcess* pVoices : m_groups)
    {
        const int lane = pVoices->FindLaneByNote(int16_t(note));
        if (lane >= 0)
            pVoices->ReleaseLane(int16_t(lane));
    }
}

void CInstMidiToPoly::NoteOn(int note, int velocity)
{
    if (m_polySection.empty())
        return;
    // All groups are searched before placing, so a note that already has a lane is not given a
    // second one.
    for (CSoundProcess* pVoices : m_groups)
    {
        if (pVoices->FindLaneByNote(int16_t(note)) >= 0)
            return;
    }
    // MIDI voices carry id 0 and no owner, and are later found by note. Unlike Voices to Poly,
    // this asks for attachExisting when a lane in an existing group is taken.
    PlaceVoice({ 0, note, velocity, 0, 0.0f, 0.0f }, nullptr, true);
}

// ---- Class table. Type ids are stored in schematic files: the factory's
// id table says which id makes which class; never renumber or reuse one.
#include "core/InstFactory.h"

static const CInstClassRow s_voiceSourceClasses[] =
{
    { "CInstMidiToPoly", &CreateInst<CInstMidiToPoly> },        // 13
    { "CInstVoicesToPoly", &CreateInst<CInstVoicesToPoly> },    // 366
};

void RegisterVoiceSourceKinds(CInstFactory& factory)
{
    factory.AddClasses(s_voiceSourceClasses);
}
