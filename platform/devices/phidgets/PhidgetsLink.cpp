// Choosing the Phidgets back end.
#include "platform/devices/phidgets/PhidgetsLink.h"

#include "platform/devices/phidgets/LibraryPhidgets.h"
#include "platform/devices/phidgets/SimulatedPhidgets.h"

#include <cstdio>

std::unique_ptr<CPhidgetsLink> OpenPhidgetsLink(const std::string& soname, std::string* pError)
{
    if (!soname.empty())
        return OpenLibraryPhidgetsLink(soname, pError);
    // Said once per run, so a log shows why no real board answered.
    static bool s_said = false;
    if (!s_said)
    {
        s_said = true;
        std::fputs("Phidgets: the boards are simulated\n", stderr);
    }
    return MakeSimulatedPhidgetsLink();
}
