// The MIDI components that make messages or numbers from other data:
// String to Sysex (506), Note to Int (267), Note Event (263) and Midi Event
// (199). The components that take messages apart are InstMidiMessages.*.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// ---- CInstStringToSysex ----
class CInstStringToSysex : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "String to Sysex"; }
    CString GetDescription() override { return "Takes a string of hex and sends it out as MIDI system exclusive data"; }
    // The bytes of a hexadecimal text, framed by F0 ... F7; a pair that is
    // not hexadecimal gives 0. count: the byte count.
    static uint8_t* TextToSysex(const CString& text, int* pCount);
};

// ---- CInstNoteNameToInt ----
class CInstNoteNameToInt : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void OnInputLinkChanged(int inIndex) override;
    CString GetDisplayName() override { return "Note to Int"; }
    CString GetDescription() override { return "Converts a note name to the corresponding Midi note number."; }
    // C4 60, A4 69, C#4 and Db4 61; fewer than two characters 0.
    static int ParseNoteName(CString text);

private:
    void Parse(uint32_t triggerId);

    int32_t m_note = 0;
    int64_t m_lastTrigger = -2;     // -2: nothing parsed yet
};

// ---- CInstNoteEvent ----
// Send: the note-on goes out at once; the note-off is a timed MIDI event
// at now + duration, so it needs no thread and goes with the component.
class CInstNoteEvent : public CInst
{
public:
    CInstNoteEvent(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstNoteEvent() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    CString GetDisplayName() override { return "Note Event"; }
    CString GetDescription() override { return "Generates a full note with NoteOn and NoteOff Midi events"; }

private:
    void ReadInput(int inIndex);

    int32_t m_channel = 1;
    int32_t m_note = 64;
    int32_t m_velocity = 127;
    int32_t m_duration = 500;   // milliseconds
};

// ---- CInstMidiEvent ----
class CInstMidiEvent : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Midi Event"; }
    CString GetDescription() override { return "Generates a MIDI event"; }
};

void RegisterMidiGeneratorKinds(CInstFactory& factory);
