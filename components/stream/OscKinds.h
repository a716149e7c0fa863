// Registration of the oscillator and table-function families of this
// folder with the component factory (type ids 27, 32, 33, 35, 36, 42-46, 72,
// 157, 161, 165, 196).
#pragma once

class CInstFactory;

// Main thread, once at start-up (tests may call it again: it replaces).
void RegisterOscillatorKinds(CInstFactory& factory);
