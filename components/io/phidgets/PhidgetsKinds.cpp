// Every Phidgets kind.
#include "components/io/phidgets/PhidgetsKinds.h"

// Passes one factory to each group's registration function, so a group not called here adds no
// kinds.
void RegisterPhidgetsKinds(CInstFactory& factory)
{
    RegisterPhidgetsInterfaceKits(factory);
    RegisterPhidgetsCodeBoards(factory);
    RegisterPhidgetsDisplayBoards(factory);
    RegisterPhidgetsSpatialBoard(factory);
    RegisterPhidgetsSensorBoards(factory);
    RegisterPhidgetsMotionBoards(factory);
}
