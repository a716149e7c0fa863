// The type-generic arithmetic: CInstAllMaths and its members Add, Subtract,
// Multiply, Divide, Max and Min (ids 1042-1047, 127 and the legacy typed
// ids). Pure pull components over two generic inputs: scalars are computed
// on every pull, arrays once per trigger id, element by element. The older
// non-adaptive Mult, Div and Modulus are InstMathsLegacy.*.
#pragma once
#include "components/data/InstSmartComponent.h"

#include <optional>
#include <variant>

class CInstFactory;

class CInstAllMaths : public CInstSmartComponent
{
public:
    CInstAllMaths(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

// Element operations (a from input 0, b from input 1), after the three of
// CInstSmartComponent
    virtual CString StringOp(const CString& a, const CString& b) { return CString(); }
    virtual int32_t IntOp(int32_t a, int32_t b) = 0;
    virtual float FloatOp(float a, float b) = 0;

// Overrides of CInstSmartComponent
    // A new type drops the array result; an array type gets an empty one.
    void SetSmartType(int type) override;

// Overrides of CInst
    bool IsGenericInput(int inIndex) override { return true; }
    bool IsGenericOutput(int outIndex) override { return true; }
    CString GetAllowedInputTypes(int inIndex) override { return "Float,Int,FloatArray,IntArray,Template"; }
    CString GetAllowedOutputTypes(int outIndex) override { return GetAllowedInputTypes(0); }
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    // The array of the smart type's kind, computed once per trigger id;
    // null while the smart type is not that array kind.
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

private:
    // Pulls both arrays and fills the result; one input alone is copied
    // unchanged, the shorter array is padded with 0 or "".
    template <class Vector, class Pull, class Op>
    Vector* ComputeArray(uint32_t triggerId, Pull pull, Op op);

    using CResult = std::variant<std::monostate, FloatVector, IntVector, StringVector>;
    CResult m_result;                               // the array of an array type
    std::optional<uint32_t> m_resultTriggerId;      // id of the last array computation
};

// ---- CInstAllAdd ----
class CInstAllAdd : public CInstAllMaths
{
public:
    using CInstAllMaths::CInstAllMaths;
    CString StringOp(const CString& a, const CString& b) override { return a + b; }
    int32_t IntOp(int32_t a, int32_t b) override;
    float FloatOp(float a, float b) override { return a + b; }
    CString GetAllowedInputTypes(int inIndex) override;
    CString GetDisplayName() override { return "Add"; }
    CString GetDescription() override;
};

// ---- CInstAllSubtract ----
class CInstAllSubtract : public CInstAllMaths
{
public:
    using CInstAllMaths::CInstAllMaths;
    int32_t IntOp(int32_t a, int32_t b) override;
    float FloatOp(float a, float b) override { return a - b; }
    CString GetDisplayName() override { return "Subtract"; }
    CString GetDescription() override;
};

// ---- CInstAllMultiply ----
class CInstAllMultiply : public CInstAllMaths
{
public:
    using CInstAllMaths::CInstAllMaths;
    int32_t IntOp(int32_t a, int32_t b) override;
    float FloatOp(float a, float b) override { return a * b; }
    CString GetDisplayName() override { return "Multiply"; }
    CString GetDescription() override;
};

// ---- CInstAllDivide ----
// Int: a divisor 0 gives -2147483648, and -2147483648 / -1 wraps to itself.
// Float: a divisor of either zero gives +infinity.
class CInstAllDivide : public CInstAllMaths
{
public:
    using CInstAllMaths::CInstAllMaths;
    int32_t IntOp(int32_t a, int32_t b) override;
    float FloatOp(float a, float b) override;
    CString GetDisplayName() override { return "Divide"; }
    CString GetDescription() override;
};

// ---- CInstAllMax ----
// The second value only when strictly larger: equal values and a NaN give
// the first.
class CInstAllMax : public CInstAllMaths
{
public:
    using CInstAllMaths::CInstAllMaths;
    int32_t IntOp(int32_t a, int32_t b) override { return a < b ? b : a; }
    float FloatOp(float a, float b) override { return b > a ? b : a; }
    CString GetDisplayName() override { return "Max"; }
};

// ---- CInstAllMin ----
class CInstAllMin : public CInstAllMaths
{
public:
    using CInstAllMaths::CInstAllMaths;
    int32_t IntOp(int32_t a, int32_t b) override { return b < a ? b : a; }
    float FloatOp(float a, float b) override { return a > b ? b : a; }
    CString GetDisplayName() override { return "Min"; }
};

// Integer division and remainder with two's-complement wrap: -2147483648
// divided by -1 is -2147483648 with remainder 0 (the processor would trap).
// The divisor must not be 0.
int32_t WrappingDivide(int32_t a, int32_t b);
int32_t WrappingRemainder(int32_t a, int32_t b);

void RegisterAllMathsKinds(CInstFactory& factory);
