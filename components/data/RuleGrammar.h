// The rules of the run-time parser: shared rule objects whose definitions
// are combinators of the parser library (sequence, alternative, repeats,
// optional, character classes, literal, range, integer and real numbers,
// actions), built by the rule components and run by the Custom Parser.
// The parser library itself stays inside RuleGrammar.cpp.
#pragma once
#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <functional>
#include <memory>

class CRuleDefinition;      // a built definition; RuleGrammar.cpp

// One rule: a replaceable definition. Composites refer to the rule objects
// of their parts (shared ownership), so rebuilding a part changes every
// composite over it, a link back makes a recursive grammar, and a part
// whose component went away stays safe to run. Copying a definition shares
// it: rebuilding the source later does not change the copy. No definition
// matches nothing. Main thread (the thread that parses).
class CRuleObject : public CObject, public std::enable_shared_from_this<CRuleObject>
{
public:
    using CDefinitionPtr = std::shared_ptr<const CRuleDefinition>;

    const CDefinitionPtr& GetDefinition() const { return m_definition; }
    void SetDefinition(CDefinitionPtr definition) { m_definition = std::move(definition); }
    // Drops the definition and with it every reference it holds (the owner
    // goes away: this breaks the cycles a recursive grammar makes).
    void Clear() { m_definition.reset(); }

private:
    CDefinitionPtr m_definition;
};

using CRulePtr = std::shared_ptr<CRuleObject>;
using CRuleDefinitionPtr = CRuleObject::CDefinitionPtr;

// Called while a parse runs, with the text its subject matched, trimmed of
// white space. The target may be gone: see CRuleActionTarget.
using CRuleAction = std::function<void(const CString& matched)>;

// The builders. `next`, when given, follows the primitive (primitive >>
// next); the parts of a composite are referred to, not copied.
namespace RuleBuild
{
CRuleDefinitionPtr Sequence(const CRulePtr& first, const CRulePtr& second);
CRuleDefinitionPtr Alternative(const CRulePtr& first, const CRulePtr& second);
// Zero or more, one or more, zero or one. A repetition ends at a match that
// consumes nothing, so a part that can match empty text cannot loop.
CRuleDefinitionPtr Star(const CRulePtr& subject);
CRuleDefinitionPtr Plus(const CRulePtr& subject);
CRuleDefinitionPtr Optional(const CRulePtr& subject);
// subject[action] >> next (next may be null).
CRuleDefinitionPtr Action(const CRulePtr& subject, CRuleAction action, const CRulePtr& next);
CRuleDefinitionPtr Alpha(const CRulePtr& next);
CRuleDefinitionPtr Alnum(const CRulePtr& next);
// A signed 32-bit integer (no match on overflow), or a real number; the
// action receives the matched text.
CRuleDefinitionPtr Integer(CRuleAction action, const CRulePtr& next);
CRuleDefinitionPtr Real(CRuleAction action, const CRulePtr& next);
// The text, case-sensitive; an empty text matches only skipped white space.
CRuleDefinitionPtr Literal(const CString& text, const CRulePtr& next);
// One character c with first <= c <= last, compared as signed bytes.
CRuleDefinitionPtr Range(char first, char last, const CRulePtr& next);
}

// Matches the start rule once against the text after its leading white
// space. True only when the rule matched up to the very end (no trailing
// white space is skipped). A grammar that enters a rule again without
// consuming input, nests deeper than kMaxRuleDepth rules, or takes more
// than kMaxRuleSteps rule entries ends the parse as false. Actions fire
// during the parse and are not undone. Re-entrant: an action may start
// another parse.
bool ParseWithRule(const CRulePtr& start, const CString& text);

constexpr int kMaxRuleDepth = 400;
constexpr int kMaxRuleSteps = 1000000;
