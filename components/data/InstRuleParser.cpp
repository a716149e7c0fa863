// The rule components and the Custom Parser.
#include "components/data/InstRuleParser.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/crt/CrtNumber.h"

// ---- CInstRuleBase ----

CInstRuleBase::CInstRuleBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y), m_rule(std::make_shared<CRuleObject>()),
      m_actionTarget(std::make_shared<CActionTarget>(CActionTarget { this }))
{
}

CInstRuleBase::~CInstRuleBase()
{
    // Actions share this target and can outlive the component, for example inside a definition
    // another rule has taken over. Once the owner is null, a later match does nothing.
    m_actionTarget->pOwner = nullptr;
    m_rule->Clear();
}

CRuleAction CInstRuleBase::MakeAction()
{
    // The closure captures the shared target, not this, so the owner test reads live memory even
    // after the component is gone.
    std::shared_ptr<CActionTarget> pTarget = m_actionTarget;
    return [pTarget](const CString& matched) {
        if (pTarget->pOwner)
            pTarget->pOwner->OnMatched(matched);
    };
}

CString CInstRuleBase::InputText(int index, uint32_t triggerId)
{
    CInstInput* pInput = GetInputConnector(index);
    return pInput ? pInput->R2L_GetString(triggerId) : CString();
}

CRulePtr CInstRuleBase::SubRule(int outIndex, uint32_t triggerId)
{
    CInstOutput* pOutput = GetOutputAt(static_cast<short>(outIndex));
    auto* pRule = dynamic_cast<CRuleObject*>(pOutput ? pOutput->L2R_GetRule(triggerId) : nullptr);
    // The raw pointer becomes a shared one here. For a rule that no shared pointer owns, lock()
    // gives null where shared_from_this() would throw.
    return pRule ? pRule->weak_from_this().lock() : nullptr;
}

CObject* CInstRuleBase::L2R_GetRule(uint32_t triggerId, int /*inIndex*/)
{
    if (triggerId == m_lastRequestId)
        return m_rule.get();
    // Stored before the outputs are asked, or a loop would recurse without end. With A linked to B
    // and B back to A, the second arrival at A gets m_rule with its earlier definition; the object
    // stays the same, so a holder of the pointer sees the definition set afterwards.
    m_lastRequestId = triggerId;
    // Must come before Build, which for the text rules works from the m_text stored here.
    ReadInputs(triggerId);
    const CRulePtr p = SubRule(0, triggerId);
    // Both outputs are asked whatever the kind of rule; kinds that need just one ignore q.
    const CRulePtr q = SubRule(1, triggerId);
    // An empty optional keeps the current definition. A filled one replaces it, even when it was
    // taken from a rule that has none.
    if (std::optional<CRuleDefinitionPtr> definition = Build(p, q))
        m_rule->SetDefinition(std::move(*definition));
    return m_rule.get();
}

namespace
{

// A composite of two parts: both, a copy of the one present, or unchanged.
template <class Both>
std::optional<CRuleDefinitionPtr> Pair(const CRulePtr& p, const CRulePtr& q, Both both)
{
    // With only output 1 linked, a Sequence becomes q's definition itself, with no empty first
    // part.
    if (p && q)
        return both(p, q);
    if (p)
        return p->GetDefinition();
    if (q)
        return q->GetDefinition();
    return std::nullopt;
}

// A repetition or option of output 0's rule; unchanged without one.
template <class Make>
std::optional<CRuleDefinitionPtr> Single(const CRulePtr& p, Make make)
{
    if (p)
        return make(p);
    // Since L2R_GetRule then sets nothing, a Star whose link is removed goes on repeating its
    // former rule.
    return std::nullopt;
}

}

// ---- The composites and primitives

std::optional<CRuleDefinitionPtr> CInstRuleSequence::Build(const CRulePtr& p, const CRulePtr& q)
{
    return Pair(p, q, RuleBuild::Sequence);
}

std::optional<CRuleDefinitionPtr> CInstRuleOr::Build(const CRulePtr& p, const CRulePtr& q)
{
    return Pair(p, q, RuleBuild::Alternative);
}

std::optional<CRuleDefinitionPtr> CInstRuleStar::Build(const CRulePtr& p, const CRulePtr&)
{
    return Single(p, RuleBuild::Star);
}

std::optional<CRuleDefinitionPtr> CInstRulePlus::Build(const CRulePtr& p, const CRulePtr&)
{
    return Single(p, RuleBuild::Plus);
}

std::optional<CRuleDefinitionPtr> CInstRuleOptional::Build(const CRulePtr& p, const CRulePtr&)
{
    return Single(p, RuleBuild::Optional);
}

std::optional<CRuleDefinitionPtr> CInstRuleAlpha::Build(const CRulePtr& p, const CRulePtr&)
{
    // Unlike the composites, a primitive builds without a link, so p is passed on even when null.
    return RuleBuild::Alpha(p);
}

std::optional<CRuleDefinitionPtr> CInstRuleAlnum::Build(const CRulePtr& p, const CRulePtr&)
{
    return RuleBuild::Alnum(p);
}

std::optional<CRuleDefinitionPtr> CInstRuleString::Build(const CRulePtr& p, const CRulePtr&)
{
    return RuleBuild::Literal(m_text, p);
}

std::optional<CRuleDefinitionPtr> CInstRuleRange::Build(const CRulePtr& p, const CRulePtr&)
{
    // Guards GetAt(1). The text "az" gives the bounds 'a' and 'z'; "a-z" gives 'a' and '-', as
    // later characters are ignored.
    if (m_text.GetLength() < 2)
        return std::nullopt;
    return RuleBuild::Range(m_text.GetAt(0), m_text.GetAt(1), p);
}

CString CInstRuleRange::GetDescription()
{
    return "Rule for matching a character between the first and second in the input string.";
}

std::optional<CRuleDefinitionPtr> CInstRuleAction::Build(const CRulePtr& p, const CRulePtr& q)
{
    // The action wraps q, not p. With just p linked its definition passes through without an
    // action, so that match does not reach OnMatched.
    if (q)
        return RuleBuild::Action(q, MakeAction(), p);
    if (p)
        return p->GetDefinition();
    return std::nullopt;
}

void CInstRuleAction::OnMatched(const CString& matched)
{
    // Stored before the trigger leaves, because components below may pull R2L_GetString while
    // handling it.
    m_matched = matched;
    GetOutputAt(2)->L2R_TriggerId(NewTriggerId());
}

std::optional<CRuleDefinitionPtr> CInstRuleInt::Build(const CRulePtr& p, const CRulePtr&)
{
    // Each rebuild makes a new closure, but all of them lead to the same action target.
    return RuleBuild::Integer(MakeAction(), p);
}

int CInstRuleInt::R2L_GetInt(uint32_t /*triggerId*/, int /*outIndex*/)
{
    // OnMatched stores whole numbers, so no fraction is lost here; precision goes earlier, when
    // the parsed integer becomes a float.
    return CrtTruncateToInt(m_value);
}

void CInstRuleInt::OnMatched(const CString& matched)
{
    m_value = static_cast<float>(CrtAtoi(matched));
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

std::optional<CRuleDefinitionPtr> CInstRuleReal::Build(const CRulePtr& p, const CRulePtr&)
{
    return RuleBuild::Real(MakeAction(), p);
}

void CInstRuleReal::OnMatched(const CString& matched)
{
    // The parsed number is narrowed to float before the trigger, so R2L_GetFloat already answers
    // the new value.
    m_value = static_cast<float>(CrtAtof(matched));
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

// ---- Texts

#define SCHEMATIC_RULE_TEXTS(Name, display, description)        \
    CString Name::GetDisplayName() { return display; }          \
    CString Name::GetDescription() { return description; }

// SCHEMATIC_RULE_CLASS only declares these two methods, so a class made with it needs a line here
// or the program does not link.
SCHEMATIC_RULE_TEXTS(CInstRuleOr, "Rule Or", "Used for creating a parsing Or rule.")
SCHEMATIC_RULE_TEXTS(CInstRuleSequence, "Rule Sequence", "Used for creating a sequence of rules.")
SCHEMATIC_RULE_TEXTS(CInstRuleStar, "Rule Star", "Kleene Star rule meaning zero or more.")
SCHEMATIC_RULE_TEXTS(CInstRulePlus, "Rule Plus", "Parsing Rule Plus meaning one or more.")
SCHEMATIC_RULE_TEXTS(CInstRuleOptional, "Optional Rule", "Optional Rule meaning zero or one.")
SCHEMATIC_RULE_TEXTS(CInstRuleAlpha, "Rule Alpha", "Rule representing alphabetic characters.")
SCHEMATIC_RULE_TEXTS(CInstRuleAlnum, "Rule Alnum", "Rule representing alphanumeric characters.")

#undef SCHEMATIC_RULE_TEXTS

// ---- CInstCustomParser ----

CInstCustomParser::CInstCustomParser(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

void CInstCustomParser::Refresh()
{
    if (!GetSynth())
        return;
    // The id must be new: a rule that has seen an id answers without rebuilding, and an edit would
    // go unnoticed.
    auto* pRule = dynamic_cast<CRuleObject*>(GetOutputAt(0)->L2R_GetRule(NewTriggerId()));
    // Shared ownership keeps the rule object valid if its component is deleted before the next
    // refresh, though that component's destructor empties its definition.
    m_start = pRule ? pRule->weak_from_this().lock() : nullptr;
}

void CInstCustomParser::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // Read before any output fires, so what output 2 sets off cannot change the text of this
    // parse.
    const CString text = GetInputConnector(0)->R2L_GetString(triggerId);
    if (!m_start)
    {
        // Clears the result of an earlier parse, so the flag pulled from output 1 is false.
        m_success = false;
        GetOutputAt(1)->L2R_TriggerId(triggerId);
        return;
    }
    // Goes out ahead of the parse so that components below can prepare. Until ParseWithRule
    // returns, the flag still holds the previous result.
    GetOutputAt(2)->L2R_TriggerId(triggerId);
    m_success = ParseWithRule(m_start, text);
    GetOutputAt(1)->L2R_TriggerId(triggerId);
    // Last, so that whatever it starts can already pull the new flag.
    GetOutputAt(3)->L2R_TriggerId(triggerId);
}

// ---- Registration

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstCustomParser", &CreateInst<CInstCustomParser> },    // 243
    { "CInstRuleReal", &CreateInst<CInstRuleReal> },            // 244
    { "CInstRuleInt", &CreateInst<CInstRuleInt> },              // 245
    { "CInstRuleOr", &CreateInst<CInstRuleOr> },                // 246
    { "CInstRuleString", &CreateInst<CInstRuleString> },        // 247
    { "CInstRuleStar", &CreateInst<CInstRuleStar> },            // 248
    { "CInstRuleAction", &CreateInst<CInstRuleAction> },        // 250
    { "CInstRuleAlnum", &CreateInst<CInstRuleAlnum> },          // 251
    { "CInstRuleSequence", &CreateInst<CInstRuleSequence> },    // 252
    { "CInstRuleAlpha", &CreateInst<CInstRuleAlpha> },          // 254
    { "CInstRulePlus", &CreateInst<CInstRulePlus> },            // 255
    { "CInstRuleOptional", &CreateInst<CInstRuleOptional> },    // 264
    { "CInstRuleRange", &CreateInst<CInstRuleRange> },          // 265
};
}

void RegisterRuleParserKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
