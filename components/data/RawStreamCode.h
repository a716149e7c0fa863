// CRawStreamCode: the few x86 instructions that the routing components
// (Matrix, Bus Extract, Multiplexer, Selector) write straight into the
// stream code: load, add and store of one 16-byte lane block addressed
// from EBP. The capacity of the buffer being compiled is honoured here.
#pragma once
#include <cstdint>

class CInst;

// Each instruction is 0F op 85 and a little-endian int32 displacement.
constexpr int kRawMoveBytes = 7;
// The block the engine keeps at this data offset is copied into a routed
// output that has no source.
constexpr int32_t kSilentBlockOffset = 4096;

// Main thread, during the engine's compile. Writes at pCode + writePos
// and advances writePos. Outside a compile (no program is being built)
// the caller sized the buffer from its R2L_GetCodeSize answer.
class CRawStreamCode
{
public:
    CRawStreamCode(CInst& owner, uint8_t* pCode, int& writePos);

    void Load(int32_t offset) { Emit(0x28, offset); }    // movaps xmm0, [ebp + offset]
    void Add(int32_t offset) { Emit(0x58, offset); }     // addps  xmm0, [ebp + offset]
    void Store(int32_t offset) { Emit(0x29, offset); }   // movaps [ebp + offset], xmm0

private:
    // An instruction that would pass the capacity is not written: the owner
    // wrote more than it declared. The message names it, and the position
    // is left past the capacity so that the compile fails.
    void Emit(uint8_t opcode, int32_t offset);

    CInst& m_owner;
    uint8_t* m_pCode;
    int& m_writePos;
};

// The stream kinds the routing components route: Poly, Mono, PolyBoolean,
// Mono4, MonoBoolean, Stream, StreamBoolean.
bool IsRoutedStreamType(int type);
// Both float streams (Poly, Mono, Mono4, Stream) or both boolean streams
// (PolyBoolean, MonoBoolean, StreamBoolean): a type may be adopted.
bool SameStreamFamily(int a, int b);
