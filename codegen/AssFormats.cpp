// CAssFormats: the colouring grammar of assembly text. It accepts the
// statement forms below and nothing else; it is not the assembler, and a
// text it colours need not assemble.
#include "codegen/ColourGrammar.h"

namespace
{
// A jump target is known when the measuring pass listed it: both names
// trimmed, compared exactly.
bool IsKnownLabel(const CStringArray* pLabelNames, const char* pFirst, const char* pLast)
{
    // Without a list no target is known, so CLabelAction colours them all red.
    if (!pLabelNames)
        return false;
    // The match is a slice of the text with no terminator behind it, so the length has to be
    // passed.
    CString candidate(pFirst, static_cast<int>(pLast - pFirst));
    candidate.Trim();
    for (int i = 0; i < pLabelNames->GetSize(); i++)
    {
        CString name = pLabelNames->GetAt(i);
        name.Trim();
        if (name == candidate)
            return true;
    }
    return false;
}

// Blue for a defined label, red for any other name.
struct CLabelAction
{
    CColourCall* pCall;
    // Borrowed and may be null; a list that is given has to outlive the parse.
    const CStringArray* pLabelNames;

    void operator()(const char* pFirst, const char* pLast) const
    {
        // With a list holding only "loop1", "jnz loop1;" colours its target blue and "jnz loop2;"
        // red. The action runs as soon as the name matches, before the semicolon is tested.
        CSpanAction{ pCall, IsKnownLabel(pLabelNames, pFirst, pLast) ? kBlue : kRed }(pFirst, pLast);
    }
};

// Holds only borrowed pointers; the rules live in the nested definition, which Spirit builds for
// the scanner type in use and enters through start().
class CAssFormats : public sp::grammar<CAssFormats>
{
public:
    CAssFormats(CColourCall* pCall, const CStringArray* pLabelNames) : m_pCall(pCall), m_pLabelNames(pLabelNames) {}

    // The colouring entry; the label offsets are handed over and not read.
    static void ColourText(CString text, CFormatList* pSpans, const CStringArray* pLabelNames,
                           const CDWordArray* /*pLabelOffsets*/)
    {
        // The arguments after the skip grammar go on to the CAssFormats constructor, behind the
        // call pointer.
        RunColouring<CAssFormats>(text, pSpans, CAsmSkipGrammar(true), pLabelNames);
    }

    template <typename ScannerT>
    struct definition
    {
        using rule_t = sp::rule<ScannerT>;

        explicit definition(const CAssFormats& self)
        {
            CColourCall* pCall = self.m_pCall;
            // Has to be set before DefineDeclarations runs, because the actions built there copy
            // this pointer.
            m_pCall = pCall;
            const CColourActions colour(pCall);
            const CSpanAction &magenta = colour.magenta, &blue = colour.blue, &green = colour.green,
                              &black = colour.black, &olive = colour.olive, &maroon = colour.maroon;
            // Both lambdas refer to the local colour set, so they may be used only while this
            // constructor runs. The parsers they return go into the rules by value.
            auto m = [&](const char* text) { return CColourActions::Word(text, magenta); };
            auto reg = [&](const char* text) { return CColourActions::Word(text, blue); };

            comma = Token(sp::ch_p(','))[black];
            semi = Token(sp::ch_p(';'))[black];
            colon = Token(sp::ch_p(':'))[black];
            equals = Token(sp::ch_p('='))[black];
            open = Token(sp::ch_p('['))[black];
            close = Token(sp::ch_p(']'))[black];
            paren = Token(sp::ch_p('('))[black];
            unparen = Token(sp::ch_p(')'))[black];

            r32 = (sp::str_p("eax") | "ebx" | "ecx" | "edx" | "ebp" | "edi")[blue];
            // lexeme_d turns skipping off, so "xmm 0" is refused. Exactly one digit from 0 to 7 is
            // taken: in "xmm10" the rule stops after "xmm1" and the form then fails at the "0".
            xmm = sp::lexeme_d[sp::str_p("xmm") >> sp::range_p('0', '7')][blue];
            // Any letter followed by letters or digits fits, register names included: "xmm1" is a
            // valid var. Forms that take either an xmm register or a var in the same place
            // therefore list the register first, or it would be coloured green as a variable. An
            // underscore ends the name.
            var = (sp::alpha_p >> *sp::alnum_p)[green];
            label = (sp::alpha_p >> *sp::alnum_p)[CLabelAction{ pCall, self.m_pLabelNames }];
            // One range serves three uses: the cmpps predicate, the x87 stack position in st(n)
            // and the element index in name[n]. An 8 in any of these places fails the form.
            digit = Token(sp::range_p('0', '7'))[olive];
            integer = IntegerP()[maroon];
            hex = sp::lexeme_d[sp::str_p("0x") >> +sp::xdigit_p][maroon];
            real = RealP()[olive];
            table = (sp::str_p("sine") | "sawtooth" | "triangle")[olive];
            intOrTable = integer | table;
            memR32 = open >> r32 >> close;
            varD = var >> open >> digit >> close;
            varEax = var >> open >> reg("eax") >> close;

            // Spirit expressions hold rules by reference, so a rule may be used in another before
            // it is assigned, as long as both are set before parsing starts.
            DefineInstructions(m, reg);
            DefineDeclarations(m);

            // The outer action runs after the one inside colon, so blue is applied last, over name
            // and colon together. Unlike a jump target, the name here may begin with a digit.
            labelDefinition = (*sp::alnum_p >> colon)[blue];
            stage = (sp::str_p("stage") >> integer >> semi)[black];
            // The loop ends at the first statement that fits none of the four kinds, and nothing
            // after it is coloured. "stage0;" is first tried as a label definition, fails there
            // for want of a colon, and then matches stage.
            top = *(instruction | declaration | labelDefinition | stage);
        }

        // Every form ends in semi, so a statement without its semicolon does not match.
        // Alternatives are tried in order and the first match wins; colour actions inside a form
        // that fails later have already run by then. Each group is a rule_t, which hides the
        // nested template type of its expression.
        template <typename KeywordT, typename RegisterT>
        void DefineInstructions(KeywordT m, RegisterT reg)
        {
            callForms = m("call") >> r32 >> semi;
            // The register form of cmpps comes first because var would also match "xmm1".
            compareForms = (m("cmp") >> r32 >> comma >> integer >> semi) | (m("cmp") >> r32 >> comma >> r32 >> semi)
                         | (m("cmpps") >> xmm >> comma >> xmm >> comma >> digit >> semi)
                         | (m("cmpps") >> xmm >> comma >> var >> comma >> digit >> semi);
            convertForms = (m("cvtps2dq") >> xmm >> comma >> xmm >> semi) | (m("cvtdq2ps") >> xmm >> comma >> xmm >> semi)
                         | (m("cvtps2dq") >> xmm >> comma >> var >> semi)
                         | (m("cvtdq2ps") >> xmm >> comma >> var >> semi);
            divideForms = (m("divps") >> xmm >> comma >> xmm >> semi) | (m("divps") >> xmm >> comma >> var >> semi);
            // A plain expression, copied by value into each form that uses it, so it may be local.
            // A local rule_t would be held by reference and left dangling when this method
            // returns.
            const auto stD = sp::str_p("st") >> paren >> digit >> unparen;
            // A mnemonic that begins another may come first, since the form still has to reach its
            // semicolon: "fsincos;" fails the fsin form and goes on to its own. The arithmetic
            // forms fadd, fmul and fsub take no operands.
            x87Forms = (m("fld1") >> semi) | (m("fstp") >> stD >> semi) | (m("fld") >> stD >> semi)
                     | (m("f2xm1") >> semi) | (m("fscale") >> semi) | (m("fyl2x") >> semi) | (m("fldlg2") >> semi)
                     | (m("frndint") >> semi) | (m("fprem") >> semi) | (m("fcos") >> semi)
                     | (m("fild") >> varD >> semi) | (m("fistp") >> varD >> semi) | (m("fist") >> varD >> semi)
                     | (m("fld") >> varEax >> semi) | (m("fld") >> varD >> semi) | (m("fild") >> memR32 >> semi)
                     | (m("fld") >> memR32 >> semi) | (m("fstp") >> memR32 >> semi) | (m("fptan") >> semi)
                     | (m("fsin") >> semi) | (m("fsincos") >> semi) | (m("fsub") >> semi)
                     | (m("fstp") >> varEax >> semi) | (m("fstp") >> varD >> semi) | (m("fst") >> varD >> semi)
                     | (m("fxch") >> semi) | (m("fmul") >> semi) | (m("fadd") >> semi);
            incrementForms = m("inc") >> memR32 >> semi;
            // Only jnz also takes a number. The two jnz forms cannot both match, as a label has to
            // begin with a letter.
            jumpForms = (m("jnz") >> label >> semi) | (m("jz") >> label >> semi) | (m("jg") >> label >> semi)
                      | (m("jng") >> label >> semi) | (m("jl") >> label >> semi) | (m("jnl") >> label >> semi)
                      | (m("jnz") >> integer >> semi);
            // Variables are accepted only with an index from 0 to 7. "mov eax, in1[2];" fails the
            // register form at "in1" and matches the varD form, while "mov eax, in1;" fits no
            // form. The only address with a displacement is [ebp+n], and only eax can be loaded
            // from it.
            movForms = (m("movd") >> r32 >> comma >> xmm >> semi) | (m("mov") >> memR32 >> comma >> r32 >> semi)
                     | (m("mov") >> reg("eax") >> comma >> open >> reg("ebp") >> sp::ch_p('+') >> integer >> close >> semi)
                     | (m("mov") >> r32 >> comma >> r32 >> semi) | (m("mov") >> r32 >> comma >> varD >> semi)
                     | (m("mov") >> varD >> comma >> r32 >> semi) | (m("mov") >> r32 >> comma >> intOrTable >> semi)
                     | (m("mov") >> r32 >> comma >> memR32 >> semi)
                     | (m("mov") >> memR32 >> comma >> intOrTable >> semi);
            minMaxForms = (m("minps") >> xmm >> comma >> xmm >> semi) | (m("maxps") >> xmm >> comma >> xmm >> semi)
                        | (m("maxps") >> xmm >> comma >> var >> semi) | (m("minps") >> xmm >> comma >> var >> semi);
            // The form of minps that reads through a register address is here: "minps xmm0,
            // [eax];" fails both minps forms of minMaxForms at the bracket and then reaches this
            // group. The form storing to a plain var comes last because var would also take "xmm0"
            // as the destination of a register move.
            movapsForms = (m("minps") >> xmm >> comma >> memR32 >> semi)
                        | (m("movaps") >> memR32 >> comma >> xmm >> semi)
                        | (m("movaps") >> xmm >> comma >> memR32 >> semi)
                        | (m("movaps") >> varEax >> comma >> xmm >> semi)
                        | (m("movaps") >> xmm >> comma >> varEax >> semi)
                        | (m("movaps") >> xmm >> comma >> xmm >> semi) | (m("movaps") >> xmm >> comma >> var >> semi)
                        | (m("movaps") >> var >> comma >> xmm >> semi);
            packedForms = (m("paddd") >> xmm >> comma >> var >> semi) | (m("pand") >> xmm >> comma >> var >> semi)
                        | (m("pslld") >> xmm >> comma >> integer >> semi);
            multiplyForms = (m("mulps") >> xmm >> comma >> xmm >> semi) | (m("mulps") >> xmm >> comma >> var >> semi);
            orForms = (m("or") >> r32 >> comma >> r32 >> semi) | (m("orps") >> xmm >> comma >> xmm >> semi)
                    | (m("orps") >> xmm >> comma >> var >> semi);
            singleForms = (m("pop") >> r32 >> semi) | (m("push") >> r32 >> semi)
                        | (m("rcpps") >> xmm >> comma >> xmm >> semi) | (m("rdtsc") >> semi) | (m("ret") >> semi)
                        | (m("shl") >> r32 >> comma >> integer >> semi) | (m("shr") >> r32 >> comma >> integer >> semi);
            subtractForms = (m("sub") >> r32 >> comma >> intOrTable >> semi) | (m("sub") >> r32 >> comma >> r32 >> semi)
                          | (m("subps") >> xmm >> comma >> xmm >> semi) | (m("subps") >> xmm >> comma >> var >> semi);
            // The shuffle mask is an integer, not a digit, so it is not held to 0..7.
            rootShuffleForms = (m("sqrtps") >> xmm >> comma >> xmm >> semi)
                             | (m("shufps") >> xmm >> comma >> xmm >> comma >> integer >> semi);
            // add accepts an indexed variable as its source; sub has no such form.
            addForms = (m("addps") >> xmm >> comma >> xmm >> semi) | (m("addps") >> xmm >> comma >> var >> semi)
                     | (m("add") >> r32 >> comma >> r32 >> semi) | (m("add") >> r32 >> comma >> intOrTable >> semi)
                     | (m("add") >> r32 >> comma >> varD >> semi);
            // hex precedes integer because the inner choice is final once one side matches; it is
            // not retried when the semicolon then fails.
            andForms = (m("andps") >> xmm >> comma >> xmm >> semi) | (m("andps") >> xmm >> comma >> var >> semi)
                     | (m("andnps") >> xmm >> comma >> xmm >> semi)
                     | (m("and") >> r32 >> comma >> (hex | integer) >> semi);
            // A new group has to be listed here as well as defined, or its forms are never tried.
            instruction = callForms | compareForms | convertForms | divideForms | x87Forms | incrementForms | jumpForms
                        | movForms | minMaxForms | movapsForms | packedForms | multiplyForms | orForms | singleForms
                        | subtractForms | rootShuffleForms | addForms | andForms;
        }

        template <typename KeywordT>
        void DefineDeclarations(KeywordT m)
        {
            inputKind = (sp::str_p("streamin") | "polyin" | "monoin" | "polyboolin" | "streamboolin" | "memin");
            outputKind = (sp::str_p("streamout") | "polyout" | "monoout" | "polyboolout" | "streamboolout");
            // Names are not recorded, so instructions may use a var that was never declared. An
            // array may go without a start value, as in "float buf[4];", or take a constant or a
            // rand pair, as in "float buf[4]=rand(0.0,1.0);". A scalar float needs its value:
            // "float x;" does not match. Each statement declares one name.
            declaration = (m("int") >> var >> equals >> (table | integer) >> semi)
                        | (inputKind[CSpanAction{ m_pCall, kMagenta }] >> var >> semi)
                        | (outputKind[CSpanAction{ m_pCall, kMagenta }] >> var >> semi)
                        | (m("float") >> var >> open >> integer >> close
                           >> (semi | (equals >> real >> semi)
                               | (equals >> sp::str_p("rand") >> paren >> real >> comma >> real >> unparen >> semi)))
                        | (m("float") >> var >> equals >> real >> semi);
        }

        const rule_t& start() const { return top; }

        CColourCall* m_pCall = nullptr;
        // The rules have to be members: expressions refer to them by address, so they must live as
        // long as the definition that is parsing.
        rule_t top, instruction, declaration, labelDefinition, stage;
        rule_t comma, semi, colon, equals, open, close, paren, unparen;
        rule_t r32, xmm, var, label, digit, integer, hex, real, table, intOrTable, memR32, varD, varEax;
        rule_t inputKind, outputKind;
        rule_t callForms, compareForms, convertForms, divideForms, x87Forms, incrementForms, jumpForms, movForms;
        rule_t minMaxForms, movapsForms, packedForms, multiplyForms, orForms, singleForms, subtractForms;
        rule_t rootShuffleForms, addForms, andForms;
    };

private:
    CColourCall* m_pCall;
    const CStringArray* m_pLabelNames;
};
} // namespace

// The label list is read only during this call, and null is accepted for it. The offsets are not
// used.
void FormatAssText(CString text, CFormatList* pSpans, const CStringArray* pLabelNames, const CDWordArray* pLabelOffsets)
{
    CAssFormats::ColourText(text, pSpans, pLabelNames, pLabelOffsets);
}
