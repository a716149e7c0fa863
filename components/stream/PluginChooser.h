// ChoosePluginEntry: the plug-in selection dialog over a list the caller
// makes, for the plug-in hosting components. Its own file: the dialog's
// header and the message service's do not meet in one unit.
#pragma once
#include "platform/base/String.h"

#include <vector>

struct PluginChoice
{
    CString text;   // shown
    CString value;  // handed back
};

// Main thread. The picked entry's value; empty when the dialog was
// cancelled, closed without a pick or could not open.
CString ChoosePluginEntry(const std::vector<PluginChoice>& entries);
