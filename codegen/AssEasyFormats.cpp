// CAssEasyFormats: the colouring grammar of the code language. It keeps its
// own table of declared names, empty at each call and filled from the top
// of the text, so a name used before or without its declaration ends the
// colouring at the statement that uses it.
#include "codegen/ColourGrammar.h"

namespace
{
class CAssEasyFormats : public sp::grammar<CAssEasyFormats>
{
public:
    explicit CAssEasyFormats(CColourCall* pCall) : m_pCall(pCall) {}

    // The colouring entry: the label lists are accepted like the other
    // grammars' and never read.
    static void ColourText(CString text, CFormatList* pSpans, const CStringArray* /*pLabelNames*/,
                           const CDWordArray* /*pLabelOffsets*/)
    {
        RunColouring<CAssEasyFormats>(text, pSpans, CAsmSkipGrammar(true));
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

            newName = (sp::alpha_p >> *(sp::alnum_p | sp::ch_p('_')))[self.m_names.Adder()][colour.blue];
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

            top = *declaration >> *statement;
        }

        const rule_t& start() const { return top; }

        rule_t top, declaration, declarator, newName, declared, real, integer, inputKind, outputKind;
        rule_t statement, stageBlock, assignment, hopBlock, loopBlock;
        rule_t expression, term, factor, factorForms, call, oneArgument, twoArguments;
    };

private:
    CColourCall* m_pCall;
    mutable CDeclaredNames m_names;
};
} // namespace

void FormatEasyText(CString text, CFormatList* pSpans)
{
    CAssEasyFormats::ColourText(text, pSpans, nullptr, nullptr);
}
