/*
 * Implements the methods a script calls on its component: sending values, posting to its own
 * inputs, watching, driving the view, reading keys and captions. The two Define functions bind
 * them to the Ruby classes. An output passes through ReadSendArguments and PostRubyOutput to
 * SendOutput, which chooses between queued events and a send tied to the running call. A script
 * value that waits in the engine is also recorded in the component under a trigger id, and its
 * event carries the same id as key.
 */
#include "ruby/RubyEditMethods.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/Area.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/TimedEvent.h"
#include "platform/crt/CrtNumber.h"
#include "platform/window/KeyState.h"
#include "ruby/InstRubyEditE.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyFrame.h"
#include "ruby/RubyMidi.h"


namespace
{

// The receiver's component; TypeError for an object that wraps none.
CInstRubyEditE& Component(VALUE self)
{
    return RubyEditReceiver(self);
}

VALUE Argument(int argc, VALUE* argv, int index)
{
    // Qundef marks an argument that was not given, which a nil from the script could not.
    return index < argc ? argv[index] : Qundef;
}

// The value, the connector (index 0 when not given) and the time of the
// argument forms (value), (connector, value), (connector, value, time).
struct SendArguments
{
    VALUE connector = INT2FIX(0);
    VALUE value = Qnil;
    bool timed = false;
    double time = 0.0;
};

SendArguments ReadSendArguments(int argc, VALUE* argv)
{
    // Callers must have ruled out argc 0, as the else branch reads argv[1]. output(5) gives
    // connector 0 and value 5; output(1, 5, 2.5) adds the time 2.5.
    SendArguments a;
    if (argc == 1)
        a.value = argv[0];
    else
    {
        a.connector = argv[0];
        a.value = argv[1];
    }
    if (argc >= 3)
    {
        a.timed = true;
        // Raises TypeError for a non-number, nil included, so a nil time does not mean now.
        a.time = rb_num2dbl(argv[2]);
    }
    return a;
}

void SendOutput(CInstRubyEditE& component, CInstOutput* pOutput, int index, VALUE value, double time, double now)
{
    const ScriptValueHandle handle = static_cast<ScriptValueHandle>(value);
    const int type = pOutput->GetType();
    // A MIDI message is queued whether its time is past or ahead; the event is given the message
    // and not the Ruby value, so nothing is recorded. Other values on such an output go on below.
    if (type == ConnMidi)
    {
        if (const MidiMessage* pMessage = MessageFromRubyMidi(value))
        {
            auto* pEvent = new CTimedEventMIDI(*pMessage);
            pEvent->SetTime(time);
            pEvent->SetOutput(pOutput);
            AppendPendingTimedEvent(pEvent);
            return;
        }
    }
    const int32_t triggerId = static_cast<int32_t>(component.NewTriggerId());
    // Value outputs go through the queue at any time, other types only when time lies ahead: with
    // now at 10, one for 10.5 is queued here and one for 10 or 9 goes below.
    if (type == ConnValue || now < time)
    {
        component.RecordOutValue(triggerId, handle);
        // The current value is replaced at once only for an output due now; a later one must not
        // show before its event.
        if (time == now)
            component.SetOutValue(index, handle);
        auto* pEvent = new CTimedEventValue(time, pOutput, handle);
        pEvent->SetOutIndex(index);
        pEvent->SetValueKey(triggerId);
        pEvent->SetSamples(CopyScriptSamples(value));
        AppendPendingTimedEvent(pEvent);
        return;
    }
    component.SetOutValue(index, handle);
    component.RecordOutValue(triggerId, handle);
    // While the script's method runs, the index and id are noted instead of an event; the given
    // time is not passed on.
    if (component.IsInCall())
    {
        // Sent, in call order, when the trigger's call returns.
        component.AddPendingOutput(index, triggerId);
        return;
    }
    // Outside a call there is no return to wait for, so a trigger event is queued with the given
    // time, even one already past.
    auto* pEvent = new CTimedEventTrigger(time, pOutput);
    pEvent->SetScriptValue(handle);
    pEvent->SetValueKey(triggerId);
    AppendPendingDelayedEvent(pEvent);
}

VALUE EditOutput(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEditE& component = Component(self);
    if (argc == 0)
        return Qnil;
    const SendArguments a = ReadSendArguments(argc, argv);
    CSynth* pSynth = component.GetSynth();
    if (pSynth)
        PostRubyOutput(&component, a.connector, a.value, a.timed ? a.time : pSynth->GetTimedEventTime());
    return Qnil;
}

VALUE EditInput(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEditE& component = Component(self);
    if (argc == 0)
        return Qnil;
    const SendArguments a = ReadSendArguments(argc, argv);
    CSynth* pSynth = component.GetSynth();
    if (!pSynth)
        return Qnil;
    // An input the component does not have takes nothing: the script's
    // event method would be called for a connector that is not there.
    const int index = FindInputIndex(&component, a.connector);
    // FindInputIndex passes Integers through unchecked and gives -1 for an unknown name, so both
    // ends are tested: with 2 inputs, 2 and -1 are dropped.
    if (index < 0 || index >= component.GetInputCount())
        return Qnil;
    const ScriptValueHandle handle = static_cast<ScriptValueHandle>(a.value);
    auto* pEvent = new CTimedEventValue(a.timed ? a.time : pSynth->GetTimedEventTime(), nullptr, handle);
    // The event has no output, so component and tag tell where it goes.
    pEvent->SetComponent(&component);
    pEvent->SetTag(static_cast<uint16_t>(index));
    // The engine's queue is out of the collector's sight: the component
    // holds the value until the event brings it in.
    const int32_t key = static_cast<int32_t>(component.NewTriggerId());
    component.RecordOutValue(key, handle);
    pEvent->SetValueKey(key);
    AppendPendingTimedEvent(pEvent);
    return Qnil;
}

VALUE CallToS(VALUE value)
{
    return rb_obj_as_string(value);
}

// The value's to_s; false when it raises.
bool TextOf(VALUE value, CString* pText)
{
    int state = 0;
    const VALUE text = rb_protect(CallToS, value, &state);
    if (state != 0)
    {
        // Clears the caught exception so that it does not linger as the interpreter's current
        // error.
        rb_set_errinfo(Qnil);
        return false;
    }
    *pText = TextFromRubyString(text);
    return true;
}

VALUE EditWatch(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEditE& component = Component(self);
    // (value) has no label; (label, value); none watches nil.
    const VALUE label = argc >= 2 ? argv[0] : Qnil;
    const VALUE value = argc >= 2 ? argv[1] : argc == 1 ? argv[0] : Qnil;
    if (value == Qundef)
        return Qnil;
    CString valueText;
    // nil.to_s is empty, so nil is spelled out to be visible. A value whose to_s raises leaves the
    // last watch unchanged, while a failing label below is only emptied.
    if (NIL_P(value))
        valueText = "nil";
    else if (value == Qfalse)
        valueText = "false";
    else if (!TextOf(value, &valueText))
        return Qnil;
    CString labelText;
    if (label != Qfalse && !TextOf(label, &labelText))
        labelText.Empty();
    component.SetWatch(labelText, valueText);
    return Qnil;
}

// An input reference: nil, false or none are input 0; null outside.
CInstInput* ViewInput(CInstRubyEditE& component, int argc, VALUE* argv)
{
    const VALUE reference = Argument(argc, argv, 0);
    const int index = reference == Qundef || NIL_P(reference) || reference == Qfalse
                          ? 0
                          : FindInputIndex(&component, reference);
    if (index < 0 || index >= component.GetInputCount())
        return nullptr;
    return component.GetInputAt(static_cast<short>(index));
}

VALUE EditRedraw(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEditE& component = Component(self);
    CInstInput* pInput = ViewInput(component, argc, argv);
    if (!pInput)
        return Qnil;
    const uint32_t triggerId = component.NewTriggerId();
    // A missing argument arrives as Qundef and fails the array test, as does an array of fewer
    // than four elements; both take the branch without an area.
    if (const auto rect = RubyArrayToRect(Argument(argc, argv, 1), 1.0f))
    {
        Area area;
        area.x = rect->X;
        area.y = rect->Y;
        area.width = rect->Width;
        area.height = rect->Height;
        pInput->R2L_InvalidateArea(triggerId, &area);
    }
    else
        pInput->R2L_Invalidate(triggerId);
    return Qnil;
}

// The view holds on to the mouse for the component: captured moves and the
// release come down the view input's link even outside the component's area.
VALUE EditCaptureMouse(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEditE& component = Component(self);
    // Done apart from the view input, so the component is registered even if the reference finds
    // no input.
    if (CSynth* pSynth = component.GetSynth())
        pSynth->SetCaptureInst(&component);
    if (CInstInput* pInput = ViewInput(component, argc, argv))
        pInput->R2L_SetCapture(component.NewTriggerId());
    return Qnil;
}

VALUE EditReleaseMouse(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEditE& component = Component(self);
    CSynth* pSynth = component.GetSynth();
    // Only the holder clears the capture; otherwise a release would take the mouse from another
    // component.
    if (pSynth && pSynth->GetCaptureInst() == &component)
        pSynth->SetCaptureInst(nullptr);
    if (CInstInput* pInput = ViewInput(component, argc, argv))
        pInput->R2L_ReleaseCapture(component.NewTriggerId());
    return Qnil;
}

VALUE EditTime(VALUE self)
{
    CSynth* pSynth = Component(self).GetSynth();
    // The same clock that untimed outputs use, so output(0, v, time + 0.5) is due 0.5 after now.
    return pSynth ? DBL2NUM(pSynth->GetTimedEventTime()) : Qnil;
}

VALUE EditIsKeyPressed(VALUE self, VALUE key)
{
    // Called for its TypeError on a wrong receiver; the key state does not depend on the
    // component.
    Component(self);
    int code = 0;
    CString text;
    if (RB_TYPE_P(key, T_STRING))
    {
        text = TextFromRubyString(key);
        // A numeric text is a key code itself: "65" gives 65. "A" gives 0 and is looked up by name
        // below, giving 65 as well.
        code = CrtAtoi(text);
    }
    else
        code = RubyNumToInt(key);
    if (code == 0 && !text.IsEmpty())
        code = KeyCodeOfText(text);
    if (code < 1)
        return Qfalse;
    // The high bit tells that the key is down; the low bit, the toggle state, is masked out.
    return (GetKeyState(static_cast<unsigned>(code)) & 0x8000) ? Qtrue : Qfalse;
}

VALUE EditGetViewSize(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEditE& component = Component(self);
    CInstInput* pInput = ViewInput(component, argc, argv);
    const Area* pArea = pInput ? pInput->R2L_GetViewArea(component.NewTriggerId()) : nullptr;
    if (!pArea)
        return Qnil;
    return rb_ary_new_from_args(2, DBL2NUM(pArea->width), DBL2NUM(pArea->height));
}

VALUE EditClearEvents(int /*argc*/, VALUE* /*argv*/, VALUE self)
{
    // Arguments are accepted in any number and ignored.
    CInstRubyEditE& component = Component(self);
    if (CSynth* pSynth = component.GetSynth())
        pSynth->CancelTimedEvents(&component);
    return Qnil;
}

// ---- CustomModule: a parent module, wrapped anew by each parent call

const rb_data_type_t g_moduleType = {
    "CustomModule", { nullptr, nullptr, nullptr, nullptr, {} }, nullptr, nullptr, 0
};

VALUE g_customModuleClass = Qnil;

VALUE EditCaption(VALUE self)
{
    return RubyStringFromText(Component(self).GetCaption());
}

VALUE EditParent(VALUE self)
{
    CInstCustom* pParent = Component(self).GetParent();
    if (!pParent)
        return Qnil;
    // The type has no free function, so collecting this wrapper leaves the module alone. Two calls
    // give two distinct Ruby objects for one parent.
    return TypedData_Wrap_Struct(g_customModuleClass, &g_moduleType, pParent);
}

VALUE ModuleCaption(VALUE self)
{
    const auto* pModule = static_cast<CInstCustom*>(rb_check_typeddata(self, &g_moduleType));
    return RubyStringFromText(pModule->GetCaption());
}

// Shifted characters of the keyboard the key names assume, with their keys.
struct ShiftedKey
{
    char character;
    int code;
};

const ShiftedKey kShiftedKeys[] = {
    { '!', '1' }, { '@', '2' }, { '#', '3' }, { '$', '4' }, { '%', '5' }, { '^', '6' }, { '&', '7' },
    { '*', '8' }, { '(', '9' }, { ')', '0' }, { '_', 0xBD }, { '+', 0xBB }, { '{', 0xDB }, { '}', 0xDD },
    { '|', 0xDC }, { ':', 0xBA }, { '"', 0xDE }, { '<', 0xBC }, { '>', 0xBE }, { '?', 0xBF }, { '~', 0xC0 },
};

}

int KeyCodeOfText(const CString& text)
{
    CString upper = text;
    upper.MakeUpper();
    // The word tests match anywhere in the text and come before the first-letter rule, which would
    // turn "CTRL" into 'C', 67. The first match wins: "ctrl+shift" gives 17.
    if (upper.Find("CTRL") >= 0 || upper.Find("CONTROL") >= 0)
        return 17;
    if (upper.Find("SHIFT") >= 0)
        return 16;
    if (upper.Find("ALT") >= 0)
        return 18;
    if (upper.Find("SPACE") >= 0)
        return 32;
    if (upper.Find("RETURN") >= 0 || upper.Find("ENTER") >= 0)
        return 13;
    // Arrow names must match the whole text; "PAGE DOWN" is no arrow and falls through to its
    // first letter.
    if (upper == "UP" || upper == "ARROW UP")
        return 38;
    if (upper == "DOWN" || upper == "ARROW DOWN")
        return 40;
    if (upper == "LEFT" || upper == "ARROW LEFT")
        return 37;
    if (upper == "RIGHT" || upper == "ARROW RIGHT")
        return 39;
    if (upper.IsEmpty())
        return 0;
    // Only characters typed with Shift name a key (an upper-case letter its
    // letter's); any other gives no key.
    const char first = upper[0];
    // Upper-casing above makes "a" and "A" both give 65. Only the first character counts.
    if (first >= 'A' && first <= 'Z')
        return first;
    for (const ShiftedKey& key : kShiftedKeys)
    {
        if (key.character == first)
            return key.code;
    }
    return 0;
}

void PostRubyOutput(CInstRubyEditE* pComponent, VALUE connector, VALUE value, double time)
{
    CSynth* pSynth = pComponent->GetSynth();
    const int index = FindOutputIndex(pComponent, connector);
    // The lookup runs before this test, so a connector that cannot be converted raises even
    // without a synth.
    if (!pSynth || index < 0 || index >= pComponent->GetOutputCount())
        return;
    CInstOutput* pOutput = pComponent->GetOutputAt(static_cast<short>(index));
    if (pOutput)
        SendOutput(*pComponent, pOutput, index, value, time, pSynth->GetTimedEventTime());
}

void DefineRubyEditMethods(VALUE rubyEdit)
{
    // -1 hands the method argc and argv, so it handles the count itself; with 0 or 1 the
    // interpreter raises ArgumentError for any other count.
    rb_define_method(rubyEdit, "output", EditOutput, -1);
    rb_define_method(rubyEdit, "input", EditInput, -1);
    rb_define_method(rubyEdit, "watch", EditWatch, -1);
    rb_define_method(rubyEdit, "redraw", EditRedraw, -1);
    rb_define_method(rubyEdit, "captureMouse", EditCaptureMouse, -1);
    rb_define_method(rubyEdit, "releaseMouse", EditReleaseMouse, -1);
    rb_define_method(rubyEdit, "time", EditTime, 0);
    rb_define_method(rubyEdit, "isKeyPressed", EditIsKeyPressed, 1);
    rb_define_method(rubyEdit, "getViewSize", EditGetViewSize, -1);
    rb_define_method(rubyEdit, "clearEvents", EditClearEvents, -1);
}

void DefineRubyComponentCaptions(VALUE rubyEdit, VALUE customModule)
{
    g_customModuleClass = customModule;
    // Registers the variable as a root, so the collector keeps the class that EditParent wraps
    // with.
    rb_gc_register_address(&g_customModuleClass);
    // Without an allocator a script's CustomModule.new raises, so it cannot make an object with no
    // module behind it; the objects come from EditParent.
    rb_undef_alloc_func(customModule);
    rb_define_method(rubyEdit, "caption", EditCaption, 0);
    rb_define_method(customModule, "caption", ModuleCaption, 0);
    rb_define_method(rubyEdit, "parent", EditParent, 0);
}
