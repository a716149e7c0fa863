// Call-out shims: the doors through which generated IA-32 code (run in long
// mode) calls an ordinary C++ function. Entering generated code from C++ is
// the trampoline's (platform/mem/GeneratedCode.h).
#pragma once

// The C++ side of a call-out. It receives the object the code passed in ECX
// and must not throw: no unwind information leads back through generated
// code. Whatever it returns in EAX reaches the code unchanged.
using CallOutTarget = void (*)(void* object) noexcept;

// A shim in low executable memory for target: generated code puts the
// object's low address in ECX and calls the shim ("call esi;", "call edi;",
// "call eax;" with LowAddress32(shim) in that register). The shim
// - works whatever the stack's alignment at the call and aligns it to 16,
// - passes ECX, zero-extended, as the first argument,
// - saves the x87, SSE and MXCSR state (fxsave) and gives the C++ side an
//   empty x87 stack with the standard control word 0x037F; afterwards the
//   code finds its x87 stack, control word (0x027F) and xmm0-xmm15 as it
//   left them (in long mode fxsave holds all sixteen; the glue keeps a
//   value in xmm8 across a poly section),
// - keeps EBX, ECX, EDX, ESI, EDI, EBP and ESP (EAX is the target's result).
// One shim per target, made on first request and kept for the life of the
// process, so the same target always gives the same address. Any thread.
// Throws CInvalidArgException for a null target, CMemoryException when no
// executable low memory can be had.
void* MakeCallOutShim(CallOutTarget target);
