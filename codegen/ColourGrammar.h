// What the three colouring grammars share: the state of one colouring call,
// the span action, the nesting guard and the number forms. Include it only
// from the grammars' .cpp files: it pulls in the parser library.
#pragma once
#include "asm/SkipGrammar.h"
#include "codegen/CodeFormats.h"

#include <boost/spirit/include/classic_symbols.hpp>

#include <string>

// One colouring call: where the spans go, the text they are offsets into,
// and how deep the recursive rules are at the moment.
struct CColourCall
{
    CFormatList* pSpans = nullptr;
    const char* pText = nullptr;
    int depth = 0;
};

// The colouring entry protocol: the grammar over the text from its first
// character to its first NUL with the skipper; what it does not accept is
// left uncoloured and nothing is reported.
template <typename GrammarT, typename SkipT, typename... ArgsT>
void RunColouring(const CString& text, CFormatList* pSpans, const SkipT& skipper, ArgsT... grammarArgs)
{
    CColourCall call;
    call.pSpans = pSpans;
    call.pText = text.GetString();
    const GrammarT grammar(&call, grammarArgs...);
    sp::parse(call.pText, grammar, skipper);
}

// A colour as the span list stores it, and the classes of the grammars.
struct CSpanColour
{
    int red, green, blue;
};
constexpr CSpanColour kMagenta{ 255, 0, 255 };
constexpr CSpanColour kBlue{ 0, 0, 255 };
constexpr CSpanColour kGreen{ 0, 128, 0 };
constexpr CSpanColour kBlack{ 0, 0, 0 };
constexpr CSpanColour kOlive{ 128, 128, 0 };
constexpr CSpanColour kMaroon{ 128, 0, 0 };
constexpr CSpanColour kRed{ 255, 0, 0 };
constexpr CSpanColour kDarkOlive{ 64, 64, 0 };

// Appends a span over the matched range as soon as its token matched (also
// inside a form that fails later: spans are never withdrawn).
struct CSpanAction
{
    CColourCall* pCall;
    CSpanColour colour;

    void operator()(const char* pFirst, const char* pLast) const
    {
        pCall->pSpans->emplace_back(static_cast<int32_t>(pFirst - pCall->pText),
                                    static_cast<int32_t>(pLast - pCall->pText), colour.red, colour.green,
                                    colour.blue);
    }
};

// A parser whose actions see the matched range: the library hands the
// actions of single-character parsers and symbol tables their value
// instead, which a span action cannot place.
template <typename ParserT>
auto Token(const ParserT& parser)
{
    return parser >> sp::eps_p;
}

// The span actions of one call, one per colour, and words coloured by one.
struct CColourActions
{
    explicit CColourActions(CColourCall* pCall)
        : magenta{ pCall, kMagenta }, blue{ pCall, kBlue }, green{ pCall, kGreen }, black{ pCall, kBlack },
          olive{ pCall, kOlive }, maroon{ pCall, kMaroon }, darkOlive{ pCall, kDarkOlive }
    {
    }
    static auto Word(const char* text, const CSpanAction& action) { return sp::str_p(text)[action]; }

    CSpanAction magenta, blue, green, black, olive, maroon, darkOlive;
};

// Runs its subject one level deeper and fails, without trying it, at
// kMaxColourNesting levels: the statement around it fails and the colouring
// stops there instead of exhausting the stack.
template <typename SubjectT>
class CNestingGuard : public sp::unary<SubjectT, sp::parser<CNestingGuard<SubjectT>>>
{
public:
    using self_t = CNestingGuard<SubjectT>;
    using base_t = sp::unary<SubjectT, sp::parser<self_t>>;

    CNestingGuard(const SubjectT& subject, CColourCall* pCall) : base_t(subject), m_pCall(pCall) {}

    template <typename ScannerT>
    typename sp::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        if (m_pCall->depth >= kMaxColourNesting)
            return scan.no_match();
        ++m_pCall->depth;
        auto hit = this->subject().parse(scan);
        --m_pCall->depth;
        return hit;
    }

private:
    CColourCall* m_pCall;
};

template <typename SubjectT>
CNestingGuard<SubjectT> Nested(const SubjectT& subject, CColourCall* pCall)
{
    return CNestingGuard<SubjectT>(subject, pCall);
}

// Numbers as contiguous text. Written out rather than the library's numeric
// parsers, which refuse a number too large for their type: the colouring
// reads the digits, whatever they are worth.
inline auto SignP()
{
    return !(sp::ch_p('+') | sp::ch_p('-'));
}
inline auto IntegerP()
{
    return sp::lexeme_d[SignP() >> +sp::digit_p];
}
inline auto RealP()
{
    return sp::lexeme_d[SignP() >> ((+sp::digit_p >> !(sp::ch_p('.') >> *sp::digit_p)) | (sp::ch_p('.') >> +sp::digit_p))
                        >> !((sp::ch_p('e') | sp::ch_p('E')) >> SignP() >> +sp::digit_p)];
}

// The names a grammar has read as declared: matched as the longest entry
// the text begins with; an exact entry is known.
class CDeclaredNames
{
public:
    void Add(const char* pFirst, const char* pLast)
    {
        if (pFirst != pLast && !IsDeclared(pFirst, pLast))
            m_table.add(pFirst, pLast);
    }
    bool IsDeclared(const char* pFirst, const char* pLast) const
    {
        return sp::find(m_table, std::string(pFirst, pLast).c_str()) != nullptr;
    }
    const sp::symbols<>& Table() const { return m_table; }
    // An action that declares the matched name.
    auto Adder() { return [this](const char* pFirst, const char* pLast) { Add(pFirst, pLast); }; }

private:
    sp::symbols<> m_table;
};
