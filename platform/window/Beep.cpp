// The default beep over the back end in use.
#include "platform/window/Beep.h"

#include "platform/ui/MessageService.h"
#include "platform/window/WindowBackend.h"

namespace
{
int s_beeps = 0;
}

void MessageBeep()
{
    s_beeps++;
    if (HasDisplay())
        BeepGtk();
}

int GetBeepCount()
{
    return s_beeps;
}
