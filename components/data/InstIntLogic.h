// The integer and boolean operators: bitwise Not, Or, XOr, And, the shifts,
// Int to Hex and Hex to Int (1020-1023, 507-511), and Boolean XOr, And, Or
// and Not (1020, 439, 440, 256). Pure pulls; a trigger leaves once per id.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// The shared trigger handler and the input reads of the family.
class CInstLogicBase : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

protected:
    int32_t In(int index, uint32_t triggerId);
    bool InBool(int index, uint32_t triggerId);

    uint32_t m_lastTriggerId = 0xFFFFFFFF;
};

// Declares a member whose one pull is `Pull`; the texts are in the .cpp.
#define SCHEMATIC_LOGIC_CLASS(Name, ResultType, Pull)                                           \
    class Name : public CInstLogicBase                                                          \
    {                                                                                           \
    public:                                                                                     \
        using CInstLogicBase::CInstLogicBase;                                                   \
        ResultType Pull(uint32_t triggerId, int outIndex) override;                             \
        CString GetDisplayName() override;                                                      \
        CString GetDescription() override;                                                      \
    }

SCHEMATIC_LOGIC_CLASS(CInstIntNot, int, R2L_GetInt);
SCHEMATIC_LOGIC_CLASS(CInstIntOr, int, R2L_GetInt);
SCHEMATIC_LOGIC_CLASS(CInstIntXOr, int, R2L_GetInt);
SCHEMATIC_LOGIC_CLASS(CInstIntAnd, int, R2L_GetInt);
// Input 0 shifted by (input 1 AND 31); right shifts copy the sign.
SCHEMATIC_LOGIC_CLASS(CInstIntShiftLeft, int, R2L_GetInt);
SCHEMATIC_LOGIC_CLASS(CInstIntShiftRight, int, R2L_GetInt);
// The text at input 0 read as "%X" input reads it ("12G4" is 18).
SCHEMATIC_LOGIC_CLASS(CInstHexToInt, int, R2L_GetInt);
SCHEMATIC_LOGIC_CLASS(CInstBooleanXOr, bool, R2L_GetBoolean);
// And pulls input 1 only when input 0 is true, Or only when it is false.
SCHEMATIC_LOGIC_CLASS(CInstBooleanAnd, bool, R2L_GetBoolean);
SCHEMATIC_LOGIC_CLASS(CInstBooleanOr, bool, R2L_GetBoolean);
SCHEMATIC_LOGIC_CLASS(CInstBoolNot, bool, R2L_GetBoolean);

// ---- CInstIntToHex ----
// Upper-case "%X" of the unsigned value, made even in length with a "0".
class CInstIntToHex : public CInstLogicBase
{
public:
    using CInstLogicBase::CInstLogicBase;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    CString GetDisplayName() override { return "Int to Hex"; }
    CString GetDescription() override { return "Calculates the hexadecimal equivalent of a decimal integer"; }
};

// The text of an integer as Int to Hex shows it.
CString IntToHexText(int32_t value);

void RegisterIntLogicKinds(CInstFactory& factory);
