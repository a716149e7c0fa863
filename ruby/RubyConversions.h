// The argument conversions every method of the system's Ruby classes uses to
// read its arguments: numbers, points, areas, point lists, text, class tests
// and connector references; and the two small text helpers the classes share.
// Interpreter thread only, but for BytesToHex and SplitField (any thread).
#pragma once
#include "platform/base/String.h"
#include "platform/graphics/Types.h"
#include "ruby/RubyApi.h"

#include <ruby.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

class CInst;

// An Integer counts as a number only within 32 bits: the one Integer class
// stands for the old fixed-size integer.
bool RubyIsInt32(VALUE value, int32_t* pOut = nullptr);

// Integer or Float times scale, in single precision; anything else 0.
float RubyNumToFloat(VALUE value, float scale = 1.0f);
// Integer as is; Float truncated toward zero (clamped to 32 bits, NaN 0);
// anything else 0.
int32_t RubyNumToInt(VALUE value);

// Elements 0 and 1 of an array of at least 2; else none.
std::optional<gfx::PointF> RubyArrayToPoint(VALUE value, float scale);
// Elements 0 to 3 (x, y, width, height) of an array of at least 4; else none.
std::optional<gfx::RectF> RubyArrayToRect(VALUE value, float scale);
// The elements that convert to points, in order; none for a non-array or an
// empty array (an array of nothing convertible gives an empty list).
std::optional<std::vector<gfx::PointF>> RubyArrayToPoints(VALUE value, float scale);

// A String's characters (in the system's code page); empty for nil, false
// and undefined; else the value's to_s, empty when that raises.
CString RubyValueToText(VALUE value);
// Text across the boundary (RubyStringFromText, TextFromRubyString) is the
// host's: RubyApi.h.

// True when the name of the value's class is exactly name: a script's
// subclass does not match.
bool RubyIsClass(VALUE value, const char* name);

// An enumeration argument: a name or a number written as text. The value is
// turned into text (RubyValueToText), upper- or lower-cased, and compared
// with the names in their order; the first match gives its value. Empty
// text and text that matches nothing give the default.
struct RubyEnumName
{
    const char* name;
    int value;
};
enum class RubyEnumCase { Upper, Lower };
int RubyEnumArgument(VALUE value, RubyEnumCase casing, const RubyEnumName* pNames, size_t count, int defaultValue);
inline int RubyEnumArgument(VALUE value, RubyEnumCase casing, std::initializer_list<RubyEnumName> names,
                            int defaultValue)
{
    return RubyEnumArgument(value, casing, names.begin(), names.size(), defaultValue);
}

// A connector reference: an Integer is taken as it is; a String names the
// first connector of that exact name (-1 for none); any other value goes
// through the interpreter's implicit string conversion, which raises
// TypeError for a value without one.
int FindInputIndex(CInst* pInst, VALUE value);
int FindOutputIndex(CInst* pInst, VALUE value);

// Upper-case hexadecimal, two digits a byte, no separators; empty for none.
CString BytesToHex(const uint8_t* pBytes, int count);

// Cuts text at its first separator: answers the part before it and leaves
// the rest in text. Without a separator: answers empty text, text unchanged.
CString SplitField(CString& text, char separator);
