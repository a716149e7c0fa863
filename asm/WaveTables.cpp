// Table-name codes and the registry of wave-table addresses that compiled
// code is patched with. The tables themselves belong to the engine.
#include "asm/WaveTables.h"

namespace
{
uint32_t g_waveTableAddress[4] = {};
}

int WaveTableCode(const CString& name)
{
    if (name == "sine")
        return waveTableSine;
    if (name == "sawtooth")
        return waveTableSawtooth;
    if (name == "triangle")
        return waveTableTriangle;
    return waveTableNone;
}

const char* WaveTableName(int table)
{
    switch (table)
    {
    case waveTableSine:
        return "sine";
    case waveTableSawtooth:
        return "sawtooth";
    case waveTableTriangle:
        return "triangle";
    default:
        return "";
    }
}

uint32_t GetWaveTableAddress(int table)
{
    return (table >= waveTableSine && table <= waveTableTriangle) ? g_waveTableAddress[table] : 0;
}

void SetWaveTableAddress(int table, uint32_t address)
{
    if (table >= waveTableSine && table <= waveTableTriangle)
        g_waveTableAddress[table] = address;
}
