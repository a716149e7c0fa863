// Entering generated IA-32 code from C++: the trampoline's entry points
// (EntryTrampoline.S). Writing the code is the assemblers' work; executable
// memory is ExecMemory.h's, the data it addresses LowMemory.h's.
#pragma once
#include <cstdint>

// One value a span run copies out after every sample: the 32 bits at
// source go to dest + 4 * k after the span's k-th sample (from 0).
struct GeneratedTap
{
    const void* source;
    void* dest;
};

extern "C"
{
// Calls code once with EDI = dataBase and ECX = sampleCounter, the x87
// control word 0x027F, and restores every register and control word the
// caller relies on afterwards. code and dataBase must lie below 2 GB (code
// not null): anything else aborts the process with a message. Caller: the
// thread that owns the data; the code must return normally.
void RunGeneratedCode(const void* code, void* dataBase, uint32_t sampleCounter);

// One entry for a run of count samples: calls code once per sample with
// ECX = firstCounter, firstCounter + 1, ... (wrapping at 2^32) and EDI =
// dataBase every time. count 0 calls nothing. Same contract as above.
void RunGeneratedSamples(const void* code, void* dataBase, uint32_t firstCounter, uint32_t count);

// The same run in one entry, with every sample starting as after a fresh
// entry (an x87 stack or control word the code left changed is set again)
// and, after sample k, each of tapCount taps copied to its dest + 4 * k.
// So a span of count samples computes and stores exactly what count
// one-sample entries followed by the copies would.
void RunGeneratedSpan(const void* code, void* dataBase, uint32_t firstCounter, uint32_t count,
                      const GeneratedTap* taps, uint32_t tapCount);

// RunGeneratedSpan without the per-sample test of the x87 stack and control
// word, for code that holds no x87 instruction and calls nothing (see
// CodeLeavesX87Alone in codegen/): such code cannot change them, so the two
// compute and store the same. About 18 cycles a sample less on current
// processors.
void RunGeneratedSpanX87Free(const void* code, void* dataBase, uint32_t firstCounter, uint32_t count,
                             const GeneratedTap* taps, uint32_t tapCount);
}
