// CPluginLog: lines to the host's log or standard error, and the message
// service's sink that finds the log of the current thread.
#include "plugin/PluginLog.h"

#include "platform/base/CodePage.h"
#include "platform/ui/MessageService.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace
{
// Each message becomes one prefixed UTF-8 line for the host's log, or for standard error without
// one. A scope puts its log in a thread-local pointer, which the process-wide sink reads to pick
// the log for a message shown on that thread.
constexpr const char* kPrefix = "plug-in: ";

// Not owned: a log must outlive the scope that put it here.
thread_local const CPluginLog* t_pCurrentLog = nullptr;

std::string Utf8Line(const CString& text)
{
    std::string line = Windows1252ToUtf8(text.Std());
    // "a\r\nb" becomes "a", two spaces, "b", so one message stays one line.
    for (char& c : line)
    {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return line;
}

void SinkMessage(const CString& text, unsigned style, const CString& /*caption*/)
{
    const CPluginLog* pLog = t_pCurrentLog;
    if (pLog == nullptr)
    {
        const std::string line = kPrefix + Utf8Line(text) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        return;
    }
    const unsigned icon = style & MB_ICONMASK;
    if (icon == MB_ICONERROR)
        pLog->Error(text);
    else if (icon == MB_ICONWARNING)
        pLog->Warning(text);
    else
        pLog->Note(text);
}
}

CPluginLog::CPluginLog(const LV2_Log_Log* pLog, const LV2_URID_Map* pMap)
{
    // With either missing, m_pLog stays null, which sends Write to standard error.
    if (pLog == nullptr || pMap == nullptr)
        return;
    m_pLog = pLog;
    m_error = pMap->map(pMap->handle, LV2_LOG__Error);
    m_warning = pMap->map(pMap->handle, LV2_LOG__Warning);
    m_note = pMap->map(pMap->handle, LV2_LOG__Note);
}

void CPluginLog::Write(LV2_URID type, const CString& text) const
{
    const std::string line = Utf8Line(text);
    // The text goes in as an argument, so a percent sign in it is not taken as a format.
    if (m_pLog != nullptr)
        m_pLog->printf(m_pLog->handle, type, "%s%s\n", kPrefix, line.c_str());
    else
    {
        const std::string whole = kPrefix + line + "\n";
        std::fwrite(whole.data(), 1, whole.size(), stderr);
    }
}

void CPluginLog::InstallMessageSink()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { SetMessageSink(&SinkMessage); });
}

CPluginLogScope::CPluginLogScope(const CPluginLog& log) : m_pPrevious(t_pCurrentLog)
{
    t_pCurrentLog = &log;
}

CPluginLogScope::~CPluginLogScope()
{
    // Going back to the previous log, not to null, lets scopes nest; they must end in reverse
    // order on their own thread.
    t_pCurrentLog = m_pPrevious;
}
