// The argument conversions of the system's classes and the plain copies of
// output values that pulls read off the interpreter thread.
#include "catalogue/ConnType.h"
#include "ruby/RubyClassesTestSupport.h"
#include "ruby/RubyConversions.h"
#include "ruby/ScriptOutputCopy.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

struct NumberCase
{
    const char* name;
    const char* source;
    int32_t asInt;
    float asFloatScaled;   // scale 2
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}

class RubyNumberCase : public ::testing::TestWithParam<NumberCase> {};

TEST_P(RubyNumberCase, ConvertsAsTheTablesSay)
{
    int32_t asInt = -1;
    float asFloat = -1.0f;
    ASSERT_TRUE(RunOnInterpreter([&] {
        const VALUE value = EvalValue(GetParam().source);
        asInt = RubyNumToInt(value);
        asFloat = RubyNumToFloat(value, 2.0f);
    }));
    EXPECT_EQ(GetParam().asInt, asInt);
    EXPECT_FLOAT_EQ(GetParam().asFloatScaled, asFloat);
}

const NumberCase kNumberCases[] = {
    { "Integer", "7", 7, 14.0f },
    { "NegativeFloatTruncatesTowardZero", "-2.7", -2, -5.4f },
    { "FloatAboveRangeClamps", "1.0e20", INT32_MAX, 2.0e20f },
    { "BeyondThirtyTwoBitsIsNoNumber", "2**40", 0, 0.0f },
    { "TextIsNoNumber", "'12'", 0, 0.0f },
    { "NilIsZero", "nil", 0, 0.0f },
    { "TrueIsZero", "true", 0, 0.0f },
};
INSTANTIATE_TEST_SUITE_P(Conversions, RubyNumberCase, ::testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RubyConversionsTest, NotANumberIsIntegerZero)
{
    int32_t asInt = -1;
    ASSERT_TRUE(RunOnInterpreter([&] { asInt = RubyNumToInt(EvalValue("0.0 / 0.0")); }));
    EXPECT_EQ(0, asInt);
}

TEST(RubyConversionsTest, PointsAndAreasFromArrays)
{
    std::optional<gfx::PointF> only3, textY, scaled;
    std::optional<gfx::RectF> rect, shortRect;
    std::optional<std::vector<gfx::PointF>> points, empty, none;
    ASSERT_TRUE(RunOnInterpreter([&] {
        only3 = RubyArrayToPoint(EvalValue("[3]"), 1.0f);
        textY = RubyArrayToPoint(EvalValue("[3, 'a']"), 1.0f);
        scaled = RubyArrayToPoint(EvalValue("[1.5, 2, 9]"), 8.0f);
        rect = RubyArrayToRect(EvalValue("[1, 2, 3.5, 4, 5]"), 2.0f);
        shortRect = RubyArrayToRect(EvalValue("[1, 2, 3]"), 1.0f);
        points = RubyArrayToPoints(EvalValue("[[1, 2], 5, [3], [4, 6]]"), 1.0f);
        empty = RubyArrayToPoints(EvalValue("[]"), 1.0f);
        none = RubyArrayToPoints(EvalValue("'[1, 2]'"), 1.0f);
    }));
    EXPECT_FALSE(only3.has_value());
    ASSERT_TRUE(textY.has_value());
    EXPECT_TRUE(textY->Equals(gfx::PointF(3, 0)));
    ASSERT_TRUE(scaled.has_value());
    EXPECT_TRUE(scaled->Equals(gfx::PointF(12, 16)));
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(2.0f, rect->X);
    EXPECT_EQ(4.0f, rect->Y);
    EXPECT_EQ(7.0f, rect->Width);
    EXPECT_EQ(8.0f, rect->Height);
    EXPECT_FALSE(shortRect.has_value());
    ASSERT_TRUE(points.has_value());
    ASSERT_EQ(2u, points->size());
    EXPECT_TRUE((*points)[1].Equals(gfx::PointF(4, 6)));
    EXPECT_FALSE(empty.has_value());
    EXPECT_FALSE(none.has_value());
}

TEST(RubyConversionsTest, TextOfValues)
{
    CString ofNil, ofInt, ofRaising, ofUtf8, ofFalse;
    bool cleanAfterRaise = false;
    ASSERT_TRUE(RunOnInterpreter([&] {
        ofNil = RubyValueToText(Qnil);
        ofFalse = RubyValueToText(Qfalse);
        ofInt = RubyValueToText(INT2FIX(12));
        ofRaising = RubyValueToText(EvalValue("o = Object.new; def o.to_s; raise 'no'; end; o"));
        cleanAfterRaise = NIL_P(rb_errinfo());
        ofUtf8 = RubyValueToText(EvalValue("\"caf\\u00e9\""));
    }));
    EXPECT_EQ(CString(), ofNil);
    EXPECT_EQ(CString(), ofFalse);
    EXPECT_EQ(CString("12"), ofInt);
    EXPECT_EQ(CString(), ofRaising);
    EXPECT_TRUE(cleanAfterRaise);
    // Inside the interpreter text is UTF-8; the system's is Windows-1252.
    EXPECT_EQ(CString("caf\xE9"), ofUtf8);
}

TEST(RubyConversionsTest, ClassNamesMatchExactly)
{
    bool midi = false, subclass = true, plain = true;
    ASSERT_TRUE(RunOnInterpreter([&] {
        midi = RubyIsClass(EvalValue("Midi.new"), "Midi");
        subclass = RubyIsClass(EvalValue("class MyMidi < Midi; end; MyMidi.new"), "Midi");
        plain = RubyIsClass(INT2FIX(3), "Midi");
    }));
    EXPECT_TRUE(midi);
    EXPECT_FALSE(subclass);
    EXPECT_FALSE(plain);
}

TEST(RubyConversionsTest, HexAndFields)
{
    const uint8_t bytes[] = { 10, 255, 1 };
    EXPECT_EQ(CString("0AFF01"), BytesToHex(bytes, 3));
    EXPECT_EQ(CString(), BytesToHex(bytes, 0));
    EXPECT_EQ(CString(), BytesToHex(nullptr, 3));

    CString text = "12:ab:";
    EXPECT_EQ(CString("12"), SplitField(text, ':'));
    EXPECT_EQ(CString("ab:"), text);
    EXPECT_EQ(CString("ab"), SplitField(text, ':'));
    EXPECT_EQ(CString(), text);
    CString rest = "tail";
    EXPECT_EQ(CString(), SplitField(rest, ':'));
    EXPECT_EQ(CString("tail"), rest);
}

// What the pulls of one output answer, copied on the interpreter thread.
ScriptOutputCopy CopyOf(const char* source, int connType)
{
    ScriptOutputCopy copy;
    RunOnInterpreter([&] { copy = CopyScriptOutput(EvalValue(source), connType, false); });
    return copy;
}

TEST(ScriptOutputCopyTest, OneAndAHalfAsEachScalar)
{
    EXPECT_EQ(1, CopyOf("1.5", ConnInt).intValue);
    EXPECT_EQ(1.5f, CopyOf("1.5", ConnFloat).floatValue);
    EXPECT_EQ(CString("1.5"), CopyOf("1.5", ConnString).text);
    EXPECT_TRUE(CopyOf("1.5", ConnBoolean).boolValue);
}

struct ScalarCase
{
    const char* name;
    const char* source;
    int32_t asInt;
    float asFloat;
    const char* asText;
    bool asBool;
};

void PrintTo(const ScalarCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScriptOutputScalarCase : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(ScriptOutputScalarCase, PullsGiveTheirForms)
{
    const ScalarCase& c = GetParam();
    const ScriptOutputCopy copy = CopyOf(c.source, ConnValue);
    EXPECT_EQ(c.asInt, copy.intValue);
    EXPECT_FLOAT_EQ(c.asFloat, copy.floatValue);
    EXPECT_EQ(CString(c.asText), copy.text);
    EXPECT_EQ(c.asBool, copy.boolValue);
}

const ScalarCase kScalarCases[] = {
    { "Nil", "nil", 0, 0.0f, "", false },
    { "False", "false", 0, 0.0f, "false", false },
    { "True", "true", 1, 1.0f, "true", true },
    { "Integer", "-42", -42, -42.0f, "-42", true },
    { "Zero", "0", 0, 0.0f, "0", false },
    { "NumberText", "'2.5 apples'", 2, 2.5f, "2.5 apples", false },
    { "TextCutAtZeroByte", "\"ab\\0cd\"", 0, 0.0f, "ab", false },
    { "ObjectByItsText", "o = Object.new; def o.to_s; '7'; end; o", 7, 7.0f, "7", false },
    { "RaisingToSIsEmpty", "o = Object.new; def o.to_s; raise 'x'; end; o", 0, 0.0f, "", false },
};
INSTANTIATE_TEST_SUITE_P(Pulls, ScriptOutputScalarCase, ::testing::ValuesIn(kScalarCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptOutputCopyTest, MixedArrayAsEachArray)
{
    const char* const mixed = "[1, '2', 3.7, true, nil]";
    EXPECT_EQ((IntVector { 1, 2, 3, 1, 0 }), CopyOf(mixed, ConnIntArray).ints);
    EXPECT_EQ((FloatVector { 1.0f, 2.0f, 3.7f, 1.0f, 0.0f }), CopyOf(mixed, ConnFloatArray).floats);
    EXPECT_EQ((StringVector { "1", "2", "3.7", "True", "" }), CopyOf(mixed, ConnStringArray).strings);
    // Only the pulls of the output's type are worked out.
    EXPECT_TRUE(CopyOf(mixed, ConnIntArray).strings.empty());

    const ScriptOutputCopy area = CopyOf("[1, 2]", ConnArea);
    EXPECT_EQ((std::array<float, 4> { 1.0f, 2.0f, 0.0f, 0.0f }), area.area);
    EXPECT_EQ((std::array<float, 4> { 0.0f, 4.5f, 0.0f, 3.0f }), CopyOf("['a', 4.5, nil, 3, 9]", ConnArea).area);

    ScriptOutputCopy exact;
    RunOnInterpreter([&] { exact = CopyScriptOutput(EvalValue("[0.1]"), ConnStringArray, true); });
    EXPECT_EQ((StringVector { "0.1" }), exact.strings);
    RunOnInterpreter([&] { exact = CopyScriptOutput(EvalValue("[1.0 / 3]"), ConnStringArray, true); });
    EXPECT_EQ((StringVector { "0.33333334" }), exact.strings);
}

TEST(ScriptOutputCopyTest, SamplesOfFramesAndArrays)
{
    std::shared_ptr<const ScriptSamples> frame, array, other;
    RunOnInterpreter([&] {
        frame = CopyScriptSamples(EvalValue("Frame.new([0.5, -1])"));
        array = CopyScriptSamples(EvalValue("[2.5, 7, '1.5', true, nil]"));
        other = CopyScriptSamples(EvalValue("'1, 2'"));
    });
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->fromArray);
    EXPECT_EQ((std::vector<float> { 0.5f, -1.0f }), frame->samples);
    ASSERT_TRUE(array);
    EXPECT_TRUE(array->fromArray);
    EXPECT_EQ((std::vector<float> { 2.5f, 7.0f, 1.5f, 1.0f, 0.0f }), array->samples);
    EXPECT_FALSE(other);
}

}
