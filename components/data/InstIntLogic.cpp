// The integer and boolean operators.
#include "components/data/InstIntLogic.h"

#include "components/data/ForwardTrigger.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "platform/crt/CrtFormat.h"
#include "platform/crt/CrtNumber.h"

#include <cstdint>

namespace
{

// Computes bitwise, shift, hex and boolean operators on demand. A pull on an output pulls the
// inputs with the same trigger id through In or InBool and combines them at once, without storing
// the result. Triggers take a separate path through CInstLogicBase, which passes them on without
// calculating. Bits and FromBits move values between signed and unsigned form, so that shifts and
// complements work on the plain 32-bit pattern.
int32_t FromBits(uint32_t bits)
{
    return static_cast<int32_t>(bits);
}

// The conversion is modulo 2^32, so -1 becomes 0xFFFFFFFF and no bit changes.
uint32_t Bits(int32_t value)
{
    return static_cast<uint32_t>(value);
}

}

// Gives upper-case digits, always an even number of them: 10 becomes "0A", 256 becomes "0100", 0
// becomes "00" and -1 becomes "FFFFFFFF".
CString IntToHexText(int32_t value)
{
    // %X expects an unsigned argument, hence Bits.
    std::string text = CrtFormat("%X", Bits(value));
    if (text.size() % 2 != 0)
        text.insert(text.begin(), '0');
    return CString(text);
}

// ---- CInstLogicBase ----

void CInstLogicBase::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    ForwardTriggerOnce(this, triggerId, m_lastTriggerId);
}

int32_t CInstLogicBase::In(int index, uint32_t triggerId)
{
    return GetInputConnector(index)->R2L_GetInt(triggerId);
}

bool CInstLogicBase::InBool(int index, uint32_t triggerId)
{
    return GetInputConnector(index)->R2L_GetBoolean(triggerId);
}

// ---- Pulls, in the order each member reads its inputs

int CInstIntNot::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    // Flips all 32 bits, so 5 gives -6 and 0 gives -1.
    return FromBits(~Bits(In(0, triggerId)));
}

int CInstIntOr::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    // Held in a local to fix the order of the pulls: input 1, then input 0. Written as one
    // expression, C++ would leave open which operand is read first.
    const int32_t b = In(1, triggerId);
    return b | In(0, triggerId);
}

int CInstIntXOr::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    // Input 1 is pulled first here too. Equal bits cancel: 6 with 3 gives 5.
    const int32_t b = In(1, triggerId);
    return b ^ In(0, triggerId);
}

int CInstIntAnd::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    // The same pull order as in the OR; 6 with 3 gives 2.
    const int32_t b = In(1, triggerId);
    return b & In(0, triggerId);
}

int CInstIntShiftLeft::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    // Only the low five bits of the count are used, so 33 shifts by 1 and -1 shifts by 31. Without
    // the mask a count of 32 or more would be undefined in C++.
    const uint32_t count = Bits(In(1, triggerId)) & 31u;
    // Shifting the unsigned form lets high bits drop off without signed overflow: 0x40000000
    // shifted by 1 comes back as -2147483648.
    return FromBits(Bits(In(0, triggerId)) << count);
}

int CInstIntShiftRight::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    const uint32_t count = Bits(In(1, triggerId)) & 31u;
    // The value stays signed here, unlike in the left shift, so the sign is carried down: -8
    // shifted by 1 gives -4, and a negative value shifted by 31 gives -1.
    return In(0, triggerId) >> count;
}

CString CInstIntToHex::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    return IntToHexText(In(0, triggerId));
}

int CInstHexToInt::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    return CrtScanHex(GetInputConnector(0)->R2L_GetString(triggerId));
}

bool CInstBooleanXOr::R2L_GetBoolean(uint32_t triggerId, int /*outIndex*/)
{
    // Both inputs are needed for the answer, so both are pulled on every call, input 1 first.
    const bool b = InBool(1, triggerId);
    return b != InBool(0, triggerId);
}

bool CInstBooleanAnd::R2L_GetBoolean(uint32_t triggerId, int /*outIndex*/)
{
    // Input 1 is not pulled when input 0 is false, so whatever feeds it does no work for that
    // pull.
    return InBool(0, triggerId) && InBool(1, triggerId);
}

bool CInstBooleanOr::R2L_GetBoolean(uint32_t triggerId, int /*outIndex*/)
{
    // Here input 1 is skipped when input 0 is already true.
    return InBool(0, triggerId) || InBool(1, triggerId);
}

bool CInstBoolNot::R2L_GetBoolean(uint32_t triggerId, int /*outIndex*/)
{
    return !InBool(0, triggerId);
}

// ---- Texts

#define SCHEMATIC_LOGIC_TEXTS(Name, display, description)      \
    CString Name::GetDisplayName() { return display; }         \
    CString Name::GetDescription() { return description; }

// Each use defines both text getters of a class, so that class must declare the two and have no
// other definition of them.
SCHEMATIC_LOGIC_TEXTS(CInstIntNot, "Int Not", "Calculates the bitwise NOT of an integer value")
SCHEMATIC_LOGIC_TEXTS(CInstIntOr, "Int Or", "Calculates the bitwise OR of two integer values")
SCHEMATIC_LOGIC_TEXTS(CInstIntXOr, "Int XOr", "Calculates the bitwise XOR of two integer values")
SCHEMATIC_LOGIC_TEXTS(CInstIntAnd, "Int And", "Calculates the bitwise AND of two integer values")
SCHEMATIC_LOGIC_TEXTS(CInstIntShiftLeft, "Int Shift Left",
                      "Shifts the bits in the first input to the left by the number in the second input")
SCHEMATIC_LOGIC_TEXTS(CInstIntShiftRight, "Int Shift Right",
                      "Shifts the bits in the first input to the right by the number in the second input")
SCHEMATIC_LOGIC_TEXTS(CInstHexToInt, "Hex to Int",
                      "Calculates the decimal integer equivalent of a hexadecimal number")
SCHEMATIC_LOGIC_TEXTS(CInstBooleanXOr, "Boolean XOr", "Calculates the logical XOR of two boolean values")
SCHEMATIC_LOGIC_TEXTS(CInstBooleanAnd, "Boolean And", "Calculates the logical AND of two boolean values")
SCHEMATIC_LOGIC_TEXTS(CInstBooleanOr, "Boolean Or", "Calculates the logical OR of two boolean values")
SCHEMATIC_LOGIC_TEXTS(CInstBoolNot, "Not", "Boolean Not")

#undef SCHEMATIC_LOGIC_TEXTS

// ---- Registration

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstIntNot", &CreateInst<CInstIntNot> },                // 1023
    { "CInstIntOr", &CreateInst<CInstIntOr> },                  // 1022
    { "CInstIntXOr", &CreateInst<CInstIntXOr> },                // 1021
    { "CInstIntAnd", &CreateInst<CInstIntAnd> },                // 507
    { "CInstIntShiftLeft", &CreateInst<CInstIntShiftLeft> },    // 508
    { "CInstIntShiftRight", &CreateInst<CInstIntShiftRight> },  // 509
    { "CInstIntToHex", &CreateInst<CInstIntToHex> },            // 510
    { "CInstHexToInt", &CreateInst<CInstHexToInt> },            // 511
    { "CInstBooleanXOr", &CreateInst<CInstBooleanXOr> },        // 1020
    { "CInstBooleanAnd", &CreateInst<CInstBooleanAnd> },        // 439
    { "CInstBooleanOr", &CreateInst<CInstBooleanOr> },          // 440
    { "CInstBoolNot", &CreateInst<CInstBoolNot> },              // 256
};
}

void RegisterIntLogicKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
