// CParsePath and CanonicalizeWindowsPath: our own splitter, argument parser
// and canonicaliser with the Windows path rules ('\\' or '/' separators,
// "X:" drives). Mapping to a POSIX path for opening is the file layer's.
#include "core/ParsePath.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace
{
// The work buffer of the original parser: MAX_PATH characters including the
// terminator, so input (arguments included) is cut to 259 characters.
constexpr size_t MAX_PATH = 260;

const char* const s_whiteSpace = " \t\r\n\v\f";

bool IsAsciiLetter(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

bool IsSeparator(char ch)
{
    return ch == '\\' || ch == '/';
}

bool HasDrive(std::string_view s)
{
    return s.size() >= 2 && IsAsciiLetter(s[0]) && s[1] == ':';
}

std::string Trimmed(std::string_view s)
{
    const size_t first = s.find_first_not_of(s_whiteSpace);
    if (first == std::string_view::npos)
        return std::string();
    const size_t last = s.find_last_not_of(s_whiteSpace);
    return std::string(s.substr(first, last - first + 1));
}

std::string TrimmedLeft(std::string_view s)
{
    const size_t first = s.find_first_not_of(s_whiteSpace);
    return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

// Position of the first blank outside double quotes: where a command line's
// arguments begin. npos when there is none.
size_t FindArgumentBlank(std::string_view s)
{
    bool inQuotes = false;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == ' ' && !inQuotes)
            return i;
        if (s[i] == '"')
            inQuotes = !inQuotes;
    }
    return std::string_view::npos;
}

// A text that opens with '"' and closes with '"' loses both; a lone '"' is
// both at once and leaves nothing.
void RemoveSurroundingQuotes(std::string& s)
{
    if (!s.empty() && s.front() == '"' && s.back() == '"')
        s = s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
}

struct CSplitPath
{
    std::string drive;      // "X:" or empty
    std::string directory;  // up to and with the last separator
    std::string fileName;   // before the last '.' of the last part
    std::string extension;  // from the last '.', dot included
};

CSplitPath SplitPath(const std::string& s)
{
    CSplitPath parts;
    size_t pos = 0;
    if (HasDrive(s))
    {
        parts.drive = s.substr(0, 2);
        pos = 2;
    }
    const size_t lastSeparator = s.find_last_of("\\/");
    const size_t fileStart = lastSeparator != std::string::npos && lastSeparator >= pos ? lastSeparator + 1 : pos;
    parts.directory = s.substr(pos, fileStart - pos);
    const std::string file = s.substr(fileStart);
    const size_t dot = file.rfind('.');
    parts.fileName = file.substr(0, dot);
    if (dot != std::string::npos)
        parts.extension = file.substr(dot);
    return parts;
}

void RemoveAll(std::string& s, char ch, bool* pRemoved)
{
    const size_t before = s.size();
    std::erase(s, ch);
    *pRemoved = s.size() != before;
}

// A switch token keeps its '/' or '-' in the name until the argument is done.
CParsePath::CArgument Completed(CParsePath::CArgument argument)
{
    std::string name = argument.name.Std();
    bool removed = false;
    RemoveAll(name, '/', &removed);
    if (removed)
        argument.switchChar = '/';
    RemoveAll(name, '-', &removed);
    if (removed)
        argument.switchChar = '-';
    RemoveAll(name, ' ', &removed);
    argument.name = name;
    return argument;
}
}

// ---- CParsePath::CArgument ----

CString CParsePath::CArgument::Format() const
{
    CString text;
    if (!name.IsEmpty())
    {
        text += ' ';
        text += switchChar;
        text += name;
    }
    if (!value.IsEmpty())
    {
        text += ' ';
        if (value.Find(' ') >= 0)
            text += '"' + value + '"';
        else
            text += value;
    }
    return text;
}

// ---- CParsePath ----

CParsePath::CParsePath(const char* path, bool treatAsFolder, bool hasArguments)
{
    SetPath(path, treatAsFolder, hasArguments);
}

void CParsePath::SetPath(const char* path, bool treatAsFolder, bool hasArguments)
{
    // Every part is reset, not only those the new path sets: a re-used
    // object must not answer parts of its previous path.
    m_text = path;
    m_drive.Empty();
    m_folders.clear();
    m_directory.Empty();
    m_name.Empty();
    m_extension.Empty();
    m_argumentText.Empty();
    m_arguments.clear();
    m_relative = 0;

    std::string work = m_text.Std().substr(0, MAX_PATH - 1);
    if (hasArguments)
    {
        const size_t blank = FindArgumentBlank(work);
        if (blank != std::string::npos)
        {
            m_argumentText = work.substr(blank + 1);
            work.resize(blank);
        }
    }
    RemoveSurroundingQuotes(work);
    if (work.empty())
        return;

    CSplitPath parts = SplitPath(work);
    std::replace(parts.directory.begin(), parts.directory.end(), '/', '\\');
    m_drive = parts.drive;
    if (treatAsFolder)
    {
        // The last part is a folder too, extension and all. Nothing is added
        // when there is no last part ("C:\\Data\\" stays as it is), and a lone
        // folder name stays relative ("loops" gives "loops\\").
        const std::string leaf = parts.fileName + parts.extension;
        if (!leaf.empty())
            parts.directory += leaf + '\\';
    }
    else
    {
        m_name = parts.fileName;
    }
    m_directory = parts.directory;
    m_relative = !parts.directory.empty() && parts.directory[0] != '\\';
    if (!m_name.IsEmpty())
    {
        std::erase(parts.extension, '.');
        m_extension = parts.extension;
    }
}

void CParsePath::SplitFolders()
{
    const std::string& directory = m_directory.Std();
    // Past the root: "\\" after a drive or alone, "\\\\" of a network path.
    size_t pos = 0;
    if (!m_relative)
        pos = m_drive.IsEmpty() && directory.starts_with("\\\\") ? 2 : 1;
    for (;;)
    {
        const size_t separator = directory.find('\\', pos);
        if (separator == std::string::npos)
            break;
        m_folders.emplace_back(directory.substr(pos, separator - pos));
        pos = separator + 1;
    }
}

CString CParsePath::GetFolder(int index)
{
    if (index < 0)
        return m_directory;
    if (m_folders.empty() && !m_directory.IsEmpty())
        SplitFolders();
    return static_cast<size_t>(index) < m_folders.size() ? m_folders[index] : CString();
}

CString CParsePath::GetLocation() const
{
    return m_drive + m_directory;
}

CString CParsePath::GetExtension() const
{
    return m_extension.IsEmpty() ? CString() : '.' + m_extension;
}

CString CParsePath::GetFileName() const
{
    return m_name + GetExtension();
}

CString CParsePath::GetFullPath(bool asGiven, bool withArguments)
{
    CString path = asGiven ? m_text : GetLocation() + GetFileName();
    if (withArguments)
    {
        // A blank between, as on a command line; the stored argument text
        // has none of its own.
        const CString arguments = GetArgument(-1);
        if (!arguments.IsEmpty())
            path += ' ' + arguments;
    }
    return path;
}

CString CParsePath::MakeAbsolute(const char* baseFolder) const
{
    CString joined(baseFolder);
    if (!m_relative || joined.IsEmpty())
        return CString();
    if (!IsSeparator(joined[joined.GetLength() - 1]))
        joined += '\\';
    joined += GetLocation() + GetFileName();
    return CanonicalizeWindowsPath(joined);
}

void CParsePath::ParseArguments()
{
    std::string work = Trimmed(m_argumentText.Std()) + ' ';
    CArgument pending;
    for (;;)
    {
        size_t found = work.find_first_of(" \"");
        if (found == std::string::npos)
            break;
        if (work[found] == '"')
        {
            const size_t close = work.find('"', found + 1);
            if (close == std::string::npos)
                break;
            pending.value = work.substr(found + 1, close - found - 1);
            found = close;
        }
        else
        {
            const std::string token = work.substr(0, found);
            if (work[0] == '/' || work[0] == '-')
            {
                if (!pending.name.IsEmpty())
                    m_arguments.push_back(Completed(pending));
                pending.name = token;
                pending.value.Empty();
            }
            else
            {
                pending.value = token;
            }
        }
        if (!pending.value.IsEmpty())
        {
            m_arguments.push_back(Completed(pending));
            // The switch character carries over to a following bare value.
            pending.switchChar = m_arguments.back().switchChar;
            pending.name.Empty();
            pending.value.Empty();
        }
        work = TrimmedLeft(std::string_view(work).substr(found + 1));
    }
    if (!pending.name.IsEmpty())
        m_arguments.push_back(Completed(pending));
}

CString CParsePath::GetArgument(int index, bool wantName)
{
    if (index < 0)
    {
        if (m_argumentText.IsEmpty() && !m_arguments.empty())
        {
            std::string text;
            for (const CArgument& argument : m_arguments)
                text += argument.Format().Std();
            m_argumentText = TrimmedLeft(text);
        }
        return m_argumentText;
    }
    if (m_arguments.empty() && !m_argumentText.IsEmpty())
        ParseArguments();
    if (static_cast<size_t>(index) >= m_arguments.size())
        return CString();
    return wantName ? m_arguments[index].name : m_arguments[index].value;
}

void CParsePath::AddArgument(const CArgument& argument)
{
    if (m_arguments.empty() && !m_argumentText.IsEmpty())
        ParseArguments();
    m_arguments.push_back(argument);
    m_argumentText.Empty();
}

// ---- canonicalising ----

CString CanonicalizeWindowsPath(const char* path)
{
    std::string s(path != nullptr ? path : "");
    std::replace(s.begin(), s.end(), '/', '\\');

    std::string root;
    size_t pos = 0;
    if (HasDrive(s))
    {
        pos = s.size() > 2 && s[2] == '\\' ? 3 : 2;
    }
    else if (s.starts_with("\\\\"))
    {
        // The server name belongs to the root: ".." cannot climb above it.
        const size_t end = s.find('\\', 2);
        pos = end == std::string::npos ? s.size() : end + 1;
    }
    else if (s.starts_with("\\"))
    {
        pos = 1;
    }
    root = s.substr(0, pos);

    std::vector<std::string_view> parts;
    const std::string_view rest = std::string_view(s).substr(pos);
    for (size_t start = 0; start <= rest.size();)
    {
        size_t end = rest.find('\\', start);
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string_view part = rest.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == std::string_view("."))
            continue;
        if (part != std::string_view(".."))
            parts.push_back(part);
        else if (parts.empty())
            return CString();
        else
            parts.pop_back();
    }
    if (root.empty() && parts.empty())
        return CString();

    std::string result = root;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i != 0)
            result += '\\';
        result += parts[i];
    }
    if (!parts.empty() && !rest.empty() && rest.back() == '\\')
        result += '\\';
    return CString(result);
}
