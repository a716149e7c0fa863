// The statement grammar: operand tokens, encoding helpers, declarations,
// labels, stage directives and the statement loop. The instruction forms
// themselves are in AsmForms*.cpp.
#include "asm/AsmGrammar.h"

#include "asm/AsmGrammarRules.h"
#include "asm/WaveTables.h"

#include <boost/spirit/include/classic_assign_actor.hpp>

#include <vector>

// ---- encoding helpers ----

CRegCode::CRegCode(int first, int second, std::initializer_list<uint8_t> bytes) : m_first(first), m_second(second)
{
    // The list may hold at most four bytes, the size of m_bytes; the loop itself does not check
    // this.
    for (uint8_t b : bytes)
        m_bytes[m_count++] = b;
}

void CAsmParseState::Op(std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes)
        Byte(b);
}

// Writes m_imm low byte first: 0x12345678 becomes 78 56 34 12.
void CAsmParseState::Imm32()
{
    if (m_immTable != 0)
    {
        // Taken before the bytes are appended, so the offset is that of the immediate's first
        // byte.
        m_ins.m_tableField = m_ins.m_length;
        m_ins.m_table = m_immTable;
    }
    for (int i = 0; i < 4; i++)
        Byte(m_imm >> (8 * i));
}

// Call it after the opcode and ModRM bytes, since the current length becomes the field's offset:
// after DB 85, m_varField is 2 and the instruction ends up 6 bytes long.
void CAsmParseState::Var(uint16_t aux, CAsmInstruction::VarCreate create)
{
    m_ins.m_varField = m_ins.m_length;
    m_ins.m_varName = m_name;
    m_ins.m_aux = aux;
    m_ins.m_create = create;
    Op({ 0, 0, 0, 0 });
}

// Records only the label's name and the place of the four zero bytes; the label is not looked up
// here. After 0F 84 the field is at offset 2.
void CAsmParseState::Rel32Label()
{
    m_ins.m_jumpField = m_ins.m_length;
    m_ins.m_label = m_label;
    Op({ 0, 0, 0, 0 });
}

// The first matching entry wins. An entry with regNone ignores m_reg[1], which may still hold a
// register from an earlier form or statement.
bool CAsmParseState::Pick(std::initializer_list<CRegCode> codes)
{
    for (const CRegCode& code : codes)
    {
        if (code.m_first == m_reg[0] && (code.m_second == regNone || code.m_second == m_reg[1]))
        {
            for (int i = 0; i < code.m_count; i++)
                Byte(code.m_bytes[i]);
            return true;
        }
    }
    // Nothing has been appended by this call at this point. The false travels through CEncode to
    // the parser, which gives this form up and tries the next.
    return false;
}

// ---- shared encoders ----

AsmEncoder EncodeXmmXmm(std::initializer_list<uint8_t> opcode)
{
    // The bytes are copied into a vector because the array behind an initializer_list does not
    // outlive the call, while the lambda runs later, during parsing.
    return [bytes = std::vector<uint8_t>(opcode)](CAsmParseState& s)
    {
        for (uint8_t b : bytes)
            s.Byte(b);
        // Register-to-register ModRM: first operand in the reg field, second in r/m. For xmm2,
        // xmm3 this is C0 + 16 + 3 = D3.
        s.Byte(0xC0 + 8 * s.X() + s.Y());
        return true;
    };
}

AsmEncoder EncodeXmmVar(std::initializer_list<uint8_t> opcode, CAsmInstruction::VarCreate create)
{
    return [bytes = std::vector<uint8_t>(opcode), create](CAsmParseState& s)
    {
        for (uint8_t b : bytes)
            s.Byte(b);
        // 0x85 is ModRM for [EBP + disp32] with reg field 0; the register is added in steps of 8,
        // so xmm3 gives 9D. The displacement must follow directly.
        s.Byte(0x85 + 8 * s.X());
        s.Var(0, create);
        return true;
    };
}

AsmEncoder EncodeVarXmm(std::initializer_list<uint8_t> opcode)
{
    return [bytes = std::vector<uint8_t>(opcode)](CAsmParseState& s)
    {
        for (uint8_t b : bytes)
            s.Byte(b);
        // In a store the register is the second operand, so the form has to read it with xmmB; Y()
        // takes what that token stored.
        s.Byte(0x85 + 8 * s.Y());
        s.Var(0, CAsmInstruction::createFloat);
        return true;
    };
}

AsmEncoder EncodeFixed(std::initializer_list<uint8_t> fixed)
{
    return [bytes = std::vector<uint8_t>(fixed)](CAsmParseState& s)
    {
        for (uint8_t b : bytes)
            s.Byte(b);
        return true;
    };
}

AsmEncoder EncodeLaneVar(std::initializer_list<uint8_t> opcode, CAsmInstruction::VarCreate create)
{
    return [bytes = std::vector<uint8_t>(opcode), create](CAsmParseState& s)
    {
        for (uint8_t b : bytes)
            s.Byte(b);
        // The given bytes already include ModRM, so only the displacement is left to write; m_lane
        // goes along as the field's aux value.
        s.VarLane(create);
        return true;
    };
}

// ---- VEX forms ----

bool MakeVexForm(CAsmInstruction& ins, unsigned source)
{
    // Reads straight from ins, which stays untouched until the final assignment, so a false return
    // leaves the instruction as it was.
    const uint8_t* b = ins.m_bytes;
    int at = 0;
    unsigned pp = 0;     // the implied prefix: none, 66, F3, F2
    switch (b[0])
    {
    case 0x66: pp = 1; at = 1; break;
    case 0xF3: pp = 2; at = 1; break;
    case 0xF2: pp = 3; at = 1; break;
    default: break;
    }
    if (at + 2 > ins.m_length || b[at] != 0x0F)
        return false;
    at++;
    unsigned map = 1;    // 0F; 0F 38 is 2, 0F 3A is 3
    if (b[at] == 0x38 || b[at] == 0x3A)
    {
        map = b[at] == 0x38 ? 2 : 3;
        at++;
    }
    // The opcode and at least one byte after it must remain.
    if (at + 2 > ins.m_length)
        return false;
    // Registers 0 to 7 only and W 0: the inverted R, X and B bits are set,
    // so a 0F form takes the two-byte prefix.
    const unsigned vvvvLPp = (~source & 15) << 3 | pp;
    // Example: source 3 with prefix 66 gives (~3 & 15) << 3 | 1 = 0x61, and 0xE1 as second byte of
    // the short prefix. Source 0 gives 1111 in the source bits, which is also what VEX requires
    // when that field is unused. The length bit stays 0, meaning 128 bits.
    uint8_t prefix[3];
    int prefixLength = 0;
    if (map == 1)
    {
        prefix[prefixLength++] = 0xC5;
        prefix[prefixLength++] = static_cast<uint8_t>(0x80 | vvvvLPp);
    }
    else
    {
        prefix[prefixLength++] = 0xC4;
        prefix[prefixLength++] = static_cast<uint8_t>(0xE0 | map);
        prefix[prefixLength++] = static_cast<uint8_t>(vvvvLPp);
    }
    // The copy carries over names, label, table and create mode; only the bytes, the length and
    // the field offsets are redone.
    CAsmInstruction vex = ins;
    vex.m_length = 0;
    for (int i = 0; i < prefixLength; i++)
        vex.m_bytes[vex.m_length++] = prefix[i];
    for (int i = at; i < ins.m_length; i++)
        vex.m_bytes[vex.m_length++] = ins.m_bytes[i];
    // The shift is 0 when the old form had a 66, F3 or F2 prefix and 1 when it had none: 0F 58 85
    // becomes C5 F8 58 85, so a variable field moves from 3 to 4. Negative offsets mark unused
    // fields and must stay negative.
    const int shift = prefixLength - at;
    for (int* pField : { &vex.m_varField, &vex.m_tableField, &vex.m_jumpField })
    {
        if (*pField >= 0)
            *pField += shift;
    }
    ins = vex;
    return true;
}

const char* CAsmForms::VexMnemonic(const char* mnemonic)
{
    // Appending to a deque leaves its existing strings in place, so pointers handed out earlier
    // stay valid; a vector could move short strings and break them.
    m_vexMnemonics.push_back(std::string("v") + mnemonic);
    return m_vexMnemonics.back().c_str();
}

AsmEncoder CAsmForms::EncodeVex(const AsmEncoder& legacy, bool secondSource)
{
    return [legacy, secondSource](CAsmParseState& s)
    {
        // The component check comes first, so in other texts the v-mnemonics match no form at all.
        // Bytes left by a failed attempt do no harm, as CEncode starts each attempt with a fresh
        // instruction.
        if (!s.m_pass.TakesComponentForms() || !legacy(s))
            return false;
        return MakeVexForm(s.m_ins, secondSource ? s.m_xmm[2] : 0);
    };
}

// ---- forms ----

bool CAsmForms::CEncode::operator()() const
{
    // Clears whatever an earlier statement, or a form that failed while encoding, left behind; the
    // encoders only append.
    m_pState->m_ins = CAsmInstruction();
    return m_encode(*m_pState);
}

void CAsmForms::CEmit::operator()(const char* first, const char* /*last*/) const
{
    m_pState->m_pass.Instruction(m_pState->m_ins, first);
}

void CAsmForms::Add(const char* mnemonic, AsmEncoder encode)
{
    // The rule is created in place and then given its expression. The parser keeps the mnemonic
    // pointer, not a copy, so the text must outlive the rule, as a string literal does.
    m_forms.emplace_back();
    m_forms.back() = (sp::str_p(mnemonic) >> ';' >> sp::eps_p(CEncode{ &m_st, std::move(encode) }))[CEmit{ &m_st }];
}

// ---- tokens ----

namespace
{
// Functors that store a token's value in the parse state.
struct CSetDigitTo
{
    uint8_t* m_pTarget;
    void operator()(char c) const { *m_pTarget = static_cast<uint8_t>(c - '0'); }
};

struct CSetLane
{
    CAsmParseState* m_pState;
    void operator()(char c) const { m_pState->m_lane = static_cast<uint16_t>(c - '0'); }
};

struct CSetText
{
    CString* m_pTarget;
    void operator()(const char* first, const char* last) const { *m_pTarget = CString(first, static_cast<int>(last - first)); }
};

// A negative value keeps its bit pattern: -1 becomes 0xFFFFFFFF. Clearing m_immTable matters
// because an earlier "sine" would otherwise make Imm32 record a table field for a plain number.
struct CSetInt
{
    CAsmParseState* m_pState;
    void operator()(int value) const
    {
        m_pState->m_imm = static_cast<uint32_t>(value);
        m_pState->m_immTable = 0;
    }
};

struct CSetHex
{
    CAsmParseState* m_pState;
    void operator()(unsigned value) const
    {
        m_pState->m_imm = value;
        m_pState->m_immTable = 0;
    }
};

// Sets both the address and the table's number, so that Imm32 writes the address and also marks
// where it stands.
struct CSetTable
{
    CAsmParseState* m_pState;
    void operator()(int table) const
    {
        m_pState->m_imm = GetWaveTableAddress(table);
        m_pState->m_immTable = table;
    }
};

struct CSetReal
{
    float* m_pTarget;
    void operator()(double value) const { *m_pTarget = static_cast<float>(value); }
};
}

// The rules refer to st, to the symbol tables and to one another by address, so st must outlive
// this object.
CAsmTokens::CAsmTokens(CAsmParseState& st)
{
    m_registers.add("eax", regEax)("ebx", regEbx)("ecx", regEcx)("edx", regEdx)("ebp", regEbp)("edi", regEdi);
    m_tables.add("sine", waveTableSine)("sawtooth", waveTableSawtooth)("triangle", waveTableTriangle);

    // Token actions run as soon as the token matches, even if the form fails later. Stored values
    // can therefore come from an abandoned form.
    xmmA = sp::lexeme_d[sp::str_p("xmm") >> sp::range_p('0', '7')[CSetDigitTo{ &st.m_xmm[0] }]];
    xmmB = sp::lexeme_d[sp::str_p("xmm") >> sp::range_p('0', '7')[CSetDigitTo{ &st.m_xmm[1] }]];
    xmmV = sp::lexeme_d[sp::str_p("xmm") >> sp::range_p('0', '7')[CSetDigitTo{ &st.m_xmm[2] }]];
    regA = m_registers[sp::assign_a(st.m_reg[0])];
    regB = m_registers[sp::assign_a(st.m_reg[1])];
    memRegA = sp::ch_p('[') >> regA >> ']';
    memRegB = sp::ch_p('[') >> regB >> ']';
    // Blanks (and comments) between the characters of a name are skipped
    // and belong to the name's text: "a b" is one name.
    name = (sp::alpha_p >> *sp::alnum_p)[CSetText{ &st.m_name }];
    nameLane = name >> '[' >> sp::range_p('0', '7')[CSetLane{ &st }] >> ']';
    nameEax = name >> '[' >> sp::str_p("eax") >> ']';
    intImm = sp::int_p[CSetInt{ &st }];
    immIT = m_tables[CSetTable{ &st }] | intImm;
    // Hex has to be tried before the integer: otherwise "0x10" would be read as 0, and the
    // statement would fail at the x.
    immHIT = sp::lexeme_d[sp::str_p("0x") >> sp::hex_p[CSetHex{ &st }]] | immIT;
    digit = sp::range_p('0', '7')[CSetDigitTo{ &st.m_digit }];
    stIndex = sp::str_p("st") >> '(' >> digit >> ')';
    label = (sp::alpha_p >> *sp::alnum_p)[CSetText{ &st.m_label }];
    realA = sp::real_p[CSetReal{ &st.m_real[0] }];
    realB = sp::real_p[CSetReal{ &st.m_real[1] }];
    number = sp::int_p[sp::assign_a(st.m_number)];
}

// ---- declarations, labels, stage directives, the statement loop ----

namespace
{
// Builds a declaration from the parse state and reports it. With fillKept the fill state is left
// alone: after "float a[4] = 2;", "float b[4];" is also reported with mode 1 and value 2.
struct CDeclare
{
    enum Fill
    {
        fillKept,
        fillConstant,
        fillRandom,
    };

    CAsmParseState* m_pState;
    CAsmDeclaration::Kind m_kind;
    Fill m_fill = fillKept;

    void operator()(const char* first, const char* /*last*/) const
    {
        CAsmParseState& s = *m_pState;
        if (m_fill == fillConstant)
        {
            s.m_fillMode = 1;
            s.m_fillValue = s.m_real[0];
        }
        else if (m_fill == fillRandom)
        {
            s.m_fillMode = 2;
            s.m_randMin = s.m_real[0];
            s.m_randMax = s.m_real[1];
        }
        // Every field is copied whatever the kind, so those that the matched rule did not read
        // hold leftovers from earlier statements. Only the fields that belong to m_kind are
        // meaningful.
        CAsmDeclaration decl;
        decl.m_kind = m_kind;
        decl.m_name = s.m_name;
        decl.m_floatValue = s.m_real[0];
        decl.m_intValue = static_cast<int32_t>(s.m_imm);
        decl.m_table = s.m_immTable;
        decl.m_count = s.m_number;
        decl.m_fillMode = s.m_fillMode;
        decl.m_fillValue = s.m_fillValue;
        decl.m_randMin = s.m_randMin;
        decl.m_randMax = s.m_randMax;
        decl.m_connType = static_cast<uint16_t>(s.m_connType);
        s.m_pass.Declaration(decl, first);
    }
};

// The matched text includes the colon and possibly blanks before it: "loop :" is cut to "loop "
// and trimmed to "loop". A lone ":" also matches and gives an empty name.
struct CDefineLabel
{
    CAsmParseState* m_pState;
    void operator()(const char* first, const char* last) const
    {
        CString text(first, static_cast<int>(last - first));
        const int colon = text.Find(':');
        CString name = text.Left(colon < 0 ? text.GetLength() : colon);
        m_pState->m_pass.Label(name.Trim(), first);
    }
};

struct CSelectStage
{
    CAsmParseState* m_pState;
    void operator()(const char* first, const char* /*last*/) const
    {
        m_pState->m_pass.StageDirective(m_pState->m_number, first);
    }
};

// Checked before each statement, so parsing stops once the pass has failed.
struct CNotFailed
{
    const CAsmPass* m_pPass;
    bool operator()() const { return !m_pPass->HasFailed(); }
};

// Tries rules in order and takes the first that matches; a long ordered
// choice without one nested parser type per alternative.
class CFirstOf : public sp::parser<CFirstOf>
{
public:
    using self_t = CFirstOf;
    template <typename ScannerT>
    struct result
    {
        using type = typename sp::match_result<ScannerT, sp::nil_t>::type;
    };

    explicit CFirstOf(const std::deque<AsmRule>& rules) : m_pRules(&rules) {}

    template <typename ScannerT>
    typename sp::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        // scan.first refers to the caller's position, so a failed rule may have moved it; it is
        // put back before each further try.
        const auto save = scan.first;
        for (const AsmRule& rule : *m_pRules)
        {
            const auto hit = rule.parse(scan);
            if (hit)
                return scan.create_match(hit.length(), sp::nil_t(), save, scan.first);
            scan.first = save;
        }
        return scan.no_match();
    }

private:
    // Only a pointer is kept, so the deque must live until parsing ends.
    const std::deque<AsmRule>* m_pRules;
};
}

const char* ParseAssemblyStatements(const char* first, const char* last, bool skipComments, CAsmPass& pass)
{
    CAsmParseState st(pass);
    CAsmTokens t(st);

    CAsmForms instructions(st);
    // The order of these calls is the order in which forms are tried, and the first match wins.
    AddArithmeticForms(instructions, t);
    AddX87AndJumpForms(instructions, t);
    AddMoveAndRestForms(instructions, t);

    sp::symbols<int> inputs;
    // Inputs and outputs of the same sort share a number, such as 39 for streamin and streamout;
    // memin has no output counterpart.
    inputs.add("streamin", 39)("polyin", 5)("monoin", 6)("polyboolin", 25)("streamboolin", 44)("memin", 35);
    sp::symbols<int> outputs;
    outputs.add("streamout", 39)("polyout", 5)("monoout", 6)("polyboolout", 25)("streamboolout", 44);

    // Array forms before the scalar float form.
    std::deque<AsmRule> declarations(7);
    const auto arrayHead = sp::str_p("float") >> t.name >> '[' >> t.number >> ']';
    declarations[0] = (arrayHead >> '=' >> sp::str_p("rand") >> '(' >> t.realA >> ',' >> t.realB >> ')' >> ';')
        [CDeclare{ &st, CAsmDeclaration::declFloatArray, CDeclare::fillRandom }];
    declarations[1] = (arrayHead >> '=' >> t.realA >> ';')[CDeclare{ &st, CAsmDeclaration::declFloatArray, CDeclare::fillConstant }];
    declarations[2] = (arrayHead >> ';')[CDeclare{ &st, CAsmDeclaration::declFloatArray }];
    declarations[3] = (sp::str_p("float") >> t.name >> '=' >> t.realA >> ';')[CDeclare{ &st, CAsmDeclaration::declFloat }];
    // "int t = sine;" stores the table's address as the value and the table's number beside it.
    // Hex is not accepted here.
    declarations[4] = (sp::str_p("int") >> t.name >> '=' >> t.immIT >> ';')[CDeclare{ &st, CAsmDeclaration::declInt }];
    declarations[5] = (inputs[sp::assign_a(st.m_connType)] >> t.name >> ';')[CDeclare{ &st, CAsmDeclaration::declInput }];
    declarations[6] = (outputs[sp::assign_a(st.m_connType)] >> t.name >> ';')[CDeclare{ &st, CAsmDeclaration::declOutput }];

    // For "stage 1;" this rule reads across the blank, finds no colon and fails, which leaves the
    // text to the stage rule.
    AsmRule labelDefinition = (*sp::alnum_p >> ':')[CDefineLabel{ &st }];
    AsmRule stageDirective = (sp::str_p("stage") >> t.number >> ';')[CSelectStage{ &st }];

    AsmRule statement = CFirstOf(instructions.Get()) | CFirstOf(declarations) | labelDefinition | stageDirective;
    // Each statement consumes at least a ";" or ":", so the loop cannot spin in place. Zero
    // statements also match, so unreadable text shows only in how far the parse got.
    AsmRule program = *(sp::eps_p(CNotFailed{ &pass }) >> statement);

    const CSkipParser skipper(skipComments);
    // When no further statement matches, the position falls back to the end of the last one,
    // before any blanks, which is why the skipper is run once more from there.
    const sp::parse_info<const char*> info = sp::parse(first, last, program, skipper);
    // Blanks and comments after the last statement belong to the text.
    return sp::parse(info.stop, last, *skipper).stop;
}
