// What the system's classes for scripts use of the host. Everything here
// runs on the interpreter thread only, and only files of this folder include
// it: it brings the interpreter's own header.
#pragma once
#include "platform/base/String.h"

#include <ruby.h>

class CInstRubyEditE;
class CTimedEventBase;

// Defines the system's classes, their methods and the prelude. The host calls
// it once, on the interpreter thread, right after the interpreter started and
// before the first work item; the class table below is read after it.
void RegisterRubyClasses();

// The classes other code creates objects of, looked up by name after
// RegisterRubyClasses (nil while a class is not defined).
enum class RubyClass
{
    RubyEdit,
    View,
    Bitmap,
    LineFormat,
    Pen,
    StringFormat,
    Font,
    Color,
    Midi,
    Frame,
    RubyEditConnector,
    Count
};
VALUE GetRubyClass(RubyClass which);

// A Midi object wrapping its own copy of the message (nil while the class
// is not defined), and the message a Midi object wraps (null for any other
// value). Defined with the Midi class.
struct MidiMessage;
VALUE RubyMidiFromMessage(const MidiMessage& message);
const MidiMessage* MessageFromRubyMidi(VALUE object);

// The component whose work item runs now (null between items): a method of a
// class for scripts that needs "its" component asks here.
CInstRubyEditE* CurrentRubyComponent();
// The component a RubyEdit object wraps; null for any other object and for
// the object of a component that has gone.
CInstRubyEditE* RubyEditFromValue(VALUE object);
// The component of the receiver of a method for scripts: any object but a
// RubyEdit one raises the interpreter's own type error ("wrong argument type
// Object (expected RubyEdit)"); the object of a component that has gone
// raises a TypeError that says so.
CInstRubyEditE& RubyEditReceiver(VALUE self);

// The system's 8-bit text is Windows-1252; inside the interpreter text is
// UTF-8. A Ruby string's bytes are read as UTF-8 (a byte that is not valid
// UTF-8 is taken as it stands).
VALUE RubyStringFromText(const CString& text);
CString TextFromRubyString(VALUE string);

// The events scripts schedule while an item runs; the poster hands them to its
// component's engine after the item (main timed queue, then delayed queue).
// The host owns them until then.
void AppendPendingTimedEvent(CTimedEventBase* pEvent);
void AppendPendingDelayedEvent(CTimedEventBase* pEvent);
