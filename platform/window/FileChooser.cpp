// ChooseFile: the filter text, the back end's choice (GTK when a display
// runs, else the headless script) and the default extension.
#include "platform/window/FileChooser.h"

#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/WindowBackend.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace
{
std::deque<std::pair<bool, CString>> s_choices;
int s_shown = 0;
CFileChooserRequest s_lastRequest;

// The pieces between "|" separators.
std::vector<CString> BarPieces(const CString& text)
{
    std::vector<CString> pieces;
    const char* p = text.GetString();
    CString piece;
    for (; *p; p++)
    {
        if (*p == '|')
        {
            pieces.push_back(piece);
            piece.Empty();
        }
        else
            piece += *p;
    }
    // A last piece without its closing bar still counts.
    if (!piece.IsEmpty())
        pieces.push_back(piece);
    return pieces;
}

// The default extension is added to a chosen name that has none.
CString WithDefaultExtension(const CString& path, const CString& ext)
{
    if (ext.IsEmpty())
        return path;
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    const int dot = path.ReverseFind('.');
    if (dot > slash)
        return path;
    return path + "." + ext;
}
}

std::vector<CFileFilter> ParseFileFilter(const CString& filter)
{
    std::vector<CFileFilter> filters;
    const std::vector<CString> pieces = BarPieces(filter);
    for (size_t i = 0; i + 1 < pieces.size(); i += 2)
    {
        if (pieces[i].IsEmpty() && pieces[i + 1].IsEmpty())
            break;      // "||" ends the list
        CFileFilter f;
        f.description = pieces[i];
        CString pattern;
        for (const char* p = pieces[i + 1].GetString();; p++)
        {
            if (*p == ';' || *p == '\0')
            {
                pattern.Trim();
                if (!pattern.IsEmpty())
                    f.patterns.push_back(pattern);
                pattern.Empty();
                if (*p == '\0')
                    break;
            }
            else
                pattern += *p;
        }
        filters.push_back(std::move(f));
    }
    return filters;
}

bool ChooseFile(CWnd* pOwner, const CFileChooserRequest& request, CString* pPath)
{
    // GTK runs on the main thread only, and a worker never waits for the
    // user: from elsewhere the dialog is not shown (Cancel).
    if (!pPath || (HasMainThread() && !IsMainThread()))
        return false;
    CString chosen;
    const bool ok = HasDisplay() ? ChooseFileGtk(pOwner, request, &chosen) : ChooseFileHeadless(request, &chosen);
    if (ok)
        *pPath = request.selectFolder ? chosen : WithDefaultExtension(chosen, request.defaultExt);
    return ok;
}

bool ChooseFileHeadless(const CFileChooserRequest& request, CString* pPath)
{
    s_shown++;
    s_lastRequest = request;
    if (s_choices.empty())
        return false;
    const std::pair<bool, CString> answer = s_choices.front();
    s_choices.pop_front();
    if (answer.first)
        *pPath = answer.second;
    return answer.first;
}

void HeadlessQueueFileChoice(bool ok, const CString& path)
{
    s_choices.emplace_back(ok, path);
}

int HeadlessFileDialogsShown()
{
    return s_shown;
}

CFileChooserRequest HeadlessLastFileRequest()
{
    return s_lastRequest;
}
