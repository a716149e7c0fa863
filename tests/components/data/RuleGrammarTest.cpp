// The rule definitions on their own: sharing and copying definitions, and
// the limits that end grammars which would never finish (deep nesting on a
// small stack, exponential backtracking).
#include "components/data/RuleGrammar.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <vector>

namespace
{

CRulePtr Rule(CRuleDefinitionPtr definition)
{
    auto pRule = std::make_shared<CRuleObject>();
    pRule->SetDefinition(std::move(definition));
    return pRule;
}

// Parses on a thread of its own with the given stack.
bool ParseOnStack(const CRulePtr& rule, const std::string& text, size_t stackBytes)
{
    struct CJob
    {
        CRulePtr rule;
        std::string text;
        bool result = true;
    } job { rule, text };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* p) -> void* {
            auto* pJob = static_cast<CJob*>(p);
            pJob->result = ParseWithRule(pJob->rule, pJob->text.c_str());
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(0, created);
    if (created == 0)
        pthread_join(thread, nullptr);
    return job.result;
}

}

TEST(RuleGrammarTest, ACopySharesTheDefinitionAndAReferenceFollowsRebuilds)
{
    CRulePtr pLetter = Rule(RuleBuild::Literal("a", nullptr));
    CRulePtr pCopy = Rule(pLetter->GetDefinition());
    CRulePtr pReference = Rule(RuleBuild::Optional(pLetter));
    pLetter->SetDefinition(RuleBuild::Literal("b", nullptr));
    EXPECT_TRUE(ParseWithRule(pCopy, "a"));
    EXPECT_TRUE(ParseWithRule(pReference, "b"));
    EXPECT_FALSE(ParseWithRule(pReference, "a"));
    // No definition matches nothing.
    EXPECT_FALSE(ParseWithRule(Rule(nullptr), ""));
    EXPECT_FALSE(ParseWithRule(nullptr, ""));
}

TEST(RuleGrammarTest, DeepNestingEndsAsFalseOnASmallStack)
{
    // A = 'a' >> A | "": two rule levels per character.
    CRulePtr pA = std::make_shared<CRuleObject>();
    CRulePtr pSequence = Rule(RuleBuild::Sequence(Rule(RuleBuild::Literal("a", nullptr)), pA));
    pA->SetDefinition(RuleBuild::Alternative(pSequence, Rule(RuleBuild::Literal("", nullptr))));
    const size_t stack = 2u << 20;
    EXPECT_TRUE(ParseOnStack(pA, std::string(kMaxRuleDepth / 2 - 2, 'a'), stack));
    EXPECT_FALSE(ParseOnStack(pA, std::string(kMaxRuleDepth, 'a'), stack));
    // The cycle through pA is broken as a component does when it goes.
    pA->Clear();
}

TEST(RuleGrammarTest, ExponentialBacktrackingEndsAsFalse)
{
    // Level i: (level i-1 >> 'y') | (level i-1 >> 'x'). On a text of x's
    // every level matches its sub-level twice: 2^40 tries to the one match,
    // so the step limit ends the parse long before.
    CRulePtr pLevel = Rule(RuleBuild::Literal("x", nullptr));
    CRulePtr pX = Rule(RuleBuild::Literal("x", nullptr));
    CRulePtr pY = Rule(RuleBuild::Literal("y", nullptr));
    std::vector<CRulePtr> levels;
    for (int i = 0; i < 40; i++)
    {
        CRulePtr pWithX = Rule(RuleBuild::Sequence(pLevel, pX));
        CRulePtr pWithY = Rule(RuleBuild::Sequence(pLevel, pY));
        pLevel = Rule(RuleBuild::Alternative(pWithY, pWithX));
        levels.push_back(pLevel);
    }
    EXPECT_TRUE(ParseWithRule(levels[3], "xxxxx"));
    EXPECT_FALSE(ParseWithRule(pLevel, std::string(41, 'x').c_str()));
}
