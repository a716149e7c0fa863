// InitUserInterface: starts the message service and, when a display is
// wanted, opens GTK and installs its side of the window layer.
#include "platform/window/UserInterface.h"

#include "platform/ui/MessageDisplay.h"
#include "platform/window/WindowBackend.h"

bool InitUserInterface(bool wantDisplay)
{
    // The window side goes in before HasDisplay() turns true: a caller that
    // sees a display always finds it.
    if (wantDisplay)
        InstallWindowDisplay(GtkWindowDisplay());
    return StartUserInterface(wantDisplay ? &GtkMessageDisplay() : nullptr);
}
