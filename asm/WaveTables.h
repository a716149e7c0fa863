// Addresses of the engine's three wave tables as compiled code sees them, and
// the codes by which code objects refer to them. Filling the tables is not
// here: their owners register each table's address once it is allocated.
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

// Stand-in for the engine's wave tables until the engine exists: the sine
// table (built by InitPitchAndSineTables), the sawtooth table (LoadSawTable)
// and the triangle table (LoadTriTable) register the 32-bit low address of
// their first element here; the assembler and CCode::LoadBin read it.
// 0 while a table has not been registered. Main thread only.
uint32_t GetWaveTableAddress(int table);
void SetWaveTableAddress(int table, uint32_t address);
