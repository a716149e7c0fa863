// CPluginLog: where a plug-in instance's messages go: the host's log when it
// offers one, else standard error. While a CPluginLogScope is alive on a
// thread, the engine's messages shown on that thread go to its log too.
#pragma once
#include "platform/base/String.h"

#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

class CPluginLog
{
public:
    // Both may be null: then every line goes to standard error.
    CPluginLog(const LV2_Log_Log* pLog, const LV2_URID_Map* pMap);

    void Error(const CString& text) const { Write(m_error, text); }
    void Warning(const CString& text) const { Write(m_warning, text); }
    void Note(const CString& text) const { Write(m_note, text); }

    // Installs the message service's sink (once per process): messages go
    // to the log of the scope alive on the showing thread, else to
    // standard error.
    static void InstallMessageSink();

private:
    void Write(LV2_URID type, const CString& text) const;

    const LV2_Log_Log* m_pLog = nullptr;
    LV2_URID m_error = 0;
    LV2_URID m_warning = 0;
    LV2_URID m_note = 0;
};

// Routes the messages shown on this thread to log while alive (nests).
class CPluginLogScope
{
public:
    explicit CPluginLogScope(const CPluginLog& log);
    ~CPluginLogScope();
    CPluginLogScope(const CPluginLogScope&) = delete;
    CPluginLogScope& operator=(const CPluginLogScope&) = delete;

private:
    const CPluginLog* m_pPrevious;
};
