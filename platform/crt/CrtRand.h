// CrtRand/CrtSrand: the pseudo-random sequence of the 32-bit Windows C
// runtime that stored schematics and generated code expect (seed 1 gives 41,
// then 18467). Other random sources are not here.
#pragma once

// Largest value CrtRand answers (the runtime's RAND_MAX).
constexpr int CRT_RAND_MAX = 0x7FFF;

// Next value in 0..CRT_RAND_MAX. One state for the whole process, advanced
// atomically, so calls from several threads never repeat or skip a step.
// Before any CrtSrand the sequence is that of seed 1.
int CrtRand();

// Restarts the sequence from seed.
void CrtSrand(unsigned seed);
