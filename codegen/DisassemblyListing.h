// Listings of machine code for code dumps: a buffer disassembled
// instruction by instruction, and a glue text's code shown in a message box.
// One instruction's text is Disassembler.h's.
#pragma once
#include "asm/Assembler.h"
#include "platform/base/String.h"

#include <cstdint>

// At most this many instructions are listed in a code dump.
constexpr int kMaxListedInstructions = 400;

// The texts of the instructions from position 0 on, joined: at most
// maxInstructions of them, never reading at or past pCode + length, and
// ending at the first instruction that is not recognised. Any thread.
CString DisassembleCode(const uint8_t* pCode, int32_t length, int maxInstructions = kMaxListedInstructions);

// Glue-assembles text into a buffer of its own from position 0 and shows the
// listing of the bytes written in a message box; when the text does not
// assemble, the listing of the statements before the failing one is shown,
// followed by the error. Main thread (the glue assembler's rule).
void ShowCodeDisassembly(CString text, const CStringArray* pNames, const CGlueAddressList* pAddresses);
