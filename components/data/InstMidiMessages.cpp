// The MIDI message components: ports, extractors, filters, Midi Mono and
// Midi Buffer.
#include "components/data/InstMidiMessages.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/TimedEvent.h"

#include <algorithm>
#include <cmath>

// ---- CInstMidiTimedBase ----

void CInstMidiTimedBase::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    DeliverTimedMidi(this, pEvent, inIndex);
}

void CInstMidiTimedBase::Fire(int outIndex)
{
    // An output the component does not have is skipped. Each call takes a new id, so a receiver
    // that acts once per id accepts several outputs fired in a row.
    if (outIndex < GetOutputCount())
        GetOutputAt(static_cast<short>(outIndex))->L2R_TriggerId(NewTriggerId());
}

int CInstMidiTimedBase::ReadInt(int inIndex)
{
    CInstInput* pInput = GetInputConnector(inIndex);
    // A missing connector reads as 0, which a caller cannot tell from a real 0; HasLinks shows
    // whether anything is connected.
    return pInput ? pInput->R2L_GetInt(NewTriggerId()) : 0;
}

bool CInstMidiTimedBase::HasLinks(int inIndex)
{
    CInstInput* pInput = GetInputConnector(inIndex);
    return pInput && pInput->GetLinkCount() > 0;
}

void CInstMidiTimedBase::Post(const MidiMessage& message)
{
    CSynth* pSynth = GetSynth();
    // Without a synth or an output the message is dropped here, before an event is allocated.
    if (!pSynth || GetOutputCount() == 0)
        return;
    auto* pEvent = new CTimedEventMIDI(message);
    pEvent->SetOutput(GetOutputAt(0));
    // Stamped with the current event time, so the message leaves as a timed event and not by a
    // direct call to the output.
    pEvent->SetTime(pSynth->GetTimedEventTime());
    pSynth->PostTimedEvent(pEvent);
}

// ---- Ports ----

void CInstMidiSetPort::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    // Written into the record itself: later receivers of it see the port too.
    if (HasLinks(1))
        pMessage->m_port = static_cast<int16_t>(ReadInt(1));
    // With input 1 unlinked the message goes on with the port it came with.
    Post(*pMessage);
}

void CInstMidiFilterPort::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    // The wanted port is pulled for each message, so a change applies from the next one.
    if (ReadInt(1) == pMessage->m_port)
        Post(*pMessage);
}

void CInstMidiPort::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    // Either a data pointer or a length marks system exclusive data; such messages leave the
    // stored port as it was and fire nothing.
    if (pMessage->m_pSysexData || pMessage->m_sysexLength != 0)
        return;
    m_port = pMessage->m_port;
    Fire(0);
}

// ---- CInstSysexToString ----

void CInstSysexToString::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    if (!pMessage->HasSysex())
        return;
    static const char s_digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(static_cast<size_t>(pMessage->m_sysexLength) * 2);
    for (int i = 0; i < pMessage->m_sysexLength; ++i)
    {
        // High half first, two digits a byte without separators: the bytes F0 7E F7 become F07EF7.
        text.push_back(s_digits[pMessage->m_pSysexData[i] >> 4]);
        text.push_back(s_digits[pMessage->m_pSysexData[i] & 0x0F]);
    }
    // Stored before the trigger, so a receiver that pulls the text during it gets the new one.
    m_text = CString(text);
    Fire(1);
}

// ---- CInstMidiToInt ----

void CInstMidiToInt::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    if (pMessage->m_pSysexData || pMessage->m_sysexLength != 0)
        return;
    // All four values are stored before any output fires, so a receiver triggered by the first
    // output can already pull the other three from the same message.
    m_status = pMessage->m_status;
    m_channel = pMessage->m_channel;
    m_data1 = pMessage->m_data1;
    m_data2 = pMessage->m_data2;
    // Output 4 has no value of its own, its pull gives 0; it fires last, once the four values have
    // been announced.
    for (int out = 0; out <= 4; ++out)
        Fire(out);
}

int CInstMidiToInt::R2L_GetInt(uint32_t, int outIndex)
{
    switch (outIndex)
    {
    case 0: return m_status;
    case 1: return m_channel;
    case 2: return m_data1;
    case 3: return m_data2;
    default: return 0;
    }
}

// ---- Control Change, Aftertouch, Pitch Bend ----

void CInstMidiValueBase::Update(int32_t value)
{
    // A repeated value sends no trigger. The new value is stored before output 0 fires, so it can
    // be pulled at once.
    if (value == m_value)
        return;
    m_value = value;
    Fire(0);
}

void CInstMidiCC::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    // 176 is a control change and data1 its controller number. Input 1 is pulled only for messages
    // with that status.
    if (pMessage->m_status != 176 || pMessage->m_data1 != ReadInt(1))
        return;
    Update(pMessage->m_data2);
    // Fires for every matching message, even when the value is the same and Update stayed silent.
    Fire(1);
}

void CInstMidiAftertouch::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    // 208 is channel pressure, which carries its value in data1.
    if (pMessage->m_status == 208)
        Update(pMessage->m_data1);
}

void CInstMidiPitchBend::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    // Two 7-bit halves make a 14-bit value, data2 being the high one: 64 and 0 give the centre
    // 8192, 127 and 127 give 16383.
    if (pMessage->m_status == 224)
        Update((pMessage->m_data2 << 7) | pMessage->m_data1);
}

void CInstMidiPitchBend::OnInputLinkChanged(int inIndex)
{
    // A linked input starts at the wheel's centre until a message arrives. Set directly and not
    // through Update, so no trigger goes out, and a first message at the centre counts as no
    // change.
    if (inIndex == 0)
        m_value = HasLinks(0) ? 8192 : 0;
}

// ---- Filters ----

void CInstMidiChannelFilter::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    CInstInput* pChannel = GetInputConnector(1);
    const int wanted = pChannel ? pChannel->R2L_GetInt(NewTriggerId()) : 0;
    // Passes the sender's own record on within this call, where the other filters post a timed
    // event.
    if (pMessage->m_channel == wanted && GetOutputCount() > 0)
        GetOutputAt(0)->L2R_MidiEvent(NewTriggerId(), pMessage);
}

void CInstNoteEqual::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    // Only data1 is compared, not the status, so the note-on and the note-off of the wanted note
    // both pass.
    if (pMessage->m_data1 == ReadInt(1))
        Post(*pMessage);
}

// ---- CInstMidiMono ----

void CInstMidiMono::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    const int16_t note = pMessage->m_data1;
    const auto held = std::find(m_heldNotes.begin(), m_heldNotes.end(), note);
    // A note-on with velocity 0 is a note-off in MIDI, so it falls through to the release branch.
    if (pMessage->m_status == 144 && pMessage->m_data2 != 0)
    {
        // Keeps each note in the list once, so a single release removes it completely.
        if (held != m_heldNotes.end())
            return;
        m_heldNotes.push_back(note);
        m_current = note;
    }
    else if (pMessage->m_status == 128 || pMessage->m_status == 144)
    {
        if (held == m_heldNotes.end())
            return;
        m_heldNotes.erase(held);
        // The most recently pressed note still held takes over: with 60 and then 64 down,
        // releasing 64 returns to 60. When the last note is released m_current keeps it, and only
        // the count drops to 0.
        if (!m_heldNotes.empty())
            m_current = m_heldNotes.back();
    }
    else
        return;
    for (int out = 0; out <= 2; ++out)
        Fire(out);
}

float CInstMidiMono::NormalisedFrequency()
{
    CSynth* pSynth = GetSynth();
    // The result is a fraction of half the sample rate; without a synth 44100 Hz is assumed.
    const float half = pSynth ? pSynth->GetSampleRate() * 0.5f : 22050.0f;
    // Equal temperament from note 69 at 440 Hz, doubling every 12 notes: note 81 is 880 Hz, or
    // about 0.04 at 44100 Hz.
    const float hertz = 440.0f * std::pow(2.0f, (static_cast<float>(m_current) - 69.0f) / 12.0f);
    return hertz / half;
}

int CInstMidiMono::R2L_GetInt(uint32_t, int outIndex)
{
    switch (outIndex)
    {
    case 0: return m_current;
    case 1: return static_cast<int>(m_heldNotes.size());
    case 2: return static_cast<int>(NormalisedFrequency());
    default: return 0;
    }
}

float CInstMidiMono::R2L_GetFloat(uint32_t, int outIndex)
{
    switch (outIndex)
    {
    case 0: return static_cast<float>(m_current);
    case 1: return static_cast<float>(m_heldNotes.size());
    case 2: return NormalisedFrequency();
    default: return 0.0f;
    }
}

// ---- CInstMidiBuffer ----

void CInstMidiBuffer::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    // Copies the four numbers, so nothing refers to the sender's message after this call.
    m_events.push_back({ pMessage->m_status, pMessage->m_channel, pMessage->m_data1, pMessage->m_data2 });
}

void CInstMidiBuffer::L2R_TriggerId(uint32_t, int inIndex)
{
    // Input 2 discards the stored messages without sending them.
    if (inIndex == 2)
    {
        m_events.clear();
        return;
    }
    if (inIndex != 1 || GetOutputCount() < 2)
        return;
    std::vector<Record> events;
    // What arrives during the sending collects in the emptied m_events and waits for the next
    // trigger. Looping over m_events itself would break as soon as push_back moved its storage.
    events.swap(m_events);      // a message sent may come back in
    for (const Record& r : events)
    {
        MidiMessage message(static_cast<int16_t>(r.status), static_cast<int16_t>(r.channel),
                            static_cast<int16_t>(r.data1), static_cast<int16_t>(r.data2));
        GetOutputAt(0)->L2R_MidiEvent(NewTriggerId(), &message);
    }
    // Fires after the last message, and also when the buffer was empty.
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

namespace
{
// Each component above has its row; the two base classes have none, as they only serve to be
// derived from.
const CInstClassRow s_classes[] =
{
    { "CInstMidiSetPort", &CreateInst<CInstMidiSetPort> },             // 518
    { "CInstMidiFilterPort", &CreateInst<CInstMidiFilterPort> },       // 517
    { "CInstMidiPort", &CreateInst<CInstMidiPort> },                   // 516
    { "CInstSysexToString", &CreateInst<CInstSysexToString> },         // 505
    { "CInstMidiToInt", &CreateInst<CInstMidiToInt> },                 // 235
    { "CInstMidiCC", &CreateInst<CInstMidiCC> },                       // 166
    { "CInstMidiAftertouch", &CreateInst<CInstMidiAftertouch> },       // 234
    { "CInstMidiPitchBend", &CreateInst<CInstMidiPitchBend> },         // 228
    { "CInstMidiChannelFilter", &CreateInst<CInstMidiChannelFilter> }, // 367
    { "CInstNoteEqual", &CreateInst<CInstNoteEqual> },                 // 212
    { "CInstMidiMono", &CreateInst<CInstMidiMono> },                   // 239
    { "CInstMidiBuffer", &CreateInst<CInstMidiBuffer> },               // 339
};
}

void RegisterMidiMessageKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
