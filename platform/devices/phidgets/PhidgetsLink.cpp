// Choosing the Phidgets back end.
#include "platform/devices/phidgets/PhidgetsLink.h"

#include "platform/devices/DeviceLibrary.h"
#include "platform/devices/phidgets/LibraryPhidgets.h"
#include "platform/devices/phidgets/SimulatedPhidgets.h"


// Picks the back end from soname: a library that fails to open gives null, not a fallback to the
// simulated boards, which an empty name selects.
std::unique_ptr<CPhidgetsLink> OpenPhidgetsLink(const std::string& soname, std::string* pError)
{
    if (!soname.empty())
        return OpenLibraryPhidgetsLink(soname, pError);
    SayOnce("Phidgets: the boards are simulated");
    return MakeSimulatedPhidgetsLink();
}
