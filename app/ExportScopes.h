// What the document writers and readers of exports share: the engine's
// loading flag and export flags held for a scope (down again on every way
// out, a damaged stream or a failed save included) and the export date.
#pragma once
#include <cstdint>

class CSynth;

// The engine loads for the scope's length.
class CLoadingScope
{
public:
    explicit CLoadingScope(CSynth& synth);
    ~CLoadingScope();
    CLoadingScope(const CLoadingScope&) = delete;
    CLoadingScope& operator=(const CLoadingScope&) = delete;

private:
    CSynth& m_synth;
};

// The engine's export flags (exporting; saving the alternative code when
// asked) for the module record's length. A null engine is left alone.
class CExportingFlags
{
public:
    CExportingFlags(CSynth* pSynth, bool alternative);
    ~CExportingFlags();
    CExportingFlags(const CExportingFlags&) = delete;
    CExportingFlags& operator=(const CExportingFlags&) = delete;

private:
    CSynth* m_pSynth;
};

// Today's date in universal time, as the export fields store it.
struct CExportDate
{
    int16_t day = 0;
    int16_t month = 0;             // 1 to 12
    int16_t year = 0;
};
CExportDate ExportDateToday();
