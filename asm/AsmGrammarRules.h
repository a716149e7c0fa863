// Private to the statement grammar's .cpp files (AsmGrammar.cpp, AsmForms*.cpp): the
// scanner and rule types, the parse state with its encoding helpers, the
// operand tokens and the form list. Include it nowhere else: it pulls in
// the parser library, which is slow to compile.
#pragma once
#include "asm/AsmPass.h"

#include "asm/SkipGrammar.h"   // the parser library and the skipper

#include <boost/spirit/include/classic_symbols.hpp>

#include <deque>
#include <string>
#include <functional>
#include <initializer_list>

using AsmScanner = sp::scanner<const char*, sp::scanner_policies<sp::skip_parser_iteration_policy<CSkipParser>>>;
using AsmRule = sp::rule<AsmScanner>;

// Register numbers as the processor encodes them.
enum EAsmRegister
{
    regEax = 0,
    regEcx = 1,
    regEdx = 2,
    regEbx = 3,
    regEbp = 5,
    regEdi = 7,
    regNone = -1,
};

// Opcode bytes a form writes for one register (or register pair).
struct CRegCode
{
    CRegCode(int first, std::initializer_list<uint8_t> bytes) : CRegCode(first, regNone, bytes) {}
    CRegCode(int first, int second, std::initializer_list<uint8_t> bytes);

    int m_first;
    int m_second;          // regNone: a single-register form
    uint8_t m_bytes[4] = {};
    int m_count = 0;
};

// The operands captured while a statement is read, and the instruction
// being encoded. A form reads only what its own tokens set.
struct CAsmParseState
{
    explicit CAsmParseState(CAsmPass& pass) : m_pass(pass) {}

    CAsmPass& m_pass;

    uint8_t m_xmm[3] = {};       // first and second xmm operand; a VEX form's first source
    int m_reg[2] = {};           // single or first register, second register
    uint8_t m_digit = 0;         // compare predicate or x87 stack index
    uint16_t m_lane = 0;
    uint32_t m_imm = 0;          // int, hex or table immediate
    int m_immTable = 0;          // EWaveTable when the immediate named a table
    float m_real[2] = {};
    int32_t m_number = 0;        // array size, stage directive number
    int m_connType = 0;
    CString m_name;
    CString m_label;

    // Fill state of array declarations: kept from one declaration to the
    // next within a text, as an array without initialiser takes it over.
    int32_t m_fillMode = 0;
    float m_fillValue = 0.0f;
    float m_randMin = 0.0f;
    float m_randMax = 1.0f;

    CAsmInstruction m_ins;

// Encoding helpers: each appends to m_ins.
    void Op(std::initializer_list<uint8_t> bytes);
    void Byte(unsigned value) { m_ins.m_bytes[m_ins.m_length++] = static_cast<uint8_t>(value); }
    void Imm32();                // m_imm; records the table when it named one
    void Imm8() { Byte(m_imm & 0xFF); }
    void Digit() { Byte(m_digit); }
    // A zero displacement that the variable m_name's address fills.
    void Var(uint16_t aux, CAsmInstruction::VarCreate create);
    void VarLane(CAsmInstruction::VarCreate create = CAsmInstruction::createFloat) { Var(m_lane, create); }
    void Rel32Label();
    // The opcode bytes listed for the register(s) read; false when the form
    // does not encode them.
    bool Pick(std::initializer_list<CRegCode> codes);
    unsigned X() const { return m_xmm[0]; }
    unsigned Y() const { return m_xmm[1]; }
};

using AsmEncoder = std::function<bool(CAsmParseState&)>;

// The operand tokens; each stores what it reads in the parse state.
class CAsmTokens
{
public:
    explicit CAsmTokens(CAsmParseState& st);
    CAsmTokens(const CAsmTokens&) = delete;
    CAsmTokens& operator=(const CAsmTokens&) = delete;

    AsmRule xmmA, xmmB;          // "xmm" and a digit 0 to 7, right after it
    AsmRule xmmV;                // the same: a VEX form's first source (m_xmm[2])
    AsmRule regA, regB;          // eax ebx ecx edx ebp edi
    AsmRule memRegA, memRegB;    // "[" reg "]"
    AsmRule name;                // a letter, then letters and digits
    AsmRule nameLane;            // name "[" digit "]"
    AsmRule nameEax;             // name "[" "eax" "]"
    AsmRule intImm;              // decimal, optional sign, 32-bit signed
    AsmRule immIT;               // table or int
    AsmRule immHIT;              // "0x" hex, table or int
    AsmRule digit;               // 0 to 7
    AsmRule stIndex;             // "st" "(" digit ")"
    AsmRule label;               // jump target name
    AsmRule realA, realB;        // decimal real numbers
    AsmRule number;              // decimal int into m_number

private:
    sp::symbols<int> m_registers;
    sp::symbols<int> m_tables;
};

// Whether a packed form's VEX form takes a second source register.
enum class EVexOperands
{
    TwoOperand,     // moves, conversions, tests, extracts: as the SSE form
    ThreeOperand,   // arithmetic, logic, compares, shuffles: xmmA = xmmV op rest
};

// Rewrites an SSE instruction (an optional 66, F3 or F2 prefix, 0F, an
// optional 38 or 3A map byte, the opcode, then ModRM and the rest) as its
// VEX.128 form with first source xmm`source` (0 where the form has none),
// moving the offsets of its variable, table and jump fields along. False
// for bytes of another shape.
bool MakeVexForm(CAsmInstruction& ins, unsigned source);

// The instruction forms in the order they are tried.
class CAsmForms
{
public:
    explicit CAsmForms(CAsmParseState& st) : m_st(st) {}

    template <typename OperandsT>
    void Add(const char* mnemonic, const OperandsT& operands, AsmEncoder encode)
    {
        m_forms.emplace_back();
        m_forms.back() = (sp::str_p(mnemonic) >> operands >> ';' >> sp::eps_p(CEncode{ &m_st, std::move(encode) }))
            [CEmit{ &m_st }];
    }
    void Add(const char* mnemonic, AsmEncoder encode);

    // A packed form "mnemonic xmmA, rest" and its VEX.128 form for the
    // components' own texts (see CComponentTextScope): "vmnemonic xmmA,
    // xmmV, rest" where the VEX form has a second source (xmmV; xmmA is
    // then written, xmmV and rest only read), "vmnemonic xmmA, rest"
    // otherwise. Both write the same operation; the VEX form's bytes are
    // the SSE form's with its prefix, 0F and map bytes made one VEX prefix.
    template <typename RestT>
    void AddPacked(EVexOperands vex, const char* mnemonic, const CAsmTokens& t, const RestT& rest,
                   const AsmEncoder& encode)
    {
        Add(mnemonic, t.xmmA >> ',' >> rest, encode);
        if (vex == EVexOperands::ThreeOperand)
            Add(VexMnemonic(mnemonic), t.xmmA >> ',' >> t.xmmV >> ',' >> rest, EncodeVex(encode, true));
        else
            Add(VexMnemonic(mnemonic), t.xmmA >> ',' >> rest, EncodeVex(encode, false));
    }
    // The same for a two-operand form whose first operand is not xmmA (a
    // store): "mnemonic operands" and "vmnemonic operands".
    template <typename OperandsT>
    void AddPackedStore(const char* mnemonic, const OperandsT& operands, const AsmEncoder& encode)
    {
        Add(mnemonic, operands, encode);
        Add(VexMnemonic(mnemonic), operands, EncodeVex(encode, false));
    }

    const std::deque<AsmRule>& Get() const { return m_forms; }

private:
    // Encodes once the operands and the ";" have matched; a register the
    // form does not encode makes the form fail there.
    struct CEncode
    {
        CAsmParseState* m_pState;
        AsmEncoder m_encode;
        bool operator()() const;
    };
    // Hands the encoded instruction to the pass once the form has matched.
    struct CEmit
    {
        CAsmParseState* m_pState;
        void operator()(const char* first, const char* last) const;
    };

    // "v" and the mnemonic, kept as long as the rules that point into it.
    const char* VexMnemonic(const char* mnemonic);
    // The SSE encoder's bytes as a VEX.128 form; only in component texts.
    static AsmEncoder EncodeVex(const AsmEncoder& legacy, bool secondSource);

    CAsmParseState& m_st;
    std::deque<AsmRule> m_forms;   // a deque: rules must not move
    std::deque<std::string> m_vexMnemonics;
};

// Encoders shared by the packed forms: opcode bytes, then the ModRM byte
// of xmmX and xmmY (register form) or of xmmX (or xmmY) and [EBP + disp32]
// with the named variable.
AsmEncoder EncodeXmmXmm(std::initializer_list<uint8_t> opcode);
AsmEncoder EncodeXmmVar(std::initializer_list<uint8_t> opcode,
                        CAsmInstruction::VarCreate create = CAsmInstruction::createFloat);
AsmEncoder EncodeVarXmm(std::initializer_list<uint8_t> opcode);
// Fixed bytes, no operands.
AsmEncoder EncodeFixed(std::initializer_list<uint8_t> bytes);
// Opcode bytes, then ModRM 0x85 | reg field and the variable's lane.
AsmEncoder EncodeLaneVar(std::initializer_list<uint8_t> bytes,
                         CAsmInstruction::VarCreate create = CAsmInstruction::createFloat);

// The form families, in the order of the instruction table (each file
// appends its stretch of it).
void AddArithmeticForms(CAsmForms& forms, const CAsmTokens& t);   // add ... divps
void AddX87AndJumpForms(CAsmForms& forms, const CAsmTokens& t);   // fild ... jnz
void AddMoveAndRestForms(CAsmForms& forms, const CAsmTokens& t);  // maxps ... shufps
