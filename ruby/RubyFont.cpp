/*
 * Gives scripts their font and string format objects, gfx objects wrapped through RubyDrawClass.
 * Font.new and Font._load both end in MakeRubyFont, so a font read back from a dump passes the
 * same size check as a new one. The dump and load functions are pairs: the loader cuts the text at
 * ':' in the order the dumper wrote the fields, so a change to one needs the same change in the
 * other. Functions that take script values let Ruby check them before C++ objects with destructors
 * exist, because a Ruby exception jumps past destructors.
 */
#include "ruby/RubyFont.h"

#include "platform/crt/CrtNumber.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StringFormat.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyDrawResources.h"
#include "ruby/RubyDrawTypes.h"

#include <cmath>

namespace
{

using FontClass = RubyDrawClass<gfx::Font>;
using FormatClass = RubyDrawClass<gfx::StringFormat>;

// ---- StringFormat

VALUE FormatNew(VALUE /*klass*/)
{
    return FormatClass::Wrap(new gfx::StringFormat(0, 0));
}

VALUE FormatSetFlags(VALUE self, VALUE flags)
{
    FormatClass::Self(self).SetFormatFlags(NUM2INT(flags));
    return Qnil;
}

// An Integer is the value itself (refused by the format when out of range);
// anything else by name.
gfx::StringAlignment AlignmentArgument(VALUE value, const char* farName)
{
    if (RB_INTEGER_TYPE_P(value))
        return static_cast<gfx::StringAlignment>(NUM2INT(value));
    // Lower-cased first, so the names below match in any case: "Center" and "CENTER" both give the
    // centre.
    CString text = RubyValueToText(value);
    text.MakeLower();
    if (text == "center" || text == "centre" || text == "middle" || text == "1")
        return gfx::StringAlignmentCenter;
    // farName is "right" for setAlignment and "bottom" for setLineAlignment, so "bottom" given to
    // setAlignment falls through to near.
    if (text == "far" || text == farName || text == "2")
        return gfx::StringAlignmentFar;
    return gfx::StringAlignmentNear;
}

VALUE FormatSetAlignment(VALUE self, VALUE value)
{
    FormatClass::Self(self).SetAlignment(AlignmentArgument(value, "right"));
    return Qnil;
}

VALUE FormatSetLineAlignment(VALUE self, VALUE value)
{
    FormatClass::Self(self).SetLineAlignment(AlignmentArgument(value, "bottom"));
    return Qnil;
}

VALUE FormatDump(VALUE self, VALUE /*level*/)
{
    return RubyStringFromText(StringFormatDumpText(FormatClass::Self(self)));
}

VALUE FormatLoad(VALUE /*klass*/, VALUE text)
{
    // Raises TypeError for a value that is not text, before a CString exists.
    StringValue(text);
    return FormatClass::Wrap(StringFormatFromDumpText(TextFromRubyString(text)).release());
}

// ---- Font

VALUE FontNew(VALUE /*klass*/, VALUE name, VALUE size, VALUE style)
{
    // Everything that may raise comes before the first object with a destructor.
    StringValue(name);
    const double em = rb_num2dbl(size);
    const bool styleBits = RB_INTEGER_TYPE_P(style);
    // NUM2INT raises RangeError for an Integer too big for an int, so the style is read here and
    // not where it is used, after family has been made.
    const int bits = styleBits ? NUM2INT(style) : 0;
    CString family = TextFromRubyString(name);
    if (family.IsEmpty())
        family = "Arial Black";
    // FontStyleFromText looks for lower-case words, hence MakeLower; an Integer style skips the
    // text route and is used as it is.
    const int fontStyle = styleBits ? bits : FontStyleFromText(RubyValueToText(style).MakeLower());
    return FontClass::Wrap(MakeRubyFont(family, em, fontStyle).release());
}

VALUE FontDump(VALUE self, VALUE /*level*/)
{
    return RubyStringFromText(FontDumpText(FontClass::Self(self)));
}

VALUE FontLoad(VALUE /*klass*/, VALUE text)
{
    StringValue(text);
    return FontClass::Wrap(FontFromDumpText(TextFromRubyString(text)).release());
}

}

std::unique_ptr<gfx::Font> MakeRubyFont(const CString& family, double size, int style)
{
    // The check is made on the narrowed value, which is what the font gets: infinity or NaN
    // becomes size 0.
    const float em = RubyNarrow(size);
    return std::make_unique<gfx::Font>(family.GetString(), std::isfinite(em) ? em : 0.0f, style, gfx::UnitPixel);
}

// The text is taken by value because SplitField cuts fields off its front. "Arial:12.000000:1"
// gives family "Arial", size 12 and style 1, the last field being what remains. An empty family is
// passed on unchanged; the replacement name belongs to Font.new.
std::unique_ptr<gfx::Font> FontFromDumpText(CString text)
{
    const CString family = SplitField(text, ':');
    const double size = CrtAtof(SplitField(text, ':').GetString());
    return MakeRubyFont(family, size, CrtAtoi(text.GetString()));
}

// "4:1:2" sets flags 4, alignment 1 and line alignment 2. The splits stand in separate statements
// because their order decides which number goes where.
std::unique_ptr<gfx::StringFormat> StringFormatFromDumpText(CString text)
{
    auto pFormat = std::make_unique<gfx::StringFormat>(0, 0);
    pFormat->SetFormatFlags(CrtAtoi(SplitField(text, ':').GetString()));
    pFormat->SetAlignment(static_cast<gfx::StringAlignment>(CrtAtoi(SplitField(text, ':').GetString())));
    pFormat->SetLineAlignment(static_cast<gfx::StringAlignment>(CrtAtoi(text.GetString())));
    return pFormat;
}

CString FontDumpText(const gfx::Font& font)
{
    CString text(font.Family().GetName());
    text.AppendFormat(":%f:%d", static_cast<double>(font.GetSize()), font.GetStyle());
    return text;
}

CString StringFormatDumpText(const gfx::StringFormat& format)
{
    CString text;
    text.Format("%d:%d:%d", format.GetFormatFlags(), static_cast<int>(format.GetAlignment()),
                static_cast<int>(format.GetLineAlignment()));
    return text;
}

// A leading number wins over words: "2 bold" gives 2. Text that starts with no number, or with 0,
// is searched for words, and their bits are combined, so "bold italic" gives 1 | 2 = 3.
int FontStyleFromText(const CString& lowerText)
{
    if (const int number = CrtAtoi(lowerText.GetString()))
        return number;
    int style = 0;
    if (lowerText.Find("bold") >= 0)
        style |= gfx::FontStyleBold;
    if (lowerText.Find("italic") >= 0)
        style |= gfx::FontStyleItalic;
    if (lowerText.Find("underline") >= 0)
        style |= gfx::FontStyleUnderline;
    if (lowerText.Find("strikeout") >= 0)
        style |= gfx::FontStyleStrikeout;
    return style;
}

void DefineRubyFontClasses()
{
    const VALUE format = FormatClass::Define();
    // Objects come from the singleton new and _load, which wrap a finished gfx object. Without an
    // allocator, a script's allocate raises instead of giving an object with nothing behind it.
    rb_undef_alloc_func(format);
    rb_define_singleton_method(format, "new", FormatNew, 0);
    // Marshal calls _dump with a depth level, so the method must accept one argument although it
    // ignores it.
    rb_define_method(format, "_dump", FormatDump, 1);
    rb_define_singleton_method(format, "_load", FormatLoad, 1);
    rb_define_method(format, "setFlags", FormatSetFlags, 1);
    rb_define_method(format, "setAlignment", FormatSetAlignment, 1);
    rb_define_method(format, "setLineAlignment", FormatSetLineAlignment, 1);

    const VALUE font = FontClass::Define();
    rb_undef_alloc_func(font);
    rb_define_singleton_method(font, "new", FontNew, 3);
    rb_define_method(font, "_dump", FontDump, 1);
    rb_define_singleton_method(font, "_load", FontLoad, 1);
}
