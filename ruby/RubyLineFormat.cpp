/*
 * Scripts fill a C++ vector of line colour records through a Ruby object that borrows the vector
 * by pointer. RubyLineFormatNew wraps the pointer; a script then calls newLine to append a record,
 * and addSection and endLine act on the last one. RubyLineFormatRelease clears the pointer, so
 * later calls change nothing and return nil.
 */
#include "ruby/RubyLineFormat.h"

#include "ruby/RubyConversions.h"

namespace
{

VALUE g_lineFormatClass = Qnil;

struct LineFormatData
{
    std::vector<LineColourRecord>* pLines = nullptr;    // the engine's; null once released
};

void FreeLineFormat(void* pData)
{
    // Deletes the holder alone; the vector belongs to the engine.
    delete static_cast<LineFormatData*>(pData);
}

size_t LineFormatMemSize(const void* /*pData*/)
{
    return sizeof(LineFormatData);
}

const rb_data_type_t g_lineFormatType = {
    "LineFormat", { nullptr, FreeLineFormat, LineFormatMemSize, nullptr, {} }, nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY
};

// The list, when there is one with a record in it (null otherwise).
std::vector<LineColourRecord>* Lines(VALUE self)
{
    // Raises TypeError for a foreign receiver. The vector may be empty, so callers that use back()
    // test for that first.
    return static_cast<LineFormatData*>(rb_check_typeddata(self, &g_lineFormatType))->pLines;
}

VALUE LineFormatNewLine(VALUE self)
{
    if (std::vector<LineColourRecord>* pLines = Lines(self))
        pLines->emplace_back();
    return Qnil;
}

// A colour component cut to its low 8 bits.
uint32_t Channel(VALUE colour, long index)
{
    return static_cast<uint32_t>(RubyNumToInt(RARRAY_AREF(colour, index))) & 0xFFu;
}

VALUE LineFormatAddSection(VALUE self, VALUE startValue, VALUE endValue, VALUE colour)
{
    std::vector<LineColourRecord>* pLines = Lines(self);
    if (!pLines || pLines->empty())
        return Qnil;
    const int32_t start = RubyNumToInt(startValue);
    const int32_t end = RubyNumToInt(endValue);
    // The array test must come before RARRAY_LEN, which is valid on arrays only.
    if (end < start || !RB_TYPE_P(colour, T_ARRAY) || RARRAY_LEN(colour) < 3)
        return Qnil;
    // Red is the low byte: [255, 128, 0] gives 255 + 128 * 256 = 33023.
    const uint32_t colourRef = Channel(colour, 0) | Channel(colour, 1) << 8 | Channel(colour, 2) << 16;
    pLines->back().AddRun(start, end, colourRef);
    return Qnil;
}

VALUE LineFormatEndLine(VALUE self, VALUE length)
{
    std::vector<LineColourRecord>* pLines = Lines(self);
    if (pLines && !pLines->empty())
        pLines->back().EndLine(RubyNumToInt(length));
    return Qnil;
}

}

void DefineRubyLineFormatClass()
{
    g_lineFormatClass = rb_define_class("LineFormat", rb_cObject);
    rb_gc_register_address(&g_lineFormatClass);
    // With no allocator, a script's LineFormat.new raises, so no object exists without a holder.
    rb_undef_alloc_func(g_lineFormatClass);
    rb_define_method(g_lineFormatClass, "newLine", LineFormatNewLine, 0);
    rb_define_method(g_lineFormatClass, "addSection", LineFormatAddSection, 3);
    rb_define_method(g_lineFormatClass, "endLine", LineFormatEndLine, 1);
}

VALUE RubyLineFormatNew(std::vector<LineColourRecord>* pLines)
{
    auto* pData = new LineFormatData { pLines };
    return TypedData_Wrap_Struct(g_lineFormatClass, &g_lineFormatType, pData);
}

void RubyLineFormatRelease(VALUE lineFormat)
{
    // A script may have stored the object; clearing the pointer keeps it from reaching a vector
    // that is gone.
    if (rb_typeddata_is_kind_of(lineFormat, &g_lineFormatType))
        static_cast<LineFormatData*>(RTYPEDDATA_DATA(lineFormat))->pLines = nullptr;
}
