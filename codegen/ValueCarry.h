// CarryStoredValues: a pass over a finished code buffer that reads a 16-byte
// variable from the register it was just stored from (or loaded into)
// instead of from memory. Only the buffer's bytes change; what the code
// computes does not. The code's own texts and their assembly are elsewhere.
#pragma once
#include <cstdint>

// Rewrites, in the code at pCode[0, size), each 16-byte read of a variable
// [ebp+d] (a movaps/movdqa load, or the memory source of a packed
// operation that reads all 16 bytes) whose bits are known to sit in a
// register xmmN, still unchanged, into a read of xmmN: a load into xmmN
// itself goes, any other becomes its register form. A value is known after
// a movaps store of xmmN to [ebp+d] or a movaps load of it, and known until
// xmmN is written, anything may write memory within 16 bytes of it (a
// write not on ebp, a call, a change of ebp: everything is forgotten), or
// control can arrive from a place where it was not known (a jump target
// knows what every path into it knows; a target of a backward jump knows
// nothing). Every store stays. The code shrinks in place and its relative
// jumps are fixed to match; answers the new size. The buffer is left as it
// was (its size answered) when any byte of it is not one of the forms it
// knows (the common packed forms, read from their bytes, and whatever
// DisassembleInstruction reads), when a jump leaves the buffer or aims into
// an instruction, or when the pass is off. Main thread (compiles).
int32_t CarryStoredValues(uint8_t* pCode, int32_t size);

// On from the start; tests turn it off to compare programs built without it.
void SetStoredValueCarry(bool on);
bool IsStoredValueCarryOn();
