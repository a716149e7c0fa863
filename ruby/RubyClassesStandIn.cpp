// STAND-IN for the class registration of the classes for scripts, which
// comes with its own files (RubyRegistration.*, RubyMidi.*, RubyPrelude.*):
// only what the host and the component need to run scripts until then: the
// RubyEdit and RubyEditConnector classes, `output` for the current time,
// the prelude's methodArgCount, doSave and doLoad, and a Midi class of four
// numbers. Deleted when the real registration is merged.
#include "ruby/RubyApi.h"

#include "core/MidiMessage.h"
#include "ruby/InstRubyEditE.h"

namespace
{
VALUE s_midiClass = Qnil;

const rb_data_type_t s_midiType = {
    "Midi",
    { nullptr, [](void* p) { delete static_cast<MidiMessage*>(p); }, nullptr, nullptr, { nullptr } },
    nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY, };

// output(value), output(connector, value): at the current time, inside a
// trigger-driven call only (the stand-in has no timed events).
VALUE Output(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEditE* pComponent = RubyEditFromValue(self);
    if (!pComponent || argc < 1)
        return Qnil;
    const int index = argc >= 2 ? NUM2INT(rb_funcall(argv[0], rb_intern("to_i"), 0)) : 0;
    const VALUE value = argc >= 2 ? argv[1] : argv[0];
    if (index < 0 || index >= pComponent->GetOutputCount())
        return Qnil;
    const VALUE outs = rb_ivar_get(self, rb_intern("@outs"));
    if (RB_TYPE_P(outs, T_ARRAY))
        rb_ary_store(outs, index, value);
    if (pComponent->IsInCall())
    {
        const int32_t id = int32_t(pComponent->NewTriggerId());
        pComponent->RecordOutValue(id, value);
        pComponent->AddPendingOutput(index, id);
    }
    return Qnil;
}

VALUE MidiNew(int argc, VALUE* argv, VALUE klass)
{
    auto* pMessage = new MidiMessage();
    int16_t* fields[4] = { &pMessage->m_status, &pMessage->m_channel, &pMessage->m_data1, &pMessage->m_data2 };
    for (int i = 0; i < argc && i < 4; i++)
        *fields[i] = int16_t(NUM2INT(argv[i]));
    return TypedData_Wrap_Struct(klass, &s_midiType, pMessage);
}

VALUE MidiToArray(VALUE self)
{
    const MidiMessage* p = MessageFromRubyMidi(self);
    return p ? rb_ary_new_from_args(4, INT2FIX(p->m_status), INT2FIX(p->m_channel), INT2FIX(p->m_data1),
                                    INT2FIX(p->m_data2))
             : rb_ary_new();
}

const char* const s_prelude =
    "class RubyEdit\n"
    "  def methodArgCount(name)\n"
    "    respond_to?(name, true) ? method(name).arity : -999\n"
    "  end\n"
    "  def doSave\n"
    "    Marshal.dump([@ins, @outs, saveState])\n"
    "  end\n"
    "  def doLoad(s)\n"
    "    a = Marshal.load(s)\n"
    "    return unless a.is_a?(Array) && a[0].is_a?(Array) && a[1].is_a?(Array)\n"
    "    @ins = a[0]; @outs = a[1]; $intern_in = @ins[0]\n"
    "    loadState(a[2]) if a.size > 2\n"
    "  end\n"
    "end\n"
    "class RubyEditConnector\n"
    "  attr_reader :index, :name\n"
    "  def initialize(index, name) ; @index = index ; @name = name ; end\n"
    "  def to_i ; @index ; end\n"
    "end\n";
}

void RegisterRubyClasses()
{
    const VALUE rubyEdit = rb_define_class("RubyEdit", rb_cObject);
    rb_undef_alloc_func(rubyEdit);
    rb_define_method(rubyEdit, "output", RUBY_METHOD_FUNC(Output), -1);
    s_midiClass = rb_define_class("Midi", rb_cObject);
    rb_undef_alloc_func(s_midiClass);
    rb_define_singleton_method(s_midiClass, "new", RUBY_METHOD_FUNC(MidiNew), -1);
    rb_define_method(s_midiClass, "to_a", RUBY_METHOD_FUNC(MidiToArray), 0);
    rb_gc_register_address(&s_midiClass);
    int state = 0;
    rb_eval_string_protect(s_prelude, &state);
}

VALUE RubyMidiFromMessage(const MidiMessage& message)
{
    if (NIL_P(s_midiClass))
        return Qnil;
    auto* pCopy = new MidiMessage();
    pCopy->Copy(message);
    return TypedData_Wrap_Struct(s_midiClass, &s_midiType, pCopy);
}

const MidiMessage* MessageFromRubyMidi(VALUE object)
{
    if (!rb_typeddata_is_kind_of(object, &s_midiType))
        return nullptr;
    return static_cast<const MidiMessage*>(RTYPEDDATA_DATA(object));
}
