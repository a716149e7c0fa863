// What the processor runs beyond the engine's SSE2 base, for component texts
// that have a shorter form with it.
#pragma once

// Whether the processor runs SSE4.1 instructions (cpuid). Any thread.
bool ProcessorHasSSE41();

// Whether the processor runs AVX instructions and the system saves their
// register state (cpuid's AVX and OSXSAVE bits, and XCR0 enabling the XMM
// and YMM state): the VEX.128 forms of component texts. Any thread.
bool ProcessorHasAVX();
