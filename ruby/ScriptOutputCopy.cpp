/*
 * Converts Ruby values into plain C++ data that can be read later without the interpreter.
 * CopyScriptOutput fills the fields that the connector type asks for, or the whole set for
 * ConnValue, with separate rules for text, float, integer and boolean, and CopyArrays does the
 * same for array elements. CopyScriptSamples makes a float buffer from a frame or an array. Both
 * call the Ruby API, so they belong on the interpreter thread.
 */
#include "ruby/ScriptOutputCopy.h"

#include "catalogue/ConnType.h"
#include "platform/crt/CrtNumber.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyFrame.h"

#include <ruby.h>

#include <cmath>

namespace
{

// A text as a string pull gives it: up to its first zero byte.
CString PullText(VALUE value)
{
    if (NIL_P(value))
        return CString();
    // False is handed over as the text "false", while nil has already become an empty text.
    const CString text = RubyValueToText(value == Qfalse ? rb_str_new_cstr("false") : value);
    // Building a new CString from the bare pointer measures the text again and stops at the first
    // zero byte: "ab", zero, "cd" gives "ab".
    return CString(text.GetString());
}

// Integers have no branch of their own: they are turned into text and parsed back, like strings.
float PullFloat(VALUE value)
{
    if (NIL_P(value) || value == Qfalse)
        return 0.0f;
    if (RB_FLOAT_TYPE_P(value))
        return static_cast<float>(RFLOAT_VALUE(value));
    if (value == Qtrue)
        return 1.0f;
    return static_cast<float>(CrtAtof(PullText(value)));
}

int32_t PullInt(VALUE value)
{
    if (NIL_P(value) || value == Qfalse)
        return 0;
    int32_t n = 0;
    if (RubyIsInt32(value, &n))
        return n;
    if (value == Qtrue)
        return 1;
    // What is neither a 32-bit integer nor true, false or nil is read from its text, so "12px"
    // gives 12.
    return CrtAtoi(PullText(value));
}

// This is not Ruby's own truth: strings, arrays and other objects give false, even "1", and so
// does the number 0. A bignum is never the tagged 0, so it counts as true.
bool PullBoolean(VALUE value)
{
    if (value == Qtrue)
        return true;
    if (FIXNUM_P(value) || RB_TYPE_P(value, T_BIGNUM))
        return value != INT2FIX(0);
    if (RB_FLOAT_TYPE_P(value))
        return RFLOAT_VALUE(value) != 0.0;
    return false;
}

// An element of an array pull: numbers and strings by value, true as 1.
double ElementNumber(VALUE element, bool integer)
{
    // With integer set, a float loses its fraction towards zero: -2.7 gives -2. A string is parsed
    // to match, so "2.5" gives 2 or 2.5. What no branch takes, such as nil, gives 0.
    if (RB_FLOAT_TYPE_P(element))
        return integer ? std::trunc(RFLOAT_VALUE(element)) : RFLOAT_VALUE(element);
    int32_t n = 0;
    if (RubyIsInt32(element, &n))
        return n;
    if (RB_TYPE_P(element, T_STRING))
    {
        const CString text = TextFromRubyString(element);
        return integer ? CrtAtoi(text) : CrtAtof(text);
    }
    return element == Qtrue ? 1.0 : 0.0;
}

CString ElementText(VALUE element, bool exactFloats)
{
    CString text;
    int32_t n = 0;
    // The value is narrowed to a 32-bit float before printing. 1234567.0 gives "1234567" with
    // exactFloats and "1.23457e+06" without.
    if (RB_FLOAT_TYPE_P(element))
        text.Format(exactFloats ? "%.8g" : "%g", static_cast<double>(static_cast<float>(RFLOAT_VALUE(element))));
    else if (RubyIsInt32(element, &n))
        text.Format("%d", n);
    else if (RB_TYPE_P(element, T_STRING))
        text = TextFromRubyString(element);
    else if (element == Qtrue)
        text = "True";
    return text;
}

// A value that is not an array leaves the lists empty. For ConnValue one pass fills the integer,
// float and text lists together, so they have equal length and matching indices.
void CopyArrays(ScriptOutputCopy& copy, VALUE value, int connType, bool exactFloats)
{
    if (!RB_TYPE_P(value, T_ARRAY))
        return;
    const bool all = connType == ConnValue;
    const long length = RARRAY_LEN(value);
    for (long i = 0; i < length; ++i)
    {
        // RARRAY_AREF checks no bounds and the length was read once, so the conversions in this
        // loop must not run script code that could shorten the array.
        const VALUE element = RARRAY_AREF(value, i);
        if (all || connType == ConnIntArray)
            copy.ints.push_back(CrtTruncateToInt(ElementNumber(element, true)));
        if (all || connType == ConnFloatArray)
            copy.floats.push_back(static_cast<float>(ElementNumber(element, false)));
        if (all || connType == ConnStringArray)
            copy.strings.push_back(ElementText(element, exactFloats));
        // The area takes the first four elements and accepts numbers only: [1, "2", 3.5, true, 9]
        // gives 1, 0, 3.5, 0, while the float list gets 1, 2, 3.5, 1, 9.
        if ((all || connType == ConnArea) && i < 4)
        {
            const bool number = RB_FLOAT_TYPE_P(element) || RubyIsInt32(element);
            copy.area[static_cast<size_t>(i)] = number ? static_cast<float>(ElementNumber(element, false)) : 0.0f;
        }
    }
}

}

ScriptOutputCopy CopyScriptOutput(ScriptValueHandle handle, int connType, bool exactFloats)
{
    const VALUE value = static_cast<VALUE>(handle);
    ScriptOutputCopy copy;
    // Only the handle is kept; it does not by itself keep the Ruby object alive.
    copy.value = handle;
    const bool all = connType == ConnValue;
    if (all || connType == ConnString)
        copy.text = PullText(value);
    if (all || connType == ConnFloat)
        copy.floatValue = PullFloat(value);
    if (all || connType == ConnInt)
        copy.intValue = PullInt(value);
    if (all || connType == ConnBoolean || connType == ConnBooleanPlain)
        copy.boolValue = PullBoolean(value);
    CopyArrays(copy, value, connType, exactFloats);
    // Values held in the handle itself, such as small integers, true and false, have no class name
    // copied.
    if (!NIL_P(value) && !SPECIAL_CONST_P(value))
        copy.className = rb_obj_classname(value);
    return copy;
}

// Null means neither a frame nor an array; an empty array still gives an object, with no samples
// in it.
std::shared_ptr<const ScriptSamples> CopyScriptSamples(ScriptValueHandle handle)
{
    const VALUE value = static_cast<VALUE>(handle);
    if (const RubyFrameData* pFrame = RubyFrameGet(value))
    {
        auto samples = std::make_shared<ScriptSamples>();
        // The samples are copied, so later changes to the frame do not reach the result.
        samples->samples.assign(pFrame->pSamples, pFrame->pSamples + pFrame->SampleCount());
        return samples;
    }
    if (!RB_TYPE_P(value, T_ARRAY))
        return nullptr;
    auto samples = std::make_shared<ScriptSamples>();
    samples->fromArray = true;
    const long length = RARRAY_LEN(value);
    samples->samples.reserve(static_cast<size_t>(length));
    for (long i = 0; i < length; ++i)
    {
        const VALUE element = RARRAY_AREF(value, i);
        // Elements that are not numbers or strings count by Ruby's truth here, unlike in
        // ElementNumber: [0.25, "0.5", true, nil] gives 0.25, 0.5, 1, 0.
        const bool number = RB_FLOAT_TYPE_P(element) || RubyIsInt32(element) || RB_TYPE_P(element, T_STRING);
        samples->samples.push_back(number ? static_cast<float>(ElementNumber(element, false))
                                          : (RTEST(element) ? 1.0f : 0.0f));
    }
    return samples;
}
