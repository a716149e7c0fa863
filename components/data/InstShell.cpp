// Web URL, Shell Execute, Find Files.
#include "components/data/InstShell.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/file/PosixPath.h"
#include "platform/process/ChildProcess.h"
#include "platform/process/DefaultHandler.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fnmatch.h>

std::string DefaultHandlerTarget(const CString& text)
{
    // A URI goes through unchanged, since path mapping is meant for file names; a text such as
    // "C:\dir\a.txt" is mapped.
    return HasUriScheme(text.Std()) ? text.Std() : MapToPosixPath(text);
}

// ---- CInstWebURL ----

void CInstWebURL::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 1)
        return;
    const CString url = GetInputConnector(0)->R2L_GetString(triggerId);
    if (!url.IsEmpty())
        OpenWithDefaultHandler(DefaultHandlerTarget(url), nullptr);
}

// ---- CInstShellExecute ----

CString CInstShellExecute::RunProcess(const CString& path, const CString& arguments, bool background, bool* pStarted)
{
    *pStarted = false;
    std::vector<std::string> args;
    std::string error;
    // Arguments are split before anything starts, so a bad quote leaves *pStarted false and runs
    // no program. For example, -o "a b" becomes the two arguments -o and a b.
    if (!SplitCommandLine(arguments.Std(), &args, &error))
    {
        std::fprintf(stderr, "Shell Execute: cannot run \"%s\": the arguments do not parse (%s)\n", path.GetString(),
                     error.c_str());
        return CString();
    }
    // The program's own folder becomes its working directory; an empty folder is handed on as an
    // empty string, without mapping.
    const CString folder = GetFolderOfPath(path);
    std::unique_ptr<CChildProcess> pChild =
        CChildProcess::Start(MapToPosixPath(path), args, folder.IsEmpty() ? std::string() : MapToPosixPath(folder),
                             &error);
    if (!pChild)
    {
        std::fprintf(stderr, "Shell Execute: cannot start \"%s\": %s\n", path.GetString(), error.c_str());
        return CString();
    }
    *pStarted = true;
    // *pStarted is already true here, so the empty answer of a background run can be told from a
    // failed start.
    if (background)
    {
        pChild->Release();
        return CString();
    }
    const size_t limit = static_cast<size_t>(CAppSettings::Instance().m_shellMaxOutputBytes);
    bool cut = false;
    // Foreground runs collect the output here, which holds back the caller and so the Done
    // trigger.
    CString output(pChild->ReadToEnd(limit, &cut));
    if (cut)
        std::fprintf(stderr, "Shell Execute: \"%s\" wrote more than %zu bytes; the rest was dropped\n",
                     path.GetString(), limit);
    return output;
}

void CInstShellExecute::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 2)
        return;
    // The pulls use new ids of their own, not that of the incoming trigger.
    const CString path = GetInputConnector(0)->R2L_GetString(NewTriggerId());
    const CString arguments = GetInputConnector(1)->R2L_GetString(NewTriggerId());
    // The bare word is a command, so a program of that name needs a folder part in its path.
    if (path == "open")
    {
        if (!arguments.IsEmpty())
            OpenWithDefaultHandler(DefaultHandlerTarget(arguments), nullptr);
    }
    else if (!path.IsEmpty())
    {
        const bool background = GetInputConnector(3)->R2L_GetBoolean(NewTriggerId());
        bool started = false;
        // The output is dropped here; only the started flag decides whether Done fires.
        RunProcess(path, arguments, background, &started);
        // A program that never ran is not done: the log says why.
        if (!started)
            return;
    }
    // Also reached with an empty path, and after "open" with empty arguments, where nothing was
    // run or opened.
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstFindFiles ----

StringVector FindMatchingNames(const CString& filter)
{
    const std::string text = filter.Std();
    const size_t cut = text.find_last_of("\\/");
    // The separator stays with the folder, so "/a*" searches "/" and not an empty path.
    // "C:\dir\*.txt" splits into "C:\dir\" and "*.txt"; a filter without a separator searches the
    // current directory.
    const std::string folder = cut == std::string::npos ? std::string(".") : text.substr(0, cut + 1);
    std::string pattern = cut == std::string::npos ? text : text.substr(cut + 1);
    // "*.*" is every name, with or without a dot: its leading "*" alone.
    // (Cut rather than assigned: GCC 12 warns of a false overlap on
    // assigning a literal here in the sanitizer build.)
    if (pattern == "*.*")
        pattern.resize(1);
    StringVector names;
    // An empty filter, or one ending in a separator, has no name part and finds nothing.
    if (pattern.empty())
        return names;
    DIR* pDir = opendir(MapToPosixPath(folder.c_str()).c_str());
    if (pDir == nullptr)
        return names;
    while (dirent* pEntry = readdir(pDir))
    {
        // Case is ignored, so "*.TXT" finds "a.txt". FNM_PERIOD is not set, so a leading "*" also
        // matches names that begin with a dot. The entry type is not tested, so folders are listed
        // too.
        if (fnmatch(pattern.c_str(), pEntry->d_name, FNM_CASEFOLD) == 0)
            names.push_back(CString(pEntry->d_name));
    }
    closedir(pDir);
    // readdir promises no order. Comparing bytes puts "B" before "a".
    std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.Std() < b.Std(); });
    return names;
}

void CInstFindFiles::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 1)
        return;
    // The whole list is replaced before the first output fires, so the names, the count and the
    // text pulled afterwards agree.
    m_names = FindMatchingNames(GetInputConnector(0)->R2L_GetString(NewTriggerId()));
    for (short i = 0; i < 3; i++)
        GetOutputAt(i)->L2R_TriggerId(NewTriggerId());
}

CString CInstFindFiles::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    CString text;
    if (outIndex != 0)
        return text;
    for (const CString& name : m_names)
    {
        text += name;
        // The last name gets a line end too: a and b give "a\r\nb\r\n", and no names give an empty
        // text.
        text += "\r\n";
    }
    return text;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstWebURL", &CreateInst<CInstWebURL> },               // 455
    { "CInstShellExecute", &CreateInst<CInstShellExecute> },   // 286
    { "CInstFindFiles", &CreateInst<CInstFindFiles> },         // 271
};
}

void RegisterShellKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
