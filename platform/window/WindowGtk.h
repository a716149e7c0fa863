// The GTK side of a window for platform code and window tests: its native
// window (for synthetic input through GDK) and a picture of what the
// display shows. Code outside platform/ and tests uses Window.h only.
#pragma once

typedef struct _GdkWindow GdkWindow;
class CWnd;

// The GDK window of pWnd's client area; null for a headless or uncreated
// window.
GdkWindow* GetClientGdkWindow(CWnd* pWnd);

// Serves the loop until pWnd's client area is on the display and every
// paint asked for has reached it (or timeoutMs passed); false on timeout.
bool WaitUntilShown(CWnd* pWnd, int timeoutMs);
