// The code language compiler: the `calculator` grammar with its actions and
// the text each action emits. Code is written while parsing; nothing is
// undone when an enclosing alternative later fails.
#include "codegen/AssEasyCode.h"

#include "asm/SkipGrammar.h"

#include <boost/spirit/include/classic_functor_parser.hpp>
#include "audio/Synth.h"
#include "platform/crt/CrtFormat.h"
#include "platform/crt/CrtNumber.h"
#include "settings/ProcessFlags.h"

#include <cstdarg>
#include <string>
#include <vector>

namespace
{
// Turns code-language source into assembly text in a single parse. The grammar's actions call back
// into the compiler, which keeps a stack of operand texts with the newest at index 0: names and
// constants are pushed, and operators and functions replace them with the register that holds
// their result. An assignment stores the remaining operand, then frees the registers and empties
// the stack. Declarations and flags gathered on the way are put in front of the code at the end,
// since only then is it known what the code uses.
constexpr int kRegisterCount = 8;
// Stands for no free register. Reserve ignores it, and so does ReleaseRegister, which reads the
// last digit of "xmm999" as 9, outside 0 to 7.
constexpr int kNoRegister = 999;

// Operands are plain text with no type beside them, so this prefix alone decides whether code
// works in place or loads a register first.
bool IsRegister(const CString& operand)
{
    return operand.Left(3) == "xmm";
}

CString RegisterName(int reg)
{
    CString name;
    name.Format("xmm%d", reg);
    return name;
}

// The digit that ends the operand ("xmm5" gives 5); -1 when there is none.
int RegisterNumber(const CString& operand)
{
    if (operand.IsEmpty())
        return -1;
    // Use the result only for an operand that passes IsRegister: a variable called gain3 would
    // give 3 here.
    const char last = operand[operand.GetLength() - 1];
    return (last >= '0' && last <= '9') ? last - '0' : -1;
}

// A matched range can carry blanks at its ends. Names must be trimmed alike wherever they are
// stored or compared, or one variable would appear under two texts.
CString Trimmed(const char* pFirst, const char* pLast)
{
    CString text(std::string(pFirst, pLast).c_str());
    text.Trim();
    return text;
}

// A name table: the longest declared name that is a prefix of the rest of
// the text, with no test of what follows.
struct CNameTable
{
    std::vector<std::string> m_names;

    // A name can arrive twice: for "float x;" arrayItem adds x, fails at the missing bracket, and
    // scalarItem adds it again. The table keeps one entry.
    void Add(const CString& name)
    {
        for (const std::string& n : m_names)
            if (n == name.GetString())
                return;
        m_names.emplace_back(name.GetString());
    }
    // With in and in2 declared, the text "in2*3" gives 3, not 2. The result is -1 when no name
    // fits. The length test precedes compare so that it never reads past pEnd.
    int Longest(const char* p, const char* pEnd) const
    {
        int best = -1;
        for (const std::string& n : m_names)
        {
            const int length = static_cast<int>(n.size());
            if (length > best && pEnd - p >= length && n.compare(0, n.size(), p, n.size()) == 0)
                best = length;
        }
        return best;
    }
};

// Matches a name of pTable, after the skipper; with pShadow, only where
// pShadow does not match at equal or greater length (array reads: a float
// scalar is in both tables and is no array).
struct CNameMatch
{
    using result_t = sp::nil_t;
    const CNameTable* m_pTable;
    const CNameTable* m_pShadow;

    template <typename ScannerT>
    std::ptrdiff_t operator()(const ScannerT& scan, result_t&) const
    {
        // Taken before the skipper runs, so the returned match length covers the skipped blanks as
        // well as the name.
        const char* const pStart = scan.first;
        scan.skip(scan);
        const int length = m_pTable->Longest(scan.first, scan.last);
        if (length <= 0)
            return -1;
        // With array buf and scalar buf2, the text "buf2" matches 4 characters in both tables and
        // is refused. With array buf2 and scalar buf it is 4 against 3, and the array wins.
        if (m_pShadow && m_pShadow->Longest(scan.first, scan.last) >= length)
            return -1;
        scan.first += length;
        return scan.first - pStart;
    }
};

using NameParser = sp::functor_parser<CNameMatch>;

// Binds an action to the compiler: (first, last) actions and plain ones.
struct CText
{
    CAssEasyCode* c;
    void (CAssEasyCode::*m_pFn)(const char*, const char*);
    void operator()(const char* f, const char* l) const { (c->*m_pFn)(f, l); }
};
// Two call forms are needed: a single-character parser passes its action the character, while a
// sequence passes the two ends of its text. Both are ignored here.
struct CDo
{
    CAssEasyCode* c;
    void (CAssEasyCode::*m_pFn)();
    template <typename T>
    void operator()(T) const { (c->*m_pFn)(); }
    void operator()(const char*, const char*) const { (c->*m_pFn)(); }
};
struct CBinary
{
    CAssEasyCode* c;
    const char* m_pMnemonic;
    const char* m_pPredicate;
    void operator()(const char*, const char*) const { c->BinaryOperator(m_pMnemonic, m_pPredicate); }
};
struct CFunction
{
    CAssEasyCode* c;
    const char* m_pName;
    void operator()(const char*, const char*) const { c->Function(m_pName); }
};

// Holds the name tables that the parse itself fills, so a declaration changes how the text after
// it is recognised. Compile makes a new object for each source; names of an earlier text would
// otherwise still match.
class CCalculator : public sp::grammar<CCalculator>
{
public:
    explicit CCalculator(CAssEasyCode& compiler) : m_c(compiler) {}

    template <typename ScannerT>
    struct definition
    {
        using Rule = sp::rule<ScannerT>;

        explicit definition(const CCalculator& self)
        {
            CAssEasyCode* c = &self.m_c;
            // The definition receives the grammar as const, yet the declaration actions must add
            // names while the parse runs. The object made in Compile is not const, which makes the
            // cast valid.
            CCalculator& g = const_cast<CCalculator&>(self);
            const NameParser scalarName(CNameMatch{ &g.m_scalars, nullptr });
            const NameParser indexName(CNameMatch{ &g.m_indexables, nullptr });
            const NameParser arrayName(CNameMatch{ &g.m_indexables, &g.m_scalars });

            name = sp::lexeme_d[(sp::range_p('a', 'z') | sp::range_p('A', 'Z'))
                                >> *(sp::range_p('a', 'z') | sp::range_p('A', 'Z') | sp::range_p('0', '9') | '_')];
            // The sign belongs to the number and must touch it, so "a*-2" parses. There is no
            // unary minus for names: "-a" is not a factor.
            number = sp::lexeme_d[!(sp::ch_p('+') | '-')
                                  >> ((+sp::digit_p >> !('.' >> *sp::digit_p)) | ('.' >> +sp::digit_p))
                                  >> !((sp::ch_p('e') | 'E') >> !(sp::ch_p('+') | '-') >> +sp::digit_p)];
            integer = sp::int_p[([c](int n) { c->m_nLastInt = n; })];

            const CText streamDecl{ c, &CAssEasyCode::DeclareStream };
            auto streamName = [&g](const char* f, const char* l) { g.m_scalars.Add(Trimmed(f, l)); };
            // Stream names go into m_scalars only, so they can be read and assigned by name but
            // not with an index.
            inputDecl = ((sp::str_p("streamin") | "polyin" | "monoin" | "polyboolin" | "streamboolin")
                         >> name[streamName] >> ';')[streamDecl];
            outputDecl = ((sp::str_p("streamout") | "polyout" | "monoout" | "polyboolout" | "streamboolout")
                          >> name[streamName] >> ';')[streamDecl];

            auto declName = [c, &g](const char* f, const char* l)
            {
                c->m_sLastName = Trimmed(f, l);
                g.m_indexables.Add(c->m_sLastName);
            };
            // A float scalar enters both tables: it is read and assigned by name, and may also be
            // the target of an indexed assignment.
            auto scalarDeclName = [c, &g](const char* f, const char* l)
            {
                c->m_sLastName = Trimmed(f, l);
                g.m_indexables.Add(c->m_sLastName);
                g.m_scalars.Add(c->m_sLastName);
            };
            auto lastReal = [c](const char* f, const char* l)
            { c->m_fLastReal = static_cast<float>(CrtAtof(std::string(f, l).c_str())); };
            auto fill = [c](const char* f, const char* l)
            {
                c->m_fFillValue = static_cast<float>(CrtAtof(std::string(f, l).c_str()));
                c->m_nInitMode = 1;
            };
            auto randLow = [c](const char* f, const char* l)
            { c->m_fRandLow = static_cast<float>(CrtAtof(std::string(f, l).c_str())); };
            auto randHigh = [c](const char* f, const char* l)
            {
                c->m_fRandHigh = static_cast<float>(CrtAtof(std::string(f, l).c_str()));
                c->m_nInitMode = 2;
            };
            // For "float buf[8]" this declares bufmax with the value 7, the upper limit that
            // ConvertIndex names when it clamps an index into buf.
            auto arrayDone = [c](const char*, const char*)
            {
                // A size below 1 would make the clamp reach outside: one element.
                const int size = c->m_nLastInt < 1 ? 1 : c->m_nLastInt;
                c->DeclareFloat(c->m_sLastName + "max", static_cast<float>(size - 1));
                c->DeclareArray(c->m_sLastName, size);
            };
            auto scalarDone = [c](const char*, const char*) { c->DeclareFloat(c->m_sLastName, c->m_fLastReal); };
            auto zeroReal = [c](const char*, const char*) { c->m_fLastReal = 0.0f; };

            arrayInit = (sp::ch_p('=') >> "rand" >> '(' >> number[randLow] >> ',' >> number[randHigh] >> ')')
                      | (sp::ch_p('=') >> number[fill]);
            arrayItem = (name[declName] >> '[' >> integer >> ']' >> !arrayInit)[arrayDone];
            // The empty alternative must reset m_fLastReal, which still holds the previous item's
            // value: "float a=2,b;" declares b as 0, not 2.
            scalarItem = (name[scalarDeclName] >> ((sp::ch_p('=') >> number[lastReal]) | sp::eps_p[zeroReal]))[scalarDone];
            floatDecl = sp::str_p("float") >> (arrayItem | scalarItem) >> *(',' >> (arrayItem | scalarItem)) >> ';';

            auto fn = [c](const char* pName) { return CFunction{ c, pName }; };
            // Each action fires after the closing parenthesis, when the arguments have already
            // been compiled. For two arguments the second is then operand 0 and the first operand
            // 1.
            functionCall =
                  (sp::str_p("pow") >> '(' >> expression >> ',' >> expression >> ')')[fn("pow")]
                | (sp::str_p("sign") >> '(' >> expression >> ')')[fn("sign")]
                | (sp::str_p("abs") >> '(' >> expression >> ')')[fn("abs")]
                | (sp::str_p("exp") >> '(' >> expression >> ')')[fn("exp")]
                | (sp::str_p("sqrt") >> '(' >> expression >> ')')[fn("sqrt")]
                | (sp::str_p("log10") >> '(' >> expression >> ')')[fn("log10")]
                | (sp::str_p("rndint") >> '(' >> expression >> ')')[fn("rndint")]
                | (sp::str_p("int") >> '(' >> expression >> ')')[fn("int")]
                | (sp::str_p("sin1") >> '(' >> expression >> ')')[fn("sin1")]
                | (sp::str_p("cos1") >> '(' >> expression >> ')')[fn("cos1")]
                | (sp::str_p("tan1") >> '(' >> expression >> ')')[fn("tan1")]
                | (sp::str_p("max") >> '(' >> expression >> ',' >> expression >> ')')[fn("max")]
                | (sp::str_p("min") >> '(' >> expression >> ',' >> expression >> ')')[fn("min")];

            // The array's name is stacked at the opening bracket and taken off at the closing one.
            // In a[b[i]] the stack holds a, then b, so the inner bracket finishes b first.
            arrayRead = (arrayName >> '[')[CText{ c, &CAssEasyCode::BeginArrayRead }]
                        >> expression >> sp::ch_p(']')[CDo{ c, &CAssEasyCode::EndArrayRead }];
            // The order of alternatives matters because names match as prefixes. With a variable m
            // declared, "max(a,b)" would be read as m if names came before functions; with scalar
            // buf and array buf2, "buf2[0]" would be read as buf if scalarName came before
            // arrayRead.
            factor = functionCall
                   | number[CText{ c, &CAssEasyCode::PushConstant }]
                   | arrayRead
                   | scalarName[CText{ c, &CAssEasyCode::PushName }]
                   | ('(' >> expression >> ')');

            auto op = [c](const char* pMnemonic, const char* pPredicate = "") { return CBinary{ c, pMnemonic, pPredicate }; };
            // These operators share one level, grouped from the left and binding tighter than +
            // and -: "a+b<c" means a+(b<c), while "a>b&c" means (a>b)&c. Comparisons yield a mask
            // per lane, all ones or all zeros, so (a>b)&c gives c or 0. On "<=" the "<"
            // alternative fails, as "=" starts no factor, and the later one gets its turn.
            term = factor
                >> *(  (sp::ch_p('%') >> factor)[CDo{ c, &CAssEasyCode::Remainder }]
                     | (sp::ch_p('*') >> factor)[op("mulps")]
                     | (sp::ch_p('/') >> factor)[op("divps")]
                     | (sp::ch_p('&') >> factor)[op("andps")]
                     | (sp::ch_p('|') >> factor)[op("orps")]
                     | (sp::ch_p('<') >> factor)[op("cmpps", ",1")]
                     | (sp::str_p("<=") >> factor)[op("cmpps", ",2")]
                     | (sp::ch_p('>') >> factor)[op("cmpps", ",6")]
                     | (sp::str_p(">=") >> factor)[op("cmpps", ",5")]
                     | (sp::str_p("==") >> factor)[op("cmpps", ",0")]
                     | (sp::str_p("!=") >> factor)[op("cmpps", ",4")]);
            // The action fires after each right-hand term, so "a-b-c" subtracts b before c.
            expression = term >> *((sp::ch_p('+') >> term)[op("addps")] | (sp::ch_p('-') >> term)[op("subps")]);

            const CText assignTarget{ c, &CAssEasyCode::SetAssignTarget };
            // The store is emitted at the semicolon, when the value has been compiled down to
            // operand 0.
            scalarAssignment = scalarName[assignTarget] >> '=' >> expression
                             >> sp::ch_p(';')[CDo{ c, &CAssEasyCode::FinishScalarAssignment }];
            // For "x[2]=1;" with a scalar x, the alternative above has already set the target
            // before failing at the bracket. That does no harm, since the same name is set again
            // here.
            elementAssignment = indexName[assignTarget] >> '[' >> expression >> ']' >> '=' >> expression
                              >> sp::ch_p(';')[CDo{ c, &CAssEasyCode::FinishElementAssignment }];
            statement = scalarAssignment | elementAssignment;

            // A hop or loop body takes statements only, so neither kind nests. The single count,
            // the saved code and the "label minus one" in the close actions all depend on this.
            hopBlock = sp::str_p("hop") >> '(' >> sp::int_p[([c](int n) { c->m_nHopCount = n; })]
                     >> sp::ch_p(')')[CDo{ c, &CAssEasyCode::HopOpen }] >> '{' >> *statement
                     >> sp::ch_p('}')[CDo{ c, &CAssEasyCode::HopClose }];
            loopBlock = sp::str_p("loop") >> '(' >> sp::int_p[([c](int n) { c->m_nLoopCount = n; })]
                      >> sp::ch_p(')')[CDo{ c, &CAssEasyCode::LoopOpen }] >> '{' >> *statement
                      >> sp::ch_p('}')[CDo{ c, &CAssEasyCode::LoopClose }];
            stageBlock = sp::str_p("stage") >> '(' >> sp::range_p('0', '3')[([c](char d) { c->m_nStage = d - '0'; })]
                       >> sp::ch_p(')')[CDo{ c, &CAssEasyCode::StageOpen }] >> '{'
                       >> *(statement | hopBlock | loopBlock)
                       >> sp::ch_p('}')[CDo{ c, &CAssEasyCode::StageClose }];

            // Declarations come before all code, so both name tables are complete when the first
            // statement is matched.
            program = *(floatDecl | inputDecl | outputDecl) >> *(stageBlock | statement | hopBlock | loopBlock);
        }
        const Rule& start() const { return program; }

        Rule name, number, integer, inputDecl, outputDecl, arrayInit, arrayItem, scalarItem, floatDecl;
        Rule functionCall, arrayRead, factor, term, expression;
        Rule scalarAssignment, elementAssignment, statement, hopBlock, loopBlock, stageBlock, program;
    };

    CAssEasyCode& m_c;
    CNameTable m_scalars;      // stream inputs and outputs, float scalars
    CNameTable m_indexables;   // arrays and float scalars
};

}

// ---- compile ----

CString CAssEasyCode::Compile(const CString& source)
{
    Reset();
    CCalculator calculator(*this);
    const CAsmSkipGrammar skipper(true);
    const char* const pFirst = source.GetString();
    sp::parse(pFirst, pFirst + source.GetLength(), calculator, skipper);

    CString out = m_sHeader;
    // Helper variables are declared only when flagged. Any routine that writes one of these names
    // into the code must also set its flag, or the assembly text would use an undeclared variable.
    const struct { bool flag; const char* line; } prelude[] = {
        { m_bUseE, "float vqIntVarE=2.71828183;\r\n" },
        { m_bUseHalf, "float vqIntVarHalf=0.5;\r\n" },
        { m_bUseOne, "float vqIntVarOne=1.0;\r\n" },
        { m_bUseTwo, "float vqIntVarTwo=2.0;\r\n" },
        { m_bUseTemp3, "float vqIntVarTemp3=0.0;\r\n" },
        { m_bUseTemp, "float vqIntVarTemp=0.0;\r\n" },
        { m_bUseTemp2, "float vqIntVarTemp2=0.0;\r\n" },
        { m_bUseArrayIndex, "int vqIntVarArrayIndex=0;\r\n" },
        { m_bUseZero, "float vqIntVarZero=0;\r\n" },
    };
    for (const auto& line : prelude)
        if (line.flag)
            out += line.line;
    for (int i = 0; i < m_aFloatNames.GetSize(); i++)
        out += "float " + m_aFloatNames[i] + "=" + m_aFloatValues[i] + ";\r\n";
    for (int i = 0; i < m_aArrayNames.GetSize(); i++)
        out += "float " + m_aArrayNames[i] + "[" + m_aArraySizes[i] + "]" + m_aArrayInits[i] + ";\r\n";
    out += m_sCode;
    return out;
}

// The same object compiles one text after another, so lists, flags and code of the last text must
// go. True means free in m_bRegFree.
void CAssEasyCode::Reset()
{
    *this = CAssEasyCode();
    for (bool& free : m_bRegFree)
        free = true;
}

void CAssEasyCode::Emit(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    m_sCode += CrtFormatV(fmt, args).c_str();
    va_end(args);
}

CString CAssEasyCode::FormatNumber(const char* fmt, const char* exactFmt, float value) const
{
    return CString(CrtFormatOne(IsDisplayExactFloats() ? exactFmt : fmt, static_cast<double>(value)).c_str());
}

// ---- declarations ----

CString CAssEasyCode::ConstantName(float value) const
{
    // The point and the signs cannot stand in a name, so letters replace them: 1.5 becomes F1P5
    // and -0.5 becomes FM0P5.
    CString name = FormatNumber("F%g", "F%.8g", value);
    name.Replace('.', 'P');
    name.Replace('-', 'M');
    name.Replace('+', 'A');
    return name;
}

void CAssEasyCode::DeclareConstant(float value)
{
    DeclareFloat(ConstantName(value), value);
}

void CAssEasyCode::DeclareFloat(const CString& name, float value)
{
    // The first declaration of a name wins. This lets every use of a constant call DeclareConstant
    // without checking, and the output still declares it once.
    for (int i = 0; i < m_aFloatNames.GetSize(); i++)
        if (m_aFloatNames[i] == name)
            return;
    m_aFloatNames.Add(name);
    m_aFloatValues.Add(FormatNumber("%g", "%.8g", value));
}

void CAssEasyCode::DeclareArray(const CString& name, int size)
{
    // As with floats, a repeated name keeps its first size and initialiser.
    if (IsArray(name))
        return;
    CString sizeText;
    sizeText.Format("%d", size);
    CString init;
    if (m_nInitMode == 1)
        init = FormatNumber("=%g", "=%.8g", m_fFillValue);
    else if (m_nInitMode == 2)
        init = CString(CrtFormat(IsDisplayExactFloats() ? "=rand(%.8g,%.8g)" : "=rand(%g,%g)",
                                 static_cast<double>(m_fRandLow), static_cast<double>(m_fRandHigh)).c_str());
    m_aArrayNames.Add(name);
    m_aArraySizes.Add(sizeText);
    m_aArrayInits.Add(init);
}

void CAssEasyCode::DeclareStream(const char* pFirst, const char* pLast)
{
    // Copied exactly as written, inner blanks and comments included.
    m_sHeader += CString(std::string(pFirst, pLast).c_str());
}

bool CAssEasyCode::IsArray(const CString& name) const
{
    for (int i = 0; i < m_aArrayNames.GetSize(); i++)
        if (m_aArrayNames[i] == name)
            return true;
    return false;
}

// ---- registers and operands ----

int CAssEasyCode::AllocRegister() const
{
    // Finds the lowest free register but does not take it. The caller must Reserve it before the
    // next AllocRegister, or both calls return the same number.
    for (int i = 0; i < kRegisterCount; i++)
        if (m_bRegFree[i])
            return i;
    return kNoRegister;
}

void CAssEasyCode::Reserve(int reg)
{
    if (reg >= 0 && reg < kRegisterCount)
        m_bRegFree[reg] = false;
}

void CAssEasyCode::ReleaseRegister(const CString& operand)
{
    const int reg = RegisterNumber(operand);
    if (reg >= 0 && reg < kRegisterCount)
        m_bRegFree[reg] = true;
}

void CAssEasyCode::ReleaseAllRegisters()
{
    for (bool& free : m_bRegFree)
        free = true;
}

CString CAssEasyCode::Operand(int index) const
{
    // A missing entry reads as an empty text rather than an access outside the array.
    return index < m_aOperands.GetSize() ? m_aOperands[index] : CString();
}

void CAssEasyCode::ReplaceTop(int reg)
{
    if (m_aOperands.GetSize() == 0)
        m_aOperands.Add(RegisterName(reg));
    else
        m_aOperands[0] = RegisterName(reg);
}

void CAssEasyCode::Pop()
{
    if (m_aOperands.GetSize() > 0)
        m_aOperands.RemoveAt(0);
}

void CAssEasyCode::PushName(const char* pFirst, const char* pLast)
{
    m_aOperands.InsertAt(0, Trimmed(pFirst, pLast));
}

void CAssEasyCode::PushConstant(const char* pFirst, const char* pLast)
{
    // The source spelling is dropped here: 2, 2.0 and 2e0 all become the operand F2.
    const float value = static_cast<float>(CrtAtof(std::string(pFirst, pLast).c_str()));
    DeclareConstant(value);
    m_aOperands.InsertAt(0, ConstantName(value));
}

// ---- expressions ----

void CAssEasyCode::BinaryOperator(const char* pMnemonic, const char* pPredicate)
{
    // Operand 1 was pushed first and is the left side. Example "a=b*2+c;": the stack b, F2 gives
    // "movaps xmm0,b; mulps xmm0,F2"; then xmm0 and c give "movaps xmm1,xmm0; addps xmm1,c", and
    // xmm1 is left for the assignment.
    const CString left = Operand(1);
    const CString right = Operand(0);
    if (IsRegister(left) && IsRegister(right))
    {
        // The result stays in the left register, so popping the right entry brings it to the top
        // of the stack.
        Emit("%s %s,%s%s;\r\n", pMnemonic, left.GetString(), right.GetString(), pPredicate);
        ReleaseRegister(right);
        Pop();
        return;
    }
    // The left side is loaded first because subps, divps and the ordered comparisons depend on the
    // order. A free register is used so that a right side held in a register is still intact when
    // the second instruction reads it.
    const int n = AllocRegister();
    Emit("movaps xmm%d,%s;\r\n%s xmm%d,%s%s;\r\n", n, left.GetString(), pMnemonic, n, right.GetString(), pPredicate);
    CombineTop(n);
}

void CAssEasyCode::Remainder()
{
    m_bUseTemp = true;
    m_bUseTemp2 = true;
    // The divisor is loaded first so that the dividend ends on top, where fprem expects it. The
    // remainder takes the sign of the dividend: 7%3 gives 1 and -7%3 gives -1. The last fstp drops
    // the divisor, leaving the x87 stack level for the next lane.
    LaneBinary("fld vqIntVarTemp2[%d];\r\nfld vqIntVarTemp[%d];\r\nfprem;\r\nfstp vqIntVarTemp[%d];\r\nfstp st(0);\r\n",
               "vqIntVarTemp");
}

// Entry 1 to vqIntVarTemp, entry 0 to vqIntVarTemp2, the lane pattern,
// then the result variable into the left register or a new one.
void CAssEasyCode::LaneBinary(const char* lanePattern, const char* pResult)
{
    const CString left = Operand(1);
    const CString right = Operand(0);
    if (IsRegister(left) && IsRegister(right))
    {
        // x87 instructions cannot read xmm registers, so both sides go through memory and are
        // handled one lane at a time.
        Emit("movaps vqIntVarTemp,%s;\r\nmovaps vqIntVarTemp2,%s;\r\n", left.GetString(), right.GetString());
        EmitLanes(lanePattern);
        Emit("movaps %s,%s;\r\n", left.GetString(), pResult);
        ReleaseRegister(right);
        Pop();
        return;
    }
    const int n = AllocRegister();
    // One register carries both sides in turn, since movaps cannot copy memory to memory. It must
    // be a free one, because the right side may itself be a register and is read after the first
    // load.
    Emit("movaps xmm%d,%s;\r\nmovaps vqIntVarTemp,xmm%d;\r\nmovaps xmm%d,%s;\r\nmovaps vqIntVarTemp2,xmm%d;\r\n", n,
         left.GetString(), n, n, right.GetString(), n);
    EmitLanes(lanePattern);
    Emit("movaps xmm%d,%s;\r\n", n, pResult);
    CombineTop(n);
}

// Turns the two operands of a finished operation into one: entry 1 is dropped, then entry 0
// becomes the result register. Reserving it here completes the AllocRegister of the callers.
void CAssEasyCode::CombineTop(int reg)
{
    Reserve(reg);
    if (m_aOperands.GetSize() > 1)
        m_aOperands.RemoveAt(1);
    ReplaceTop(reg);
}

void CAssEasyCode::SetAssignTarget(const char* pFirst, const char* pLast)
{
    m_sAssignVar = Trimmed(pFirst, pLast);
}

void CAssEasyCode::FinishScalarAssignment()
{
    const CString value = Operand(0);
    Emit("//Assignment> sLeft=%s\r\n", value.GetString());
    if (IsRegister(value))
    {
        Emit("movaps %s,%s;\r\n", m_sAssignVar.GetString(), value.GetString());
    }
    else
    {
        // Neither side is a register, as in "a=b;", so the value passes through one. It needs no
        // Reserve because the statement ends here.
        const int n = AllocRegister();
        Emit("movaps xmm%d,%s;\r\nmovaps %s,xmm%d;\r\n", n, value.GetString(), m_sAssignVar.GetString(), n);
    }
    // No register value outlives its statement, so this also gives back those that intermediate
    // results still hold.
    ReleaseAllRegisters();
    m_aOperands.RemoveAll();
}

// ---- functions ----

void CAssEasyCode::EmitLanes(const char* pattern)
{
    // Every "%d" of the pattern is the lane.
    for (int lane = 0; lane < 4; lane++)
    {
        // Text replacement instead of Emit: the patterns hold differing numbers of "%d", and each
        // of them takes the same lane.
        CString text(pattern);
        text.Replace("%d", CString(static_cast<char>('0' + lane)));
        m_sCode += text;
    }
}

void CAssEasyCode::EmitTableLookup(int reg, const CString& operand, bool cosine)
{
    // One full period is 1.0, mapped to 65536 table steps: 0.25 gives index 16384. The cosine adds
    // that quarter period first, so cos1(0) reads the same entry as sin1(0.25).
    Emit("movaps xmm%d,%s;\r\nmulps xmm%d,%s;\r\n", reg, operand.GetString(), reg, ConstantName(65536.0f).GetString());
    if (cosine)
        Emit("addps xmm%d,%s;\r\n", reg, ConstantName(16384.0f).GetString());
    Emit("movaps vqIntVarTemp,xmm%d;\r\n", reg);
    // fistp leaves an integer in the lane, and masking it wraps any period: -0.25 gives -16384,
    // which becomes 49152. The shift by 2 turns the index into a byte offset for 4-byte floats.
    // eax is overwritten without being saved.
    EmitLanes("fld vqIntVarTemp[%d];\r\nfistp vqIntVarTemp[%d];\r\nmov eax,vqIntVarTemp[%d];\r\nand eax,65535;\r\n"
              "shl eax,2;\r\nadd eax,sine;\r\nfld [eax];\r\nfstp vqIntVarTemp[%d];\r\n");
}

// Runs the lane pattern over the top operand through vqIntVarTemp; the
// result replaces the top (in place for a register).
void CAssEasyCode::EmitLaneFunction(const char* lanePattern)
{
    m_bUseTemp = true;
    const CString x = Operand(0);
    if (IsRegister(x))
    {
        // A register operand serves as source and destination, so the stack entry already names
        // the result and needs no change.
        Emit("movaps vqIntVarTemp,%s;\r\n", x.GetString());
        EmitLanes(lanePattern);
        Emit("movaps %s,vqIntVarTemp;\r\n", x.GetString());
        return;
    }
    const int n = AllocRegister();
    Reserve(n);
    Emit("movaps xmm%d,%s;\r\nmovaps vqIntVarTemp,xmm%d;\r\n", n, x.GetString(), n);
    EmitLanes(lanePattern);
    Emit("movaps xmm%d,vqIntVarTemp;\r\n", n);
    ReplaceTop(n);
}

void CAssEasyCode::Function(const char* pName)
{
    const std::string name(pName);
    const CString x = Operand(0);
    // Computes x to the power y as 2 to the power p, with p = y*log2(x), x in vqIntVarTemp and y
    // in vqIntVarTemp2. f2xm1 accepts only -1 to 1, so p is split: p-0.5 is rounded to a whole
    // part and the rest goes to f2xm1. For p = 3.3, 2.8 rounds to 3 and the rest is 0.3; fscale
    // supplies 8, which multiplies 2 to the power 0.3.
    const char* const powerLanes =
        "fld vqIntVarTemp2[%d];\r\nfld vqIntVarTemp[%d];\r\nfyl2x;\r\nfld st(0);\r\nfld vqIntVarHalf[%d];\r\nfsub;\r\n"
        "frndint;\r\nfxch;\r\nfld st(1);\r\nfsub;\r\nf2xm1;\r\nfld1;\r\nfadd;\r\nfxch;\r\nfld1;\r\nfscale;\r\n"
        "fstp st(1);\r\nfmul;\r\nfstp vqIntVarTemp3[%d];\r\n";
    if (name == "sin1" || name == "cos1")
    {
        const bool cosine = name == "cos1";
        DeclareConstant(65536.0f);
        if (cosine)
            DeclareConstant(16384.0f);
        m_bUseTemp = true;
        const int n = AllocRegister();
        Reserve(n);
        EmitTableLookup(n, x, cosine);
        if (IsRegister(x))
        {
            Emit("movaps %s,vqIntVarTemp;\r\n", x.GetString());
        }
        else
        {
            Emit("movaps xmm%d,vqIntVarTemp;\r\n", n);
            ReplaceTop(n);
        }
    }
    else if (name == "tan1")
    {
        DeclareConstant(65536.0f);
        DeclareConstant(16384.0f);
        m_bUseTemp = true;
        const int a = AllocRegister();
        Reserve(a);
        // The cosine is moved out of vqIntVarTemp before the sine lookup overwrites it. The lookup
        // works on a copy, so x is still unchanged for its second use.
        EmitTableLookup(a, x, true);
        Emit("movaps xmm%d,vqIntVarTemp;\r\n", a);
        const int b = AllocRegister();
        Reserve(b);
        EmitTableLookup(b, x, false);
        Emit("movaps xmm%d,vqIntVarTemp;\r\n", b);
        // Sine over cosine; the cosine's register is then free again and the quotient becomes the
        // top operand.
        Emit("divps xmm%d,xmm%d;\r\n", b, a);
        ReleaseRegister(RegisterName(a));
        ReplaceTop(b);
    }
    else if (name == "int")
    {
        // Every lane rounded (x87 rounding, to nearest): one voice per lane.
        m_bUseTemp = true;
        const int n = AllocRegister();
        Reserve(n);
        Emit("movaps xmm%d,%s;\r\nmovaps vqIntVarTemp,xmm%d;\r\n", n, x.GetString(), n);
        // fistp writes the rounded integer's bits into the lane, so fild must read them back as an
        // integer before fstp stores a float. 2.7 gives 3, not 2.
        EmitLanes("fld vqIntVarTemp[%d];\r\nfistp vqIntVarTemp[%d];\r\nfild vqIntVarTemp[%d];\r\nfstp vqIntVarTemp[%d];\r\n");
        Emit("movaps xmm%d,vqIntVarTemp;\r\n", n);
        ReplaceTop(n);
    }
    else if (name == "rndint")
    {
        // Unlike "int", the value never passes through an integer in memory; frndint rounds it on
        // the x87 stack.
        EmitLaneFunction("fld vqIntVarTemp[%d];\r\nfrndint;\r\nfstp vqIntVarTemp[%d];\r\n");
    }
    else if (name == "sqrt")
    {
        if (IsRegister(x))
        {
            Emit("sqrtps %s,%s;\r\n", x.GetString(), x.GetString());
            return;
        }
        const int n = AllocRegister();
        Reserve(n);
        Emit("movaps xmm%d,%s;\r\nsqrtps xmm%d,xmm%d;\r\n", n, x.GetString(), n, n);
        ReplaceTop(n);
    }
    else if (name == "log10")
    {
        // fyl2x multiplies the second stack entry by the base 2 logarithm of the top, so the
        // factor log10(2) must be loaded before the operand. For 100 that is about
        // 0.30103*6.64386, or 2.
        EmitLaneFunction("fldlg2;\r\nfld vqIntVarTemp[%d];\r\nfyl2x;\r\nfstp vqIntVarTemp[%d];\r\n");
    }
    else if (name == "exp")
    {
        m_bUseE = m_bUseHalf = m_bUseTemp = m_bUseTemp2 = m_bUseTemp3 = true;
        if (IsRegister(x))
        {
            // The exponent must be saved to vqIntVarTemp2 before the same register is reused to
            // carry the base into vqIntVarTemp.
            Emit("movaps vqIntVarTemp2,%s;\r\nmovaps %s,vqIntVarE;\r\nmovaps vqIntVarTemp,%s;\r\n", x.GetString(),
                 x.GetString(), x.GetString());
            EmitLanes(powerLanes);
            Emit("movaps %s,vqIntVarTemp3;\r\n", x.GetString());
            return;
        }
        const int n = AllocRegister();
        Emit("movaps xmm%d,vqIntVarE;\r\nmovaps vqIntVarTemp,xmm%d;\r\nmovaps xmm%d,%s;\r\nmovaps vqIntVarTemp2,xmm%d;\r\n",
             n, n, n, x.GetString(), n);
        EmitLanes(powerLanes);
        Emit("movaps xmm%d,vqIntVarTemp3;\r\n", n);
        Reserve(n);
        ReplaceTop(n);
    }
    else if (name == "pow")
    {
        m_bUseHalf = m_bUseTemp = m_bUseTemp2 = m_bUseTemp3 = true;
        // The first argument is the base and lands in vqIntVarTemp, the second is the exponent in
        // vqIntVarTemp2, as the pattern expects.
        LaneBinary(powerLanes, "vqIntVarTemp3");
    }
    else if (name == "abs" || name == "sign")
    {
        const bool isAbs = name == "abs";
        m_bUseZero = true;
        if (isAbs)
            m_bUseTemp = true;
        else
            m_bUseOne = m_bUseTwo = true;
        // r names the register to work in: the operand's own, or a new one loaded from it. For abs
        // the untouched value must also be in vqIntVarTemp, because the steps below destroy the
        // register's copy.
        CString r = x;
        if (!IsRegister(x))
        {
            const int n = AllocRegister();
            Reserve(n);
            Emit("movaps xmm%d,%s;\r\n", n, x.GetString());
            if (isAbs)
                Emit("movaps vqIntVarTemp,xmm%d;\r\n", n);
            ReplaceTop(n);
            r = RegisterName(n);
        }
        else if (isAbs)
        {
            Emit("movaps vqIntVarTemp,%s;\r\n", x.GetString());
        }
        const char* const reg = r.GetString();
        // For abs, the mask of x>0 keeps x or 0, which is doubled and reduced by x: 3 goes 3, 6, 3
        // and -3 goes 0, 0, 3. For sign, the mask of x>=0 keeps 2 or 0, and subtracting 1 leaves 1
        // or -1, so sign(0) is 1.
        if (isAbs)
            Emit("cmpps %s,vqIntVarZero,6;\r\nandps %s,vqIntVarTemp;\r\naddps %s,%s;\r\nsubps %s,vqIntVarTemp;\r\n", reg,
                 reg, reg, reg, reg);
        else
            Emit("cmpps %s,vqIntVarZero,5;\r\nandps %s,vqIntVarTwo;\r\nsubps %s,vqIntVarOne;\r\n", reg, reg, reg);
    }
    else if (name == "max" || name == "min")
    {
        const char* const mnemonic = name == "max" ? "maxps" : "minps";
        const CString a = Operand(1);
        if (IsRegister(a) && IsRegister(x))
        {
            // The result is in the first argument's register, which comes to the top once the
            // second is popped.
            Emit("%s %s,%s;\r\n", mnemonic, a.GetString(), x.GetString());
            Pop();
            ReleaseRegister(x);
            return;
        }
        const int n = AllocRegister();
        Emit("movaps xmm%d,%s;\r\n%s xmm%d,%s;\r\n", n, x.GetString(), mnemonic, n, a.GetString());
        CombineTop(n);
    }
}

// ---- arrays ----

void CAssEasyCode::BeginArrayRead(const char* pFirst, const char* pLast)
{
    // The text is the name and its "[".
    CString name = Trimmed(pFirst, pLast);
    // Drops the bracket; a second trim is needed for blanks between the name and the bracket, as
    // in "buf [".
    name = name.Left(name.GetLength() - 1);
    name.Trim();
    m_aArrayVars.Add(name);
}

// Clamps the index operand to 0 .. size - 1 of the array (a scalar: 0) and
// stores the four lanes as integers in vqIntVarArrayIndex.
void CAssEasyCode::ConvertIndex(const CString& index, const CString& array, bool readForm)
{
    if (readForm)
    {
        Emit("//ArrayIndexFrom> sLeft=%s\r\n", index.GetString());
    }
    else
    {
        Emit("//ArrayIndex> sLeft=%s\r\n", index.GetString());
        Emit("//ArrayIndex> m_sAssignVar=%s\r\n", array.GetString());
    }
    m_bUseArrayIndex = true;
    m_bUseZero = true;
    if (!HasSSE2())
        m_bUseTemp = true;
    // For a variable this number means nothing and is replaced by a newly loaded register. That
    // one is not reserved, so the caller must be done with it before the next AllocRegister.
    int w = RegisterNumber(index);
    if (!IsRegister(index))
    {
        w = AllocRegister();
        Emit("movaps xmm%d,%s;\r\n", w, index.GetString());
    }
    // Clamping happens while the index is still a float, ahead of the integer conversion. For an
    // array of 8, -2 becomes 0 and 9.4 becomes 7.
    Emit("maxps xmm%d,vqIntVarZero;\r\n", w);
    if (IsArray(array))
        Emit("minps xmm%d,%smax;\r\n", w, array.GetString());
    else
        Emit("minps xmm%d,vqIntVarZero;\r\n", w);   // a scalar has element 0 only
    // Both forms round to nearest instead of cutting off, so index 2.6 selects element 3. The form
    // without SSE2 goes through vqIntVarTemp and overwrites it.
    if (HasSSE2())
    {
        Emit("cvtps2dq xmm%d,xmm%d;\r\nmovaps vqIntVarArrayIndex,xmm%d;\r\n", w, w, w);
    }
    else
    {
        Emit("movaps vqIntVarTemp,xmm%d;\r\n", w);
        EmitLanes("fld vqIntVarTemp[%d];\r\nfistp vqIntVarArrayIndex[%d];\r\n");
    }
}

void CAssEasyCode::EndArrayRead()
{
    const CString array = m_aArrayVars.GetSize() > 0 ? m_aArrayVars[m_aArrayVars.GetSize() - 1] : CString();
    if (m_aArrayVars.GetSize() > 0)
        m_aArrayVars.RemoveAt(m_aArrayVars.GetSize() - 1);
    ConvertIndex(Operand(0), array, true);
    Pop();
    m_bUseTemp = true;
    m_bUseArrayIndex = true;
    // The address arithmetic needs eax, so its value is kept on the stack until the four lanes are
    // read.
    Emit("push eax;\r\n");
    const char* const adds[4] = { "", "add eax,4;\r\n", "add eax,8;\r\n", "add eax,12;\r\n" };
    // Each lane has its own index, so elements are fetched one by one. An element is four floats,
    // 16 bytes, hence the shift by 4 and the lane offset: lane 2 of element 3 lies at 48+8 = 56.
    for (int lane = 0; lane < 4; lane++)
        Emit("mov eax,vqIntVarArrayIndex[%d];\r\nshl eax,4;\r\n%sfld %s[eax];\r\nfstp vqIntVarTemp[%d];\r\n", lane,
             adds[lane], array.GetString(), lane);
    const int n = AllocRegister();
    Reserve(n);
    Emit("movaps xmm%d,vqIntVarTemp;\r\npop eax;\r\n", n);
    m_aOperands.InsertAt(0, RegisterName(n));
}

void CAssEasyCode::FinishElementAssignment()
{
    // The target's index is converted here, after the value: a value that
    // reads an array converts its own index and must not move the store.
    const CString value = Operand(0);
    // The index was compiled before the value and has waited below it on the stack. A value held
    // in a register keeps that register reserved, so ConvertIndex cannot pick it for loading the
    // index.
    const CString index = Operand(1);
    ConvertIndex(index, m_sAssignVar, false);
    m_bUseTemp = true;
    m_bUseArrayIndex = true;
    Emit("//AssignmentArray> sLeft=%s\r\n", value.GetString());
    // This copy must follow ConvertIndex, which may itself use vqIntVarTemp. A variable or
    // constant needs no copy, as its lanes can be read directly.
    const bool fromRegister = IsRegister(value);
    if (fromRegister)
        Emit("movaps vqIntVarTemp,%s;\r\n", value.GetString());
    Emit("push eax;\r\n");
    const char* const adds[4] = { "", "add eax,4;\r\n", "add eax,8;\r\n", "add eax,12;\r\n" };
    for (int lane = 0; lane < 4; lane++)
    {
        Emit("mov eax,vqIntVarArrayIndex[%d];\r\nshl eax,4;\r\n%s", lane, adds[lane]);
        if (fromRegister)
            Emit("fld vqIntVarTemp[%d];\r\n", lane);
        else
            Emit("fld %s[%d];\r\n", value.GetString(), lane);
        Emit("fstp %s[eax];\r\n", m_sAssignVar.GetString());
    }
    Emit("pop eax;\r\n");
    ReleaseAllRegisters();
    m_aOperands.RemoveAll();
}

// ---- blocks ----

void CAssEasyCode::HopOpen()
{
    // A count below 2 writes no test, so the body runs every time; HopClose checks the same count
    // to leave out the label.
    if (m_nHopCount < 2)
        return;
    Emit("mov eax,ecx;\r\n");
    const int n = m_nHopCount;
    // For a power of two the mask n-1 gives the remainder: hop(8) keeps the low 3 bits of ecx, and
    // the jump skips the body unless they are all 0.
    if (n <= 4096 && (n & (n - 1)) == 0)
        Emit("and eax,%d;\r\n", n - 1);
    Emit("cmp eax,0;\r\njnz end%d;\r\n", m_nHopLabel);
    m_nHopLabel++;
}

void CAssEasyCode::HopClose()
{
    // HopOpen has already moved the counter on, so the label to close is one less.
    if (m_nHopCount >= 2)
        Emit("end%d:\r\n", m_nHopLabel - 1);
}

void CAssEasyCode::LoopOpen()
{
    if (m_nLoopCount < 2)
        return;
    // The code so far is set aside so that m_sCode collects the loop body alone; LoopClose joins
    // the parts again in order.
    m_sLoopSaved = m_sCode;
    m_sCode.Empty();
    // The first push keeps the eax of the surrounding code. The push after the label keeps the
    // counter, so the body may overwrite eax but must leave the stack level.
    m_sLoopHead = CString(CrtFormat("push eax;\r\nmov eax,%d;\r\nstart%d:\r\npush eax;\r\n", m_nLoopCount, m_nLoopLabel).c_str());
    m_nLoopLabel++;
}

void CAssEasyCode::LoopClose()
{
    if (m_nLoopCount < 2)
        return;
    const CString body = m_sCode;
    m_sCode = m_sLoopSaved + m_sLoopHead + body;
    // The counter comes off the stack, is lowered and goes back on at the start label while it is
    // not 0: loop(3) runs with 3, 2 and 1. The final pop restores the eax saved in front of the
    // loop.
    Emit("pop eax;\r\nadd eax,-1;\r\ncmp eax,0;\r\njnz start%d;\r\npop eax;\r\n", m_nLoopLabel - 1);
}

void CAssEasyCode::StageOpen()
{
    Emit("stage%d;\r\n", m_nStage);
}

void CAssEasyCode::StageClose()
{
    // Statements that follow a stage block go to stage 2, whichever stage the block named.
    Emit("stage2;\r\n");
}

// ---- entry ----

void CompileEasyText(CString text, CString* pResult)
{
    // One compiler object is shared by all calls and reset at the start of each, so two calls must
    // not overlap.
    static CAssEasyCode s_compiler;
    *pResult = s_compiler.Compile(text);
}
