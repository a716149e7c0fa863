// The skipper of the assembler-family grammars (assembly language, sizing
// pass, code language): white space and, when asked, comments. Include it
// only from grammar .cpp files: it pulls in the parser library.
#pragma once

// The parser library's match values (an optional inside) trip GCC's
// may-be-uninitialised and is-uninitialised analyses when the sanitizers
// are on: a false positive inside its headers (a failed character match
// copies its empty optional), reported where the templates are used.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#include <boost/spirit/include/classic_core.hpp>

#include <algorithm>
#include <cstddef>

namespace sp = BOOST_SPIRIT_CLASSIC_NS;

// What the scanner passes over before every token: any run of white space
// and, with comment skipping, "//" to the end of the line or text and "/*"
// to the next "*/" (not nested; an unterminated "/*" is not skipped, the
// grammar then meets its "/"). One parser of its own rather than a grammar
// of alternatives: a skipper runs before every token a grammar tries, and a
// grammar object looks its definition up on each call.
class CSkipParser : public sp::parser<CSkipParser>
{
public:
    using self_t = CSkipParser;

    explicit CSkipParser(bool skipComments) : m_skipComments(skipComments) {}

    template <typename ScannerT>
    typename sp::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        // Fails when there is nothing to pass over: the scanner repeats its
        // skipper until it fails.
        const auto save = scan.first;
        scan.first = SkipFrom(scan.first, scan.last);
        if (scan.first == save)
            return scan.no_match();
        return scan.create_match(static_cast<std::size_t>(scan.first - save), sp::nil_t(), save, scan.first);
    }

    // Where the text from p on (to last) stops being blanks and comments.
    const char* SkipFrom(const char* p, const char* last) const
    {
        for (;;)
        {
            if (p != last && IsBlank(*p))
                ++p;
            else if (m_skipComments && last - p >= 2 && p[0] == '/' && p[1] == '/')
                p = PastLineEnd(p + 2, last);
            else if (m_skipComments && last - p >= 2 && p[0] == '/' && p[1] == '*')
            {
                const char* pClose = std::search(p + 2, last, kBlockEnd, kBlockEnd + 2);
                if (pClose == last)
                    return p;
                p = pClose + 2;
            }
            else
                return p;
        }
    }

private:
    static constexpr char kBlockEnd[] = "*/";

    // Space, tab, LF, vertical tab, form feed, CR: white space as the C
    // locale has it, without a library call per character.
    static bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // The end of the line that p is in (its CR or LF, passed over as
    // white space next), or last.
    static const char* PastLineEnd(const char* p, const char* last)
    {
        while (p != last && *p != '\r' && *p != '\n')
            ++p;
        return p;
    }

    bool m_skipComments;
};

// The same skip as a grammar, for the code-language and event-code parsers.
// The assembler's scanner takes CSkipParser itself: through a grammar every
// skip looked its definition up through shared pointers, a large share of
// a start-up's instructions.
class CAsmSkipGrammar : public sp::grammar<CAsmSkipGrammar>
{
public:
    explicit CAsmSkipGrammar(bool skipComments) : m_skipComments(skipComments) {}

    template <typename ScannerT>
    struct definition
    {
        explicit definition(const CAsmSkipGrammar& self) { skip = CSkipParser(self.m_skipComments); }
        const sp::rule<ScannerT>& start() const { return skip; }
        sp::rule<ScannerT> skip;
    };

    bool m_skipComments;
};
