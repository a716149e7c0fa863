// What the processor runs beyond the engine's SSE2 base, for component texts
// that have a shorter form with it.
#pragma once

// Whether the processor runs SSE4.1 instructions (cpuid). Any thread.
bool ProcessorHasSSE41();
