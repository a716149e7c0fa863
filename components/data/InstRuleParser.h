// The rule parser components: Custom Parser (243) holds the start rule and
// parses the text at its input; the rule components (244-248, 250-252, 254,
// 255, 264, 265) each define one rule from the rules linked to their Rule
// outputs. Rule Action, Rule Integer and Rule Real hand on what they
// matched. The grammar is built after load, duplication and edits.
#pragma once
#include "components/data/RuleGrammar.h"
#include "core/Inst.h"

#include <optional>

class CInstFactory;

// What every rule component shares: its rule object, the once-per-request
// rebuild, and the action target.
class CInstRuleBase : public CInst
{
public:
    CInstRuleBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // Drops the rule's definition (so no grammar keeps a cycle through it)
    // and stops its actions reaching this component.
    ~CInstRuleBase() override;

    const CRulePtr& GetRule() const { return m_rule; }

// Overrides of CInst
    // Rebuilds the rule once per request id (a request seen already answers
    // at once, which ends the walk round a loop), then answers it.
    CObject* L2R_GetRule(uint32_t triggerId, int inIndex) override;

protected:
    // Before the sub-rules are asked: the inputs a rule reads (its text).
    virtual void ReadInputs(uint32_t triggerId) {}
    // The definition from the rules of output 0 (p) and output 1 (q), either
    // null when its output has no link; nothing keeps the current definition
    // (a copy of a rule that has none is none).
    virtual std::optional<CRuleDefinitionPtr> Build(const CRulePtr& p, const CRulePtr& q) = 0;
    // The text an action matched; the component then fires.
    virtual void OnMatched(const CString& matched) {}
    // An action that reaches this component while it lives.
    CRuleAction MakeAction();
    CString InputText(int index, uint32_t triggerId);

private:
    struct CActionTarget
    {
        CInstRuleBase* pOwner;
    };

    CRulePtr SubRule(int outIndex, uint32_t triggerId);

    CRulePtr m_rule;
    uint32_t m_lastRequestId = 0xFFFFFFFF;
    std::shared_ptr<CActionTarget> m_actionTarget;
};

// Declares a rule component with its Build and texts.
#define SCHEMATIC_RULE_CLASS(Name)                                                                    \
    class Name : public CInstRuleBase                                                                 \
    {                                                                                                 \
    public:                                                                                           \
        using CInstRuleBase::CInstRuleBase;                                                           \
        CString GetDisplayName() override;                                                            \
        CString GetDescription() override;                                                            \
    protected:                                                                                        \
        std::optional<CRuleDefinitionPtr> Build(const CRulePtr& p, const CRulePtr& q) override;       \
    }

SCHEMATIC_RULE_CLASS(CInstRuleOr);
SCHEMATIC_RULE_CLASS(CInstRuleSequence);
SCHEMATIC_RULE_CLASS(CInstRuleStar);
SCHEMATIC_RULE_CLASS(CInstRulePlus);
SCHEMATIC_RULE_CLASS(CInstRuleOptional);
SCHEMATIC_RULE_CLASS(CInstRuleAlpha);
SCHEMATIC_RULE_CLASS(CInstRuleAlnum);

// A rule over the text of input 1, read at each rebuild and kept.
class CInstRuleTextBase : public CInstRuleBase
{
public:
    using CInstRuleBase::CInstRuleBase;

protected:
    void ReadInputs(uint32_t triggerId) override { m_text = InputText(1, triggerId); }

    CString m_text;
};

// ---- CInstRuleString ----
class CInstRuleString : public CInstRuleTextBase
{
public:
    using CInstRuleTextBase::CInstRuleTextBase;
    CString GetDisplayName() override { return "Rule String"; }
    CString GetDescription() override { return "Used for parsing a string."; }

protected:
    std::optional<CRuleDefinitionPtr> Build(const CRulePtr& p, const CRulePtr& q) override;
};

// ---- CInstRuleRange ----
// The first two characters of the text; fewer keep the definition.
class CInstRuleRange : public CInstRuleTextBase
{
public:
    using CInstRuleTextBase::CInstRuleTextBase;
    CString GetDisplayName() override { return "Rule Range"; }
    CString GetDescription() override;

protected:
    std::optional<CRuleDefinitionPtr> Build(const CRulePtr& p, const CRulePtr& q) override;
};

// ---- CInstRuleAction ----
// Output 1's rule with an action, then output 0's; the matched text is
// output 2's string and a trigger leaves there.
class CInstRuleAction : public CInstRuleBase
{
public:
    using CInstRuleBase::CInstRuleBase;

    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return m_matched; }
    CString GetDisplayName() override { return "Rule Action"; }
    CString GetDescription() override { return "Used for extracting a parsing matching string."; }

protected:
    std::optional<CRuleDefinitionPtr> Build(const CRulePtr& p, const CRulePtr& q) override;
    void OnMatched(const CString& matched) override;

private:
    CString m_matched;
};

// A number held as a 32-bit float; a match sends a trigger from output 1.
class CInstRuleNumberBase : public CInstRuleBase
{
public:
    using CInstRuleBase::CInstRuleBase;

protected:
    float m_value = 0.0f;
};

// ---- CInstRuleInt ----
// Answers its value truncated toward zero (so 2^24 + 1 reads 2^24).
class CInstRuleInt : public CInstRuleNumberBase
{
public:
    using CInstRuleNumberBase::CInstRuleNumberBase;

    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "Rule Integer"; }
    CString GetDescription() override { return "Used for parsing an Integer number."; }

protected:
    std::optional<CRuleDefinitionPtr> Build(const CRulePtr& p, const CRulePtr& q) override;
    void OnMatched(const CString& matched) override;
};

// ---- CInstRuleReal ----
class CInstRuleReal : public CInstRuleNumberBase
{
public:
    using CInstRuleNumberBase::CInstRuleNumberBase;

    float R2L_GetFloat(uint32_t triggerId, int outIndex) override { return m_value; }
    CString GetDisplayName() override { return "Rule Real"; }
    CString GetDescription() override { return "Used for parsing a Real number."; }

protected:
    std::optional<CRuleDefinitionPtr> Build(const CRulePtr& p, const CRulePtr& q) override;
    void OnMatched(const CString& matched) override;
};

// ---- CInstCustomParser ----
// A trigger parses input 0's text: "before" (output 2), the success flag
// (output 1) and "after" (output 3). Without a start rule only the flag
// (false) is sent.
class CInstCustomParser : public CInst
{
public:
    CInstCustomParser(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override { return outIndex == 1 && m_success; }
    bool TriggerOnConnect(int inIndex) override { return false; }
    // Both build the grammar again from output 0's rule.
    void AfterDuplicate() override { Refresh(); }
    void Reset() override { Refresh(); }
    CString GetDisplayName() override { return "Custom Parser"; }
    CString GetDescription() override { return "For creating a custom parser."; }

    const CRulePtr& GetStartRule() const { return m_start; }

private:
    void Refresh();

    CRulePtr m_start;
    bool m_success = false;
};

void RegisterRuleParserKinds(CInstFactory& factory);
