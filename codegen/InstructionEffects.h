// SInstructionEffects: what one instruction of a finished code buffer reads
// and writes (registers, flags, memory), for passes that reorder the code,
// and its bytes again with other xmm registers. It knows the packed and
// scalar SSE forms the component texts use from their bytes; any other
// form it only measures (through the disassembler) and calls a barrier.
#pragma once
#include <cstdint>
#include <vector>

// Register bits: xmm0-xmm15 at 0-15, eax..edi at 16-23, the flags at 24.
constexpr uint32_t kEffectXmmBits = 0xFFFFu;
constexpr uint32_t kEffectFlagsBit = 1u << 24;
constexpr uint32_t XmmEffectBit(int n) { return 1u << n; }
constexpr uint32_t GprEffectBit(int n) { return 1u << (16 + n); }

enum class EMemoryEffect : uint8_t
{
    none,
    ebpCell,        // [ebp+d]: the bytes [cell, cell + width)
    tableRead,      // a read of a constant table (see IsTableReadForm)
};

struct SInstructionEffects
{
    int32_t at = 0;
    uint8_t length = 0;
    uint32_t reads = 0;             // register bits read (a partial write reads too)
    uint32_t writes = 0;            // register bits written
    EMemoryEffect memory = EMemoryEffect::none;
    bool memoryWritten = false;     // of an ebp cell
    int32_t cell = 0;
    uint8_t width = 0;
    // Anything the pass cannot see through: a form it does not know, a
    // memory access that is neither an ebp cell nor a table read, a call,
    // a push. Nothing may move across it.
    bool barrier = false;
    // A relative jump: its target (an offset in the buffer) and the size of
    // its displacement (1 or 4), which ends the instruction.
    bool jump = false;
    int32_t target = 0;
    uint8_t displacementSize = 0;
    // The encoding, for renaming xmm registers: -1 where a field is no xmm
    // register of the instruction.
    int8_t xmmReg = -1;             // the ModRM reg field's register
    int8_t xmmRm = -1;              // the ModRM rm field's register (register form)
    int8_t xmmVvvv = -1;            // VEX.vvvv's register
};

// The fields of a legacy SSE encoding (an optional 66, F3 or F2, an
// optional REX, then 0F, 0F 38 or 0F 3A) or of a VEX.128 one (C5 or C4), up
// to its ModRM byte.
struct SSseLayout
{
    unsigned pp = 0;                        // 0 none, 1 66, 2 F3, 3 F2
    unsigned map = 1;                       // 1 0F, 2 0F 38, 3 0F 3A
    unsigned opcode = 0;
    bool vex = false;
    bool rexPresent = false;
    unsigned r = 0, x = 0, b = 0, w = 0;    // REX or VEX extension bits
    unsigned vvvv = 0;                      // VEX's second source (not inverted)
    int modRmAt = 0;
};

// The layout of the encoding at p; false for any other encoding, a VEX.256
// one, or one whose ModRM byte lies at or past available.
bool ReadSseLayout(const uint8_t* p, int32_t available, SSseLayout& l);

// The instruction at pCode + position (size bytes in the buffer); false
// when neither the forms here nor the disassembler know its length.
bool ReadInstructionEffects(const uint8_t* pCode, int32_t size, int32_t position, SInstructionEffects& out);

// Appends the instruction's bytes with each xmm register n replaced by
// rename[n] (0 to 15); its own bytes when nothing changes. False when the
// form cannot name the new registers (a barrier, a jump).
bool AppendRenamed(const uint8_t* pCode, const SInstructionEffects& insn, const int8_t rename[16],
                   std::vector<uint8_t>& out);

// Whether the size bytes of code at pCode can leave the x87 stack and
// control word as they found them whatever the data: every instruction is
// one the forms here or the disassembler know, none is an x87 instruction
// (escapes D8-DF, FWAIT) or restores saved x87 state (FXRSTOR, XRSTOR,
// XRSTORS), nothing is called or jumped to indirectly and every relative
// jump lands inside the buffer. The entry trampoline's span then needs no
// per-sample test of them (RunGeneratedSpanX87Free). False whenever unsure.
bool CodeLeavesX87Alone(const uint8_t* pCode, int32_t size);
