// The MIDI message components that take messages apart, filter, route by
// port and collect them: Set Port (518), Filter Port (517), Get Port (516),
// Sysex to String (505), MIDI Splitter (235), MIDI Control Change (166),
// MIDI Aftertouch (234), MIDI Pitch Bend (228), Filter (367), Note Equal
// (212), Midi Mono (239), Midi Buffer (339). The generators are in
// InstMidiGenerators.*. None saves data of its own.
#pragma once
#include "core/Inst.h"
#include "core/MidiMessage.h"

#include <vector>

class CInstFactory;

// ---- CInstMidiTimedBase ----
// The kinds that take timed MIDI on input 0 through the shared handler.
class CInstMidiTimedBase : public CInst
{
public:
    using CInst::CInst;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;

protected:
    // A fresh trigger id out of the output.
    void Fire(int outIndex);
    // Input index's value with a fresh trigger id (0 without links).
    int ReadInt(int inIndex);
    bool HasLinks(int inIndex);
    // A copy of the message as a timed event out of output 0 at the
    // scheduler's now (the message's delay is not added); needs an engine.
    void Post(const MidiMessage& message);
};

// ---- CInstMidiSetPort ----
class CInstMidiSetPort : public CInstMidiTimedBase
{
public:
    using CInstMidiTimedBase::CInstMidiTimedBase;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    CString GetDisplayName() override { return "Set Port"; }
    CString GetDescription() override { return "Sets the port for a MIDI message"; }
};

// ---- CInstMidiFilterPort ----
class CInstMidiFilterPort : public CInstMidiTimedBase
{
public:
    using CInstMidiTimedBase::CInstMidiTimedBase;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    CString GetDisplayName() override { return "Filter Port"; }
    CString GetDescription() override
    {
        return "Filters out midi messages allowing only those relating to the specified port to pass through";
    }
};

// ---- CInstMidiPort ----
class CInstMidiPort : public CInstMidiTimedBase
{
public:
    using CInstMidiTimedBase::CInstMidiTimedBase;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override { return outIndex == 0 ? m_port : 0; }
    CString GetDisplayName() override { return "Get Port"; }
    CString GetDescription() override
    {
        return "Extracts the port information from a midi message\nIf no port information is present -1 is returned.";
    }

private:
    int32_t m_port = -1;
};

// ---- CInstSysexToString ----
class CInstSysexToString : public CInstMidiTimedBase
{
public:
    using CInstMidiTimedBase::CInstMidiTimedBase;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return m_text; }
    CString GetDisplayName() override { return "Sysex to String"; }
    CString GetDescription() override { return "Converts incoming MIDI system exclusive data to a string of hex"; }

private:
    CString m_text;
};

// ---- CInstMidiToInt ----
class CInstMidiToInt : public CInstMidiTimedBase
{
public:
    using CInstMidiTimedBase::CInstMidiTimedBase;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override { return static_cast<float>(R2L_GetInt(triggerId, outIndex)); }
    CString GetDisplayName() override { return "MIDI Splitter"; }
    CString GetDescription() override
    {
        return "Splits midi messages into component parts comprising status byte, midi channel, first data byte and "
               "second data byte\nYou'll need to refer to a MIDI resource in order to interpret these values.";
    }

private:
    int16_t m_status = 0;
    int16_t m_channel = 0;
    int16_t m_data1 = 0;
    int16_t m_data2 = 0;
};

// ---- CInstMidiValueBase ----
// Control Change, Aftertouch and Pitch Bend: one stored value on every output.
class CInstMidiValueBase : public CInstMidiTimedBase
{
public:
    using CInstMidiTimedBase::CInstMidiTimedBase;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override { return m_value; }
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override { return static_cast<float>(m_value); }

protected:
    // Stores value and triggers output 0 when it differs.
    void Update(int32_t value);
    int32_t m_value = 0;
};

class CInstMidiCC : public CInstMidiValueBase
{
public:
    using CInstMidiValueBase::CInstMidiValueBase;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    CString GetDisplayName() override { return "MIDI Control Change"; }
    CString GetDescription() override { return "Allows you to extract control change messages from MIDI data"; }
};

class CInstMidiAftertouch : public CInstMidiValueBase
{
public:
    using CInstMidiValueBase::CInstMidiValueBase;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    CString GetDisplayName() override { return "MIDI Aftertouch"; }
    CString GetDescription() override
    {
        return "Allows you to extract Aftertouch (channel pressure) messages from MIDI data";
    }
};

class CInstMidiPitchBend : public CInstMidiValueBase
{
public:
    CInstMidiPitchBend(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstMidiValueBase(pSynth, pParent, pSymbol, x, y) { m_value = 8192; }
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void OnInputLinkChanged(int inIndex) override;
    CString GetDisplayName() override { return "MIDI Pitch Bend"; }
    CString GetDescription() override { return "Allows you to extract pitch bend messages from MIDI data"; }
};

// ---- CInstMidiChannelFilter ----
// Direct messages only: timed ones are ignored.
class CInstMidiChannelFilter : public CInst
{
public:
    using CInst::CInst;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    CString GetDisplayName() override { return "Filter"; }
    CString GetDescription() override
    {
        return "Filters out all the Midi channels except the specified one with range 1 to 16";
    }
};

// ---- CInstNoteEqual ----
class CInstNoteEqual : public CInstMidiTimedBase
{
public:
    using CInstMidiTimedBase::CInstMidiTimedBase;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    CString GetDisplayName() override { return "Note Equal"; }
    CString GetDescription() override
    {
        return "Filters out all midi notes allowing only those relating to the specified note to pass through";
    }
};

// ---- CInstMidiMono ----
class CInstMidiMono : public CInstMidiTimedBase
{
public:
    using CInstMidiTimedBase::CInstMidiTimedBase;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "Midi Mono"; }
    CString GetDescription() override
    {
        return "Generates data that can be used to control a simple mono synth.\nA more flexible voice management "
               "scheme is available through the Midi To Poly voice management module";
    }

private:
    float NormalisedFrequency();

    std::vector<int16_t> m_heldNotes;   // in the order they were pressed
    int32_t m_current = 0;
};

// ---- CInstMidiBuffer ----
class CInstMidiBuffer : public CInst
{
public:
    using CInst::CInst;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Midi Buffer"; }
    CString GetDescription() override { return "Collects Midi events to be sent together when a flush trigger is received"; }

private:
    struct Record { int32_t status, channel, data1, data2; };
    std::vector<Record> m_events;
};

void RegisterMidiMessageKinds(CInstFactory& factory);
