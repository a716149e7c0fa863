// CCommandLineInfoEx: the run-time's command line: every dash option with
// its value, and the plain parameters the shell reads (a file name). The
// splash screen asks it for "nologo".
#pragma once
#include "platform/base/String.h"

#include <map>
#include <string>

// Built and read on one thread (the splash's, which is the main thread).
class CCommandLineInfoEx
{
public:
    // One parameter: a flag (its leading dash or slash already taken off)
    // maps to "TRUE" and waits for a value; a plain parameter becomes the
    // value of a waiting flag, then the shell's own parsing sees it.
    void ParseParam(const char* pParam, bool isFlag, bool isLast);
    // argv[1..argc-1]: "-x" and "/x" are flags; "/x/y" is a path.
    void ParseCommandLine(int argc, const char* const* argv);

    // True and the value when the option was given; names are compared
    // exactly as typed.
    bool GetOption(const CString& name, CString& value) const;
    bool HasOption(const CString& name) const;
    // True and the value only when a plain parameter followed the option
    // ("-edit song.kvb"); false for a bare flag.
    bool GetOptionValue(const CString& name, CString& value) const;

    // The shell's part: the first plain parameter that no flag took, and
    // whether the splash may show (off when started as "-Embedding" or
    // "-Automation": another program started this one).
    const CString& GetFileName() const { return m_fileName; }
    bool GetShowSplash() const { return m_showSplash; }

private:
    void ParseShellParam(const char* pParam, bool isFlag);

    std::map<std::string, CString> m_options;
    std::map<std::string, bool> m_hasValue;
    CString m_pendingOption;
    CString m_fileName;
    bool m_showSplash = true;
};
