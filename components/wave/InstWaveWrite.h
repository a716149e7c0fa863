// The sample writers: Wave Write Mono (355), Stereo (345) and Byte (377).
// Lane 0's index and value are stored into the Mem on input 0 when the index
// is within the limit; the value inputs pass to the outputs.
#pragma once
#include "components/wave/InstWaveRead.h"

// ---- CInstMonoWaveWrite1 ----
class CInstMonoWaveWrite1 : public CInstWaveReaderBase
{
public:
    CInstMonoWaveWrite1(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Wave Write Mono"; }
    CString GetDescription() override { return "Writes mono data to memory in a specified location"; }

protected:
    int32_t Bound(int32_t size, int32_t /*channels*/) const override { return (size >> 2) - 1; }
    CString BuildText() const override;
};

// ---- CInstMonoWaveWrite ----
class CInstMonoWaveWrite : public CInstWaveReaderBase
{
public:
    CInstMonoWaveWrite(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Wave Write Stereo"; }
    CString GetDescription() override { return "Writes stereo data to memory in a specified location"; }

protected:
    int32_t Bound(int32_t size, int32_t /*channels*/) const override { return (size >> 3) - 1; }
    CString BuildText() const override;
};

// ---- CInstMonoWaveWriteByte ----
class CInstMonoWaveWriteByte : public CInstWaveReaderBase
{
public:
    CInstMonoWaveWriteByte(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Wave Write Byte"; }
    CString GetDescription() override
    {
        return "Writes a float value as a byte (8 bit) value to memory in a specified location";
    }

protected:
    int32_t Bound(int32_t size, int32_t /*channels*/) const override { return size - 1; }
    CString BuildText() const override;
};

void RegisterWaveWriteKinds(CInstFactory& factory);
