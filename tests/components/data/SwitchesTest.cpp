// The type-adaptive switches and comparisons: which triggers pass, what
// pulls answer, the fixed Trigger kind and the saved held values.
#include "DataTestSupport.h"

#include "components/data/InstAllSwitches.h"
#include "support/CaseNames.h"

#include <cmath>
#include <limits>

namespace
{

// Checks the components that take their value type from what is linked to them: which triggers
// they let through, which values their pulls answer and which bytes they save. Wired builds a
// component with its sources and a sink and keeps them in the fixture's members, which the next
// call replaces. Into then sends a trigger with a new id straight into an input, and the sink's
// count and recorded ids show what came out. Saved data is compared byte for byte, and for Sample
// and Hold it is also loaded into a second component. NaN serves as the value that equals nothing,
// itself included.
const float kNaN = std::nanf("");

}

class SwitchesTest : public CDataTest
{
protected:
    // A component fed at input 0 by a source of the type, its output 0
    // linked to a trigger sink; extra inputs fed by Extra(i).
    CInst* Wired(int typeId, int type, std::initializer_list<int> extraTypes = {})
    {
        CInst* p = Make(typeId);
        m_pIn = Source(type);
        // The source is linked before the sink is made, since the component's output takes its
        // type from this link.
        Link(m_pIn, 0, p, 0);
        m_extra.clear();
        int i = 1;
        for (int t : extraTypes)
        {
            m_extra.push_back(Source(t));
            // The extra sources go to inputs 1, 2 and so on, in the order of the list.
            Link(m_extra.back(), 0, p, i++);
        }
        // The sink comes last, so triggers sent while the sources are being linked are not
        // counted.
        m_pSink = Sink(1, p->GetOutputAt(0)->GetType() == ConnBoolean ? ConnBoolean : ConnTemplate);
        Link(p, 0, m_pSink, 0);
        return p;
    }
    // Sends a trigger into input `at` of the component; answers its id.
    uint32_t Into(CInst* p, int at)
    {
        // A new id each time, so a component that drops repeated ids does not drop this trigger.
        const uint32_t id = Id();
        p->L2R_TriggerId(id, at);
        return id;
    }

    CTestSource* m_pIn = nullptr;
    std::vector<CTestSource*> m_extra;
    CTestSink* m_pSink = nullptr;
};

// ---- Changed

TEST_F(SwitchesTest, ChangedPassesOnlyNewValuesWithARenewedId)
{
    CInst* p = Wired(1058, ConnFloat);
    ASSERT_EQ(ConnFloat, p->GetOutputAt(0)->GetType());
    std::vector<bool> passed;
    // The first 1 differs from the initial value and passes, the second is stopped. NaN is unequal
    // even to itself, so both of them pass.
    for (float value : { 1.0f, 1.0f, 2.0f, kNaN, kNaN })
    {
        m_pIn->m_float = value;
        const int before = m_pSink->Count();
        Into(p, 0);
        passed.push_back(m_pSink->Count() > before);
    }
    EXPECT_EQ((std::vector<bool> { true, false, true, true, true }), passed);
    m_pIn->m_float = 5.0f;                  // pulls answer the value seen last
    EXPECT_TRUE(std::isnan(PullFloat(p)));
}

TEST_F(SwitchesTest, ChangedPassesNothingUntilAValueDiffersFromTheInitialOne)
{
    CInst* pInt = Wired(1058, ConnInt);
    // The source still holds its default, which equals the component's initial value, so there is
    // no change to report.
    Into(pInt, 0);
    EXPECT_EQ(0, m_pSink->Count());
    m_pIn->m_int = 4;
    Into(pInt, 0);
    EXPECT_EQ(1, m_pSink->Count());

    // Letter case is a change; an appended element is a change.
    CInst* pText = Wired(1058, ConnString);
    m_pIn->m_text = "abc";
    Into(pText, 0);
    m_pIn->m_text = "ABC";
    Into(pText, 0);
    EXPECT_EQ(2, m_pSink->Count());
    CInst* pArray = Wired(1058, ConnFloatArray);
    m_pIn->m_floats = { 1.0f };
    Into(pArray, 0);
    // The first element is the same and the new one is 0, so only the length tells the arrays
    // apart.
    m_pIn->m_floats = { 1.0f, 0.0f };
    Into(pArray, 0);
    EXPECT_EQ(2, m_pSink->Count());
}

TEST_F(SwitchesTest, AnUnlinkedChangedSwallowsEveryTrigger)
{
    CInst* p = Make(1058);
    CTestSink* pSink = Sink(1, ConnFloat);
    Link(p, 0, pSink, 0);
    CLink* pLink = p->GetOutputAt(0)->GetLink(0);
    pLink->Detach(true);
    delete pLink;
    // The link was removed by hand, so the component is told about it here; with nothing linked
    // its type is ConnTemplate.
    p->OnOutputLinkChanged(0);
    EXPECT_EQ(ConnTemplate, p->GetOutputAt(0)->GetType());
    Into(p, 0);
    EXPECT_EQ(0, pSink->Count());
}

// ---- Trigger Switch and Trigger Blocker

TEST_F(SwitchesTest, TriggerSwitchPassesTheArrivingIdOnlyFromInputZeroWhileOn)
{
    CInst* p = Wired(1060, ConnFloat, { ConnBoolean });
    // The switch input is still false, so this trigger is stopped.
    Into(p, 0);
    EXPECT_EQ(0, m_pSink->Count());
    m_extra[0]->m_bool = true;
    const uint32_t switchId = Into(p, 1);   // turns it on: never passed
    EXPECT_EQ(0, m_pSink->Count());
    const uint32_t id = Into(p, 0);
    ASSERT_EQ(1, m_pSink->Count());
    // The id is passed on unchanged, so it has to be the one sent into input 0 and not the one
    // that turned the switch on.
    EXPECT_EQ(id, m_pSink->m_triggers[0].first);
    EXPECT_NE(switchId, m_pSink->m_triggers[0].first);
    m_extra[0]->m_bool = false;
    m_pIn->m_float = 7.5f;
    EXPECT_FLOAT_EQ(7.5f, PullFloat(p));     // pulls pass whatever the switch says
}

TEST_F(SwitchesTest, KindTwoFiftyNineIsAFixedTriggerSwitchSavedAsTenSixty)
{
    CInst* p = Make(259);
    EXPECT_EQ(ConnTrigger, p->GetInputAt(0)->GetType());
    EXPECT_EQ(ConnTrigger, p->GetOutputAt(0)->GetType());
    EXPECT_EQ(ConnBoolean, p->GetInputAt(1)->GetType());
    EXPECT_EQ(1060, p->GetSymbol()->m_kindId);
    // The leading byte is 1 for this fixed kind, where the other data saved in these tests starts
    // with 0; the type follows as 32 bits.
    EXPECT_EQ(CBytes().U8(1).I32(ConnTrigger).Get(), SavedData(p));
}

TEST_F(SwitchesTest, TriggerBlockerPassesValuesButNoTrigger)
{
    CInst* p = Wired(1056, ConnString);
    m_pIn->m_text = "kept";
    EXPECT_EQ(CString("kept"), PullText(p));
    // The source fires through the link, yet nothing reaches the sink, although the pull above got
    // the value.
    m_pIn->Fire();
    EXPECT_EQ(0, m_pSink->Count());
}

// ---- Compare

struct CompareCase
{
    int typeId;                 // the mode's kind
    int type;
    FloatVector a, b;           // floats (or the arrays when type is FloatArray)
    bool expected;
};

// GoogleTest calls this to print a case; the expected answer is left out.
void PrintTo(const CompareCase& c, std::ostream* os)
{
    PrintFields(os, c.typeId, c.type, c.a, c.b);
}

class CompareTest : public SwitchesTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareTest, AnswersTheModeOfTheTwoInputs)
{
    const CompareCase& c = GetParam();
    CInst* p = Fed(c.typeId, { c.type, c.type });
    // Checks that the links have set the type before any value is read.
    ASSERT_EQ(c.type, dynamic_cast<CInstAllCompare*>(p)->GetSmartType());
    // Array cases use all of a and b, the others only their first elements.
    if (c.type == ConnFloatArray)
    {
        In(0)->m_floats = c.a;
        In(1)->m_floats = c.b;
    }
    else
    {
        In(0)->m_float = c.a.at(0);
        In(1)->m_float = c.b.at(0);
        In(0)->m_int = static_cast<int32_t>(c.a.at(0));
        In(1)->m_int = static_cast<int32_t>(c.b.at(0));
    }
    EXPECT_EQ(c.expected, PullBool(p));
}

// Equal arrays need the same length, and two empty ones are equal. For 1049 each element has to be
// less than its partner: { 1, 3 } against { 2, 3 } fails at 3 < 3 although 1 < 2 holds. A NaN on
// either side makes the answer false in all five modes, even for equality with itself. The -5 rows
// show that integers compare with their sign.
INSTANTIATE_TEST_SUITE_P(Values, CompareTest, ::testing::Values(
    CompareCase { 1048, ConnFloatArray, { 1, 2 }, { 1, 2, 3 }, false },
    CompareCase { 1048, ConnFloatArray, {}, {}, true },
    CompareCase { 1048, ConnFloatArray, { 1, 2 }, { 1, 2 }, true },
    CompareCase { 1049, ConnFloatArray, { 1, 2 }, { 2, 3 }, true },
    CompareCase { 1049, ConnFloatArray, { 1, 3 }, { 2, 3 }, false },
    CompareCase { 1048, ConnFloat, { kNaN }, { kNaN }, false },
    CompareCase { 1049, ConnFloat, { kNaN }, { 1 }, false },
    CompareCase { 1050, ConnFloat, { 1 }, { kNaN }, false },
    CompareCase { 1051, ConnFloat, { kNaN }, { 1 }, false },
    CompareCase { 1052, ConnFloat, { kNaN }, { kNaN }, false },
    CompareCase { 1050, ConnFloat, { 2 }, { 2 }, true },
    CompareCase { 1051, ConnFloat, { 3 }, { 2 }, true },
    CompareCase { 1052, ConnFloat, { 1 }, { 2 }, false },
    CompareCase { 1049, ConnInt, { -5 }, { 2 }, true },
    CompareCase { 1051, ConnInt, { -5 }, { 2 }, false }), PrintedName());

TEST_F(SwitchesTest, CompareOrdersStringsByUnsignedBytes)
{
    // A text that is the beginning of the other one is the lesser. 0xE9 is 233 and "z" is 122, so
    // the order would turn round if the bytes were read as signed.
    struct { const char* a; const char* b; bool less; } cases[] = {
        { "a", "b", true }, { "B", "a", true }, { "a", "B", false }, { "ab", "abc", true },
        { "\xE9", "z", false },     // bytes above 127 sort after ASCII
    };
    CInst* p = Fed(1049, { ConnString, ConnString });
    for (const auto& c : cases)
    {
        In(0)->m_text = c.a;
        In(1)->m_text = c.b;
        EXPECT_EQ(c.less, PullBool(p)) << c.a << " < " << c.b;
    }
}

TEST_F(SwitchesTest, CompareOfAMissingArrayIsFalseAndARepeatedTriggerIsDropped)
{
    CInst* p = Wired(1048, ConnIntArray, { ConnIntArray });
    // The source now answers no array at all, which is not the same as an empty one: two empty
    // arrays would be equal.
    m_extra[0]->m_hasArray = false;
    EXPECT_FALSE(PullBool(p));
    const uint32_t id = Id();
    p->L2R_TriggerId(id, 0);
    // The same id arrives at the other input and is still dropped, so the sink counts one trigger
    // for both.
    p->L2R_TriggerId(id, 1);
    EXPECT_EQ(1, m_pSink->Count());
}

// ---- Select

TEST_F(SwitchesTest, SelectGatesTriggersByTheSelectorAndAnswersTheChosenInput)
{
    // Input 0 is chosen while the selector is false, input 1 while it is true; input 2 is the
    // selector.
    CInst* p = Make(1057);
    CTestSource* pFalse = Source(ConnInt);
    CTestSource* pTrue = Source(ConnInt);
    CTestSource* pSelector = Source(ConnBoolean);
    Link(pFalse, 0, p, 0);
    Link(pTrue, 0, p, 1);
    Link(pSelector, 0, p, 2);
    CTestSink* pSink = Sink(1, ConnInt);
    Link(p, 0, pSink, 0);
    pFalse->m_int = 10;
    pTrue->m_int = 20;
    EXPECT_EQ(10, PullInt(p));
    pSelector->m_bool = true;
    EXPECT_EQ(20, PullInt(p));

    Into(p, 0);                         // stopped: the selector is true
    const uint32_t passed = Into(p, 1);
    const uint32_t change = Into(p, 2); // the selector changed since the last selector trigger
    Into(p, 2);                         // unchanged: stopped
    // Of the four triggers two pass: the one at the chosen input and the one that brought the
    // change of the selector. Both keep their ids.
    ASSERT_EQ(2, pSink->Count());
    EXPECT_EQ(passed, pSink->m_triggers[0].first);
    EXPECT_EQ(change, pSink->m_triggers[1].first);
    // The last byte is the selector's state, true by now.
    EXPECT_EQ(CBytes().U8(0).I32(ConnInt).U8(1).Get(), SavedData(p));
}

// ---- Last Switch

TEST_F(SwitchesTest, LastSwitchAnswersTheInputThatChangedLast)
{
    CInst* p = Fed(1054, { ConnFloat, ConnFloat });
    CTestSink* pSink = Sink(1, ConnFloat);
    Link(p, 0, pSink, 0);
    In(0)->m_float = 1.0f;
    In(1)->m_float = 2.0f;
    p->L2R_TriggerId(Id(), 0);
    EXPECT_FLOAT_EQ(1.0f, PullFloat(p));
    // Forgets the triggers so far, so that the counts below start from 0.
    pSink->m_triggers.clear();
    const uint32_t id = Id();
    p->L2R_TriggerId(id, 1);
    EXPECT_FLOAT_EQ(2.0f, PullFloat(p));
    p->L2R_TriggerId(id, 1);                // same id, same input: stopped
    EXPECT_EQ(1, pSink->Count());
    In(0)->m_float = 3.0f;
    p->L2R_TriggerId(id, 0);                // same id, other input: switches
    EXPECT_EQ(2, pSink->Count());
    EXPECT_FLOAT_EQ(3.0f, PullFloat(p));
    // The last byte is the index of the input that is answered, 0 after the switch back.
    EXPECT_EQ(CBytes().U8(0).I32(ConnFloat).U8(0).Get(), SavedData(p));
}

// ---- Sample and Hold

TEST_F(SwitchesTest, SampleAndHoldKeepsItsSampleUntilTheNextTrigger)
{
    CInst* p = Wired(1053, ConnFloatArray, { ConnTrigger });
    m_pIn->m_floats = { 1.0f, 2.0f, 3.0f };
    Into(p, 0);                             // input 0 never samples
    // Before the first sample the output answers an empty array, not a missing one; it is
    // dereferenced here.
    EXPECT_TRUE(p->GetOutputAt(0)->R2L_GetFloatArray(Id())->empty());
    Into(p, 1);
    // The source changes after the sample was taken, so the pull below shows whether the held
    // values are independent of it.
    m_pIn->m_floats = { 9.0f };
    EXPECT_EQ((FloatVector { 1.0f, 2.0f, 3.0f }), *p->GetOutputAt(0)->R2L_GetFloatArray(Id()));
    EXPECT_EQ(1, m_pSink->Count());

    const Bytes saved = SavedData(p);
    // After the leading byte and the type come the number of elements and the elements themselves.
    EXPECT_EQ(CBytes().U8(0).I32(ConnFloatArray).I32(3).F32(1).F32(2).F32(3).Get(), saved);
    // The copy has no links: its type and its values can only come from the loaded bytes.
    CInst* pCopy = Make(1053);
    LoadSavedData(pCopy, saved, 131);
    EXPECT_EQ((FloatVector { 1.0f, 2.0f, 3.0f }), *pCopy->R2L_GetFloatArray(Id(), 0));
}

TEST_F(SwitchesTest, AHeldArrayCountBeyondTheBytesLeftFailsTheLoad)
{
    CInst* p = Make(1053);
    // The count promises 1000 strings and only one follows. The load has to end with an exception
    // instead of reading on past the data.
    const Bytes bad = CBytes().U8(0).I32(ConnStringArray).I32(1000).Str("only").Get();
    EXPECT_THROW(LoadSavedData(p, bad, 131), CException);
}
