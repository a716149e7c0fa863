// The rule definitions over the parser library: the scanner, the reference
// to a rule object with its guard against endless recursion, the
// repetitions that stop at empty matches, the action wrapper, and the
// builders.
#include "components/data/RuleGrammar.h"

// The parser library's match values (an optional inside) trip GCC's
// may-be-uninitialised analysis when the sanitizers are on: a false
// positive inside its headers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_stored_rule.hpp>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace sp = BOOST_SPIRIT_CLASSIC_NS;

namespace
{

// White space (the C library's isspace on the byte) is skipped before every
// primitive token.
using RuleScanner = sp::scanner<const char*, sp::scanner_policies<sp::skipper_iteration_policy<>>>;
using RuleParser = sp::stored_rule<RuleScanner>;

// What one parse keeps to stop a grammar that would never end.
struct CParseGuard
{
    struct CEntry
    {
        const CRuleObject* pRule;
        const char* position;
    };
    std::vector<CEntry> active;     // rules being matched, outermost first
    int steps = 0;
    bool aborted = false;
};

thread_local CParseGuard* t_pGuard = nullptr;

template <class ScannerT>
using RuleMatch = typename sp::match_result<ScannerT, sp::nil_t>::type;

// True when the rule is entered again at a position where it is still being
// matched: it would recurse without consuming input. The positions of the
// active rules never decrease from the outermost on, so only the innermost
// entries at this very position need a look.
bool ReentersWithoutProgress(const CParseGuard& guard, const CRuleObject* pRule, const char* position)
{
    for (auto it = guard.active.rbegin(); it != guard.active.rend() && it->position == position; ++it)
    {
        if (it->pRule == pRule)
            return true;
    }
    return false;
}

}

// A built definition, shared by the rule objects that hold it. It owns the
// literal text its parser points into.
class CRuleDefinition
{
public:
    std::string m_text;
    RuleParser m_parser;
};

namespace
{

// A reference to a rule object: matches its definition of the moment.
class CRuleRef : public sp::parser<CRuleRef>
{
public:
    typedef CRuleRef self_t;
    template <typename ScannerT>
    struct result
    {
        typedef RuleMatch<ScannerT> type;
    };

    explicit CRuleRef(CRulePtr pRule) : m_pRule(std::move(pRule)) {}

    template <typename ScannerT>
    RuleMatch<ScannerT> parse(ScannerT const& scan) const
    {
        CParseGuard* pGuard = t_pGuard;
        if (!pGuard || pGuard->aborted)
            return scan.no_match();
        if (++pGuard->steps > kMaxRuleSteps || static_cast<int>(pGuard->active.size()) >= kMaxRuleDepth
            || ReentersWithoutProgress(*pGuard, m_pRule.get(), scan.first))
        {
            pGuard->aborted = true;
            return scan.no_match();
        }
        // Held for the match: an action may rebuild this rule meanwhile.
        const CRuleDefinitionPtr definition = m_pRule->GetDefinition();
        if (!definition)
            return scan.no_match();
        pGuard->active.push_back({ m_pRule.get(), scan.first });
        RuleMatch<ScannerT> hit = definition->m_parser.parse(scan);
        pGuard->active.pop_back();
        return hit;
    }

private:
    CRulePtr m_pRule;
};

// Zero or more (minimum 0) or one or more (minimum 1) matches of a rule,
// ending at the first match that consumes nothing. A failed attempt gives
// back what it consumed, white space included.
class CRuleRepeat : public sp::parser<CRuleRepeat>
{
public:
    typedef CRuleRepeat self_t;
    template <typename ScannerT>
    struct result
    {
        typedef RuleMatch<ScannerT> type;
    };

    CRuleRepeat(CRulePtr pRule, int minimum) : m_subject(std::move(pRule)), m_minimum(minimum) {}

    template <typename ScannerT>
    RuleMatch<ScannerT> parse(ScannerT const& scan) const
    {
        const char* const start = scan.first;
        int count = 0;
        for (;;)
        {
            const char* const attempt = scan.first;
            RuleMatch<ScannerT> hit = m_subject.parse(scan);
            if (!hit)
            {
                scan.first = attempt;
                break;
            }
            count++;
            if (scan.first == attempt)
                break;
        }
        if (count < m_minimum)
        {
            scan.first = start;
            return scan.no_match();
        }
        return scan.create_match(static_cast<std::size_t>(scan.first - start), sp::nil_t(), start, scan.first);
    }

private:
    CRuleRef m_subject;
    int m_minimum;
};

// The subject, then the action with the text it matched (trimmed).
template <class Subject>
class CRuleActionParser : public sp::parser<CRuleActionParser<Subject>>
{
public:
    typedef CRuleActionParser<Subject> self_t;
    template <typename ScannerT>
    struct result
    {
        typedef RuleMatch<ScannerT> type;
    };

    CRuleActionParser(Subject subject, CRuleAction action) : m_subject(std::move(subject)), m_action(std::move(action)) {}

    template <typename ScannerT>
    RuleMatch<ScannerT> parse(ScannerT const& scan) const
    {
        const char* const start = scan.first;
        auto hit = m_subject.parse(scan);
        if (!hit)
            return scan.no_match();
        if (m_action)
        {
            CString matched(start, static_cast<int>(scan.first - start));
            m_action(matched.Trim());
        }
        return scan.create_match(static_cast<std::size_t>(scan.first - start), sp::nil_t(), start, scan.first);
    }

private:
    Subject m_subject;
    CRuleAction m_action;
};

template <class Subject>
CRuleActionParser<Subject> WithAction(Subject subject, CRuleAction action)
{
    return CRuleActionParser<Subject>(std::move(subject), std::move(action));
}

template <class Parser>
CRuleDefinitionPtr Make(const Parser& parser)
{
    auto pDefinition = std::make_shared<CRuleDefinition>();
    pDefinition->m_parser = parser;
    return pDefinition;
}

// The primitive alone, or followed by the next rule.
template <class Primitive>
CRuleDefinitionPtr Then(const Primitive& primitive, const CRulePtr& next)
{
    return next ? Make(primitive >> CRuleRef(next)) : Make(primitive);
}

}

namespace RuleBuild
{

CRuleDefinitionPtr Sequence(const CRulePtr& first, const CRulePtr& second)
{
    return Make(CRuleRef(first) >> CRuleRef(second));
}

CRuleDefinitionPtr Alternative(const CRulePtr& first, const CRulePtr& second)
{
    return Make(CRuleRef(first) | CRuleRef(second));
}

CRuleDefinitionPtr Star(const CRulePtr& subject)
{
    return Make(CRuleRepeat(subject, 0));
}

CRuleDefinitionPtr Plus(const CRulePtr& subject)
{
    return Make(CRuleRepeat(subject, 1));
}

CRuleDefinitionPtr Optional(const CRulePtr& subject)
{
    return Make(!CRuleRef(subject));
}

CRuleDefinitionPtr Action(const CRulePtr& subject, CRuleAction action, const CRulePtr& next)
{
    return Then(WithAction(CRuleRef(subject), std::move(action)), next);
}

CRuleDefinitionPtr Alpha(const CRulePtr& next)
{
    return Then(sp::alpha_p, next);
}

CRuleDefinitionPtr Alnum(const CRulePtr& next)
{
    return Then(sp::alnum_p, next);
}

CRuleDefinitionPtr Integer(CRuleAction action, const CRulePtr& next)
{
    return Then(WithAction(sp::int_p, std::move(action)), next);
}

CRuleDefinitionPtr Real(CRuleAction action, const CRulePtr& next)
{
    return Then(WithAction(sp::real_p, std::move(action)), next);
}

CRuleDefinitionPtr Literal(const CString& text, const CRulePtr& next)
{
    auto pDefinition = std::make_shared<CRuleDefinition>();
    pDefinition->m_text = text.Std();
    const char* const first = pDefinition->m_text.data();
    const auto literal = sp::str_p(first, first + pDefinition->m_text.size());
    if (next)
        pDefinition->m_parser = literal >> CRuleRef(next);
    else
        pDefinition->m_parser = literal;
    return pDefinition;
}

CRuleDefinitionPtr Range(char first, char last, const CRulePtr& next)
{
    // No character lies in a reversed range.
    if (last < first)
        return Make(sp::nothing_p);
    return Then(sp::range_p(first, last), next);
}

}

bool ParseWithRule(const CRulePtr& start, const CString& text)
{
    if (!start)
        return false;
    // The text stays put while the parse runs, whatever the actions do.
    const std::string copy = text.Std();
    const char* first = copy.data();
    const char* const last = first + copy.size();
    while (first != last && std::isspace(static_cast<unsigned char>(*first)))
        first++;

    // An action may start a parse of its own: each parse has its guard.
    struct CGuardScope
    {
        CParseGuard guard;
        CParseGuard* pOuter = t_pGuard;
        CGuardScope() { t_pGuard = &guard; }
        ~CGuardScope() { t_pGuard = pOuter; }
    } scope;
    RuleScanner scan(first, last);
    const bool hit = static_cast<bool>(CRuleRef(start).parse(scan));
    return hit && first == last && !scope.guard.aborted;
}
