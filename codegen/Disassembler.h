// DisassembleInstruction: one instruction of generated code back to text,
// for code dumps. It knows the encodings the program's assemblers write (and
// a few more), not x86 at large. Listings of whole buffers: DisassemblyListing.h.
#pragma once
#include "platform/base/String.h"

#include <cstdint>

// Text of the instruction at pCode + *pPosition, followed by "\r\n", and
// *pPosition advanced past it. pCode holds length bytes; nothing at or past
// pCode + length is read. An encoding it does not know, or one that would
// reach past length (a truncated instruction), gives an empty text and
// leaves *pPosition as it was. Any thread.
CString DisassembleInstruction(const uint8_t* pCode, int32_t length, int32_t* pPosition);
