// CStatusBar: where a window's status text goes, pane by pane. The editor's
// frame attaches one to the schematic window; the run-time attaches none.
#pragma once
#include "platform/base/String.h"

class CStatusBar
{
public:
    virtual ~CStatusBar() = default;
    // Pane 0 is the status text.
    virtual void SetPaneText(int pane, const CString& text) = 0;
};
