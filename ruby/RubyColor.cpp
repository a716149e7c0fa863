/*
 * Gives scripts a colour object that holds one packed ARGB value, and moves it between Ruby
 * integers, that value and marshalled text. Construction and setARGB share one function, so both
 * take the same argument forms. Marshal reaches _dump and _load, which hand the text work to
 * ColorDumpText and ColorFromDumpText; these two must agree on field order and separator.
 */
#include "ruby/RubyColor.h"

#include "platform/crt/CrtNumber.h"
#include "platform/graphics/Types.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyDrawResources.h"
#include "ruby/RubyDrawTypes.h"

namespace
{

using ColorClass = RubyDrawClass<RubyColorValue>;

// Integers, or values the interpreter turns into one (TypeError otherwise),
// cut to their low 8 bits.
uint8_t Channel(VALUE value)
{
    // So 300 gives 44 and -1 gives 255; an integer beyond 64 bits raises RangeError.
    return static_cast<uint8_t>(NUM2LL(value));
}

VALUE ColorAllocate(VALUE klass)
{
    return ColorClass::Wrap(klass, new RubyColorValue());
}

VALUE ColorSetArgb(int argc, VALUE* argv, VALUE self)
{
    RubyColorValue& color = ColorClass::Self(self);
    // Opaque black, kept when no argument is given. The object is written only after the switch,
    // so a raising conversion leaves its old colour.
    uint8_t a = 255, r = 0, g = 0, b = 0;
    switch (argc)
    {
    case 0: break;
    case 1: r = g = b = Channel(argv[0]); break;
    case 2: a = Channel(argv[0]); r = g = b = Channel(argv[1]); break;
    case 3: r = Channel(argv[0]); g = Channel(argv[1]); b = Channel(argv[2]); break;
    // Four or more: any arguments past the fourth are ignored.
    default: a = Channel(argv[0]); r = Channel(argv[1]); g = Channel(argv[2]); b = Channel(argv[3]); break;
    }
    color.argb = gfx::Color::MakeARGB(a, r, g, b);
    return self;
}

VALUE ColorGetArgb(VALUE self)
{
    const gfx::Color c(ColorClass::Self(self).argb);
    return rb_ary_new_from_args(4, INT2FIX(c.GetA()), INT2FIX(c.GetR()), INT2FIX(c.GetG()), INT2FIX(c.GetB()));
}

VALUE ColorInitializeCopy(VALUE self, VALUE source)
{
    ColorClass::Self(self).argb = ColorClass::Self(source).argb;
    return self;
}

VALUE ColorDump(VALUE self, VALUE /*level*/)
{
    return RubyStringFromText(ColorDumpText(ColorClass::Self(self).argb));
}

VALUE ColorLoad(VALUE /*klass*/, VALUE text)
{
    // Raises TypeError for what has no to_str; TextFromRubyString would quietly make it empty
    // text.
    StringValue(text);
    return RubyColorFromArgb(ColorFromDumpText(TextFromRubyString(text)));
}

}

ArgbColour ColorFromDumpText(CString text)
{
    uint8_t channels[4] = {};
    for (int i = 0; i < 3; ++i)
        channels[i] = static_cast<uint8_t>(CrtAtoi(SplitField(text, ':').GetString()));
    // What is left after three cuts: "255:10:20:300" ends with blue 44.
    channels[3] = static_cast<uint8_t>(CrtAtoi(text.GetString()));
    return gfx::Color::MakeARGB(channels[0], channels[1], channels[2], channels[3]);
}

CString ColorDumpText(ArgbColour argb)
{
    const gfx::Color c(argb);
    CString text;
    text.Format("%d:%d:%d:%d", c.GetA(), c.GetR(), c.GetG(), c.GetB());
    return text;
}

void DefineRubyColorClass()
{
    const VALUE c = ColorClass::Define();
    rb_define_method(c, "_dump", ColorDump, 1);
    rb_define_singleton_method(c, "_load", ColorLoad, 1);
    rb_define_method(c, "getARGB", ColorGetArgb, 0);
    rb_define_method(c, "setARGB", ColorSetArgb, -1);
    rb_define_method(c, "initialize_copy", ColorInitializeCopy, 1);
    // Also used by dup and clone, which allocate first and then call initialize_copy.
    rb_define_alloc_func(c, ColorAllocate);
    rb_define_method(c, "initialize", ColorSetArgb, -1);
}
