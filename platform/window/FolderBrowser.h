// BrowseForFolder: the system's folder browser, run modally, and the
// headless script that answers it in tests (the file chooser's queue).
#pragma once
#include "platform/base/String.h"

class CWnd;

// The title the browser shows.
extern const char* const kBrowseForFolderTitle;     // "Please select a folder and press 'OK'."

// True with the chosen folder in *pPath (the system's form: backslash
// separators) when the user picked one; false when the browser was
// cancelled or cannot be shown (the path is left). pOwner may be null.
bool BrowseForFolder(CWnd* pOwner, CString* pPath);
