// The Midi class of scripts: one MidiMessage (a channel message or a
// system-exclusive message) owned by a data object, marshalled as text.
// Interpreter thread only, but for HexToSysex.
#pragma once
#include "core/MidiMessage.h"
#include "platform/base/String.h"

#include <ruby.h>

#include <cstdint>
#include <vector>

// The bytes of a hexadecimal text, framed by F0 and F7: an F0 is put in
// front and an F7 appended unless the text has them; a pair of characters
// that is not hexadecimal is the byte 0; an odd last character is dropped;
// the first byte is F0 and the last F7 whatever the text held there.
std::vector<uint8_t> HexToSysex(const CString& text);

// Defines the class and its methods (registration order).
void DefineRubyMidiClass();
VALUE RubyMidiClass();

// RubyMidiFromMessage and MessageFromRubyMidi are declared in RubyApi.h:
// a script's subclass of Midi is not taken for a Midi.
