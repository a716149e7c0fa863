// String to Sysex, Note to Int, Note Event and Midi Event.
#include "components/data/InstMidiGenerators.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MidiMessage.h"
#include "core/TimedEvent.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace
{

// Builds MIDI messages from text and numbers, and turns note names into note numbers. The senders
// act on one trigger input: they gather their values, build a message on the stack and pass it to
// output 0 through SendOut. Note Event keeps its values from earlier triggers and also posts a
// timed note-off, while Midi Event pulls its values at the moment of sending. Integer inputs are
// read here with a fresh trigger id, and a missing connector reads as 0.
int ReadIntInput(CInst& inst, int inIndex)
{
    CInstInput* pInput = inst.GetInputConnector(inIndex);
    return pInput ? pInput->R2L_GetInt(inst.NewTriggerId()) : 0;
}

// Tells an unlinked input from one that delivers 0, so that the channel can default to 1.
bool InputHasLinks(CInst& inst, int inIndex)
{
    CInstInput* pInput = inst.GetInputConnector(inIndex);
    return pInput && pInput->GetLinkCount() > 0;
}

void SendOut(CInst& inst, MidiMessage& message)
{
    // The message is a local of the caller, so the pointer passed on is valid only during this
    // call.
    if (inst.GetOutputCount() > 0)
        inst.GetOutputAt(0)->L2R_MidiEvent(inst.NewTriggerId(), &message);
}

}

// ---- CInstStringToSysex ----

uint8_t* CInstStringToSysex::TextToSysex(const CString& source, int* pCount)
{
    CString text = source;
    // After the two checks the text has at least four characters, so count is at least 2 and the
    // writes to the first and last byte stay in range. Empty text becomes F0F7, and 4312 becomes
    // F04312F7, four bytes.
    if (text.Left(2) != "F0")
        text = CString("F0") + text;
    if (text.Right(2) != "F7")
        text += "F7";
    const int count = text.GetLength() / 2;
    // The caller takes over this array.
    uint8_t* pBytes = new uint8_t[count];
    for (int i = 0; i < count; ++i)
    {
        const char pair[3] = { text.GetString()[2 * i], text.GetString()[2 * i + 1], 0 };
        unsigned value = 0;
        // Reading stops at the first character that is not a digit, so 4G gives 4; only a pair
        // that yields no number at all gives 0.
        if (sscanf(pair, "%X", &value) != 1)
            value = 0;      // not hexadecimal
        pBytes[i] = static_cast<uint8_t>(value);
    }
    pBytes[0] = 0xF0;
    // With an odd number of characters the pairs are out of step with the closing F7: 123 becomes
    // F0123F7, whose third pair is 3F. Writing the byte here keeps the end mark.
    pBytes[count - 1] = 0xF7;
    *pCount = count;
    return pBytes;
}

void CInstStringToSysex::L2R_TriggerId(uint32_t, int inIndex)
{
    if (inIndex != 1)
        return;
    CInstInput* pText = GetInputConnector(0);
    int count = 0;
    uint8_t* pBytes = TextToSysex(pText ? pText->R2L_GetString(NewTriggerId()) : CString(), &count);
    MidiMessage message(0, 0, 0, 0, pBytes, count, -1, 0);     // owns the bytes
    SendOut(*this, message);
}

// ---- CInstNoteNameToInt ----

int CInstNoteNameToInt::ParseNoteName(CString text)
{
    text.Trim();
    if (text.GetLength() < 2)
        return 0;
    const char* p = text.GetString();
    int note = 0;
    // Semitones above C; C itself takes the default of 0.
    switch (p[0])
    {
    case 'A': case 'a': note = 9; break;
    case 'B': case 'b': note = 11; break;
    case 'D': case 'd': note = 2; break;
    case 'E': case 'e': note = 4; break;
    case 'F': case 'f': note = 5; break;
    case 'G': case 'g': note = 7; break;
    default: break;
    }
    // Digits 0 to 8 add 12 to 108, so that octave 4 starts at 60; other characters add 0.
    auto octave = [](char c) { return (c >= '0' && c <= '8') ? 12 * (c - '0' + 1) : 0; };
    // The second character is either an accidental or the octave. A#3 gives 9 + 1 + 48 = 58.
    if (p[1] == '#')
        note += 1;
    else if (p[1] == 'b')
        note -= 1;
    else
        note += octave(p[1]);
    if (text.GetLength() >= 3)
        note += octave(p[2]);
    return note;
}

void CInstNoteNameToInt::Parse(uint32_t triggerId)
{
    CInstInput* pText = GetInputConnector(0);
    m_note = ParseNoteName(pText ? pText->R2L_GetString(triggerId) : CString());
}

void CInstNoteNameToInt::L2R_TriggerId(uint32_t triggerId, int)
{
    // Compared in 64 bits, so the start value -2 can never equal an unsigned 32-bit id.
    if (static_cast<int64_t>(triggerId) == m_lastTrigger)
        return;
    uint32_t id = triggerId;
    RenewTriggerId(id);
    // The renewed id is both stored and sent on, so if it comes back unchanged the check above
    // stops it.
    m_lastTrigger = id;
    Parse(id);
    if (GetOutputCount() > 0)
        GetOutputAt(0)->L2R_TriggerId(id);
}

int CInstNoteNameToInt::R2L_GetInt(uint32_t triggerId, int)
{
    // Only the first pull before any trigger reads the text. Later pulls return the stored note
    // until a trigger parses again.
    if (m_lastTrigger == -2)
    {
        m_lastTrigger = triggerId;
        Parse(triggerId);
    }
    return m_note;
}

void CInstNoteNameToInt::OnInputLinkChanged(int inIndex)
{
    if (inIndex == 0 && !InputHasLinks(*this, 0))
        m_note = 0;
}

// ---- CInstNoteEvent ----

CInstNoteEvent::CInstNoteEvent(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

CInstNoteEvent::~CInstNoteEvent()
{
    // A pending note-off must not reach a deleted output.
    if (CSynth* pSynth = GetSynth())
        pSynth->CancelTimedEvents(this);
}

void CInstNoteEvent::ReadInput(int inIndex)
{
    switch (inIndex)
    {
    // Only the channel has a default for an unlinked input, since channels count from 1.
    case 0: m_channel = InputHasLinks(*this, 0) ? ReadIntInput(*this, 0) : 1; break;
    case 1: m_note = ReadIntInput(*this, 1); break;
    case 2: m_velocity = ReadIntInput(*this, 2); break;
    case 3: m_duration = ReadIntInput(*this, 3); break;
    default: break;
    }
}

void CInstNoteEvent::AfterDuplicate()
{
    // Input 4 is the send trigger and holds no value, so it is left out.
    for (int in = 0; in < 4; ++in)
        ReadInput(in);
}

void CInstNoteEvent::L2R_TriggerId(uint32_t, int inIndex)
{
    if (inIndex != 4)
    {
        // Stores the new value without sending; it takes effect at the next send.
        ReadInput(inIndex);
        return;
    }
    MidiMessage on(144, static_cast<int16_t>(m_channel), static_cast<int16_t>(m_note), static_cast<int16_t>(m_velocity));
    SendOut(*this, on);
    CSynth* pSynth = GetSynth();
    if (!pSynth || GetOutputCount() == 0)
        return;
    // Channel and note are fixed now, so inputs that change while the note sounds cannot make the
    // note-off miss its note-on.
    auto* pOff = new CTimedEventMIDI(MidiMessage(128, static_cast<int16_t>(m_channel), static_cast<int16_t>(m_note), 0));
    pOff->SetOutput(GetOutputAt(0));
    // Milliseconds to seconds: 500 adds 0.5. A negative duration counts as 0.
    pOff->SetTime(pSynth->GetTimedEventTime() + std::max(0, m_duration) / 1000.0);
    pSynth->PostTimedEvent(pOff);
}

// ---- CInstMidiEvent ----

void CInstMidiEvent::L2R_TriggerId(uint32_t, int inIndex)
{
    if (inIndex != 4)
        return;
    const int status = ReadIntInput(*this, 0);
    // A linked channel is forced into 1 to 16, so 0 becomes 1 and 20 becomes 16.
    const int channel = InputHasLinks(*this, 1) ? std::clamp(ReadIntInput(*this, 1), 1, 16) : 1;
    MidiMessage message(static_cast<int16_t>(status), static_cast<int16_t>(channel),
                        static_cast<int16_t>(ReadIntInput(*this, 2)), static_cast<int16_t>(ReadIntInput(*this, 3)));
    SendOut(*this, message);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstStringToSysex", &CreateInst<CInstStringToSysex> },     // 506
    { "CInstNoteNameToInt", &CreateInst<CInstNoteNameToInt> },     // 267
    { "CInstNoteEvent", &CreateInst<CInstNoteEvent> },             // 263
    { "CInstMidiEvent", &CreateInst<CInstMidiEvent> },             // 199
};
}

void RegisterMidiGeneratorKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
