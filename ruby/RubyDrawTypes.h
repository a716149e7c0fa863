// How the drawing classes wrap their native objects: one data type per
// class (freed when the object is collected), the class handle, and the
// checked ways in and out. Only the drawing class files include this.
#pragma once
#include "core/ValueTypes.h"
#include "ruby/RubyConversions.h"

#include <ruby.h>

namespace gfx
{
class CustomLineCap;
class Font;
class GraphicsPath;
class HatchBrush;
class LinearGradientBrush;
class Pen;
class PathGradientBrush;
class SolidBrush;
class StringFormat;
class TextureBrush;
class Bitmap;
}

// A double as a float; beyond the float's range infinite (a plain cast of
// such a value is undefined), which the drawing objects refuse.
inline float RubyNarrow(double value)
{
    if (value > 3.4028234663852886e38)
        return __builtin_huge_valf();
    if (value < -3.4028234663852886e38)
        return -__builtin_huge_valf();
    return static_cast<float>(value);
}

// Raises TypeError unless value is a wrapped (data) object of any class.
// (The interpreter's own type check refuses typed data objects.)
inline void RubyCheckWrapped(VALUE value)
{
    if (!RB_TYPE_P(value, T_DATA))
        rb_raise(rb_eTypeError, "wrong argument type %s (expected a wrapped object)", rb_obj_classname(value));
}

// The "Default Zoom" setting: pixels per grid unit (8 when unset).
float RubyDefaultZoom();

// A Color wraps one 32-bit ARGB value.
struct RubyColorValue
{
    ArgbColour argb = 0xFF000000;
};

// The class name scripts see, one per wrapped native type.
template <class T> inline constexpr const char* kRubyDrawName = nullptr;
template <> inline constexpr const char* kRubyDrawName<RubyColorValue> = "Color";
template <> inline constexpr const char* kRubyDrawName<gfx::Pen> = "Pen";
template <> inline constexpr const char* kRubyDrawName<gfx::CustomLineCap> = "CustomLineCap";
template <> inline constexpr const char* kRubyDrawName<gfx::SolidBrush> = "Brush";
template <> inline constexpr const char* kRubyDrawName<gfx::TextureBrush> = "TextureBrush";
template <> inline constexpr const char* kRubyDrawName<gfx::HatchBrush> = "HatchBrush";
template <> inline constexpr const char* kRubyDrawName<gfx::PathGradientBrush> = "PathGradientBrush";
template <> inline constexpr const char* kRubyDrawName<gfx::LinearGradientBrush> = "LinearGradientBrush";
template <> inline constexpr const char* kRubyDrawName<gfx::Font> = "Font";
template <> inline constexpr const char* kRubyDrawName<gfx::StringFormat> = "StringFormat";
template <> inline constexpr const char* kRubyDrawName<gfx::GraphicsPath> = "GraphicsPath";
template <> inline constexpr const char* kRubyDrawName<gfx::Bitmap> = "Bitmap";

template <class T>
struct RubyDrawClass
{
    static void Free(void* pData) { delete static_cast<T*>(pData); }
    static inline const rb_data_type_t type = {
        kRubyDrawName<T>, { nullptr, Free, nullptr, nullptr, {} }, nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY
    };
    static inline VALUE klass = Qnil;       // a constant of Object once defined

    // Defines the class (registration is once per interpreter).
    static VALUE Define()
    {
        klass = rb_define_class(kRubyDrawName<T>, rb_cObject);
        return klass;
    }
    // The receiver's object; TypeError for a receiver that is no such data object.
    static T& Self(VALUE self) { return *static_cast<T*>(rb_check_typeddata(self, &type)); }
    // The object of a value of exactly this class; null for anything else.
    static T* Peek(VALUE value)
    {
        if (!RB_TYPE_P(value, T_DATA) || !RubyIsClass(value, kRubyDrawName<T>) || !rb_typeddata_is_kind_of(value, &type))
            return nullptr;
        return static_cast<T*>(RTYPEDDATA_DATA(value));
    }
    // A new object owning p (nil, and p deleted, while the class is not defined).
    static VALUE Wrap(T* p)
    {
        if (NIL_P(klass))
        {
            delete p;
            return Qnil;
        }
        return TypedData_Wrap_Struct(klass, &type, p);
    }
    static VALUE Wrap(VALUE otherClass, T* p) { return TypedData_Wrap_Struct(otherClass, &type, p); }
};
