// ChooseFile: the system file dialog (open or save), run modally, and the
// headless script that answers it in tests.
#pragma once
#include "platform/base/String.h"

#include <vector>

class CWnd;

struct CFileChooserRequest
{
    bool open = true;               // false: save (asks before overwriting)
    CString title;
    // Pairs "description|patterns|" ending in "|" (patterns separated by
    // ";"), as the system's filter text; empty: every file.
    CString filter;
    CString folder;                 // start folder (POSIX); empty: the system's choice
    CString name;                   // proposed file name
    CString defaultExt;             // appended to a typed name without one (no dot)
    bool selectFolder = false;      // a folder is chosen, not a file (open only)
};

// One filter of a filter text: its description and its patterns.
struct CFileFilter
{
    CString description;
    std::vector<CString> patterns;
};

// The pairs of a filter text in order; a last description without patterns
// is dropped.
std::vector<CFileFilter> ParseFileFilter(const CString& filter);

// True with the chosen path in *pPath on OK; false on Cancel (the path
// is left), and at once on a thread other than the main thread. pOwner may
// be null.
bool ChooseFile(CWnd* pOwner, const CFileChooserRequest& request, CString* pPath);

// ---- Headless script (tests): each dialog takes the next answer (OK with a
// path, or Cancel; an empty queue cancels). The last request is kept.
void HeadlessQueueFileChoice(bool ok, const CString& path);
int HeadlessFileDialogsShown();
CFileChooserRequest HeadlessLastFileRequest();
