// The Phidgets kinds' registration with the factory, one function per
// group of kinds; RegisterPhidgetsKinds registers them all.
#pragma once

class CInstFactory;

void RegisterPhidgetsKinds(CInstFactory& factory);
void RegisterPhidgetsInterfaceKits(CInstFactory& factory);
void RegisterPhidgetsSensorBoards(CInstFactory& factory);
void RegisterPhidgetsMotionBoards(CInstFactory& factory);
void RegisterPhidgetsCodeBoards(CInstFactory& factory);
void RegisterPhidgetsDisplayBoards(CInstFactory& factory);
void RegisterPhidgetsSpatialBoard(CInstFactory& factory);
