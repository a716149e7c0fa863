// CParsePath: splits a Windows-form path, optionally followed by command-line
// style arguments, into drive, folders, name and extension; rebuilds paths
// and resolves relative ones against a base folder. Opening files is not here.
#pragma once
#include "platform/base/String.h"

#include <cstdint>
#include <vector>

class CParsePath
{
public:
    // One argument: "/name value", "-name value", or a bare value.
    struct CArgument
    {
        char    switchChar = '/';
        CString name;
        CString value;

        // " /name value": a blank, switchChar and name when there is a name;
        // a blank and the value (quoted when it holds a blank) when there is a value.
        CString Format() const;
    };

    explicit CParsePath(const char* path = "", bool treatAsFolder = false, bool hasArguments = false);

    // Parses path afresh; every part of an earlier path is forgotten.
    void SetPath(const char* path, bool treatAsFolder = false, bool hasArguments = false);

    // index < 0: the whole directory; else that folder name, empty past the end.
    CString GetFolder(int index);
    CString GetLocation() const;                // drive + directory
    CString GetExtension() const;               // ".ext", or empty
    CString GetFileName() const;                // name + GetExtension()
    CString GetFullPath(bool asGiven = false, bool withArguments = false);
    // The relative path joined to baseFolder and canonicalised; empty when the
    // path is not relative, baseFolder is empty, or ".." climbs above the root.
    CString MakeAbsolute(const char* baseFolder) const;
    // index < 0: the argument text; else that argument's name (wantName) or
    // value, empty past the end.
    CString GetArgument(int index, bool wantName = false);
    // Appends an argument; the argument text is then rebuilt from the list.
    void    AddArgument(const CArgument& argument);
    bool    IsRelativePath() const { return m_relative != 0; }

    const CString& GetDrive() const { return m_drive; }
    const CString& GetName() const { return m_name; }

private:
    void SplitFolders();
    void ParseArguments();

    CString                m_text;          // as given to SetPath
    CString                m_drive;         // "C:" or empty
    std::vector<CString>   m_folders;       // split from m_directory on first request
    CString                m_directory;     // '\\' separators, ends in '\\' when not empty
    CString                m_name;          // without extension
    CString                m_extension;     // without '.'
    CString                m_argumentText;  // as given, or rebuilt from m_arguments
    std::vector<CArgument> m_arguments;     // parsed from m_argumentText on first request
    std::int32_t           m_relative = 0;  // directory not empty and not opening with '\\'
};

// Windows path canonicalisation: '/' read as '\\', "." parts dropped, ".."
// parts remove the part before them. A leading "X:\\", "X:", "\\\\server\\"
// or "\\" is kept as the root. Empty when ".." climbs above the root or
// nothing is left.
CString CanonicalizeWindowsPath(const char* path);
