// The process-wide band-limited sawtooth and triangle tables that the table
// oscillators read, and their table files beside the program. The sine and
// cosine tables they are built from are core/PitchTables.h's.
#pragma once
#include "platform/base/String.h"

#include <cstddef>

constexpr int kOscTableRows = 256;              // harmonic counts 0 to 255
constexpr int kOscTableRowSamples = 2048;       // one period per row
constexpr size_t kOscTableBytes = size_t(kOscTableRows) * kOscTableRowSamples * sizeof(float);

// Each loader fills its table once per process: from its file beside the
// program when that file is exactly kOscTableBytes long, else by computing
// it (and then writing the file, errors ignored). The table lives in low
// memory at one address until FreeWaveTables and is registered with
// asm/WaveTables.h for the assemblers. Any thread; concurrent callers wait
// for the first one. Throws CMemoryException when low memory runs out.
void LoadSawTable();
void LoadTriTable();
// The guarded form's row stride in floats: a row's 2048 samples, then its
// sample 0 again (the guard), so that one 8-byte load at any sample s of a
// row fetches s and (s + 1) % 2048, the two ends of a linear interpolation.
constexpr int kOscGuardedRowFloats = kOscTableRowSamples + 1;
constexpr size_t kOscGuardedTableBytes = size_t(kOscTableRows) * kOscGuardedRowFloats * sizeof(float);
// The table loaded (as above), then its guarded form, built once per process
// and answered: row n starts at element n * kOscGuardedRowFloats. One float
// a sample, so a voice steps over half the bytes a pair per sample would
// take. kOscGuardedTableBytes of low memory at one address until
// FreeWaveTables. Any thread.
const float* LoadSawGuardedTable();
const float* LoadTriGuardedTable();
// Makes sure the sine table exists and registers its address for the
// assemblers ("sine"). Called by every component whose code reads it.
void RegisterSineTable();
// Frees the sine, cosine, sawtooth and triangle tables and clears their
// registered addresses; the next loader builds afresh. At application exit
// (and in tests), when no compiled code can run.
void FreeWaveTables();

// Null until loaded. Sample s of row n is element n * 2048 + s.
const float* GetSawTable();
const float* GetTriTable();

// The process-wide no-table-file flag (the exported document's "lookup
// tables in memory" byte): while set the loaders neither read nor write
// table files.
void SetTablesInMemory(bool on);
bool GetTablesInMemory();

// The table files: the program's folder (GetAppFolder) + "\saw2KtableVQ.dat"
// or "\tri2KtableVQ.dat".
CString GetSawTablePath();
CString GetTriTablePath();
