// ChooseColour: picks the back end (GTK when a display runs, else the
// headless script).
#include "platform/window/ColourChooser.h"

#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/WindowBackend.h"

bool ChooseColour(uint32_t* pColour, CWnd* pOwner)
{
    // GTK runs on the main thread only, and a worker never waits for the
    // user: from elsewhere the dialog is not shown (Cancel).
    if (!pColour || (HasMainThread() && !IsMainThread()))
        return false;
    return HasDisplay() ? ChooseColourGtk(pColour, pOwner) : ChooseColourHeadless(pColour);
}
