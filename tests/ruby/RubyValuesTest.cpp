// Values between the schematic and a script: pulls of what the script left
// in @outs, by the pulling type; inputs reaching the script; outputs sent
// during a trigger-driven call.
#include "ruby/RubyTestSupport.h"

#include "core/Area.h"

// One Ruby value with the four readings expected of it. The value is written to a single output
// and pulled once per type, so a row ties the conversions of that value together.
struct CScalarPullCase
{
    // Becomes the last part of the test's name, so it must be made of letters and digits and be
    // unique in the suite.
    const char* name;
    const char* value;          // Ruby text of @outs[0]
    int asInt;
    float asFloat;
    const char* asText;
    bool asBool;
};
// GoogleTest finds this by argument lookup and prints the row's name instead of the bytes of a
// struct full of pointers.
void PrintTo(const CScalarPullCase& c, std::ostream* os) { *os << c.name; }

class CRubyScalarPullTest : public CRubyTest, public ::testing::WithParamInterface<CScalarPullCase>
{
};

TEST_P(CRubyScalarPullTest, EachTypeReadsTheValueItsOwnWay)
{
    const CScalarPullCase& c = GetParam();
    // The spec keeps its default single String output, so the integer, float and boolean pulls
    // below ask a text connector for another type.
    CInstRubyEditE* p = Script(std::string("@outs[0] = ") + c.value);
    // Stops here when the script failed, so that its error text is shown rather than four wrong
    // values.
    ASSERT_EQ(CString(), p->GetErrorText());
    EXPECT_EQ(c.asInt, p->R2L_GetInt(Id(), 0));
    EXPECT_EQ(c.asFloat, p->R2L_GetFloat(Id(), 0));
    EXPECT_EQ(CString(c.asText), p->R2L_GetString(Id(), 0, nullptr));
    EXPECT_EQ(c.asBool, p->R2L_GetBoolean(Id(), 0));
}

// Numbers lose their fraction as integers (1.5 gives 1) and are true unless zero. Text gives its
// leading number, so '42abc' reads 42, yet it is false as a boolean. An object without a number
// reads 0 and keeps its inspect-like text.
INSTANTIATE_TEST_SUITE_P(
    Values, CRubyScalarPullTest,
    ::testing::Values(CScalarPullCase { "FloatOneAndAHalf", "1.5", 1, 1.5f, "1.5", true },
                      CScalarPullCase { "IntegerSeven", "7", 7, 7.0f, "7", true },
                      CScalarPullCase { "IntegerZero", "0", 0, 0.0f, "0", false },
                      CScalarPullCase { "NumericText", "'42abc'", 42, 42.0f, "42abc", false },
                      CScalarPullCase { "True", "true", 1, 1.0f, "true", true },
                      CScalarPullCase { "Nil", "nil", 0, 0.0f, "", false },
                      CScalarPullCase { "AnObjectByItsText", "Struct.new(:a).new(3.25)", 0, 0.0f,
                                        "#<struct a=3.25>", false }),
    [](const auto& info) { return std::string(info.param.name); });

// A float pulled as text reads as the interpreter writes it (Float#to_s),
// on both sides of every switch between fixed and exponent notation; the
// script's own to_s in output 1 is the reference.
struct CFloatTextCase
{
    const char* name;
    const char* value;          // Ruby text of the float
    const char* text;
};
void PrintTo(const CFloatTextCase& c, std::ostream* os) { *os << c.name; }

class CRubyFloatTextTest : public CRubyTest, public ::testing::WithParamInterface<CFloatTextCase>
{
};

TEST_P(CRubyFloatTextTest, ReadsAsTheInterpreterWritesIt)
{
    const CFloatTextCase& c = GetParam();
    CRubyRecordSpec spec;
    // With "1e20" the script sets x three ways: as a bare float, as Ruby's own to_s, and inside an
    // array. Outputs 0 and 2 therefore need a float turned into text during the pull, while output
    // 1 is text already.
    spec.code = std::string("x = ") + c.value + "\n@outs[0] = x\n@outs[1] = x.to_s\n@outs[2] = [x, 1]";
    spec.outputs = { { ConnString, "" }, { ConnString, "" }, { ConnString, "" } };
    CInstRubyEditE* p = Script(spec);
    ASSERT_EQ(CString(), p->GetErrorText());
    // Checks the table against the interpreter first. If this line fails, the expected text is
    // wrong for the interpreter in use, not the conversion.
    EXPECT_EQ(CString(c.text), p->R2L_GetString(Id(), 1, nullptr));
    EXPECT_EQ(CString(c.text), p->R2L_GetString(Id(), 0, nullptr));
    // The same float text must appear inside an array, for example "[1.0e+20, 1]".
    EXPECT_EQ(CString(std::string("[") + c.text + ", 1]"), p->R2L_GetString(Id(), 2, nullptr));
}

// The pairs sit on both sides of a switch: 1e14 is still fixed and 1e15 has an exponent, 0.0001 is
// fixed and 0.00001 is not. ShortestDigits needs 17 digits to read back as the same double, so a
// shorter fixed precision would fail it.
INSTANTIATE_TEST_SUITE_P(
    Floats, CRubyFloatTextTest,
    ::testing::Values(CFloatTextCase { "Large", "1e20", "1.0e+20" },
                      CFloatTextCase { "NotANumber", "Float::NAN", "NaN" },
                      CFloatTextCase { "Infinity", "Float::INFINITY", "Infinity" },
                      CFloatTextCase { "MinusInfinity", "-Float::INFINITY", "-Infinity" },
                      CFloatTextCase { "LastFixed", "1e14", "100000000000000.0" },
                      CFloatTextCase { "FirstExponent", "1e15", "1.0e+15" },
                      CFloatTextCase { "SmallFixed", "0.0001", "0.0001" },
                      CFloatTextCase { "SmallExponent", "0.00001", "1.0e-05" },
                      CFloatTextCase { "ManyDigits", "-1234567890123456.0", "-1.234567890123456e+15" },
                      CFloatTextCase { "ShortestDigits", "0.1 + 0.2", "0.30000000000000004" },
                      CFloatTextCase { "MinusZero", "-0.0", "-0.0" },
                      CFloatTextCase { "Subnormal", "5e-324", "5.0e-324" },
                      CFloatTextCase { "Largest", "Float::MAX", "1.7976931348623157e+308" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CRubyTest, AnArrayPulledAsIntegersAndTexts)
{
    CRubyRecordSpec spec;
    // Outputs 0 to 2 share one Ruby array, so any difference between the pulls comes from the
    // connector type and not from the script.
    spec.code = "@outs[0] = [1, '2', 3.7, true, nil]\n@outs[1] = @outs[0]\n@outs[2] = @outs[0]\n@outs[3] = [1, 2]";
    spec.outputs = { { ConnIntArray, "ints" }, { ConnStringArray, "texts" }, { ConnFloatArray, "floats" },
                     { ConnArea, "area" } };
    CInstRubyEditE* p = Script(spec);
    ASSERT_EQ(CString(), p->GetErrorText());
    const IntVector* pInts = p->R2L_GetIntArray(Id(), 0);
    ASSERT_NE(nullptr, pInts);
    // Elements convert one by one: '2' is parsed, 3.7 is cut to 3, true is 1 and nil holds its
    // place as 0 instead of being dropped.
    EXPECT_EQ((std::vector<int32_t> { 1, 2, 3, 1, 0 }), std::vector<int32_t>(pInts->begin(), pInts->end()));
    const StringVector* pTexts = p->R2L_GetStringArray(Id(), 1);
    ASSERT_NE(nullptr, pTexts);
    std::vector<std::string> texts;
    for (size_t i = 0; i < pTexts->size(); i++)
        texts.push_back((*pTexts)[i].Std());
    // Inside a text array true reads "True" with a capital, unlike the "true" of the scalar pull
    // above.
    EXPECT_EQ((std::vector<std::string> { "1", "2", "3.7", "True", "" }), texts);
    const FloatVector* pFloats = p->R2L_GetFloatArray(Id(), 2);
    ASSERT_NE(nullptr, pFloats);
    EXPECT_EQ((std::vector<float> { 1.0f, 2.0f, 3.7f, 1.0f, 0.0f }), std::vector<float>(pFloats->begin(), pFloats->end()));
    const Area* pArea = p->R2L_GetArea(Id(), 3);
    ASSERT_NE(nullptr, pArea);
    // The two numbers of [1, 2] fill x and y in order, and the width without an element stays 0.
    EXPECT_EQ(1.0f, pArea->x);
    EXPECT_EQ(2.0f, pArea->y);
    EXPECT_EQ(0.0f, pArea->width);
    // An array pull of an output of another type hands out nothing.
    EXPECT_EQ(nullptr, p->R2L_GetIntArray(Id(), 1));
}

TEST_F(CRubyTest, TwoOutputsOfOneEventFireInOrderBeforeTheTriggerReturns)
{
    CRubyRecordSpec spec;
    // The script sends output 1 before output 0, against their numbering, so an order taken from
    // the connectors would show.
    spec.code = "def event i, v\n output 1, v + 1\n output 0, v * 2\nend";
    spec.inputs = { { ConnFloat, "x" } };
    spec.outputs = { { ConnFloat, "doubled" }, { ConnFloat, "plusOne" } };
    CInstRubyEditE* p = Script(spec);
    CTestSource* pSource = Source(ConnFloat);
    CTestSink* pSink = Sink(2, ConnFloat);
    // The links are crossed: output 1 goes to sink input 0 and output 0 to sink input 1. Inputs of
    // 0 then 1 thus mean that output 1 was sent first.
    Link(p, 1, pSink, 0);
    Link(p, 0, pSink, 1);
    pSource->m_float = 5.0f;
    Link(pSource, 0, p, 0);
    // Drops whatever linking the source recorded, so that the list holds the triggers of Fire
    // alone.
    pSink->m_triggers.clear();
    pSource->m_float = 10.0f;
    pSource->Fire();
    // Delivered synchronously, in the order the script sent them.
    EXPECT_EQ((std::vector<int> { 0, 1 }), pSink->Inputs());
    // From v = 10 come 10 * 2 = 20 and 10 + 1 = 11. The earlier 5 would have left 10 and 6.
    EXPECT_EQ(20.0f, PullFloat(p, 0));
    EXPECT_EQ(11.0f, PullFloat(p, 1));
}

TEST_F(CRubyTest, ATriggerWithoutAnEventMethodRunsTheCodeWithTheValueInIns)
{
    CRubyRecordSpec spec;
    // With 2.0 and "abcd" this gives 2 * 3 + 4 = 10, so both inputs must have arrived with their
    // own types.
    spec.code = "@outs[0] = @ins[0] * 3 + @ins[1].size";
    spec.inputs = { { ConnFloat, "" }, { ConnString, "" } };
    spec.outputs = { { ConnFloat, "" } };
    CInstRubyEditE* p = Script(spec);
    CTestSource* pText = Source(ConnString);
    pText->m_text = "abcd";
    Link(pText, 0, p, 1);
    CTestSource* pNumber = Source(ConnFloat);
    pNumber->m_float = 2.0f;
    // No Fire follows, so linking and the pull must be enough to bring the values to the code.
    Link(pNumber, 0, p, 0);
    EXPECT_EQ(10.0f, PullFloat(p, 0));
}

TEST_F(CRubyTest, AMidiMessageReachesTheScriptAsItsOwnCopy)
{
    CRubyRecordSpec spec;
    spec.code = "def event i, v\n @outs[0] = v.to_array.inspect\nend";
    spec.inputs = { { ConnMidi, "" } };
    CInstRubyEditE* p = Script(spec);
    MidiMessage message(144, 1, 60, 100);
    // The message lives on this stack frame and is handed over by address. The script reads its
    // four values back in constructor order.
    p->L2R_MidiEvent(Id(), &message, 0);
    EXPECT_EQ(CString("[144, 1, 60, 100]"), p->R2L_GetString(Id(), 0, nullptr));
    EXPECT_EQ(60, message.m_data1);
}
