// CAssEasyFormats: the colouring grammar of the code language. It keeps its
// own table of declared names, empty at each call and filled from the top
// of the text, so a name used before or without its declaration ends the
// colouring at the statement that uses it.
#include "codegen/ColourGrammar.h"

#include <cstring>

namespace
{
// Where the statements of one colouring call are marked, and where a
// resumed colouring stops.
struct CStatementMarks
{
    std::vector<CStatementMark>* pMarks = nullptr;
    const std::function<bool(int)>* pStop = nullptr;
};

// Matches nothing after the blanks before a top-level statement, noting the
// place and the span count; fails where the resumed colouring is to stop,
// which ends the statement list there.
class CStatementMarker : public sp::parser<CStatementMarker>
{
public:
    using self_t = CStatementMarker;

    CStatementMarker(CColourCall* pCall, const CStatementMarks* pMarks) : m_pCall(pCall), m_pMarks(pMarks) {}

    template <typename ScannerT>
    typename sp::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        (void)scan.at_end(); // passes the blanks and comments before it
        const int offset = static_cast<int>(scan.first - m_pCall->pText);
        if (m_pMarks->pStop && (*m_pMarks->pStop)(offset))
            return scan.no_match();
        if (m_pMarks->pMarks)
            m_pMarks->pMarks->push_back(
                CStatementMark{ offset, static_cast<int>(m_pCall->pSpans->size()) });
        return scan.empty_match();
    }

private:
    CColourCall* m_pCall;
    const CStatementMarks* m_pMarks;
};

class CAssEasyFormats : public sp::grammar<CAssEasyFormats>
{
public:
    // pState: where the declared names and the statement marks go (may be
    // null). resumeNames: null for a whole text; else the statements alone
    // are read, with these names declared.
    CAssEasyFormats(CColourCall* pCall, CEasyColourState* pState = nullptr, CStatementMarks marks = {},
                    const std::vector<std::string>* pResumeNames = nullptr)
        : m_pCall(pCall), m_pState(pState), m_marks(marks), m_resume(pResumeNames != nullptr)
    {
        if (pState)
            m_marks.pMarks = &pState->marks;
        if (pResumeNames)
            for (const std::string& name : *pResumeNames)
                m_names.Add(name.data(), name.data() + name.size());
    }

    // The colouring entry: the label lists are accepted like the other
    // grammars' and never read.
    static void ColourText(CString text, CFormatList* pSpans, const CStringArray* /*pLabelNames*/,
                           const CDWordArray* /*pLabelOffsets*/)
    {
        RunColouring<CAssEasyFormats>(text, pSpans, CSkipParser(true));
    }

    template <typename ScannerT>
    struct definition
    {
        using rule_t = sp::rule<ScannerT>;

        explicit definition(const CAssEasyFormats& self)
        {
            const CColourActions colour(self.m_pCall);
            const CSpanAction& magenta = colour.magenta;
            const CSpanAction& number = colour.darkOlive;
            auto op = [&](const char* text) { return CColourActions::Word(text, colour.magenta); };
            auto keyword = [&](const char* text) { return CColourActions::Word(text, colour.green); };

            auto declare = [&self](const char* pFirst, const char* pLast) {
                self.m_names.Add(pFirst, pLast);
                if (self.m_pState)
                    self.m_pState->names.emplace_back(pFirst, pLast);
            };
            newName = (sp::alpha_p >> *(sp::alnum_p | sp::ch_p('_')))[declare][colour.blue];
            declared = Token(self.m_names.Table())[colour.blue];
            real = RealP()[number];
            integer = IntegerP()[number];

            inputKind = (sp::str_p("streamin") | "polyin" | "monoin" | "polyboolin" | "streamboolin")[magenta];
            outputKind = (sp::str_p("streamout") | "polyout" | "monoout" | "polyboolout" | "streamboolout")[magenta];

            declarator = (newName >> op("=") >> real)
                       | (newName >> op("[") >> integer >> op("]")
                          >> !((op("=") >> keyword("rand") >> op("(") >> real >> op(",") >> real >> op(")"))
                               | (op("=") >> real)))
                       | newName;
            declaration = (keyword("float") >> declarator >> *(op(",") >> declarator) >> op(";"))
                        | (inputKind >> newName >> op(";"))
                        | (outputKind >> newName >> op(";"));

            assignment = (declared >> op("=") >> expression >> op(";"))
                       | (declared >> op("[") >> expression >> op("]") >> op("=") >> expression >> op(";"));
            hopBlock = keyword("hop") >> op("(") >> integer >> op(")") >> op("{") >> !assignment >> op("}");
            loopBlock = keyword("loop") >> op("(") >> integer >> op(")") >> op("{") >> !assignment >> op("}");
            stageBlock = keyword("stage") >> op("(") >> Token(sp::range_p('0', '3'))[number] >> op(")") >> op("{")
                      >> *(assignment | hopBlock | loopBlock) >> op("}");
            statement = stageBlock | assignment | hopBlock | loopBlock;

            expression = term >> *((op("+") >> term) | (op("-") >> term));
            term = factor >> *((op("%") >> factor) | (op("*") >> factor) | (op("/") >> factor) | (op("&") >> factor)
                               | (op("|") >> factor) | (op("<") >> factor) | (op("<=") >> factor)
                               | (op(">") >> factor) | (op(">=") >> factor) | (op("==") >> factor)
                               | (op("!=") >> factor));
            factor = Nested(factorForms, self.m_pCall);
            factorForms = call | real | (declared >> op("[") >> expression >> op("]")) | declared
                        | (op("(") >> expression >> op(")"));
            call = (keyword("pow") >> twoArguments) | (keyword("sign") >> oneArgument)
                 | (keyword("abs") >> oneArgument) | (keyword("exp") >> oneArgument)
                 | (keyword("sqrt") >> oneArgument) | (keyword("log10") >> oneArgument)
                 | (keyword("rndint") >> oneArgument)
                 | (keyword("int") >> sp::ch_p('(') >> expression >> sp::ch_p(')'))
                 | (keyword("sin1") >> oneArgument) | (keyword("cos1") >> oneArgument)
                 | (keyword("tan1") >> oneArgument) | (keyword("max") >> twoArguments)
                 | (keyword("min") >> twoArguments);
            oneArgument = op("(") >> expression >> op(")");
            twoArguments = op("(") >> expression >> op(",") >> expression >> op(")");

            statements = *(CStatementMarker(self.m_pCall, &self.m_marks) >> statement);
            if (self.m_resume)
                top = statements;
            else
                top = *declaration >> statements;
        }

        const rule_t& start() const { return top; }

        rule_t top, statements, declaration, declarator, newName, declared, real, integer, inputKind, outputKind;
        rule_t statement, stageBlock, assignment, hopBlock, loopBlock;
        rule_t expression, term, factor, factorForms, call, oneArgument, twoArguments;
    };

private:
    CColourCall* m_pCall;
    CEasyColourState* m_pState;
    CStatementMarks m_marks;
    bool m_resume;
    mutable CDeclaredNames m_names;
};
} // namespace

void FormatEasyText(CString text, CFormatList* pSpans)
{
    CAssEasyFormats::ColourText(text, pSpans, nullptr, nullptr);
}

void FormatEasyText(CString text, CFormatList* pSpans, CEasyColourState* pState, const std::function<bool(int)>& stop)
{
    pState->names.clear();
    pState->marks.clear();
    RunColouring<CAssEasyFormats>(text, pSpans, CSkipParser(true), pState,
                                  CStatementMarks{ nullptr, stop ? &stop : nullptr }, nullptr);
}

void FormatEasyStatements(const CString& text, int from, const std::vector<std::string>& names,
                          CFormatList* pSpans, std::vector<CStatementMark>* pMarks,
                          const std::function<bool(int)>& stop)
{
    CColourCall call;
    call.pSpans = pSpans;
    call.pText = text.GetString();
    // The whole colouring reads up to the text's first NUL; so does this.
    const char* pLast = call.pText + std::strlen(call.pText);
    if (from < 0 || call.pText + from > pLast)
        return;
    const CAssEasyFormats grammar(&call, nullptr, CStatementMarks{ pMarks, &stop }, &names);
    sp::parse(call.pText + from, pLast, grammar, CSkipParser(true));
}
