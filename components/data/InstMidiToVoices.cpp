// Midi to Voices and Midi to Multi Voice.
#include "components/data/InstMidiToVoices.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MidiMessage.h"
#include "core/TimedEvent.h"
#include "platform/crt/CrtFormat.h"
#include "platform/file/Archive.h"

#include <algorithm>
#include <atomic>

namespace
{

// Voice ids: one process-wide counter per allocator kind, from 1, never reset.
std::atomic<int32_t> s_voicesIds { 1 };
// Voices of the two allocator kinds can carry equal ids, since each kind counts on its own. Within
// one kind an id is not handed out twice, even across instances, short of the counter wrapping.
std::atomic<int32_t> s_multiVoiceIds { 1 };

// Stands in for Max when that input has no links, so the count test in CInstMidiToVoices::NoteOn
// passes and voices are added rather than stolen.
constexpr int kUnlimitedVoices = 1000000;
constexpr int32_t kMultiVoiceSaveMark = 2063;
// Records from this version on hold the mark that SaveData writes. For an older one LoadData reads
// nothing, because taking four bytes there would shift whatever follows in the archive.
constexpr int kMultiVoiceMarkVersion = 111;

}

// ---- CInstVoiceAllocator ----

CInstVoiceAllocator::CInstVoiceAllocator(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                         int firstFlagInput)
    : CInst(pSynth, pParent, pSymbol, x, y), m_firstFlagInput(firstFlagInput)
{
    if (CSynth* pEngine = GetSynth())
        pEngine->AddVoiceAllocator(this);
}

CInstVoiceAllocator::~CInstVoiceAllocator()
{
    if (CSynth* pEngine = GetSynth())
    {
        // The removal runs under the audio lock, so code holding that lock cannot be working
        // through the engine's list while this allocator drops out of it.
        CGlobalAudioLock lock;
        pEngine->RemoveVoiceAllocator(this);
    }
}

void CInstVoiceAllocator::StartRunning()
{
    if (CSynth* pEngine = GetSynth())
        pEngine->AddVoiceAllocator(this);
}

void CInstVoiceAllocator::StopRunning()
{
    if (CSynth* pEngine = GetSynth())
    {
        // Drops the voices without sending releases. The pedal state and its queue are not part of
        // the allocation and stay as they are.
        ClearAllocation();
        pEngine->RemoveVoiceAllocator(this);
    }
}

void CInstVoiceAllocator::Enable()
{
    CInst::Enable();
    StartRunning();
}

void CInstVoiceAllocator::Disable()
{
    CInst::Disable();
    StopRunning();
}

void CInstVoiceAllocator::ClearAllocation()
{
    m_voices.clear();
    m_stolen.clear();
    std::fill(std::begin(m_noteDown), std::end(m_noteDown), false);
}

// The flag is an offset from the first flag input, which differs by kind: flagNoRepeat (3) reads
// input 5 for Midi to Voices (2 + 3) and input 9 for Midi to Multi Voice (6 + 3). A missing
// connector reads as false.
bool CInstVoiceAllocator::ReadFlag(EFlag flag)
{
    CInstInput* pInput = GetInputConnector(m_firstFlagInput + flag);
    return pInput && pInput->R2L_GetBoolean(NewTriggerId());
}

int CInstVoiceAllocator::ReadIntInput(int inIndex)
{
    CInstInput* pInput = GetInputConnector(inIndex);
    return pInput ? pInput->R2L_GetInt(NewTriggerId()) : 0;
}

bool CInstVoiceAllocator::HasLinks(int inIndex)
{
    CInstInput* pInput = GetInputConnector(inIndex);
    return pInput && pInput->GetLinkCount() > 0;
}

// The indexes hold only until m_voices is next reordered. Steal and GiveBackOrRelease both move
// entries, so a caller that goes on after one of them must work by voice id instead.
std::vector<size_t> CInstVoiceAllocator::EntriesOf(int note) const
{
    std::vector<size_t> found;
    for (size_t i = 0; i < m_voices.size(); ++i)
        if (m_voices[i].note == note)
            found.push_back(i);
    return found;
}

void CInstVoiceAllocator::SendAttackOrUpdate(bool attack, const VoiceEntry& v)
{
    if (GetOutputCount() == 0)
        return;
    const int velocity = static_cast<int>(v.velocity);
    if (attack)
        GetOutputAt(0)->L2R_VoiceAttack(NewTriggerId(), v.voiceId, v.note, velocity, v.tag);
    else
        GetOutputAt(0)->L2R_VoiceUpdate(NewTriggerId(), v.voiceId, v.note, velocity, v.tag);
}

// The velocity sent is the caller's, and the entry keeps its own. NoteOn uses this to send 0 to a
// voice while its stored velocity stays unchanged.
void CInstVoiceAllocator::SendUpdate(const VoiceEntry& v, int velocity)
{
    if (GetOutputCount() > 0)
        GetOutputAt(0)->L2R_VoiceUpdate(NewTriggerId(), v.voiceId, v.note, velocity, v.tag);
}

void CInstVoiceAllocator::SendRelease(const VoiceEntry& v, int note, int velocity)
{
    if (GetOutputCount() > 0)
        GetOutputAt(0)->L2R_VoiceRelease(NewTriggerId(), v.voiceId, note, velocity, v.tag);
}

// The entry joins the back of the list, the last place to be stolen from, and does so before the
// output is told, so a receiver that calls back finds the voice already counted.
void CInstVoiceAllocator::AddVoice(int32_t voiceId, int note, int velocity, int tag)
{
    m_voices.push_back({ voiceId, static_cast<uint8_t>(note), static_cast<float>(velocity), 0.0f, tag, true });
    if (GetOutputCount() > 0)
        GetOutputAt(0)->L2R_VoiceNew(NewTriggerId(), voiceId, note, velocity, tag, this);
}

// Needs at least one voice; both NoteOn methods test for that. The voice keeps its id and only
// changes note, velocity and tag. With Max 2, Hold on and keys 60 and 64 down, playing 67 turns
// the voice of 60 into 67, leaves the order 64, 67 and remembers 60 in m_stolen.
void CInstVoiceAllocator::Steal(int note, int velocity, int tag)
{
    VoiceEntry v = m_voices.front();
    m_voices.erase(m_voices.begin());
    const StolenNote old { v.note, static_cast<int32_t>(v.velocity), v.tag };
    v.note = static_cast<uint8_t>(note);
    v.velocity = static_cast<float>(velocity);
    v.tag = tag;
    m_voices.push_back(v);
    // A note is remembered only while its key is down and Hold is on. One whose key is already up
    // has nothing to come back for.
    if (m_noteDown[old.note & 0x7F] && ReadFlag(flagHold))
        m_stolen.push_back(old);
    SendAttackOrUpdate(ReadFlag(flagRetriggerNew), v);
}

// Continuing the example at Steal, releasing 67 takes 60 from m_stolen and puts the voice back at
// the front as 60, giving 60, 64. The note and velocity arguments matter only for a real release.
// After a false answer the index no longer points at the same voice.
bool CInstVoiceAllocator::GiveBackOrRelease(size_t index, int note, int velocity)
{
    if (m_stolen.empty())
    {
        // The entry stays in m_voices after its release and still counts towards Max.
        // OnMidiVoiceCount is what takes it out.
        SendRelease(m_voices[index], note, velocity);
        return true;
    }
    const StolenNote stolen = m_stolen.back();
    m_stolen.pop_back();
    VoiceEntry v = m_voices[index];
    m_voices.erase(m_voices.begin() + static_cast<std::ptrdiff_t>(index));
    v.note = static_cast<uint8_t>(stolen.note);
    v.velocity = static_cast<float>(stolen.velocity);
    if (m_restoresTag)
        v.tag = stolen.tag;
    m_voices.insert(m_voices.begin(), v);     // the next voice to steal
    SendAttackOrUpdate(ReadFlag(flagRetriggerOld), v);
    return false;
}

void CInstVoiceAllocator::NoteOff(int note, int velocity)
{
    m_noteDown[note & 0x7F] = false;
    // The released note leaves the stolen list before any voice is given back, otherwise a voice
    // could return to the very key that has just gone up.
    std::erase_if(m_stolen, [&](const StolenNote& s) { return s.note == note; });
    // By id: giving a voice back moves it to the front.
    std::vector<int32_t> ids;
    for (size_t i : EntriesOf(note))
        ids.push_back(m_voices[i].voiceId);
    for (int32_t id : ids)
    {
        // Looked up afresh for each id, since the previous round may have moved entries. An id
        // that is no longer in the list is skipped.
        const auto it = std::find_if(m_voices.begin(), m_voices.end(), [&](const VoiceEntry& v) { return v.voiceId == id; });
        if (it != m_voices.end())
            GiveBackOrRelease(static_cast<size_t>(it - m_voices.begin()), note, velocity);
    }
}

void CInstVoiceAllocator::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    if (!pMessage || pMessage->HasSysex())
        return;
    CGlobalAudioLock lock;
    const int note = pMessage->m_data1 & 0x7F;
    const int value = pMessage->m_data2;
    auto heldOff = [&](int velocity) {
        // Queued as a plain note-off (128) even when it arrived as a note-on with velocity 0. On
        // playback only the note and velocity are used.
        m_sustainQueue.push_back({ 128, static_cast<int16_t>(note), static_cast<int16_t>(velocity), pMessage->m_channel });
    };
    // A note-on with velocity 0 is a note-off by MIDI convention. It counts as release velocity 0,
    // while a true note-off passes on its own velocity.
    if (pMessage->m_status == 128 || (pMessage->m_status == 144 && value == 0))
    {
        const int velocity = pMessage->m_status == 128 ? value : 0;
        if (m_sustain)
            heldOff(velocity);
        else
            NoteOff(note, velocity);
    }
    else if (pMessage->m_status == 144)
    {
        // With NoSus on, striking a key again under the pedal first plays out the note-offs queued
        // for it, so the earlier voices are let go before the new one starts.
        if (m_sustain && ReadFlag(flagNoSustain))
        {
            for (size_t i = 0; i < m_sustainQueue.size();)
            {
                if (m_sustainQueue[i].data1 != note)
                {
                    ++i;
                    continue;
                }
                const HeldNoteOff off = m_sustainQueue[i];
                // The index is not advanced after an erase, because the next entry has slid into
                // its place. For note 60 a queue of 60, 64, 60 shrinks to 64 alone.
                m_sustainQueue.erase(m_sustainQueue.begin() + static_cast<std::ptrdiff_t>(i));
                m_sustain = false;
                NoteOff(off.data1, off.data2);
                m_sustain = true;
            }
        }
        NoteOn(note, value);
    }
    else if (pMessage->m_status == 176 && pMessage->m_data1 == 64)
    {
        if (value == 127 && !m_sustain)
            m_sustain = true;
        else if (m_sustain)
        {
            m_sustain = false;
            // Queued note-offs play out oldest first, one ReleaseQueued call each. An entry leaves
            // the queue before its release is sent.
            while (!m_sustainQueue.empty())
            {
                const HeldNoteOff off = m_sustainQueue.front();
                m_sustainQueue.erase(m_sustainQueue.begin());
                ReleaseQueued(off.data1, off.data2);
            }
        }
    }
    else
        return;
    UpdateStatusText();
}

void CInstVoiceAllocator::L2R_MidiAllNotesOff(uint32_t, int)
{
    CGlobalAudioLock lock;
    for (const VoiceEntry& v : m_voices)
        if (GetOutputCount() > 0)
            GetOutputAt(0)->L2R_VoiceRelease(NewTriggerId(), v.voiceId, v.note, 0, 0);
    // With the stolen notes and key states gone, no voice released here can be handed back to an
    // older note. The entries themselves remain until OnMidiVoiceCount removes them.
    m_stolen.clear();
    std::fill(std::begin(m_noteDown), std::end(m_noteDown), false);
    UpdateStatusText();
}

void CInstVoiceAllocator::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    DeliverTimedMidi(this, pEvent, inIndex);
}

// Despite the name, the argument is a voice id. Removing its entry is what frees a place under Max
// for the next note.
void CInstVoiceAllocator::OnMidiVoiceCount(int voiceId)
{
    CGlobalAudioLock lock;
    std::erase_if(m_voices, [&](const VoiceEntry& v) { return v.voiceId == voiceId; });
    UpdateStatusText();
}

void CInstVoiceAllocator::UpdateStatusText()
{
    CString text;
    if (!m_stolen.empty())
    {
        text += "***** Stolen ***** \r\n";
        for (const StolenNote& s : m_stolen)
            text += CrtFormat("note=%d\r\n", s.note);
    }
    text += "***** Voices ***** \r\n";
    for (const VoiceEntry& v : m_voices)
        text += CrtFormat("id=%d note=%d\r\n", v.voiceId, static_cast<int>(v.note));
    // The output is triggered only when the text has changed, so a message that alters neither
    // list, such as a pedal press, causes no trigger.
    if (text == m_statusText)
        return;
    m_statusText = text;
    if (GetOutputCount() > 0)
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstMidiToVoices ----

CInstMidiToVoices::CInstMidiToVoices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstVoiceAllocator(pSynth, pParent, pSymbol, x, y, 2)
{
}

// The note indexes m_noteDown directly, so it must be 0 to 127; L2R_MidiEvent masks it before the
// call.
void CInstMidiToVoices::NoteOn(int note, int velocity)
{
    m_noteDown[note] = true;
    // A linked Max of 0 yields no voice at all: nothing can be added and there is nothing to
    // steal.
    const int max = HasLinks(1) ? ReadIntInput(1) : kUnlimitedVoices;
    const std::vector<size_t> same = EntriesOf(note);
    const int count = GetVoiceCount();
    if ((ReadFlag(flagNoRepeat) || (m_sustain && ReadFlag(flagNoSustain))) && !same.empty())
    {
        // When the allocator is full and the front voice already plays this note, Steal is about
        // to reuse that voice for the same note, so the velocity 0 updates are left out.
        const bool frontIsThisNote = count >= max && !m_voices.empty() && m_voices.front().note == note;
        if (!frontIsThisNote)
            for (size_t i : same)
                SendUpdate(m_voices[i], 0);
    }
    if (count < max)
        AddVoice(s_voicesIds.fetch_add(1), note, velocity, 0);
    else if (!m_voices.empty())
        Steal(note, velocity, 0);
}

// Lets go of one voice per queued note-off, where NoteOff would act on every voice of the note
// each time. If 60 was struck twice under the pedal, the first call releases the older voice and
// clears its held mark, and the second finds only the other one and marks the key as up.
void CInstMidiToVoices::ReleaseQueued(int note, int velocity)
{
    std::vector<size_t> held;
    for (size_t i : EntriesOf(note))
        if (m_voices[i].held)
            held.push_back(i);
    if (held.empty())
        return;
    if (held.size() == 1)
        m_noteDown[note & 0x7F] = false;
    const int32_t id = m_voices[held.front()].voiceId;
    // Only a voice that was really released loses its held mark. One given back now plays another
    // note and keeps it.
    if (GiveBackOrRelease(held.front(), note, velocity))
        for (VoiceEntry& v : m_voices)
            if (v.voiceId == id)
                v.held = false;
}

// ---- CInstMidiToMultiVoice ----

CInstMidiToMultiVoice::CInstMidiToMultiVoice(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstVoiceAllocator(pSynth, pParent, pSymbol, x, y, 6)
{
    // The tag is the layer here, so a note that gets its voice back must also get back the layer
    // it was started on.
    m_restoresTag = true;
    RegisterAfterLoad();
}

void CInstMidiToMultiVoice::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex < 2 || inIndex > 5)
        return;
    CInstInput* pInput = GetInputConnector(inIndex);
    IntVector* pArray = pInput ? pInput->R2L_GetIntArray(triggerId) : nullptr;
    // Inputs 2 to 5 map to bounds 0 to 3, so HiKey on input 3 sets bound 1. A missing connector or
    // array sets an empty bound.
    m_layers.SetBound(CVoiceLayers::EBound(inIndex - 2), pArray ? *pArray : IntVector());
}

// The layer bounds are not part of SaveData, so a copy fetches them again from its four array
// inputs.
void CInstMidiToMultiVoice::AfterDuplicate()
{
    const uint32_t id = NewTriggerId();
    for (int in = 2; in <= 5; ++in)
        L2R_TriggerId(id, in);
}

void CInstMidiToMultiVoice::SaveData(CArchive& ar)
{
    ar << kMultiVoiceSaveMark;
}

void CInstMidiToMultiVoice::LoadData(CArchive& ar, int version)
{
    if (version >= kMultiVoiceMarkVersion)
    {
        int32_t ignored = 0;
        ar >> ignored;
    }
}

// Having no layers differs from matching none: the first gives one voice with tag 0, the second an
// empty list and therefore no voice.
std::vector<int> CInstMidiToMultiVoice::MatchLayers(int note, int velocity) const
{
    if (m_layers.GetCount() == 0)
        return { 0 };
    std::vector<int> layers;
    for (int i = 0; i < m_layers.GetCount(); ++i)
        if (m_layers.Contains(i, float(note), float(velocity)))
            layers.push_back(i);
    return layers;
}

void CInstMidiToMultiVoice::NoteOn(int note, int velocity)
{
    // An input that has lost its links may still have the bound from its last trigger. It is
    // emptied here, before the layers are matched.
    for (int in = 2; in <= 5; ++in)
        if (!HasLinks(in) && !m_layers.GetBound(CVoiceLayers::EBound(in - 2)).empty())
            m_layers.SetBound(CVoiceLayers::EBound(in - 2), IntVector());
    m_noteDown[note] = true;
    const int max = ReadIntInput(1);
    std::vector<int> layers = MatchLayers(note, velocity);
    const std::vector<size_t> same = EntriesOf(note);
    if ((ReadFlag(flagNoRepeat) || (m_sustain && ReadFlag(flagNoSustain))) && !same.empty())
    {
        // k is how many voices this note will have to steal: with 3 playing, 2 matching layers and
        // Max 4 it is 1. If the first k entries all play this note they are reused for it anyway,
        // and the velocity 0 updates are left out.
        const int k = GetVoiceCount() + static_cast<int>(layers.size()) - max;
        bool firstKPlayNote = k > 0 && !m_voices.empty();
        for (int i = 0; firstKPlayNote && i < k; ++i)
            firstKPlayNote = i < GetVoiceCount() && m_voices[static_cast<size_t>(i)].note == note;
        if (!firstKPlayNote)
            for (size_t i : same)
                SendUpdate(m_voices[i], 0);
    }
    size_t next = 0;
    // Layers take free places first and steal for the rest. With 3 voices, Max 4 and layers 0 and
    // 2, layer 0 gets a new voice and layer 2 takes over the front one.
    while (GetVoiceCount() < max && next < layers.size())
        AddVoice(s_multiVoiceIds.fetch_add(1), note, velocity, layers[next++]);
    while (next < layers.size() && !m_voices.empty())
        Steal(note, velocity, layers[next++]);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMidiToVoices", &CreateInst<CInstMidiToVoices> },           // 365
    { "CInstMidiToMultiVoice", &CreateInst<CInstMidiToMultiVoice> },   // 492
};
}

void RegisterMidiToVoicesKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
