// CAssEventFormats: the colouring grammar of event code. Blanks only
// between tokens (the event code interpreter reads no comments), so a
// comment ends the colouring. Declared names are collected as they are
// read: from the declarations, and from the statements that name a value.
#include "codegen/ColourGrammar.h"

namespace
{
// A name (a letter, then letters, digits and underscores) that is not
// declared yet; it is declared when it matches. One that only begins with a
// declared name is new.
class CNewNameParser : public sp::parser<CNewNameParser>
{
public:
    using self_t = CNewNameParser;

    explicit CNewNameParser(CDeclaredNames* pNames) : m_pNames(pNames) {}

    template <typename ScannerT>
    typename sp::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        scan.skip(scan);
        const auto save = scan.first;
        auto hit = (sp::alpha_p >> *(sp::alnum_p | sp::ch_p('_'))).parse(scan);
        if (!hit || m_pNames->IsDeclared(save, scan.first))
        {
            scan.first = save;
            return scan.no_match();
        }
        m_pNames->Add(save, scan.first);
        return scan.create_match(hit.length(), sp::nil_t(), save, scan.first);
    }

private:
    CDeclaredNames* m_pNames;
};

class CAssEventFormats : public sp::grammar<CAssEventFormats>
{
public:
    explicit CAssEventFormats(CColourCall* pCall) : m_pCall(pCall) {}

    // The colouring entry: the label lists are accepted like the other
    // grammars' and never read.
    static void ColourText(CString text, CFormatList* pSpans, const CStringArray* /*pLabelNames*/,
                           const CDWordArray* /*pLabelOffsets*/)
    {
        RunColouring<CAssEventFormats>(text, pSpans, sp::space_p);
    }

    template <typename ScannerT>
    struct definition
    {
        using rule_t = sp::rule<ScannerT>;

        explicit definition(const CAssEventFormats& self)
        {
            const CColourActions colour(self.m_pCall);
            const CSpanAction &magenta = colour.magenta, &blue = colour.blue;
            auto m = [&](const char* text) { return CColourActions::Word(text, colour.magenta); };
            auto g = [&](const char* text) { return CColourActions::Word(text, colour.green); };

            name = sp::alpha_p >> *(sp::alnum_p | sp::ch_p('_'));
            newName = CNewNameParser(&self.m_names)[blue];
            word = (*sp::alnum_p)[self.m_names.Adder()][blue];
            declared = Token(self.m_names.Table())[blue];

            inputKind = (sp::str_p("polyin") | "monoin" | "floatin")[magenta];
            outputKind = (sp::str_p("polyout") | "monoout" | "floatout")[magenta];
            declaration = (inputKind | outputKind) >> newName >> ';';

            midiHandler = declared >> '.' >> g("midievent") >> '(' >> "status" >> ',' >> "channel" >> ','
                       >> "data1" >> ',' >> "data2" >> ')' >> '{' >> *statement >> '}';
            triggerHandler = declared >> '.' >> g("trigger") >> '(' >> ')' >> '{' >> *statement >> '}';

            statement = (word >> '=' >> RealP()[colour.darkOlive] >> m(";"))
                      | (name >> m("=") >> expression >> m(";"))
                      | (word >> '.' >> g("trigger") >> m("(") >> m(")") >> m(";"))
                      | (word >> '.' >> g("midievent") >> m("(") >> (sp::str_p("noteon") | "noteoff")[blue] >> m(")")
                         >> m(";"))
                      | (g("sleep") >> m("(") >> m(")") >> m(";"));

            expression = term >> *((sp::ch_p('+') >> term) | (sp::ch_p('-') >> term));
            term = factor >> *((sp::ch_p('*') >> factor) | (sp::ch_p('/') >> factor));
            factor = Nested(factorForms, self.m_pCall);
            factorForms = RealP() | ('(' >> expression >> ')');

            top = *declaration >> *(midiHandler | triggerHandler);
        }

        const rule_t& start() const { return top; }

        rule_t top, declaration, name, newName, word, declared, inputKind, outputKind;
        rule_t midiHandler, triggerHandler, statement, expression, term, factor, factorForms;
    };

private:
    CColourCall* m_pCall;
    mutable CDeclaredNames m_names;
};
} // namespace

void FormatEventText(CString text, CFormatList* pSpans)
{
    CAssEventFormats::ColourText(text, pSpans, nullptr, nullptr);
}
