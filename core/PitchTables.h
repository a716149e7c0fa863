// The process-wide note-to-frequency table and the sine and cosine tables
// that components and the stream code generators read. The MIDI message
// record is MidiMessage.h's.
#pragma once

constexpr int kNoteTableSize = 128;         // MIDI note numbers 0 to 127
constexpr int kSineTableSize = 65536;       // one full turn

// Fills the three tables once per process; later calls do nothing. Called
// by every engine's constructor (and by the engine's table-file loaders);
// any thread, safe against concurrent callers. The tables live in low
// memory, so generated code may address them, and stay put until
// FreePitchAndSineTables.
void InitPitchAndSineTables();
// Frees the tables with the engine's global buffers at application exit;
// a later InitPitchAndSineTables fills them again. Nothing may read them
// meanwhile.
void FreePitchAndSineTables();

// Null until the tables are filled. Entry 69 is 440 Hz; n is 440 * 2^((n - 69) / 12).
const double* GetNoteFrequencyTable();
// sine[i] = sin(2 pi i / 65536), cosine[i] likewise, as floats.
const float* GetSineTable();
const float* GetCosineTable();
