// CCommandLineInfoEx: options and their values, and the shell's reading
// of the same parameters.
#include "app/CommandLineInfo.h"

#include <cstring>

void CCommandLineInfoEx::ParseParam(const char* pParam, bool isFlag, bool /*isLast*/)
{
    if (pParam == nullptr)
        return;
    if (isFlag)
    {
        // For "-edit song.kvb" the flag first stores "TRUE" with no value and waits; song.kvb then
        // replaces "TRUE" and ends the wait, so a further plain parameter is no value. A flag
        // given again starts over.
        m_options[pParam] = "TRUE";
        m_hasValue[pParam] = false;
        m_pendingOption = pParam;
    }
    else if (!m_pendingOption.IsEmpty())
    {
        m_options[m_pendingOption.Std()] = pParam;
        m_hasValue[m_pendingOption.Std()] = true;
        m_pendingOption.Empty();
    }
    // The shell's reading gets each non-null parameter, a value just taken by a flag included.
    ParseShellParam(pParam, isFlag);
}

void CCommandLineInfoEx::ParseShellParam(const char* pParam, bool isFlag)
{
    if (isFlag)
    {
        // The match is exact and case-sensitive; other flags leave the splash setting alone.
        if (std::strcmp(pParam, "Embedding") == 0 || std::strcmp(pParam, "Automation") == 0)
            m_showSplash = false;
        return;
    }
    if (m_fileName.IsEmpty())
        m_fileName = pParam;
}

void CCommandLineInfoEx::ParseCommandLine(int argc, const char* const* argv)
{
    // Starts at 1 because argv[0] is the program itself.
    for (int i = 1; i < argc; i++)
    {
        const char* pArg = argv[i];
        // "/x" is a flag too, but not a POSIX path ("/home/me/song.kvb"):
        // a flag's name holds no further slash.
        const bool slashFlag = pArg && pArg[0] == '/' && std::strchr(pArg + 1, '/') == nullptr;
        // A lone "-" or "/" has no name after it and passes as a plain parameter.
        const bool isFlag = pArg && (pArg[0] == '-' || slashFlag) && pArg[1] != '\0';
        ParseParam(isFlag ? pArg + 1 : pArg, isFlag, i == argc - 1);
    }
}

bool CCommandLineInfoEx::GetOption(const CString& name, CString& value) const
{
    const auto found = m_options.find(name.Std());
    if (found == m_options.end())
        return false;
    value = found->second;
    return true;
}

bool CCommandLineInfoEx::HasOption(const CString& name) const
{
    return m_options.count(name.Std()) != 0;
}

bool CCommandLineInfoEx::GetOptionValue(const CString& name, CString& value) const
{
    const auto found = m_hasValue.find(name.Std());
    // A bare flag has an entry of false here, so it fails although HasOption finds it.
    return found != m_hasValue.end() && found->second && GetOption(name, value);
}
