// The GTK side of a window for platform code and window tests: its native
// window (for synthetic input through GDK) and a picture of what the
// display shows. Code outside platform/ and tests uses Window.h only.
#pragma once

#include "platform/base/String.h"

typedef struct _GdkWindow GdkWindow;
typedef struct _GtkWidget GtkWidget;
class CWnd;
struct CFileChooserRequest;

// The GDK window of pWnd's client area; null for a headless or uncreated
// window.
GdkWindow* GetClientGdkWindow(CWnd* pWnd);

// The GtkLayout that is pWnd's client area, for platform code that puts a
// widget of its own into a window (a page view); null for a headless or
// uncreated window.
GtkWidget* GetClientLayout(CWnd* pWnd);

// Serves the loop until pWnd's client area is on the display and every
// paint asked for has reached it (or timeoutMs passed); false on timeout.
bool WaitUntilShown(CWnd* pWnd, int timeoutMs);

namespace gtkside
{
// GTK's file chooser (FileChooserGtk.cpp), reached through the display side.
bool ChooseFileGtk(CWnd* pOwner, const CFileChooserRequest& request, CString* pPath);
}
