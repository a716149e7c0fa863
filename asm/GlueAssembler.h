// CAssembler: the state of one glue-text parse (operand capture, name
// lookup, colour spans, encoders and the error of a failed text). The
// grammar that drives it is GlueGrammar.cpp; the entry points are Assembler.h.
#pragma once
#include "asm/Assembler.h"

#include <cstdint>

// The statement forms in the order they are tried; each writes one fixed
// encoding (GlueAssembler.cpp). The numbers are the forms' table rows.
enum class EGlueForm
{
    addEaxEbx = 1, addEsiEax, addpsReg, addpsName, addEaxTable, addEaxLane,
    andpsReg, andpsName, andMemEaxImm, andEaxImm,
    callEdi, callEsi,
    cmpEaxImm, cmpEbxImm, cmppsName,
    decEax, decEbx,
    divpsReg,
    faddLane, fildLane, fldMemEax, fldLane, fstLane, fstpLane, fistpLane,
    incMemEax,
    jnz, jz, jg, jl,
    maxpsName, minpsName,
    movEaxLane, movLaneEax, movEbxEax, movRegIndexed, movapsStoreIndexed, movapsReg,
    movapsStoreEsi, movapsLoadName, movapsStoreName, movEaxMemEax, movEaxImm, movEbpImm,
    movEdiEax, movEdiImm, movEsiImm, movEbpEax, movEbpEdi, movEbpEsi,
    mulpsReg, mulpsName,
    pushEbp, pushEsi, pushEax, pushEbx,
    popEbp, popEsi, popEax, popEbx,
    rcppsReg, ret, shlEaxImm, shlLaneImm, subpsReg, subpsName, xorpsReg,
    declareFloat,
    // Added later; the numbers above stay.
    movRegAbsIndexed, movapsLoadAbs, movapsStoreAbs, pushEcx, popEcx, movEcxMemEsp,
    movssLoadLane, shufpsReg, movEcxMemEsp8,
};
constexpr int kGlueFormCount = 77;
static_assert(static_cast<int>(EGlueForm::movEcxMemEsp8) == kGlueFormCount);

// One parse of one text. Not shared between threads; a fresh object per call.
class CAssembler
{
public:
    // Token classes that carry a colour span.
    enum class EColour
    {
        none,
        mnemonic,    // 255, 0, 255
        reg,         // 0, 0, 255
        number,      // 255, 255, 0
        name,        // 0, 255, 0
        punct,       // 255, 255, 255
    };

    // Operand tokens of the forms.
    enum class EOperand
    {
        // "xmm0".."xmm15", slot 0 destination, 1 source. xmm8 to xmm15 take
        // a REX prefix: the code runs in long mode, and no component's text
        // can name them, so the glue may keep a value there across a section.
        xmm,
        name,           // letters and digits, looked up in the name list
        lane,           // one digit 0..3
        signedInt,      // [+|-]digits, 32-bit signed
        scale,          // unsigned 1, 2, 4 or 8
        displacement,   // unsigned up to 2^31 - 1
        predicate,      // one digit 0..7
        table,          // "table_sine" or "table_saw"
        real,           // a declaration's value
        declName,       // a declaration's constant name
        pointerReg,     // "edi", "esi", "ebp" or "ebx"; slot 0 destination, 1 base
        indexReg,       // "eax" or "ebx"
    };

    // namesMustResolve: a name missing from the list (and a table not yet
    // registered) fails its statement. Off, they stand for -1 (and 0).
    CAssembler(const CStringArray* pNames, const CGlueAddressList* pAddresses, bool namesMustResolve);

    // Null pCode: count the bytes only. capacity bounds every write.
    void SetCode(uint8_t* pCode, int32_t capacity, int32_t position);
    void SetConstantList(CObArray* pConstants) { m_pConstants = pConstants; }
    void SetFormatList(CFormatList* pFormats) { m_pFormats = pFormats; }

    // Parses the whole text (GlueGrammar.cpp). False when the text is not a
    // sequence of complete statements up to its end; GetError says why.
    bool Parse(const CString& text);

    int32_t GetPosition() const { return m_position; }
    const CString& GetError() const { return m_error; }

    // Address-list value of the first equal entry of the name list
    // (case-sensitive), or -1 when there is none.
    bool FindName(const CString& name, int32_t* pValue) const;
    int32_t LookupName(const CString& name) const;

    // ---- Called by the grammar's tokens, in text order ----
    // Each skips white space first, and on a match advances p past the
    // token and answers true; on no match p is left alone.
    bool BeginStatement(const char*& p, const char* end);
    bool ReadLiteral(const char*& p, const char* end, const char* literal, int length, EColour colour);
    bool ReadOperand(const char*& p, const char* end, EOperand operand, int slot);
    // The whole form has matched: write its bytes (or take the constant).
    // False when the code buffer is full; the parse then stops.
    bool Emit(EGlueForm form);

private:
    struct SOperands
    {
        int xmm[2] = {};
        int predicate = 0;
        int lane = 0;
        int reg[3] = {};            // form "mov R,dword ptr[B+J*U+U]": R, B, J
        int32_t nameValue = 0;
        int32_t table = 0;
        int32_t signedValue = 0;
        int32_t scale = 1;
        int32_t displacement = 0;
        CString declName;
        float real = 0.0f;
    };

    static const char* SkipSpace(const char* p, const char* end);
    bool ReadName(const char*& p, const char* end, CString* pName) const;
    bool ReadUnsigned(const char*& p, const char* end, uint32_t* pValue) const;
    bool ReadSigned(const char*& p, const char* end, int32_t* pValue) const;
    bool ReadReal(const char*& p, const char* end, float* pValue) const;
    bool ReadRegister(const char*& p, const char* end, EOperand operand, int* pNumber) const;
    void AddSpan(const char* first, const char* last, EColour colour);
    void Hint(const char* at, const CString& why, bool weak = false);
    bool Stopped() const { return !m_error.IsEmpty(); }
    void Fail(const char* at, const CString& why);
    CString DescribePlace(const char* at) const;
    int Encode(EGlueForm form, uint8_t* pBytes) const;
    // The REX prefix a form needs for its xmm operands (0: none).
    unsigned RexPrefix(EGlueForm form) const;

    const CStringArray* m_pNames;
    const CGlueAddressList* m_pAddresses;
    const bool m_namesMustResolve;

    uint8_t* m_pCode = nullptr;
    int32_t m_capacity = 0;
    int32_t m_position = 0;

    CObArray* m_pConstants = nullptr;
    CFormatList* m_pFormats = nullptr;

    const char* m_pText = nullptr;          // start of the text being parsed
    const char* m_pTextEnd = nullptr;
    const char* m_pStatement = nullptr;     // start of the current statement
    const char* m_pHintAt = nullptr;        // why the current statement may fail
    CString m_hint;
    bool m_weakHint = false;
    CString m_error;                        // set once: the parse has failed

    SOperands m_ops;
};
