// The two records an input creates on first need: the merge record (stream
// sum-slot stamps and the array fan-in buffers) and the bus stream record
// (sum slots of named bus members), and the summing code they emit. For the
// input connector and the wireless input, which sums its senders alike.
#pragma once
#include "core/ValueTypes.h"
#include "platform/base/String.h"

#include <cstdint>
#include <memory>
#include <vector>

// Stamps hold pass ids; 0xFFFFFFFF (-1) means "none yet".
constexpr uint32_t kNoPass = 0xFFFFFFFF;
constexpr int kCodeSectionCount = 4;

struct CInputMergeRecord
{
    uint32_t m_allocationStamp = kNoPass;
    uint32_t m_initStamp = kNoPass;             // shared by data and sound initialisation
    int32_t m_soundArgument = 0;
    int32_t m_sumOffset = 0;                    // the 16-byte sum slot; 0 until allocated
    uint32_t m_compileStamps[kCodeSectionCount] = { kNoPass, kNoPass, kNoPass, kNoPass };
    // A spread sum: where its last partial sum's store ends (the write
    // position, or the measured size), so a part that follows at once
    // takes the store back and goes on in the register.
    int32_t m_partEnd = -1;
    std::unique_ptr<FloatVector> m_pFloats;     // merge buffers, made on first use
    std::unique_ptr<IntVector> m_pInts;
    std::unique_ptr<StringVector> m_pStrings;
};

struct CInputBusStreamRecord
{
    std::vector<int32_t> m_memberOffsets;       // parallel to the names
    std::vector<CString> m_memberNames;         // in allocation order; a name may repeat
    CString m_compiledNames[kCodeSectionCount];
    CString m_initialisedName;
    uint32_t m_initStamp = kNoPass;
    uint32_t m_allocationStamp = kNoPass;
    uint32_t m_compileStamps[kCodeSectionCount] = { kNoPass, kNoPass, kNoPass, kNoPass };
};

// SSE opcodes of the summing code, each used as 0F op modrm disp32: the
// operand is [ebp + disp32], ebp holding the data-area base.
constexpr uint8_t kMovapsLoad = 0x28;       // movaps xmmN, [ebp + d]
constexpr uint8_t kAddps = 0x58;            // addps xmmN, [ebp + d]
constexpr uint8_t kMovapsStore = 0x29;      // movaps [ebp + d], xmmN
constexpr int kSseOpBytes = 7;

// Writes one 7-byte operation on xmm0 to xmm7 at writePos (only counts
// without code).
inline void EmitSseOp(uint8_t opcode, int offset, uint8_t* pCode, int& writePos, int xmm = 0)
{
    if (pCode)
    {
        uint8_t* p = pCode + writePos;
        const uint32_t d = static_cast<uint32_t>(offset);
        p[0] = 0x0F;
        p[1] = opcode;
        p[2] = static_cast<uint8_t>(0x85 | (xmm & 7) << 3);
        p[3] = static_cast<uint8_t>(d);
        p[4] = static_cast<uint8_t>(d >> 8);
        p[5] = static_cast<uint8_t>(d >> 16);
        p[6] = static_cast<uint8_t>(d >> 24);
    }
    writePos += kSseOpBytes;
}
