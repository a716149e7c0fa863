// The host's side of the class table (RubyApi.h's GetRubyClass): read once,
// on the interpreter thread, after the classes were registered.
#pragma once

void ReadRubyClassTable();
