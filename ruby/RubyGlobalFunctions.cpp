#include "ruby/RubyGlobalFunctions.h"

#include "audio/Synth.h"
#include "core/TimedEvent.h"
#include "platform/ui/MessageService.h"
#include "ruby/InstRubyEditE.h"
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

// Shows the pointer for anything but false, on the main thread's heap.
VALUE ShowCursor(VALUE self, VALUE flag)
{
    CInstRubyEditE& component = RubyEditReceiver(self);
    if (CSynth* pSynth = component.GetSynth())
        AppendPendingDelayedEvent(new CTimedEventShowCursor(pSynth->GetTimedEventTime(), &component, flag != Qfalse));
    return Qnil;
}

}

void DefineRubyGlobalFunctions()
{
    rb_define_global_function("alert", Alert, 1);
    rb_define_global_function("invertedColours", InvertedColours, 0);
    rb_define_global_function("showCursor", ShowCursor, 1);
}
