// ScheduleTableReadsAhead: a pass over a finished per-sample buffer that
// issues each group of table reads (and the work it depends on) before the
// work that uses the table reads before it, so that the reads' latency is
// hidden. Only the order and the xmm registers of instructions change;
// what the code computes does not. The texts themselves are elsewhere.
#pragma once
#include <cstdint>

// Cuts the code at pCode[0, size) at each group of table reads (the
// oscillator texts' reads of constant wave tables; see IsTableReadForm),
// and moves what lies between two groups and does not depend on the
// earlier one (the next chain's front: its inputs, phase, index and table
// reads) ahead of what does (the earlier chain's interpolation and sums),
// as far as `depth` groups ahead. A value a chain carries from its front
// to its tail moves to a register the program does not use (one slot of
// them per chain in flight). Every move is checked: each register and
// flag read still sees the same write, no access to an ebp cell passes a
// write of the same bytes, nothing passes a barrier (a form it does not
// model, a call, a memory access not on ebp), and jumps stay with their
// targets. A move that fails the check is not made. Answers the new size;
// the buffer is left as built (its size answered) when the pass is off,
// when any byte is none of the known forms, when a jump goes backwards or
// leaves the buffer, or when the result would not fit in capacity bytes.
// Main thread (compiles): the pass keeps its records (some 70 bytes an
// instruction) from one program to the next.
int32_t ScheduleTableReadsAhead(uint8_t* pCode, int32_t size, int32_t capacity);

// How many groups ahead (0: off; at most 16). Tests compare programs
// built with several depths.
void SetTableReadsAhead(int depth);
int TableReadsAheadDepth();
