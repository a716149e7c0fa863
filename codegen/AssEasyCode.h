// The compiler of the code language of "DSP Code" components: source text in,
// assembly text out (the assembler builds it). Text only: no machine code,
// addresses or engine. The grammar itself is private to AssEasyCode.cpp.
#pragma once
#include "platform/base/Collections.h"
#include "platform/base/String.h"

// One compile at a time, main thread only: the state lives in one object for
// the process (CompileEasyText) and every Compile starts by resetting it.
// The compiler reports nothing: a source that stops matching ends the parse
// there and what was produced up to there is the result.
class CAssEasyCode
{
public:
    CString Compile(const CString& source);

// Declarations and constants (grammar actions)
    CString ConstantName(float value) const;
    void DeclareConstant(float value);
    void DeclareFloat(const CString& name, float value);
    void DeclareArray(const CString& name, int size);
    void DeclareStream(const char* pFirst, const char* pLast);

// Registers: the lowest free of xmm0..xmm7, 999 when all are reserved.
    int AllocRegister() const;
    void ReleaseRegister(const CString& operand);
    void ReleaseAllRegisters();

// Expressions (grammar actions); operands on m_aOperands, top at index 0.
    void PushName(const char* pFirst, const char* pLast);
    void PushConstant(const char* pFirst, const char* pLast);
    void BinaryOperator(const char* pMnemonic, const char* pPredicate);
    void Remainder();
    void FinishScalarAssignment();

// Functions, arrays, blocks
    void Function(const char* pName);
    void BeginArrayRead(const char* pFirst, const char* pLast);
    void EndArrayRead();
    void FinishElementAssignment();
    void SetAssignTarget(const char* pFirst, const char* pLast);
    void HopOpen();
    void HopClose();
    void LoopOpen();
    void LoopClose();
    void StageOpen();
    void StageClose();

    int m_nLastInt = 0;
    float m_fLastReal = 0.0f;
    CString m_sLastName;
    float m_fFillValue = 0.0f;
    float m_fRandLow = 0.0f;
    float m_fRandHigh = 1.0f;
    int m_nInitMode = 0;           // array initialiser: 0 none, 1 constant, 2 random
    int m_nStage = 1;
    int m_nHopCount = 0;
    int m_nLoopCount = 0;

private:
    void Reset();
    void Emit(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    CString FormatNumber(const char* fmt, const char* exactFmt, float value) const;
    CString Operand(int index) const;
    void Reserve(int reg);
    void ReplaceTop(int reg);
    void CombineTop(int reg);               // reserve, drop entry 1, top = reg
    void LaneBinary(const char* lanePattern, const char* pResult);
    void Pop();
    void EmitLanes(const char* pattern);      // "%d" is the lane, four times
    void EmitTableLookup(int reg, const CString& operand, bool cosine);
    void EmitLaneFunction(const char* lanePattern);
    void ConvertIndex(const CString& index, const CString& array, bool readForm);
    bool IsArray(const CString& name) const;

    CString m_sCode;
    CString m_sHeader;
    CStringArray m_aOperands;
    CStringArray m_aFloatNames, m_aFloatValues;
    CStringArray m_aArrayNames, m_aArraySizes, m_aArrayInits;
    bool m_bRegFree[8] = {};
    bool m_bUseE = false, m_bUseHalf = false, m_bUseOne = false, m_bUseTwo = false, m_bUseTemp3 = false;
    bool m_bUseTemp = false, m_bUseTemp2 = false, m_bUseArrayIndex = false, m_bUseZero = false;
    int m_nLoopLabel = 0;
    int m_nHopLabel = 0;
    CString m_sLoopSaved;
    CString m_sLoopHead;
    CString m_sAssignVar;
    // Arrays of the reads being compiled, innermost last: a[b[i]] reads b
    // for the index, then a, each clamped by its own size.
    CStringArray m_aArrayVars;
};

// The process's compiler on a copy of the text; the result goes to *pResult.
void CompileEasyText(CString text, CString* pResult);
