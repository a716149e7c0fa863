// The interpreter values of one Ruby code component, kept off the component
// so that they stay where the collector was told they are. Interpreter
// thread only.
#pragma once
#include <ruby.h>

class CInstRubyEditE;

struct CRubySide
{
    VALUE in = Qnil;            // input 0's value: $intern_in
    VALUE ins = Qnil;           // @ins: $intern_ins
    VALUE outs = Qnil;          // @outs: $intern_outs
    VALUE self = Qfalse;        // the RubyEdit object: $intern_this; false until made
    VALUE outValues = Qnil;     // values in flight by trigger id: $intern_fouts
    bool rooted = false;        // the five are collector roots
    bool arraysMade = false;
};

// The RubyEdit object's data: the component, cleared when it lets go.
struct CRubyEditData
{
    CInstRubyEditE* pComponent;
};

extern const rb_data_type_t g_rubyEditDataType;
