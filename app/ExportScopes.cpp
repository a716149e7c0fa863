/*
 * Raises the engine's loading and export flags in constructors and lowers them in destructors, and
 * reads the export date from the system clock.
 */
#include "app/ExportScopes.h"
#include "audio/Synth.h"

#include <ctime>

CLoadingScope::CLoadingScope(CSynth& synth) : m_synth(synth)
{
    m_synth.SetLoading(true);
}

CLoadingScope::~CLoadingScope()
{
    m_synth.SetLoading(false);
}

CExportingFlags::CExportingFlags(CSynth* pSynth, bool alternative) : m_pSynth(pSynth)
{
    if (m_pSynth == nullptr)
        return;
    m_pSynth->SetExporting(true);
    m_pSynth->SetSaveAlternative(alternative);
}

CExportingFlags::~CExportingFlags()
{
    if (m_pSynth == nullptr)
        return;
    // Both flags drop to false, not to earlier values, so an inner scope on the same engine would
    // end the outer one's effect.
    m_pSynth->SetExporting(false);
    m_pSynth->SetSaveAlternative(false);
}

CExportDate ExportDateToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    CExportDate date;
    date.day = static_cast<int16_t>(utc.tm_mday);
    // tm_mon counts from 0 and tm_year from 1900: 2 and 124 become 3 and 2024.
    date.month = static_cast<int16_t>(utc.tm_mon + 1);
    date.year = static_cast<int16_t>(utc.tm_year + 1900);
    return date;
}
