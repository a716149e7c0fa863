// Every Phidgets kind.
#include "components/io/phidgets/PhidgetsKinds.h"

void RegisterPhidgetsKinds(CInstFactory& factory)
{
    RegisterPhidgetsInterfaceKits(factory);
    RegisterPhidgetsSensorBoards(factory);
    RegisterPhidgetsMotionBoards(factory);
}
