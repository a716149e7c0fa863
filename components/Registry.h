// The one list of every component family that registers with the factory.
// The run-time calls it once at start-up, before any schematic is loaded.
#pragma once

class CInstFactory;

void RegisterAllKinds(CInstFactory& factory);
