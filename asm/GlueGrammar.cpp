// The glue language's grammar: the tokens of every statement form and the
// order in which the forms are tried (first complete match wins). Reading a
// token, looking names up and writing bytes is CAssembler's.
#include "asm/GlueAssembler.h"

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_functor_parser.hpp>

namespace
{
namespace sp = BOOST_SPIRIT_CLASSIC_NS;
using C = CAssembler::EColour;
using O = CAssembler::EOperand;
using F = EGlueForm;

// One token of a form, read straight from the text (the tokens skip white
// space themselves, so no Spirit skipper is involved).
struct STokenReader
{
    typedef sp::nil_t result_t;

    enum class EKind
    {
        begin,      // start of a statement; fails at the end of the text
        literal,
        operand,
        emit,       // the form has matched: encode it
    };

    // Spirit's functor parser reads the return value as the match length: a negative one is a
    // failed match, and zero is a match that takes no text, which is what an emit token gives.
    template <typename ScannerT>
    std::ptrdiff_t operator()(ScannerT const& scan, result_t&) const
    {
        const char* p = scan.first;
        // Reading works on the copy p, so a token that fails leaves the scanner where it stood.
        if (!Read(p, scan.last))
            return -1;
        const std::ptrdiff_t length = p - scan.first;
        scan.first = p;
        return length;
    }

    // Hands the token to the assembler call for its kind; p comes back past what was read. An
    // operand's value is not kept here: this reader is const, and Emit gets only the form, so
    // whatever the operand tokens read has to be held by the assembler until the form's last
    // token.
    bool Read(const char*& p, const char* end) const
    {
        switch (m_kind)
        {
        case EKind::begin: return m_pAsm->BeginStatement(p, end);
        case EKind::literal: return m_pAsm->ReadLiteral(p, end, m_literal, m_length, m_colour);
        case EKind::operand: return m_pAsm->ReadOperand(p, end, m_operand, m_slot);
        // A false result counts as a token that did not match, so the remaining forms are still
        // tried.
        case EKind::emit: return m_pAsm->Emit(m_form);
        }
        return false;
    }

    CAssembler* m_pAsm = nullptr;
    EKind m_kind = EKind::begin;
    // Only the fields of the reader's kind are used: m_literal, m_length and m_colour by literal,
    // m_operand and m_slot by operand, m_form by emit. The text is not owned; the rules pass
    // string literals.
    const char* m_literal = nullptr;
    int m_length = 0;
    C m_colour = C::none;
    O m_operand = O::name;
    int m_slot = 0;
    F m_form = F::ret;
};

using CToken = sp::functor_parser<STokenReader>;

// The rule set of one parse. Rules refer to each other, so they live
// together here for the whole parse.
class CGlueRules
{
public:
    explicit CGlueRules(CAssembler* pAsm);

    // The start rule. A plain rule<> accepts only the scanner that sp::parse makes for const char*
    // without a skipper, so the parse call and this type must change together.
    sp::rule<> m_text;

private:
    // The base of all token makers: the others take the reader out of the parser it returns (its
    // functor member), fill in their own fields and wrap it again.
    CToken Token(STokenReader::EKind kind) const
    {
        STokenReader r;
        r.m_pAsm = m_pAsm;
        r.m_kind = kind;
        return CToken(r);
    }
    // A literal token, matched character for character (blanks included).
    CToken L(const char* text, C colour = C::none) const
    {
        STokenReader r = Token(STokenReader::EKind::literal).functor;
        r.m_literal = text;
        // Measured once while the rules are built, not on each trial: "add eax,ebx" gives 11.
        r.m_length = static_cast<int>(std::char_traits<char>::length(text));
        r.m_colour = colour;
        return CToken(r);
    }
    CToken Mn(const char* text) const { return L(text, C::mnemonic); }    // coloured mnemonic
    CToken Rg(const char* text) const { return L(text, C::reg); }         // coloured register
    CToken Pu(const char* text) const { return L(text, C::punct); }       // coloured punctuation
    // The slot tells apart operands of one kind within a form, such as destination 0 and source 1.
    // Kinds that occur once in a form leave it at 0.
    CToken Op(O operand, int slot = 0) const
    {
        STokenReader r = Token(STokenReader::EKind::operand).functor;
        r.m_operand = operand;
        r.m_slot = slot;
        return CToken(r);
    }
    CToken E(F form) const
    {
        STokenReader r = Token(STokenReader::EKind::emit).functor;
        r.m_form = form;
        return CToken(r);
    }

    // Copied into each token as it is made, so it has to be set before the constructor body builds
    // the rules.
    CAssembler* m_pAsm;
    // Spirit holds a rule used inside another rule by reference. These members must therefore not
    // move or be copied elsewhere while m_text is in use.
    sp::rule<> m_statement;
    sp::rule<> m_add, m_and, m_call, m_cmp, m_dec, m_div, m_x87, m_inc, m_jump, m_max, m_min;
    sp::rule<> m_mov, m_movps, m_mul, m_push, m_pop, m_rcp, m_ret, m_shl, m_shufps, m_sub, m_xor, m_declare;
};

CGlueRules::CGlueRules(CAssembler* pAsm) : m_pAsm(pAsm)
{
    // These tokens are locals, yet the rules outlive them: Spirit stores such parsers by value
    // inside each rule. That holds for the lane sequence too.
    const CToken semi = Pu(";");
    const CToken X0 = Op(O::xmm, 0);        // destination
    const CToken X1 = Op(O::xmm, 1);        // source, or the register stored
    const CToken N = Op(O::name);
    const CToken I = Op(O::lane);
    const CToken K = Op(O::signedInt);
    const auto lane = Pu("[") >> I >> Pu("]");

    // For addps the register source is tried before the name, so text that reads as a register is
    // encoded as one. The two last forms part after the operand: a table is followed by ";", a
    // name by "[". The first two are whole literals, so "add eax, ebx;" with a blank after the
    // comma does not match the first.
    m_add = (L("add eax,ebx") >> semi >> E(F::addEaxEbx))
          | (L("add esi,eax") >> semi >> E(F::addEsiEax))
          | (Mn("addps") >> X0 >> L(",") >> X1 >> semi >> E(F::addpsReg))
          | (Mn("addps") >> X0 >> L(",") >> N >> semi >> E(F::addpsName))
          | (Mn("add") >> Rg("eax") >> Pu(",") >> Op(O::table) >> semi >> E(F::addEaxTable))
          | (Mn("add") >> Rg("eax") >> Pu(",") >> N >> Pu("[") >> I >> Pu("]") >> semi >> E(F::addEaxLane));

    // "and eax,255;" fails the two andps forms at its fourth character and the memory form at
    // "dword", then matches the last one.
    m_and = (Mn("andps") >> X0 >> L(",") >> X1 >> semi >> E(F::andpsReg))
          | (Mn("andps") >> X0 >> L(",") >> N >> semi >> E(F::andpsName))
          | (L("and dword ptr[eax+") >> Op(O::displacement) >> L("]") >> L(",") >> K >> semi
             >> E(F::andMemEaxImm))
          | (L("and eax") >> Pu(",") >> K >> semi >> E(F::andEaxImm));

    // The semicolon is part of the literal, so "call edi ;" does not match, whereas "push eax ;"
    // does, its semicolon being a token of its own. The dec and inc forms work the same way.
    m_call = (L("call edi;") >> E(F::callEdi))
           | (L("call esi;") >> E(F::callEsi));

    m_cmp = (L("cmp eax,") >> K >> semi >> E(F::cmpEaxImm))
          | (L("cmp ebx,") >> K >> semi >> E(F::cmpEbxImm))
          | (Mn("cmpps") >> X0 >> L(",") >> N >> L(",") >> Op(O::predicate) >> semi >> E(F::cmppsName));

    m_dec = (L("dec eax;") >> E(F::decEax))
          | (L("dec ebx;") >> E(F::decEbx));

    m_div = Mn("divps") >> X0 >> Pu(",") >> X1 >> semi >> E(F::divpsReg);

    // The blank in "fst ", "fstp " and "fistp " belongs to the literal: "fstp v[0];" fails "fst "
    // at its fourth character and goes on to the next form. A tab in that place would not match.
    m_x87 = (L("fadd") >> N >> lane >> semi >> E(F::faddLane))
          | (Mn("fild") >> N >> lane >> semi >> E(F::fildLane))
          | (Mn("fld") >> Pu("[") >> Rg("eax") >> Pu("]") >> semi >> E(F::fldMemEax))
          | (Mn("fld") >> N >> lane >> semi >> E(F::fldLane))
          | (Mn("fst ") >> N >> lane >> semi >> E(F::fstLane))
          | (Mn("fstp ") >> N >> lane >> semi >> E(F::fstpLane))
          | (Mn("fistp ") >> N >> lane >> semi >> E(F::fistpLane));

    m_inc = L("inc [eax];") >> E(F::incMemEax);

    // The target is written as a signed number; no form takes a label.
    m_jump = (L("jnz") >> K >> semi >> E(F::jnz))
           | (L("jz") >> K >> semi >> E(F::jz))
           | (L("jg") >> K >> semi >> E(F::jg))
           | (L("jl") >> K >> semi >> E(F::jl));

    m_max = Mn("maxps") >> X0 >> Pu(",") >> N >> semi >> E(F::maxpsName);
    m_min = Mn("minps") >> X0 >> Pu(",") >> N >> semi >> E(F::minpsName);

    // "mov" with general operands; "mov R,dword ptr[B+J*scale+disp]".
    m_mov = (Mn("mov") >> Rg("eax") >> Pu(",") >> N >> lane >> semi >> E(F::movEaxLane))
          | (Mn("mov") >> N >> lane >> Pu(",") >> L("eax") >> semi >> E(F::movLaneEax))
          | (L("mov ebx,eax") >> semi >> E(F::movEbxEax))
          | (Mn("mov") >> Op(O::pointerReg, 0) >> Pu(",") >> Mn("dword") >> Mn("ptr") >> Pu("[")
             >> Op(O::pointerReg, 1) >> Pu("+") >> Op(O::indexReg, 2) >> Pu("*") >> Op(O::scale)
             >> Pu("+") >> Op(O::displacement) >> Pu("]") >> semi >> E(F::movRegIndexed))
          // No base: an absolute table indexed by J.
          | (Mn("mov") >> Op(O::pointerReg, 0) >> Pu(",") >> Mn("dword") >> Mn("ptr") >> Pu("[")
             >> Op(O::indexReg, 2) >> Pu("*") >> Op(O::scale) >> Pu("+") >> Op(O::displacement) >> Pu("]") >> semi
             >> E(F::movRegAbsIndexed))
          | (L("mov ecx,dword ptr[esp]") >> semi >> E(F::movEcxMemEsp))
          | (L("mov ecx,dword ptr[esp+8]") >> semi >> E(F::movEcxMemEsp8));

    // The packed moves, then the fixed-register "mov" statements; together
    // they are the "mov" group in the order of trial.
    m_movps = (L("movaps") >> L("dword") >> L("ptr") >> L("[") >> L("ebp") >> L("+") >> L("eax") >> L("*")
               >> Op(O::scale) >> L("+") >> Op(O::displacement) >> L("]") >> L(",") >> X1 >> semi
               >> E(F::movapsStoreIndexed))
            | (Mn("movaps") >> X0 >> L(",") >> X1 >> semi >> E(F::movapsReg))
            | (L("movaps dword ptr[esi+") >> K >> L("]") >> L(",") >> X1 >> semi >> E(F::movapsStoreEsi))
            // Absolute addresses (below 2 GB): a cell of another data area.
            | (L("movaps dword ptr[") >> Op(O::displacement) >> L("]") >> L(",") >> X1 >> semi
               >> E(F::movapsStoreAbs))
            | (Mn("movaps") >> X0 >> L(",") >> L("dword ptr[") >> Op(O::displacement) >> L("]") >> semi
               >> E(F::movapsLoadAbs))
            | (Mn("movaps") >> X0 >> L(",") >> N >> semi >> E(F::movapsLoadName))
            | (Mn("movss") >> X0 >> L(",") >> N >> lane >> semi >> E(F::movssLoadLane))
            | (L("movaps") >> N >> L(",") >> X1 >> semi >> E(F::movapsStoreName))
            | (L("mov eax,[eax];") >> E(F::movEaxMemEax))
            | (L("mov eax,") >> K >> semi >> E(F::movEaxImm))
            | (L("mov ebp,") >> K >> semi >> E(F::movEbpImm))
            | (L("mov edi,eax") >> semi >> E(F::movEdiEax))
            | (L("mov edi,") >> K >> semi >> E(F::movEdiImm))
            | (L("mov esi,") >> K >> semi >> E(F::movEsiImm))
            | (L("mov ebp,eax") >> semi >> E(F::movEbpEax))
            | (L("mov ebp,edi") >> semi >> E(F::movEbpEdi))
            | (L("mov ebp,esi") >> semi >> E(F::movEbpEsi));

    m_mul = (Mn("mulps") >> X0 >> L(",") >> X1 >> semi >> E(F::mulpsReg))
          | (Mn("mulps") >> X0 >> L(",") >> N >> semi >> E(F::mulpsName));

    // Five registers have a push form, and m_pop has the same five. Another one, such as edi,
    // matches nothing and ends the parse at that statement.
    m_push = (L("push ebp") >> semi >> E(F::pushEbp))
           | (L("push ecx") >> semi >> E(F::pushEcx))
           | (L("push esi") >> semi >> E(F::pushEsi))
           | (L("push eax") >> semi >> E(F::pushEax))
           | (L("push ebx") >> semi >> E(F::pushEbx));

    m_pop = (L("pop ebp") >> semi >> E(F::popEbp))
          | (L("pop ecx") >> semi >> E(F::popEcx))
          | (L("pop esi") >> semi >> E(F::popEsi))
          | (L("pop eax") >> semi >> E(F::popEax))
          | (L("pop ebx") >> semi >> E(F::popEbx));

    m_rcp = Mn("rcpps") >> X0 >> Pu(",") >> X1 >> semi >> E(F::rcppsReg);
    m_ret = L("ret") >> semi >> E(F::ret);

    // The two forms cannot both match: after the operand the first needs a comma, the second an
    // opening bracket.
    m_shl = (Mn("shl") >> Rg("eax") >> Pu(",") >> K >> semi >> E(F::shlEaxImm))
          | (Mn("shl") >> N >> lane >> Pu(",") >> K >> semi >> E(F::shlLaneImm));

    // K is the lane selector, two bits for each result lane from the lowest up: 0 spreads lane 0
    // over all four, and 27 (binary 00011011) with the same register twice reverses them.
    m_shufps = Mn("shufps") >> X0 >> L(",") >> X1 >> L(",") >> K >> semi >> E(F::shufpsReg);

    // Here the comma is a coloured token, in addps and mulps a plain one; the text matched is the
    // same.
    m_sub = (Mn("subps") >> X0 >> Pu(",") >> X1 >> semi >> E(F::subpsReg))
          | (Mn("subps") >> X0 >> Pu(",") >> N >> semi >> E(F::subpsName));

    m_xor = L("xorps") >> X0 >> L(",") >> X1 >> semi >> E(F::xorpsReg);

    // One name and one value per statement: "float a;" fails at the missing "=", and "float
    // a=1,b=2;" at the comma.
    m_declare = Mn("float") >> Op(O::declName) >> L("=") >> Op(O::real) >> semi >> E(F::declareFloat);

    // m_mov has to stay before m_movps, as both hold "mov" forms. "mov ebp,5;" fails each m_mov
    // form, at the latest where "[" or "dword" is required, and is then taken by "mov ebp," in
    // m_movps.
    m_statement = m_add | m_and | m_call | m_cmp | m_dec | m_div | m_x87 | m_inc | m_jump | m_max | m_min
                | m_mov | m_movps | m_mul | m_push | m_pop | m_rcp | m_ret | m_shl | m_shufps | m_sub | m_xor
                | m_declare;

    // The repetition itself cannot fail: empty text is zero statements, and a statement that does
    // not match ends the loop with the position set back to before it. Code already emitted for
    // earlier statements is not undone.
    m_text = *(Token(STokenReader::EKind::begin) >> m_statement);
}
} // namespace

// True only when the whole text was consumed and nothing stopped the assembler. The stored
// pointers go into the buffer of text, which must stay unchanged during the parse.
bool CAssembler::Parse(const CString& text)
{
    m_pText = text.GetString();
    m_pTextEnd = m_pText + text.GetLength();
    m_error.Empty();

    CGlueRules rules(this);
    const sp::parse_info<const char*> info = sp::parse(m_pText, m_pTextEnd, rules.m_text);
    // Comes before the position check, so a parse stopped from within returns without reaching the
    // no-match message below.
    if (Stopped())
        return false;
    // The loop stops right after the last complete statement. For "ret; " that is position 4, and
    // skipping the blank reaches the end, so trailing white space is no error.
    const char* stop = SkipSpace(info.stop, m_pTextEnd);
    if (stop != m_pTextEnd)
    {
        CString why = "no statement form matches";
        // A hint before stop concerns text that has already been assembled and would mislead; only
        // one at or after the failing statement's start is added.
        if (m_pHintAt && m_pHintAt >= stop)
            why += " (" + m_hint + ")";
        // The position reported is the start of the statement, not the token where a form gave up,
        // since several forms may have failed at different places.
        Fail(stop, why);
        return false;
    }
    return true;
}
