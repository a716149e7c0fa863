// The class table read after registration, and text across the boundary.
#include "ruby/RubyApi.h"
#include "ruby/RubyClassTable.h"

#include "platform/base/CodePage.h"

#include <iterator>

namespace
{
// The order must follow RubyClass: GetRubyClass uses the enum value as an index here, and the
// assert below checks the count, not the order.
const char* const s_classNames[] = {
    "RubyEdit", "View", "Bitmap", "LineFormat", "Pen", "StringFormat", "Font", "Color", "Midi", "Frame",
    "RubyEditConnector",
};
static_assert(std::size(s_classNames) == size_t(RubyClass::Count));

VALUE s_classes[size_t(RubyClass::Count)] = {};
bool s_classesRead = false;
}

void ReadRubyClassTable()
{
    for (size_t i = 0; i < std::size(s_classNames); i++)
    {
        const ID name = rb_intern(s_classNames[i]);
        // Asked first because rb_const_get raises NameError for an unknown name; a class not
        // defined becomes nil.
        s_classes[i] = rb_const_defined(rb_cObject, name) ? rb_const_get(rb_cObject, name) : Qnil;
        // The collector is given the slot's address, so the slots need static storage.
        rb_gc_register_address(&s_classes[i]);
    }
    s_classesRead = true;
}

VALUE GetRubyClass(RubyClass which)
{
    const size_t index = size_t(which);
    // Until the table is read the slots hold zero, which is Ruby's false and not nil, hence the
    // flag.
    return s_classesRead && index < std::size(s_classes) ? s_classes[index] : Qnil;
}

VALUE RubyStringFromText(const CString& text)
{
    const std::string utf8 = Windows1252ToUtf8(text.Std());
    return rb_utf8_str_new(utf8.data(), long(utf8.size()));
}

CString TextFromRubyString(VALUE string)
{
    if (!RB_TYPE_P(string, T_STRING))
        return CString();
    const std::string_view bytes(RSTRING_PTR(string), size_t(RSTRING_LEN(string)));
    std::string text;
    text.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size())
    {
        // Kept because decoding works on i itself; a failed sequence costs one byte, and decoding
        // resumes right after it.
        const size_t at = i;
        char32_t codePoint = 0;
        if (DecodeUtf8(bytes, i, codePoint))
            text += CodePointToCp1252(codePoint);
        else
        {
            // Not UTF-8: the byte as it stands (a binary string, a state).
            text += bytes[at];
            i = at + 1;
        }
    }
    return CString(std::move(text));
}
