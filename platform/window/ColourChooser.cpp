// ChooseColour: picks the back end (GTK when a display runs, else the
// headless script).
#include "platform/window/ColourChooser.h"

#include "platform/ui/MessageService.h"
#include "platform/window/WindowBackend.h"

bool ChooseColour(uint32_t* pColour, CWnd* pOwner)
{
    if (!pColour)
        return false;
    return HasDisplay() ? ChooseColourGtk(pColour, pOwner) : ChooseColourHeadless(pColour);
}
