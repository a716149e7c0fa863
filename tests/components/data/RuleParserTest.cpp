// The rule parser: grammars built from rule components, matching with white
// space skipped before tokens, actions, and grammars that would never end.
#include "DataTestSupport.h"

#include "components/data/InstRuleParser.h"

#include <string>

namespace
{

// Links rule components into a grammar below the parser's output 0, fires a text at the parser and
// reads the success flag from its output 1. A test first links the sub-rules, then calls Start on
// the top rule, then Parse as often as it likes. The event sink sits on parser outputs 1 to 3 as
// its inputs 0 to 2, so it records the success flag as 0, the trigger before the parse as 1 and
// the one after it as 2. Values held by single rules are pulled from those rules directly.
constexpr int kParser = 243;
constexpr int kReal = 244;
constexpr int kInteger = 245;
constexpr int kOr = 246;
constexpr int kString = 247;
constexpr int kStar = 248;
constexpr int kAction = 250;
constexpr int kAlnum = 251;
constexpr int kSequence = 252;
constexpr int kPlus = 255;
constexpr int kOptional = 264;
constexpr int kRange = 265;

}

class RuleParserTest : public CDataTest
{
protected:
    // Leaves the parser without a start rule, which one test relies on; the others add theirs with
    // Start.
    RuleParserTest()
    {
        m_pParser = MakeAs<CInstCustomParser>(kParser);
        m_pText = Source(ConnString);
        Link(m_pText, 0, m_pParser, 0);
        m_pEvents = Sink(3);
        for (int j = 1; j <= 3; j++)
            Link(m_pParser, j, m_pEvents, j - 1);
    }

    // A rule component; Rule String and Rule Range get their text.
    CInst* Rule(int typeId, const char* text = nullptr)
    {
        CInst* p = Make(typeId);
        // Only null means no text. An empty string still gets its source, which the tests of empty
        // literals need.
        if (text)
        {
            m_pLastText = Source(ConnString);
            m_pLastText->m_text = text;
            Link(m_pLastText, 0, p, 1);
        }
        return p;
    }
    // pRule's output outIndex leads to pSub.
    void Sub(CInst* pRule, int outIndex, CInst* pSub) { Link(pRule, outIndex, pSub, 0); }
    void Start(CInst* pRule)
    {
        Sub(m_pParser, 0, pRule);
        // Comes last, once the whole grammar hangs below the parser.
        m_pParser->AfterDuplicate();
    }
    bool Parse(const char* text)
    {
        m_pText->m_text = text;
        // Cleared just before the trigger, so the sink shows the events of this parse alone.
        m_pEvents->m_triggers.clear();
        m_pText->Fire();
        return PullBool(m_pParser, 1);
    }

    CInstCustomParser* m_pParser;
    CTestSource* m_pText;
    CTestSink* m_pEvents;
    CTestSource* m_pLastText = nullptr;     // of the last Rule String or Range made
};

TEST_F(RuleParserTest, ASequenceSkipsWhiteSpaceBeforeTokensButNotAtTheEnd)
{
    CInst* pSeq = Rule(kSequence);
    Sub(pSeq, 0, Rule(kString, "a"));
    Sub(pSeq, 1, Rule(kString, "b"));
    Start(pSeq);
    EXPECT_TRUE(Parse("a b"));
    // Before, success, after.
    EXPECT_EQ((std::vector<int> { 1, 0, 2 }), m_pEvents->Inputs());
    EXPECT_TRUE(Parse("ab"));
    // A space is skipped only when a token follows it, so this one is left over and the whole text
    // does not match.
    EXPECT_FALSE(Parse("a b "));
    EXPECT_TRUE(Parse("  a b"));
    EXPECT_FALSE(Parse("a"));
}

TEST_F(RuleParserTest, RuleIntegerFiresAsItMatchesAndHoldsAFloat)
{
    CInst* pInt = Rule(kInteger);
    CTestSink* pFired = Sink(1, ConnInt);
    Link(pInt, 1, pFired, 0);
    Start(pInt);
    EXPECT_TRUE(Parse("-42"));
    EXPECT_EQ(-42, PullInt(pInt, 1));
    // The integer matches "12" and fires before the leftover x fails the parse, so its value and
    // its trigger remain.
    EXPECT_FALSE(Parse("12x"));
    EXPECT_EQ(12, PullInt(pInt, 1));
    EXPECT_EQ(2, pFired->Count());
    // Too large for a 32-bit integer: the rule does not match, and the count stays at 2.
    EXPECT_FALSE(Parse("99999999999"));
    EXPECT_EQ(2, pFired->Count());
    EXPECT_TRUE(Parse("16777217"));
    // 16777217 is 2^24 + 1, which a float cannot hold; it becomes 16777216.
    EXPECT_EQ(16777216, PullInt(pInt, 1));
}

TEST_F(RuleParserTest, RuleRealReadsARealNumber)
{
    CInst* pReal = Rule(kReal);
    Start(pReal);
    EXPECT_TRUE(Parse(" -2.5e1"));
    EXPECT_FLOAT_EQ(-25.0f, PullFloat(pReal, 1));
}

TEST_F(RuleParserTest, AnActionHandsOnTheTrimmedTextOfItsMatch)
{
    CInst* pAction = Rule(kAction);
    CInst* pPlus = Rule(kPlus);
    // An action's output 1 leads to its sub-rule, and output 2 carries the matched text.
    Sub(pAction, 1, pPlus);
    Sub(pPlus, 0, Rule(kAlnum));
    CTestSink* pFired = Sink();
    Link(pAction, 2, pFired, 0);
    Start(pAction);
    // The trailing spaces fail the parse, but the action had already matched and fired, with the
    // text trimmed at both ends.
    EXPECT_FALSE(Parse("  abc12  "));
    EXPECT_STREQ("abc12", PullText(pAction, 2).GetString());
    // White space is skipped before each character, so the repetition runs across the gap, and the
    // inner space stays in the text.
    EXPECT_TRUE(Parse("ab 12"));
    EXPECT_STREQ("ab 12", PullText(pAction, 2).GetString());
    EXPECT_EQ(2, pFired->Count());
}

TEST_F(RuleParserTest, AnEmptyLiteralConsumesTrailingWhiteSpace)
{
    CInst* pSeq = Rule(kSequence);
    Sub(pSeq, 0, Rule(kString, "a"));
    Sub(pSeq, 1, Rule(kString, ""));
    Start(pSeq);
    // The empty literal is a token too: the space before it is skipped, it matches nothing, and
    // the end is reached.
    EXPECT_TRUE(Parse("a "));
}

TEST_F(RuleParserTest, RangesNeedTwoCharactersInOrder)
{
    CInst* pRange = Rule(kRange, "az");
    Start(pRange);
    EXPECT_TRUE(Parse("q"));
    EXPECT_FALSE(Parse("Q"));

    CInst* pShort = Rule(kRange, "a");
    CInst* pReversed = Rule(kRange, "za");
    // Both bad ranges under one alternative, so a single false shows that neither of them matches.
    CInst* pOr = Rule(kOr);
    Sub(pOr, 0, pShort);
    Sub(pOr, 1, pReversed);
    CLink* pOld = m_pParser->GetOutputAt(0)->GetLink(0);
    // The first start rule is unlinked before the link is deleted, leaving the parser's output
    // free for the second.
    pOld->Detach(true);
    delete pOld;
    Start(pOr);
    EXPECT_FALSE(Parse("a"));
    // "m" would match if the range "za" were silently turned round.
    EXPECT_FALSE(Parse("m"));
}

TEST_F(RuleParserTest, RepetitionsOfEmptyMatchesEnd)
{
    CInst* pStar = Rule(kStar);
    CInst* pOptional = Rule(kOptional);
    // The optional rule can match without consuming anything, so a repetition that did not watch
    // its progress would never end.
    Sub(pStar, 0, pOptional);
    Sub(pOptional, 0, Rule(kString, "a"));
    Start(pStar);
    EXPECT_TRUE(Parse("aaa"));
    EXPECT_TRUE(Parse(""));
    EXPECT_FALSE(Parse("aab"));
}

TEST_F(RuleParserTest, LeftRecursionReportsFalseInsteadOfRecursingForever)
{
    // A = A >> 'x' | 'y': the alternative would match "y", but the grammar
    // recurses without consuming input.
    CInst* pOr = Rule(kOr);
    CInst* pSeq = Rule(kSequence);
    Sub(pOr, 0, pSeq);
    Sub(pOr, 1, Rule(kString, "y"));
    // Closes the loop: the sequence begins with the alternative it belongs to.
    Sub(pSeq, 0, pOr);
    Sub(pSeq, 1, Rule(kString, "x"));
    Start(pOr);
    EXPECT_FALSE(Parse("y"));
    EXPECT_FALSE(Parse("yx"));
}

TEST_F(RuleParserTest, DeepRightRecursionEndsAsFalseAndShallowSucceeds)
{
    // A = 'a' >> A | "": as many a as the input holds, one rule level each.
    CInst* pOr = Rule(kOr);
    CInst* pSeq = Rule(kSequence);
    Sub(pOr, 0, pSeq);
    Sub(pOr, 1, Rule(kString, ""));
    Sub(pSeq, 0, Rule(kString, "a"));
    Sub(pSeq, 1, pOr);
    Start(pOr);
    EXPECT_TRUE(Parse("aaaa"));
    // The recursion must stop at a limit and give false rather than exhaust the stack.
    EXPECT_FALSE(Parse(std::string(100000, 'a').c_str()));
    EXPECT_TRUE(Parse("a a"));
}

TEST_F(RuleParserTest, ADeletedSubRuleLeavesTheGrammarSafeToRun)
{
    CInst* pSeq = Rule(kSequence);
    CInst* pB = Rule(kString, "b");
    Sub(pSeq, 0, Rule(kString, "a"));
    Sub(pSeq, 1, pB);
    Start(pSeq);
    ASSERT_TRUE(Parse("ab"));
    // Taken out of the module first, then deleted here, since the test frees it itself.
    s.Contents()->RemoveInst(pB);
    delete pB;
    // The grammar keeps the rule object: it matches nothing now.
    EXPECT_FALSE(Parse("ab"));
    // The sequence still has its second place, so "a" alone is not enough until the parser is
    // refreshed.
    EXPECT_FALSE(Parse("a"));
    // A refresh builds from what is linked now: a copy of 'a'.
    m_pParser->Reset();
    EXPECT_TRUE(Parse("a"));
}

TEST_F(RuleParserTest, WithoutAStartRuleOnlyTheFlagIsSentAndLinkingDoesNotParse)
{
    m_pText->m_text = "a";
    m_pParser->AfterDuplicate();
    EXPECT_FALSE(Parse("a"));
    // Input 0 is the success flag; the triggers before and after the parse are not sent.
    EXPECT_EQ((std::vector<int> { 0 }), m_pEvents->Inputs());
    // A new text source starts no parse by itself.
    m_pEvents->m_triggers.clear();
    Link(Source(ConnString), 0, m_pParser, 0);
    EXPECT_EQ(0, m_pEvents->Count());
}

TEST_F(RuleParserTest, AnOrWithOnlyItsSecondRuleKeepsACopy)
{
    CInst* pOr = Rule(kOr);
    CInst* pLiteral = Rule(kString, "k");
    // Output 0 of the alternative stays without a rule.
    Sub(pOr, 1, pLiteral);
    Start(pOr);
    EXPECT_TRUE(Parse("k"));
    // Rebuilding the literal elsewhere does not reach the copy.
    m_pLastText->m_text = "m";
    // The literal was the last rule made with a text, so m_pLastText is its source. This call
    // makes it rebuild with "m", while the alternative goes on matching "k".
    pLiteral->L2R_GetRule(Id(), 0);
    EXPECT_TRUE(Parse("k"));
    EXPECT_FALSE(Parse("m"));
}
