// Addresses of the engine's three wave tables as compiled code sees them, and
// the codes by which code objects refer to them. Filling the tables is not
// here (audio/OscTables.h): it registers each table's address once filled.
#pragma once
#include "platform/base/String.h"

#include <cstdint>

// Reference codes of the tables, as stored in compiled code (0: no table).
enum EWaveTable
{
    waveTableNone = 0,
    waveTableSine = 1,
    waveTableSawtooth = 2,
    waveTableTriangle = 3,
};

// "sine", "sawtooth", "triangle" (exact, case-sensitive) give their code;
// any other name gives waveTableNone.
int WaveTableCode(const CString& name);

// The name of a table code; empty for waveTableNone and unknown codes.
const char* WaveTableName(int table);

// The registry of the engine's wave tables as the assemblers see them:
// audio/OscTables.h registers the sine table (RegisterSineTable), the
// sawtooth table (LoadSawTable) and the triangle table (LoadTriTable) with
// the 32-bit low address of their first element, and clears them again in
// FreeWaveTables; the assembler and CCode::LoadBin read it. 0 while a table
// has not been registered. Set under the tables' own lock; compiles read it
// on the main thread.
uint32_t GetWaveTableAddress(int table);
void SetWaveTableAddress(int table, uint32_t address);
