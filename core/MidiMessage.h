// MidiMessage: the record of one MIDI message as it travels between
// components and inside timed MIDI events. The process-wide note and sine
// tables are PitchTables.h's.
#pragma once
#include <cstdint>

// A message owns its system-exclusive bytes. Copies (constructor,
// assignment, Copy) duplicate them, so every holder frees only its own.
// Passed by pointer along links for the duration of one push; a receiver
// that keeps a message keeps a copy.
struct MidiMessage
{
    MidiMessage() = default;
    // Takes ownership of pSysexData, which must come from new uint8_t[]; a
    // null buffer or a length below 1 means no system-exclusive data (a
    // buffer given with length 0 is still freed with the message).
    MidiMessage(int16_t status, int16_t channel, int16_t data1, int16_t data2, uint8_t* pSysexData = nullptr,
                int32_t sysexLength = 0, int16_t port = -1, uint32_t delay = 0);
    // Frees the system-exclusive bytes, when there are any.
    ~MidiMessage();
    MidiMessage(const MidiMessage& other);
    MidiMessage& operator=(const MidiMessage& other);

    // Deep copy of every field; the bytes are duplicated when present.
    void Copy(const MidiMessage& source);
    // Replaces the system-exclusive bytes with a copy of length bytes at
    // pData (none for a null pointer or a length below 1).
    void SetSysex(const uint8_t* pData, int32_t length);
    bool HasSysex() const { return m_pSysexData && m_sysexLength > 0; }

    int16_t m_status = 0;           // status byte value (message kind)
    int16_t m_channel = 0;          // as carried between components (MIDI inputs store 1 to 16)
    int16_t m_data1 = 0;            // note or controller number
    int16_t m_data2 = 0;            // velocity or value
    uint8_t* m_pSysexData = nullptr;    // owned; null when none
    int32_t m_sysexLength = 0;
    int16_t m_port = -1;            // device port; -1 when not set
    uint32_t m_delay = 0;           // samples; a MIDI input schedules at now + delay / rate

private:
    void FreeSysex();
};
