#include "ruby/RubyGlobalFunctions.h"

#include "platform/ui/MessageService.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyConversions.h"
#include "settings/AppSettings.h"

#include <ruby.h>

namespace
{

// The box is posted to the main thread and the call returns at once: a
// main thread that waits for this script could never close a modal box.
VALUE Alert(VALUE /*self*/, VALUE textValue)
{
    StringValue(textValue);
    ShowMessage(TextFromRubyString(textValue));
    return Qnil;
}

VALUE InvertedColours(VALUE /*self*/)
{
    return CAppSettings::Instance().m_blackBackgroundInRubyEdit ? Qtrue : Qfalse;
}

}

void DefineRubyGlobalFunctions()
{
    rb_define_global_function("alert", Alert, 1);
    rb_define_global_function("invertedColours", InvertedColours, 0);
}
