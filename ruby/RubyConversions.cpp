/*
 * Reads Ruby values as C++ numbers, geometry, text, enumeration values and connector indexes. The
 * conversions build on each other: a point list is read point by point, each coordinate goes
 * through RubyNumToFloat, and that asks RubyIsInt32 first. A value of the wrong kind gives zero,
 * an empty optional, empty text or the caller's default. The connector lookup differs: it can
 * raise into the calling script.
 */
#include "ruby/RubyConversions.h"

#include "core/Inst.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <cmath>
#include <string_view>

// pOut is written only on success, so a caller's preset value survives a refusal.
bool RubyIsInt32(VALUE value, int32_t* pOut)
{
    if (!FIXNUM_P(value))
        return false;
    const long n = FIX2LONG(value);
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    if (pOut)
        *pOut = static_cast<int32_t>(n);
    return true;
}

// With scale 8 the Integer 3 and the Float 3.0 both give 24; the Integer 3000000000 fails
// RubyIsInt32 and gives 0.
float RubyNumToFloat(VALUE value, float scale)
{
    int32_t n = 0;
    if (RubyIsInt32(value, &n))
        return static_cast<float>(n) * scale;
    if (RB_FLOAT_TYPE_P(value))
        return static_cast<float>(RFLOAT_VALUE(value)) * scale;
    return 0.0f;
}

int32_t RubyNumToInt(VALUE value)
{
    int32_t n = 0;
    if (RubyIsInt32(value, &n))
        return n;
    if (!RB_FLOAT_TYPE_P(value))
        return 0;
    // A cast of a float outside the integer's range is undefined: clamp.
    const double d = std::trunc(RFLOAT_VALUE(value));
    if (std::isnan(d))
        return 0;
    // Both bounds are exact as doubles: 3e9 gives 2147483647, while -2.9 was truncated to -2 above
    // and passes.
    if (d <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    if (d >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(d);
}

std::optional<gfx::PointF> RubyArrayToPoint(VALUE value, float scale)
{
    if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) < 2)
        return std::nullopt;
    return gfx::PointF(RubyNumToFloat(RARRAY_AREF(value, 0), scale), RubyNumToFloat(RARRAY_AREF(value, 1), scale));
}

std::optional<gfx::RectF> RubyArrayToRect(VALUE value, float scale)
{
    if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) < 4)
        return std::nullopt;
    return gfx::RectF(RubyNumToFloat(RARRAY_AREF(value, 0), scale), RubyNumToFloat(RARRAY_AREF(value, 1), scale),
                 RubyNumToFloat(RARRAY_AREF(value, 2), scale), RubyNumToFloat(RARRAY_AREF(value, 3), scale));
}

std::optional<std::vector<gfx::PointF>> RubyArrayToPoints(VALUE value, float scale)
{
    if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) == 0)
        return std::nullopt;
    std::vector<gfx::PointF> points;
    // Elements that are no points are dropped, so positions can shift: [[1, 2], 5, [3, 4]] at
    // scale 8 gives (8, 16) and (24, 32).
    for (long i = 0; i < RARRAY_LEN(value); ++i)
    {
        if (const auto point = RubyArrayToPoint(RARRAY_AREF(value, i), scale))
            points.push_back(*point);
    }
    return points;
}

namespace
{

VALUE CallToS(VALUE value)
{
    return rb_obj_as_string(value);
}

}

CString RubyValueToText(VALUE value)
{
    if (RB_TYPE_P(value, T_STRING))
        return TextFromRubyString(value);
    if (NIL_P(value) || value == Qfalse || value == Qundef)
        return CString();
    int state = 0;
    // to_s may be a script's own method: rb_protect catches what it raises, so no jump skips the
    // C++ frames here.
    const VALUE text = rb_protect(CallToS, value, &state);
    if (state != 0)
    {
        rb_set_errinfo(Qnil);
        return CString();
    }
    return RB_TYPE_P(text, T_STRING) ? TextFromRubyString(text) : CString();
}

bool RubyIsClass(VALUE value, const char* name)
{
    return value != Qundef && std::string_view(rb_obj_classname(value)) == name;
}

namespace
{

// name is read only when value is not an Integer.
template <typename Connector, typename Lookup>
int FindConnectorIndex(CInst* pInst, VALUE value, int count, Lookup lookup)
{
    // The Integer is not compared with count, so callers check the range themselves; NUM2INT
    // raises RangeError beyond an int.
    if (FIXNUM_P(value) || RB_TYPE_P(value, T_BIGNUM))
        return static_cast<int>(NUM2INT(value));
    VALUE text = value;
    // Replaces text by the converted String where value has to_str, which is why the type is
    // tested on text afterwards.
    const char* pName = rb_string_value_ptr(&text);
    const CString name = RB_TYPE_P(text, T_STRING) ? TextFromRubyString(text) : CString(pName);
    for (int i = 0; i < count; ++i)
    {
        Connector* pConnector = lookup(i);
        if (pConnector && pConnector->GetName() == name)
            return i;
    }
    return -1;
}

}

int FindInputIndex(CInst* pInst, VALUE value)
{
    return FindConnectorIndex<CInstInput>(pInst, value, pInst->GetInputCount(),
                                          [&](int i) { return pInst->GetInputAt(static_cast<short>(i)); });
}

int FindOutputIndex(CInst* pInst, VALUE value)
{
    return FindConnectorIndex<CInstOutput>(pInst, value, pInst->GetOutputCount(),
                                           [&](int i) { return pInst->GetOutputAt(static_cast<short>(i)); });
}

CString BytesToHex(const uint8_t* pBytes, int count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    if (!pBytes || count <= 0)
        return CString();
    text.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i)
    {
        // High half first: 0x3F gives "3F".
        text += digits[pBytes[i] >> 4];
        text += digits[pBytes[i] & 15];
    }
    return CString(std::move(text));
}

CString SplitField(CString& text, char separator)
{
    const int at = text.Find(separator);
    if (at < 0)
        return CString();
    // Copied out before text is overwritten. "a,b" gives "a" and leaves "b"; ",b" gives an empty
    // field too, but unlike a missing separator it shortens text.
    CString field = text.Left(at);
    text = text.Mid(at + 1);
    return field;
}

int RubyEnumArgument(VALUE value, RubyEnumCase casing, const RubyEnumName* pNames, size_t count, int defaultValue)
{
    CString text = RubyValueToText(value);
    if (text.IsEmpty())
        return defaultValue;
    // The names must be written in the chosen case to match: with Upper, "round" is compared as
    // "ROUND".
    if (casing == RubyEnumCase::Upper)
        text.MakeUpper();
    else
        text.MakeLower();
    for (size_t i = 0; i < count; ++i)
    {
        if (text == pNames[i].name)
            return pNames[i].value;
    }
    return defaultValue;
}
