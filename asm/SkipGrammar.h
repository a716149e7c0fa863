// The skipper of the assembler-family grammars (assembly language, sizing
// pass, code language): white space and, when asked, comments. Include it
// only from grammar .cpp files: it pulls in the parser library.
#pragma once

// The parser library's match values (an optional inside) trip GCC's
// may-be-uninitialised analysis when the sanitizers are on: a false
// positive inside its headers, reported where the templates are used.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <boost/spirit/include/classic_core.hpp>

namespace sp = BOOST_SPIRIT_CLASSIC_NS;

// What the scanner passes over before every token: white space, and with
// comment skipping "//" to the end of the line or text and "/*" to the next
// "*/" (not nested; an unterminated "/*" is not skipped).
class CAsmSkipGrammar : public sp::grammar<CAsmSkipGrammar>
{
public:
    explicit CAsmSkipGrammar(bool skipComments) : m_skipComments(skipComments) {}

    template <typename ScannerT>
    struct definition
    {
        explicit definition(const CAsmSkipGrammar& self)
        {
            if (self.m_skipComments)
            {
                skip = sp::space_p
                     | (sp::str_p("//") >> *(sp::anychar_p - sp::eol_p) >> (sp::eol_p | sp::end_p))
                     | (sp::str_p("/*") >> *(sp::anychar_p - sp::str_p("*/")) >> sp::str_p("*/"));
            }
            else
            {
                skip = sp::space_p;
            }
        }
        const sp::rule<ScannerT>& start() const { return skip; }
        sp::rule<ScannerT> skip;
    };

    bool m_skipComments;
};

