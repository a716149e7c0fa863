// The argument conversions of the system's classes, and the plain samples
// that value events carry to stream components.
#include "ruby/RubyClassesTestSupport.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyFrame.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

// Each row sends one Ruby expression through both number conversions, so the integer and the float
// rule for the same value stand side by side.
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
    // No row expects -1 from either conversion, so a result that was never written cannot pass.
    int32_t asInt = -1;
    float asFloat = -1.0f;
    // The value is made and converted inside one call on the interpreter thread; plain numbers are
    // what leaves it.
    ASSERT_TRUE(RunOnInterpreter([&] {
        const VALUE value = EvalValue(GetParam().source);
        asInt = RubyNumToInt(value);
        asFloat = RubyNumToFloat(value, 2.0f);
    }));
    EXPECT_EQ(GetParam().asInt, asInt);
    EXPECT_FLOAT_EQ(GetParam().asFloatScaled, asFloat);
}

// Size is judged differently by type: the float 1.0e20 clamps to INT32_MAX as an integer and still
// scales to 2.0e20, while the integer 2**40 counts as no number and gives 0 both ways. -2.7 is cut
// to -2, but scales uncut to -5.4.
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
    // The optional separates a refused array from a point or area that happens to be zero.
    std::optional<gfx::PointF> only3, textY, scaled;
    std::optional<gfx::RectF> rect, shortRect;
    std::optional<std::vector<gfx::PointF>> points, empty, none;
    ASSERT_TRUE(RunOnInterpreter([&] {
        // A point needs two elements, though the second need not be a number: 'a' counts as 0 and
        // gives (3, 0). Elements past the second are ignored, so [1.5, 2, 9] at scale 8 gives (12,
        // 16).
        only3 = RubyArrayToPoint(EvalValue("[3]"), 1.0f);
        textY = RubyArrayToPoint(EvalValue("[3, 'a']"), 1.0f);
        scaled = RubyArrayToPoint(EvalValue("[1.5, 2, 9]"), 8.0f);
        // The scale applies to position and size alike: 3.5 becomes a width of 7. The fifth
        // element is ignored, while three elements are too few.
        rect = RubyArrayToRect(EvalValue("[1, 2, 3.5, 4, 5]"), 2.0f);
        shortRect = RubyArrayToRect(EvalValue("[1, 2, 3]"), 1.0f);
        // Elements that are no point are skipped without spoiling the rest: 5 and [3] drop out and
        // two points remain. A list that yields no points gives no value instead of an empty
        // vector.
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
        // A to_s that raises must not unwind through the C++ caller; the conversion answers empty
        // text instead.
        ofRaising = RubyValueToText(EvalValue("o = Object.new; def o.to_s; raise 'no'; end; o"));
        // Read before the next evaluation, because the pending error is interpreter state that a
        // later call could change.
        cleanAfterRaise = NIL_P(rb_errinfo());
        // The doubled backslash leaves the escape for Ruby to read, so the string holds two UTF-8
        // bytes for the letter, which come out as the single byte E9.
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
    // Each flag starts as the opposite of what is expected, so every check depends on the call's
    // answer.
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

    // SplitField cuts the field and its separator off the front of the text it is given, so
    // repeated calls walk through the fields.
    CString text = "12:ab:";
    EXPECT_EQ(CString("12"), SplitField(text, ':'));
    EXPECT_EQ(CString("ab:"), text);
    EXPECT_EQ(CString("ab"), SplitField(text, ':'));
    EXPECT_EQ(CString(), text);
    // Without a separator the answer is empty and the text stays whole, so a caller finds the last
    // field in what remains.
    CString rest = "tail";
    EXPECT_EQ(CString(), SplitField(rest, ':'));
    EXPECT_EQ(CString("tail"), rest);
}

TEST(RubyConversionsTest, PlainSamplesOfFramesAndArrays)
{
    std::shared_ptr<const ScriptSamples> frame, array, other;
    RunOnInterpreter([&] {
        frame = CopyScriptSamples(EvalValue("Frame.new([0.5, -1])"));
        // Elements convert one by one and keep their places: numeric text is parsed, true is 1 and
        // nil is 0.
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
