// Voices, Multi Voices and Internal Controller: the host's voice records,
// their lanes, stealing and held voices, and the controller's host call.
#include "components/data/InstHostVoices.h"

#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/file/Archive.h"
#include "platform/ui/MessageService.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

// The offset counts bytes. Copying instead of casting the pointer avoids any demand on the
// alignment of the host's block.
float ReadFloatAt(const uint8_t* pParams, int offset)
{
    float value = 0.0f;
    std::memcpy(&value, pParams + offset, sizeof value);
    return value;
}

constexpr const char* kFreeVoiceText = "Releasing a free voice";

} // namespace

// The block is read anew whenever a voice's values are needed, so it must stay valid as long as a
// record points to it. A null pointer yields a default CHostVoiceValues.
CHostVoiceValues ReadHostVoiceBlock(const uint8_t* pParams)
{
    CHostVoiceValues values;
    if (!pParams)
        return values;
    values.key = ReadFloatAt(pParams, 8);
    values.pan = ReadFloatAt(pParams, 20);
    // The field counts hundredths of a note around 72: 0 gives 72 and -1200 gives 60.
    values.note = ReadFloatAt(pParams, 28) / 100.0f + 72.0f;
    // Scales 0 to 1 onto 0 to 127 with rounding: 0.5 gives 63.5 + 0.5 = 64.
    values.velocity = int(ReadFloatAt(pParams, 24) * 127.0f + 0.5f) & 0xFF;
    return values;
}

// ---- CInstHXVoices: life cycle

CInstHXVoices::CInstHXVoices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstHXVoices(pSynth, pParent, pSymbol, x, y, { 1, 2, 3, 4 })
{
}

// The input numbers come in as a parameter because Multi Voices has the same settings on other
// inputs; the shared code reads them through m_inputs.
CInstHXVoices::CInstHXVoices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                             FlagInputs inputs)
    : CInst(pSynth, pParent, pSymbol, x, y), m_inputs(inputs)
{
    StartRunning();
    AddToRunningList();
    RegisterAfterLoad();
}

CInstHXVoices::~CInstHXVoices()
{
    // Leaves the synth before the records go, so that the synth does not reach this object through
    // its host voices pointer while they are being deleted.
    StopRunning();
    RemoveFromRunningList();
    DestroyRecords();
}

void CInstHXVoices::DestroyRecords()
{
    CGlobalAudioLock lock;
    // The sound processes point back to this component, both in their lists and as owner, so those
    // links are cut before anything is deleted.
    for (CSoundProcess* pGroup : m_attachedGroups)
    {
        pGroup->RemoveInst(this);
        if (pGroup->GetOwner() == this)
            pGroup->SetOwner(nullptr);
    }
    m_attachedGroups.clear();
    auto forget = [](CHostVoice* pVoice) {
        // Layer voices share one note record. Each voice takes itself out, and the one that leaves
        // it empty deletes it, so the note is freed once.
        if (pVoice->pNote)
        {
            std::erase(pVoice->pNote->voices, pVoice);
            if (pVoice->pNote->voices.empty())
                delete pVoice->pNote;
        }
        delete pVoice;
    };
    for (CHostVoice* pVoice : m_hostVoices)
        forget(pVoice);
    for (CHostVoice* pVoice : m_heldVoices)
        forget(pVoice);
    m_hostVoices.clear();
    m_heldVoices.clear();
}

void CInstHXVoices::StartRunning()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    CGlobalAudioLock lock;
    pSynth->SetHostVoices(this);
    // Removing first keeps a single entry, since both the constructor and Enable come through
    // here.
    pSynth->RemoveVoiceAllocator(this);
    pSynth->AddVoiceAllocator(this);
}

void CInstHXVoices::StopRunning()
{
    CInst::StopRunning();
    CSynth* pSynth = GetSynth();
    // Another Voices component may have taken the synth's slot since; it must not be cleared from
    // under that one.
    if (!pSynth || pSynth->GetHostVoices() != this)
        return;
    CGlobalAudioLock lock;
    pSynth->SetHostVoices(nullptr);
    pSynth->RemoveVoiceAllocator(this);
}

void CInstHXVoices::AfterDuplicate()
{
    if (CSynth* pSynth = GetSynth())
    {
        CGlobalAudioLock lock;
        pSynth->SetHostVoices(this);
    }
}

void CInstHXVoices::Enable()
{
    CInst::Enable();
    StartRunning();
    AddToRunningList();
}

void CInstHXVoices::Disable()
{
    CInst::Disable();
    StopRunning();
    RemoveFromRunningList();
}

// ---- CInstHXVoices: helpers

int CInstHXVoices::ReadInt(int inIndex)
{
    // A missing input reads as 0, so a setting the component lacks counts as switched off.
    CInstInput* pInput = inIndex < GetInputCount() ? GetInputConnector(inIndex) : nullptr;
    return pInput ? pInput->R2L_GetInt(NewTriggerId()) : 0;
}

bool CInstHXVoices::ReadFlag(int inIndex)
{
    CInstInput* pInput = inIndex < GetInputCount() ? GetInputConnector(inIndex) : nullptr;
    return pInput && pInput->R2L_GetBoolean(NewTriggerId());
}

void CInstHXVoices::Notify(int32_t handle, int flag)
{
    if (m_pNotifier)
        m_pNotifier->Notify(handle, flag);
}

int32_t CInstHXVoices::NewVoiceId()
{
    // Ids stay unique among the records alive; 0 and negative ids are never
    // given (a lane's id 0 reads as no voice).
    for (;;)
    {
        const int32_t id = m_nextVoiceId;
        // Wraps from INT32_MAX to 1, skipping 0 and the negative range. The search then passes
        // over ids that long-lived records still use.
        m_nextVoiceId = m_nextVoiceId == INT32_MAX ? 1 : m_nextVoiceId + 1;
        if (!FindById(id))
            return id;
    }
}

// Looks through held voices as well as playing ones, since a held voice keeps its id and can
// return to a lane.
CHostVoice* CInstHXVoices::FindById(int32_t voiceId) const
{
    for (CHostVoice* pVoice : m_hostVoices)
    {
        if (pVoice->id == voiceId)
            return pVoice;
    }
    for (CHostVoice* pVoice : m_heldVoices)
    {
        if (pVoice->id == voiceId)
            return pVoice;
    }
    return nullptr;
}

bool CInstHXVoices::IsListed(const CHostVoice* pVoice) const
{
    return std::find(m_hostVoices.begin(), m_hostVoices.end(), pVoice) != m_hostVoices.end();
}

// Moves a lane from one record to another without asking for a new one. The message still carries
// the old id, because the lane knows itself by that until SetVoiceId below. pOld keeps its own
// lane fields, so the caller must then hold, delete or mark it.
void CInstHXVoices::TakeOverLane(CHostVoice* pOld, CHostVoice* pNew, const CHostVoiceValues& values, bool attack)
{
    if (GetOutputCount() > 0)
    {
        CInstOutput* pOut = GetOutputAt(0);
        if (attack)
            pOut->L2R_VoiceAttackEx(int(NewTriggerId()), pOld->id, values.note, values.pan, pNew->tag, values.velocity);
        else
            pOut->L2R_VoiceUpdateEx(int(NewTriggerId()), pOld->id, values.note, values.pan, pNew->tag, values.velocity);
    }
    pNew->pGroup = pOld->pGroup;
    pNew->lane = pOld->lane;
    if (pNew->pGroup)
        pNew->pGroup->SetVoiceId(pNew->lane, pNew->id);
}

// Call this after TakeOverLane, which copies the lane fields cleared here. Appending keeps the
// most recently held voice at the back, where the release code takes it from.
void CInstHXVoices::HoldVoice(CHostVoice* pVoice)
{
    m_hostVoices.remove(pVoice);
    pVoice->pGroup = nullptr;
    pVoice->lane = 0;
    pVoice->state = 1;
    m_heldVoices.push_back(pVoice);
}

// Offers the voice to the output and passes this object along, so that a receiver can claim it
// through AttachLane. The caller learns the outcome from pGroup, which is still null if nobody
// did.
void CInstHXVoices::SendVoiceEvent(CHostVoice* pVoice, const CHostVoiceValues& values)
{
    if (GetOutputCount() == 0)
        return;
    CGlobalAudioLock lock;
    GetOutputAt(0)->L2R_VoiceEvent(int(NewTriggerId()), pVoice->id, values.note, values.pan, pVoice->tag,
                                   values.velocity, this);
}

// ---- CInstHXVoices: the host's operations

void* CInstHXVoices::TriggerHostVoice(const uint8_t* pParams, int32_t handle)
{
    // Returns the record the host later passes to ReleaseHostVoice and FreeHostVoice, or null if
    // no lane was found.
    CGlobalAudioLock lock;
    const int max = ReadInt(m_inputs.max);
    auto* pVoice = new CHostVoice;
    pVoice->id = NewVoiceId();
    pVoice->handle = handle;
    pVoice->pParams = pParams;
    const CHostVoiceValues values = ReadHostVoiceBlock(pParams);

    CHostVoice* pSame = nullptr;
    for (CHostVoice* p : m_hostVoices)
    {
        // State -2 marks a voice that has ended and waits for the host to free it, so it cannot
        // count as a repeat of the key.
        if (p->state != -2 && ReadHostVoiceBlock(p->pParams).key == values.key)
        {
            pSame = p;
            break;
        }
    }
    const bool newVoiceForRepeat = ReadFlag(5);
    if (pSame && !newVoiceForRepeat)
    {
        // The repeat plays on in the same lane with a new attack. The old record stays listed as
        // ended, so that ReportEndedVoices can tell the host about it.
        TakeOverLane(pSame, pVoice, values, true);
        pSame->state = -2;
        m_hostVoices.push_back(pVoice);
        return pVoice;
    }
    if (pSame && GetOutputCount() > 0)
        GetOutputAt(0)->L2R_VoiceUpdateEx(int(NewTriggerId()), pSame->id, values.note, values.pan, 0, 0);

    // A maximum of 0 or less means no limit. The voice to go is at the front: new voices join at
    // the back, while voices returning from hold join at the front and are thus stolen first.
    if (max > 0 && int(m_hostVoices.size()) >= max)
    {
        CHostVoice* pFront = m_hostVoices.front();
        if (!pFront->pGroup)
        {
            // A front voice without a lane has nothing to hand over. It is dropped, and the new
            // voice asks for a lane in the normal way below.
            Notify(pFront->handle, 0);
            m_hostVoices.pop_front();
            delete pFront;
        }
        else
        {
            // The stolen lane passes directly to the new voice, so no voice event is sent on this
            // path.
            TakeOverLane(pFront, pVoice, values, ReadFlag(m_inputs.retriggerNew));
            // A voice already released (state -1) is not held, as its key is no longer down and it
            // would have nothing to return for.
            if (ReadFlag(m_inputs.hold) && pFront->state != -1)
            {
                HoldVoice(pFront);
            }
            else
            {
                Notify(pFront->handle, 0);
                m_hostVoices.remove(pFront);
                delete pFront;
            }
            m_hostVoices.push_back(pVoice);
            return pVoice;
        }
    }
    // The voice must be listed before the event goes out, because AttachLane finds it by id in
    // this list during the call.
    m_hostVoices.push_back(pVoice);
    SendVoiceEvent(pVoice, values);
    // No receiver claimed the voice, so the record is withdrawn and the host gets null.
    if (!pVoice->pGroup)
    {
        m_hostVoices.remove(pVoice);
        delete pVoice;
        return nullptr;
    }
    return pVoice;
}

void CInstHXVoices::ReleaseHostVoice(void* pRecord)
{
    auto* pVoice = static_cast<CHostVoice*>(pRecord);
    if (!pVoice)
        return;
    CGlobalAudioLock lock;
    // A held voice has no lane to silence, so its record goes at once and the host is notified.
    if (auto it = std::find(m_heldVoices.begin(), m_heldVoices.end(), pVoice); it != m_heldVoices.end())
    {
        m_heldVoices.erase(it);
        Notify(pVoice->handle, 0);
        delete pVoice;
        return;
    }
    // Only the pointer value is compared up to here; the record is not read before it is known to
    // be listed.
    if (!IsListed(pVoice))
    {
        ShowMessage(kFreeVoiceText);
        return;
    }
    if (m_heldVoices.empty())
    {
        // The lane is told to stop, but the record stays: OnMidiVoiceCount later marks it ended,
        // and FreeHostVoice deletes it.
        pVoice->state = -1;
        if (GetOutputCount() > 0)
            GetOutputAt(0)->L2R_VoiceKill(int(NewTriggerId()), pVoice->id);
        return;
    }
    // The latest held voice takes the lane back. With a maximum of 1, key A is held when B steals
    // its lane; releasing B lets A sound again.
    CHostVoice* pReturning = m_heldVoices.back();
    m_heldVoices.pop_back();
    TakeOverLane(pVoice, pReturning, ReadHostVoiceBlock(pReturning->pParams), ReadFlag(m_inputs.retriggerOld));
    Notify(pVoice->handle, 0);
    m_hostVoices.remove(pVoice);
    delete pVoice;
    m_hostVoices.push_front(pReturning);
}

// Called for a record the host is finished with, so no notification is sent. A pointer that is not
// listed is ignored.
void CInstHXVoices::FreeHostVoice(void* pRecord)
{
    auto* pVoice = static_cast<CHostVoice*>(pRecord);
    if (!pVoice || !IsListed(pVoice))
        return;
    m_hostVoices.remove(pVoice);
    delete pVoice;
}

void CInstHXVoices::ClearHostVoices()
{
    CSynth* pSynth = GetSynth();
    // While a component is being deleted, the records are notified and freed here. Otherwise they
    // are just marked ended, for ReportEndedVoices to pass on.
    if (pSynth && pSynth->IsDeletingComponent())
    {
        for (CHostVoice* pVoice : m_hostVoices)
            Notify(pVoice->handle, 0);
        std::list<CHostVoice*> voices;
        voices.swap(m_hostVoices);
        for (CHostVoice* pVoice : voices)
            delete pVoice;
        return;
    }
    for (CHostVoice* pVoice : m_hostVoices)
        pVoice->state = -2;
}

// Tells the host about ended voices but deletes none. A record stays listed, and is reported again
// on the next call, until FreeHostVoice removes it.
void CInstHXVoices::ReportEndedVoices()
{
    CGlobalAudioLock lock;
    for (CHostVoice* pVoice : m_hostVoices)
    {
        if (pVoice->state == -2)
            Notify(pVoice->handle, 1);
    }
}

// The other half of SendVoiceEvent: it ties the voice with this id to a lane. An id that is no
// longer listed is ignored.
void CInstHXVoices::AttachLane(CSoundProcess* pVoices, int lane, int32_t voiceId)
{
    CHostVoice* pVoice = nullptr;
    for (CHostVoice* p : m_hostVoices)
    {
        if (p->id == voiceId)
            pVoice = p;
    }
    if (!pVoice || !pVoices)
        return;
    pVoice->pGroup = pVoices;
    pVoice->lane = int16_t(lane);
    pVoices->AddInst(this);
    // Listed once per process, however many lanes of it are in use, so that DestroyRecords visits
    // each process once.
    if (std::find(m_attachedGroups.begin(), m_attachedGroups.end(), pVoices) == m_attachedGroups.end())
        m_attachedGroups.push_back(pVoices);
}

// Marks the voice ended without deleting it, because the host may still hold the pointer.
void CInstHXVoices::OnMidiVoiceCount(int voiceId)
{
    CGlobalAudioLock lock;
    for (CHostVoice* pVoice : m_hostVoices)
    {
        if (pVoice->id == voiceId)
            pVoice->state = -2;
    }
}

void CInstHXVoices::DetachVoices(CSoundProcess* pVoices)
{
    {
        CGlobalAudioLock lock;
        std::erase(m_attachedGroups, pVoices);
    }
    // Voices of a process that goes away stay listed without a lane; TriggerHostVoice drops such a
    // voice when it comes to the front.
    for (CHostVoice* pVoice : m_hostVoices)
    {
        if (pVoice->pGroup == pVoices)
        {
            CGlobalAudioLock lock;
            pVoice->pGroup = nullptr;
            pVoice->lane = 0;
        }
    }
}

// ---- CInstHXMultiVoices

CInstHXMultiVoices::CInstHXMultiVoices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstHXVoices(pSynth, pParent, pSymbol, x, y, { 0, 5, 6, 7 })
{
}

// Without any layers defined, each note plays as layer 0. With layers defined, a note outside all
// of them gets an empty list and so no voice.
std::vector<int> CInstHXMultiVoices::MatchLayers(float note, int velocity) const
{
    if (m_layers.GetCount() == 0)
        return { 0 };
    std::vector<int> layers;
    for (int i = 0; i < m_layers.GetCount(); ++i)
    {
        if (m_layers.Contains(i, note, float(velocity)))
            layers.push_back(i);
    }
    return layers;
}

void CInstHXMultiVoices::ReadLayerInput(int inIndex)
{
    CInstInput* pInput = inIndex < GetInputCount() ? GetInputConnector(inIndex) : nullptr;
    IntVector* pValues = pInput ? pInput->R2L_GetIntArray(NewTriggerId()) : nullptr;
    // Inputs 1 to 4 map to bounds 0 to 3. A missing or null array clears that bound.
    m_layers.SetBound(CVoiceLayers::EBound(inIndex - 1), pValues ? *pValues : IntVector());
}

void CInstHXMultiVoices::L2R_TriggerId(uint32_t, int inIndex)
{
    if (inIndex >= 1 && inIndex <= 4)
        ReadLayerInput(inIndex);
}

void CInstHXMultiVoices::AfterDuplicate()
{
    CInstHXVoices::AfterDuplicate();
    // The layer bounds are otherwise read only on a trigger, so all four are fetched here.
    for (int in = 1; in <= 4; in++)
        ReadLayerInput(in);
}

// Removes one layer voice from both lists and from its note. The note record outlives its last
// voice: the host is notified then, and FreeHostVoice deletes it.
void CInstHXMultiVoices::ReleaseLayerVoice(CHostVoice* pVoice)
{
    m_hostVoices.remove(pVoice);
    std::erase(m_heldVoices, pVoice);
    CHostNote* pNote = pVoice->pNote;
    if (pNote)
        std::erase(pNote->voices, pVoice);
    delete pVoice;
    if (!pNote)
        return;
    if (pNote->voices.empty() && m_pNotifier)
    {
        CSynth* pSynth = GetSynth();
        Notify(pNote->handle, pSynth && pSynth->IsDeletingComponent() ? 0 : 1);
    }
}

// Starts one voice per matching layer under a shared CHostNote. The record returned is that note,
// not a voice, so the release and free methods of this class cast to CHostNote.
void* CInstHXMultiVoices::TriggerHostVoice(const uint8_t* pParams, int32_t handle)
{
    CGlobalAudioLock lock;
    const CHostVoiceValues values = ReadHostVoiceBlock(pParams);
    std::vector<int> layers = MatchLayers(values.note, values.velocity);
    const int max = ReadInt(m_inputs.max);
    if (ReadFlag(8))
    {
        std::vector<CHostVoice*> same;
        for (CHostVoice* p : m_hostVoices)
        {
            if (ReadHostVoiceBlock(p->pParams).key == values.key)
                same.push_back(p);
        }
        // Unless the voices to be stolen next are all of this key anyway.
        const int k = int(m_hostVoices.size()) + int(layers.size()) - max;
        bool firstKSame = k > 0 && !m_hostVoices.empty();
        auto it = m_hostVoices.begin();
        for (int i = 0; firstKSame && i < k; ++i, ++it)
            firstKSame = it != m_hostVoices.end() && ReadHostVoiceBlock((*it)->pParams).key == values.key;
        if (!firstKSame && GetOutputCount() > 0)
        {
            for (CHostVoice* p : same)
                GetOutputAt(0)->L2R_VoiceUpdateEx(int(NewTriggerId()), p->id, values.note, values.pan, p->tag, 0);
        }
    }
    CHostNote* pNote = nullptr;
    auto newLayerVoice = [&](int layer) {
        // The note is created along with its first voice, so a key that matches no layer allocates
        // nothing.
        if (!pNote)
        {
            pNote = new CHostNote;
            pNote->handle = handle;
        }
        auto* pVoice = new CHostVoice;
        pVoice->id = NewVoiceId();
        pVoice->handle = handle;
        pVoice->pParams = pParams;
        pVoice->tag = layer;
        pVoice->pNote = pNote;
        pNote->voices.push_back(pVoice);
        return pVoice;
    };
    size_t next = 0;
    // Free places are filled first, and stealing starts when they run out. As in the base class, a
    // voice is listed before its event so that AttachLane can find it.
    while (int(m_hostVoices.size()) < max && next < layers.size())
    {
        CHostVoice* pVoice = newLayerVoice(layers[next++]);
        m_hostVoices.push_back(pVoice);
        SendVoiceEvent(pVoice, values);
        if (!pVoice->pGroup)
        {
            m_hostVoices.remove(pVoice);
            std::erase(pNote->voices, pVoice);
            delete pVoice;
        }
    }
    while (next < layers.size() && !m_hostVoices.empty())
    {
        CHostVoice* pFront = m_hostVoices.front();
        if (!pFront->pGroup)
            ShowMessage("Stolen note with no process");
        // Created before the front voice is released. With a maximum of 1 and two layers, the
        // front can belong to this very note, which would otherwise run empty and be reported as
        // ended.
        CHostVoice* pVoice = newLayerVoice(layers[next++]);
        TakeOverLane(pFront, pVoice, values, ReadFlag(m_inputs.retriggerNew));
        if (ReadFlag(m_inputs.hold) && pFront->state != -1)
            HoldVoice(pFront);
        else
            ReleaseLayerVoice(pFront);
        m_hostVoices.push_back(pVoice);
    }
    // No layer found a lane, so the host gets null and the note must not survive.
    if (pNote && pNote->voices.empty())
    {
        delete pNote;
        pNote = nullptr;
    }
    return pNote;
}

void CInstHXMultiVoices::ReleaseHostVoice(void* pRecord)
{
    auto* pNote = static_cast<CHostNote*>(pRecord);
    if (!pNote)
        return;
    CGlobalAudioLock lock;
    pNote->released = true;
    if (pNote->voices.empty())
    {
        ShowMessage(kFreeVoiceText);
        Notify(pNote->handle, 1);
        return;
    }
    // Held layer voices of the note end at once.
    std::vector<CHostVoice*> held;
    // Sorted into held and playing before anything is released, because ReleaseLayerVoice changes
    // the note's list.
    for (CHostVoice* pVoice : pNote->voices)
    {
        if (std::find(m_heldVoices.begin(), m_heldVoices.end(), pVoice) != m_heldVoices.end())
            held.push_back(pVoice);
    }
    const bool allHeld = held.size() == pNote->voices.size();
    // The note may go with its last voice: keep what is needed first.
    const std::vector<CHostVoice*> playing = [&] {
        std::vector<CHostVoice*> rest;
        for (CHostVoice* pVoice : pNote->voices)
        {
            if (std::find(held.begin(), held.end(), pVoice) == held.end())
                rest.push_back(pVoice);
        }
        return rest;
    }();
    for (CHostVoice* pVoice : held)
        ReleaseLayerVoice(pVoice);
    // The last release has already notified the host, which may have freed the note; it is not
    // touched from here on.
    if (allHeld)
        return;
    std::vector<CHostVoice*> replaced;
    for (CHostVoice* pVoice : playing)
    {
        // Each playing voice gives its lane to the latest held voice while there are any; the rest
        // are told to stop. With 3 playing and 1 held, one lane is handed back and two are
        // stopped.
        if (!m_heldVoices.empty())
        {
            CHostVoice* pReturning = m_heldVoices.back();
            m_heldVoices.pop_back();
            TakeOverLane(pVoice, pReturning, ReadHostVoiceBlock(pReturning->pParams),
                         ReadFlag(m_inputs.retriggerOld));
            m_hostVoices.push_front(pReturning);
            replaced.push_back(pVoice);
        }
        else
        {
            pVoice->state = -1;
            if (GetOutputCount() > 0)
                GetOutputAt(0)->L2R_VoiceKill(int(NewTriggerId()), pVoice->id);
        }
    }
    // Released after the loop, so the host hears that the note has ended only once all lanes are
    // dealt with.
    for (CHostVoice* pVoice : replaced)
        ReleaseLayerVoice(pVoice);
}

void CInstHXMultiVoices::FreeHostVoice(void* pRecord)
{
    auto* pNote = static_cast<CHostNote*>(pRecord);
    if (!pNote)
        return;
    // Voices are deleted without being erased from the note, which keeps this loop valid; the note
    // goes right after.
    for (CHostVoice* pVoice : pNote->voices)
    {
        m_hostVoices.remove(pVoice);
        std::erase(m_heldVoices, pVoice);
        delete pVoice;
    }
    delete pNote;
}

void CInstHXMultiVoices::ClearHostVoices()
{
    // Takes the front afresh each time, since ReleaseLayerVoice removes the voice from the list
    // being emptied. Held voices are left alone.
    while (!m_hostVoices.empty())
        ReleaseLayerVoice(m_hostVoices.front());
}

void CInstHXMultiVoices::OnMidiVoiceCount(int voiceId)
{
    CGlobalAudioLock lock;
    for (CHostVoice* pVoice : m_hostVoices)
    {
        if (pVoice->id == voiceId)
        {
            ReleaseLayerVoice(pVoice);
            // Must return here: the release removed the element the loop stands on.
            return;
        }
    }
}

// ---- CInstHXController

CInstHXController::CInstHXController(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    AddToRunningList();
    RegisterAfterLoad();
}

void CInstHXController::UpdateHostController(const CString& oldName, const CString& newName)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || !pSynth->HasHostControllerCallback())
        return;
    // The four texts go both ways: old name, new name, value and index are sent, and the index is
    // read back from the fourth after the call. A value of 0.5 travels as 0.500000.
    CString texts[4];
    texts[0] = oldName;
    texts[1] = newName;
    texts[2].Format("%f", double(m_value));
    texts[3].Format("%d", m_controllerIndex);
    pSynth->CallHostController(texts);
    m_controllerIndex = std::atoi(texts[3].GetString());
    // An index of -1 drops the name, so the next call does not offer it as the old one.
    if (m_controllerIndex == -1)
        m_name.Empty();
}

void CInstHXController::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 1)
    {
        m_value = GetInputConnector(1)->R2L_GetFloat(triggerId);
        // Only the value has changed, so the same name is sent as old and new.
        UpdateHostController(m_name, m_name);
    }
    else if (inIndex == 0)
    {
        // Kept before the new name overwrites it, because the host call needs both.
        const CString previous = m_name;
        m_name = GetInputConnector(0)->R2L_GetString(triggerId);
        UpdateHostController(previous, m_name);
    }
}

void CInstHXController::AfterDuplicate()
{
    const CString previous = m_name;
    m_name = GetInputConnector(0)->R2L_GetString(NewTriggerId());
    m_value = GetInputConnector(1)->R2L_GetFloat(NewTriggerId());
    UpdateHostController(previous, m_name);
}

void CInstHXController::StopRunning()
{
    CInst::StopRunning();
    UpdateHostController(m_name, CString());
}

void CInstHXController::SaveData(CArchive& ar)
{
    // Only the index is stored; AfterDuplicate reads the name and value back from the inputs.
    ar << m_controllerIndex;
}

void CInstHXController::LoadData(CArchive& ar, int /*version*/)
{
    ar >> m_controllerIndex;
}

// ---- Class table. Type ids are stored in schematic files: the factory's
// id table says which id makes which class; never renumber or reuse one.

static const CInstClassRow s_hostVoiceClasses[] =
{
    { "CInstHXVoices", &CreateInst<CInstHXVoices> },            // 486
    { "CInstHXMultiVoices", &CreateInst<CInstHXMultiVoices> },  // 1019
    { "CInstHXController", &CreateInst<CInstHXController> },    // 538
};

void RegisterHostVoiceKinds(CInstFactory& factory)
{
    factory.AddClasses(s_hostVoiceClasses);
}
