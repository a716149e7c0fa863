// ChoosePluginEntry: the plug-in selection dialog over a list the caller
// makes, for the plug-in hosting components, and the rows of one list that
// would read the same told apart. Its own file: the dialog's header and the
// message service's do not meet in one unit.
#pragma once
#include "platform/base/String.h"

#include <vector>

struct PluginChoice
{
    CString text;   // shown
    CString value;  // handed back
    CString file;   // its file's (or bundle's) name: type-ahead finds the row by it too; may be empty
    CString place;  // where it lies (a path or a URI): tells apart rows whose file names are alike too
};

// Rows whose texts read the same (case aside) each get what tells them
// apart: " [file]" where no other of them has that file name, else
// " [place]" (the home folder written "~"). Others stay as they are.
void TellApartAlikeChoices(std::vector<PluginChoice>& entries);

// Main thread. The picked entry's value; empty when the dialog was
// cancelled, closed without a pick or could not open.
CString ChoosePluginEntry(const std::vector<PluginChoice>& entries);
