// The methods scripts call on their component's RubyEdit object (output,
// input, watch, redraw, mouse capture, time, keys, view size, events,
// caption, parent) and the CustomModule class of parent modules.
// Interpreter thread only.
#pragma once
#include "platform/base/String.h"

#include <ruby.h>

class CInstRubyEditE;

void DefineRubyEditMethods(VALUE rubyEdit);
// caption on both classes, parent on RubyEdit.
void DefineRubyComponentCaptions(VALUE rubyEdit, VALUE customModule);

// The key code isKeyPressed tests for a key's text: a leading number, a
// name (Ctrl, Shift, Alt, Space, Return or Enter, the arrows), else the
// key of its first character, upper-cased (0 when no key gives it).
int KeyCodeOfText(const CString& text);

// output's work once its arguments are read: sends value out of the output
// the connector names at time (the component's engine time when it is
// not later). Nothing for an unknown output or without an engine.
void PostRubyOutput(CInstRubyEditE* pComponent, VALUE connector, VALUE value, double time);
