// ShowMessageBox: a message box that a component asks for and that must
// either really be answered by the user or report that it was not shown.
// The styles and answers are the message service's (MessageService.h).
#pragma once
#include "platform/base/String.h"
#include "platform/ui/MessageService.h"

class CWnd;

// Shows text (Windows-1252) under caption with the buttons and icon of
// style and waits for the answer, as ShowMessage does on the main thread
// with a display; a message recorder (tests) answers from its script. 0
// when the box cannot be shown: no display, or not on the main thread (a
// worker never waits, and the default button would be an answer nobody
// gave). pOwner: the window the box belongs to (may be null).
int ShowMessageBox(CWnd* pOwner, const CString& text, const CString& caption, unsigned style);
