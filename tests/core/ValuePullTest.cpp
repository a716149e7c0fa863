// Value pulls: the fan-in of an input with several links (sums in single
// precision, OR, joins, array merges, named pulls, first-link pulls) and the
// conversions an output makes when another kind is asked of it.
#include "SchematicTestSupport.h"

#include "asm/Code.h"
#include "catalogue/ConnType.h"
#include "core/Graph.h"
#include "settings/ProcessFlags.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace
{

// One component that answers every kind of pull with configured values and
// counts what it was asked.
class CValueSource : public CInst
{
public:
    using CInst::CInst;

    // The trigger id is ignored and nothing is cached here, so each call that reaches the source
    // adds one to its counter. Tests read the counters to prove which links were asked and how
    // often.
    float R2L_GetFloat(uint32_t, int) override { floatPulls++; return f; }
    int R2L_GetInt(uint32_t, int) override { intPulls++; return i; }
    bool R2L_GetBoolean(uint32_t, int) override { boolPulls++; return b; }
    CString R2L_GetString(uint32_t, int, void*) override { stringPulls++; return s; }
    // Array pulls hand out the address of the source's own data, or null while the optional is
    // unset. A set but empty array is therefore distinct from no array, and a pointer obtained
    // earlier dangles once the test resets the optional.
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return floats ? &*floats : nullptr; }
    IntVector* R2L_GetIntArray(uint32_t, int) override { return ints ? &*ints : nullptr; }
    StringVector* R2L_GetStringArray(uint32_t, int) override { return strings ? &*strings : nullptr; }
    Graph* R2L_GetGraph(uint32_t, int) override { return graph ? &*graph : nullptr; }
    CCode* R2L_GetCode(uint32_t, int) override { return code; }
    Area* R2L_GetArea(uint32_t, int) override { return area; }
    // Only the name "x" yields the configured number, so a test can tell whether the requested
    // name reached the source. The string variant puts the name in front of its text for the same
    // purpose, while the float array variant ignores the name.
    float R2L_BusGetFloat(CString name, uint32_t, int) override { return name == "x" ? f : 0.0f; }
    CString R2L_BusGetString(CString name, uint32_t, int) override { return name + s; }
    FloatVector* R2L_BusGetFloatArray(CString, uint32_t, int) override { return floats ? &*floats : nullptr; }

    float f = 0.0f;
    int i = 0;
    bool b = false;
    CString s;
    std::optional<FloatVector> floats;
    std::optional<IntVector> ints;
    std::optional<StringVector> strings;
    std::optional<Graph> graph;
    // Plain pointers that the source neither owns nor dereferences; a test supplies them and they
    // are only handed back.
    CCode* code = nullptr;
    Area* area = nullptr;
    int floatPulls = 0;
    int intPulls = 0;
    int boolPulls = 0;
    int stringPulls = 0;
};

class FanInTest : public testing::Test
{
protected:
    // n sources of outputs of the given type, all linked in order into one
    // input of the given type.
    std::vector<CValueSource*> Sources(int n, int outType = ConnFloat, int inType = ConnFloat)
    {
        // Each call replaces m_pSink, so In() always means the sink of the latest call. Sources
        // from an earlier call stay linked to their former sink and no longer affect what In()
        // answers.
        m_pSink = s.Add(s.MakeKind({ inType }, {}));
        std::vector<CValueSource*> sources;
        for (int k = 0; k < n; k++)
        {
            // Creation and linking go in step, so sources[k] sits behind link k until a test calls
            // MoveLink. With n equal to 0 the sink exists but has no links.
            sources.push_back(s.Add<CValueSource>(s.MakeKind({}, { outType })));
            s.Link(sources.back(), 0, m_pSink, 0);
        }
        return sources;
    }
    CInstInput* In() { return m_pSink->GetInputAt(0); }
    // Each pull asks for a new trigger id, so a test that changes a source and pulls again does
    // not repeat the id of its previous pull.
    uint32_t Id() { return s.Synth().NewTriggerId(); }

    CTestSchematic s;
    CInst* m_pSink = nullptr;
};

// ---- Scalars

struct FloatSumCase
{
    std::vector<float> values;
    float sum;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// FloatSumCase. Only the inputs are printed, not the expected sum.
void PrintTo(const FloatSumCase& c, std::ostream* os)
{
    PrintFields(os, c.values);
}

class FloatSumTest : public FanInTest, public testing::WithParamInterface<FloatSumCase>
{
};

TEST_P(FloatSumTest, SumsInLinkOrderInSinglePrecision)
{
    const FloatSumCase& c = GetParam();
    auto sources = Sources(static_cast<int>(c.values.size()));
    for (size_t k = 0; k < sources.size(); k++)
        sources[k]->f = c.values[k];
    // Compared exactly, because the rounding is what is tested. Near 1e8 neighbouring floats lie 8
    // apart, so 1e8 + 1 rounds back to 1e8 and adding -1e8 leaves 0. With -1e8 and 1e8 first, they
    // cancel to 0 and the final 1 survives.
    EXPECT_EQ(c.sum, In()->R2L_GetFloat(Id()));
}

INSTANTIATE_TEST_SUITE_P(Links, FloatSumTest, testing::Values(
    FloatSumCase { {}, 0.0f },
    FloatSumCase { { 1.5f, 2.25f }, 3.75f },
    // Each partial sum is a 32-bit float, so the order of links shows.
    FloatSumCase { { 1e8f, 1.0f, -1e8f }, 0.0f },
    FloatSumCase { { -1e8f, 1e8f, 1.0f }, 1.0f },
    FloatSumCase { { 0.1f, 0.2f, 0.3f }, (0.1f + 0.2f) + 0.3f }), PrintedName());

TEST_F(FanInTest, IntegersWrapAtThirtyTwoBits)
{
    auto sources = Sources(2, ConnInt, ConnInt);
    sources[0]->i = INT32_MAX;
    sources[1]->i = 1;
    // INT32_MAX + 1 must come out as INT32_MIN, neither clamped nor widened. The second sum, with
    // -5, stays in range and shows that ordinary addition is untouched.
    EXPECT_EQ(INT32_MIN, In()->R2L_GetInt(Id()));
    sources[1]->i = -5;
    EXPECT_EQ(INT32_MAX - 5, In()->R2L_GetInt(Id()));
}

// The counters are not reset between the three pulls. The last source must still be at 0 after two
// pulls that ended earlier, and at exactly 1 after the third, when both sources before it answer
// false.
TEST_F(FanInTest, BooleanOrStopsAtTheFirstTrue)
{
    auto sources = Sources(3, ConnBoolean, ConnBoolean);
    sources[0]->b = true;
    EXPECT_TRUE(In()->R2L_GetBoolean(Id()));
    EXPECT_EQ(0, sources[1]->boolPulls + sources[2]->boolPulls);

    sources[0]->b = false;
    sources[1]->b = true;
    EXPECT_TRUE(In()->R2L_GetBoolean(Id()));
    EXPECT_EQ(0, sources[2]->boolPulls);

    sources[1]->b = false;
    EXPECT_FALSE(In()->R2L_GetBoolean(Id()));
    EXPECT_EQ(1, sources[2]->boolPulls);
}

TEST_F(FanInTest, StringsJoinInLinkOrder)
{
    auto sources = Sources(2, ConnString, ConnString);
    sources[0]->s = "ab";
    sources[1]->s = "cd";
    EXPECT_EQ(CString("abcd"), In()->R2L_GetString(Id()));
    // Moves the second link to the front. The joined text follows the current order of the links,
    // not the order in which the sources were created.
    ASSERT_TRUE(In()->MoveLink(1, 0));
    EXPECT_EQ(CString("cdab"), In()->R2L_GetString(Id()));
}

TEST_F(FanInTest, InputWithoutLinksAnswersEmptyValues)
{
    // The one sink has a Float input, yet it is asked for every kind below. Scalars come back as
    // zero, false or empty text, and pointer kinds as null rather than as an empty buffer, so
    // callers must check for null.
    Sources(0);
    EXPECT_EQ(0.0f, In()->R2L_GetFloat(Id()));
    EXPECT_EQ(0, In()->R2L_GetInt(Id()));
    EXPECT_FALSE(In()->R2L_GetBoolean(Id()));
    EXPECT_TRUE(In()->R2L_GetString(Id()).IsEmpty());
    EXPECT_EQ(nullptr, In()->R2L_GetFloatArray(Id()));
    EXPECT_EQ(nullptr, In()->R2L_GetStringArray(Id()));
    EXPECT_EQ(nullptr, In()->R2L_GetArea(Id()));
    EXPECT_FALSE(In()->R2L_GetVstCanDo(Id(), "x"));
    EXPECT_EQ(0, In()->R2L_GetCodeSize(1, 1));
}

// ---- Arrays

TEST_F(FanInTest, FloatArraysAddElementWiseToTheLongest)
{
    // Position by position: 1 + 10, 2 + 20, and 3 alone because the second array has ended. The
    // result takes the longer length, and missing elements count as nothing.
    auto sources = Sources(2, ConnFloatArray, ConnFloatArray);
    sources[0]->floats = FloatVector { 1, 2, 3 };
    sources[1]->floats = FloatVector { 10, 20 };
    FloatVector* pSum = In()->R2L_GetFloatArray(Id());
    ASSERT_NE(nullptr, pSum);
    EXPECT_EQ((FloatVector { 11, 22, 3 }), *pSum);
    // The buffer is the input's: emptied and reused by the next pull.
    sources[1]->floats.reset();
    // The second source now answers null, but there are still two links, so the result is built in
    // the same buffer. A caller that kept the earlier pointer sees its contents change.
    EXPECT_EQ(pSum, In()->R2L_GetFloatArray(Id()));
    // Had the old contents been kept, the result would be 12, 24, 6.
    EXPECT_EQ((FloatVector { 1, 2, 3 }), *pSum);
}

TEST_F(FanInTest, OneLinkAnswersTheUpstreamArrayItself)
{
    auto sources = Sources(1, ConnFloatArray, ConnFloatArray);
    sources[0]->floats = FloatVector { 1, 2, 3 };
    // With a single link nothing is copied: the caller receives the source's own array, so writing
    // through the pointer would alter the source. A null from the source is passed on as null.
    EXPECT_EQ(&*sources[0]->floats, In()->R2L_GetFloatArray(Id()));
    sources[0]->floats.reset();
    EXPECT_EQ(nullptr, In()->R2L_GetFloatArray(Id()));
}

TEST_F(FanInTest, IntAndStringArraysMerge)
{
    auto ints = Sources(2, ConnIntArray, ConnIntArray);
    // Elements wrap like scalar integers: INT32_MAX + 1 gives INT32_MIN, then 1 + 2 gives 3, and
    // the last 3 has no partner.
    ints[0]->ints = IntVector { INT32_MAX, 1 };
    ints[1]->ints = IntVector { 1, 2, 3 };
    EXPECT_EQ((IntVector { INT32_MIN, 3, 3 }), *In()->R2L_GetIntArray(Id()));

    // This second call builds a fresh sink with a string array input, so In() below no longer
    // refers to the integer one. Strings merge by joining at each position: "a" with "x" gives
    // "ax", and "b" stays as it is.
    auto strings = Sources(2, ConnStringArray, ConnStringArray);
    strings[0]->strings = StringVector { "a", "b" };
    strings[1]->strings = StringVector { "x" };
    EXPECT_EQ((StringVector { "ax", "b" }), *In()->R2L_GetStringArray(Id()));
}

TEST_F(FanInTest, NamedPullsGoThroughEveryLinkAndShareTheBuffers)
{
    auto sources = Sources(2, ConnBus, ConnBus);
    sources[0]->f = 1.25f;
    sources[1]->f = 2.0f;
    sources[0]->s = "1";
    sources[1]->s = "2";
    // Both sources know "x", so 1.25 + 2.0 gives 3.25. For "y" each answers 0. The string pull
    // below joins "n1" and "n2", which shows that each link received the name.
    EXPECT_EQ(3.25f, In()->R2L_BusGetFloat("x", Id()));
    EXPECT_EQ(0.0f, In()->R2L_BusGetFloat("y", Id()));
    EXPECT_EQ(CString("n1n2"), In()->R2L_BusGetString("n", Id()));
    sources[0]->floats = FloatVector { 1 };
    sources[1]->floats = FloatVector { 2, 3 };
    FloatVector* pNamed = In()->R2L_BusGetFloatArray("m", Id());
    EXPECT_EQ((FloatVector { 3, 3 }), *pNamed);
    // Named and unnamed float array pulls fill the same buffer of the input, so the result of one
    // must be used or copied before the other is made.
    EXPECT_EQ(pNamed, In()->R2L_GetFloatArray(Id()));
}

TEST_F(FanInTest, ObjectPullsTakeTheFirstLinkOnly)
{
    auto sources = Sources(2, ConnArea, ConnArea);
    // These addresses are mere markers: they are compared and never dereferenced. Areas have no
    // merge, so the link in first place decides and the second is ignored until MoveLink swaps
    // them.
    sources[0]->area = reinterpret_cast<Area*>(0x1000);
    sources[1]->area = reinterpret_cast<Area*>(0x2000);
    EXPECT_EQ(sources[0]->area, In()->R2L_GetArea(Id()));
    ASSERT_TRUE(In()->MoveLink(1, 0));
    EXPECT_EQ(sources[1]->area, In()->R2L_GetArea(Id()));
}

// ---- Output conversions

struct OwnerValues
{
    float f = 0.0f;
    int i = 0;
    bool b = false;
    // Holds only the pointer, so the text must outlive the row; the table passes string literals.
    const char* s = "";
    std::optional<FloatVector> floats;
    std::optional<IntVector> ints;
    std::optional<StringVector> strings;
    int graphCount = 0;     // 0: no graph

    // Each setter returns the same object so that a table row can chain several, as in
    // Owner().I(9).Ints(...), where both an integer and an array are needed to show which one is
    // used.
    OwnerValues& F(float v) { f = v; return *this; }
    OwnerValues& I(int v) { i = v; return *this; }
    OwnerValues& B(bool v) { b = v; return *this; }
    OwnerValues& S(const char* v) { s = v; return *this; }
    OwnerValues& Floats(FloatVector v) { floats = std::move(v); return *this; }
    OwnerValues& Ints(IntVector v) { ints = std::move(v); return *this; }
    OwnerValues& Strings(StringVector v) { strings = std::move(v); return *this; }
    OwnerValues& Graph(int count) { graphCount = count; return *this; }
};

OwnerValues Owner()
{
    return OwnerValues();
}

struct ConversionCase
{
    const char* name;
    int outType;
    OwnerValues owner;
    char asked;             // 'f', 'i', 'b' or 's'
    // A double holds every 32-bit integer and every float exactly, so one field serves all three
    // kinds, INT32_MIN included. Rows that ask for 's' put 0 here, and it is not read.
    double number;          // expected for 'f', 'i' and 'b' (0 or 1)
    const char* text;       // expected for 's'
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConversionTest : public testing::TestWithParam<ConversionCase>
{
protected:
    CTestSchematic s;
};

TEST_P(ConversionTest, ConvertsByTheOutputType)
{
    const ConversionCase& c = GetParam();
    // The source's only output has the row's type, while the owner may hold values of other kinds.
    // That lets a row prove what is ignored: a Trigger output whose owner holds 9 still answers 0.
    auto* pSource = s.Add<CValueSource>(s.MakeKind({}, { c.outType }));
    pSource->f = c.owner.f;
    pSource->i = c.owner.i;
    pSource->b = c.owner.b;
    pSource->s = c.owner.s;
    // Copying the optionals keeps unset apart from empty: an unset one makes the source answer
    // null, an empty one an array of length 0.
    pSource->floats = c.owner.floats;
    pSource->ints = c.owner.ints;
    pSource->strings = c.owner.strings;
    if (c.owner.graphCount > 0)
    {
        // The count is what a number pull must return, 4 in the "graph" row. The first value is
        // set for "graph_text", which expects it as "0.250000" on its own line.
        pSource->graph.emplace(c.owner.graphCount);
        pSource->graph->m_values[0] = 0.25f;
    }
    // The output is asked directly, without an input in between, so fan-in cannot influence the
    // result.
    CInstOutput* pOut = pSource->GetOutputAt(0);
    const uint32_t id = s.Synth().NewTriggerId();
    switch (c.asked)
    {
    case 'f':
        EXPECT_FLOAT_EQ(static_cast<float>(c.number), pOut->R2L_GetFloat(id));
        break;
    case 'i':
        // Float to integer drops the fraction, except just short of a whole number: 2.999999 gives
        // 3 and -2.999999 gives -3, but 2.99999 and 2.5 both give 2. A value beyond the range,
        // such as 3e9, gives INT32_MIN.
        EXPECT_EQ(static_cast<int>(c.number), pOut->R2L_GetInt(id));
        break;
    case 'b':
        // Any nonzero number is true, 0.1 included. Text counts only as a true word, so "1" is
        // false. Float and string arrays go by length: an empty one is false, while one holding a
        // single empty string is true.
        EXPECT_EQ(c.number != 0.0, pOut->R2L_GetBoolean(id));
        break;
    default:
        // Array text ends each element with a line break, the last one too, and writes floats with
        // six decimals, so 1.5 becomes "1.500000". A single float drops trailing zeros instead:
        // 0.1 stays "0.1".
        EXPECT_EQ(CString(c.text), pOut->R2L_GetString(id));
        break;
    }
}

// Outputs without a conversion of their own pass the question to the owner. Which ones do depends
// on the kind asked: an integer array answers its length, 2, to a float pull, but integer and
// boolean pulls get the owner's own answer, hence 9 in "int_array_asks_owner".
INSTANTIATE_TEST_SUITE_P(Table, ConversionTest, testing::Values(
    // Float asked
    ConversionCase { "string_yes", ConnString, Owner().S("yes"), 'f', 1.0, "" },
    ConversionCase { "string_number", ConnString, Owner().S("0.5"), 'f', 0.5, "" },
    ConversionCase { "string_text", ConnString, Owner().S("abc"), 'f', 0.0, "" },
    ConversionCase { "float", ConnFloat, Owner().F(2.5f), 'f', 2.5, "" },
    ConversionCase { "int", ConnInt, Owner().I(-7), 'f', -7.0, "" },
    ConversionCase { "trigger", ConnTrigger, Owner().F(9.0f), 'f', 0.0, "" },
    ConversionCase { "boolean", ConnBoolean, Owner().B(true), 'f', 1.0, "" },
    ConversionCase { "float_array", ConnFloatArray, Owner().Floats(FloatVector { 1, 2, 3 }), 'f', 3.0, "" },
    ConversionCase { "int_array", ConnIntArray, Owner().Ints(IntVector { 1, 2 }), 'f', 2.0, "" },
    ConversionCase { "no_string_array", ConnStringArray, Owner(), 'f', 0.0, "" },
    ConversionCase { "graph", ConnGraph, Owner().Graph(4), 'f', 4.0, "" },
    ConversionCase { "other_asks_owner", ConnColour, Owner().F(1.75f), 'f', 1.75, "" },
    // Int asked
    ConversionCase { "string_on", ConnString, Owner().S("on"), 'i', 1.0, "" },
    ConversionCase { "string_leading_number", ConnString, Owner().S("12abc"), 'i', 12.0, "" },
    ConversionCase { "string_abc", ConnString, Owner().S("abc"), 'i', 0.0, "" },
    ConversionCase { "float_2_999999", ConnFloat, Owner().F(2.999999f), 'i', 3.0, "" },
    ConversionCase { "float_2_99999", ConnFloat, Owner().F(2.99999f), 'i', 2.0, "" },
    ConversionCase { "float_minus_2_999999", ConnFloat, Owner().F(-2.999999f), 'i', -3.0, "" },
    ConversionCase { "float_2_5", ConnFloat, Owner().F(2.5f), 'i', 2.0, "" },
    ConversionCase { "float_minus_0_4", ConnFloat, Owner().F(-0.4f), 'i', 0.0, "" },
    ConversionCase { "float_huge", ConnFloat, Owner().F(3e9f), 'i', double(INT32_MIN), "" },
    ConversionCase { "int_asks_owner", ConnInt, Owner().I(42), 'i', 42.0, "" },
    ConversionCase { "trigger_int", ConnTrigger, Owner().I(5), 'i', 0.0, "" },
    ConversionCase { "boolean_int", ConnBoolean, Owner().B(true), 'i', 1.0, "" },
    ConversionCase { "float_array_int", ConnFloatArray, Owner().Floats(FloatVector { 1, 2, 3 }), 'i', 3.0, "" },
    ConversionCase { "int_array_asks_owner", ConnIntArray, Owner().I(9).Ints(IntVector { 1, 2 }), 'i', 9.0, "" },
    // Boolean asked
    ConversionCase { "string_Yes", ConnString, Owner().S("Yes"), 'b', 1.0, "" },
    ConversionCase { "string_1", ConnString, Owner().S("1"), 'b', 0.0, "" },
    ConversionCase { "float_zero", ConnFloat, Owner().F(0.0f), 'b', 0.0, "" },
    ConversionCase { "float_small", ConnFloat, Owner().F(0.1f), 'b', 1.0, "" },
    ConversionCase { "int_five", ConnInt, Owner().I(5), 'b', 1.0, "" },
    ConversionCase { "trigger_bool", ConnTrigger, Owner().B(true), 'b', 0.0, "" },
    ConversionCase { "empty_float_array", ConnFloatArray, Owner().Floats(FloatVector {}), 'b', 0.0, "" },
    ConversionCase { "string_array_bool", ConnStringArray, Owner().Strings(StringVector { "" }), 'b', 1.0, "" },
    ConversionCase { "int_array_asks_owner_bool", ConnIntArray, Owner().B(true).Ints(IntVector {}), 'b', 1.0, "" },
    // String asked
    ConversionCase { "float_tenth", ConnFloat, Owner().F(0.1f), 's', 0, "0.1" },
    ConversionCase { "float_third", ConnFloat, Owner().F(1.0f / 3.0f), 's', 0, "0.333333" },
    ConversionCase { "int_text", ConnInt, Owner().I(-5), 's', 0, "-5" },
    ConversionCase { "trigger_text", ConnTrigger, Owner().S("x"), 's', 0, "" },
    ConversionCase { "true_text", ConnBoolean, Owner().B(true), 's', 0, "True" },
    ConversionCase { "false_text", ConnBoolean, Owner().B(false), 's', 0, "False" },
    ConversionCase { "float_array_text", ConnFloatArray, Owner().Floats(FloatVector { 1.5f, 2 }), 's', 0,
                     "1.500000\r\n2.000000\r\n" },
    ConversionCase { "int_array_text", ConnIntArray, Owner().Ints(IntVector { 3, -4 }), 's', 0, "3\r\n-4\r\n" },
    ConversionCase { "string_array_text", ConnStringArray, Owner().Strings(StringVector { "a", "b" }), 's', 0,
                     "a\r\nb\r\n" },
    ConversionCase { "graph_text", ConnGraph, Owner().Graph(1), 's', 0, "0.250000\r\n" },
    ConversionCase { "string_asks_owner", ConnString, Owner().S("hello"), 's', 0, "hello" }),
    RowName());

TEST(ConversionDetailTest, TextReadAsNumberIsPulledTwice)
{
    CTestSchematic s;
    auto* pSource = s.Add<CValueSource>(s.MakeKind({}, { ConnString }));
    pSource->s = "0.5";
    // The reader's input type plays no part: a Float input reads the text.
    CInst* pSink = s.Add(s.MakeKind({ ConnFloat }, {}));
    s.Link(pSource, 0, pSink, 0);
    EXPECT_EQ(0.5f, pSink->GetInputAt(0)->R2L_GetFloat(s.Synth().NewTriggerId()));
    // "0.5" is not a true word, so the text is pulled once for that check and again to be read as
    // a number. "TRUE" settles the matter on the first pull, which is why the count below is 1.
    EXPECT_EQ(2, pSource->stringPulls);
    pSource->s = "TRUE";
    pSource->stringPulls = 0;
    EXPECT_EQ(1.0f, pSink->GetInputAt(0)->R2L_GetFloat(s.Synth().NewTriggerId()));
    EXPECT_EQ(1, pSource->stringPulls);
}

TEST(ConversionDetailTest, ExactFloatsShowEightDigits)
{
    CTestSchematic s;
    auto* pSource = s.Add<CValueSource>(s.MakeKind({}, { ConnFloat }));
    CInstOutput* pOut = pSource->GetOutputAt(0);
    // The setting outlives this test, so both texts are taken into locals and it is switched off
    // again before they are checked. Left on, it would disturb rows such as "float_third", which
    // expects "0.333333".
    SetDisplayExactFloats(true);
    pSource->f = 1.0f / 3.0f;
    const CString third = pOut->R2L_GetString(1);
    pSource->f = 0.1f;
    const CString tenth = pOut->R2L_GetString(2);
    SetDisplayExactFloats(false);
    EXPECT_EQ(CString("0.33333334"), third);
    EXPECT_EQ(CString("0.1"), tenth);
}

TEST(ConversionDetailTest, CodeOutputShowsTheDumpAndOwnerlessOutputsAnswerNothing)
{
    CTestSchematic s;
    auto* pSource = s.Add<CValueSource>(s.MakeKind({}, { ConnCode }));
    CInstOutput* pOut = pSource->GetOutputAt(0);
    // The owner has no code object yet and answers null, which must turn into empty text.
    EXPECT_TRUE(pOut->R2L_GetString(1).IsEmpty());
    CCode code;
    pSource->code = &code;
    EXPECT_EQ(code.DumpText(), pOut->R2L_GetString(2));
    // The comparison above would also hold if both texts were empty; this rules that out.
    EXPECT_FALSE(pOut->R2L_GetString(3).IsEmpty());

    // With a null owner there is nobody to ask, so each of the four scalar pulls must return its
    // empty value.
    CInstOutput orphan(nullptr, 0, 0, 0);
    EXPECT_EQ(0.0f, orphan.R2L_GetFloat(1));
    EXPECT_EQ(0, orphan.R2L_GetInt(1));
    EXPECT_FALSE(orphan.R2L_GetBoolean(1));
    EXPECT_TRUE(orphan.R2L_GetString(1).IsEmpty());
}

TEST(TrueWordTest, KnowsTheFiveWordsInAnyCase)
{
    // The whole text has to match, whatever its case: a trailing space or a missing letter is
    // enough to fail, and digits are not words.
    for (const char* word : { "true", "YES", "t", "Y", "oN" })
        EXPECT_TRUE(IsTrueWord(word)) << word;
    for (const char* word : { "1", "", "yes ", "tru", "no" })
        EXPECT_FALSE(IsTrueWord(word)) << word;
}

}
