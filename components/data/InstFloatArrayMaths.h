// Float array arithmetic: a float added to, subtracted from or multiplied
// into every element (359, 548, 358: built lazily), absolute values and
// decibels (547, 229: built when triggered), and the smallest or largest
// element with its index (550, 232).
#pragma once
#include "components/data/ArraySupport.h"
#include "core/Inst.h"

class CInstFactory;

// ---- CInstFloatArrayOperand ---- (Add, Subtract, Multiply)
// Inputs: 0 the array, 1 the operand. The trigger id passes on unchanged.
class CInstFloatArrayOperand : public CInst
{
public:
    enum EOperation { opAdd, opSubtract, opMultiply };

    CInstFloatArrayOperand(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, EOperation op)
        : CInst(pSynth, pParent, pSymbol, x, y), m_operation(op)
    {
    }

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;

private:
    void Compute(uint32_t id);

    EOperation m_operation;
    FloatVector m_result;
    CLazyResultIds m_ids;
};

class CInstFloatArrayAdd : public CInstFloatArrayOperand
{
public:
    CInstFloatArrayAdd(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstFloatArrayOperand(pSynth, pParent, pSymbol, x, y, opAdd)
    {
    }
    CString GetDisplayName() override { return "Add to Float Array"; }
    CString GetDescription() override { return "Adds a float to all the elements in an array of floats"; }
};

class CInstFloatArraySubtract : public CInstFloatArrayOperand
{
public:
    CInstFloatArraySubtract(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstFloatArrayOperand(pSynth, pParent, pSymbol, x, y, opSubtract)
    {
    }
    CString GetDisplayName() override { return "Subtract from Float Array"; }
    CString GetDescription() override { return "Subtracts a float from all the elements in an array of floats"; }
};

class CInstFloatArrayMult : public CInstFloatArrayOperand
{
public:
    CInstFloatArrayMult(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstFloatArrayOperand(pSynth, pParent, pSymbol, x, y, opMultiply)
    {
    }
    CString GetDisplayName() override { return "Multiply Float Array"; }
    CString GetDescription() override { return "Multiplies an array of floats by a float"; }
};

// ---- CInstFloatArrayAbs, CInstGraphLog ----
// Every trigger rebuilds from a fresh pull and fires output 0 with another
// fresh id; a pull answers the last result.
class CInstFloatArrayPushed : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_result; }

protected:
    virtual void Transform(FloatVector& values) = 0;

private:
    FloatVector m_result;
};

class CInstFloatArrayAbs : public CInstFloatArrayPushed
{
public:
    using CInstFloatArrayPushed::CInstFloatArrayPushed;
    CString GetDisplayName() override { return "Float Array Abs"; }
    CString GetDescription() override { return "Calculates the absolute value of all entries in an array of floats"; }

protected:
    void Transform(FloatVector& values) override;
};

// 20 log10 of each element, unguarded (0 gives -inf, negatives NaN).
class CInstGraphLog : public CInstFloatArrayPushed
{
public:
    using CInstFloatArrayPushed::CInstFloatArrayPushed;
    CString GetDisplayName() override { return "Decibel"; }
    CString GetDescription() override { return "Converts an array of floats to dB (20*log10)"; }

protected:
    void Transform(FloatVector& values) override;
};

// ---- CInstFloatArrayExtremum ---- (Min, Max)
// Output 0 the index, output 1 the value; index 0 and value 0 for a
// missing or empty array. Ties keep the earlier index.
class CInstFloatArrayExtremum : public CInst
{
public:
    CInstFloatArrayExtremum(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, bool maximum)
        : CInst(pSynth, pParent, pSymbol, x, y), m_maximum(maximum)
    {
    }

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    float R2L_GetFloat(uint32_t, int outIndex) override;
    int R2L_GetInt(uint32_t, int outIndex) override;

private:
    bool m_maximum;
    int32_t m_index = 0;
    float m_value = 0.0f;
};

class CInstFloatArrayMin : public CInstFloatArrayExtremum
{
public:
    CInstFloatArrayMin(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstFloatArrayExtremum(pSynth, pParent, pSymbol, x, y, false)
    {
    }
    CString GetDisplayName() override { return "Min Float Array"; }
    CString GetDescription() override
    {
        return "Outputs the min value of the Float Array together with the index at which this occurred.";
    }
};

class CInstGraphMax : public CInstFloatArrayExtremum
{
public:
    CInstGraphMax(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstFloatArrayExtremum(pSynth, pParent, pSymbol, x, y, true)
    {
    }
    CString GetDisplayName() override { return "Max Float Array"; }
    CString GetDescription() override
    {
        return "Outputs the max value of the Float Array together with the index at which this occurred.";
    }
};

void RegisterFloatArrayMathsKinds(CInstFactory& factory);
