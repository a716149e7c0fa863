/*
 * Wraps a native MidiMessage in a Ruby object that owns it, and converts between the two. Scripts
 * build a message from one to four arguments, read and set its fields, and marshal it as
 * colon-separated text. Hexadecimal text from the constructor, the sysex setter and _load goes
 * through HexToSysex, which frames it. C++ code enters by RubyMidiFromMessage, which needs
 * DefineRubyMidiClass to have run, and gets the message back with MessageFromRubyMidi.
 */
#include "ruby/RubyMidi.h"

#include "platform/crt/CrtNumber.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyConversions.h"

#include <cctype>

namespace
{

VALUE g_midiClass = Qnil;

void FreeMidi(void* pData)
{
    delete static_cast<MidiMessage*>(pData);
}

size_t MidiMemSize(const void* pData)
{
    const auto* pMessage = static_cast<const MidiMessage*>(pData);
    // A negative length would turn into a huge size_t, so it counts as 0.
    return sizeof(MidiMessage) + static_cast<size_t>(pMessage->m_sysexLength > 0 ? pMessage->m_sysexLength : 0);
}

const rb_data_type_t g_midiType = {
    "Midi", { nullptr, FreeMidi, MidiMemSize, nullptr, {} }, nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY
};

// Raises TypeError for a receiver that is no Midi data object.
MidiMessage& Message(VALUE self)
{
    return *static_cast<MidiMessage*>(rb_check_typeddata(self, &g_midiType));
}

void SetSysexFromText(MidiMessage& message, const CString& text)
{
    // The result holds at least the bytes F0 and F7, even for empty text, so data() points at real
    // bytes.
    const std::vector<uint8_t> bytes = HexToSysex(text);
    message.SetSysex(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Keeps the low 16 bits, so out-of-range values wrap: 65537 becomes 1 and 40000 becomes -25536.
int16_t Cut16(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// An Integer as it is; a String by name; anything else raises TypeError.
int16_t StatusArgument(VALUE value)
{
    if (RB_TYPE_P(value, T_STRING))
    {
        // Case does not matter: "NoteOn" gives 144. A name that is not listed gives 0 and raises
        // nothing.
        CString name = TextFromRubyString(value);
        name.MakeLower();
        if (name == "noteon" || name == "on")
            return 144;
        if (name == "noteoff" || name == "off")
            return 128;
        return 0;
    }
    if (!RB_INTEGER_TYPE_P(value))
        rb_raise(rb_eTypeError, "status must be an Integer or a String");
    // NUM2INT raises RangeError for an Integer beyond int; what fits is then cut to 16 bits.
    return Cut16(NUM2INT(value));
}

VALUE MidiAllocate(VALUE klass)
{
    // The object gets a default message here, so its methods have one to work on even if a
    // subclass's initialize never calls super.
    return TypedData_Wrap_Struct(klass, &g_midiType, new MidiMessage());
}

VALUE MidiInitialize(int argc, VALUE* argv, VALUE self)
{
    MidiMessage& message = Message(self);
    // Filled aside and assigned last, so an argument that raises leaves the receiver as it was. A
    // count other than 1 to 4 raises nothing and gives a default message.
    MidiMessage fresh;
    if (argc == 1)
        SetSysexFromText(fresh, RubyValueToText(argv[0]));
    else if (argc == 2 || argc == 3)
    {
        fresh.m_status = StatusArgument(argv[0]);
        // The short forms imply channel 1, and with two arguments data2 is 127: Midi.new("on", 60)
        // gives 144, 1, 60, 127.
        fresh.m_channel = 1;
        fresh.m_data1 = Cut16(NUM2INT(argv[1]));
        fresh.m_data2 = argc == 3 ? Cut16(NUM2INT(argv[2])) : 127;
    }
    else if (argc == 4)
    {
        fresh.m_status = StatusArgument(argv[0]);
        fresh.m_channel = Cut16(NUM2INT(argv[1]));
        fresh.m_data1 = Cut16(NUM2INT(argv[2]));
        fresh.m_data2 = Cut16(NUM2INT(argv[3]));
    }
    message = fresh;
    return self;
}

VALUE MidiInitializeCopy(VALUE self, VALUE source)
{
    MidiMessage& message = Message(self);
    // Copying an object onto itself is skipped. A source that is no Midi data raises TypeError in
    // Message.
    if (self != source)
        message.Copy(Message(source));
    return self;
}

VALUE MidiStatus(VALUE self) { return INT2FIX(Message(self).m_status); }
VALUE MidiChannel(VALUE self) { return INT2FIX(Message(self).m_channel); }
VALUE MidiData1(VALUE self) { return INT2FIX(Message(self).m_data1); }
VALUE MidiData2(VALUE self) { return INT2FIX(Message(self).m_data2); }
VALUE MidiBytes(VALUE self) { return INT2FIX(Message(self).m_sysexLength); }

CString SysexText(const MidiMessage& message)
{
    return message.HasSysex() ? BytesToHex(message.m_pSysexData, message.m_sysexLength) : CString();
}

VALUE MidiSysex(VALUE self)
{
    return RubyStringFromText(SysexText(Message(self)));
}

VALUE MidiToArray(VALUE self)
{
    const MidiMessage& message = Message(self);
    // The shape tells a script which kind it has: two elements (hexadecimal text, byte count) for
    // system-exclusive, four numbers for a channel message.
    if (message.HasSysex())
        return rb_ary_new_from_args(2, RubyStringFromText(SysexText(message)), INT2FIX(message.m_sysexLength));
    return rb_ary_new_from_args(4, INT2FIX(message.m_status), INT2FIX(message.m_channel), INT2FIX(message.m_data1),
                                INT2FIX(message.m_data2));
}

// The setters cut to 16 bits like the constructor, but do not range-check: a channel of 99 is
// stored as 99.
VALUE MidiSetStatus(VALUE self, VALUE v) { Message(self).m_status = Cut16(RubyNumToInt(v)); return self; }
VALUE MidiSetChannel(VALUE self, VALUE v) { Message(self).m_channel = Cut16(RubyNumToInt(v)); return self; }
VALUE MidiSetData1(VALUE self, VALUE v) { Message(self).m_data1 = Cut16(RubyNumToInt(v)); return self; }
VALUE MidiSetData2(VALUE self, VALUE v) { Message(self).m_data2 = Cut16(RubyNumToInt(v)); return self; }

VALUE MidiSetSysex(VALUE self, VALUE text)
{
    SetSysexFromText(Message(self), RubyValueToText(text));
    return self;
}

VALUE MidiDump(VALUE self, VALUE /*level*/)
{
    const MidiMessage& message = Message(self);
    CString text;
    // A channel message ends in a bare colon, as in "144:1:60:127:". MidiLoad relies on the sysex
    // text being the fifth and last field.
    text.Format("%d:%d:%d:%d:%s", message.m_status, message.m_channel, message.m_data1, message.m_data2,
                SysexText(message).GetString());
    return RubyStringFromText(text);
}

VALUE MidiLoad(VALUE /*klass*/, VALUE textValue)
{
    StringValue(textValue);
    CString text = TextFromRubyString(textValue);
    int16_t fields[4] = {};
    // Each SplitField call takes the leading field off text, so after four rounds text holds just
    // the sysex part.
    for (int16_t& field : fields)
        field = Cut16(CrtAtoi(SplitField(text, ':')));
    MidiMessage message(fields[0], fields[1], fields[2], fields[3]);
    // Without this test a channel message would come back as system-exclusive, because HexToSysex
    // turns empty text into F0 F7.
    if (!text.IsEmpty())
        SetSysexFromText(message, text);
    // The class argument is ignored: the result is a plain Midi even when _load is called on a
    // subclass.
    return RubyMidiFromMessage(message);
}

}

std::vector<uint8_t> HexToSysex(const CString& text)
{
    CString framed = text;
    // The frame is tested and added as text, before pairing. The result has at least four
    // characters, so bytes has two or more elements and front() and back() are valid.
    if (framed.Left(2).MakeUpper() != "F0")
        framed = "F0" + framed;
    if (framed.Right(2).MakeUpper() != "F7")
        framed += "F7";
    const std::string& chars = framed.Std();
    std::vector<uint8_t> bytes(chars.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const int high = CrtHexDigit(chars[2 * i]);
        const int low = CrtHexDigit(chars[2 * i + 1]);
        bytes[i] = high < 0 || low < 0 ? 0 : static_cast<uint8_t>(high * 16 + low);
    }
    bytes.front() = 0xF0;
    // Needed for odd lengths, where the appended F7 is split across pairs: "903C7" becomes
    // "F0903C7F7", whose last full pair 7F is overwritten with F7.
    bytes.back() = 0xF7;
    return bytes;
}

void DefineRubyMidiClass()
{
    g_midiClass = rb_define_class("Midi", rb_cObject);
    // Ruby's collector does not look at C++ globals, so the variable is registered as a root.
    rb_gc_register_address(&g_midiClass);
    const VALUE c = g_midiClass;
    rb_define_method(c, "_dump", MidiDump, 1);
    rb_define_singleton_method(c, "_load", MidiLoad, 1);
    rb_define_method(c, "to_array", MidiToArray, 0);
    rb_define_method(c, "initialize_copy", MidiInitializeCopy, 1);
    rb_define_method(c, "initialize", MidiInitialize, -1);
    rb_define_alloc_func(c, MidiAllocate);
    rb_define_method(c, "status", MidiStatus, 0);
    rb_define_method(c, "channel", MidiChannel, 0);
    rb_define_method(c, "data1", MidiData1, 0);
    rb_define_method(c, "data2", MidiData2, 0);
    rb_define_method(c, "sysex", MidiSysex, 0);
    rb_define_method(c, "bytes", MidiBytes, 0);
    rb_define_method(c, "status=", MidiSetStatus, 1);
    rb_define_method(c, "channel=", MidiSetChannel, 1);
    rb_define_method(c, "data1=", MidiSetData1, 1);
    rb_define_method(c, "data2=", MidiSetData2, 1);
    rb_define_method(c, "sysex=", MidiSetSysex, 1);
}

VALUE RubyMidiClass()
{
    return g_midiClass;
}

VALUE RubyMidiFromMessage(const MidiMessage& message)
{
    // Before the class is defined there is nothing to wrap with, so the caller gets nil.
    if (NIL_P(g_midiClass))
        return Qnil;
    // The Ruby object owns this copy and FreeMidi deletes it; the caller keeps its own message.
    auto* pCopy = new MidiMessage(message);
    return TypedData_Wrap_Struct(g_midiClass, &g_midiType, pCopy);
}

const MidiMessage* MessageFromRubyMidi(VALUE object)
{
    // The pointer returned below belongs to the Ruby object, so the caller must keep that object
    // alive while using it.
    if (!RubyIsClass(object, "Midi") || !rb_typeddata_is_kind_of(object, &g_midiType))
        return nullptr;
    return static_cast<const MidiMessage*>(RTYPEDDATA_DATA(object));
}
